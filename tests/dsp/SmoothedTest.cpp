/*
 * Tests SmoothedFilterDesign, which moves its parameters linearly from where they stand to new
 * targets over a fixed number of samples given to its constructor, recomputing coefficients for
 * every sample. referenceLowPass() builds the expected output by recalculating a LowPass design
 * each sample and running it through one DirectFormI, and each test supplies the cutoff it expects
 * at every sample index. The cases cover a first design taking effect at once, glides within one
 * block and across blocks, a new target in mid-glide, reset and response analysis during a glide,
 * and two channels staying identical.
 */
#include "DspTestHelpers.h"

#include "dsp/SmoothedFilterDesign.h"
#include "dsp/RBJ.h"

#include <gtest/gtest.h>

#include <random>

namespace SmoothedTestCases
{

using namespace Dsp;
using namespace dsptest;
namespace D = Dsp::RBJ::Design;

namespace
{
    // Values are uniform in [-1, 1), the same for the same seed.
    std::vector<double> noise (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1, 1);
        std::vector<double> v ((size_t) n);
        for (auto& x : v)
            x = dist (rng);
        return v;
    }

    // Runs the input through a direct form I whose low-pass cutoff follows `cutoffAt(i)`.
    template <typename CutoffFn>
    std::vector<double> referenceLowPass (const std::vector<double>& input, double fs, double q, CutoffFn cutoffAt)
    {
        // One filter state for the whole run, so the history carries across cutoff changes.
        // Coefficients are recalculated before each sample is processed.
        DirectFormI state;
        D::LowPass c;
        std::vector<double> out (input.size());
        for (size_t i = 0; i < input.size(); ++i)
        {
            c.calculate (fs, cutoffAt ((int) i), q);
            out[i] = state.processSample (input[i], c);
        }
        return out;
    }
} // namespace

TEST (SmoothedTest, FirstDesignAppliesAtOnce)
{
    SmoothedFilterDesign<D::LowPass, 1> smooth;
    FilterDesign<D::LowPass, 1> plain;
    // -1 means no design has been applied yet.
    EXPECT_EQ (smooth.getSamplesRemaining(), -1);

    // Processing before any design must not touch memory outside the block.
    std::vector<double> guard { 7.0, 0.25, 7.0 };
    // The channel points at the middle element, so writing outside the one-sample block would
    // change a 7.0 guard.
    double* g[] = { guard.data() + 1 };
    smooth.process (1, g);
    EXPECT_EQ (guard[0], 7.0);
    EXPECT_EQ (guard[2], 7.0);
    // Clears whatever the guard test left in the state, so the comparison starts from silence.
    smooth.reset();

    smooth.copyParamsFrom (nullptr);
    plain.copyParamsFrom (nullptr);
    // After copyParamsFrom there is nothing to glide: no samples remain and the current parameters
    // equal the targets.
    EXPECT_EQ (smooth.getSamplesRemaining(), 0);
    EXPECT_EQ (smooth.getCurrentParams(), smooth.getParams());

    auto a = noise (512, 1);
    auto b = a;
    double* ca[] = { a.data() };
    double* cb[] = { b.data() };
    smooth.process (512, ca);
    plain.process (512, cb);
    // The plain filter's offset started one sample later; compare loosely.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-7);
}

TEST (SmoothedTest, GlideIsLinearInHertzAndEndsOnTarget)
{
    const double fs = 44100, q = 1.3;
    // Glides last 1024 samples.
    SmoothedFilterDesign<D::LowPass, 1> f (1024);
    f.setParams ({ fs, 2000, q });
    f.setParam (1, 8000);
    EXPECT_EQ (f.getSamplesRemaining(), 1024);

    // One block of 4096: 1024 gliding samples, then 3072 at the target.
    const auto input = noise (4096, 2);
    auto output = input;
    double* ch[] = { output.data() };
    f.process (4096, ch);

    // The cutoff has already taken one step at the first sample, so sample i has 2000 + 6000 (i +
    // 1)/1024. Sample 511 gets 5000 and sample 1023 gets exactly 8000.
    const auto expected = referenceLowPass (input, fs, q, [] (int i) { return i < 1024 ? 2000.0 + 6000.0 * (i + 1) / 1024.0 : 8000.0; });
    double worst = 0;
    for (size_t i = 0; i < output.size(); ++i)
        worst = std::max (worst, std::abs (output[i] - expected[i]));
    EXPECT_LT (worst, 1e-9);

    EXPECT_EQ (f.getSamplesRemaining(), 0);
    // The last step lands exactly on the target rather than on a sum of increments.
    EXPECT_EQ (f.getCurrentParams(), f.getParams()); // bit for bit
}

TEST (SmoothedTest, GlideSpansBlocks)
{
    SmoothedFilterDesign<D::BandShelf, 2> f (1024);
    f.setParams ({ 48000, 1000, 0, 1 });
    // The second call retargets all four values at once, so each one glides over the same 1024
    // samples.
    f.setParams ({ 48000, 3000, 12, 2 });

    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    float* ch[] = { left.data(), right.data() };

    f.process (512, ch);
    EXPECT_EQ (f.getSamplesRemaining(), 512);
    // Halfway through, at 512 of 1024 samples, each value is midway: 1000 to 3000 gives 2000, 0 to
    // 12 gives 6, and 1 to 2 gives 1.5.
    EXPECT_NEAR (f.getCurrentParams()[1], 2000, 1e-9);
    EXPECT_NEAR (f.getCurrentParams()[2], 6, 1e-12);
    EXPECT_NEAR (f.getCurrentParams()[3], 1.5, 1e-12);

    f.process (512, ch);
    EXPECT_EQ (f.getSamplesRemaining(), 0);
    EXPECT_EQ (f.getCurrentParams(), f.getParams());
}

TEST (SmoothedTest, ChangeDuringGlideRestartsFromWhereItStands)
{
    const double fs = 44100, q = 0.8;
    SmoothedFilterDesign<D::LowPass, 1> f (1024);
    f.setParams ({ fs, 2000, q });
    f.setParam (1, 8000);

    const auto input = noise (300 + 2048, 3);
    auto output = input;
    double* first[] = { output.data() };
    f.process (300, first);
    // 2000 + 6000 x 300/1024, about 3757.8 Hz.
    const double reached = 2000 + 6000 * 300 / 1024.0;
    EXPECT_NEAR (f.getCurrentParams()[1], reached, 1e-9);

    f.setParam (1, 500);
    // A new target starts a full 1024-sample glide from the value reached, not from 2000 or from
    // 8000.
    EXPECT_EQ (f.getSamplesRemaining(), 1024);
    double* second[] = { output.data() + 300 };
    f.process (2048, second);

    const auto expected = referenceLowPass (input, fs, q, [&] (int i) {
        if (i < 300)
            return 2000.0 + 6000.0 * (i + 1) / 1024.0;
        // k counts samples since the new target was set, starting at 1 as in the first glide.
        const int k = i - 300 + 1;
        return k <= 1024 ? reached + (500 - reached) * k / 1024.0 : 500.0;
    });
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1e-9) << i;
    EXPECT_EQ (f.getCurrentParams(), f.getParams());
}

TEST (SmoothedTest, ResetAndAnalysisDuringGlide)
{
    SmoothedFilterDesign<D::HighPass, 2> f (1024);
    FilterDesign<D::HighPass, 1> target;
    f.setParams ({ 44100, 200, 1 });
    f.setParam (1, 5000);
    target.setParams ({ 44100, 5000, 1 });

    std::vector<double> l (1024, 0.0), r (1024, 0.0);
    double* ch[] = { l.data(), r.data() };
    f.process (100, ch);
    f.reset();
    // Reset clears the filter state but keeps the glide: 1024 - 100 = 924 samples remain.
    EXPECT_EQ (f.getSamplesRemaining(), 924);

    // Analysis reports the target, not the gliding coefficients.
    for (double x : { 0.01, 0.1, 0.3 })
        EXPECT_EQ (f.getResponse (x), target.getResponse (x));
    const auto a = f.getPoleZeroList();
    const auto b = target.getPoleZeroList();
    ASSERT_EQ (a.size(), 1u);
    EXPECT_EQ (a[0].poles[0], b[0].poles[0]);
    EXPECT_EQ (a[0].zeros[1], b[0].zeros[1]);

    // The sample rate glides like everything else.
    f.process (924, ch);
    // Changing the sample rate starts a new glide like any other parameter.
    f.setParamById (sampleRate, 88200);
    EXPECT_EQ (f.getSamplesRemaining(), 1024);
    f.process (100, ch);
    // After 100 of 1024 samples the rate is 44100 + 44100 x 100/1024, about 48406.6.
    EXPECT_NEAR (f.getCurrentParams()[0], 44100 + 44100 * 100 / 1024.0, 1e-6);
}

TEST (SmoothedTest, TwoChannelsGlideAlike)
{
    // Two channels fed the same input must come out equal bit for bit while the parameters glide.
    SmoothedFilterDesign<D::BandPass1, 2> f (256);
    f.setParams ({ 44100, 400, 2 });
    f.setParams ({ 44100, 4000, 0.5 });
    auto l = noise (1000, 9);
    auto r = l;
    double* ch[] = { l.data(), r.data() };
    f.process (1000, ch);
    EXPECT_EQ (l, r);
}

} // namespace SmoothedTestCases
