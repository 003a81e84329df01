/*
 * Tests the auto filter processor against the cookbook's biquad formulas evaluated in double. The
 * tests cover its defaults and parameter layout, how type changes carry parameters over, the
 * running filter's response, the LFO sweep of the cutoff, type switches made from another thread
 * while audio runs, four-channel blocks, saved state, allocation-free blocks and what the panel
 * reads. Most tests go through Rig, which sets the shared sample rate, installs a play head and
 * prepares the processor. Parameters are set in normalised form, and posted messages are delivered
 * straight away so the change reaches the processor before the next block.
 */
#include "AllocationCounter.h"
#include "TestSupport.h"
#include "core/MySharedData.h"
#include "modules/autofilter/AutoFilterProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace AutoFilterProcessorTestCases
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    struct StoppedHead : juce::AudioPlayHead
    {
        // Reports only a tempo of 120 BPM; no other field of the position is set.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            return info;
        }
    };

    StoppedHead playHead;

    struct SharedRate
    {
        // Replaces the shared audio setup's sample rate for as long as this object lives and puts
        // the previous value back in the destructor.
        explicit SharedRate (double rate) : shared (getSharedData()), previous (shared->audioSetup.sampleRate)
        {
            shared->audioSetup.sampleRate = rate;
        }
        ~SharedRate() { shared->audioSetup.sampleRate = previous; }
        std::shared_ptr<MySharedData> shared;
        double previous;
    };

    // Magnitude of the cookbook's low-pass and high-pass, from its formulas.
    double rbjMagnitude (bool highPass, double fs, double fc, double q, double f)
    {
        const double w0 = 2.0 * pi * fc / fs;
        const double alpha = std::sin (w0) / (2.0 * q);
        const double c = std::cos (w0);
        // The low-pass has b0 = b2 = (1 - cos w0) / 2 and b1 = 1 - cos w0. The high-pass uses (1 +
        // cos w0) / 2 and a negated b1. Both share the same poles.
        const double b0 = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        const double b1 = highPass ? -(1.0 + c) : 1.0 - c;
        const double b2 = b0;
        const double a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
        // z1 is the one-sample delay e^(-j 2 pi f / fs) at the test frequency, so the ratio below
        // is the transfer function's value at f.
        const auto z1 = std::polar (1.0, -2.0 * pi * f / fs);
        const auto z2 = z1 * z1;
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
    }

    // The cookbook's low-pass or high-pass run over `x` from rest, in double.
    std::vector<double> rbjFilter (bool highPass, double fs, double fc, double q, const std::vector<float>& x)
    {
        const double w0 = 2.0 * pi * fc / fs;
        const double alpha = std::sin (w0) / (2.0 * q);
        const double c = std::cos (w0);
        const double b0 = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        const double b1 = highPass ? -(1.0 + c) : 1.0 - c;
        const double b2 = b0;
        const double a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
        std::vector<double> y (x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            y[i] = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = y[i];
        }
        return y;
    }

    // The mel mapping of "Freq", from the mel scale itself.
    double melCutoff (double u)
    {
        auto mel = [] (double hz) { return 2595.0 * std::log10 (1.0 + hz / 700.0); };
        // u moves linearly in mel: u = 0 gives 20 Hz and u = 1 gives 20 kHz. For example 0.2, 0.3,
        // 0.5 and 0.8 give about 709 Hz, 1.27 kHz, 3.16 kHz and 9.88 kHz.
        const double m = mel (20.0) + u * (mel (20000.0) - mel (20.0));
        return 700.0 * (std::pow (10.0, m / 2595.0) - 1.0);
    }

    struct Rig
    {
        // shared is declared before filter, so the rate is already in the shared data when the
        // processor is constructed, and it is restored only after the processor is destroyed.
        explicit Rig (double rate = 48000.0, int block = 256) : sampleRate (rate), blockSize (block), shared (rate)
        {
            filter.setPlayHead (&playHead);
            filter.prepareToPlay (rate, block);
            setNormalised (AutoFilterProcessor::lfoAmpIndex, 0.0f); // the LFO runs at full depth by default
        }

        void setNormalised (int index, float v)
        {
            // Goes through the host path and then delivers posted messages, so the processor has
            // seen the value by the time a test reads the filter or runs a block.
            filter.getParamAt (index)->setValueNotifyingHost (v);
            qvtest::deliverPosted();
        }

        // RMS of the last `measure` samples of a sine run for `total` samples.
        double sineGain (double frequency, int total = 24000, int measure = 4800)
        {
            juce::AudioBuffer<float> b (2, blockSize);
            juce::MidiBuffer midi;
            double sum = 0.0;
            int counted = 0;
            for (int done = 0; done < total; done += blockSize)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    // The sample index runs over done + i, so the sine stays phase-continuous
                    // across blocks, and both channels carry the same signal.
                    const auto x = (float) std::sin (2.0 * pi * frequency * (double) (done + i) / sampleRate);
                    b.setSample (0, i, x);
                    b.setSample (1, i, x);
                }
                filter.processBlock (b, midi);
                for (int i = 0; i < blockSize; ++i)
                    if (done + i >= total - measure)
                    {
                        sum += (double) b.getSample (0, i) * b.getSample (0, i);
                        ++counted;
                    }
            }
            // RMS times sqrt(2) is a sine's peak amplitude, so for the unit input this gives the
            // filter's gain at that frequency.
            return std::sqrt (sum / counted) * std::sqrt (2.0);
        }

        double sampleRate;
        int blockSize;
        SharedRate shared;
        AutoFilterProcessor filter;
    };

    // "Freq" at the middle, "Res" at Q 1, the LFO at full depth and then held at its peak: the
    // running filter's cutoff stands at the mel value for 0.8, far from "Freq". Returns that cutoff.
    float holdLfoAtItsPeak (Rig& rig)
    {
        // With Freq at 0.5 and the LFO at full depth, the cutoff sweeps between the mel values for
        // 0.2 and 0.8.
        rig.setNormalised (AutoFilterProcessor::freqIndex, 0.5f);
        rig.setNormalised (AutoFilterProcessor::resIndex, 0.5f); // Q = 2^(8 x 0.5 - 4)
        rig.setNormalised (AutoFilterProcessor::lfoAmpIndex, 1.0f);
        juce::AudioBuffer<float> b (2, rig.blockSize);
        juce::MidiBuffer midi;
        b.clear();
        rig.filter.processBlock (b, midi); // the tempo is taken: the rate stays as set below

        auto& osc = rig.filter.waveGenerator.oscillator;
        // With all three increments zeroed the oscillator stops advancing, and a phase of pi / 2
        // holds it at its peak. The four silent blocks let the running filter reach that cutoff
        // before it is read.
        osc.toneIncrement = osc.masterIncrement = osc.actualIncrement = 0.0f;
        osc.wavePhase = (float) (pi / 2.0);
        for (int k = 0; k < 4; ++k)
        {
            b.clear();
            rig.filter.processBlock (b, midi);
        }
        return rig.filter.getLastCutoff();
    }
} // namespace

TEST (AutoFilterProcessor, AfterConstructionALowPassAtEightKilohertz)
{
    AutoFilterProcessor filter;
    EXPECT_EQ (filter.getName(), "AutoFilter");
    EXPECT_EQ (filter.pluginId, 2);
    EXPECT_EQ (filter.getFilterType(), 1);
    EXPECT_EQ (filter.getKind(), (int) Dsp::lowPass);
    EXPECT_EQ (filter.getFilterName(), "RBJ Low Pass");
    // This is a bare processor, not a Rig, so parameter 0 is whatever rate the shared data holds,
    // while 8000.1 Hz and Q 1 are the constructed defaults.
    EXPECT_EQ (filter.getFilterParam (0), getSharedData()->audioSetup.sampleRate);
    EXPECT_NEAR (filter.getFilterParam (1), 8000.1, 1e-2);
    EXPECT_NEAR (filter.getFilterParam (2), 1.0, 1e-6);

    ASSERT_EQ (filter.getNumParams(), 8);
    // Slot 0 is enabled, slot 1 is mix, and slots 4 to 7 share the wave generator's four value
    // objects instead of holding copies.
    EXPECT_EQ (filter.getParamAt (0)->getValueObject(), filter.enabledParam.getValueObject());
    EXPECT_EQ (filter.getParamAt (1)->getValueObject(), filter.mixParam.getValueObject());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (filter.getParamAt (4 + i)->getValueObject(), filter.waveGenerator.getParamAt (i)->getValueObject());
    EXPECT_EQ (filter.getParamAt (AutoFilterProcessor::lfoAmpIndex)->getDisplayName(), "LFO %");
}

TEST (AutoFilterProcessor, TypesCarryParametersByMeaning)
{
    AutoFilterProcessor filter;

    // To a band-pass: the frequency carries over, the bandwidth is the design's default; "Q" has
    // another meaning and is not applied.
    filter.setFilterType (4);
    EXPECT_EQ (filter.getKind(), (int) Dsp::bandPass);
    // The cutoff carries over unchanged. Parameter 2 becomes a bandwidth of 1 under the short name
    // BW.
    EXPECT_NEAR (filter.getFilterParam (1), 8000.1, 1e-2);
    EXPECT_EQ (std::string (filter.getFilterParamInfo (2).shortName), "BW");
    EXPECT_NEAR (filter.getFilterParam (2), 1.0, 1e-9);

    // Outside 1..9: the filter stays.
    filter.setFilterType (12);
    // The out-of-range type number is still stored, but the filter and its name stay those of type
    // 4.
    EXPECT_EQ (filter.getFilterType(), 12);
    EXPECT_EQ (filter.getFilterName(), "RBJ Band Pass 2");

    // Gives the kind for each type from 1 to 9. Types 3 and 4 share kind 2, the band-pass, so nine
    // types map onto eight kinds.
    const int kinds[] = { 0, 1, 2, 2, 3, 4, 5, 6, 7 };
    for (int type = 1; type <= 9; ++type)
    {
        filter.setFilterType (type);
        EXPECT_EQ (filter.getKind(), kinds[type - 1]) << type;
    }
}

TEST (AutoFilterProcessor, ResonanceByListenerAndByTypeChange)
{
    Rig rig;
    ASSERT_EQ (rig.filter.getFilterType(), 1);

    // Through the listener the normalised value maps through the design's descriptor: Q = 2^(8v - 4).
    rig.setNormalised (AutoFilterProcessor::resIndex, 1.0f);
    // Full scale gives 2^(8 - 4) = 16, and the middle gives 2^0 = 1.
    EXPECT_NEAR (rig.filter.getFilterParam (2), 16.0, 1e-4);
    rig.setNormalised (AutoFilterProcessor::resIndex, 0.5f);
    EXPECT_NEAR (rig.filter.getFilterParam (2), 1.0, 1e-4);
    rig.setNormalised (AutoFilterProcessor::resIndex, 1.0f);

    // A type change applies the plain value, 2.
    rig.filter.setFilterType (1);
    // Setting the type the filter already has still re-applies the parameters: Q becomes the plain
    // value of Res, 2 here, not the 16 that the listener produced.
    EXPECT_NEAR (rig.filter.getFilterParam (2), 2.0, 1e-6);

    rig.setNormalised (AutoFilterProcessor::freqIndex, 0.25f);
    EXPECT_NEAR (rig.filter.getFilterParam (1), melCutoff (0.25), melCutoff (0.25) * 1e-4);
}

TEST (AutoFilterProcessor, RunningFilterMatchesTheCookbookResponse)
{
    Rig rig;
    // The Rig leaves the LFO depth at zero, so the cutoff stays at melCutoff (0.3), about 1.27
    // kHz, for both types.
    rig.setNormalised (AutoFilterProcessor::freqIndex, 0.3f);
    const double fc = melCutoff (0.3);
    const double q = 1.0;

    for (int type : { 1, 2 })
    {
        rig.filter.setFilterType (type);
        for (double f : { 200.0, 1000.0, 3000.0, 8000.0 })
        {
            const double measured = rig.sineGain (f);
            const double expected = rbjMagnitude (type == 2, rig.sampleRate, fc, q, f);
            // Comparing in decibels keeps the same relative tolerance in the passband and the
            // stopband.
            EXPECT_NEAR (20.0 * std::log10 (measured), 20.0 * std::log10 (expected), 0.05) << "type " << type << " at " << f << " Hz";
        }
    }
}

TEST (AutoFilterProcessor, LfoSweepsTheCutoff)
{
    Rig rig;
    rig.setNormalised (AutoFilterProcessor::freqIndex, 0.5f);
    rig.setNormalised (AutoFilterProcessor::lfoAmpIndex, 1.0f);
    // At 1 Hz, the three seconds below cover three full sweeps.
    ASSERT_NEAR (rig.filter.waveGenerator.getParamAt (0)->getPlainValue(), 1.0f, 1e-4); // 1 Hz

    // A 3 kHz tone; block by block its level follows the swept cutoff between the values the mel
    // range gives for 0.5 -+ 0.3.
    const double tone = 3000.0;
    juce::AudioBuffer<float> b (2, rig.blockSize);
    juce::MidiBuffer midi;
    double lowest = 1e9, highest = 0.0;
    float lowestCutoff = 1e9f, highestCutoff = 0.0f;
    const int total = (int) (3.0 * rig.sampleRate);
    for (int done = 0; done < total; done += rig.blockSize)
    {
        for (int i = 0; i < rig.blockSize; ++i)
        {
            const auto x = (float) std::sin (2.0 * pi * tone * (double) (done + i) / rig.sampleRate);
            b.setSample (0, i, x);
            b.setSample (1, i, x);
        }
        rig.filter.processBlock (b, midi);

        // The first half second is skipped so that start-up transients do not enter the extremes.
        if (done < rig.sampleRate * 0.5)
            continue;
        // The level is taken per block. A 256-sample block at 48 kHz lasts about 5.3 ms, short
        // next to the 1 s sweep, so each block sees a nearly fixed cutoff.
        const double level = b.getRMSLevel (0, 0, rig.blockSize) * std::sqrt (2.0);
        lowest = std::min (lowest, level);
        highest = std::max (highest, level);
        lowestCutoff = std::min (lowestCutoff, rig.filter.getLastCutoff());
        highestCutoff = std::max (highestCutoff, rig.filter.getLastCutoff());
    }

    const double low = melCutoff (0.2), high = melCutoff (0.8);
    // The extremes must land within 1% of about 709 Hz and 9.88 kHz, the mel values for 0.5 -+
    // 0.3.
    EXPECT_NEAR (lowestCutoff, low, low * 0.01);
    EXPECT_NEAR (highestCutoff, high, high * 0.01);

    auto db = [] (double x) { return 20.0 * std::log10 (x); };
    // The 3 kHz tone's quietest and loudest blocks must each be within 1 dB of a static low-pass
    // at the matching extreme cutoff, and the two must be more than 20 dB apart.
    EXPECT_NEAR (db (lowest), db (rbjMagnitude (false, rig.sampleRate, low, 1.0, tone)), 1.0);
    EXPECT_NEAR (db (highest), db (rbjMagnitude (false, rig.sampleRate, high, 1.0, tone)), 1.0);
    EXPECT_GT (db (highest) - db (lowest), 20.0);

    // Without the LFO the cutoff is "Freq" itself.
    rig.setNormalised (AutoFilterProcessor::lfoAmpIndex, 0.0f);
    // A single block after the depth drops to zero brings the cutoff back to Freq.
    rig.filter.processBlock (b, midi);
    EXPECT_NEAR (rig.filter.getLastCutoff(), melCutoff (0.5), melCutoff (0.5) * 1e-4);
}

TEST (AutoFilterProcessor, SwitchingTypesWhileAudioRunsIsClean)
{
    Rig rig;
    std::atomic<bool> running { true };
    std::atomic<bool> bad { false };
    std::atomic<long> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (11);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    b.setSample (ch, i, random.nextFloat() - 0.5f);
            rig.filter.processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                if (! std::isfinite (b.getMagnitude (ch, 0, 256)) || b.getMagnitude (ch, 0, 256) > 100.0f)
                    bad = true;
            ++blocks;
        }
    });

    juce::Random random (12);
    for (int k = 0; k < 10000; ++k)
    {
        const long seen = blocks.load();
        // nextInt (11) gives 0 to 10, which mixes valid types with values outside 1..9.
        rig.filter.setFilterType (random.nextInt (11)); // 0 and 10 keep the filter

        if (k % 500 == 0)
        {
            rig.setNormalised (AutoFilterProcessor::freqIndex, random.nextFloat());
            rig.setNormalised (AutoFilterProcessor::resIndex, random.nextFloat());
        }

        // Every fourth switch is certainly taken over by the audio thread before the next one.
        if (k % 4 == 3)
            for (int wait = 0; wait < 100000 && blocks.load() < seen + 2; ++wait)
                std::this_thread::yield();
    }

    running = false;
    audio.join();
    EXPECT_FALSE (bad.load());
    EXPECT_GT (blocks.load(), 2500);

    // And the filter is the last one asked for.
    rig.setNormalised (AutoFilterProcessor::freqIndex, 0.3f);
    rig.setNormalised (AutoFilterProcessor::resIndex, 0.5f);
    rig.filter.setFilterType (2);
    const double fc = melCutoff (0.3);
    // Q is read back instead of assumed, because a type change sets it to the plain value of Res.
    const double q = rig.filter.getFilterParam (2);
    // 300 Hz lies well below the high-pass cutoff of about 1.27 kHz, in the stopband, where a
    // wrong type or stale coefficients would show most.
    EXPECT_NEAR (20.0 * std::log10 (rig.sineGain (300.0)), 20.0 * std::log10 (rbjMagnitude (true, rig.sampleRate, fc, q, 300.0)), 0.05);
}

TEST (AutoFilterProcessor, FourChannelBlocksFilterOnlyTheFirstPair)
{
    Rig rig;
    juce::AudioBuffer<float> b (4, 256);
    juce::MidiBuffer midi;
    for (int k = 0; k < 20; ++k)
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 256; ++i)
                b.setSample (ch, i, (float) std::sin (2.0 * pi * 15000.0 * (double) (k * 256 + i) / rig.sampleRate));
        rig.filter.processBlock (b, midi);
    }

    for (int i = 0; i < 256; ++i)
    {
        const auto x = (float) std::sin (2.0 * pi * 15000.0 * (double) (19 * 256 + i) / rig.sampleRate);
        // Channels 2 and 3 must come back exactly as written, since only the first pair is
        // filtered.
        ASSERT_EQ (b.getSample (2, i), x);
        ASSERT_EQ (b.getSample (3, i), x);
    }
    // After 20 blocks the first pair must be below half of the input's peak of 1.
    EXPECT_LT (b.getMagnitude (0, 0, 256), 0.5f);
    EXPECT_LT (b.getMagnitude (1, 0, 256), 0.5f);
}

TEST (AutoFilterProcessor, StateHoldsTheTypeAndTheWaveGenerator)
{
    AutoFilterProcessor filter;
    filter.setFilterType (7);

    juce::ValueTree tree ("AutoFilter");
    filter.addSubStates (tree);
    // The type is saved as the filterType property, next to a single child for the wave generator.
    EXPECT_EQ ((int) tree["filterType"], 7);
    EXPECT_EQ (tree.getNumChildren(), 1);

    AutoFilterProcessor other;
    other.restoreSubStates (tree);
    EXPECT_EQ (other.getFilterType(), 7);
    EXPECT_EQ (other.getKind(), (int) Dsp::highShelf);

    // Restoring a tree that has no filterType falls back to type 1, the low-pass.
    other.restoreSubStates (juce::ValueTree ("AutoFilter"));
    EXPECT_EQ (other.getFilterType(), 1);
    EXPECT_EQ (other.getKind(), (int) Dsp::lowPass);
}

TEST (AutoFilterProcessor, SteadyStateBlocksAllocateNothing)
{
    Rig rig;
    rig.setNormalised (AutoFilterProcessor::lfoAmpIndex, 1.0f);
    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (2);

    auto fill = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                b.setSample (ch, i, random.nextFloat() - 0.5f);
    };

    fill();
    rig.filter.processBlock (b, midi);
    // One block is run before counting starts, and the type changes just before the loop, so the
    // first counted block is the one that takes over the new filter.
    rig.filter.setFilterType (3); // a handed-over filter is taken over without allocating too

    long allocations = 0;
    for (int k = 0; k < 100; ++k)
    {
        fill();
        const qvtest::ScopedAllocationCount count;
        rig.filter.processBlock (b, midi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0);
}

// Block lengths change from block to block and the compressor hands over four channels: no shape
// up to the prepared size takes new memory, the first block after prepare included.
TEST (AutoFilterProcessor, AnyBlockShapeWithinThePreparedSizeAllocatesNothing)
{
    if (! qvtest::allocationsAreCounted())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    Rig rig;
    rig.setNormalised (AutoFilterProcessor::lfoAmpIndex, 1.0f);
    // Every shape is backed by four channels of 256 samples. b below refers to the first
    // shape.channels pointers without copying, so the test itself allocates nothing inside the
    // counted region.
    juce::AudioBuffer<float> storage (4, 256);
    juce::MidiBuffer midi;
    juce::Random random (3);

    struct Shape { int channels, samples; bool wholeBlock; };
    const Shape shapes[] = { { 2, 32, true }, { 2, 256, true }, { 4, 256, false }, { 2, 1, true }, { 4, 100, false },
                             { 2, 255, true }, { 3, 64, false }, { 2, 128, true }, { 4, 1, false }, { 2, 256, true } };

    long allocations = 0;
    for (int round = 0; round < 3; ++round)
    {
        if (round == 1)
            rig.filter.setFilterType (5); // taken over in the rounds that follow
        for (auto shape : shapes)
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 256; ++i)
                    storage.setSample (ch, i, random.nextFloat() - 0.5f);
            juce::AudioBuffer<float> b (storage.getArrayOfWritePointers(), shape.channels, shape.samples);

            const qvtest::ScopedAllocationCount count;
            // Shapes marked wholeBlock go through processBlock; the four- and three-channel
            // hand-overs go through process.
            if (shape.wholeBlock)
                rig.filter.processBlock (b, midi);
            else
                rig.filter.process (b, midi);
            allocations += count.count();
        }
    }
    EXPECT_EQ (allocations, 0);
    // Type 5 has kind 3, the band-stop, which shows that the switch made in round 1 was taken
    // over.
    EXPECT_EQ (rig.filter.getKind(), (int) Dsp::bandStop);
}

// The panel reads the running filter: its cutoff where the LFO put it, and values set since its
// last block on top.
TEST (AutoFilterProcessor, ThePanelSeesTheModulatedFilter)
{
    Rig rig;
    const float cutoff = holdLfoAtItsPeak (rig);
    ASSERT_NEAR (cutoff, melCutoff (0.8), melCutoff (0.8) * 0.01);
    // Freq at 0.5 is about 3.16 kHz while the held cutoff is about 9.88 kHz, so the checks below
    // can tell the two apart.
    ASSERT_GT (std::abs (cutoff - rig.filter.getParamAt (AutoFilterProcessor::freqIndex)->getPlainValue()), 1000.0f);

    EXPECT_EQ (rig.filter.getFilterParam (1), (double) cutoff);
    EXPECT_EQ (rig.filter.getFilterParams()[1], (double) cutoff);
    for (double f : { 300.0, 3000.0, 7000.0, 15000.0 })
    {
        // The response takes frequency as a fraction of the sample rate. Its absolute value must
        // match the formula at the running cutoff and Q 1 to one part in a million.
        const double shown = std::abs (rig.filter.getFilterResponse (f / rig.sampleRate));
        const double expected = rbjMagnitude (false, rig.sampleRate, cutoff, 1.0, f);
        EXPECT_NEAR (shown, expected, expected * 1e-6) << f << " Hz";
    }

    // "Res" moved since the last block: shown at once, beside the running cutoff.
    rig.setNormalised (AutoFilterProcessor::resIndex, 1.0f);
    // Res shows up in what the panel reads without waiting for a block, while the cutoff stays the
    // running one.
    EXPECT_NEAR (rig.filter.getFilterParam (2), 16.0, 1e-4);
    EXPECT_EQ (rig.filter.getFilterParam (1), (double) cutoff);
}

// A new type takes over where the running filter stands: from its first sample it filters at the
// modulated cutoff, not at "Freq".
TEST (AutoFilterProcessor, ANewTypeStartsOnTheModulatedCutoff)
{
    Rig rig;
    const float cutoff = holdLfoAtItsPeak (rig);

    // A type change gives "Q" the plain value of "Res"; let the low-pass settle on it first, so
    // that only the cutoff is in question below.
    rig.filter.setFilterType (1);
    juce::AudioBuffer<float> b (2, rig.blockSize);
    juce::MidiBuffer midi;
    for (int k = 0; k < 6; ++k)
    {
        b.clear();
        rig.filter.processBlock (b, midi);
    }
    // This plain value of Res is the Q used by both the filter and the model below.
    const double q = rig.filter.getParamAt (AutoFilterProcessor::resIndex)->getPlainValue();
    ASSERT_NEAR (rig.filter.getFilterParam (2), q, 1e-6);
    ASSERT_EQ (rig.filter.getFilterParam (1), (double) cutoff);

    // No block runs between the switch from low-pass to high-pass and the noise block below.
    rig.filter.setFilterType (2);

    std::vector<float> x ((size_t) rig.blockSize);
    juce::Random random (21);
    for (auto& v : x)
        v = random.nextFloat() - 0.5f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < rig.blockSize; ++i)
            b.setSample (ch, i, x[(size_t) i]);
    rig.filter.processBlock (b, midi);

    // The model starts at zero state and at the held cutoff, so matching it within 1e-5 from
    // sample 0 shows the new high-pass starts from rest on the modulated cutoff, not on Freq's
    // 3.16 kHz.
    const auto expected = rbjFilter (true, rig.sampleRate, cutoff, q, x);
    for (int i = 0; i < rig.blockSize; ++i)
        ASSERT_NEAR (b.getSample (0, i), expected[(size_t) i], 1e-5) << i;
    EXPECT_EQ (rig.filter.getFilterParam (1), (double) cutoff);
    EXPECT_EQ (rig.filter.getKind(), (int) Dsp::highPass);
}

} // namespace AutoFilterProcessorTestCases
