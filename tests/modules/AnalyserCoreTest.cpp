/*
 * Checks the analyser's core against values worked out independently: the frame length per sample
 * rate, the periodic Hann window, a mel spectrum compared point by point with a double-precision
 * model built from a direct DFT, zero padding of short frames, the two-channel block level and the
 * mapping between log positions and frequency fractions. Each test builds its own analyser.
 */
#include "modules/analyser/AnalyserCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace AnalyserCoreTestCases
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Returns n samples of a sine that starts at phase zero; the phase is computed in double from
    // the sample index at each step.
    std::vector<float> sine (double hz, double sr, int n, float amplitude = 0.5f)
    {
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = amplitude * (float) std::sin (2 * pi * hz * i / sr);
        return x;
    }

    // The mel points from their definition, in double precision: a direct DFT of the
    // Hann-windowed frame, then triangles centred on each point's lower mel edge.
    std::vector<double> melModel (const std::vector<float>& frame, int fftSize, int points, double sr)
    {
        // Holds bins 0 to fftSize / 2. Samples past the frame's end count as zero, which is the
        // padding the analyser is expected to apply.
        std::vector<double> magnitude ((size_t) fftSize / 2 + 1);
        for (int k = 0; k <= fftSize / 2; ++k)
        {
            std::complex<double> sum = 0;
            for (int i = 0; i < fftSize; ++i)
            {
                const double w = 0.5 * (1 - std::cos (2 * pi * i / fftSize));
                const double x = i < (int) frame.size() ? frame[(size_t) i] : 0.0;
                sum += w * x * std::polar (1.0, -2 * pi * k * i / fftSize);
            }
            magnitude[(size_t) k] = std::abs (sum);
        }

        auto hz = [] (double mel) { return 700 * (std::pow (10.0, mel / 2595) - 1); };
        const double m0 = 2595 * std::log10 (1 + 20 / 700.0), m1 = 2595 * std::log10 (1 + 20000 / 700.0);
        std::vector<double> y ((size_t) points, 0.0);
        for (int p = 0; p < points; ++p)
        {
            // Point p spans the p-th of `points` equal mel steps from 20 Hz to 20 kHz. Its
            // triangle peaks at the lower edge lo and reaches zero one step width w away on either
            // side, so a bin at lo weighs 1 and a bin at lo + w / 2 weighs 0.5.
            const double lo = hz (m0 + (m1 - m0) * p / points), hi = hz (m0 + (m1 - m0) * (p + 1) / points);
            const double w = hi - lo;
            double sum = 0;
            for (int k = 0; k <= fftSize / 2; ++k)
            {
                const double d = std::abs (lo - k * sr / fftSize);
                if (d < w)
                    sum += magnitude[(size_t) k] * (1 - d / w);
            }
            // Adding 1 leaves a point whose triangle reaches no bin at exactly zero, which the
            // comparison below uses to spot such points.
            y[(size_t) p] = std::log10 (sum + 1);
        }
        return y;
    }
} // namespace

TEST (AnalyserCore, FrameLengthIsATenthOfASecondRoundedUpToAPowerOfTwo)
{
    struct Case { double rate; int size; };
    // A tenth of a second at 44.1 kHz is 4410 samples, rounded up to 8192; 2205 samples at 22.05
    // kHz become 4096, and 19200 at 192 kHz become 32768.
    for (auto c : { Case { 44100, 8192 }, Case { 48000, 8192 }, Case { 88200, 16384 }, Case { 96000, 16384 },
                    Case { 192000, 32768 }, Case { 22050, 4096 } })
        EXPECT_EQ (AnalyserCore::fftSizeForSampleRate (c.rate), c.size) << c.rate;

    AnalyserCore analyser;
    EXPECT_EQ (analyser.getFftSize(), 2048);
    // A size that is not a power of two is rounded up, and the call returns true only when the
    // size actually changes.
    EXPECT_TRUE (analyser.setFftSize (3000));
    EXPECT_EQ (analyser.getFftSize(), 4096);
    EXPECT_FALSE (analyser.setFftSize (4096));
    EXPECT_TRUE (analyser.setFftSize (1024));
    EXPECT_EQ (analyser.getFftSize(), 1024);

    // A periodic Hann window.
    const auto& w = analyser.getWindow();
    ASSERT_EQ (w.size(), 1024u);
    // The window is w[n] = 0.5 (1 - cos (2 pi n / 1024)): zero at 0, one at 512 and a half at 256.
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_NEAR (w[512], 1.0f, 1e-7f);
    EXPECT_NEAR (w[256], 0.5f, 1e-6f);
}

TEST (AnalyserCore, OneKilohertzPeaksAtTheOneKilohertzPointAndMatchesTheModel)
{
    const double sr = 48000.0;
    AnalyserCore analyser;
    analyser.setFftSize (AnalyserCore::fftSizeForSampleRate (sr));
    ASSERT_EQ (analyser.getFftSize(), 8192);

    const auto frame = sine (1000.0, sr, 8192);
    analyser.analyse (frame.data(), (int) frame.size());

    const int points = 256;
    // Each point starts at -1, so a point the analyser leaves untouched can still be recognised
    // below.
    std::vector<float> mel ((size_t) points, -1.0f);
    analyser.fillMelSpectrum (mel.data(), points, (float) sr);

    int best = 0;
    for (int p = 1; p < points; ++p)
        if (mel[(size_t) p] > mel[(size_t) best])
            best = p;

    // The largest point is centred within half a point's width of 1 kHz.
    const double centre = AnalyserCore::melPointFrequency (best, points);
    const double width = AnalyserCore::melPointFrequency (best + 1, points) - centre;
    EXPECT_NEAR (centre, 1000.0, width / 2) << "point " << best;

    const auto model = melModel (frame, 8192, points, sr);
    for (int p = 0; p < points; ++p)
    {
        if (model[(size_t) p] == 0.0 && mel[(size_t) p] == -1.0f)
            continue; // covers no bin: keeps its value
        EXPECT_NEAR (mel[(size_t) p], model[(size_t) p], 2e-4 + 1e-4 * model[(size_t) p]) << "point " << p;
    }
    EXPECT_GT (mel[(size_t) best], 3.0f); // log10 of about amplitude x N / 4
}

// Only the frame is read: a short frame is padded with zeros, whatever lies beyond it.
TEST (AnalyserCore, ShortFramesArePaddedWithZerosAndNothingBeyondIsRead)
{
    AnalyserCore analyser;
    analyser.setFftSize (4096);

    // Reading any sample past index 1000 would bring in 1e6 and break the exact equality below.
    auto data = sine (440.0, 44100.0, 8192);
    for (size_t i = 1000; i < data.size(); ++i)
        data[i] = 1.0e6f; // must not be read
    analyser.analyse (data.data(), 1000);
    std::vector<std::complex<float>> shortFrame (analyser.getSpectrum());

    auto padded = sine (440.0, 44100.0, 1000);
    padded.resize (4096, 0.0f);
    analyser.analyse (padded.data(), 4096);
    EXPECT_EQ (shortFrame, analyser.getSpectrum());

    // An over-long frame only contributes its first fftSize samples.
    analyser.analyse (data.data(), 1000000);
    // data holds only 8192 samples, so this call relies on reading stopping at fftSize, here 4096;
    // the first bins must still come out finite.
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE (std::isfinite (analyser.getBinMagnitude (k)));
}

TEST (AnalyserCore, BlockLevelIsTheMeanOfTheTwoChannelsRms)
{
    std::vector<float> a (100, 0.5f), b (100, -0.1f);
    const float* both[2] = { a.data(), b.data() };
    // The channel RMS values 0.5 and 0.1 average to 0.3. A single channel gives its own RMS, and
    // zero samples give 0.
    EXPECT_NEAR (AnalyserCore::blockLevel (both, 2, 100), 0.3f, 1e-6f);
    EXPECT_NEAR (AnalyserCore::blockLevel (both, 1, 100), 0.5f, 1e-6f);
    EXPECT_EQ (AnalyserCore::blockLevel (both, 2, 0), 0.0f);
}

TEST (AnalyserCore, LogPositionsSpanTenHertzToTenKilohertz)
{
    struct Case { double position, fraction; };
    // The fraction is 10^(3 (position - 1)): position 0 gives 0.001, each third adds a decade, and
    // 0.5 gives 10^-1.5 = sqrt(10) / 100.
    const Case cases[] = { { 0.0, 0.001 }, { 1.0 / 3.0, 0.01 }, { 2.0 / 3.0, 0.1 }, { 1.0, 1.0 }, { 0.5, std::sqrt (10.0) / 100.0 } };
    for (auto c : cases)
    {
        EXPECT_NEAR (AnalyserCore::frequencyFromLogPosition (c.position), c.fraction, c.fraction * 1e-6) << c.position;
        EXPECT_NEAR (AnalyserCore::logPositionFromFrequency (c.fraction), c.position, 1e-9) << c.fraction;
    }

    // Outside the three decades both ends hold.
    EXPECT_EQ (AnalyserCore::frequencyFromLogPosition (1.5), 1.0);
    // Below position 0 there is no clamp, so -1 gives 10^-6. Frequency to position is clamped at
    // both ends, and a frequency of 0 gives 0.
    EXPECT_NEAR (AnalyserCore::frequencyFromLogPosition (-1.0), 1.0e-6, 1e-12);
    EXPECT_EQ (AnalyserCore::logPositionFromFrequency (5.0), 1.0);
    EXPECT_EQ (AnalyserCore::logPositionFromFrequency (1.0e-6), 0.0);
    EXPECT_EQ (AnalyserCore::logPositionFromFrequency (0.0), 0.0);
}

} // namespace AnalyserCoreTestCases
