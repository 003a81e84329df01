// The product's whole audio path through the built VST3, sample by sample against a model in
// double precision written from the formulas alone: the mel-spaced crossover bank, the band gains,
// the limiter, the 8 kHz low-pass, dry/wet and the output stage's centre pan law.
#include "HostTestSupport.h"

#include <array>
#include <cmath>
#include <vector>

namespace Vst3ModelTestCases
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    enum Index { enabled = 0, mix = 1, limiter = 2, q = 3, filter = 4, firstBand = 5 };

    // Plain value of a normalised position on a range skewed so that `centre` sits at 0.5.
    double plainFromSkewed (double lo, double hi, double centre, double normalised)
    {
        const double skew = std::log (0.5) / std::log ((centre - lo) / (hi - lo));
        return lo + (hi - lo) * std::exp (std::log (normalised) / skew);
    }

    double skewedFromPlain (double lo, double hi, double centre, double plain)
    {
        const double skew = std::log (0.5) / std::log ((centre - lo) / (hi - lo));
        return std::pow ((plain - lo) / (hi - lo), skew);
    }

    double qPosition (double plain) { return skewedFromPlain (0.1, 20.0, 5.0, plain); }

    double crossover (int j)
    {
        return (std::pow (10.0, ((double) j / 31.0 * 3785.165 + 31.748415) / 2595.0) - 1.0) * 700.0;
    }

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;

        double operator() (double x)
        {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    // Second-order low- and high-pass by the bilinear transform.
    Biquad lowPass (double f, double sr, double q)
    {
        const double n = 1.0 / std::tan (pi * f / sr), c = 1.0 / (1.0 + n / q + n * n);
        return { c, 2 * c, c, 2 * c * (1 - n * n), c * (1 - n / q + n * n) };
    }

    Biquad highPass (double f, double sr, double q)
    {
        const double n = std::tan (pi * f / sr), c = 1.0 / (1.0 + n / q + n * n);
        return { c, -2 * c, c, 2 * c * (n * n - 1), c * (1 - n / q + n * n) };
    }

    struct Settings
    {
        double sampleRate;
        int blockSize;
        double qNormalised;
        std::array<double, 31> bandNormalised;
        double mixNormalised;
        bool limiterOn, filterOn;
    };

    // One channel of the product at rest (every ramp finished), from silent filter states.
    struct Model
    {
        explicit Model (const Settings& s)
        {
            const double qPlain = plainFromSkewed (0.1, 20.0, 5.0, s.qNormalised);
            for (int k = 0; k < 31; ++k)
            {
                const double dB = plainFromSkewed (-100.0, 20.0, 0.0, s.bandNormalised[(size_t) k]);
                gain[(size_t) k] = dB <= -100.0 ? 0.0 : std::pow (10.0, dB / 20.0);
                if (k < 30)
                    lp[(size_t) k] = lowPass (crossover (k), s.sampleRate, qPlain);
                if (k > 0)
                    hp[(size_t) k] = highPass (crossover (k - 1), s.sampleRate, qPlain);
            }
            butterworth = lowPass (8000.0, s.sampleRate, 1.0 / std::sqrt (2.0));
            wet = s.mixNormalised;
            limiterOn = s.limiterOn;
            filterOn = s.filterOn;
        }

        double operator() (double x)
        {
            double y = 0.0;
            for (size_t k = 0; k < 31; ++k)
            {
                double band = x;
                if (k < 30)
                    band = lp[k] (band);
                if (k > 0)
                    band = hp[k] (band);
                y += gain[k] * band;
            }
            if (limiterOn)
            {
                // tanh (y) / tanh (1), then the cubic soft clip: 1.5 u - 0.5 u^3 up to |u| = 1,
                // +-1 beyond.
                const double u = std::tanh (y) / std::tanh (1.0);
                y = std::abs (u) >= 1.0 ? std::copysign (1.0, u) : 1.5 * u - 0.5 * u * u * u;
            }
            if (filterOn)
                y = butterworth (y);
            const double centrePan = std::pow (10.0, -3.0 / 20.0);
            return centrePan * (wet * y + (1.0 - wet) * x);
        }

        std::array<Biquad, 31> lp, hp;
        std::array<double, 31> gain {};
        Biquad butterworth;
        double wet = 1.0;
        bool limiterOn = false, filterOn = false;
    };

    void runSilence (juce::AudioPluginInstance& instance, int blockSize, int numSamples)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        for (int done = 0; done < numSamples; done += blockSize)
        {
            silence.clear();
            hosttest::process (instance, silence);
        }
    }

    // Largest difference between the VST3's output and the model, both channels, over one second
    // of noise (a different sequence on each channel).
    double largestDeviation (const Settings& s, double& outputPeak)
    {
        auto instance = hosttest::load (s.sampleRate, s.blockSize);
        if (instance == nullptr)
            return -1.0;

        auto& params = instance->getParameters();
        hosttest::setParameter (*params[enabled], 1.0f);
        hosttest::setParameter (*params[mix], (float) s.mixNormalised);
        hosttest::setParameter (*params[limiter], s.limiterOn ? 1.0f : 0.0f);
        hosttest::setParameter (*params[filter], s.filterOn ? 1.0f : 0.0f);
        hosttest::setParameter (*params[q], (float) s.qNormalised);
        for (int k = 0; k < 31; ++k)
            hosttest::setParameter (*params[firstBand + k], (float) s.bandNormalised[(size_t) k]);

        // The values reach the plug-in with the next block; the new "Q" is designed on the message
        // thread afterwards. Then every fade and ramp runs out on silence.
        qvtest::pump (50);
        runSilence (*instance, s.blockSize, s.blockSize);
        qvtest::pump (100);
        runSilence (*instance, s.blockSize, (int) s.sampleRate / 2);

        Model model[2] { Model (s), Model (s) };
        juce::Random random (1234);
        const int length = (int) s.sampleRate;
        juce::AudioBuffer<float> block (2, s.blockSize), input (2, s.blockSize);
        double deviation = 0.0;
        outputPeak = 0.0;
        for (int pos = 0; pos < length; pos += s.blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < s.blockSize; ++i)
                    input.setSample (ch, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
            block.makeCopyOf (input);
            hosttest::process (*instance, block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < s.blockSize; ++i)
                {
                    const double expected = model[ch] ((double) input.getSample (ch, i));
                    deviation = std::max (deviation, std::abs ((double) block.getSample (ch, i) - expected));
                    outputPeak = std::max (outputPeak, std::abs (expected));
                }
        }
        return deviation;
    }

    std::array<double, 31> bandPositions (int seed)
    {
        // Gains from about -24 to +12 dB, with two bands silenced.
        juce::Random random (seed);
        std::array<double, 31> positions {};
        for (auto& p : positions)
            p = 0.18 + 0.59 * random.nextDouble();
        positions[3] = 0.0;
        positions[17] = 0.0;
        return positions;
    }
} // namespace

TEST (Vst3Model, FullRenderOfNoiseMatchesTheDoublePrecisionModel)
{
    const Settings cases[] = {
        { 44100.0, 512, qPosition (0.70710677), bandPositions (1), 1.0, false, true },
        { 48000.0, 256, qPosition (0.70710677), bandPositions (2), 0.7, true, true },
        { 48000.0, 480, qPosition (0.5), bandPositions (3), 1.0, true, false },
        { 44100.0, 64, qPosition (1.8), bandPositions (4), 0.35, false, false },
    };
    // (With a "Q" of 3 and more, the single-precision recursions of the 20 Hz crossovers alone
    // stray by about 2e-4; the bank's own test measures it against a plain float filter there.)

    for (const auto& s : cases)
    {
        SCOPED_TRACE (std::to_string ((int) s.sampleRate) + " Hz, blocks of " + std::to_string (s.blockSize)
                      + (s.limiterOn ? ", limiter" : "") + (s.filterOn ? ", low-pass" : "")
                      + ", mix " + std::to_string (s.mixNormalised));
        double peak = 0.0;
        const double deviation = largestDeviation (s, peak);
        ASSERT_GE (deviation, 0.0) << "the plug-in did not load";
        EXPECT_GT (peak, 0.2); // the comparison is not made on a near-silent signal
        EXPECT_LT (deviation, 1.0e-4);
        std::cout << "[ model ] largest deviation " << deviation << " (peak " << peak << ")\n";
    }
}

} // namespace Vst3ModelTestCases
