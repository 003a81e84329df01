// How one parameter writes itself into a state tree and reads itself back.

#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/Constants.h"
#include "core/ParameterAutomator.h"
#include "core/ReplyValues.h"

#include <cmath>

namespace
{
    // Each range set's current bounds have their own pair of keys, so a load restores all three
    // whichever set is active.
    const juce::Identifier unqMin ("UnQ_Prop_CurrentRange_min");
    const juce::Identifier unqMax ("UnQ_Prop_CurrentRange_max");
    const juce::Identifier beatMin ("Beat_Prop_CurrentRange_min");
    const juce::Identifier beatMax ("Beat_Prop_CurrentRange_max");
    const juce::Identifier pitchMin ("Pitch_Prop_CurrentRange_min");
    const juce::Identifier pitchMax ("Pitch_Prop_CurrentRange_max");
    const juce::Identifier unitsId ("units");
    // QIndex holds the beat mode and pitch_QIndex the pitch mask.
    const juce::Identifier qIndexId ("QIndex");
    const juce::Identifier pitchQIndexId ("pitch_QIndex");
    const juce::Identifier valueId ("value");
    const juce::Identifier automatorId ("Automator");
    const juce::Identifier invertedId ("inverted");

    bool shouldStop()
    {
        // Returns true when the loading thread has been asked to exit; readState checks it between
        // steps and returns, leaving the rest unread.
        return juce::Thread::currentThreadShouldExit();
    }

    float readFloat (const juce::ValueTree& t, const juce::Identifier& id, float fallback)
    {
        return (float) replyNumber (t, id, fallback);
    }
} // namespace

juce::Identifier MidiParam::getStateId() const
{
    // An invalid or empty identifier is written and read under "invalid".
    return identifier.isValid() && identifier.toString().isNotEmpty() ? identifier : juce::Identifier ("invalid");
}

void MidiParam::writeState (juce::ValueTree parent)
{
    applyPendingValue (true);

    // The child is created only if absent, so repeated saves update one child rather than adding
    // more.
    auto child = parent.getOrCreateChildWithName (getStateId(), nullptr);
    auto* vo = valueObject.get();

    if (vo != nullptr)
    {
        child.setProperty (unqMin, (double) vo->unquantisedSet.currentRange.start, nullptr);
        child.setProperty (unqMax, (double) vo->unquantisedSet.currentRange.end, nullptr);
        child.setProperty (beatMin, (double) vo->beatSet.currentRange.start, nullptr);
        child.setProperty (beatMax, (double) vo->beatSet.currentRange.end, nullptr);
        child.setProperty (pitchMin, (double) vo->pitchSet.currentRange.start, nullptr);
        child.setProperty (pitchMax, (double) vo->pitchSet.currentRange.end, nullptr);
        child.setProperty (unitsId, vo->getUnits(), nullptr);
        child.setProperty (qIndexId, vo->beatMode, nullptr);
        child.setProperty (pitchQIndexId, vo->pitchMask, nullptr);
    }

    const bool automated = isAutomatorActive();
    auto* existingAutomator = getExistingAutomator();
    // With the automator active, the saved value is its normalised 0..1 base, not the moving
    // value; readState puts it back into the base in the same case.
    const double value = automated ? (double) existingAutomator->baseValue.load()
                                   : (vo != nullptr ? (double) vo->getValue() : 0.0);
    child.setProperty (valueId, value, nullptr);

    if (automated)
    {
        existingAutomator->writeAutomatorState (child.getOrCreateChildWithName (automatorId, nullptr));
    }
    else
    {
        // A stale Automator child is dropped, so a later readState finds none and switches any
        // automator off.
        auto old = child.getChildWithName (automatorId);
        if (old.isValid())
            child.removeChild (old, nullptr);
    }
}

void MidiParam::readState (juce::ValueTree parent)
{
    applyPendingValue (false);
    sendChangeMessage();

    if (shouldStop())
        return;

    // A parent without this parameter's child gets an empty one, which then takes the no-value
    // path below.
    auto child = parent.getOrCreateChildWithName (getStateId(), nullptr);
    {
        const juce::ScopedLock sl (stateLock);
        // The copy is taken under stateLock, so readers of paramState never see a half-updated
        // tree.
        paramState = child.createCopy();
    }

    if (! child.hasProperty (valueId))
    {
        // Off first, so that the reset reaches the value rather than the automator's base.
        if (auto* a = getExistingAutomator())
            a->setEnabled (false);
        // A value already awaiting a restore is not overwritten by the default.
        if (! valueObject->isRestorePending())
            resetToDefault();
        return;
    }

    setEngaged (true);

    if (shouldStop())
        return;

    auto* vo = valueObject.get();

    // Save mode 2 reads only the value and the automator; ranges, quantisation and units are left
    // as they are.
    if (saveMode != 2)
    {
        auto& unq = vo->unquantisedSet;
        float lo = readFloat (child, unqMin, unq.fullRange.start);
        float hi = readFloat (child, unqMax, unq.fullRange.end);
        // Only the unquantised bounds are clamped to the full range: a stored max of 150 in 0..100
        // becomes 100. Beat and pitch bounds are taken as stored.
        if (lo < unq.fullRange.start)
            lo = unq.fullRange.start;
        if (hi > unq.fullRange.end)
            hi = unq.fullRange.end;
        unq.currentRange.start = lo;
        unq.currentRange.end = hi;

        vo->beatSet.currentRange.start = readFloat (child, beatMin, vo->beatSet.fullRange.start);
        vo->beatSet.currentRange.end = readFloat (child, beatMax, vo->beatSet.fullRange.end);
        vo->pitchSet.currentRange.start = readFloat (child, pitchMin, vo->pitchSet.fullRange.start);
        vo->pitchSet.currentRange.end = readFloat (child, pitchMax, vo->pitchSet.fullRange.end);

        const int qIndex = replyInt (child, qIndexId, 0);
        const int pitchQIndex = replyInt (child, pitchQIndexId, 1);

        // Percentages and mixes never take a rhythmic grid from a state, and a value object
        // without a beat or pitch range takes neither quantisation (a damaged or foreign state
        // would switch a plain parameter to a range it does not have).
        const int beatMode = (vo->getUnits() == "%" || getDisplayName().contains ("Mix")) ? 0 : qIndex;
        if (vo->beatSet.defined && beatMode != vo->beatMode)
            vo->setBeatQuantisation (beatMode);

        if (vo->pitchSet.defined && pitchQIndex != vo->pitchMask)
            setPitchScale (pitchQIndex);

        const auto units = child.getProperty (unitsId, vo->getUnits()).toString();
        if (units != vo->getUnits())
            setUnits (units);

        // A reversed, empty or NaN unquantised range falls back to the full range, since the
        // comparison is false in each case.
        if (! (unq.currentRange.start < unq.currentRange.end))
            vo->resetCurrentRange();
    }

    const auto automatorState = child.getChildWithName (automatorId);
    // With an Automator child, its settings are read first, so isAutomatorActive below reflects
    // the state's enabled flag; without one, any existing automator is switched off.
    if (automatorState.isValid())
        getAutomator()->readAutomatorState (automatorState);
    else if (auto* a = getExistingAutomator())
        a->setEnabled (false);

    const double value = replyDouble (child.getProperty (valueId), 0.0);

    if (isAutomatorActive())
    {
        // The stored value here is the normalised base that writeState wrote; NaN or infinity
        // becomes 0.
        getExistingAutomator()->setBaseValue (juce::jlimit (0.0f, 1.0f, std::isfinite (value) ? (float) value : 0.0f));
    }
    else if (! vo->isRestorePending())
    {
        // A stored value outside the range (a damaged or foreign file) is kept inside it.
        const auto& full = vo->getFullRange();
        const float lo = juce::jmin (full.start, full.end);
        const float hi = juce::jmax (full.start, full.end);
        // Example: 12 in a range of 10..0 is clamped to 10, because the bounds are ordered with
        // jmin/jmax; NaN becomes 0.
        vo->setValue (std::isfinite (value) ? juce::jlimit (lo, hi, (float) value) : 0.0f);
    }

    notifyHost();
    sendChangeMessage();
}

void MidiParam::takeRestoredValue (const juce::ValueTree& parent, bool hostRestored)
{
    auto* vo = valueObject.get();
    if (vo == nullptr)
        return;

    const auto child = parent.getChildWithName (getStateId());

    // A running automator in the state decides the value itself once its job has read it.
    const auto automatorState = child.getChildWithName (automatorId);
    if (automatorState.isValid() && (bool) automatorState.getProperty ("enabled", false))
    {
        vo->clearRestoredMark();
        return;
    }

    const auto& full = vo->getFullRange();
    const float lo = juce::jmin (full.start, full.end);
    const float hi = juce::jmax (full.start, full.end);
    float plain;

    if (child.hasProperty (valueId))
    {
        const auto v = replyDouble (child.getProperty (valueId), 0.0);
        // A stored plain value is clamped into the full range; NaN or infinity becomes 0.
        plain = std::isfinite (v) ? juce::jlimit (lo, hi, (float) v) : 0.0f;
    }
    else
    {
        const auto n = getDefaultValue();
        // Without a stored value the default proportion is used, flipped when inverted: a default
        // of 0.25 on an inverted parameter becomes 0.75 before conversion to plain units.
        plain = full.snapToLegalValue (full.convertFrom0to1 (inverted ? 1.0f - n : n));
    }

    // The value is snapped and normalised once, so the automator base and pendingValue get the
    // same position as the value object.
    const auto normalised = full.convertTo0to1 (full.snapToLegalValue (plain));

    if (auto* a = getExistingAutomator(); a != nullptr && a->isEnabled())
        a->baseValue.store (normalised);
    // pendingValue is replaced only when it holds something other than -1, so no pending value is
    // created here.
    if (pendingValue.load() != -1.0f)
        pendingValue.store (normalised);

    // The value is stored without notifying now; listeners hear of it through the async update on
    // the message thread.
    vo->setValueTellingLater (plain);
    vo->markRestored();

    // A host reads the values it restored as soon as its restore returns: it knows them.
    if (hostRestored)
        hostKnownValue = getValue();
}

void MidiParam::saveParamState (juce::ValueTree settings)
{
    auto child = settings.getOrCreateChildWithName (getStateId(), nullptr);
    // The inverted flag is saved in every save mode.
    child.setProperty (invertedId, inverted, nullptr);

    // Only modes 1 and 2 write the value state; mode 2 is also the one whose ranges readState
    // skips.
    if (saveMode == 1 || saveMode == 2)
        writeState (child);
}

void MidiParam::loadParamState (juce::ValueTree settings)
{
    auto child = settings.getOrCreateChildWithName (getStateId(), nullptr);
    // Mappings and the inverted flag load in every save mode, the value state only in modes 1 and
    // 2.
    loadMappings (child);
    inverted = (bool) child.getProperty (invertedId, false);

    if (saveMode == 1 || saveMode == 2)
        readState (child);
}
