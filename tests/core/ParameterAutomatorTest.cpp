// The per-parameter automator: rate from tempo, modulation of the target, and its stored state.
#include "core/ParameterAutomator.h"
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/MoravelProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

// Declared here so ProductsMixFollowsTheHostTempoFromAChunk can build the whole product as a host
// would; that test casts the returned processor to MoravelProcessor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace ParameterAutomatorTestCases
{

namespace
{
    // Used by frequencyOf to turn the oscillator's per-sample phase step back into Hz, and to
    // build the expected phase steps in the waveform tests.
    constexpr double twoPi = 6.283185307179586;
    using Range = juce::NormalisableRange<float>;

    // A play head that reports a tempo and nothing else; tests change bpm between blocks to check
    // that the automator reads the new tempo at its next block.
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo p;
            p.setBpm (bpm);
            return p;
        }

        // 120 matches the tempo the automator assumes when it gets no play head, so passing this
        // or nullptr gives the same rate until bpm is changed.
        double bpm = 120.0;
    };

    // Shared data at 48 kHz with the shared play head at the given tempo and bar length; the
    // previous values come back when it goes.
    struct SharedTempo
    {
        // Saves the shared sample rate and play-head position before overwriting them, so the
        // destructor can put them back for later tests that use the same shared data.
        SharedTempo (double bpm, int numerator, double sampleRate = 48000.0)
        {
            oldRate = shared->audioSetup.sampleRate;
            oldPosition = shared->playHead.getPositionInfo();
            shared->audioSetup.sampleRate = sampleRate;
            set (bpm, numerator);
        }

        ~SharedTempo()
        {
            shared->audioSetup.sampleRate = oldRate;
            shared->playHead.setPositionInfo (oldPosition);
        }

        // Tempo and time signature change in one update call; the denominator is fixed at 4, so
        // the numerator is the number of beats in a measure, e.g. set (120, 3) gives 3 beats.
        void set (double bpm, int numerator)
        {
            shared->playHead.update ([&] (auto& p) {
                p.setBpm (bpm);
                p.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
            });
        }

        // Holding the shared_ptr keeps the shared data alive for as long as the guard that must
        // restore it.
        std::shared_ptr<MySharedData> shared = getSharedData();
        double oldRate = 44100.0;
        juce::AudioPlayHead::PositionInfo oldPosition;
    };

    // A host transport at 120 bpm in 4/4 that moves on with every block.
    struct HostClock : juce::AudioPlayHead
    {
        // Reports a playing transport; the product test moves ppq on by block / rate × 2 each
        // block, e.g. 441 / 44100 × 2 = 0.02 quarter notes, which is 10 ms at 120 bpm.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo p;
            p.setBpm (bpm);
            p.setTimeSignature (TimeSignature { 4, 4 });
            p.setIsPlaying (true);
            p.setPpqPosition (ppq);
            return p;
        }

        double bpm = 120.0, ppq = 0.0;
    };

    // toneIncrement is the oscillator's phase step in radians per sample, so Hz = step ×
    // sampleRate / 2π; for example, 0.5 Hz at 48 kHz is a step of about 6.545e-5.
    double frequencyOf (const ParameterAutomator& a, double sampleRate = 48000.0)
    {
        return a.oscillator.toneIncrement * sampleRate / twoPi;
    }
} // namespace

// For ordinary input the frequency is bpm / 60 / beats / measures: 1 measure at 120 bpm in 4/4 is
// 2 beats a second ÷ 4 = 0.5 Hz. With zero tempo and zero beats, the result equals that of 120 bpm
// in 4/4.
TEST (ParameterAutomator, TempoSyncedFrequency)
{
    struct Case
    {
        double measures, bpm, beats, hz;
    };

    for (auto c : { Case { 1, 120, 4, 0.5 }, Case { 2, 120, 4, 0.25 }, Case { 0.5, 120, 4, 1.0 }, Case { 1, 60, 4, 0.25 },
                    Case { 1, 120, 3, 2.0 / 3.0 }, Case { 1, 0, 0, 0.5 }, Case { 0.001, 120, 4, 1.0 / 256 },
                    Case { 1.0 / 256, 120, 4, 128.0 } })
        EXPECT_NEAR (tempoSyncedFrequency (c.measures, c.bpm, c.beats), c.hz, 1e-9) << c.measures << " " << c.bpm << " " << c.beats;
}

TEST (ParameterAutomator, StartsDisabledWithItsDefaultsAndEnablingSetsTheRate)
{
    SharedTempo tempo (120.0, 4);
    MidiParam p ("Target", Range (0.0f, 10.0f));
    // The target stands at 0.3 of its range (plain 3 of 0–10); the automator takes this as its
    // base when it is made.
    p.setValueQuantised (0.3f, false, 0.0);

    ParameterAutomator a (&p);
    EXPECT_FALSE (a.isEnabled());
    EXPECT_EQ (a.getTarget(), &p);
    EXPECT_NEAR (a.baseValue.load(), 0.3f, 1e-6);
    EXPECT_EQ (a.depth->getValue(), 50.0f);
    EXPECT_EQ (a.rate->getValue(), 1.0f);
    EXPECT_EQ (a.rate->getUnits(), "meas");
    EXPECT_TRUE (a.rate->isBeatMode());
    EXPECT_EQ (a.skew->getValue(), 0.0f);
    EXPECT_EQ (a.phase->getValue(), 0.0f);
    EXPECT_EQ (a.oscillator.waveType, 0);
    EXPECT_EQ (a.oscillator.toneIncrement, 0.0f);

    // Mid travel of the rate's measures is half a measure.
    EXPECT_NEAR (a.rate->getFullRange().convertFrom0to1 (0.5f), 0.5f, 1e-4);

    // The oscillator, which the audio thread runs, takes each new rate at its next block.
    a.setEnabled (true);
    // A one-sample block with no play head is enough for the oscillator to take the rate: 1
    // measure at 120 bpm in 4/4 gives 0.5 Hz.
    a.processAutomation (1, nullptr);
    EXPECT_NEAR (frequencyOf (a), 0.5, 1e-5);

    // Setting the rate alone leaves the oscillator at 0.5 Hz; the new 2-measure rate, 0.25 Hz,
    // arrives only with the next processAutomation.
    a.rate->setValue (2.0f);
    EXPECT_NEAR (frequencyOf (a), 0.5, 1e-5);
    a.processAutomation (1, nullptr);
    EXPECT_NEAR (frequencyOf (a), 0.25, 1e-5);

    a.rate->setValue (0.001f);
    a.processAutomation (1, nullptr);
    EXPECT_NEAR (frequencyOf (a), 1.0 / 256, 1e-7);
}

TEST (ParameterAutomator, ATempoChangeIsSeenInTheNextBlock)
{
    SharedTempo tempo (120.0, 4);
    MidiParam p ("Target", Range (0.0f, 1.0f));
    ParameterAutomator a (&p);
    a.setEnabled (true);
    FixedPlayHead host;

    // Both the shared play head and this host report 120 bpm, so 1 measure is 0.5 Hz.
    a.processAutomation (512, &host);
    EXPECT_NEAR (frequencyOf (a), 0.5, 1e-5);

    // Shared tempo and host tempo are both moved to 60 so that either source gives 0.25 Hz in the
    // next block.
    tempo.set (60.0, 4);
    host.bpm = 60.0;
    a.processAutomation (512, &host);
    EXPECT_NEAR (frequencyOf (a), 0.25, 1e-5);

    // No play head counts as 120.
    tempo.set (120.0, 4);
    a.processAutomation (512, nullptr);
    EXPECT_NEAR (frequencyOf (a), 0.5, 1e-5);
}

TEST (ParameterAutomator, DepthSwingsTheTargetAroundItsBase)
{
    SharedTempo tempo (120.0, 4);

    struct Case
    {
        float base, depth;
    };

    for (auto c : { Case { 0.5f, 100.0f }, Case { 0.3f, 50.0f }, Case { 0.8f, 100.0f }, Case { 0.4f, 0.0f } })
    {
        // With a range of −20 to 20, the normalised position is (plain + 20) / 40, which is what
        // the loop compares.
        MidiParam p ("Target", Range (-20.0f, 20.0f));
        ParameterAutomator a (&p);
        a.depth->setValue (c.depth);
        a.setBaseValue (c.base);
        a.setEnabled (true);

        // 480 samples is 10 ms at 48 kHz, so 200 blocks make 2 seconds, one full cycle at 0.5 Hz.
        const int block = 480;
        const double inc = twoPi * 0.5 / 48000.0;
        double lowest = 1.0, highest = 0.0;

        // One 2-second cycle at 0.5 Hz, against sin of the phase reached after each block.
        for (int k = 1; k <= 200; ++k)
        {
            a.processAutomation (block, nullptr);
            // The expected wave is sin of 0.01 plus the phase advanced over k blocks of 480
            // samples.
            const double wave = std::sin (0.01 + k * block * inc);
            // The swing is base ± depth% × 0.5, clamped to 0–1: base 0.8 at depth 100 would reach
            // 1.3, so it stops at 1.
            const double expected = juce::jlimit (0.0, 1.0, c.base + c.depth / 100.0 * 0.5 * wave);
            const double position = (p.getPlainValue() + 20.0) / 40.0;
            EXPECT_NEAR (position, expected, 2e-3) << "block " << k;
            lowest = std::min (lowest, position);
            highest = std::max (highest, position);
        }

        // So the extremes are base ∓ depth / 200 within 0–1; at depth 0 both stay at the base of
        // 0.4.
        EXPECT_NEAR (lowest, std::max (0.0, c.base - c.depth / 200.0), 3e-3);
        EXPECT_NEAR (highest, std::min (1.0, c.base + c.depth / 200.0), 3e-3);
    }
}

TEST (ParameterAutomator, TargetSkewIsUndoneBeforeTheLinearMapping)
{
    SharedTempo tempo (120.0, 4);
    MidiParam p ("Target", Range (0.0f, 100.0f));
    p.setSkew (0.5);

    ParameterAutomator a (&p);
    a.depth->setValue (0.0f);
    a.setBaseValue (0.25f);
    a.setEnabled (true);
    a.processAutomation (256, nullptr);

    // At depth 0 the target sits at its base; with skew 0.5, normalised 0.25 maps to 100 × 0.25^(1
    // / 0.5) = 6.25.
    EXPECT_NEAR (p.getPlainValue(), 6.25f, 1e-3);
}

TEST (ParameterAutomator, SettingsReachTheOscillator)
{
    SharedTempo tempo (120.0, 4, 96000.0);
    MidiParam p ("Target", Range (0.0f, 1.0f));
    ParameterAutomator a (&p);

    // Taken at the oscillator's next block.
    a.skew->setValue (-40.0f);
    a.processAutomation (1, nullptr);
    EXPECT_NEAR (a.oscillator.skew, -0.4f, 1e-6);

    a.phase->setValue (90.0f);
    a.processAutomation (1, nullptr);
    // 90 degrees reaches the oscillator as π/2 radians, as the target of its smoothed phase
    // offset.
    EXPECT_NEAR (a.oscillator.phaseOffset.getTargetValue(), 3.1415927f / 2.0f, 1e-6);
    // The sample rate comes from the shared audio setup, here 96 kHz.
    EXPECT_EQ (a.oscillator.sampleRate, 96000.0f);
}

TEST (ParameterAutomator, StateKeepsDepthRateAndSkewThroughRepeatedSaves)
{
    SharedTempo tempo (120.0, 4);
    MidiParam p ("Target", Range (0.0f, 1.0f));

    juce::ValueTree tree ("Automator");
    {
        ParameterAutomator a (&p);
        a.depth->setValue (35.0f);
        a.rate->setValue (0.25f);
        a.skew->setValue (40.0f);
        a.phase->setValue (-45.0f);
        a.setBaseValue (0.6f);
        a.oscillator.setWaveType (3);
        a.setEnabled (true);
        // Written inside the scope, so the automator that wrote the tree is gone before any reads
        // begin.
        a.writeAutomatorState (tree);
    }

    // The keys kept for what they always held, and the automator's own.
    EXPECT_NEAR ((double) tree["skew"], 0.4, 1e-6); // the oscillator's fraction
    // The automator's own skew key keeps percent, beside the fraction held under "skew".
    EXPECT_EQ ((double) tree["automatorSkew"], 40.0);
    EXPECT_EQ ((double) tree["depth"], 35.0);
    EXPECT_EQ ((double) tree["rate"], 0.25);
    EXPECT_EQ ((double) tree["phase"], -45.0);
    EXPECT_TRUE ((bool) tree["enabled"]);

    // Three rounds of load and save change nothing.
    for (int round = 0; round < 3; ++round)
    {
        ParameterAutomator b (&p);
        b.readAutomatorState (tree);
        b.processAutomation (1, nullptr);

        EXPECT_TRUE (b.isEnabled());
        EXPECT_NEAR (b.baseValue.load(), 0.6f, 1e-6);
        EXPECT_EQ (b.depth->getValue(), 35.0f);
        EXPECT_EQ (b.rate->getValue(), 0.25f);
        EXPECT_EQ (b.skew->getValue(), 40.0f);
        EXPECT_NEAR (b.oscillator.skew, 0.4f, 1e-6);
        EXPECT_EQ (b.phase->getValue(), -45.0f);
        EXPECT_EQ (b.oscillator.waveType, 3);
        EXPECT_NEAR (frequencyOf (b), 2.0, 1e-4); // a quarter measure at 120 bpm, 4/4

        juce::ValueTree again ("Automator");
        b.writeAutomatorState (again);
        // The tree is then replaced by the copy just written, so any drift would grow from round
        // to round and fail a later check.
        EXPECT_TRUE (again.isEquivalentTo (tree)) << again.toXmlString() << tree.toXmlString();
        tree = again;
    }
}

TEST (ParameterAutomator, OlderStatesStillLoad)
{
    SharedTempo tempo (120.0, 4);
    MidiParam p ("Target", Range (0.0f, 1.0f));

    // Written before the automator had keys of its own: "skew" holds the oscillator's fraction,
    // and neither depth nor rate was stored.
    juce::ValueTree old ("Automator");
    old.setProperty ("baseValue", 0.2, nullptr);
    old.setProperty ("enabled", true, nullptr);
    old.setProperty ("phase", 30.0, nullptr);
    old.setProperty ("skew", 0.25, nullptr);
    old.setProperty ("waveType", 2, nullptr);
    old.setProperty ("blepOvertoneDepth", 64.0, nullptr);

    ParameterAutomator a (&p);
    // Set before reading: depth and rate absent from the old tree come back as their defaults (50,
    // 1), not as the value the automator held before.
    a.depth->setValue (80.0f);
    a.readAutomatorState (old);

    EXPECT_TRUE (a.isEnabled());
    EXPECT_NEAR (a.baseValue.load(), 0.2f, 1e-6);
    EXPECT_EQ (a.phase->getValue(), 30.0f);
    // The old fraction 0.25 becomes a skew setting of 25 percent.
    EXPECT_EQ (a.skew->getValue(), 25.0f);
    EXPECT_NEAR (a.oscillator.skew, 0.25f, 1e-6);
    EXPECT_EQ (a.depth->getValue(), 50.0f);
    EXPECT_EQ (a.rate->getValue(), 1.0f);
    EXPECT_EQ (a.oscillator.waveType, 2);

    // An empty tree: disabled, base 0.5, defaults throughout.
    ParameterAutomator b (&p);
    b.setEnabled (true);
    // Enabling first shows that a tree without "enabled" turns the automator off.
    b.readAutomatorState (juce::ValueTree ("Automator"));
    EXPECT_FALSE (b.isEnabled());
    EXPECT_EQ (b.baseValue.load(), 0.5f);
    EXPECT_EQ (b.oscillator.waveType, 0);

    // Damaged numbers stay inside the settings' ranges.
    juce::ValueTree bad ("Automator");
    // Each value is clamped: depth 1e9 → 100, rate −3 → 0.015625, NaN skew → 0, base 7 → 1.
    bad.setProperty ("depth", 1.0e9, nullptr);
    bad.setProperty ("rate", -3.0, nullptr);
    bad.setProperty ("automatorSkew", std::nan (""), nullptr);
    bad.setProperty ("baseValue", 7.0, nullptr);
    ParameterAutomator c (&p);
    c.readAutomatorState (bad);
    EXPECT_EQ (c.depth->getValue(), 100.0f);
    EXPECT_EQ (c.rate->getValue(), 0.015625f);
    EXPECT_EQ (c.skew->getValue(), 0.0f);
    EXPECT_EQ (c.baseValue.load(), 1.0f);
}

TEST (ParameterAutomator, ParameterStateCarriesTheAutomator)
{
    SharedTempo tempo (120.0, 4);
    juce::ValueTree parent ("State");
    {
        MidiParam p ("Mix", Range (0.0f, 100.0f));
        auto* a = p.getAutomator();
        a->depth->setValue (50.0f);
        a->skew->setValue (-20.0f);
        a->setEnabled (true);
        // The parameter writes its automator along with its own state into the parent tree.
        p.writeState (parent);
    }

    MidiParam q ("Mix", Range (0.0f, 100.0f));
    q.readState (parent);
    // Reading the state makes the automator and enables it.
    ASSERT_TRUE (q.isAutomatorActive());
    EXPECT_EQ (q.getExistingAutomator()->skew->getValue(), -20.0f);
    EXPECT_EQ (q.getExistingAutomator()->depth->getValue(), 50.0f);
}

TEST (ParameterAutomator, ProductsMixFollowsTheHostTempoFromAChunk)
{
    // The product restores an automator on "Mix" (depth 50 %, 1 measure, sine) from its chunk and
    // runs it in its block step: at 120 bpm in 4/4 the mix swings around its base at 0.5 Hz.
    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    HostClock clock;
    product->setPlayHead (&clock);
    const double rate = 44100.0;
    const int block = 441;
    product->setPlayConfigDetails (2, 2, rate, block);
    product->prepareToPlay (rate, block);

    juce::MemoryBlock chunk;
    product->getStateInformation (chunk);
    // The chunk is a ValueTree in binary form; editing the "Mix" child and writing it back puts an
    // automator into the restored state.
    auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    auto mix = tree.getOrCreateChildWithName ("Mix", nullptr);
    mix.setProperty ("value", 0.5, nullptr);
    auto automator = mix.getOrCreateChildWithName ("Automator", nullptr);
    automator.setProperty ("enabled", true, nullptr);
    automator.setProperty ("baseValue", 0.5, nullptr);
    automator.setProperty ("waveType", 0, nullptr);
    automator.setProperty ("depth", 50.0, nullptr);
    automator.setProperty ("rate", 1.0, nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    // The test pumps messages and then waits up to 5000 ms for the processor to stop being
    // suspended before it runs blocks.
    product->setStateInformation (out.getData(), (int) out.getDataSize());
    qvtest::pump (30);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! product->isSuspended(); }, 5000));

    // Index 1 is taken as the Mix parameter; the automator check shows the restored state reached
    // it.
    auto* mixParam = product->getParamAt (1);
    ASSERT_NE (mixParam, nullptr);
    ASSERT_TRUE (mixParam->isAutomatorActive());

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<double> mixes;

    for (int k = 0; k < 800; ++k) // 8 seconds
    {
        buffer.clear();
        product->processBlock (buffer, midi);
        // Keeps the host position moving in step with the samples processed.
        clock.ppq += block / rate * 2.0;
        mixes.push_back (product->mixParam.getNormalisedValue());
    }

    const auto [low, high] = std::minmax_element (mixes.begin(), mixes.end());
    // Base 0.5 with depth 50 % swings ±0.25.
    EXPECT_NEAR (*low, 0.25, 0.01);
    EXPECT_NEAR (*high, 0.75, 0.01);

    // The block after k has advanced (k + 1) x 441 samples: against 0.5 + 0.25 sin.
    const double inc = 2.0 * 3.141592653589793 * 0.5 / rate;
    for (size_t k = 0; k < mixes.size(); ++k)
        EXPECT_NEAR (mixes[k], 0.5 + 0.25 * std::sin (0.01 + (double) (k + 1) * block * inc), 2e-3) << k;

    // The host still sees the base.
    EXPECT_NEAR (mixParam->getValue(), 0.5f, 1e-6);
}

TEST (ParameterAutomator, StateReadWhileTheBlockStepRuns)
{
    // The block step keeps running automators while a state job reads them on another thread.
    SharedTempo tempo (120.0, 4, 44100.0);
    MidiParam p ("Target", Range (0.0f, 1.0f));
    auto* a = p.getAutomator();
    // 1/64 of a measure (32 Hz at 120 bpm in 4/4) moves the phase a long way in every block during
    // the reads.
    a->rate->setValue (0.015625f);
    a->setEnabled (true);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        while (! stop.load())
            a->processAutomation (64, nullptr);
    });

    for (int i = 0; i < 400; ++i)
    {
        // Alternating the sample rate makes each read hand the oscillator settings that differ
        // from the last.
        tempo.shared->audioSetup.sampleRate = i % 2 == 0 ? 96000.0 : 44100.0;
        juce::ValueTree state ("Automator");
        state.setProperty ("enabled", true, nullptr);
        state.setProperty ("phase", (double) (i % 360 - 180), nullptr);
        state.setProperty ("waveType", i % 6, nullptr);
        a->readAutomatorState (state);
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (a->isEnabled());
    EXPECT_TRUE (std::isfinite (p.getPlainValue()));
    EXPECT_EQ (a->oscillator.scopeRing.getTotalSize(), 512); // never reallocated under the reader
}

// The automator is made lazily off the audio thread while the audio thread asks for it: what the
// audio thread sees is either nothing or the one whole automator, and two threads making it at
// once end up with the same one.
TEST (ParameterAutomator, MadeOnceAndSeenWholeByTheAudioThread)
{
    SharedTempo tempo (120.0, 4);
    FixedPlayHead playHead;

    for (int round = 0; round < 200; ++round)
    {
        MidiParam p ("Mix", Range (0.0f, 100.0f));
        std::atomic<bool> go { false }, made { false };
        ParameterAutomator* seen[2] = { nullptr, nullptr };
        // Written and read only by the audio thread.
        int activeBlocks = 0;

        std::thread audio ([&]
        {
            // Each thread spins until go, so both getAutomator calls and the audio loop start as
            // close together as possible.
            while (! go.load()) {}
            // Runs until the main thread has finished making and enabling the automator and at
            // least two blocks have run on it, so the loop also sees it while it is being made.
            while (! made.load() || activeBlocks < 2)
            {
                if (p.isAutomatorActive())
                {
                    p.getExistingAutomator()->processAutomation (64, &playHead);
                    ++activeBlocks;
                }
            }
        });

        std::thread other ([&]
        {
            while (! go.load()) {}
            // Races the main thread's getAutomator; both must return the same automator.
            seen[1] = p.getAutomator();
        });

        go = true;
        seen[0] = p.getAutomator();
        seen[0]->setEnabled (true);
        made = true;

        other.join();
        audio.join();
        ASSERT_EQ (seen[0], seen[1]) << "round " << round;
        ASSERT_EQ (p.getExistingAutomator(), seen[0]);
    }
}

} // namespace ParameterAutomatorTestCases
