// The product's audio path through the built VST3, as a host drives it: equaliser, limiter and
// low-pass, measured against what their formulas give.
#include "HostTestSupport.h"

#include <cmath>
#include <complex>
#include <vector>

namespace Vst3EqualiserTestCases
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr float centrePanGain = 0.7079458f; // the output stage's centre pan law

    enum Index { enabled = 0, mix = 1, limiter = 2, q = 3, filter = 4, firstBand = 5 };

    // Normalised position of a plain value on a range skewed so that `centre` sits at 0.5.
    float skewed (double lo, double hi, double centre, double value)
    {
        const double skew = std::log (0.5) / std::log ((centre - lo) / (hi - lo));
        return (float) std::pow ((value - lo) / (hi - lo), skew);
    }

    float bandValue (double dB) { return skewed (-100.0, 20.0, 0.0, dB); }
    float qValue (double value) { return skewed (0.1, 20.0, 5.0, value); }

    struct Product
    {
        Product (double rate, int block) : sampleRate (rate), blockSize (block), instance (hosttest::load (rate, block)) {}

        void set (int index, float normalised) { hosttest::setParameter (*instance->getParameters()[index], normalised); }

        void setBands (double dB)
        {
            for (int k = 0; k < 31; ++k)
                set (firstBand + k, bandValue (dB));
        }

        // Switches the effect on with the given stages and lets every fade and ramp finish.
        void start (bool limiterOn, bool filterOn)
        {
            set (enabled, 1.0f);
            set (mix, 1.0f);
            set (limiter, limiterOn ? 1.0f : 0.0f);
            set (filter, filterOn ? 1.0f : 0.0f);
            qvtest::pump (50);
            juce::AudioBuffer<float> silence (2, blockSize);
            for (int i = 0; i < (int) (sampleRate / blockSize) + 1; ++i)
            {
                silence.clear();
                hosttest::process (*instance, silence);
            }
        }

        // Renders `input` (two channels) block by block; returns channel 0 of the output.
        std::vector<float> render (const std::vector<float>& input)
        {
            std::vector<float> out (input.size());
            juce::AudioBuffer<float> block (2, blockSize);
            for (size_t pos = 0; pos < input.size(); pos += (size_t) blockSize)
            {
                const int n = (int) std::min ((size_t) blockSize, input.size() - pos);
                block.setSize (2, n, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        block.setSample (ch, i, input[pos + (size_t) i]);
                hosttest::process (*instance, block);
                for (int i = 0; i < n; ++i)
                    out[pos + (size_t) i] = block.getSample (0, i);
            }
            return out;
        }

        double sampleRate;
        int blockSize;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    std::vector<float> sine (double hz, double sr, int n, float amplitude)
    {
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = amplitude * (float) std::sin (2 * pi * hz * i / sr);
        return x;
    }

    // Amplitude of the `hz` component of the second half of a rendered tone.
    double toneAmplitude (const std::vector<float>& y, double hz, double sr)
    {
        std::complex<double> sum = 0;
        const size_t from = y.size() / 2;
        for (size_t i = from; i < y.size(); ++i)
            sum += (double) y[i] * std::polar (1.0, -2 * pi * hz * (double) i / sr);
        return 2.0 * std::abs (sum) / (double) (y.size() - from);
    }

    double magnitudeAt (const std::vector<float>& h, double hz, double sr)
    {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < h.size(); ++i)
            sum += (double) h[i] * std::polar (1.0, -2 * pi * hz * (double) i / sr);
        return std::abs (sum);
    }
} // namespace

TEST (Vst3Equaliser, AllBandsAtMinusHundredGiveExactSilence)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Product product (rate, 512);
        ASSERT_NE (product.instance, nullptr);
        product.setBands (-100.0);
        product.start (false, true);

        const auto y = product.render (sine (440.0, rate, (int) rate, 0.5f));
        for (float v : y)
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (Vst3Equaliser, BandTenBoostedPeaksInsideItsBand)
{
    const double sr = 48000.0;
    std::vector<float> impulse (16384, 0.0f);
    impulse[0] = 0.5f;

    Product flat (sr, 512), boosted (sr, 512);
    ASSERT_NE (flat.instance, nullptr);
    ASSERT_NE (boosted.instance, nullptr);
    flat.setBands (0.0);
    boosted.setBands (0.0);
    boosted.set (firstBand + 10, bandValue (12.0));
    flat.start (false, false);
    boosted.start (false, false);

    const auto h0 = flat.render (impulse);
    const auto h12 = boosted.render (impulse);

    double bestHz = 0, best = 0;
    for (double hz = 300.0; hz <= 6000.0; hz += 10.0)
    {
        const double ratio = magnitudeAt (h12, hz, sr) / magnitudeAt (h0, hz, sr);
        if (ratio > best)
        {
            best = ratio;
            bestHz = hz;
        }
    }
    EXPECT_GE (bestHz, 1150.0);
    EXPECT_LE (bestHz, 1400.0);

    // The crossover sum itself: not flat (about -17 dB at 20 Hz, +6.5 dB at 4 to 8 kHz).
    const double scale = 0.5 * centrePanGain;
    EXPECT_NEAR (20 * std::log10 (magnitudeAt (h0, 20.0, sr) / scale), -17.0, 1.0);
    EXPECT_NEAR (20 * std::log10 (magnitudeAt (h0, 6000.0, sr) / scale), 6.5, 1.0);
}

TEST (Vst3Equaliser, LimiterTopsOutAtFullScaleWithoutAJump)
{
    Product product (48000.0, 256);
    ASSERT_NE (product.instance, nullptr);
    product.setBands (0.0);
    product.start (true, false);

    // A loud tone (below the level at which the product mutes a runaway channel).
    const auto y = product.render (sine (100.0, 48000.0, 24000, 10.0f));
    float peak = 0.0f;
    for (float v : y)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, centrePanGain, 1e-6f); // exactly 1.0 before the output stage

    // A slow ramp through the knee: the output moves by no more than the input's step allows.
    std::vector<float> ramp (48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -1.5f + 3.0f * (float) i / (float) ramp.size();
    const auto r = product.render (ramp);
    for (size_t i = 24000 + 1; i < r.size(); ++i)
        ASSERT_LT (std::abs (r[i] - r[i - 1]), 0.01f) << i;
}

TEST (Vst3Equaliser, LowPassIsDownThreeDecibelsAtEightKilohertz)
{
    const double sr = 48000.0;
    struct Case { double hz, dB; };
    for (auto c : { Case { 8000.0, -3.0103 }, Case { 12000.0, -10.0 }, Case { 1000.0, 0.0 } })
    {
        Product on (sr, 512), off (sr, 512);
        ASSERT_NE (on.instance, nullptr);
        ASSERT_NE (off.instance, nullptr);
        on.setBands (0.0);
        off.setBands (0.0);
        on.start (false, true);
        off.start (false, false);

        const auto x = sine (c.hz, sr, 24000, 0.1f);
        const double ratio = toneAmplitude (on.render (x), c.hz, sr) / toneAmplitude (off.render (x), c.hz, sr);
        EXPECT_NEAR (20 * std::log10 (ratio), c.dB, 0.02) << c.hz << " Hz";
    }
}

// At 22.05 kHz the top crossovers lie beyond Nyquist; the product stays finite and bounded
// while the host automates "Q" on every block.
TEST (Vst3Equaliser, LowSampleRateStaysFiniteWhileQIsAutomated)
{
    Product product (22050.0, 256);
    ASSERT_NE (product.instance, nullptr);
    product.setBands (20.0);
    product.start (false, true);

    juce::Random random (7);
    juce::AudioBuffer<float> block (2, 256);
    float peak = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        product.set (q, qValue (0.1 + (b % 40) * 0.5));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                block.setSample (ch, i, 0.05f * (random.nextFloat() * 2.0f - 1.0f));
        hosttest::process (*product.instance, block);
        ASSERT_TRUE (hosttest::isFinite (block)) << "block " << b;
        peak = std::max (peak, block.getMagnitude (0, 256));
        if (b % 20 == 0)
            qvtest::pump (5); // lets the posted rebuilds run
    }
    EXPECT_GT (peak, 0.0f);
    EXPECT_LT (peak, 10.0f);
}

} // namespace Vst3EqualiserTestCases
