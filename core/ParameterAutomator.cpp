/*
 * Drives one parameter from a low-frequency oscillator. The control side (listener callbacks,
 * setEnabled and the state reader) turns rate, skew and phase into pending atomics.
 * processAutomation on the audio thread adopts them at the start of each block, advances the
 * oscillator and writes base plus depth times wave into the target. The rate becomes a per-sample
 * phase increment derived from the host tempo and bar length, and it is recomputed whenever the
 * tempo seen by a block changes. writeAutomatorState and readAutomatorState round-trip the
 * settings; the reader takes the enabled flag first but applies it only after every setting is in
 * place.
 */
#include "core/ParameterAutomator.h"
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/ReplyValues.h"

#include <cmath>

namespace
{
    const juce::Identifier idBaseValue ("baseValue");
    const juce::Identifier idEnabled ("enabled");
    const juce::Identifier idPhase ("phase");
    const juce::Identifier idSkew ("skew");
    // The oscillator writes its own "skew" (a fraction) over the automator's, so the automator's
    // percentage, depth and rate have keys of their own.
    const juce::Identifier idAutomatorSkew ("automatorSkew");
    const juce::Identifier idDepth ("depth");
    const juce::Identifier idRate ("rate");

    // Shortest cycle, 1/256 measure; tempoSyncedFrequency returns this value for any shorter or
    // negative measure count.
    constexpr double minimumMeasures = 1.0 / 256.0;
    constexpr float pi = 3.1415927f;

    // Stored settings are kept inside their ranges, whatever a damaged state says.
    void setWithinRange (ParameterValueObject& object, double value)
    {
        // Start and end are ordered with jmin/jmax first, so a range stored high-to-low still
        // clamps; for example, 250 in 0..100 becomes 100.
        const auto& range = object.getFullRange();
        object.setValue (juce::jlimit (juce::jmin (range.start, range.end),
                                       juce::jmax (range.start, range.end),
                                       (float) value));
    }
} // namespace

double tempoSyncedFrequency (double measures, double bpm, double beatsPerBar)
{
    // A zero tempo or bar length falls back to 120 bpm and 4 beats, which keeps the division below
    // finite.
    if (bpm == 0.0)
        bpm = 120.0;

    if (beatsPerBar == 0.0)
        beatsPerBar = 4.0;

    if (measures < minimumMeasures)
        return minimumMeasures;

    // Example: 1 measure at 120 bpm with 4 beats per bar is 120 / (4 * 60) / 1 = 0.5 cycles per
    // second; 0.5 measure at the same tempo gives 1.
    return bpm / (beatsPerBar * 60.0) / measures;
}

//==================================================================================================
ParameterAutomator::ParameterAutomator (MidiParam* t)
    : sharedData (getSharedData())
    , target (t)
    , depth (new ParameterValueObject())
    , rate (new ParameterValueObject())
    , skew (new ParameterValueObject())
    , phase (new ParameterValueObject())
{
    depth->setRange (0.0f, 100.0f);
    depth->setValue (50.0f);
    depth->setUnits ("%");

    // Hertz as its unquantised face, measures (1/64 .. 4, the middle at 0.5) as the one in use.
    rate->setValue (1.0f);
    rate->setUnits ("Hz");
    rate->setCurrentRange (0.1f, 10.0f);
    // This is the proportion of the 1/64..4 span at which 0.5 measure lies, about 0.1216. The skew
    // log(0.5)/log(middle), about 0.33, maps that proportion to 0.5, so 0.5 measure sits at the
    // control's centre.
    const auto middle = (0.5 - 0.015625) / (4.0 - 0.015625);
    rate->setRangeFor (ParameterValueObject::beatKind,
                       juce::NormalisableRange<float> (0.015625f, 4.0f, 0.0f, (float) (std::log (0.5) / std::log (middle))));
    // Mode 5 makes the beat set active with units "meas". The value 1 set above lies inside
    // 1/64..4, so the clamp leaves it at one measure.
    rate->setBeatQuantisation (5);

    skew->setRange (-100.0f, 100.0f);
    skew->setValue (0.0f);
    skew->setUnits ("%");

    phase->setRange (-180.0f, 180.0f);
    phase->setValue (0.0f);
    phase->setUnits (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));

    // Depth is not listened to, because processAutomation reads it directly each block.
    rate->addListener (this);
    skew->addListener (this);
    phase->addListener (this);

    // The base starts at the target's current normalised position, so the wave centres on where
    // the parameter already stands; with no target it is 0.
    baseValue = target != nullptr ? target->getNormalisedValue() : 0.0f;
    oscillator.setWaveType (0);
    enabled = false;
}

ParameterAutomator::~ParameterAutomator()
{
    // Each removal waits for any notification pass still calling this listener, so no callback
    // reaches a destroyed automator.
    rate->removeListener (this);
    skew->removeListener (this);
    phase->removeListener (this);
    // From here on, weak references to this automator read as null.
    masterReference.clear();
}

//==================================================================================================
void ParameterAutomator::updateRate()
{
    // A zero or unset sample rate leaves the previous increment in place.
    const auto sr = sharedData->audioSetup.sampleRate.load();

    if (sr <= 0.0)
        return;

    // Tempo and bar length come from the shared play head, not from the play head passed to
    // processAutomation.
    const auto position = sharedData->playHead.getPositionInfo();
    const auto frequency = (float) tempoSyncedFrequency (rate->getValue(), getHostBpm (position), getBeatsPerBar (position));

    if (! std::isfinite (frequency))
        return;

    // The increment is in radians per sample: at 48000 Hz and 0.5 Hz it is 0.5 * 2π / 48000, about
    // 6.5e-5. It is stored, not applied, because only the audio thread touches the oscillator.
    pendingIncrement.store ((float) (1.0 / sr) * frequency * 6.2831855f);
}

void ParameterAutomator::adoptPendingSettings() noexcept
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // exchange takes each setting once and leaves NaN behind. A value handed over twice before a
    // block is therefore applied once, and the later store wins.
    if (const auto sr = pendingSampleRate.exchange (nan); ! std::isnan (sr))
        if (oscillator.sampleRate != sr)
            oscillator.setSampleRateKeepingScope (sr);

    if (const auto increment = pendingIncrement.exchange (nan); ! std::isnan (increment))
        oscillator.setIncrement (increment);

    if (const auto s = pendingSkew.exchange (nan); ! std::isnan (s))
        oscillator.skew = s;

    if (const auto offset = pendingPhaseOffset.exchange (nan); ! std::isnan (offset))
        oscillator.phaseOffset.setTargetValue (offset);
}

void ParameterAutomator::processAutomation (int numSamples, juce::AudioPlayHead* playHead)
{
    // Without a play head or a reported tempo, the block runs at 120 bpm.
    double tempo = 120.0;

    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                tempo = *bpm;

    // Only a change of tempo recomputes the rate, so steady playback does no extra work per block.
    if (tempo != lastTempo)
    {
        updateRate();
        lastTempo = tempo;
    }

    adoptPendingSettings();
    // The oscillator advances before the target check, so a missing target still moves the phase.
    oscillator.advancePhase (numSamples);

    if (target == nullptr || target->getValueObject() == nullptr)
        return;

    const double wave = oscillator.waveformValue (oscillator.skewPhase (oscillator.wavePhase));
    // Example: base 0.5, depth 50 and a wave at its peak of 1 give 0.5 + 0.5 * 0.5 = 0.75; the sum
    // is clamped to 0..1.
    double v = juce::jlimit (0.0, 1.0, (double) baseValue.load() + (depth->getValue() / 100.0) * (wave * 0.5));

    // The position is mapped linearly below, so undo the target's skew here.
    const auto s = target->getFullRange().skew;

    // v^(1/skew) is the proportion the skewed range gives for normalised v; with skew 0.5, v = 0.5
    // becomes 0.25. Zero is left as is.
    if (s != 1.0f && v != 0.0)
        v = juce::jlimit (0.0, 1.0, std::pow (v, 1.0 / s));

    // Compared in the target's units: where the linear mapping puts the position.
    const auto& current = target->getCurrentRange();
    const auto x = current.start + (current.end - current.start) * (float) v;

    // The target is set only when the mapped position moves, so a flat stretch of the wave does
    // not call it every block.
    if (x != target->getPlainValue())
        target->setFromAutomator ((float) v);
}

void ParameterAutomator::setEnabled (bool shouldBeEnabled)
{
    // Repeating the current state does nothing and sends no change message.
    if (enabled.load() == shouldBeEnabled)
        return;

    enabled = shouldBeEnabled;

    // Enabling recomputes the increment, since the tempo or sample rate may have changed while it
    // was off.
    if (shouldBeEnabled)
        updateRate();

    sendChangeMessage();
}

void ParameterAutomator::setBaseValue (float newBase)
{
    if (baseValue.load() != newBase)
        baseValue.exchange (newBase);
}

void ParameterAutomator::valueObjectChanged (ParameterValueObject* source)
{
    if (source == rate.get())
    {
        updateRate();
    }
    else if (source == skew.get())
    {
        // The oscillator takes skew as a fraction, so 50% becomes 0.5.
        pendingSkew.store (skew->getValue() / 100.0f);
    }
    else if (source == phase.get())
    {
        // The automator may be advancing on the audio thread right now (a state is read while
        // the block step runs): the oscillator takes both at its next block.
        pendingSampleRate.store ((float) sharedData->audioSetup.sampleRate.load());
        // Degrees become radians here: 90 becomes π/2, about 1.571.
        pendingPhaseOffset.store (phase->getValue() / 180.0f * pi);
    }
}

//==================================================================================================
void ParameterAutomator::writeAutomatorState (juce::ValueTree tree)
{
    tree.setProperty (idBaseValue, (double) baseValue.load(), nullptr);
    // A state without a target never records the automator as enabled.
    tree.setProperty (idEnabled, target != nullptr && enabled.load(), nullptr);
    tree.setProperty (idPhase, (double) phase->getValue(), nullptr);
    tree.setProperty (idSkew, (double) skew->getValue(), nullptr);

    // Replaces "skew" with the oscillator's own fraction, as the oscillator takes it at its next
    // block.
    oscillator.writeOscillatorState (tree);
    tree.setProperty (idSkew, (double) (skew->getValue() / 100.0f), nullptr);
    // The phase is stored in radians under "phaseAngleTarget", the same value valueObjectChanged
    // hands to the oscillator.
    tree.setProperty ("phaseAngleTarget", (double) (phase->getValue() / 180.0f * pi), nullptr);

    // The percentage goes under a key of its own, which readAutomatorState prefers over "skew".
    tree.setProperty (idAutomatorSkew, (double) skew->getValue(), nullptr);
    tree.setProperty (idDepth, (double) depth->getValue(), nullptr);
    tree.setProperty (idRate, (double) rate->getValue(), nullptr);
}

void ParameterAutomator::readAutomatorState (juce::ValueTree tree)
{
    // The flag is read first but applied last, so enabling runs updateRate with the restored rate
    // already in place.
    const bool e = tree.getProperty (idEnabled, false);
    // A missing base reads as 0.5, and any stored base is clamped to 0..1.
    setBaseValue (juce::jlimit (0.0f, 1.0f, (float) replyNumber (tree, idBaseValue, 0.5)));
    setWithinRange (*phase, replyNumber (tree, idPhase, 0.0));

    // States written before the automator had a key of its own hold, under "skew", the
    // oscillator's fraction, which is the automator's percentage / 100.
    const auto skewPercent = tree.hasProperty (idAutomatorSkew) ? replyNumber (tree, idAutomatorSkew, 0.0)
                                                                : replyNumber (tree, idSkew, 0.0) * 100.0;
    // Example: an older state holding skew 0.3 restores as 30%.
    setWithinRange (*skew, skewPercent);

    oscillator.readOscillatorState (tree);

    setWithinRange (*depth, replyNumber (tree, idDepth, 50.0));
    // A missing rate defaults to one measure per cycle.
    setWithinRange (*rate, replyNumber (tree, idRate, 1.0));

    setEnabled (e);
    // This runs even when setEnabled returned early, since the rate may be new while the enabled
    // flag is unchanged.
    updateRate();
    // Skew is handed over directly because setValue sends no notification when the restored skew
    // equals the current one, so the listener path may not have run.
    pendingSkew.store (skew->getValue() / 100.0f);
    // The message is sent unconditionally, so watchers see the new settings even when the enabled
    // flag did not change.
    sendChangeMessage();
}
