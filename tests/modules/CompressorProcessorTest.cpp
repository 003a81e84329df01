/*
 * Checks the compressor module end to end, measuring gain as output over input while blocks of
 * constant, stepped or random signal run through it. A Rig owns one prepared CompressorProcessor,
 * sets parameters by plain value and then delivers posted messages, so each change reaches the
 * module the way a host's would before the next block. Several tests rely on state outside the
 * module: a shared play head instance, the shared sample rate, which SharedRate overrides for a
 * test's duration, and the shared data's play head, which KeepPosition saves and puts back. Curve
 * tests set threshold, ratio and knee and call buildTransferCurve before any time or routing
 * settings and before running audio.
 */
#include "AllocationCounter.h"
#include "TestSupport.h"
#include "core/MySharedData.h"
#include "modules/compressor/CompressorProcessor.h"
#include "modules/compressor/Saturators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace CompressorProcessorTestCases
{

namespace
{
    // A play head that reports 120 bpm and a running transport on every query; it sets no time
    // signature.
    struct PlayingHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    // One instance at namespace scope is handed to every Rig as a raw pointer, so it outlives each
    // module that holds it.
    PlayingHead playHead;

    // For example, -20 dB gives 0.1 and -6 dB about 0.501; linearToDb is its inverse and returns
    // minus infinity for 0.
    float dbToLinear (double db) { return (float) std::pow (10.0, db / 20.0); }
    double linearToDb (double x) { return 20.0 * std::log10 (x); }

    // The shared sample rate is what latency and filters read; tests that need another one set
    // it for their duration.
    struct SharedRate
    {
        // The old rate is read in the initialiser list before the body overwrites it, and the
        // destructor puts it back, so the rate does not leak into later tests even when an ASSERT
        // returns early.
        explicit SharedRate (double rate) : shared (getSharedData()), previous (shared->audioSetup.sampleRate)
        {
            shared->audioSetup.sampleRate = rate;
        }
        ~SharedRate() { shared->audioSetup.sampleRate = previous; }
        // Holding the shared pointer keeps the shared data alive until the destructor has restored
        // the rate.
        std::shared_ptr<MySharedData> shared;
        double previous;
    };

    struct Rig
    {
        // Defaults are 48 kHz with 480-sample blocks, so one block is 10 ms.
        explicit Rig (double rate = 48000.0, int block = 480) : sampleRate (rate), blockSize (block)
        {
            comp.setPlayHead (&playHead);
            comp.prepareToPlay (rate, block);
        }

        // The module hears of a change when the host does: on the message thread, soon after.
        void set (int index, float plain)
        {
            // Without delivering the posted messages, the module's own copies of the parameter
            // would still hold the old value during the next block.
            comp.getParamAt (index)->setPlainValue (plain);
            qvtest::deliverPosted();
        }

        // Lookahead, automatic make-up, the side chain and all three saturators.
        void everyStageOn()
        {
            // 3 ms of lookahead; each saturator goes to 30 % and is engaged, since a saturator
            // amount alone does nothing until engaged.
            set (CompressorProcessor::lookaheadIndex, 3.0f);
            set (CompressorProcessor::autoMakeupIndex, 1.0f);
            set (CompressorProcessor::sidechainIndex, 1.0f);
            for (int index : { CompressorProcessor::softClipIndex, CompressorProcessor::saturationIndex, CompressorProcessor::tanhSaturationIndex })
            {
                set (index, 30.0f);
                comp.getParamAt (index)->setEngaged (true);
            }
        }

        // Detector straight from the input: no side-chain filter, one-sample RMS, fastest times.
        void plainDetector()
        {
            // The window of 1 makes the level |x|, and 0.01 and 0.1 ms are the lowest attack and
            // release the parameter ranges allow.
            set (CompressorProcessor::filterEnabledIndex, 0.0f);
            set (CompressorProcessor::windowIndex, 1.0f);
            set (CompressorProcessor::attackIndex, 0.01f);
            set (CompressorProcessor::releaseIndex, 0.1f);
        }

        void run (juce::AudioBuffer<float>& b)
        {
            juce::MidiBuffer midi;
            comp.processBlock (b, midi);
        }

        // Runs `seconds` of a constant level on every channel; returns the last block.
        juce::AudioBuffer<float> runConstant (float level, double seconds, int channels = 2)
        {
            juce::AudioBuffer<float> b (channels, blockSize);
            // Rounded up to whole blocks: 0.7 s at 48 kHz in 480-sample blocks is 70 blocks, 0.05
            // s is 5.
            const int blocks = (int) std::ceil (seconds * sampleRate / blockSize);
            for (int k = 0; k < blocks; ++k)
            {
                // Refilled every block because processBlock writes its output over the input in
                // place.
                for (int ch = 0; ch < channels; ++ch)
                    juce::FloatVectorOperations::fill (b.getWritePointer (ch), level, blockSize);
                run (b);
            }
            return b;
        }

        double sampleRate;
        int blockSize;
        CompressorProcessor comp;
    };
} // namespace

TEST (CompressorProcessor, ParametersAsDeclared)
{
    CompressorProcessor comp;
    EXPECT_EQ (comp.getName(), "Compressor");
    EXPECT_EQ (comp.pluginId, 37);
    // The 19 parameters in the table below plus four mirrors at indices 19 to 22.
    ASSERT_EQ (comp.getNumParams(), 23);

    // Each row: index, parameter ID, units, full range and default plain value.
    const struct
    {
        int index;
        const char* name;
        const char* units;
        float lo, hi, value;
    } table[] = {
        { 0, "PreGain", "dB", 0, 20, 0 },
        { 1, "Threshold", "dB", -48, 0, -15 },
        { 2, "Ratio", "", 0, 1, 0.5f },
        { 3, "Attack", "ms", 0.01f, 400, 1 },
        { 4, "Release", "ms", 0.1f, 5000, 10 },
        { 5, "Knee", "", 0, 1, 0.5f },
        { 6, "Lookahead", "ms", 0, 10, 0 },
        { 7, "Window", "Samp", 1, 1000, 256 },
        { 8, "PostGain", "dB", 0, 24, 0 },
        { 9, "AutoMakeup", "", 0, 1, 0 },
        { 10, "Sidechain", "", 0, 1, 0 },
        { 11, "Mid Side Mode", "", 0, 4, 0 },
        { 12, "Stereo Link", "%", 0, 100, 0 },
        { 13, "AutoRelease", "", 0, 1, 0 },
        { 14, "Feedback Mode", "", 0, 1, 0 },
        { 15, "Use Peak", "", 0, 1, 0 },
        { 16, "Soft Clip", "%", 0, 100, 0 },
        { 17, "Saturation", "%", 0, 100, 0 },
        { 18, "TanH Saturation", "%", 0, 100, 0 },
    };

    for (const auto& row : table)
    {
        auto* p = comp.getParamAt (row.index);
        EXPECT_EQ (p->getParameterID(), juce::String (row.name)) << row.index;
        EXPECT_EQ (p->getUnits(), juce::String (row.units)) << row.name;
        EXPECT_FLOAT_EQ (p->getFullRange().start, row.lo) << row.name;
        EXPECT_FLOAT_EQ (p->getFullRange().end, row.hi) << row.name;
        EXPECT_NEAR (p->getPlainValue(), row.value, 1e-4) << row.name;
    }

    EXPECT_EQ (comp.getParamAt (0)->getDisplayName(), "Pre");
    EXPECT_EQ (comp.getParamAt (14)->getDisplayName(), "Feedback");
    EXPECT_EQ (comp.getParamAt (10)->buttonMode, (int) MidiParam::toggleMode);
    EXPECT_TRUE (comp.getParamAt (10)->altColour);
    EXPECT_FALSE (comp.getParamAt (16)->isEngaged());
    EXPECT_EQ (comp.getParamAt (13)->getValueObject()->getColour(), juce::Colour (128, 0, 128));

    // Mirrors share the value objects of the side-chain filter and of the module's own "Mix".
    EXPECT_EQ (comp.getParamAt (19)->getValueObject(), comp.sidechainFilter.enabledParam.getValueObject());
    EXPECT_EQ (comp.getParamAt (20)->getValueObject(), comp.sidechainFilter.getParamAt (2)->getValueObject());
    EXPECT_EQ (comp.getParamAt (21)->getValueObject(), comp.sidechainFilter.getParamAt (3)->getValueObject());
    EXPECT_EQ (comp.getParamAt (22)->getValueObject(), comp.mixParam.getValueObject());
    EXPECT_FLOAT_EQ (comp.mixParam.getNormalisedValue(), 1.0f);

    // The side-chain filter's cutoff is not modulated.
    EXPECT_EQ (comp.sidechainFilter.getParamAt (AutoFilterProcessor::lfoAmpIndex)->getPlainValue(), 0.0f);
    EXPECT_FALSE (comp.sidechainFilter.loadsDefaultPreset);

    // Histories start full.
    EXPECT_EQ (comp.detector.inputHistory[0].getNumReady(), 500);
}

// Same table as the gain computer's own test: knee 0.25 gives a half-width of 6 dB, so at -17 dB t
// = 9 / 12 = 0.75 and the reduction is 0.75^2 x 3 dB = 1.6875 dB.
TEST (CompressorProcessor, StaticCurveMeasuredThroughTheModule)
{
    Rig rig;
    rig.plainDetector();
    rig.set (CompressorProcessor::thresholdIndex, -20.0f);
    rig.set (CompressorProcessor::ratioIndex, 0.5f);
    rig.set (CompressorProcessor::kneeIndex, 0.25f);
    rig.comp.buildTransferCurve();
    EXPECT_FLOAT_EQ (rig.comp.kneeAmount.load(), 0.25f);

    const struct
    {
        double inputDb, reductionDb;
    } table[] = { { -26.0, 0.0 }, { -23.0, 0.1875 }, { -20.0, 0.75 }, { -17.0, 1.6875 }, { -14.1, 2.95 }, { -14.0, 3.0 } };

    for (const auto& row : table)
    {
        const float in = dbToLinear (row.inputDb);
        // 0.7 s lets the envelope settle at a steady gain; only the last sample of the last block
        // is read.
        const auto out = rig.runConstant (in, 0.7);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (linearToDb (out.getSample (ch, rig.blockSize - 1) / in), -row.reductionDb, 2e-3) << row.inputDb << " dB";
    }
}

TEST (CompressorProcessor, StepShowsTheAttackAndReleaseTimes)
{
    Rig rig;
    rig.plainDetector();
    rig.set (CompressorProcessor::thresholdIndex, -20.0f);
    rig.set (CompressorProcessor::ratioIndex, 1.0f);
    rig.set (CompressorProcessor::kneeIndex, 0.0f);
    rig.comp.buildTransferCurve();
    // Times are set after the curve is built; the times themselves do not change the curve.
    rig.set (CompressorProcessor::attackIndex, 10.0f);
    rig.set (CompressorProcessor::releaseIndex, 100.0f);

    const float quiet = dbToLinear (-40.0), loud = dbToLinear (-10.0);
    // -40 dB is under the -20 dB threshold, so the envelope settles there with no reduction.
    rig.runConstant (quiet, 0.7);

    // Output over input gives the gain; above the threshold the envelope is threshold / gain.
    auto measure = [&] (float level, int samples) {
        std::vector<double> envelope;
        juce::AudioBuffer<float> b (2, rig.blockSize);
        for (int done = 0; done < samples; done += rig.blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), level, rig.blockSize);
            rig.run (b);
            for (int i = 0; i < rig.blockSize; ++i)
                envelope.push_back (dbToLinear (-20.0) / (b.getSample (0, i) / level));
        }
        return envelope;
    };

    const auto attack = measure (loud, 9600);
    const auto release = measure (quiet, 9600);

    const double rate = rig.sampleRate;
    // At 48 kHz a 10 ms constant is 480 samples, so ca = exp (-1 / 480); cr uses 4800 samples.
    const double ca = std::exp (-1.0 / (0.010 * rate));
    const double cr = std::exp (-1.0 / (0.100 * rate));
    const double threshold = dbToLinear (-20.0);

    // The reference starts at the settled quiet level and carries straight on from attack into
    // release, as the module's detector does.
    double e = quiet;
    int checked = 0;
    for (size_t n = 0; n < attack.size(); ++n)
    {
        e = loud + ca * (e - loud);
        // Below the threshold the gain is 1 and the envelope cannot be read back, so only samples
        // 5 % above it are compared.
        if (e > threshold * 1.05)
        {
            ASSERT_NEAR (attack[n] / e, 1.0, 2e-3) << n;
            ++checked;
        }
    }
    for (size_t n = 0; n < release.size(); ++n)
    {
        e = quiet + cr * (e - quiet);
        if (e > threshold * 1.05)
        {
            ASSERT_NEAR (release[n] / e, 1.0, 2e-3) << n;
            ++checked;
        }
    }
    // Guards against the comparisons above passing because almost none of them ran.
    EXPECT_GT (checked, 9000);

    // 63 % of the step 10 ms (480 samples) after it starts.
    const double at = (attack[479] - quiet) / (loud - quiet);
    EXPECT_NEAR (at, 1.0 - std::exp (-1.0), 2e-3);
}

TEST (CompressorProcessor, LatencyIsTheLookaheadAndTheOutputIsDelayedByIt)
{
    SharedRate rate (48000.0);
    Rig rig (48000.0, 512);
    // 10 ms at 48 kHz is 480 samples; the prepare follows the parameter change here.
    rig.set (CompressorProcessor::lookaheadIndex, 10.0f);
    rig.comp.prepareToPlay (48000.0, 512);
    EXPECT_EQ (rig.comp.getLatencySamples(), 480);

    // Later changes reach the reported latency through the parameter alone, without another
    // prepare.
    rig.set (CompressorProcessor::lookaheadIndex, 5.0f);
    EXPECT_EQ (rig.comp.getLatencySamples(), 240);
    rig.set (CompressorProcessor::lookaheadIndex, 10.0f);
    EXPECT_EQ (rig.comp.getLatencySamples(), 480);

    // Quiet noise stays below the threshold: after the make-up ramp the module is a pure delay,
    // also for blocks longer than its half-second delay line.
    rig.runConstant (0.0f, 0.6);
    juce::Random random (3);
    std::vector<float> input, output;
    // Block lengths of 30000 and 24001 are longer than the half-second (24000-sample) delay line.
    for (int n : { 512, 512, 100, 30000, 7, 512, 24001, 512 })
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            // Noise within plus or minus 0.005 stays far below the default -15 dB threshold.
            const float x = (random.nextFloat() - 0.5f) * 0.01f;
            b.setSample (0, i, x);
            // Channel 1 is the exact negative of channel 0, so the exact-negation check shows both
            // channels get the same gain and delay.
            b.setSample (1, i, -x);
            input.push_back (x);
        }
        rig.run (b);
        for (int i = 0; i < n; ++i)
        {
            output.push_back (b.getSample (0, i));
            ASSERT_EQ (b.getSample (1, i), -b.getSample (0, i));
        }
    }

    // Indices count from this loop's first sample; the silence before it makes the first 480
    // outputs zero.
    for (size_t t = 0; t < output.size(); ++t)
        ASSERT_NEAR (output[t], t >= 480 ? input[t - 480] : 0.0f, 1e-7) << t;
}

TEST (CompressorProcessor, LookaheadGainArrivesWithTheSignal)
{
    SharedRate rate (48000.0);
    Rig rig (48000.0, 480);
    rig.plainDetector();
    rig.set (CompressorProcessor::thresholdIndex, -20.0f);
    rig.set (CompressorProcessor::ratioIndex, 1.0f);
    rig.set (CompressorProcessor::kneeIndex, 0.0f);
    rig.comp.buildTransferCurve();
    rig.set (CompressorProcessor::attackIndex, 1.0f);
    // 10 ms of lookahead is exactly one 480-sample block.
    rig.set (CompressorProcessor::lookaheadIndex, 10.0f);
    // A settled level of 0.001 (-60 dB), well below the threshold.
    rig.runConstant (0.001f, 0.7);

    // A burst to 0 dB: its first sample leaves the delay 480 samples later, by when 1 ms of
    // attack has run ten times over: it comes out at the threshold, not at full level.
    juce::AudioBuffer<float> b (2, 480);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, 480);
    // The first burst block comes out as the delayed quiet signal.
    rig.run (b);
    EXPECT_NEAR (b.getSample (0, 0), 0.001f, 1e-5); // still the quiet part
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, 480);
    rig.run (b);
    // Sample 0 of the second block is the burst's first sample; the detector has seen 480 samples
    // at 0 dB with a 48-sample attack, so the slope-1 curve holds it at about -20 dB.
    EXPECT_NEAR (linearToDb (b.getSample (0, 0)), -20.0, 0.1);
}

TEST (CompressorProcessor, SidechainPairDrivesTheDetector)
{
    // Channels 3 and 4 form a side-chain input; with 2 channels there is none.
    for (int channels : { 2, 3, 4 })
    {
        for (bool sidechainOn : { false, true })
        {
            Rig rig;
            rig.plainDetector();
            rig.set (CompressorProcessor::thresholdIndex, -20.0f);
            rig.set (CompressorProcessor::ratioIndex, 1.0f);
            rig.set (CompressorProcessor::kneeIndex, 0.0f);
            rig.comp.buildTransferCurve();
            rig.set (CompressorProcessor::sidechainIndex, sidechainOn ? 1.0f : 0.0f);

            // Main pair quiet, side-chain channels at full level.
            juce::AudioBuffer<float> b (channels, rig.blockSize);
            for (int k = 0; k < 80; ++k)
            {
                for (int ch = 0; ch < channels; ++ch)
                    juce::FloatVectorOperations::fill (b.getWritePointer (ch), ch < 2 ? 0.01f : 1.0f, rig.blockSize);
                rig.run (b);
            }

            // The side chain drives the detector only when switched on and at least three channels
            // are present.
            const bool fromSidechain = sidechainOn && channels >= 3;
            // From the side chain the detector sees 0 dB: 20 dB over the threshold at slope 1 is
            // 20 dB of reduction, so -40 dB becomes -60 dB; otherwise the pair passes unchanged.
            const double expectedDb = fromSidechain ? -40.0 - 20.0 : -40.0;
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (linearToDb (b.getSample (ch, rig.blockSize - 1)), expectedDb, 0.01)
                    << channels << " channels, side-chain " << sidechainOn;
        }
    }
}

TEST (CompressorProcessor, MidSideAndStereoLink)
{
    // Mid/side, mid compressed by the mid detector, side untouched.
    {
        Rig rig;
        rig.plainDetector();
        rig.set (CompressorProcessor::thresholdIndex, -20.0f);
        rig.set (CompressorProcessor::ratioIndex, 1.0f);
        rig.set (CompressorProcessor::kneeIndex, 0.0f);
        rig.comp.buildTransferCurve();
        // These routing settings are atomics set directly, so no posted messages need delivering.
        rig.comp.useMidSideMode = true;
        rig.comp.midCompBy = 0;
        rig.comp.sideCompBy = 2;

        juce::AudioBuffer<float> b (2, rig.blockSize);
        for (int k = 0; k < 80; ++k)
        {
            juce::FloatVectorOperations::fill (b.getWritePointer (0), 0.5f, rig.blockSize);
            juce::FloatVectorOperations::fill (b.getWritePointer (1), 0.1f, rig.blockSize);
            rig.run (b);
        }

        // From left 0.5 and right 0.1: mid = (0.5 + 0.1) / 2 = 0.3 and side = (0.1 - 0.5) / 2 =
        // -0.2.
        const double mid = 0.3, side = -0.2;
        const double compressedMid = dbToLinear (-20.0); // mid above the threshold, slope 1
        // Mid at 0.3 is above -20 dB and comes out at 0.1; decoding gives left 0.1 - (-0.2) = 0.3
        // and right 0.1 + (-0.2) = -0.1.
        EXPECT_NEAR (b.getSample (0, 100), compressedMid - side, 1e-4);
        EXPECT_NEAR (b.getSample (1, 100), compressedMid + side, 1e-4);
        (void) mid;
    }

    // A full stereo link: both detectors hear the mid, both curves agree.
    {
        Rig rig;
        rig.plainDetector();
        rig.set (CompressorProcessor::thresholdIndex, -30.0f);
        rig.set (CompressorProcessor::stereoLinkIndex, 100.0f);
        juce::AudioBuffer<float> b (2, rig.blockSize);
        for (int i = 0; i < rig.blockSize; ++i)
        {
            b.setSample (0, i, std::sin ((float) i * 0.1f));
            b.setSample (1, i, 0.1f * std::sin ((float) i * 0.37f));
        }
        // With full link the two gain curves must agree exactly, sample by sample, though the
        // channels carry different signals.
        rig.run (b);
        for (int i = 0; i < rig.blockSize; ++i)
            ASSERT_EQ (rig.comp.getGainCurve (0)[i], rig.comp.getGainCurve (1)[i]);
    }
}

TEST (CompressorProcessor, MakeupGainAndParallelSoftClip)
{
    Rig rig;
    rig.plainDetector();
    // A 0 dB threshold keeps a 0.1 input below it, so only the post gain acts.
    rig.set (CompressorProcessor::thresholdIndex, 0.0f);
    rig.set (CompressorProcessor::postGainIndex, 6.0f);

    // The make-up ramp takes half a second from where it stands.
    auto out = rig.runConstant (0.1f, 0.3);
    EXPECT_LT (out.getSample (0, rig.blockSize - 1), 0.1f * dbToLinear (6.0) * 0.99f);
    // 0.6 s in all, past the half second, so both the end and the start of the last block sit at
    // +6 dB.
    out = rig.runConstant (0.1f, 0.3);
    EXPECT_NEAR (linearToDb (out.getSample (0, rig.blockSize - 1) / 0.1f), 6.0, 1e-3);
    EXPECT_NEAR (linearToDb (out.getSample (1, 0) / 0.1f), 6.0, 1e-3);

    rig.set (CompressorProcessor::postGainIndex, 0.0f);
    // Post gain back to 0 dB and 0.6 s for its ramp to finish before the saturators are checked.
    rig.runConstant (0.1f, 0.6);

    // "Soft Clip" at 50 % does nothing until engaged; then half dry, half clipped.
    rig.set (CompressorProcessor::softClipIndex, 50.0f);
    // 0.9 stays below the 0 dB threshold, so a disengaged soft clip leaves it exactly 0.9.
    out = rig.runConstant (0.9f, 0.05);
    EXPECT_NEAR (out.getSample (0, 0), 0.9f, 1e-5);

    rig.comp.getParamAt (CompressorProcessor::softClipIndex)->setEngaged (true);
    out = rig.runConstant (0.9f, 0.05);
    float clipped = 0.9f;
    softClip (&clipped, 1);
    // A 50 % mix is half dry and half clipped; the level change is input minus output.
    EXPECT_NEAR (out.getSample (0, 0), 0.5f * 0.9f + 0.5f * clipped, 1e-5);
    EXPECT_NEAR (rig.comp.saturationLevelChange.load(), 0.9f - (0.5f * 0.9f + 0.5f * clipped), 1e-5);

    // "TanH Saturation" adds tanh (2 x) in parallel.
    rig.set (CompressorProcessor::softClipIndex, 0.0f);
    rig.set (CompressorProcessor::tanhSaturationIndex, 25.0f);
    rig.comp.getParamAt (CompressorProcessor::tanhSaturationIndex)->setEngaged (true);
    out = rig.runConstant (0.5f, 0.05);
    EXPECT_NEAR (out.getSample (1, 3), 0.75f * 0.5f + 0.25f * std::tanh (1.0f), 1e-5);
}

TEST (CompressorProcessor, NonFiniteSamplesInAnyChannelEndTheBlockInSilenceAndDoNotLinger)
{
    for (int badChannel : { 0, 1 })
    {
        SharedRate rate (48000.0);
        Rig rig;
        // 5 ms of lookahead is 240 samples at 48 kHz.
        rig.set (CompressorProcessor::lookaheadIndex, 5.0f);
        rig.set (CompressorProcessor::thresholdIndex, -30.0f);
        // The first sample of the last block after 0.7 s, used as the compressed level to come
        // back to.
        const float settled = rig.runConstant (0.3f, 0.7).getSample (0, 0);
        ASSERT_LT (settled, 0.29f); // compressed

        juce::AudioBuffer<float> b (2, rig.blockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.3f, rig.blockSize);
        // One NaN in one channel at sample 17 must silence the whole block in both channels.
        b.setSample (badChannel, 17, std::numeric_limits<float>::quiet_NaN());
        rig.run (b);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (b.getMagnitude (ch, 0, rig.blockSize), 0.0f) << badChannel;

        // The delay line starts empty again, and the module recovers.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.3f, rig.blockSize);
        // The block after the NaN starts from an empty delay line, so its first 240 samples, 0 to
        // 239, are zero.
        rig.run (b);
        EXPECT_EQ (b.getSample (0, 0), 0.0f);
        EXPECT_EQ (b.getSample (0, 239), 0.0f);

        // After a second of normal signal both channels are finite and back at the earlier
        // compressed level, so no NaN is left in the detector or gain state.
        const auto out = rig.runConstant (0.3f, 1.0);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = out.getSample (ch, rig.blockSize - 1);
            EXPECT_TRUE (std::isfinite (x));
            EXPECT_NEAR (x, settled, 1e-4) << badChannel; // compressing as before
        }
    }
}

TEST (CompressorProcessor, SteadyStateBlocksAllocateNothing)
{
    for (int channels : { 2, 4 })
    {
        Rig rig (44100.0, 512);
        rig.everyStageOn();
        // Auto release is turned on as well, so its path is counted too.
        rig.set (CompressorProcessor::autoReleaseIndex, 1.0f);

        juce::AudioBuffer<float> b (channels, 512);
        juce::MidiBuffer midi;
        juce::Random random (5);
        auto fill = [&] {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 512; ++i)
                    b.setSample (ch, i, random.nextFloat() - 0.5f);
        };

        // One block settles the shape of the work buffers.
        fill();
        // This first block is not counted; it may size the work buffers.
        rig.comp.processBlock (b, midi);

        long allocations = 0;
        for (int k = 0; k < 50; ++k)
        {
            fill();
            // The count spans only processBlock; filling the buffer happens outside it.
            const qvtest::ScopedAllocationCount count;
            rig.comp.processBlock (b, midi);
            allocations += count.count();
        }
        EXPECT_EQ (allocations, 0) << channels << " channels";
    }
}

// Hosts change the block length and the side-chain bus comes and goes: no shape up to the
// prepared size may take new memory, in whatever order they come, the first block after prepare
// included. The module's own path is counted here, with every stage on and mid/side switching.
TEST (CompressorProcessor, AnyBlockShapeWithinThePreparedSizeAllocatesNothing)
{
    if (! qvtest::allocationsAreCounted())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    Rig rig (44100.0, 512);
    rig.everyStageOn();
    rig.set (CompressorProcessor::filterEnabledIndex, 1.0f);

    struct Shape { int channels, samples; };
    const Shape shapes[] = { { 2, 64 }, { 2, 512 }, { 4, 100 }, { 2, 1 }, { 4, 512 }, { 3, 300 },
                             { 2, 256 }, { 4, 7 }, { 2, 511 }, { 4, 512 }, { 3, 512 }, { 2, 33 } };

    // Preallocated storage; each block below wraps its channel pointers through JUCE's referring
    // constructor, so making a shape takes no sample memory.
    juce::AudioBuffer<float> storage (4, 512);
    juce::MidiBuffer midi;
    juce::Random random (9);
    long allocations = 0;
    int block = 0;
    for (int round = 0; round < 3; ++round)
        for (auto shape : shapes)
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 512; ++i)
                    storage.setSample (ch, i, random.nextFloat() - 0.5f);
            juce::AudioBuffer<float> b (storage.getArrayOfWritePointers(), shape.channels, shape.samples);
            // Mid/side is on for every third block (1, 4, 7 ...), so it switches between shapes.
            rig.comp.useMidSideMode = (block++ % 3) == 1;

            const qvtest::ScopedAllocationCount count;
            // process is the module's own path; the second loop below counts processBlock, which
            // takes the whole block.
            rig.comp.process (b, midi);
            allocations += count.count();
            // Every shape, mid/side or not, must leave finite output.
            EXPECT_TRUE (std::isfinite (b.getMagnitude (0, shape.samples))) << shape.channels << " x " << shape.samples;
        }
    EXPECT_EQ (allocations, 0);

    // The same through the whole block, side chain included, for blocks of any length.
    allocations = 0;
    for (auto shape : { Shape { 2, 17 }, Shape { 4, 512 }, Shape { 2, 1 }, Shape { 4, 300 }, Shape { 2, 512 }, Shape { 4, 64 } })
    {
        juce::AudioBuffer<float> b (storage.getArrayOfWritePointers(), shape.channels, shape.samples);
        const qvtest::ScopedAllocationCount count;
        rig.comp.processBlock (b, midi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0);
}

TEST (CompressorProcessor, ModeAndRoutingTravelInTheState)
{
    CompressorProcessor comp;
    comp.setCompressorMode (2);
    comp.midCompBy = 1;
    comp.sideCompBy = 0;
    comp.useMidSideMode = true;

    juce::ValueTree tree ("Compressor");
    comp.addSubStates (tree);
    EXPECT_EQ ((int) tree["compressorMode"], 2);
    EXPECT_EQ ((int) tree["midCompBy"], 1);
    EXPECT_EQ ((int) tree["sideCompBy"], 0);
    EXPECT_TRUE ((bool) tree["useMidSideMode"]);

    CompressorProcessor other;
    // Cleared first, so the true read after restoring shows the restore marks the curve for
    // rebuilding.
    other.curveDirty = false;
    other.restoreSubStates (tree);
    EXPECT_EQ (other.compressorMode.load(), 2);
    EXPECT_EQ (other.midCompBy.load(), 1);
    EXPECT_EQ (other.sideCompBy.load(), 0);
    EXPECT_TRUE (other.useMidSideMode.load());
    EXPECT_TRUE (other.curveDirty.load());

    // A tree without these properties restores the defaults, 0 and false.
    other.restoreSubStates (juce::ValueTree ("Compressor"));
    EXPECT_EQ (other.compressorMode.load(), 0);
    EXPECT_EQ (other.sideCompBy.load(), 0);
    EXPECT_FALSE (other.useMidSideMode.load());
}

// A host chunk's binary stream can hold any number where the state has an int: one beyond int's
// range is held at its bounds (a plain conversion of such a double is undefined, and a 64-bit
// one wrapped), and a NaN counts as missing.
TEST (CompressorProcessor, SettingsBeyondIntInAStateAreHeldAtItsBounds)
{
    const auto maxInt = std::numeric_limits<int>::max();
    const auto minInt = std::numeric_limits<int>::min();
    // 1 << 40 is beyond int's range and expected at int's maximum, like the huge double.
    const struct { const char* what; juce::var stored; int expected; } cases[] = {
        { "a huge double", 1e300, maxInt },
        { "a huge negative double", -1e300, minInt },
        { "a 64-bit integer", (juce::int64) 1 << 40, maxInt },
        { "a NaN", std::numeric_limits<double>::quiet_NaN(), 0 },
        { "a plain int", 2, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree tree ("Compressor");
        // The same stored value goes into all three integer keys, and each is checked on its own.
        for (const auto* key : { "compressorMode", "midCompBy", "sideCompBy" })
            tree.setProperty (key, c.stored, nullptr);

        CompressorProcessor comp;
        comp.restoreSubStates (tree);
        EXPECT_EQ (comp.compressorMode.load(), c.expected);
        EXPECT_EQ (comp.midCompBy.load(), c.expected);
        EXPECT_EQ (comp.sideCompBy.load(), c.expected);
    }
}

TEST (CompressorProcessor, TempoSyncedTimes)
{
    CompressorProcessor comp;
    auto* attack = comp.getParamAt (CompressorProcessor::attackIndex);
    attack->setPlainValue (250.0f);
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (comp.attackMs.load(), 250.0f);

    // In measures the time follows the shared play head's tempo (120 bpm, 4/4 when the host gives
    // none): a quarter bar is 500 ms.
    auto* vo = attack->getValueObject();
    // Switches the attack to the beat kind with a 0 to 2 range in measures.
    vo->beatSet.defined = true;
    vo->beatSet.fullRange = { 0.0f, 2.0f };
    vo->beatSet.currentRange = { 0.0f, 2.0f };
    vo->activeSet = ParameterValueObject::beatKind;
    vo->setUnits ("meas");
    // At 120 bpm in 4/4 a bar is 4 x 0.5 s = 2 s, so 0.25 of a bar is 500 ms.
    attack->setPlainValue (0.25f);
    qvtest::deliverPosted();
    EXPECT_NEAR (comp.attackMs.load(), 500.0f, 1e-3);
}

// Attack and release in measures are worked out from the units and the tempo as they are at each
// block, so a change of units that leaves the value alone (no listener hears of it), a new tempo
// and a fresh prepare all reach the detector.
TEST (CompressorProcessor, TimesInMeasuresFollowUnitsAndTempoAtEveryBlock)
{
    auto shared = getSharedData();
    // Saves the shared play head's position when built and restores it at scope end, so the tempo
    // set here does not reach later tests; head is declared first, so it is bound before saved
    // reads it.
    struct KeepPosition
    {
        CustomPlayHead& head;
        const juce::AudioPlayHead::PositionInfo saved = head.getPositionInfo();
        ~KeepPosition() { head.setPositionInfo (saved); }
    } keep { shared->playHead };
    // 120 bpm in 4/4: a bar lasts 2 s.
    shared->playHead.update ([] (auto& p) {
        p.setBpm (120.0);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    });

    Rig rig;
    juce::AudioBuffer<float> b (2, rig.blockSize);
    // Silent blocks are enough: only the derived times are read, and they are recomputed at each
    // block.
    auto block = [&] {
        b.clear();
        rig.run (b);
    };

    auto* attack = rig.comp.getParamAt (CompressorProcessor::attackIndex);
    auto* release = rig.comp.getParamAt (CompressorProcessor::releaseIndex);
    // Plain values 1 and 0.5, which no step below changes.
    rig.set (CompressorProcessor::attackIndex, 1.0f);
    rig.set (CompressorProcessor::releaseIndex, 0.5f);
    auto* vo = attack->getValueObject();
    vo->setRangeFor (ParameterValueObject::beatKind, { 0.0f, 2.0f });
    release->getValueObject()->setRangeFor (ParameterValueObject::beatKind, { 0.0f, 2.0f });

    struct Step
    {
        const char* what;
        std::function<void()> change;
        float attackMs, releaseMs; // a bar lasts 60 / bpm x 4 seconds
    };

    // Traced: quantisation puts the attack in measures, 1 bar at 120 bpm is 2000 ms; at 60 bpm it
    // is 4000 ms; release 0.5 bar at 60 bpm is 2000 ms; back in ms the attack is 1 ms. The release
    // reads 0.5 ms until its units change.
    const Step steps[] = {
        { "attack on a beat grid", [&] { vo->setBeatQuantisation (5); }, 2000.0f, 0.5f },
        { "half the tempo", [&] { shared->playHead.update ([] (auto& p) { p.setBpm (60.0); }); }, 4000.0f, 0.5f },
        { "grid off keeps measures", [&] { vo->setBeatQuantisation (0); }, 4000.0f, 0.5f },
        { "release in measures", [&] { release->setUnits ("meas"); }, 4000.0f, 2000.0f },
        { "attack back in ms", [&] { vo->setUnits ("ms"); }, 1.0f, 2000.0f },
    };

    for (const auto& step : steps)
    {
        step.change();
        // The plain value stays 1, so no value listener fires; only the per-block recomputation
        // can bring the new times.
        ASSERT_EQ (attack->getPlainValue(), 1.0f) << step.what;
        block();
        EXPECT_NEAR (rig.comp.attackMs.load(), step.attackMs, 1e-3f) << step.what;
        EXPECT_NEAR (rig.comp.releaseMs.load(), step.releaseMs, 1e-3f) << step.what;
    }

    // Prepared with a time in measures: that time, not its value taken as milliseconds.
    vo->setUnits ("meas");
    // Still 60 bpm, so prepare must give 1 bar = 4000 ms rather than treating 1 as milliseconds.
    rig.comp.prepareToPlay (rig.sampleRate, rig.blockSize);
    EXPECT_NEAR (rig.comp.attackMs.load(), 4000.0f, 1e-3f);
}

} // namespace CompressorProcessorTestCases
