#include "AllocationCounter.h"
#include "EQReference.h"
#include "bench/StraightforwardChain.h"
#include "modules/graphiceq/GraphicEQBank.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <thread>
#include <vector>

namespace GraphicEQBankTestCases
{

using qv::simd::Level;

namespace
{
    std::vector<Level> supportedLevels()
    {
        std::vector<Level> levels;
        for (auto level : { Level::sse2, Level::avx2, Level::avx512 })
            if (qv::simd::isSupported (level))
                levels.push_back (level);
        return levels;
    }

    // Noise plus a few tones, different on the two channels.
    juce::AudioBuffer<float> testSignal (int numSamples, double sr, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> x (2, numSamples);
        juce::Random random (1234);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sr;
            x.setSample (0, i, amplitude * (0.5f * (random.nextFloat() * 2 - 1) + 0.3f * (float) std::sin (2 * eqref::pi * 55 * t)
                                            + 0.2f * (float) std::sin (2 * eqref::pi * 3000 * t)));
            x.setSample (1, i, amplitude * (0.6f * (random.nextFloat() * 2 - 1) + 0.4f * (float) std::sin (2 * eqref::pi * 440 * t)));
        }
        return x;
    }

    struct ModelCase
    {
        int sampleRate;
        float q;
    };

    // Gains in dB for the render: alternating +-6 dB, then moves, then everything silent, then back.
    float scheduledGainDb (int band, int block)
    {
        if (block >= 40 && block < 55)
            return -100.0f;
        if (block >= 20 && band % 3 == 0)
            return -3.0f;
        if (block >= 70 && band == 7)
            return -100.0f;
        return band % 2 == 0 ? 6.0f : -6.0f;
    }

    struct ErrorFigures
    {
        double maxError = 0, referenceRms = 0;
        double relative() const { return maxError / referenceRms; }
    };

    // Renders the test signal through the bank at `level` and through the double model, with a
    // varying block size; returns the largest difference relative to the model's RMS.
    enum class Render { bank, straightforward, floatModel };
    enum class Model { exact, floatCoefficients };

    ErrorFigures compareWithModel (Level level, ModelCase c, Render render, Model kind)
    {
        const int total = c.sampleRate; // one second
        auto x = testSignal (total, c.sampleRate);
        juce::AudioBuffer<float> y (2, total);
        std::vector<double> ref[2] = { std::vector<double> ((size_t) total), std::vector<double> ((size_t) total) };

        GraphicEQBank bank (level);
        bank.prepare (c.sampleRate, c.q);
        StraightforwardEQ plain;
        plain.prepare (c.sampleRate, 1024, c.q);
        eqref::Equaliser model;
        model.design (c.sampleRate, c.q, kind == Model::floatCoefficients);
        eqref::Equaliser floatModel;
        floatModel.design (c.sampleRate, c.q, true);
        floatModel.floatArithmetic = true;
        std::vector<double> floatOut[2] = { std::vector<double> ((size_t) total), std::vector<double> ((size_t) total) };

        const int sizes[] = { 1, 13, 64, 300, 512, 1000, 7, 256, 257 };
        int pos = 0;
        for (int block = 0; pos < total; ++block)
        {
            const int n = std::min (sizes[block % 9], total - pos);
            for (int k = 0; k < 31; ++k)
            {
                const float dB = scheduledGainDb (k, block);
                bank.setTargetGain (k, GraphicEQBank::gainFromDecibels (dB));
                plain.setGainDb (k, dB);
                model.targets[(size_t) k] = dB <= -100 ? 0.0 : std::pow (10.0, dB / 20.0);
                floatModel.targets[(size_t) k] = model.targets[(size_t) k];
            }

            const float* in[2] = { x.getReadPointer (0, pos), x.getReadPointer (1, pos) };
            if (render == Render::straightforward)
            {
                juce::AudioBuffer<float> chunk (2, n);
                chunk.copyFrom (0, 0, x, 0, pos, n);
                chunk.copyFrom (1, 0, x, 1, pos, n);
                plain.process (chunk);
                y.copyFrom (0, pos, chunk, 0, 0, n);
                y.copyFrom (1, pos, chunk, 1, 0, n);
            }
            else if (render == Render::floatModel)
            {
                double* f[2] = { floatOut[0].data() + pos, floatOut[1].data() + pos };
                floatModel.process (in, f, n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        y.setSample (ch, pos + i, (float) f[ch][i]);
            }
            else
            {
                float* out[2] = { y.getWritePointer (0, pos), y.getWritePointer (1, pos) };
                bank.process (in, out, n);
            }
            double* r[2] = { ref[0].data() + pos, ref[1].data() + pos };
            model.process (in, r, n);
            pos += n;
        }

        ErrorFigures e;
        double sumSq = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                const double r = ref[ch][(size_t) i];
                sumSq += r * r;
                e.maxError = std::max (e.maxError, std::abs ((double) y.getSample (ch, i) - r));
            }
        e.referenceRms = std::sqrt (sumSq / (2.0 * total));
        return e;
    }

    // Impulse response of one channel once every ramp has settled.
    std::vector<float> impulseResponse (GraphicEQBank& bank, int length)
    {
        std::vector<float> silence (2048, 0.0f), l ((size_t) length, 0.0f), r ((size_t) length, 0.0f);
        float* s[2] = { silence.data(), silence.data() };
        bank.process (s, 2048);
        l[0] = r[0] = 1.0f;
        float* ch[2] = { l.data(), r.data() };
        for (int pos = 0; pos < length; pos += 512)
        {
            float* block[2] = { l.data() + pos, r.data() + pos };
            bank.process (block, std::min (512, length - pos));
        }
        (void) ch;
        return l;
    }

    // |H| of an impulse response at `hz`, by a direct transform in double precision.
    double magnitudeAt (const std::vector<float>& h, double hz, double sr)
    {
        std::complex<double> sum = 0;
        for (size_t n = 0; n < h.size(); ++n)
            sum += (double) h[n] * std::polar (1.0, -2.0 * eqref::pi * hz * (double) n / sr);
        return std::abs (sum);
    }
} // namespace

TEST (GraphicEQBank, BandFrequenciesStepEvenlyOnTheMelScale)
{
    const int expected[] = { 20, 102, 194, 296, 410, 537, 679, 837, 1012, 1209, 1427, 1670, 1942, 2244, 2581, 2956,
                             3375, 3841, 4361, 4940, 5586, 6305, 7107, 8000, 8996, 10105, 11342, 12720, 14255, 15967, 17874 };
    for (int j = 0; j < 31; ++j)
    {
        EXPECT_EQ (GraphicEQBank::bandLabelFrequency (j), expected[j]) << "band " << j;
        const double mel = 2595.0 * std::log10 (1.0 + GraphicEQBank::bandFrequency (j) / 700.0);
        EXPECT_NEAR (mel, 31.748415 + j * 3785.165 / 31.0, 1e-3);
    }
    EXPECT_EQ (GraphicEQBank::gainFromDecibels (-100.0f), 0.0f);
    EXPECT_EQ (GraphicEQBank::gainFromDecibels (-120.0f), 0.0f);
    EXPECT_NEAR (GraphicEQBank::gainFromDecibels (-99.9f), std::pow (10.0, -4.995), 1e-5 * std::pow (10.0, -4.995));
    EXPECT_FLOAT_EQ (GraphicEQBank::gainFromDecibels (6.0f), 1.9952623f);
}

// Every instruction-set level against the double-precision model, at several rates and "Q"s,
// with block sizes from 1 to 1000 (across the internal chunk length), gain ramps, and bands that
// fall silent and come back with the state they had.
// Against a model with the same single-precision coefficients, what is left is the rounding of
// float arithmetic, which the low crossovers amplify: the bank must stay within that of plain
// per-filter float arithmetic. Against the exact model the float coefficients of the 20 Hz
// filters dominate, and the bank must do no worse than the straightforward form (one JUCE filter
// per filter, coefficients designed in float).
TEST (GraphicEQBank, MatchesTheDoublePrecisionModelWithinFloatRounding)
{
    juce::ScopedNoDenormals noDenormals;
    const ModelCase cases[] = { { 48000, 0.70710677f }, { 44100, 5.0f }, { 96000, 0.3f }, { 48000, 20.0f } };

    for (const auto& c : cases)
    {
        const auto plain = compareWithModel (Level::sse2, c, Render::straightforward, Model::exact);
        const auto floatScale = compareWithModel (Level::sse2, c, Render::floatModel, Model::floatCoefficients);
        for (auto level : supportedLevels())
        {
            SCOPED_TRACE (std::string (qv::simd::levelName (level)) + " at " + std::to_string (c.sampleRate)
                          + " Hz, Q " + std::to_string (c.q));
            const auto rounded = compareWithModel (level, c, Render::bank, Model::floatCoefficients);
            EXPECT_GT (rounded.referenceRms, 0.05);
            EXPECT_LT (rounded.relative(), 1.5 * floatScale.relative() + 1.0e-6)
                << "bank " << rounded.relative() << ", float arithmetic " << floatScale.relative();

            const auto exact = compareWithModel (level, c, Render::bank, Model::exact);
            EXPECT_LT (exact.relative(), 1.25 * plain.relative())
                << "bank " << exact.relative() << ", straightforward " << plain.relative();
        }
    }
}

TEST (GraphicEQBank, MergesTheBandsAboveTheHighestUsableCrossover)
{
    juce::ScopedNoDenormals noDenormals;
    for (auto level : supportedLevels())
    {
        const ModelCase c { 22050, 0.70710677f };
        const auto e = compareWithModel (level, c, Render::bank, Model::floatCoefficients);
        const auto floatScale = compareWithModel (level, c, Render::floatModel, Model::floatCoefficients);
        EXPECT_LT (e.relative(), 1.5 * floatScale.relative() + 1.0e-6) << qv::simd::levelName (level);
    }

    GraphicEQBank bank;
    bank.prepare (22050.0, 0.70710677f);
    float silence[64] = {};
    float* ch[2] = { silence, silence };
    bank.process (ch, 64);
    // 11342 Hz is above 0.49 x 22050: band 26 keeps only its high-pass at 10105 Hz and reaches
    // the top; bands 27 to 30 lie wholly above and pass nothing.
    EXPECT_TRUE (bank.hasFilter (25, 0));
    EXPECT_FALSE (bank.hasFilter (26, 0));
    EXPECT_TRUE (bank.hasFilter (26, 1));
    EXPECT_FALSE (bank.hasFilter (27, 1));

    EXPECT_EQ (GraphicEQBank::bandMagnitude (27, 5000.0, 22050.0, 0.70710677f), 0.0);
    EXPECT_NEAR (GraphicEQBank::bandMagnitude (26, 10900.0, 22050.0, 0.70710677f),
                 std::abs (eqref::highPass (eqref::crossover (25), 22050, 0.70710677).response (10900.0, 22050)), 1e-5);

    // At 32 kHz only the top crossover (15967 Hz) is out of reach.
    bank.prepare (32000.0, 0.70710677f);
    bank.process (ch, 64);
    EXPECT_TRUE (bank.hasFilter (28, 0));
    EXPECT_FALSE (bank.hasFilter (29, 0));
    EXPECT_FALSE (bank.hasFilter (30, 1));
}

TEST (GraphicEQBank, AllBandsAtMinusHundredGiveExactSilenceAndStopTheFilters)
{
    juce::ScopedNoDenormals noDenormals;
    for (auto level : supportedLevels())
    {
        GraphicEQBank bank (level);
        bank.prepare (48000.0, 0.70710677f);
        auto x = testSignal (4096, 48000.0);

        // From a standing start at -100 dB: silent from the first sample.
        for (int k = 0; k < 31; ++k)
            bank.setTargetGain (k, GraphicEQBank::gainFromDecibels (-100.0f));
        juce::AudioBuffer<float> y (x);
        bank.process (y.getArrayOfWritePointers(), 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (y.getSample (ch, i), 0.0f);

        // After running at 0 dB, the fade-out ends in exact silence and no band runs.
        for (int k = 0; k < 31; ++k)
            bank.setTargetGain (k, 1.0f);
        y.makeCopyOf (x);
        bank.process (y.getArrayOfWritePointers(), 2048);
        for (int k = 0; k < 31; ++k)
            bank.setTargetGain (k, 0.0f);
        y.makeCopyOf (x);
        bank.process (y.getArrayOfWritePointers(), 1024); // ramps down over 480 samples
        y.makeCopyOf (x);
        bank.process (y.getArrayOfWritePointers(), 1024);
        for (int k = 0; k < 31; ++k)
            EXPECT_FALSE (bank.didBandRun (k));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (y.getSample (ch, i), 0.0f) << qv::simd::levelName (level);
    }
}

TEST (GraphicEQBank, TheSumIsNotFlatAndOneBoostedBandPeaksInsideItsBand)
{
    juce::ScopedNoDenormals noDenormals;
    const double sr = 48000.0;
    const int length = 1 << 15;

    GraphicEQBank flat;
    flat.prepare (sr, 0.70710677f);
    for (int k = 0; k < 31; ++k)
        flat.setTargetGain (k, 1.0f);
    const auto h0 = impulseResponse (flat, length);

    GraphicEQBank boosted;
    boosted.prepare (sr, 0.70710677f);
    for (int k = 0; k < 31; ++k)
        boosted.setTargetGain (k, k == 10 ? GraphicEQBank::gainFromDecibels (12.0f) : 1.0f);
    const auto h12 = impulseResponse (boosted, length);

    eqref::Equaliser model;
    model.design ((int) sr, 0.70710677);
    model.targets.fill (1.0);

    // Each band's designed magnitude, as the response curve uses it, is that of the filters the
    // bank runs: single-precision feedback, pass band normalised (up to where the two designs
    // round a feedback term to different neighbouring floats).
    eqref::Equaliser runModel;
    runModel.design ((int) sr, (double) 0.70710677f, true);
    for (int band : { 0, 10, 30 })
        for (double hz : { 20.0, 1300.0, 16000.0 })
        {
            std::complex<double> h = 1.0;
            if (runModel.hasLp[(size_t) band])
                h *= runModel.lp[0][(size_t) band].response (hz, sr);
            if (runModel.hasHp[(size_t) band])
                h *= runModel.hp[0][(size_t) band].response (hz, sr);
            EXPECT_NEAR (GraphicEQBank::bandMagnitude (band, hz, sr, 0.70710677f), std::abs (h), 2e-5 * std::abs (h))
                << band << " " << hz;
        }
    EXPECT_NEAR (GraphicEQBank::bandMagnitude (0, GraphicEQBank::bandFrequency (0), sr, 0.70710677f), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (GraphicEQBank::bandMagnitude (0, 0.0, sr, 0.70710677f), 1.0, 1e-12);
    EXPECT_NEAR (GraphicEQBank::bandMagnitude (30, sr / 2, sr, 0.70710677f), 1.0, 1e-12);

    // The crossover sum as measured matches the model's response, and it is not flat.
    for (double hz : { 20.0, 50.0, 200.0, 1000.0, 4000.0, 6000.0, 8000.0, 15000.0 })
    {
        const double measured = eqref::decibels (magnitudeAt (h0, hz, sr));
        // (at 20 Hz the float rounding of the coefficients moves the response by a few 0.01 dB)
        EXPECT_NEAR (measured, eqref::decibels (std::abs (model.response (hz))), 0.05) << hz << " Hz";
    }
    EXPECT_NEAR (eqref::decibels (magnitudeAt (h0, 20.0, sr)), -17.0, 1.0);
    for (double hz : { 4000.0, 5000.0, 6000.0, 7000.0, 8000.0 })
        EXPECT_NEAR (eqref::decibels (magnitudeAt (h0, hz, sr)), 6.5, 1.0) << hz << " Hz";

    // The ratio of the two renders peaks inside band 10 (1209 to 1427 Hz).
    double bestHz = 0, best = 0;
    for (double hz = 300.0; hz <= 6000.0; hz += 5.0)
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
    EXPECT_GT (eqref::decibels (best), 3.0);
}

TEST (GraphicEQBank, GainsRampOverTenMillisecondsFromTheFirstBlock)
{
    struct Case { int blockSize; float afterFirst; };
    for (auto c : { Case { 512, 1.0f }, Case { 256, 256.0f / 480.0f } })
    {
        GraphicEQBank bank;
        bank.prepare (48000.0, 0.70710677f);
        for (int k = 0; k < 31; ++k)
            bank.setTargetGain (k, 1.0f);
        std::vector<float> l ((size_t) c.blockSize, 0.0f), r ((size_t) c.blockSize, 0.0f);
        float* ch[2] = { l.data(), r.data() };
        bank.process (ch, c.blockSize);
        EXPECT_EQ (bank.getRampLength(), 480);
        EXPECT_NEAR (bank.getCurrentGain (3), c.afterFirst, 1e-6f);
        bank.process (ch, c.blockSize);
        EXPECT_EQ (bank.getCurrentGain (3), 1.0f);
    }

    // 44100.7 Hz designs for 44100 Hz: a 441-sample ramp.
    GraphicEQBank bank;
    bank.prepare (44100.7, 0.70710677f);
    float buffer[16] = {};
    float* ch[2] = { buffer, buffer };
    bank.process (ch, 0);
    EXPECT_EQ (bank.getSampleRate(), 44100);
    EXPECT_EQ (bank.getRampLength(), 441);
}

TEST (GraphicEQBank, ANewQIsAdoptedAtTheNextBlockAndEndsTheRamps)
{
    GraphicEQBank bank;
    bank.prepare (48000.0, 0.70710677f);
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    float* ch[2] = { l.data(), r.data() };
    for (int k = 0; k < 31; ++k)
        bank.setTargetGain (k, 1.0f);
    bank.process (ch, 64);
    EXPECT_NEAR (bank.getCurrentGain (0), 64.0f / 480.0f, 1e-6f);
    EXPECT_TRUE (bank.isRamping (0));

    bank.setQ (3.0f);
    EXPECT_TRUE (bank.isRamping (0)); // nothing changes until the audio thread's next block
    bank.process (ch, 64);
    EXPECT_EQ (bank.getCurrentGain (0), 1.0f);
    EXPECT_FALSE (bank.isRamping (0));
}

// Below about 32 kHz the top crossovers reach Nyquist; the bank leaves them out and stays
// finite, also while another thread changes "Q" before every block.
TEST (GraphicEQBank, LowSampleRatesStayFiniteWhileQIsAutomated)
{
    juce::ScopedNoDenormals noDenormals;
    for (double sr : { 8000.0, 16000.0, 22050.0, 32000.0 })
    {
        GraphicEQBank bank;
        bank.prepare (sr, 0.70710677f);
        for (int k = 0; k < 31; ++k)
            bank.setTargetGain (k, GraphicEQBank::gainFromDecibels (k % 2 == 0 ? 20.0f : -6.0f));

        std::atomic<int> blocks { 0 };
        std::atomic<bool> done { false };
        std::thread automation ([&]
        {
            int last = -1, step = 0;
            while (! done.load())
            {
                const int now = blocks.load();
                if (now != last)
                {
                    last = now;
                    bank.setQ (0.1f + (float) (step++ % 40) * 0.5f);
                }
                std::this_thread::yield();
            }
        });

        auto x = testSignal (64 * 1500, sr, 1.0f);
        float peak = 0.0f;
        bool finite = true;
        for (int b = 0; b < 1500; ++b)
        {
            float* ch[2] = { x.getWritePointer (0, b * 64), x.getWritePointer (1, b * 64) };
            bank.process (ch, 64);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                {
                    finite = finite && std::isfinite (ch[c][i]);
                    peak = std::max (peak, std::abs (ch[c][i]));
                }
            blocks.store (b + 1);
        }
        done.store (true);
        automation.join();

        EXPECT_TRUE (finite) << sr;
        EXPECT_LT (peak, 1000.0f) << sr;
    }
}

TEST (GraphicEQBank, SteadyStateRenderingDoesNotAllocate)
{
    juce::ScopedNoDenormals noDenormals;
    for (auto level : supportedLevels())
    {
        GraphicEQBank bank (level);
        bank.prepare (48000.0, 0.70710677f);
        auto x = testSignal (512, 48000.0);
        bank.process (x.getArrayOfWritePointers(), 512);

        long allocations = 0;
        for (int b = 0; b < 200; ++b)
        {
            if (b % 50 == 10)
                bank.setQ (1.0f + 0.01f * b); // designed here, adopted inside the counted block
            qvtest::ScopedAllocationCount count;
            for (int k = 0; k < 31; ++k)
                bank.setTargetGain (k, GraphicEQBank::gainFromDecibels ((b + k) % 7 == 0 ? -100.0f : 6.0f));
            bank.process (x.getArrayOfWritePointers(), (b % 3 == 0) ? 512 : 300);
            allocations += count.count();
        }
        EXPECT_EQ (allocations, 0) << qv::simd::levelName (level);
    }
}

} // namespace GraphicEQBankTestCases
