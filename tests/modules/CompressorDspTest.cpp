#include "modules/compressor/CompressorDetector.h"
#include "modules/compressor/GainComputer.h"
#include "modules/compressor/LookaheadDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace CompressorDspTestCases
{

namespace
{
    float dbToLinear (double db) { return (float) std::pow (10.0, db / 20.0); }

    GainComputerSettings settings (int mode, float threshold, float ratio, float knee)
    {
        GainComputerSettings s;
        s.mode = mode;
        s.threshold = threshold;
        s.ratio = ratio;
        s.knee = knee;
        return s;
    }
} // namespace

//==============================================================================
TEST (GainComputer, SoftKneeTable)
{
    // Mode 0, threshold -20 dB, slope 0.5, knee 0.25 (half-width 6 dB).
    const auto s = settings (downwardCompression, -20.0f, 0.5f, 0.25f);

    const struct
    {
        double inputDb, reductionDb;
    } table[] = { { -26.0, 0.0 }, { -23.0, 0.1875 }, { -20.0, 0.75 }, { -17.0, 1.6875 }, { -14.1, 2.95 }, { -14.0, 3.0 }, { -30.0, 0.0 }, { 0.0, 10.0 } };

    for (const auto& row : table)
        EXPECT_NEAR (compressorGain (s, dbToLinear (row.inputDb)), row.reductionDb, 2e-3) << row.inputDb << " dB";
}

TEST (GainComputer, KneeIsTheQuadraticJoiningBothEdges)
{
    // Inside the knee the reduction is (1 - t)^2 ra + t^2 rb, with ra and rb the hard values at
    // the knee edges; outside it is the hard characteristic. Checked for all four modes.
    for (int mode = 0; mode < 4; ++mode)
    {
        const float threshold = -30.0f, ratio = 0.7f, knee = 0.5f;
        const auto soft = settings (mode, threshold, ratio, knee);
        const auto hard = settings (mode, threshold, ratio, 0.0f);
        const double halfWidth = 24.0 * knee;

        auto hardReference = [&] (double l) -> double {
            switch (mode)
            {
                case 0: return l > threshold ? ratio * (l - threshold) : 0.0;
                case 1: return l < threshold ? -ratio * (threshold - l) : 0.0;
                case 2: return l < threshold ? ratio * (threshold - l) : 0.0;
                default: return l > threshold ? ratio * (threshold - l) : 0.0;
            }
        };

        const double ra = hardReference (threshold - halfWidth);
        const double rb = hardReference (threshold + halfWidth);

        for (double l = -80.0; l <= 10.0; l += 0.37)
        {
            const float x = dbToLinear (l);
            const double distance = std::abs (l - threshold);
            double expected = hardReference (l);

            if (distance < halfWidth - 0.1)
            {
                const double t = (l - (threshold - halfWidth)) / (2.0 * halfWidth);
                expected = (1.0 - t) * (1.0 - t) * ra + t * t * rb;
            }

            EXPECT_NEAR (compressorGain (soft, x), expected, 2e-3) << "mode " << mode << " at " << l;
            EXPECT_NEAR (compressorGain (hard, x), hardReference (l), 1e-4) << "mode " << mode << " at " << l;
        }
    }
}

TEST (GainComputer, ModesAndFloors)
{
    // Output level = input - reduction.
    EXPECT_NEAR (-10.0f - compressorGain (settings (0, -20.0f, 0.5f, 0.0f), dbToLinear (-10)), -15.0, 1e-4);
    EXPECT_NEAR (compressorGain (settings (0, -20.0f, 0.5f, 0.0f), dbToLinear (-26)), 0.0, 1e-6);
    EXPECT_NEAR (-35.0f - compressorGain (settings (1, -20.0f, 1.0f, 0.0f), dbToLinear (-35)), -20.0, 1e-4);
    EXPECT_NEAR (-30.0f - compressorGain (settings (2, -20.0f, 1.0f, 0.0f), dbToLinear (-30)), -40.0, 1e-4);
    EXPECT_NEAR (-10.0f - compressorGain (settings (3, -20.0f, 0.5f, 0.0f), dbToLinear (-10)), -5.0, 1e-4);
    EXPECT_EQ (compressorGain (settings (7, -20.0f, 0.5f, 0.5f), 0.5f), 0.0f);

    // Silence is -200 dB: expansion of it asks for 152 dB, which is a gain of 0.
    const auto expander = settings (2, -48.0f, 1.0f, 0.0f);
    EXPECT_NEAR (compressorGain (expander, 0.0f), 152.0f, 1e-3);
    EXPECT_NEAR (compressorGain (expander, -1.0f), 152.0f, 1e-3);
    EXPECT_EQ (GainComputer::dbToGain (-152.0f), 0.0f);
    EXPECT_EQ (GainComputer::dbToGain (-100.0f), 0.0f);
    EXPECT_NEAR (GainComputer::dbToGain (-6.0f), 0.501187f, 1e-5);

    EXPECT_NEAR (kneeBezier (2.0f, 1.0f, 5.0f, 9.0f), 9.0f, 1e-6);
    EXPECT_NEAR (kneeBezier (-1.0f, 1.0f, 5.0f, 9.0f), 1.0f, 1e-6);
    EXPECT_NEAR (kneeBezier (0.5f, 0.0f, 1.0f, 0.0f), 0.5f, 1e-6);
}

TEST (GainComputer, HistoryValuesAndTempoSyncedTimes)
{
    EXPECT_NEAR (GainComputer::historyDb (30.0f), 26.0206, 1e-3);
    EXPECT_EQ (GainComputer::historyDb (0.0f), -100.0f);
    EXPECT_EQ (GainComputer::historyDb (1e-9f), -100.0f);
    EXPECT_NEAR (GainComputer::historyDb (0.1f), -20.0, 1e-4);

    EXPECT_DOUBLE_EQ (tempoSyncedMs (1.0, 120.0, 4.0), 2000.0);
    EXPECT_DOUBLE_EQ (tempoSyncedMs (2.0, 90.0, 3.0), 4000.0);
    EXPECT_DOUBLE_EQ (tempoSyncedMs (1.0, 0.0, 0.0), 2000.0);
    EXPECT_DOUBLE_EQ (tempoSyncedMs (0.25, 60.0, 4.0), 1000.0);
}

// "TanH Saturation" is tanh (2 v) on every sample of every channel; other factors scale the
// drive the same way. Against the library's tanh in double.
TEST (GainComputer, TanhDriveIsTanhOfTheScaledSample)
{
    const float inputs[] = { 0.5f, -0.5f, 0.0f, 1.0f, -0.03f, 0.25f, 3.0f, -40.0f, 1.0e-6f };
    const int n = (int) std::size (inputs);

    for (float factor : { 2.0f, 1.0f, 0.5f, 7.0f, 0.0f })
    {
        juce::AudioBuffer<float> buffer (3, n);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, inputs[i] * (float) (ch + 1) / 2.0f);

        tanhDrive (buffer, factor);

        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double v = (double) (inputs[i] * (float) (ch + 1) / 2.0f);
                const double expected = std::tanh ((double) factor * v);
                EXPECT_NEAR (buffer.getSample (ch, i), expected, 2.5e-7 * std::max (1.0, std::abs (expected)) + 1e-12)
                    << "factor " << factor << ", channel " << ch << ", input " << v;
            }
    }

    // The shape's reference point: 0.5 becomes about 0.76159.
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 0.5f);
    tanhDrive (one, 2.0f);
    EXPECT_NEAR (one.getSample (0, 0), 0.76159, 1e-5);
}

TEST (GainComputer, TransferCurveStopsAtZeroDecibels)
{
    const auto path = buildTransferPath (settings (0, 0.0f, 0.5f, 0.0f));

    std::vector<juce::Point<float>> points;
    int moves = 0;
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++moves;
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    }

    // Two bounds points, then 99 curve points from (0, 60) to (98, 0.606).
    ASSERT_EQ (points.size(), 101u);
    EXPECT_EQ (moves, 3);
    EXPECT_EQ (points[0], juce::Point<float> (0.0f, 0.0f));
    EXPECT_EQ (points[1], juce::Point<float> (100.0f, 60.0f));
    EXPECT_NEAR (points[2].x, 0.0f, 1e-6);
    EXPECT_NEAR (points[2].y, 60.0f, 1e-4);
    EXPECT_NEAR (points.back().x, 98.0f, 1e-6);
    EXPECT_NEAR (points.back().y, 0.606f, 1e-3);

    const auto bounds = path.getBounds();
    EXPECT_EQ (bounds, juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 60.0f));

    // Below the threshold the curve is the identity: output = input.
    for (size_t k = 2; k < points.size(); ++k)
        EXPECT_NEAR (points[k].y, 60.0f - (float) (k - 2) * 0.6060606f, 1e-3);
}

TEST (GainComputer, TransferCurveOfACompressorFlattensAboveTheThreshold)
{
    const auto path = buildTransferPath (settings (0, -30.0f, 1.0f, 0.0f));

    // Full slope: every input above -30 dB comes out at -30 dB, the curve never reaches 0 dB.
    int lines = 0;
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType != juce::Path::Iterator::lineTo)
            continue;
        ++lines;
        const float input = it.x1 * 0.6060606f - 60.0f;
        EXPECT_NEAR (-it.y1, juce::jmin (input, -30.0f), 1e-3) << it.x1;
    }
    EXPECT_EQ (lines, 99);
}

//==============================================================================
namespace
{
    juce::AudioBuffer<float> rampBuffer (int channels, int length, float first)
    {
        juce::AudioBuffer<float> b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, first + (float) (c * 1000 + i));
        return b;
    }
} // namespace

TEST (CircularCopies, ReadWrapsFromTheLastSample)
{
    const auto ring = rampBuffer (2, 8, 0.0f);
    juce::AudioBuffer<float> out (2, 5);
    out.clear();

    readCircular (out, ring, 7, 1.0f, 1.0f);
    const float expected[] = { 7, 0, 1, 2, 3 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (out.getSample (0, i), expected[i]);
        EXPECT_EQ (out.getSample (1, i), expected[i] + 1000.0f);
    }
}

TEST (CircularCopies, GainRampIsSplitAtTheWrap)
{
    juce::AudioBuffer<float> ring (1, 4);
    for (int i = 0; i < 4; ++i)
        ring.setSample (0, i, 1.0f);

    juce::AudioBuffer<float> out (1, 4);
    readCircular (out, ring, 2, 0.0f, 1.0f);

    // One ramp over the whole destination, whatever the wrap: gains 0, 1/4, 2/4, 3/4.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (out.getSample (0, i), (float) i / 4.0f, 1e-6);
}

TEST (CircularCopies, OutOfRangePositionsAndLongBlocksStayInside)
{
    const auto ring = rampBuffer (1, 4, 10.0f);
    juce::AudioBuffer<float> out (1, 3);
    out.clear();
    readCircular (out, ring, 4, 1.0f, 1.0f);
    readCircular (out, ring, -1, 1.0f, 1.0f);
    EXPECT_TRUE (out.getMagnitude (0, 3) == 0.0f);

    // A destination longer than the ring goes round again.
    juce::AudioBuffer<float> longOut (1, 11);
    readCircular (longOut, ring, 1, 1.0f, 1.0f);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (longOut.getSample (0, i), 10.0f + (float) ((1 + i) % 4));

    // A source longer than the ring leaves its last ring-length samples, in ring order.
    juce::AudioBuffer<float> target (1, 4);
    target.clear();
    const auto source = rampBuffer (1, 10, 0.0f);
    writeCircular (target, 3, source, 1.0f, 1.0f);
    // Sample k of the source lands at (3 + k) mod 4; the last writes are k = 6..9.
    const float expected[] = { 9, 6, 7, 8 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (target.getSample (0, i), expected[i]);

    juce::AudioBuffer<float> untouched (1, 4);
    untouched.clear();
    writeCircular (untouched, 4, source, 1.0f, 1.0f);
    EXPECT_EQ (untouched.getMagnitude (0, 4), 0.0f);
}

//==============================================================================
TEST (LookaheadDelay, DelaysExactlyForAnyBlockLength)
{
    struct Case
    {
        int ringLength, delay;
        std::vector<int> blocks;
    };

    const Case cases[] = {
        { 441, 0, { 64, 128, 441, 1000 } },
        { 441, 100, { 64, 441, 700, 3, 2000 } },
        { 24000, 480, { 512, 512, 4096, 30000, 1 } },
        { 16, 15, { 1, 5, 16, 17, 100, 33 } },
        { 16, 40, { 7, 9, 50 } }, // delay longer than the ring: limited to 15
    };

    for (const auto& c : cases)
    {
        LookaheadDelay delay;
        delay.setLength (c.ringLength);
        const int d = juce::jmin (c.delay, c.ringLength - 1);

        int t = 0;
        for (int n : c.blocks)
        {
            // Channel 0 a counter from 1, channel 1 its negative; a third channel passes.
            juce::AudioBuffer<float> b (3, n);
            for (int i = 0; i < n; ++i)
            {
                b.setSample (0, i, (float) (t + i + 1));
                b.setSample (1, i, (float) -(t + i + 1));
                b.setSample (2, i, 0.5f);
            }

            delay.process (b, c.delay);

            for (int i = 0; i < n; ++i)
            {
                const int source = t + i - d; // index of the input sample due now
                const float expected = source >= 0 ? (float) (source + 1) : 0.0f;
                ASSERT_EQ (b.getSample (0, i), expected) << "ring " << c.ringLength << " delay " << d << " at " << t + i;
                ASSERT_EQ (b.getSample (1, i), -expected);
                ASSERT_EQ (b.getSample (2, i), 0.5f);
            }
            t += n;
        }
    }
}

TEST (LookaheadDelay, OneChannelBlocksAndClearing)
{
    LookaheadDelay delay;
    delay.setLength (8);

    juce::AudioBuffer<float> mono (1, 4);
    for (int i = 0; i < 4; ++i)
        mono.setSample (0, i, 1.0f);
    delay.process (mono, 2);
    EXPECT_EQ (mono.getSample (0, 0), 0.0f);
    EXPECT_EQ (mono.getSample (0, 2), 1.0f);

    delay.clear();
    mono.clear();
    delay.process (mono, 2);
    EXPECT_EQ (mono.getMagnitude (0, 4), 0.0f);
}

//==============================================================================
namespace
{
    // Settings whose gain curve gives back the envelope exactly: hard knee, slope 1, threshold
    // far below, so that gain = threshold level / envelope.
    CompressorDetector::Settings envelopeProbe (double rate, float attackMs, float releaseMs)
    {
        CompressorDetector::Settings s;
        s.curve = settings (downwardCompression, -80.0f, 1.0f, 0.0f);
        s.attackMs = attackMs;
        s.releaseMs = releaseMs;
        s.window = 1.0f; // RMS of one sample: the level is |x|
        s.sampleRate = rate;
        return s;
    }

    float envelopeFromGain (float gain) { return dbToLinear (-80.0) / gain; }

    // Runs the detector over a constant level in blocks, returning the envelope per sample.
    std::vector<double> runSteps (CompressorDetector& detector, const CompressorDetector::Settings& s, float level, int total, int block)
    {
        std::vector<double> envelope;
        juce::AudioBuffer<float> b (2, block);
        for (int done = 0; done < total; done += block)
        {
            b.clear();
            for (int i = 0; i < block; ++i)
            {
                b.setSample (0, i, (i % 2) == 0 ? level : -level);
                b.setSample (1, i, level * 0.5f);
            }
            detector.process (b, block, s);
            for (int i = 0; i < block; ++i)
                envelope.push_back (envelopeFromGain (detector.getGainCurve (0)[i]));
        }
        return envelope;
    }
} // namespace

TEST (CompressorDetector, StepShowsTheAttackAndReleaseTimes)
{
    const double rate = 48000.0;
    const float attackMs = 5.0f, releaseMs = 50.0f;
    const auto s = envelopeProbe (rate, attackMs, releaseMs);

    CompressorDetector detector;
    const auto up = runSteps (detector, s, 1.0f, 4800, 480);

    // The second channel follows its own, halved, input.
    EXPECT_NEAR (envelopeFromGain (detector.getGainCurve (1)[479]), 0.5, 1e-4);

    const auto down = runSteps (detector, s, 0.01f, 19200, 480);

    // Reference: a one-pole follower with time constant tau, e[n] = x + exp (-1 / (tau fs)) (e[n-1] - x).
    const double ca = std::exp (-1.0 / (attackMs * 0.001 * rate));
    const double cr = std::exp (-1.0 / (releaseMs * 0.001 * rate));
    double e = 0.0;
    for (size_t n = 0; n < up.size(); ++n)
    {
        e = 1.0 + ca * (e - 1.0);
        if (e > 0.001)
            ASSERT_NEAR (up[n] / e, 1.0, 2e-3) << n;
    }
    for (size_t n = 0; n < down.size(); ++n)
    {
        e = 0.01 + cr * (e - 0.01);
        ASSERT_NEAR (down[n] / e, 1.0, 2e-3) << n;
    }

    // The times themselves: 1 - 1/e of the step after the attack time, 1/e left after the release.
    const int attackSamples = (int) (attackMs * 0.001 * rate);
    EXPECT_NEAR (up[(size_t) attackSamples - 1], 1.0 - std::exp (-1.0), 2e-3);
    const int releaseSamples = (int) (releaseMs * 0.001 * rate);
    const double settledHigh = up.back();
    EXPECT_NEAR ((down[(size_t) releaseSamples - 1] - 0.01) / (settledHigh - 0.01), std::exp (-1.0), 2e-3);
}

TEST (CompressorDetector, ZeroTimesFollowAtOnceAndExpansionTakesAttackOnFallingLevels)
{
    CompressorDetector detector;
    auto s = envelopeProbe (44100.0, 0.0f, 0.0f);
    const auto e = runSteps (detector, s, 0.5f, 64, 64);
    EXPECT_NEAR (e.front(), 0.5, 1e-5);

    // Downward expansion: a falling level uses the attack coefficient.
    CompressorDetector expander;
    auto x = envelopeProbe (48000.0, 1.0f, 1000.0f);
    x.curve = settings (downwardExpansion, 0.0f, 1.0f, 0.0f); // gain = envelope (level below 0 dB)
    juce::AudioBuffer<float> b (2, 4800);
    for (int i = 0; i < 4800; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, i < 2400 ? 0.5f : 0.1f);
    x.attackMs = 1.0f;
    x.releaseMs = 0.0f; // rising levels jump
    expander.process (b, 4800, x);
    const float* g = expander.getGainCurve (0);
    EXPECT_NEAR (g[0], 0.5f, 1e-4);
    // 1 ms (48 samples) after the fall: 1/e of the way left.
    const double expected = 0.1 + 0.4 * std::exp (-1.0);
    EXPECT_NEAR (g[2400 + 47], expected, 2e-3);
}

TEST (CompressorDetector, WindowedRmsAndPeak)
{
    const double rate = 48000.0;
    auto s = envelopeProbe (rate, 0.0f, 0.0f);
    s.window = 100.0f;

    // A full-scale square wave of period 2 has an RMS of 1 once the window is full, rising as
    // sqrt (k / 100) before that.
    CompressorDetector detector;
    const auto e = runSteps (detector, s, 1.0f, 300, 100);
    for (int k = 1; k <= 100; ++k)
        ASSERT_NEAR (e[(size_t) k - 1], std::sqrt (k / 100.0), 1e-4);
    EXPECT_NEAR (e.back(), 1.0, 1e-4);

    // Peak mode with a window of 1: the peak falls to 0 right after each sample that is not a new
    // maximum.
    CompressorDetector peaks;
    auto p = s;
    p.usePeak = true;
    p.window = 1.0f;
    juce::AudioBuffer<float> b (2, 4);
    const float input[] = { 0.5f, 0.5f, 0.25f, 0.75f };
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, input[i]);
    peaks.process (b, 4, p);
    const float* g = peaks.getGainCurve (0);
    EXPECT_NEAR (envelopeFromGain (g[0]), 0.5f, 1e-5);
    EXPECT_EQ (g[1], 1.0f); // a level of 0 is far below the threshold: no reduction
    EXPECT_NEAR (envelopeFromGain (g[2]), 0.25f, 1e-5);
    EXPECT_NEAR (envelopeFromGain (g[3]), 0.75f, 1e-5);
}

TEST (CompressorDetector, HistoriesAreDecimatedAndOnlyWhilePlaying)
{
    CompressorDetector detector;
    for (int j = 0; j < 2; ++j)
    {
        // Full at start: 500 entries of silence and unity gain.
        ASSERT_EQ (detector.inputHistory[j].getNumReady(), 500);
        std::vector<float> start (500);
        detector.gainHistory[j].pull (start.data(), 500);
        EXPECT_EQ (start.front(), 0.0f);
        detector.inputHistory[j].pull (start.data(), 500);
        EXPECT_EQ (start.back(), -100.0f);
        detector.outputHistory[j].skip (500);
    }

    auto s = envelopeProbe (48000.0, 0.0f, 0.0f);
    s.curve = settings (downwardCompression, -20.0f, 0.5f, 0.0f);

    juce::AudioBuffer<float> b (2, 4800);
    for (int i = 0; i < 4800; ++i)
    {
        b.setSample (0, i, 30.0f);
        b.setSample (1, i, 0.1f); // -20 dB: at the threshold
    }

    s.recordHistory = false;
    detector.process (b, 4800, s);
    EXPECT_EQ (detector.inputHistory[0].getNumReady(), 0);

    s.recordHistory = true;
    for (int k = 0; k < 10; ++k)
        detector.process (b, 4800, s);

    // 200 entries per second: one every 240 samples, 200 for 48000 samples.
    ASSERT_EQ (detector.inputHistory[0].getNumReady(), 200);
    ASSERT_EQ (detector.gainHistory[1].getNumReady(), 200);

    float in = 0, gain = 0, out = 0;
    detector.inputHistory[0].pull (&in, 1);
    detector.gainHistory[0].pull (&gain, 1);
    detector.outputHistory[0].pull (&out, 1);
    EXPECT_NEAR (in, 26.0206f, 1e-3); // limited at 20 linear
    // 30 is 29.54 dB: 49.54 dB over the threshold, halved.
    const double reduction = 0.5 * (20.0 * std::log10 (30.0) + 20.0);
    EXPECT_NEAR (gain, -reduction, 1e-3);
    EXPECT_NEAR (out, 20.0 * std::log10 (30.0) - reduction, 1e-3);

    detector.inputHistory[1].pull (&in, 1);
    detector.gainHistory[1].pull (&gain, 1);
    EXPECT_NEAR (in, -20.0f, 1e-3);
    EXPECT_NEAR (gain, 0.0f, 1e-3);
}

TEST (CompressorDetector, WindowsRebuiltForFractionalWindowsAndAfterClearing)
{
    auto s = envelopeProbe (48000.0, 0.0f, 0.0f);
    s.window = 12.5f; // never equals the window's whole length

    CompressorDetector detector;
    auto first = runSteps (detector, s, 1.0f, 24, 24);
    auto second = runSteps (detector, s, 1.0f, 24, 24);
    // Each block starts over from an empty window of 12.
    EXPECT_NEAR (first[0], std::sqrt (1.0 / 12.0), 1e-5);
    EXPECT_NEAR (second[0], std::sqrt (1.0 / 12.0), 1e-5);
    EXPECT_NEAR (second[11], 1.0, 1e-5);

    s.window = 12.0f;
    runSteps (detector, s, 1.0f, 24, 24);
    auto kept = runSteps (detector, s, 1.0f, 24, 24);
    EXPECT_NEAR (kept[0], 1.0, 1e-5);

    detector.clearWindows();
    auto cleared = runSteps (detector, s, 1.0f, 24, 24);
    EXPECT_NEAR (cleared[0], std::sqrt (1.0 / 12.0), 1e-5);
}

} // namespace CompressorDspTestCases
