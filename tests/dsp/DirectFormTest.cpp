#include "DspTestHelpers.h"

#include "dsp/FilterDesign.h"
#include "dsp/RBJ.h"

#include <gtest/gtest.h>

#include <random>

namespace DirectFormTestCases
{

using namespace Dsp;
using namespace dsptest;
namespace D = Dsp::RBJ::Design;

namespace
{
    // Fills n samples uniformly in [-1, 1) from a Mersenne Twister seeded with seed, so equal
    // seeds give identical vectors; ChannelsAreIndependent relies on this to rebuild the same left
    // input.
    std::vector<double> noise (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1, 1);
        std::vector<double> v ((size_t) n);
        for (auto& x : v)
            x = dist (rng);
        return v;
    }
} // namespace

TEST (DirectFormTest, SilenceShowsTheAlternatingOffset)
{
    FilterDesign<D::LowPass, 2> f;
    f.setParams ({ 44100, 2000, 1 });
    const auto& c = f.getCoefficients();

    // An odd count, so that the sign after it differs from a fresh filter's.
    std::vector<double> left (7, 0.0), right (7, 0.0);
    double* channels[] = { left.data(), right.data() };
    f.process (7, channels);

    // The recursion fed only the offset, computed here by hand.
    double y1 = 0, y2 = 0, offset = 1e-8;
    // With silent input only the feedback terms and the offset act, so each output is built from
    // the two previous outputs plus the flipped offset.
    for (int i = 0; i < 7; ++i)
    {
        offset = -offset;
        // First pass: offset flips from +1e-8 to -1e-8 and y1 = y2 = 0, so y = -1e-8, which is the
        // left[0] expected below.
        const double y = -c.a1 * y1 - c.a2 * y2 + offset;
        y2 = y1;
        y1 = y;
        EXPECT_DOUBLE_EQ (left[(size_t) i], y) << i;
        EXPECT_EQ (right[(size_t) i], left[(size_t) i]) << i;
    }
    EXPECT_EQ (left[0], -1e-8);

    // After a reset the history is clear but the sign carries on: the next sample gets +1e-8.
    f.reset();
    std::vector<double> one (1, 0.0), two (1, 0.0);
    double* next[] = { one.data(), two.data() };
    f.process (1, next);
    EXPECT_EQ (one[0], 1e-8);
    EXPECT_EQ (two[0], 1e-8);

    // n = 0 changes nothing, not even the sign.
    f.process (0, next);
    EXPECT_EQ (one[0], 1e-8);
    // Since the reset one sample has been processed, so a fresh reset now leads to a negative
    // sample; that shows the zero-length call did not flip the sign.
    one[0] = two[0] = 0;
    f.reset();
    f.process (1, next);
    EXPECT_EQ (one[0], -1e-8);
}

TEST (DirectFormTest, MatchesTheDifferenceEquation)
{
    FilterDesign<D::BandShelf, 1> f;
    f.setParams ({ 48000, 700, 9, 1.5 });
    const auto& c = f.getCoefficients();

    const auto input = noise (2000, 1);
    auto output = input;
    double* channels[] = { output.data() };
    // Two blocks of different lengths: state carries across.
    f.process (777, channels);
    double* rest[] = { output.data() + 777 };
    f.process (2000 - 777, rest);

    // The reference starts from zero history with offset +1e-8, so its first flip gives -1e-8, as
    // a fresh filter does.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, offset = 1e-8;
    for (size_t i = 0; i < input.size(); ++i)
    {
        offset = -offset;
        const double y = c.b0 * input[i] + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2 + offset;
        x2 = x1;
        x1 = input[i];
        y2 = y1;
        y1 = y;
        // Exact equality, so splitting the input into blocks of 777 and 1223 samples must leave no
        // trace in the filter's state.
        ASSERT_EQ (output[i], y) << i;
    }
}

TEST (DirectFormTest, FloatAndDoubleKeepTheSameState)
{
    FilterDesign<D::HighPass, 1> fd, ff;
    fd.setParams ({ 44100, 500, 2 });
    ff.setParams ({ 44100, 500, 2 });

    auto input = noise (4096, 2);
    std::vector<float> inputF (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        inputF[i] = (float) input[i];
    // The double filter gets the float samples widened, so both filters see identical values; each
    // double output, rounded to float, must then equal the float filter's output bit for bit.
    std::vector<double> widened (inputF.begin(), inputF.end());

    double* dch[] = { widened.data() };
    float* fch[] = { inputF.data() };
    fd.process (4096, dch);
    ff.process (4096, fch);

    for (size_t i = 0; i < widened.size(); ++i)
        ASSERT_EQ (inputF[i], (float) widened[i]) << i;
}

TEST (DirectFormTest, FormIIMatchesFormI)
{
    FilterDesign<D::BandPass2, 1, DirectFormII> df2;
    FilterDesign<D::BandPass2, 1, DirectFormI> df1;
    df2.setParams ({ 44100, 8000, 1 });
    df1.setParams ({ 44100, 8000, 1 });

    auto a = noise (10000, 3);
    auto b = a;
    double* ca[] = { a.data() };
    double* cb[] = { b.data() };
    df2.process (10000, ca);
    df1.process (10000, cb);

    // The two structures may round differently, so outputs are compared within 1e-7 rather than
    // exactly.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-7) << i;

    // Its impulse response is that of the design too.
    const auto h = impulseResponse (df2, 4096);
    // The design is centred at 8000 Hz, so the DFT of the impulse response is taken at 8000/44100
    // cycles per sample, where the test expects a magnitude of 1.
    EXPECT_NEAR (std::abs (dftAt (h, 8000.0 / 44100)), 1.0, 1e-6);
}

TEST (DirectFormTest, ChannelsAreIndependent)
{
    FilterDesign<D::LowPass, 2> f;
    f.setParams ({ 44100, 1000, 0.7 });

    auto left = noise (1000, 4);
    auto right = left;
    // left and right share seed 4; other uses seed 5 and stands in for a different right channel.
    auto other = noise (1000, 5);
    double* both[] = { left.data(), right.data() };
    f.process (1000, both);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (left[i], right[i]);

    // Different input on the right leaves the left unchanged.
    FilterDesign<D::LowPass, 2> g;
    g.setParams ({ 44100, 1000, 0.7 });
    auto left2 = noise (1000, 4);
    double* mixed[] = { left2.data(), other.data() };
    g.process (1000, mixed);
    EXPECT_EQ (left2, left);

    // A one-channel filter reads only its first pointer.
    FilterDesign<D::LowPass, 1> mono;
    mono.setParams ({ 44100, 1000, 0.7 });
    auto left3 = noise (1000, 4);
    // The second pointer is null, so the test passes only if a one-channel filter never touches
    // it.
    double* onlyOne[] = { left3.data(), nullptr };
    mono.process (1000, onlyOne);
    EXPECT_EQ (left3, left);
}

TEST (DirectFormTest, UndesignedFilterPassesInput)
{
    FilterDesign<D::LowPass, 1> f;
    std::vector<double> x { 0.5, -0.25, 1.0 };
    double* ch[] = { x.data() };
    f.process (3, ch);
    // The 1e-7 tolerance covers the 1e-8 offset added to each sample.
    EXPECT_NEAR (x[0], 0.5, 1e-7);
    EXPECT_NEAR (x[1], -0.25, 1e-7);
    EXPECT_NEAR (x[2], 1.0, 1e-7);
}

} // namespace DirectFormTestCases
