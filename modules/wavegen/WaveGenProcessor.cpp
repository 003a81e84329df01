/*
 * Renders one oscillator into a two-channel work buffer each block and copies it over the host
 * buffer, which replaces the input audio. Parameter changes arrive through parameterValueChanged,
 * which writes the oscillator's settings fields. For rate, tone and pitch changes, updateFrequency
 * then converts the rate parameter, in whatever units it currently has, into radians per sample.
 * When the transport starts, alignToHostPosition skips the phase forward to match the bar
 * position. nextModulationValue lets the same oscillator serve as a value source. Unit switches
 * and change messages happen on the message thread and are posted when requested from elsewhere.
 */
#include "modules/wavegen/WaveGenProcessor.h"
#include "core/MySharedData.h"
#include "core/ParameterAutomator.h"
#include "ui/editor/LFOUI.h"

#include <cmath>

namespace
{
    const juce::Identifier stateChildType ("WaveGenProcessor");

    const juce::String unitsMeasures ("meas");
    const juce::String unitsHz ("Hz");
    const juce::String unitsSemitones ("semis");

    MidiParam* makeParameter (juce::OwnedArray<MidiParam>& params, const juce::String& name)
    {
        return params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
    }
} // namespace

WaveGenProcessor::WaveGenProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = 9;
    enabledParam.setPlainValue (1.0f);
    wasPlaying = false;
    // prepare sizes this buffer again to the host block size, and renderOscillator resizes it to
    // each block's length.
    workBuffer.setSize (2, 1024);
    workBuffer.clear();

    // Mode 0 selects the band-limited path, which reads the shared residual tables, so they are
    // built before the first render.
    oscillator.mode = 0;
    BlepOscillator::buildBlepTables();

    // "Freq": hertz 0.1 .. 10 unquantised, or 1/64 .. 2 measures with half a measure at mid travel.
    auto* freq = makeParameter (params, "Freq");
    freq->setUnits (unitsHz);
    freq->setRange (0.1f, 10.0f);
    freq->setSkew (0.5);
    freq->setPlainValue (1.0f);
    freq->setDefaultValue (0.5f);
    // Checking mid travel: (0.5 − 0.015625) / (2 − 0.015625) = 0.24409449, and that proportion
    // raised to this skew is 0.5, so the midpoint of the control reads half a measure.
    freq->setRangeFor (ParameterValueObject::beatKind,
                       juce::NormalisableRange<float> (0.015625f, 2.0f, 0.0f, (float) (std::log (0.5) / std::log (0.24409449))));
    freq->setUnits (unitsMeasures);

    auto* amp = makeParameter (params, "Amp");
    amp->setUnits ("%");
    amp->setValueObjectRange (0.0f, 100.0f);
    amp->setRange (0.0f, 100.0f);
    amp->setPlainValue (100.0f);
    amp->setDefaultValue (1.0f);

    auto* warp = makeParameter (params, "Warp");
    warp->setName ("Skew");
    warp->setUnits ("%");
    warp->setValueObjectRange (-100.0f, 100.0f);
    warp->setRange (-100.0f, 100.0f);
    warp->setPlainValue (0.0f);
    warp->setDefaultValue (0.5f);

    auto* phase = makeParameter (params, "Phase");
    phase->setUnits (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
    phase->setRange (-180.0f, 180.0f);
    phase->getValueObject()->integerOnly = true;
    phase->setPlainValue (0.0f);
    phase->setDefaultValue (0.5f);

    auto* tone = makeParameter (params, "Tone");
    tone->setRange (0.0f, 24.0f);
    tone->getValueObject()->integerOnly = true;
    tone->setPlainValue (0.0f);
    tone->setDefaultValue (0.0f);

    // Starts at the lower end of its range; the oscillator's own depth stays until this changes.
    auto* toneDepth = makeParameter (params, "Tone Depth");
    toneDepth->setRange (4.0f, 128.0f);
    toneDepth->setSkew (0.5);
    toneDepth->getValueObject()->integerOnly = true;
    toneDepth->setDefaultValue (0.5f);

    auto* pitchOffset = makeParameter (params, "Pitch Offset");
    pitchOffset->setUnits (unitsSemitones);
    pitchOffset->setRange (-24.0f, 24.0f);
    pitchOffset->getValueObject()->integerOnly = true;
    pitchOffset->setPlainValue (0.0f);
    pitchOffset->setDefaultValue (0.5f);

    // Waveform 0 is the sine.
    oscillator.setWaveType (0);

    loadsDefaultPreset = false;
    postConstruct();

    lastTempo = 0.0;
    lastGain = 0.0;
}

WaveGenProcessor::~WaveGenProcessor()
{
    // Jobs still running may reach this class's members: they end before the members go.
    stopThreadsBeforeDestruction();
}

//==================================================================================================
void WaveGenProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
}

void WaveGenProcessor::prepare (double sampleRate, int blockSize)
{
    // The buffer is reallocated only when the block size changes, and this is a place where
    // allocation is allowed.
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != blockSize)
        workBuffer.setSize (2, blockSize);

    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // setSampleRate also resizes the scope ring, which the header allows only where nothing
    // renders, as here. setMaximumBlockSize makes room so rendering never allocates for blocks up
    // to this size.
    oscillator.setSampleRate ((float) sampleRate);
    oscillator.setMaximumBlockSize (blockSize);
}

void WaveGenProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();

    renderOscillator (n);

    // copyFrom overwrites the host data, so the input audio is replaced. Only channels present in
    // both buffers are written, which is at most two.
    for (int c = 0; c < juce::jmin (buffer.getNumChannels(), workBuffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, workBuffer, c, 0, n);
}

std::unique_ptr<juce::Component> WaveGenProcessor::createProcessorPanel()
{
    return std::make_unique<LFOUI> (this);
}

juce::AudioProcessorEditor* WaveGenProcessor::createEditor()
{
    // The module's panel is an editor itself: no editor shell around it.
    return new LFOUI (this);
}

std::unique_ptr<WaveGeneratorGraph> WaveGenProcessor::createGraph()
{
    // The graph keeps a raw pointer to this processor's oscillator, so the graph must not outlive
    // the processor.
    auto graph = std::make_unique<WaveGeneratorGraph> (&oscillator);
    graph->xParam = params[freqIndex];
    graph->yParam = params[ampIndex];
    return graph;
}

//==================================================================================================
void WaveGenProcessor::addSubStates (juce::ValueTree tree)
{
    // No undo manager is used. The oscillator's state lives in its own child of the module's tree.
    oscillator.writeOscillatorState (tree.getOrCreateChildWithName (stateChildType, nullptr));
}

void WaveGenProcessor::restoreSubStates (juce::ValueTree tree)
{
    // If the tree has no such child, an empty one is created and then read as the oscillator
    // state.
    oscillator.readOscillatorState (tree.getOrCreateChildWithName (stateChildType, nullptr));
    sendModuleChange();
}

void WaveGenProcessor::sendModuleChange()
{
    // Off the message thread the change message is posted instead of sent, and ChangePoster sends
    // it later.
    if (PostedWorkTarget::isMessageThread())
        sendChangeMessage();
    else
        changePoster.postWork();
}

//==================================================================================================
double WaveGenProcessor::currentSampleRate() const
{
    return sharedData->audioSetup.sampleRate;
}

ParameterValueObject::UnitKind WaveGenProcessor::unitKindOf (int parameterIndex) noexcept
{
    auto* p = getParamAt (parameterIndex);
    auto* vo = p != nullptr ? p->getValueObject() : nullptr;
    // A missing parameter or value object counts as other units, which updateFrequency treats as
    // unknown.
    return vo != nullptr ? vo->getUnitKind() : ParameterValueObject::UnitKind::other;
}

void WaveGenProcessor::switchUnknownUnitsToMeasures()
{
    auto* freq = getParamAt (freqIndex);
    // Only the other kind is switched; a known unit kind is left as it is.
    if (freq == nullptr || unitKindOf (freqIndex) != ParameterValueObject::UnitKind::other)
        return;

    // Unknown units: read the rate as measures from now on, starting at mid travel.
    freq->setUnits (unitsMeasures);
    freq->setValueQuantised (0.5f, false, 0.0);
}

void WaveGenProcessor::ChangePoster::performPostedWork()
{
    // exchange clears the flag as it reads it, so several posts that follow one detection switch
    // the units only once.
    if (owner.unknownUnitsSeen.exchange (false))
        owner.switchUnknownUnitsToMeasures();
    owner.sendChangeMessage();
}

void WaveGenProcessor::parameterValueChanged (int parameterIndex, float)
{
    // Without a play head the change is not applied to the oscillator, and no change message is
    // sent.
    if (getPlayHead() == nullptr)
        return;

    auto* p = getParamAt (parameterIndex);
    const auto v = p != nullptr ? p->getPlainValue() : 0.0f;

    switch (parameterIndex)
    {
        case freqIndex:
            updateFrequency();
            break;

        case warpIndex:
            // The plain range −100 .. 100 percent becomes a skew of −1 .. 1.
            oscillator.skew = v / 100.0f;
            break;

        case phaseIndex:
            // This converts degrees to radians, so −180 .. 180 becomes −pi .. pi. The smoothed
            // offset moves toward the new value gradually.
            oscillator.phaseOffset.setTargetValue (v / 180.0f * 3.1415927f);
            break;

        case toneIndex:
            oscillator.hardSync = true;
            oscillator.setToneOffset (v);
            updateFrequency();
            break;

        case toneDepthIndex:
            // A parameter without a value object sets the depth to 0.
            oscillator.overtoneDepth = p != nullptr && p->getValueObject() != nullptr ? v : 0.0f;
            break;

        case pitchOffsetIndex:
        {
            // The tone keeps its interval above the master; the next update applies the ratios.
            const auto c = std::log2 (oscillator.toneRatio);
            const auto d = std::log2 (oscillator.masterRatio);
            // Example: a tone ratio of 2 (c = 1 octave), a master ratio of 1 (d = 0) and v = 12
            // give a master ratio of 2 and a tone ratio of 2^(1 − 0 + 1) = 4, still one octave
            // above the master.
            oscillator.masterRatio = std::pow (2.0f, v / 12.0f);
            oscillator.toneRatio = std::pow (2.0f, (12.0f * c - 12.0f * d + v) / 12.0f);
            break;
        }

        // Amplitude is read every block in renderOscillator, so nothing is stored here.
        case ampIndex:
        default:
            break;
    }

    sendModuleChange();
}

void WaveGenProcessor::updateFrequency()
{
    const auto sr = currentSampleRate();

    // With no sample rate or no play head, the increments keep their last values.
    if (sr == 0.0 || getPlayHead() == nullptr)
        return;

    auto* freq = getParamAt (freqIndex);
    const double v = freq != nullptr ? freq->getPlainValue() : 0.0;
    const auto position = sharedData->playHead.getPositionInfo();
    double f = 0.0;

    using UnitKind = ParameterValueObject::UnitKind;

    switch (unitKindOf (freqIndex))
    {
        case UnitKind::measures:
            // Tempo and beats per bar are read from the shared play head on every call, so a tempo
            // change takes effect at the next update.
            f = tempoSyncedFrequency (v, getHostBpm (position), getBeatsPerBar (position));
            break;

        case UnitKind::hertz:
            f = v;
            break;

        case UnitKind::seconds:
            // v = 0 gives infinity here, which the limit below caps at 20000 Hz. The milliseconds
            // case behaves the same way.
            f = 1.0 / v;
            break;

        case UnitKind::milliseconds:
            f = 1000.0 / v;
            break;

        case UnitKind::semitones:
        {
            const auto& range = freq->getCurrentRange();
            // A range that starts at or below 0 and ends at or below 24 is read as semitones above
            // note 60. For example, v = 12 gives note 72 and 440 x 2^(3/12) ≈ 523.25 Hz. Any other
            // range is read as note numbers.
            const auto note = range.start <= 0.0f && range.end <= 24.0f ? (int) v + 60 : (int) v;
            f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            break;
        }

        case UnitKind::decibels:
        case UnitKind::other:
        default:
            // Half a measure this time; the units become measures on the control side.
            f = tempoSyncedFrequency (0.5, getHostBpm (position), getBeatsPerBar (position));
            // On the audio thread the unit switch is left to the message thread: the flag is set,
            // and the posted work calls switchUnknownUnitsToMeasures there.
            if (PostedWorkTarget::isMessageThread())
            {
                switchUnknownUnitsToMeasures();
            }
            else
            {
                unknownUnitsSeen = true;
                changePoster.postWork();
            }
            break;
    }

    // A NaN rate leaves all three increments unchanged.
    if (std::isnan (f))
        return;

    // The rate is clamped to 0.001 .. 20000 Hz and then converted to radians per sample. For
    // example, 1 Hz at a 48000 Hz sample rate gives 2 pi / 48000 ≈ 0.000131.
    const auto inc = (float) (1.0 / sr) * (float) juce::jlimit (0.001, 20000.0, f) * juce::MathConstants<float>::twoPi;
    oscillator.toneIncrement = inc * oscillator.toneRatio;
    oscillator.masterIncrement = inc * oscillator.masterRatio;
    // The frequency multiplier is read at its current smoothed value, not at its target.
    oscillator.actualIncrement = oscillator.toneIncrement * oscillator.frequencyMultiplier.getCurrentValue();
}

//==================================================================================================
void WaveGenProcessor::renderOscillator (int n)
{
    // The rate is recomputed every block, so tempo changes take effect without any parameter
    // change.
    updateFrequency();

    const auto position = sharedData->playHead.getPositionInfo();
    // Storing the tempo here stops nextModulationValue from recomputing the rate for a tempo that
    // is already applied.
    lastTempo = getHostBpm (position);

    const bool playing = position.getIsPlaying();

    if (playing != wasPlaying)
    {
        // Only the start of playback realigns the phase; stopping only records the new state.
        if (playing)
            alignToHostPosition (juce::AudioPlayHead::PositionInfo (position));

        wasPlaying = playing;
    }

    // The room prepare made serves every block up to its size, whatever came before; the buffer is
    // cleared below, so nothing needs keeping.
    if (workBuffer.getNumSamples() != n)
        workBuffer.setSize (2, n, false, false, true);

    // renderBlock adds into the buffer, so the buffer has to start silent.
    workBuffer.clear();
    oscillator.renderBlock (workBuffer, n);

    auto* amp = getParamAt (ampIndex);
    double g = 1.0;

    if (amp != nullptr && unitKindOf (ampIndex) == ParameterValueObject::UnitKind::decibels)
    {
        const double v = amp->getPlainValue();
        // Converts decibels to gain: −6 dB gives 10^(−0.3) ≈ 0.501, and −100 dB or lower gives
        // silence. Positive decibel values are capped at 1 by the limit below.
        g = v > -100.0 ? std::pow (10.0, v * 0.05) : 0.0;
    }
    else if (amp != nullptr)
    {
        g = amp->getNormalisedValue();
    }

    g = juce::jlimit (0.0, 1.0, g);
    // The gain ramps from the previous block's value, so gain changes are not abrupt. lastGain
    // starts at 0, so the first block fades in.
    workBuffer.applyGainRamp (0, n, (float) lastGain, (float) g);
    lastGain = g;
}

void WaveGenProcessor::alignToHostPosition (const juce::AudioPlayHead::PositionInfo& position)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    auto* freq = getParamAt (freqIndex);

    if (! position.getIsPlaying() || freq == nullptr || unitKindOf (freqIndex) != ParameterValueObject::UnitKind::measures)
        return;

    // Without a time signature the bar is taken as two beats, both for its length in quarter
    // notes and for its length in beats, so the two agree.
    const auto signature = position.getTimeSignature();
    // The numerator is limited to 2 .. 20 for the bar length in beats, matching barFraction. The
    // sample count below uses the numerator as given.
    const int barBeats = signature.hasValue() ? juce::jlimit (2, 20, signature->numerator) : 2;
    const int numerator = signature.hasValue() ? signature->numerator : barBeats;

    const auto r = barFraction (position);
    const auto bpm = position.getBpm().orFallback (120.0);

    // Samples since the bar start: at 48000 Hz, four beats, 120 bpm and r = 0.5 this is 48000 x
    // 240 / 120 x 0.5 = 48000. A missing tempo counts as 120 bpm.
    const float s = r == 0.0 ? 0.0f
                             : (float) currentSampleRate() * (float) (numerator * 60) / (float) bpm * (float) r;

    // The offset and the phase may both be negative: the distance forward is wrapped into
    // 0 .. 2 pi as a whole.
    const auto target = std::fmod (s * oscillator.toneIncrement + oscillator.phaseOffset.getTargetValue(), twoPi);
    auto d = std::fmod (target - std::fmod (oscillator.wavePhase, twoPi), twoPi);

    if (d < 0.0f)
        d += twoPi;
    // Adding 2 pi to a tiny negative remainder can round to exactly 2 pi; this step keeps d below
    // 2 pi.
    if (d >= twoPi)
        d -= twoPi;

    // The forward distance becomes a sample count at the master increment, capped at 15000
    // samples, which advancePhase then skips.
    const auto k = juce::jmin (15000.0f, d / oscillator.masterIncrement);

    if (std::isfinite (k))
        oscillator.advancePhase ((int) k);
}

double WaveGenProcessor::barFraction (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    if (! position.hasValue())
        return 0.0;

    const auto signature = position->getTimeSignature();
    const int barBeats = signature.hasValue() ? juce::jlimit (2, 20, signature->numerator) : 2;

    // A tempo of exactly 0 gives a fraction of 0; a missing tempo does not.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0.0;

    const auto q = position->getPpqPosition().orFallback (0.0);
    // The position into the bar as a fraction, counted in quarter notes: ppq 9 with four beats
    // gives fmod(9, 4) / 4 = 0.25. A negative position gives a negative remainder, and the
    // function returns 0 for it.
    const auto r = std::fmod (q, (double) barBeats) / barBeats;
    return r < 0.0 || r >= 1.0 ? 0.0 : r;
}

double WaveGenProcessor::nextModulationValue (int n)
{
    const auto tempo = getHostBpm (sharedData->playHead.getPositionInfo());

    // The rate is recomputed only when the tempo changes. Changes to the rate parameter reach the
    // increments through parameterValueChanged.
    if (tempo != lastTempo)
    {
        updateFrequency();
        lastTempo = tempo;
    }

    oscillator.advancePhase (n);
    // Returns the waveform value at the skewed, wrapped phase; for the random waveform each call
    // is one step.
    return oscillator.waveformValue (oscillator.skewPhase (oscillator.wavePhase));
}
