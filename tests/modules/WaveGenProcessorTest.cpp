// The wave generator module: parameters, rate by units, gain, host alignment and state.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "TestSupport.h"
#include "core/MySharedData.h"
#include "modules/wavegen/WaveGenProcessor.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace WaveGenProcessorTestCases
{

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double sr = 48000.0;

    struct NullPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    };

    NullPlayHead hostPlayHead;

    // The module reads tempo, bar and transport from the shared play head, and the rate from the
    // shared audio set-up; both are put back afterwards.
    struct SharedHost
    {
        SharedHost (double bpm = 120.0, int numerator = 4)
        {
            oldRate = shared->audioSetup.sampleRate;
            oldPosition = shared->playHead.getPositionInfo();
            shared->audioSetup.sampleRate = sr;
            position ([&] (auto& p) {
                p.setBpm (bpm);
                p.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
                p.setIsPlaying (false);
                p.setPpqPosition (0.0);
            });
        }

        ~SharedHost()
        {
            shared->audioSetup.sampleRate = oldRate;
            shared->playHead.setPositionInfo (oldPosition);
        }

        // Changes the shared position in place.
        template <typename Change>
        void position (Change&& change) { shared->playHead.update (change); }

        std::shared_ptr<MySharedData> shared = getSharedData();
        double oldRate = 44100.0;
        juce::AudioPlayHead::PositionInfo oldPosition;
    };

    std::unique_ptr<WaveGenProcessor> makeModule (bool withPlayHead = true, int block = 480)
    {
        auto w = std::make_unique<WaveGenProcessor>();
        if (withPlayHead)
            w->setPlayHead (&hostPlayHead);
        w->setPlayConfigDetails (2, 2, sr, block);
        w->prepareToPlay (sr, block);
        return w;
    }

    juce::AudioBuffer<float> runBlock (WaveGenProcessor& w, int n = 480)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.3f, n); // input is discarded
        juce::MidiBuffer midi;
        w.process (buffer, midi);
        return buffer;
    }

    double frequencyOf (const WaveGenProcessor& w)
    {
        return w.oscillator.toneIncrement / w.oscillator.toneRatio * sr / twoPi;
    }

    // Frequency of a signal from its upward zero crossings, located by interpolation.
    double measuredFrequency (const std::vector<float>& x)
    {
        std::vector<double> crossings;
        for (size_t i = 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                crossings.push_back ((double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]));

        if (crossings.size() < 2)
            return 0.0;
        return sr * (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
    }
} // namespace

TEST (WaveGenProcessor, ParametersAsTheHostSeesThem)
{
    SharedHost host;
    auto w = makeModule();

    EXPECT_EQ (w->getName(), "LFO");
    EXPECT_EQ (w->pluginId, 9);
    EXPECT_EQ (w->oscillator.mode, 0);
    EXPECT_EQ (w->oscillator.waveType, 0);
    EXPECT_FALSE (w->loadsDefaultPreset);

    const auto& registered = w->getParameters();
    ASSERT_EQ (registered.size(), 7);

    struct Expected
    {
        const char* id;
        const char* name;
        const char* units;
        float lo, hi, value;
        bool integer;
    };

    const Expected expected[] = {
        { "Freq", "Freq", "meas", 0.1f, 10.0f, 1.0f, false },
        { "Amp", "Amp", "%", 0.0f, 100.0f, 100.0f, false },
        { "Warp", "Skew", "%", -100.0f, 100.0f, 0.0f, false },
        { "Phase", "Phase", "\xc2\xb0", -180.0f, 180.0f, 0.0f, true },
        { "Tone", "Tone", "", 0.0f, 24.0f, 0.0f, true },
        { "ToneDepth", "Tone Depth", "", 4.0f, 128.0f, 4.0f, true },
        { "PitchOffset", "Pitch Offset", "semis", -24.0f, 24.0f, 0.0f, true },
    };

    for (int i = 0; i < 7; ++i)
    {
        const auto& e = expected[i];
        auto* p = w->getParamAt (i);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getStateId().toString(), e.id) << i;
        EXPECT_EQ (p->getName (100), e.name) << i;
        EXPECT_EQ (p->getUnits(), juce::String (juce::CharPointer_UTF8 (e.units))) << i;
        EXPECT_EQ (p->getFullRange().start, e.lo) << i;
        EXPECT_EQ (p->getFullRange().end, e.hi) << i;
        EXPECT_NEAR (p->getPlainValue(), e.value, 1e-5) << i;
        EXPECT_EQ (p->getValueObject()->integerOnly, e.integer) << i;
    }

    // "Freq" measures: 1/64 .. 2 with half a measure at mid travel.
    const auto& beats = w->getParamAt (0)->getValueObject()->beatSet;
    EXPECT_TRUE (beats.defined);
    EXPECT_NEAR (beats.fullRange.convertFrom0to1 (0.5f), 0.5f, 1e-4);
    EXPECT_EQ (beats.fullRange.start, 0.015625f);
    EXPECT_EQ (beats.fullRange.end, 2.0f);
}

TEST (WaveGenProcessor, SilentAndUnchangedUntilAPlayHeadIsSet)
{
    SharedHost host;
    auto w = makeModule (false);

    w->getParamAt (WaveGenProcessor::warpIndex)->setPlainValue (50.0f);
    w->parameterValueChanged (WaveGenProcessor::warpIndex, 0.0f);
    EXPECT_EQ (w->oscillator.skew, 0.0f);

    const auto out = runBlock (*w);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (w->oscillator.toneIncrement, 0.0f);

    // With a play head the frequency follows every block; "Warp" needs a change of its own.
    w->setPlayHead (&hostPlayHead);
    runBlock (*w);
    EXPECT_NEAR (frequencyOf (*w), 0.5, 1e-6); // 1 measure at 120 bpm, 4/4
    EXPECT_EQ (w->oscillator.skew, 0.0f);

    w->getParamAt (WaveGenProcessor::warpIndex)->setPlainValue (-30.0f);
    w->parameterValueChanged (WaveGenProcessor::warpIndex, 0.0f);
    EXPECT_NEAR (w->oscillator.skew, -0.3f, 1e-6);
}

TEST (WaveGenProcessor, FrequencyFollowsTheUnitsOfFreq)
{
    struct Case
    {
        const char* units;
        float lo, hi, value;
        double bpm, hz;
    };

    for (auto c : { Case { "Hz", 0.1f, 10.0f, 1.0f, 120.0, 1.0 },
                    Case { "meas", 0.1f, 10.0f, 0.5f, 120.0, 1.0 },
                    Case { "meas", 0.1f, 10.0f, 0.5f, 60.0, 0.5 },
                    Case { "sec", 0.1f, 10.0f, 2.0f, 120.0, 0.5 },
                    Case { "ms", 1.0f, 1000.0f, 250.0f, 120.0, 4.0 },
                    Case { "semis", 0.0f, 24.0f, 9.0f, 120.0, 440.0 },
                    Case { "semis", 0.0f, 127.0f, 69.0f, 120.0, 440.0 },
                    Case { "Hz", 0.1f, 50000.0f, 40000.0f, 120.0, 20000.0 } })
    {
        SharedHost host (c.bpm);
        auto w = makeModule();
        auto* freq = w->getParamAt (WaveGenProcessor::freqIndex);
        freq->setRange (c.lo, c.hi);
        freq->getValueObject()->setUnits (c.units);
        freq->setPlainValue (c.value);
        w->updateFrequency();

        EXPECT_NEAR (frequencyOf (*w), c.hz, c.hz * 1e-5) << c.units << " " << c.value;
        EXPECT_NEAR (w->oscillator.toneIncrement, twoPi * c.hz / sr, 1e-6);
    }

    // Unknown units switch to measures at mid travel and play half a measure.
    SharedHost host;
    auto w = makeModule();
    auto* freq = w->getParamAt (WaveGenProcessor::freqIndex);
    freq->getValueObject()->setUnits ("furlongs");
    w->updateFrequency();
    EXPECT_EQ (freq->getUnits(), "meas");
    EXPECT_NEAR (frequencyOf (*w), 1.0, 1e-5);

    // Without a play head the units stay as they are; the rate is half a measure meanwhile, and
    // the switch comes with the play head.
    auto bare = makeModule (false);
    auto* bareFreq = bare->getParamAt (WaveGenProcessor::freqIndex);
    bareFreq->getValueObject()->setUnits ("furlongs");
    EXPECT_EQ (bareFreq->getUnits(), "furlongs");
    bare->setPlayHead (&hostPlayHead);
    runBlock (*bare);
    EXPECT_NEAR (frequencyOf (*bare), 1.0, 1e-5);
    qvtest::deliverPosted();
    EXPECT_EQ (bareFreq->getUnits(), "meas");
}

// The audio path never reads the units' text, which the control side replaces at will: it reads
// the kind the value objects publish. Units swapped on a control thread while blocks render, then
// the last ones are what the next block uses.
TEST (WaveGenProcessor, UnitsChangedOnAControlThreadReachTheAudioPathAsPublished)
{
    SharedHost host;
    auto w = makeModule();
    auto* freq = w->getParamAt (WaveGenProcessor::freqIndex);
    auto* amp = w->getParamAt (WaveGenProcessor::ampIndex);
    freq->setPlainValue (0.5f);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 480);
        juce::MidiBuffer midi;
        while (running.load())
        {
            w->renderOscillator (480);
            ++blocks;
        }
    });

    const char* freqUnits[] = { "Hz", "meas", "sec", "ms" };
    const char* ampUnits[] = { "%", "dB" };
    for (int k = 0; k < 4000; ++k)
    {
        freq->getValueObject()->setUnits (freqUnits[k % 4]);
        amp->getValueObject()->setUnits (ampUnits[(k / 4) % 2]);
    }
    while (blocks.load() < 10)
        std::this_thread::yield();
    running = false;
    audio.join();

    // Last: "ms" and "dB". 0.5 ms a cycle is 2 kHz; "Amp" 100 read as dB is clamped to a gain of 1.
    w->updateFrequency();
    EXPECT_NEAR (frequencyOf (*w), 2000.0, 2000.0 * 1e-5);
    w->renderOscillator (480);
    EXPECT_EQ (w->lastGain, 1.0);
}

// Units change without the value changing (no listener hears of it): through the units setter,
// the quantisation setters, and the auto filter's mirror of "Freq". The next block plays them.
TEST (WaveGenProcessor, AChangeOfUnitsAloneReachesTheNextBlock)
{
    SharedHost host (120.0, 4);
    auto w = makeModule();
    auto* freq = w->getParamAt (WaveGenProcessor::freqIndex);
    auto* vo = freq->getValueObject();
    vo->setUnits ("Hz");
    vo->setValue (1.0f);
    runBlock (*w);
    ASSERT_NEAR (frequencyOf (*w), 1.0, 1e-5);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        double hz; // 1.0 read by the units in force afterwards, at 120 bpm in 4/4
    };

    const Step steps[] = {
        { "beat grid on", [&] { vo->setBeatQuantisation (5); }, 0.5 },
        { "beat grid off keeps measures", [&] { vo->setBeatQuantisation (0); }, 0.5 },
        { "back to hertz", [&] { vo->setUnits ("Hz"); }, 1.0 },
        { "cycle length", [&] { freq->setUnits ("sec"); }, 1.0 },
        { "cycle in ms", [&] { vo->setUnits ("ms"); }, 1000.0 },
        { "through the mirror", [&] { MidiParam mirror ("LFO Freq", freq); mirror.setUnits ("meas"); }, 0.5 },
    };

    for (const auto& step : steps)
    {
        step.change();
        ASSERT_EQ (freq->getPlainValue(), 1.0f) << step.what;
        runBlock (*w);
        EXPECT_NEAR (frequencyOf (*w), step.hz, step.hz * 1e-5) << step.what;
    }

    // A scale's semitones: note 1 of the 0 .. 24 range is C#4.
    vo->setRangeFor (ParameterValueObject::pitchKind, { 0.0f, 24.0f });
    vo->setPitchScale (4095);
    runBlock (*w);
    const double cSharp = 440.0 * std::pow (2.0, (61 - 69) / 12.0);
    EXPECT_NEAR (frequencyOf (*w), cSharp, cSharp * 1e-5);

    // "Amp" read as decibels from the next block on: -6 dB.
    auto* ampVo = w->getParamAt (WaveGenProcessor::ampIndex)->getValueObject();
    ampVo->setValue (-6.0f);
    ampVo->setUnits ("dB");
    runBlock (*w);
    EXPECT_NEAR (w->lastGain, std::pow (10.0, -6.0 / 20.0), 1e-9);
}

TEST (WaveGenProcessor, TempoChangeReachesTheNextBlock)
{
    SharedHost host;
    auto w = makeModule();
    w->getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (0.5f);
    runBlock (*w);
    EXPECT_NEAR (frequencyOf (*w), 1.0, 1e-5);

    host.position ([&] (auto& p) { p.setBpm (60.0); });
    runBlock (*w);
    EXPECT_NEAR (frequencyOf (*w), 0.5, 1e-5);
    EXPECT_EQ (w->lastTempo, 60.0);
}

TEST (WaveGenProcessor, ToneAndPitchOffsetKeepTheirInterval)
{
    SharedHost host;
    auto w = makeModule();

    w->getParamAt (WaveGenProcessor::toneIndex)->setPlainValue (12.0f);
    w->parameterValueChanged (WaveGenProcessor::toneIndex, 0.0f);
    EXPECT_TRUE (w->oscillator.hardSync);
    EXPECT_NEAR (w->oscillator.toneRatio, 2.0f, 1e-5);
    EXPECT_NEAR (w->oscillator.toneIncrement, 2.0f * w->oscillator.masterIncrement, 1e-9);

    w->getParamAt (WaveGenProcessor::pitchOffsetIndex)->setPlainValue (12.0f);
    w->parameterValueChanged (WaveGenProcessor::pitchOffsetIndex, 0.0f);
    EXPECT_NEAR (w->oscillator.masterRatio, 2.0f, 1e-5);
    EXPECT_NEAR (w->oscillator.toneRatio, 4.0f, 1e-5);

    w->getParamAt (WaveGenProcessor::toneDepthIndex)->setPlainValue (32.0f);
    w->parameterValueChanged (WaveGenProcessor::toneDepthIndex, 0.0f);
    EXPECT_EQ (w->oscillator.overtoneDepth, 32.0f);

    w->getParamAt (WaveGenProcessor::phaseIndex)->setPlainValue (90.0f);
    w->parameterValueChanged (WaveGenProcessor::phaseIndex, 0.0f);
    EXPECT_NEAR (w->oscillator.phaseOffset.getTargetValue(), 3.1415927f / 2.0f, 1e-6);
}

TEST (WaveGenProcessor, RendersOneHertzAtHalfAMeasure)
{
    SharedHost host;
    auto w = makeModule();
    w->getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (0.5f);

    std::vector<float> left, right;
    for (int block = 0; block < 400; ++block) // 4 seconds
    {
        const auto out = runBlock (*w);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + 480);
        right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + 480);
    }

    EXPECT_NEAR (measuredFrequency (left), 1.0, 1e-3);

    // A sine at -3 dB on each side (centre pan), at full "Amp".
    const auto peak = *std::max_element (left.begin() + 48000, left.end());
    EXPECT_NEAR (peak, 0.70794578f, 2e-3);
    EXPECT_EQ (left, right);
}

TEST (WaveGenProcessor, AmpRampsOverTheNextBlock)
{
    SharedHost host;
    auto w = makeModule();
    w->getParamAt (WaveGenProcessor::freqIndex)->setUnits ("Hz");
    w->getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (5.0f);

    runBlock (*w);
    runBlock (*w);
    EXPECT_EQ (w->lastGain, 1.0);

    w->getParamAt (WaveGenProcessor::ampIndex)->setPlainValue (50.0f);
    const auto out = runBlock (*w);
    const auto* rendered = w->oscillator.getRenderBuffer();

    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (out.getSample (0, i), rendered[i] * 0.70794578f * (1.0f - 0.5f * i / 480.0f), 1e-5) << i;

    EXPECT_EQ (w->lastGain, 0.5);
}

TEST (WaveGenProcessor, TransportStartAlignsThePhaseToTheBar)
{
    // 1/8 measure at 120 bpm in 4/4 is 4 Hz: 12,000 samples a cycle. Starting at quarter note
    // 1.3, 31,200 samples into the bar, a cycle begun at the bar's start stands at 0.6 of a cycle.
    SharedHost host;
    auto w = makeModule();
    w->getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (0.125f);
    runBlock (*w);

    host.position ([&] (auto& p) { p.setIsPlaying (true); });
    host.position ([&] (auto& p) { p.setPpqPosition (1.3); });
    runBlock (*w);

    const double inc = twoPi * 4.0 / sr;
    EXPECT_NEAR (w->oscillator.wavePhase, std::fmod (0.6 * twoPi + 480 * inc, twoPi), 1e-3);

    // Playing on does not move it again.
    runBlock (*w);
    EXPECT_NEAR (w->oscillator.wavePhase, std::fmod (0.6 * twoPi + 960 * inc, twoPi), 1e-3);

    // A "Phase" offset shifts where the bar's cycle stands: stop, set a quarter cycle of offset,
    // let it ramp in, start again at the same place.
    host.position ([&] (auto& p) { p.setIsPlaying (false); });
    runBlock (*w);
    w->getParamAt (WaveGenProcessor::phaseIndex)->setPlainValue (90.0f);
    w->parameterValueChanged (WaveGenProcessor::phaseIndex, 0.0f);
    for (int i = 0; i < 10; ++i)
        runBlock (*w);
    host.position ([&] (auto& p) { p.setIsPlaying (true); });
    runBlock (*w);
    EXPECT_NEAR (w->oscillator.wavePhase, std::fmod ((0.6 + 0.25) * twoPi + 480 * inc, twoPi), 1e-3);
}

// The distance to the bar's phase is wrapped whole: negative "Phase" offsets and phases standing
// anywhere land on the bar's phase (4 Hz here, so the move is always less than a cycle).
TEST (WaveGenProcessor, TransportStartAlignsWithAnyOffsetAndPhase)
{
    struct Case { float offsetDegrees, phase; double ppq; };
    for (auto c : { Case { 0.0f, 1.0f, 1.3 }, Case { -170.0f, 6.0f, 0.1 }, Case { -170.0f, -2.5f, 0.1 },
                    Case { -90.0f, 0.2f, 3.9 }, Case { 120.0f, 6.2f, 2.0 }, Case { -180.0f, 3.0f, 0.0 } })
    {
        SharedHost host;
        auto w = makeModule();
        w->getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (0.125f); // 4 Hz
        w->getParamAt (WaveGenProcessor::phaseIndex)->setPlainValue (c.offsetDegrees);
        w->parameterValueChanged (WaveGenProcessor::phaseIndex, 0.0f);
        for (int i = 0; i < 10; ++i)
            runBlock (*w); // the offset ramps in
        w->oscillator.wavePhase = c.phase;

        host.position ([&] (auto& p) { p.setIsPlaying (true); });
        host.position ([&] (auto& p) { p.setPpqPosition (c.ppq); });
        runBlock (*w);

        const double inc = twoPi * 4.0 / sr;
        const double samplesIntoBar = sr * (4 * 60) / 120.0 * (std::fmod (c.ppq, 4.0) / 4.0);
        const double expected = samplesIntoBar * inc + c.offsetDegrees / 180.0 * 3.14159265358979 + 480 * inc;
        const double difference = std::remainder (w->oscillator.wavePhase - expected, twoPi);
        EXPECT_NEAR (difference, 0.0, 1e-3) << c.offsetDegrees << " deg, phase " << c.phase << ", ppq " << c.ppq;
    }
}

TEST (WaveGenProcessor, AlignmentMovesAtMost15000SamplesAndOnlyInMeasures)
{
    // 1 Hz (half a measure), starting at quarter note 1: the target is half a cycle on, further
    // than 15,000 samples from where the phase stands.
    {
        SharedHost host;
        auto w = makeModule();
        w->getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (0.5f);
        runBlock (*w);
        const double before = w->oscillator.wavePhase;

        host.position ([&] (auto& p) { p.setIsPlaying (true); });
        host.position ([&] (auto& p) { p.setPpqPosition (1.0); });
        runBlock (*w);
        const double inc = twoPi / sr;
        EXPECT_NEAR (w->oscillator.wavePhase, before + (15000 + 480) * inc, 1e-3);
    }

    {
        SharedHost host;
        auto w = makeModule();
        auto* freq = w->getParamAt (WaveGenProcessor::freqIndex);
        freq->setUnits ("Hz");
        freq->setPlainValue (8.0f);
        runBlock (*w);
        const double before = w->oscillator.wavePhase;

        host.position ([&] (auto& p) { p.setIsPlaying (true); });
        host.position ([&] (auto& p) { p.setPpqPosition (1.3); });
        runBlock (*w);
        EXPECT_NEAR (w->oscillator.wavePhase, std::fmod (before + 480 * twoPi * 8.0 / sr, twoPi), 1e-3);
    }
}

TEST (WaveGenProcessor, BarFraction)
{
    using Position = juce::AudioPlayHead::PositionInfo;

    auto at = [] (double ppq, int numerator, double bpm) {
        Position p;
        p.setPpqPosition (ppq);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
        p.setBpm (bpm);
        return juce::Optional<Position> (p);
    };

    EXPECT_EQ (WaveGenProcessor::barFraction ({}), 0.0);
    EXPECT_NEAR (WaveGenProcessor::barFraction (at (2.0, 4, 120.0)), 0.5, 1e-12);
    EXPECT_NEAR (WaveGenProcessor::barFraction (at (7.5, 3, 120.0)), 0.5, 1e-12);
    EXPECT_NEAR (WaveGenProcessor::barFraction (at (45.0, 40, 120.0)), 0.25, 1e-12); // numerator limited to 20
    EXPECT_EQ (WaveGenProcessor::barFraction (at (2.0, 4, 0.0)), 0.0);
    EXPECT_EQ (WaveGenProcessor::barFraction (at (-1.0, 4, 120.0)), 0.0);
}

TEST (WaveGenProcessor, StateKeepsTheOscillatorInItsChild)
{
    SharedHost host;
    auto w = makeModule();
    w->oscillator.setWaveType (2);
    w->oscillator.masterRatio = 1.5f;
    w->oscillator.setToneOffset (7.0f);
    w->oscillator.overtoneDepth = 20.0f;

    juce::ValueTree tree ("WaveGen");
    w->addSubStates (tree);
    const auto child = tree.getChildWithName ("WaveGenProcessor");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child["waveType"], 2);

    auto other = makeModule();
    other->restoreSubStates (tree);
    EXPECT_EQ (other->oscillator.waveType, 2);
    EXPECT_EQ (other->oscillator.masterRatio, 1.5f);
    EXPECT_NEAR (other->oscillator.getToneOffset(), 7.0f, 1e-4);
    EXPECT_EQ (other->oscillator.overtoneDepth, 20.0f);

    // A tree without the child gains an empty one; the oscillator takes the defaults.
    juce::ValueTree bare ("WaveGen");
    other->restoreSubStates (bare);
    EXPECT_TRUE (bare.getChildWithName ("WaveGenProcessor").isValid());
    EXPECT_EQ (other->oscillator.waveType, 0);
    EXPECT_EQ (other->oscillator.masterRatio, 1.0f);
    EXPECT_EQ (other->oscillator.overtoneDepth, 64.0f);
    EXPECT_EQ (other->oscillator.toneRatio, 1.0f);
}

TEST (WaveGenProcessor, WholeStateRoundTripsThroughTheHostChunk)
{
    SharedHost host;
    auto w = makeModule();
    w->oscillator.setWaveType (4);
    w->getParamAt (WaveGenProcessor::ampIndex)->setPlainValue (40.0f);
    w->getParamAt (WaveGenProcessor::toneIndex)->setPlainValue (5.0f);

    juce::MemoryBlock chunk;
    w->getStateInformation (chunk);

    auto other = makeModule();
    other->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return other->oscillator.waveType == 4 && ! other->isSuspended(); }, 5000));
    EXPECT_EQ (other->getParamAt (WaveGenProcessor::ampIndex)->getPlainValue(), 40.0f);
    EXPECT_EQ (other->getParamAt (WaveGenProcessor::toneIndex)->getPlainValue(), 5.0f);
}

// Rendered as an audio module, blocks of any length up to the prepared size take no new memory,
// whatever length came before.
TEST (WaveGenProcessor, AnyBlockLengthWithinThePreparedSizeAllocatesNothing)
{
    if (! qvtest::allocationsAreCounted())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    SharedHost host;
    auto w = makeModule (true, 512);
    w->getParamAt (WaveGenProcessor::freqIndex)->setPlainValue (0.25f);

    juce::AudioBuffer<float> storage (2, 512);
    juce::MidiBuffer midi;
    long allocations = 0;
    float peak = 0.0f;
    for (int round = 0; round < 3; ++round)
        for (int n : { 64, 512, 1, 300, 511, 128, 512, 7 })
        {
            juce::AudioBuffer<float> b (storage.getArrayOfWritePointers(), 2, n);
            const qvtest::ScopedAllocationCount count;
            w->process (b, midi);
            allocations += count.count();
            peak = std::max (peak, b.getMagnitude (0, n));
        }
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (peak, 0.1f); // it rendered
}

} // namespace WaveGenProcessorTestCases
