// The oscillator engine: pitch, waveforms, band-limiting, sync, skew, output stage and state.
#include <gtest/gtest.h>

#include "modules/wavegen/BlepOscillator.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace BlepOscillatorTestCases
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double twoPi = 2.0 * pi;

    void setFrequency (BlepOscillator& osc, double hz, double sr)
    {
        osc.setSampleRate ((float) sr);
        osc.setIncrement ((float) (twoPi * hz / sr));
    }

    // Renders `total` samples in blocks and returns channel 0.
    std::vector<float> render (BlepOscillator& osc, int total, int blockSize = 512)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int done = 0; done < total; done += blockSize)
        {
            const auto n = std::min (blockSize, total - done);
            buffer.clear();
            osc.renderBlock (buffer, n);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        return out;
    }

    // Frequency from upward zero crossings of the signal minus its mean, located by interpolation.
    double measuredFrequency (const std::vector<float>& x, int from, double sr)
    {
        double mean = 0.0;
        for (size_t i = (size_t) from; i < x.size(); ++i)
            mean += x[i];
        mean /= (double) (x.size() - (size_t) from);

        std::vector<double> crossings;

        for (size_t i = (size_t) from + 1; i < x.size(); ++i)
        {
            const auto a = x[i - 1] - mean, b = x[i] - mean;

            if (a < 0.0 && b >= 0.0)
                crossings.push_back ((double) (i - 1) + a / (a - b));
        }

        if (crossings.size() < 2)
            return 0.0;

        return sr * (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
    }

    // Amplitude of the component at `bin` cycles per x.size() samples.
    double binMagnitude (const std::vector<float>& x, int bin)
    {
        std::complex<double> sum = 0.0;
        const auto n = x.size();

        for (size_t i = 0; i < n; ++i)
            sum += (double) x[i] * std::polar (1.0, -twoPi * (double) ((i * (size_t) bin) % n) / (double) n);

        return 2.0 * std::abs (sum) / (double) n;
    }

    double rawWave (int type, double phase)
    {
        phase = std::fmod (phase, twoPi);
        if (phase < 0)
            phase += twoPi;

        switch (type)
        {
            case 0: return std::sin (phase);
            case 1: return -(std::fmod (phase + pi, twoPi) / pi - 1.0);
            case 2: return std::fmod (phase + pi, twoPi) / pi - 1.0;
            case 3: return phase < pi / 2 ? phase / (pi / 2) : (phase < 1.5 * pi ? 2.0 - phase / (pi / 2) : phase / (pi / 2) - 4.0);
            case 4: return phase < pi ? 1.0 : -1.0;
            default: return 0.0;
        }
    }
} // namespace

//==================================================================================================
TEST (BlepOscillator, WaveformsMatchTheirFormulas)
{
    BlepOscillator osc;

    for (int type = 0; type <= 4; ++type)
    {
        osc.setWaveType (type);

        for (int i = 0; i < 400; ++i)
        {
            const auto x = (float) (i * twoPi / 400.0 + 0.003);
            EXPECT_NEAR (osc.waveformValue (x), rawWave (type, x), 6e-4) << "type " << type << " at " << x;
        }
    }

    // Named points: the falling saw is 0 at 0 and +1 at pi; the triangle's corners are at pi/2, 3 pi/2.
    osc.setWaveType (1);
    EXPECT_NEAR (osc.waveformValue (0.0f), 0.0f, 1e-6);
    EXPECT_NEAR (osc.waveformValue ((float) pi), 1.0f, 1e-6);
    EXPECT_NEAR (BlepOscillator::triangleWave ((float) (pi / 2)), 1.0f, 1e-6);
    EXPECT_NEAR (BlepOscillator::triangleWave ((float) (1.5 * pi)), -1.0f, 1e-6);

    osc.setWaveType (17);
    EXPECT_EQ (osc.waveformValue (1.0f), 0.0f);
}

TEST (BlepOscillator, EachWaveformRendersAtItsFrequency)
{
    const double sr = 48000.0;

    for (int mode : { 0, 2 })
    {
        for (int type = 0; type <= 4; ++type)
        {
            for (double hz : { 3.0, 441.0, 2345.6 })
            {
                BlepOscillator osc;
                osc.mode = mode;
                osc.setWaveType (type);
                setFrequency (osc, hz, sr);

                const auto x = render (osc, (int) sr * 2);
                EXPECT_NEAR (measuredFrequency (x, (int) sr / 2, sr), hz, hz * 1e-3)
                    << "mode " << mode << " type " << type;
            }
        }
    }
}

TEST (BlepOscillator, RandomWaveformSlewFollowsTheFrequency)
{
    for (double hz : { 20.0, 200.0 })
    {
        BlepOscillator osc;
        osc.setWaveType (5);
        setFrequency (osc, hz, 48000.0);

        osc.renderPhaseBlock (20000);
        const auto* x = osc.getRenderBuffer();
        const double limit = 10.0 * osc.toneIncrement;
        double largest = 0.0, total = 0.0;

        for (int i = 1; i < 20000; ++i)
        {
            ASSERT_LE (std::abs (x[i]), 1.0f);
            const auto step = std::abs ((double) x[i] - x[i - 1]);
            largest = std::max (largest, step);
            total += step;
        }

        EXPECT_LE (largest, limit * (1.0 + 1e-5)) << hz;
        EXPECT_GT (total / 19999.0, 0.5 * limit) << hz;
    }
}

// Alias energy of a waveform at `hz` (a multiple of 1 kHz's divisors, so that every component,
// harmonic or alias, sits on the 1 kHz grid of a 48-sample period), in band-limited mode
// against the plain mode; `harmonicRatio` receives limited / naive energy of the harmonics.
static double aliasReductionDb (int type, double hz, double& harmonicRatio)
{
    const double sr = 48000.0;
    const int settle = 9600, window = 4800, harmonic = (int) (hz / 1000.0);

    auto make = [&] (int mode) {
        BlepOscillator osc;
        osc.mode = mode;
        osc.setWaveType (type);
        setFrequency (osc, hz, sr);
        auto x = render (osc, settle + window);

        if (mode == 2)
        {
            // The band-limited mode removes DC with a high-pass at half the frequency: give the
            // naive wave the same, so that only the band-limiting differs.
            juce::IIRFilter hp;
            hp.setCoefficients (juce::IIRCoefficients::makeHighPass (sr, hz * 0.5, 1.0 / std::sqrt (2.0)));
            hp.processSamples (x.data(), (int) x.size());
        }

        return std::vector<float> (x.end() - window, x.end());
    };

    auto energies = [&] (const std::vector<float>& x, double& harmonics) {
        double aliases = 0.0;
        harmonics = 0.0;

        for (int k = 1; k < 24; ++k)
        {
            const auto m = binMagnitude (x, k * window / 48);
            (k % harmonic == 0 ? harmonics : aliases) += m * m;
        }

        return aliases;
    };

    double naiveHarmonics = 0, limitedHarmonics = 0;
    const auto naive = energies (make (2), naiveHarmonics);
    const auto limited = energies (make (0), limitedHarmonics);
    harmonicRatio = limitedHarmonics / naiveHarmonics;
    return 10.0 * std::log10 (naive / limited);
}

TEST (BlepOscillator, BandLimitedWavesHaveFarLessAliasingThanNaiveOnes)
{
    struct Case
    {
        int type;
        double hz, minimumDb;
    };

    // Jumps are corrected with the step residual, the triangle's corners with the ramp residual.
    for (auto c : { Case { 2, 5000.0, 20.0 }, Case { 1, 5000.0, 20.0 }, Case { 2, 7000.0, 20.0 },
                    Case { 4, 5000.0, 20.0 }, Case { 4, 7000.0, 20.0 },
                    Case { 3, 5000.0, 3.0 }, Case { 3, 7000.0, 3.0 } })
    {
        double harmonicRatio = 0.0;
        const auto reduction = aliasReductionDb (c.type, c.hz, harmonicRatio);
        RecordProperty ("aliasReductionDb_type" + std::to_string (c.type) + "_" + std::to_string ((int) c.hz),
                        juce::String (reduction, 1).toStdString());
        EXPECT_GE (reduction, c.minimumDb) << "type " << c.type << " at " << c.hz;

        // The harmonics themselves stay.
        EXPECT_GT (harmonicRatio, 0.5) << "type " << c.type << " at " << c.hz;
    }
}

TEST (BlepOscillator, HardSyncRestartsTheWaveAtEachMasterCycle)
{
    // Master 151.3 Hz, tone a fifth above: the reference restarts the tone's phase whenever the
    // master's phase passes a multiple of 2 pi, at the fraction of the sample where it did.
    const double sr = 48000.0;
    BlepOscillator osc;
    osc.setWaveType (2);
    osc.setToneOffset (7.0f);
    setFrequency (osc, 151.3, sr);

    const double mi = osc.masterIncrement, ti = osc.toneIncrement;
    ASSERT_NEAR (ti / mi, std::pow (2.0, 7.0 / 12.0), 1e-5);

    const int n = 4000;
    osc.renderPhaseBlock (n);
    const auto* x = osc.getRenderBuffer();

    int compared = 0;

    for (int i = 0; i < n; ++i)
    {
        const double masterPhase = (i + 1) * mi;
        const double sinceWrap = std::fmod (masterPhase, twoPi) / mi; // samples since the last wrap
        const double tonePhase = sinceWrap * ti;
        const double wrapped = std::fmod (tonePhase, twoPi);

        // Skip the first master cycle (whether the start counts as a wrap is down to rounding) and
        // samples right at the saw's jump, where rounding may put them on either side.
        if (masterPhase < twoPi || std::abs (wrapped - pi) < 1e-3)
            continue;

        EXPECT_NEAR (x[i], rawWave (2, tonePhase), 2e-3) << i;
        ++compared;
    }

    EXPECT_GT (compared, n - 400);
}

TEST (BlepOscillator, HardSyncQueuesOneStepPerWrapInsteadOfTheWavesOwn)
{
    const double sr = 48000.0;
    BlepOscillator osc;
    osc.mode = 0;
    osc.setWaveType (4);
    osc.setToneOffset (5.0f);
    setFrequency (osc, 301.7, sr);

    const double mi = osc.masterIncrement;
    int wraps = 0;

    for (int i = 0; i < 600; ++i)
    {
        const auto before = osc.getNumPendingCorrections();
        const auto phaseBefore = osc.wavePhase;
        osc.renderPhaseBlock (1);
        const auto added = osc.getNumPendingCorrections() - before;

        const bool wrapped = std::floor ((i + 1) * mi / twoPi) > std::floor (i * mi / twoPi);

        if (wrapped)
        {
            ++wraps;
            ASSERT_EQ (added, 1) << i;

            // The step is the negated jump: the wave just before the wrap minus the wave at 0.
            const double f = std::fmod ((i + 1) * mi, twoPi) / mi;
            const double s = std::fmod (phaseBefore + osc.toneIncrement * (1.0 - f), twoPi);
            const auto c = osc.getPendingCorrection (osc.getNumPendingCorrections() - 1);
            EXPECT_NEAR (c.stepHeight, rawWave (4, s) - 1.0, 1e-6) << i;
            EXPECT_NEAR (c.offset, f, 5e-3) << i;
        }
    }

    EXPECT_GE (wraps, 3);

    // Equal pitches never sync.
    BlepOscillator same;
    same.mode = 0;
    same.setWaveType (1);
    setFrequency (same, 300.0, sr);
    same.renderPhaseBlock (480);
    EXPECT_EQ (same.getNumPendingCorrections(), 3); // one per cycle at pi, 3 cycles
}

TEST (BlepOscillator, SkewWarpsThePhaseByCosine)
{
    BlepOscillator osc;
    osc.setWaveType (0);
    osc.skew = 0.5f;

    for (int i = -10; i < 40; ++i)
    {
        const double a = i * 0.2;
        double expected = std::fmod (a + 0.5 * std::cos (a), twoPi);
        if (expected < 0)
            expected += twoPi;
        EXPECT_NEAR (osc.skewPhase ((float) a), expected, 1e-5) << a;
    }

    osc.skew = 0.0f;
    EXPECT_NEAR (osc.skewPhase (7.0f), 7.0 - twoPi, 1e-5);
    EXPECT_NEAR (osc.skewPhase (-1.0f), twoPi - 1.0, 1e-5);

    // A skewed sine renders as sin (phase + skew cos phase).
    osc.skew = -0.7f;
    setFrequency (osc, 100.0, 48000.0);
    osc.renderPhaseBlock (1000);
    const double inc = osc.toneIncrement;

    for (int i = 0; i < 1000; ++i)
    {
        const double phase = std::fmod (0.01 + (i + 1) * inc, twoPi);
        EXPECT_NEAR (osc.getRenderBuffer()[i], std::sin (phase - 0.7 * std::cos (phase)), 2e-3) << i;
    }
}

TEST (BlepOscillator, PitchRatiosKeepTheToneAboveTheMaster)
{
    BlepOscillator osc;
    osc.setToneOffset (12.0f);
    EXPECT_NEAR (osc.toneRatio, 2.0f, 1e-6);
    EXPECT_NEAR (osc.getToneOffset(), 12.0f, 1e-4);

    osc.masterRatio = 2.0f;
    osc.setToneOffset (12.0f);
    EXPECT_NEAR (osc.toneRatio, 4.0f, 1e-5);

    osc.setSampleRate (48000.0f);
    EXPECT_NEAR (osc.setIncrement (0.01f), 0.02f, 1e-7);
    EXPECT_NEAR (osc.toneIncrement, 0.04f, 1e-7);
    EXPECT_NEAR (osc.actualIncrement, 0.04f, 1e-7);
    EXPECT_NEAR (osc.getFrequency(), 48000.0 * 0.04 / twoPi, 1e-2);
    EXPECT_NEAR (osc.getCurrentMasterIncrement(), 0.02f, 1e-7);
}

//==================================================================================================
TEST (BlepOscillator, CorrectionsAreQueuedAtEachDiscontinuity)
{
    // 100 samples per cycle, 10 cycles: the crossing of x (phase 0.01 + (i+1) inc) lies at
    // offset 1 - (x - 0.01) / inc.
    const double inc = twoPi / 100.0;

    struct Case
    {
        int type;
        int expectedCount;
    };

    for (auto c : { Case { 0, 0 }, Case { 1, 10 }, Case { 2, 10 }, Case { 3, 20 }, Case { 4, 20 }, Case { 5, 0 } })
    {
        BlepOscillator osc;
        osc.mode = 0;
        osc.setWaveType (c.type);
        osc.setSampleRate (48000.0f);
        osc.setIncrement ((float) inc);
        osc.renderPhaseBlock (1000);

        ASSERT_EQ (osc.getNumPendingCorrections(), c.expectedCount) << "type " << c.type;

        for (int k = 0; k < c.expectedCount; ++k)
        {
            const auto r = osc.getPendingCorrection (k);
            EXPECT_FLOAT_EQ (r.rate, 0.5f * 8.0f);

            if (c.type == 3)
            {
                const double corner = pi / 2 + k * pi;
                EXPECT_NEAR (r.offset, 1.0 - (corner - 0.01) / inc, 2e-2) << k;
                EXPECT_EQ (r.stepHeight, 0.0f);
                // Peaks (slope turning down) and troughs alternate in sign.
                EXPECT_LT (r.rampHeight * (k % 2 == 0 ? 1.0f : -1.0f), 0.0f) << k;
            }
            else
            {
                const double crossing = (c.type == 4 ? k + 1 : 2 * k + 1) * pi;
                EXPECT_NEAR (r.offset, 1.0 - (crossing - 0.01) / inc, 2e-2) << k;
                EXPECT_EQ (r.rampHeight, 0.0f);

                if (c.type == 4)
                    EXPECT_EQ (r.stepHeight, k % 2 == 0 ? 2.0f : -2.0f) << k; // falling edge at pi first
                else
                    EXPECT_EQ (r.stepHeight, c.type == 1 ? -2.0f : 2.0f);
            }
        }
    }

    // The plain mode queues nothing, nor does a triangle while the phase offset ramps.
    BlepOscillator plain;
    plain.setWaveType (4);
    plain.setIncrement ((float) inc);
    plain.renderPhaseBlock (1000);
    EXPECT_EQ (plain.getNumPendingCorrections(), 0);

    BlepOscillator ramping;
    ramping.mode = 0;
    ramping.setWaveType (3);
    ramping.setIncrement ((float) inc);
    ramping.phaseOffset.setTargetValue (1.0f);
    ramping.renderPhaseBlock (1000);
    EXPECT_EQ (ramping.getNumPendingCorrections(), 0);
}

TEST (BlepOscillator, MixAddsTheStepResidualFromTheDiscontinuityOn)
{
    BlepOscillator osc;
    const auto& step = BlepOscillator::stepTable();

    // A jump at sample 5, 0.3 of a sample before it: offset 0.3 - 5.
    std::vector<float> block (64, 0.0f);
    osc.addCorrection ({ 0.3f - 5.0f, 0.0f, 1.5f, 0.0f });
    osc.mixCorrections (block.data(), 64);

    for (int s = 0; s < 5; ++s)
        EXPECT_EQ (block[(size_t) s], 0.0f) << s;

    const auto rate = 0.5f * 8.0f;

    for (int s = 5; s < 45; ++s)
    {
        const double position = (s - 5 + 0.3) * rate;
        const auto k = (int) position;
        const double frac = position - k;
        const double next = k + 1 < step.size() ? step[k + 1] : step[k];
        const double expected = k < step.size() ? 1.5 * (step[k] + (next - step[k]) * frac) : 0.0;
        EXPECT_NEAR (block[(size_t) s], expected, 1e-5) << s;
    }

    // Finished after 161 / rate samples: the next block is untouched and the list empty.
    EXPECT_EQ (osc.getNumPendingCorrections(), 0);

    // An empty list changes nothing.
    std::vector<float> quiet (64, 0.25f);
    osc.mixCorrections (quiet.data(), 64);
    for (auto v : quiet)
        EXPECT_EQ (v, 0.25f);
}

TEST (BlepOscillator, CorrectionsSpanBlocksAndTinyRatesLastLong)
{
    BlepOscillator osc;
    osc.setBandwidth (0.0f);
    EXPECT_FLOAT_EQ (osc.bandwidth, 0.001f);
    osc.setBandwidth (7.0f);
    EXPECT_FLOAT_EQ (osc.bandwidth, 1.0f);
    osc.setBandwidth (0.0005f);

    osc.addCorrection ({ 0.0f, 0.0f, 1.0f, 0.0f });
    std::vector<float> block (512, 0.0f);
    int lived = 0;

    while (osc.getNumPendingCorrections() > 0 && lived < 100000)
    {
        osc.mixCorrections (block.data(), 512);
        lived += 512;
    }

    // 161 table points at 0.008 points per sample: about 20,125 samples.
    EXPECT_GE (lived, 20125);
    EXPECT_LE (lived, 20125 + 512);
}

TEST (BlepOscillator, ChangingTheWaveformDropsPendingCorrections)
{
    BlepOscillator osc;
    osc.mode = 0;
    osc.setWaveType (4);
    osc.setIncrement ((float) (twoPi / 100.0));
    osc.renderPhaseBlock (1000);
    ASSERT_GT (osc.getNumPendingCorrections(), 0);

    osc.setWaveType (0);
    EXPECT_EQ (osc.getNumPendingCorrections(), 0);

    std::vector<float> block (256, 0.0f);
    osc.mixCorrections (block.data(), 256);
    for (auto v : block)
        EXPECT_EQ (v, 0.0f);
}

TEST (BlepOscillator, WaveformChangesFromAnotherThreadWhileRendering)
{
    BlepOscillator osc;
    osc.mode = 0;
    setFrequency (osc, 3000.0, 48000.0);

    std::atomic<bool> stop { false };
    std::thread changer ([&] {
        int type = 0;
        while (! stop.load())
        {
            osc.setWaveType (type);
            type = (type + 1) % 6;
            std::this_thread::yield();
        }
    });

    juce::AudioBuffer<float> buffer (2, 256);
    bool finite = true;
    const auto end = juce::Time::getMillisecondCounter() + 300;

    while (juce::Time::getMillisecondCounter() < end)
    {
        buffer.clear();
        osc.renderBlock (buffer, 256);

        for (int i = 0; i < 256; ++i)
            finite = finite && std::isfinite (buffer.getSample (0, i)) && std::abs (buffer.getSample (0, i)) < 10.0f;
    }

    stop = true;
    changer.join();
    EXPECT_TRUE (finite);
    EXPECT_LE (osc.getNumPendingCorrections(), BlepOscillator::correctionCapacity);
}

//==================================================================================================
TEST (BlepOscillator, RenderBlockAddsNothingWhenStoppedOrAboveNyquist)
{
    juce::AudioBuffer<float> buffer (2, 128);

    BlepOscillator stopped;
    buffer.clear();
    stopped.renderBlock (buffer, 128);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);

    BlepOscillator fast;
    fast.setIncrement (3.2f);
    const auto phase = fast.wavePhase;
    fast.renderBlock (buffer, 128);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
    EXPECT_EQ (fast.wavePhase, phase);

    BlepOscillator silent;
    silent.volume = 0.0f;
    silent.setIncrement (0.1f);
    silent.renderBlock (buffer, 128);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
    EXPECT_EQ (silent.wavePhase, 0.01f);
}

TEST (BlepOscillator, PanVolumeAndStereoShapeTheChannels)
{
    auto renderOnce = [] (BlepOscillator& osc, juce::AudioBuffer<float>& buffer) {
        buffer.clear();
        osc.renderBlock (buffer, buffer.getNumSamples());
    };

    juce::AudioBuffer<float> buffer (2, 200);
    BlepOscillator osc;
    osc.setWaveType (0);
    setFrequency (osc, 440.0, 48000.0);

    // First block ramps up from silence; the second holds -3 dB on both channels.
    renderOnce (osc, buffer);
    renderOnce (osc, buffer);
    const auto* naive = osc.getRenderBuffer();

    for (int i = 0; i < 200; ++i)
    {
        EXPECT_NEAR (buffer.getSample (0, i), naive[i] * 0.70794578f, 1e-6);
        EXPECT_NEAR (buffer.getSample (1, i), naive[i] * 0.70794578f, 1e-6);
    }

    // Volume to 0 fades out over one block.
    osc.volume = 0.0f;
    renderOnce (osc, buffer);
    for (int i = 0; i < 200; ++i)
        EXPECT_NEAR (buffer.getSample (0, i), naive[i] * 0.70794578f * (1.0f - i / 200.0f), 1e-5) << i;

    // Extreme pans are limited: the far channel goes silent, the near one keeps about 0 dB.
    BlepOscillator left;
    left.setWaveType (4);
    left.pan = 0.0f;
    setFrequency (left, 440.0, 48000.0);
    renderOnce (left, buffer);
    renderOnce (left, buffer);
    EXPECT_FLOAT_EQ (left.pan, 0.01f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 200), 0.0f);
    EXPECT_NEAR (buffer.getMagnitude (0, 0, 200), std::pow (10.0, (3.0 - 3.0 / 0.99) / 20.0), 1e-5);

    // Stereo inverts channel 1.
    BlepOscillator wide;
    juce::ValueTree state ("Osc");
    state.setProperty ("stereo", true, nullptr);
    wide.readOscillatorState (state);
    setFrequency (wide, 440.0, 48000.0);
    renderOnce (wide, buffer);
    for (int i = 0; i < 200; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), -buffer.getSample (0, i));
}

TEST (BlepOscillator, AdvancePhaseMovesWithoutRendering)
{
    BlepOscillator osc;
    osc.setSampleRate (48000.0f);
    osc.setIncrement (0.003f);

    osc.advancePhase (1000);
    EXPECT_NEAR (osc.wavePhase, 0.01 + 3.0, 1e-4);
    EXPECT_EQ (osc.getNumPendingCorrections(), 0);
    EXPECT_EQ (osc.masterPhase, 0.0f);

    // A phase offset ramps in over 2400 samples (0.05 s) and is added to the phase.
    osc.phaseOffset.setTargetValue (1.0f);
    osc.advancePhase (1200);
    EXPECT_NEAR (osc.wavePhase, std::fmod (3.01 + 3.6 + 0.5, twoPi), 1e-3);
    osc.advancePhase (5000);
    EXPECT_NEAR (osc.wavePhase, std::fmod (3.01 + 3.6 + 15.0 + 1.0, twoPi), 1e-3);

    // Stopped: nothing moves.
    BlepOscillator stopped;
    stopped.advancePhase (1000);
    EXPECT_EQ (stopped.wavePhase, 0.01f);
}

//==================================================================================================
TEST (BlepOscillator, StateRoundTripsAndFillsDefaults)
{
    BlepOscillator a;
    a.setWaveType (3);
    a.masterRatio = 1.5f;
    a.setToneOffset (7.0f);
    a.volume = 0.25f;
    a.pan = 0.3f;
    a.skew = -0.4f;
    a.overtoneDepth = 32.0f;
    a.phaseOffset.setTargetValue (1.25f);

    juce::ValueTree tree ("Automator");
    a.writeOscillatorState (tree);
    EXPECT_EQ ((int) tree["waveType"], 3);
    EXPECT_DOUBLE_EQ ((double) tree["masterPitchOffset"], 1.5);
    EXPECT_NEAR ((double) tree["toneOffset"], 7.0, 1e-4);
    EXPECT_TRUE ((bool) tree["hardSync"]);

    BlepOscillator b;
    b.readOscillatorState (tree);
    juce::ValueTree again ("Automator");
    b.writeOscillatorState (again);
    EXPECT_TRUE (again.isEquivalentTo (tree)) << again.toXmlString() << tree.toXmlString();
    EXPECT_EQ (b.waveType, 3);
    EXPECT_NEAR (b.toneRatio, 1.5f * std::pow (2.0f, 7.0f / 12.0f), 1e-5);

    // Absent properties: sine, ratio 1, depth 64 (not the constructor's 128), sync on; volume,
    // pan and skew keep what they were.
    BlepOscillator c;
    c.hardSync = false;
    c.volume = 0.5f;
    c.readOscillatorState (juce::ValueTree ("Empty"));
    EXPECT_EQ (c.waveType, 0);
    EXPECT_EQ (c.masterRatio, 1.0f);
    EXPECT_EQ (c.toneRatio, 1.0f);
    EXPECT_EQ (c.overtoneDepth, 64.0f);
    EXPECT_TRUE (c.hardSync);
    EXPECT_EQ (c.volume, 0.5f);
    EXPECT_EQ (c.pan, 0.5f);

    // A damaged state cannot make the pitch or level not-a-number.
    juce::ValueTree bad ("Bad");
    bad.setProperty ("masterPitchOffset", -2.0, nullptr);
    bad.setProperty ("volume", std::nan (""), nullptr);
    bad.setProperty ("toneOffset", std::numeric_limits<double>::infinity(), nullptr);
    BlepOscillator d;
    d.readOscillatorState (bad);
    EXPECT_EQ (d.masterRatio, 1.0f);
    EXPECT_EQ (d.toneRatio, 1.0f);
    EXPECT_EQ (d.volume, 1.0f);

    // Nor a number beyond a float's (it turned the output infinite) or a text JUCE cannot read
    // as a number; a wave type beyond an int's is held at its bound.
    juce::ValueTree huge ("Huge");
    huge.setProperty ("masterPitchOffset", 1e300, nullptr);
    huge.setProperty ("volume", 1e300, nullptr);
    huge.setProperty ("pan", "1e12345678901x", nullptr);
    huge.setProperty ("waveType", 1e300, nullptr);
    BlepOscillator e;
    e.readOscillatorState (huge);
    EXPECT_EQ (e.masterRatio, 1.0f);
    EXPECT_EQ (e.volume, 1.0f);
    EXPECT_EQ (e.pan, 0.5f);
}

TEST (BlepOscillator, ScopeRingKeepsOneSampleInTwenty)
{
    BlepOscillator osc;
    osc.setWaveType (2);
    setFrequency (osc, 100.0, 48000.0);
    EXPECT_EQ (osc.scopeRing.getTotalSize(), 12000); // a quarter second at 48 kHz

    juce::AudioBuffer<float> buffer (2, 400);
    buffer.clear();
    osc.renderBlock (buffer, 400);

    ASSERT_EQ (osc.scopeRing.getNumReady(), 20);
    std::vector<float> scope (20);
    osc.scopeRing.pull (scope.data(), 20);

    for (int k = 0; k < 20; ++k)
        EXPECT_EQ (scope[(size_t) k], osc.getRenderBuffer()[20 * k]) << k;

    // Advancing feeds it from the phase it passes through.
    const auto phase = osc.wavePhase;
    osc.advancePhase (200);
    ASSERT_EQ (osc.scopeRing.getNumReady(), 10);
    osc.scopeRing.pull (scope.data(), 10);
    const double inc = osc.toneIncrement;

    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR (scope[(size_t) k], rawWave (2, phase + 20.0 * k * inc), 1e-4) << k;

    BlepOscillator low;
    low.setSampleRate (1000.0f);
    EXPECT_EQ (low.scopeRing.getTotalSize(), 512);
}

} // namespace BlepOscillatorTestCases
