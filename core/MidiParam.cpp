/*
 * A host-facing parameter that can also learn MIDI; its value lives in a ParameterValueObject that
 * linked and mirror parameters share. Values from the host, MIDI, an automator or a pending ramp
 * are quantised in normalised space and then stored as the automator's base value, as the pending
 * value, or as the value object's plain value. Work due on the message thread is gathered as flag
 * bits and run together in performPostedWork. That work covers gestures, state-tree writes, owner
 * and host notifications, and change messages. Host notifications pass through callHost, are held
 * when it refuses them, and are skipped when hostKnownValue shows the host already has the value.
 * ObjectWithParamArray owns a growable list of parameters with named index groups, and
 * buildParameterMenu lists them.
 */
#include "core/MidiParam.h"
#include "core/Quantisers.h"
#include "core/MySharedData.h"
#include "core/Constants.h"
#include "core/ParameterAutomator.h"
#include "core/ReplyValues.h"

#include <cmath>

namespace
{
    // Key of the value property that writeStateValue keeps in paramState.
    const juce::Identifier valuePropertyId ("value");
    // Used as the version of every ParameterID this file builds.
    constexpr int versionHint = 828;

    // Falls back to "invalid" so the mirror's ParameterID text is never empty, whether the source
    // is null or has an empty identifier.
    juce::String mirrorId (MidiParam* source)
    {
        const auto id = source != nullptr ? source->getIdentifier().toString() : juce::String();
        return id.isEmpty() ? juce::String ("invalid") : id;
    }

    juce::String mirrorName (MidiParam* source)
    {
        return source != nullptr ? source->getDisplayName() : juce::String ("none");
    }

    // Two normalised values a host cannot tell apart: a rounding step of a skewed range is no
    // change worth an edit (the host would replay it, maybe after a newer value of its own).
    bool sameForHost (float a, float b) noexcept
    {
        // Example: 0.5 and 0.5000005 count as the same value, so no notification is sent for the
        // difference.
        return std::abs (a - b) <= 1.0e-6f;
    }

    float clamp01 (float x) noexcept
    {
        // jlimit lets NaN through, because both of its comparisons are false, so NaN is mapped to
        // 0 here first.
        return std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
    }
} // namespace

//==============================================================================
MidiParam::MidiParam (const juce::String& name, juce::NormalisableRange<float> range)
    : juce::RangedAudioParameter (juce::ParameterID (name, versionHint), name)
    , sharedData (getSharedData())
    , valueObject (new ParameterValueObject())
{
    // The range goes to a fresh value object as the range for the unquantised kind.
    valueObject->setRangeFor (ParameterValueObject::unquantisedKind, range);
    setIdentifier (name);
    attachToValueObject();
}

// With a source, this parameter shares the source's value object, so both parameters see one
// value.
MidiParam::MidiParam (const juce::String& name, MidiParam* source)
    : juce::RangedAudioParameter (juce::ParameterID (name, versionHint), name)
    , sharedData (getSharedData())
    , valueObject (source != nullptr ? source->valueObject : ParameterValueObject::Ptr (new ParameterValueObject()))
{
    // An empty name with a source keeps the source's identifier, so both parameters use the same
    // child in state trees.
    if (name.isNotEmpty() || source == nullptr)
        setIdentifier (name);
    else
        setIdentifier (source->getIdentifier().toString());

    if (source != nullptr)
        saveMode = source->saveMode;

    attachToValueObject();
    // With copyName set, this copies the source's label and display name; the value object is
    // already shared, so it is not replaced. A null source gets a fresh value object and the name
    // "none".
    linkToParameter (source, true);
}

MidiParam::MidiParam (MidiParam* source)
    : juce::RangedAudioParameter (juce::ParameterID (mirrorId (source), versionHint), mirrorName (source))
    , sharedData (getSharedData())
    , valueObject (source != nullptr ? source->valueObject : ParameterValueObject::Ptr (new ParameterValueObject()))
{
    // A mirror is the source under another roof: same learner identifier (so the same child in
    // state trees and settings files), same JUCE parameter ID, same save mode.
    if (source != nullptr)
    {
        // The Identifier is copied as it stands instead of being passed through setIdentifier.
        identifier = source->getIdentifier();
        saveMode = source->saveMode;
    }

    attachToValueObject();
    linkToParameter (source, true);
}

// Posted work and the timer stop first, so no callback runs on a half-destroyed parameter. Weak
// references are cleared next, and listeners are removed before the value object is let go.
MidiParam::~MidiParam()
{
    stopPostedWork();
    stopTimer();
    masterReference.clear();
    detachFromValueObject();
    valueObject = nullptr;
    // The pointer becomes null before the automator is deleted, so a later load of the pointer
    // finds nothing rather than freed memory.
    delete automator.exchange (nullptr);
}

// Listens to the object itself and to its gesture and engaged values; valueChanged tells the two
// values apart.
void MidiParam::attachToValueObject()
{
    if (valueObject == nullptr)
        return;

    valueObject->addListener (this);
    valueObject->gesture.addListener (this);
    valueObject->engaged.addListener (this);
}

void MidiParam::detachFromValueObject()
{
    if (valueObject == nullptr)
        return;

    valueObject->removeListener (this);
    valueObject->gesture.removeListener (this);
    valueObject->engaged.removeListener (this);
}

//==============================================================================
void MidiParam::post (int flags) noexcept
{
    // Flags already set: the pass that takes them has not run yet (it clears them all at once)
    // and takes these with them, so only the first post of a batch marks the parameter.
    if (postedFlags.fetch_or (flags) == 0)
        postWork();
}

// The learner's posted work runs first. The order of the flag handlers keeps one batch coherent:
// the gesture begins, then the state and value notifications follow, and the gesture ends last. A
// MIDI move made on the audio thread therefore reaches the host inside its gesture.
void MidiParam::performPostedWork()
{
    MidiLearner::performPostedWork();

    // Taking every flag at once means a post made during this pass finds zero in post and queues a
    // new pass.
    const int flags = postedFlags.exchange (0);

    if ((flags & postBeginGesture) != 0)
        beginGesture();
    if ((flags & postStateValue) != 0)
        writeStateValue();
    deliverValueNotifications (flags);
    if ((flags & postChangeMessage) != 0)
        sendChangeMessage();
    if ((flags & postGestureStarted) != 0)
        beginHostGesture();
    if ((flags & postGestureEnded) != 0)
        endHostGesture();
    if ((flags & postEndGesture) != 0)
        endGesture();
}

// The owner is told for either flag, and the host only for postHostNotify, after the owner.
void MidiParam::deliverValueNotifications (int flags)
{
    if ((flags & (postHostNotify | postOwnerNotify)) != 0)
        tellOwnerOfValue();
    if ((flags & postHostNotify) != 0)
        tellHostOfValue();
}

// Off the message thread the change message is folded into the next posted pass.
void MidiParam::announceChange()
{
    if (isMessageThread())
        sendChangeMessage();
    else
        post (postChangeMessage);
}

// Always posted, even on the message thread, so several value changes in one batch reach the host
// once.
void MidiParam::notifyHost()
{
    post (postHostNotify);
}

// An automator made before the owner was set is counted into the new tally here; getAutomator
// counts those made later.
void MidiParam::setOwner (juce::AudioProcessorParameter::Listener* listener, HostGate* gate,
                          std::atomic<int>* tally) noexcept
{
    owner = listener;
    hostGate = gate;
    automatorTally = tally;
    if (tally != nullptr && getExistingAutomator() != nullptr)
        tally->fetch_add (1);
    // Sent later, a construction-time value would race a value the host sets meanwhile and could
    // reach it as an edit after that value.
    hostKnownValue = getValue();
    // A notification held for a previous owner is dropped.
    hostNotificationHeld = false;
}

// Null when the owner is a listener but not an AudioProcessor.
juce::AudioProcessor* MidiParam::getOwningProcessor() const noexcept
{
    return dynamic_cast<juce::AudioProcessor*> (owner.load());
}

// The owner is cleared before the work stops, so a posted pass or a timer tick that still runs
// finds no owner to tell.
void MidiParam::detachFromOwner()
{
    detached = true;
    owner = nullptr;
    automatorTally = nullptr;
    stopPostedWork();
    stopTimer();
}

void MidiParam::tellOwnerOfValue()
{
    // An index of -1 means the parameter is not registered with a processor, so there is no index
    // to report.
    if (auto* o = owner.load(); o != nullptr && getParameterIndex() != -1)
        o->parameterValueChanged (getParameterIndex(), getValue());
}

void MidiParam::tellOwnerOfGesture (bool starting)
{
    if (auto* o = owner.load(); o != nullptr && getParameterIndex() != -1)
        o->parameterGestureChanged (getParameterIndex(), starting);
}

// JUCE's gesture broadcast reaches the host; the owner is told directly.
void MidiParam::beginHostGesture()
{
    // The owner hears of the gesture directly and first; the host hears of it through callHost.
    tellOwnerOfGesture (true);
    callHost ([this] { beginChangeGesture(); });
}

void MidiParam::endHostGesture()
{
    // The owner hears first here too, mirroring beginHostGesture.
    tellOwnerOfGesture (false);
    callHost ([this] { endChangeGesture(); });
}

// exchange clears the flag, so a held notification is delivered only once.
void MidiParam::deliverHeldHostNotification()
{
    if (hostNotificationHeld.exchange (false))
        tellHostOfValue();
}

void MidiParam::tellHostOfValue()
{
    // A host takes what it is told for an edit and sends it back as automation: a value it holds
    // already (its own, or one it restored) is not told again.
    // The value is read inside the gate, which a host restore holds while it sets its values: what
    // is sent is never older than the host's own restore.
    float v = 0.0f;
    bool sent = false;
    // Trace: the host knows 0.5 and the value is now 0.7, so 0.7 is sent and becomes
    // hostKnownValue. If the value were 0.5000004, nothing would be sent.
    const bool passed = callHost ([this, &v, &sent] {
        v = getValue();
        if (sameForHost (v, hostKnownValue.load()))
            return;
        sendValueChangedMessageToListeners (v);
        hostKnownValue = v;
        sent = true;
    });

    if (! passed)
    {
        // When callHost reports failure, the notification is kept for deliverHeldHostNotification
        // instead of being lost.
        hostNotificationHeld = true;
        return;
    }

    // The host may have set another value while it was being told this one, and now holds the
    // older one: it is told the newer one too.
    if (sent && getValue() != v)
        post (postHostNotify);
}

void MidiParam::writeStateValue()
{
    // stateLock guards paramState. A parameter with no valid state tree writes nothing.
    const juce::ScopedLock sl (stateLock);
    if (paramState.isValid())
    {
        const juce::var v ((double) getValue());
        // The property is written only when it differs, so a repeated value does not wake the
        // tree's listeners.
        if (paramState.getProperty (valuePropertyId) != v)
            paramState.setProperty (valuePropertyId, v, nullptr);
    }
}

//==============================================================================
float MidiParam::quantisePlain (float x) const
{
    // Beat quantisation takes precedence over pitch; a pitch mask of 1 leaves the value as it is.
    if (valueObject->beatMode != 0)
        return (float) quantiseBeat (x, valueObject->beatMode);
    if (valueObject->pitchMask != 1)
        return (float) quantisePitch (valueObject->pitchSet.rootNote, valueObject->pitchMask, x);
    return x;
}

// Trace with a linear full range of 0..10 and no step, and a current range of 2..8: v = 0.1 gives
// plain 1, is confined to 2, and returns 0.2. With integerOnly set, plain 3.7 becomes 3.
float MidiParam::quantiseNormalised (float v) const
{
    const auto& full = valueObject->getFullRange();
    const auto& current = valueObject->getCurrentRange();

    float x = full.snapToLegalValue (full.convertFrom0to1 (clamp01 (v)));

    // Confine to the current range (which may be reversed or empty after a bad state).
    const float lo = juce::jmin (current.start, current.end);
    const float hi = juce::jmax (current.start, current.end);
    // The current range's snap is applied only when that range has a step.
    x = juce::jlimit (lo, hi, current.interval > 0.0f ? current.snapToLegalValue (x) : x);

    x = quantisePlain (x);
    x = full.snapToLegalValue (x);

    // trunc rounds toward zero, so -2.5 becomes -2 rather than -3.
    if (valueObject->integerOnly)
        x = std::trunc (x);

    return full.convertTo0to1 (full.snapToLegalValue (x));
}

void MidiParam::setValueQuantised (float v, bool notify, double time)
{
    if (valueObject == nullptr)
        return;

    // timerCallback measures the quiet time since this stamp before it ends a host gesture.
    lastChangeTime = juce::Time::getMillisecondCounter();

    // Inversion applies to the incoming normalised value before quantising.
    if (inverted)
        v = 1.0f - v;

    const float n = quantiseNormalised (v);

    // Only one destination is written. An active automator gets the value as its base, a pending
    // ramp (pending is not -1) gets it as its target, and otherwise the value object gets the
    // plain value.
    if (isAutomatorActive())
    {
        auto* a = getExistingAutomator();
        if (a->baseValue.load() != n)
            a->baseValue.exchange (n);
    }
    else if (pendingValue.load() != -1.0f)
    {
        if (pendingValue.load() != n)
            pendingValue = n;
    }
    else
    {
        const auto& full = valueObject->getFullRange();
        const float x = full.snapToLegalValue (full.convertFrom0to1 (clamp01 (n)));
        valueObject->setValue (x);

        // Recorded points carry the caller's time; setValue and resetToDefault pass 0.
        if (valueObject->recordPoints)
            valueObject->addPoint (x, time);
    }

    // The state tree is written only on the message thread; elsewhere the write is posted.
    if (isMessageThread())
        writeStateValue();
    else
        post (postStateValue);

    if (notify)
    {
        // While an automator drives the parameter, the host is not told of base-value changes.
        if (! isAutomatorActive())
            notifyHost();
        announceChange();
    }
}

void MidiParam::setPlainValue (float plain)
{
    // A plain value equal to the stored one changes nothing and sends no notification.
    if (valueObject == nullptr || plain == valueObject->getValue())
        return;

    // A plain value means the same on an inverted parameter: pre-invert so the setter's inversion
    // lands on it.
    const auto& full = valueObject->getFullRange();
    const float n = full.convertTo0to1 (full.snapToLegalValue (plain));
    // Trace, inverted, range 0..10, plain 3: n = 0.3 and 0.7 is passed; the setter flips it back
    // to 0.3, which is plain 3.
    setValueQuantised (inverted ? 1.0f - n : n, true, 0.0);
}

float MidiParam::getPlainValue() const
{
    return valueObject != nullptr ? valueObject->getValue() : 0.0f;
}

// This is the value object's own position; it ignores the automator, any pending value and
// inversion.
float MidiParam::getNormalisedValue() const
{
    if (valueObject == nullptr)
        return 0.0f;

    const auto& full = valueObject->getFullRange();
    return full.convertTo0to1 (full.snapToLegalValue (valueObject->getValue()));
}

float MidiParam::getEffectiveValue() const
{
    // The automator's base value is returned as stored, without the inversion that getValue
    // applies.
    return isAutomatorActive() ? getExistingAutomator()->baseValue.load() : getValue();
}

void MidiParam::setFromAutomator (float position)
{
    const auto& current = valueObject->getCurrentRange();
    const float start = current.start;
    const float end = current.end;

    // The position maps linearly across the current range, with no skew. For example, with a range
    // of 2..8, 0.5 gives 5.
    float x = start + (end - start) * clamp01 (position);
    x = quantisePlain (x);
    x = x < start ? start : juce::jmin (end, x);

    // Only the value object changes here; the base value, the state tree and the host are left
    // alone.
    valueObject->setValue (x);
    announceChange();
}

void MidiParam::setRange (float lo, float hi)
{
    auto& set = valueObject->getActiveSet();

    if (set.currentRange.start == lo && set.currentRange.end == hi)
        return;

    // The full range is replaced only when it is still 0..1 or when lo..hi reaches outside it.
    // Example: with a full range of 0..100, setRange(10, 20) keeps the full range, while
    // setRange(-5, 20) makes it -5..20.
    if (set.fullRange.start == 0.0f && set.fullRange.end == 1.0f)
    {
        set.fullRange.start = lo;
        set.fullRange.end = hi;
    }
    else if (lo < set.fullRange.start || hi > set.fullRange.end)
    {
        set.fullRange.start = lo;
        set.fullRange.end = hi;
    }

    applyCurrentRange (lo, hi);
}

void MidiParam::applyCurrentRange (float lo, float hi)
{
    auto& set = valueObject->getActiveSet();
    set.currentRange.start = lo;
    set.currentRange.end = hi;

    const float v = valueObject->getValue();
    // The value is pulled into the new current range; example: 9 with a range of 2..8 becomes 8.
    valueObject->setValue (v < lo ? lo : juce::jmin (hi, v));
    announceChange();
}

void MidiParam::setCurrentRangeWithin (float lo, float hi)
{
    auto& set = valueObject->getActiveSet();
    // Examples with a full range of 0..10: (-3, 4) gives 0..4, (8, 12) gives 8..10, and (5, 5) is
    // ignored as empty.
    const float a = juce::jmin (set.fullRange.start, set.fullRange.end);
    const float b = juce::jmax (set.fullRange.start, set.fullRange.end);
    lo = juce::jlimit (a, b, lo);
    hi = juce::jlimit (a, b, hi);

    if (! (lo < hi) || (set.currentRange.start == lo && set.currentRange.end == hi))
        return;

    applyCurrentRange (lo, hi);
}

const juce::NormalisableRange<float>& MidiParam::getCurrentRange() const
{
    return valueObject->getCurrentRange();
}

const juce::NormalisableRange<float>& MidiParam::getFullRange() const
{
    return valueObject->getFullRange();
}

float MidiParam::getCurrentRangeStart() const
{
    return getCurrentRange().start;
}

float MidiParam::getCurrentRangeEnd() const
{
    return getCurrentRange().end;
}

void MidiParam::setRangeFor (int kind, juce::NormalisableRange<float> range)
{
    valueObject->setRangeFor (kind, range);
}

void MidiParam::setValueObjectRange (float lo, float hi)
{
    valueObject->setRange (lo, hi);
}

void MidiParam::setSkewForCentre (double centre)
{
    auto& full = valueObject->getFullRange();
    full.symmetricSkew = false;
    // The full range maps a proportion p to p^skew, so this picks the skew that maps the centre to
    // 0.5. Example: for 20..20000 with a centre of 1000, p is about 0.049 and skew is about 0.23.
    // The centre must lie strictly between start and end.
    full.skew = (float) (std::log (0.5) / std::log ((centre - full.start) / (double) (full.end - full.start)));
}

void MidiParam::setSkew (double skew)
{
    valueObject->setSkew (skew);
}

float MidiParam::applySkew (float x) const
{
    x = clamp01 (x);
    const float skew = getFullRange().skew;
    // This computes the same x^skew curve the full range uses. Example: with a skew of 0.5, 0.25
    // gives 0.5.
    if (skew == 1.0f || x == 0.0f)
        return x;
    return clamp01 (std::pow (x, skew));
}

float MidiParam::removeSkew (float x) const
{
    const float skew = getFullRange().skew;
    // This inverts applySkew; with a skew of 0.5, 0.5 gives back 0.25. Zero is returned unchanged.
    if (skew == 1.0f || x == 0.0f)
        return x;
    return clamp01 (std::pow (x, 1.0f / skew));
}

void MidiParam::setUnits (const juce::String& units)
{
    if (units == valueObject->getUnits())
        return;
    // "meas" is refused until the beat set is defined.
    if (units == "meas" && ! valueObject->beatSet.defined)
        return;
    valueObject->setUnits (units);
}

juce::String MidiParam::getUnits() const
{
    return valueObject != nullptr ? valueObject->getUnits() : juce::String();
}

void MidiParam::setPitchScale (int mask)
{
    valueObject->setPitchScale (mask);
}

void MidiParam::setBeatQuantisation (int mode)
{
    valueObject->setBeatQuantisation (mode);
}

void MidiParam::setPitchRoot (int root)
{
    valueObject->setPitchRoot (root);
}

void MidiParam::setDefaultValue (float proportion)
{
    valueObject->setDefaultValue (proportion);
}

void MidiParam::resetToDefault (bool notify)
{
    // getDefaultValue already applies inversion, and the setter applies it again, so the parameter
    // lands on the default plain value.
    setValueQuantised (getDefaultValue(), notify, 0.0);
}

//==============================================================================
void MidiParam::beginGesture()
{
    if (valueObject == nullptr)
        return;

    // Off the message thread the gesture is deferred to the posted pass, and performPostedWork
    // calls this again on the message thread.
    if (! isMessageThread())
    {
        post (postBeginGesture);
        return;
    }

    // Only the change from no gesture to a gesture acts, so nested begins count once.
    if (! (bool) valueObject->gesture.getValue())
    {
        // With directHostGestures off, the host is told instead through valueChanged on the
        // gesture value.
        if (directHostGestures.load() && getParameterIndex() != -1)
            beginHostGesture();
        valueObject->gesture = true;
    }
}

void MidiParam::endGesture()
{
    if (valueObject == nullptr)
        return;

    if (! isMessageThread())
    {
        post (postEndGesture);
        return;
    }

    if ((bool) valueObject->gesture.getValue())
    {
        // The host hears of the gesture's last value inside the gesture, not after its end.
        deliverValueNotifications (postedFlags.fetch_and (~(postHostNotify | postOwnerNotify)));

        if (directHostGestures.load() && getParameterIndex() != -1)
            endHostGesture();
        valueObject->gesture = false;
    }
}

void MidiParam::valueChanged (juce::Value& v)
{
    if (valueObject == nullptr)
        return;

    if (v.refersToSameSourceAs (valueObject->gesture))
    {
        // This path serves only registered parameters when directHostGestures is off.
        if (getParameterIndex() == -1 || directHostGestures.load())
            return;

        // Through the posted work, which the owner's going waits for.
        if ((bool) valueObject->gesture.getValue())
            post (postGestureStarted);
        else
            startTimer (10);
    }
    else if (v.refersToSameSourceAs (valueObject->engaged))
    {
        // Engaging changes no value, only how the parameter is shown, so only a change message is
        // sent.
        sendChangeMessage();
    }
}

void MidiParam::timerCallback()
{
    // While values keep arriving, the timer keeps ticking and the gesture stays open.
    if (juce::Time::getMillisecondCounter() - lastChangeTime.load() >= 100u)
    {
        post (postGestureEnded);
        stopTimer();
    }
}

void MidiParam::setEngaged (bool e)
{
    if (valueObject == nullptr)
        return;
    valueObject->engaged = e;
    announceChange();
}

bool MidiParam::isEngaged() const
{
    if (valueObject == nullptr)
        return false;
    // A gesture in progress also counts as engaged.
    return (bool) valueObject->engaged.getValue() || (bool) valueObject->gesture.getValue();
}

bool MidiParam::isInGesture() const
{
    return valueObject != nullptr && (bool) valueObject->gesture.getValue();
}

//==============================================================================
ParameterAutomator* MidiParam::getAutomator()
{
    if (auto* existing = getExistingAutomator())
        return existing;

    // Made on the message or the load thread and published whole: the audio thread reads the
    // pointer without a lock. Should two threads make one at once, the first one stays.
    auto* made = new ParameterAutomator (this);
    ParameterAutomator* expected = nullptr;
    if (automator.compare_exchange_strong (expected, made, std::memory_order_acq_rel, std::memory_order_acquire))
    {
        // Only the automator that was published is counted; a losing one is deleted uncounted.
        if (auto* tally = automatorTally.load())
            tally->fetch_add (1);
        return made;
    }

    delete made;
    return expected;
}

bool MidiParam::isAutomatorActive() const noexcept
{
    const auto* a = getExistingAutomator();
    // An automator counts as active only when it has a target and is enabled.
    return a != nullptr && a->target != nullptr && a->enabled.load();
}

void MidiParam::setValueObject (ParameterValueObject* newObject)
{
    // Listeners move to the new object before the change is announced.
    detachFromValueObject();
    valueObject = newObject;
    attachToValueObject();
    announceChange();
}

void MidiParam::linkToParameter (MidiParam* other, bool copyName)
{
    // With no parameter to link to, this one gets its own fresh value object and the name "none".
    if (other == nullptr)
    {
        setValueObject (new ParameterValueObject());
        MidiLearner::setName ("none");
    }
    else
    {
        label = other->label;
        if (copyName)
            MidiLearner::setName (other->getDisplayName());
        // Linking to a parameter that already shares this object skips re-attaching the listeners.
        if (other->valueObject != valueObject)
            setValueObject (other->valueObject.get());
    }

    announceChange();
}

//==============================================================================
void MidiParam::setPendingValue (float v)
{
    // -1 marks that no value is pending, so this updates a pending value but never starts one.
    if (pendingValue.load() != -1.0f)
        pendingValue = v;
}

void MidiParam::stepPendingValue (int numSamples)
{
    // Runs once per block. Nothing happens unless a value is pending or the ramp offset is still
    // moving.
    if (pendingValue.load() == -1.0f && ! rampOffset.isSmoothing())
        return;

    // rampOffset advances by the block's sample count. The offset adds to the pending value, or to
    // the current position when nothing is pending.
    const float offset = rampOffset.skip (numSamples);
    const float x = clamp01 ((pendingValue.load() == -1.0f ? getNormalisedValue() : pendingValue.load()) + offset);
    const auto& full = valueObject->getFullRange();
    const float plain = full.snapToLegalValue (full.convertFrom0to1 (x));
    valueObject->setValue (plain);

    if (valueObject->recordPoints)
        valueObject->addPoint (plain, 0.0);

    // After applyPendingValue(true), the pending value stays until the ramp reaches zero and is
    // cleared only then.
    if (releasePending && ! rampOffset.isSmoothing())
        pendingValue = -1.0f;
}

void MidiParam::applyPendingValue (bool keepRamp)
{
    if (pendingValue.load() == -1.0f)
        return;

    const auto& full = valueObject->getFullRange();
    const float plain = full.snapToLegalValue (full.convertFrom0to1 (clamp01 (pendingValue.load())));
    valueObject->setValue (plain);

    if (valueObject->recordPoints)
        valueObject->addPoint (plain, 0.0);

    // This lets stepPendingValue clear the pending value once the ramp has settled.
    releasePending = true;

    // keepRamp lets the offset glide to zero; without it the pending value and the offset are
    // dropped at once.
    if (keepRamp)
    {
        rampOffset.setTargetValue (0.0f);
    }
    else
    {
        pendingValue = -1.0f;
        rampOffset.setCurrentAndTargetValue (0.0f);
    }

    announceChange();
}

void MidiParam::cancelPendingValue()
{
    // Cancelling applies the pending value and clears it with no ramp; it does not throw the value
    // away.
    applyPendingValue (false);
    announceChange();
}

//==============================================================================
float MidiParam::getValue() const
{
    float v;
    // The order of priority is an active automator's base value, then a pending value, then the
    // value object. Inversion applies to all three.
    if (isAutomatorActive())
        v = getExistingAutomator()->baseValue.load();
    else if (pendingValue.load() != -1.0f)
        v = pendingValue.load();
    else
        v = getNormalisedValue();

    return inverted ? 1.0f - v : v;
}

void MidiParam::setValue (float newValue)
{
    // The value object is marked as set by the host even when the value does not change.
    if (valueObject != nullptr)
        valueObject->markSetByHost();
    if (newValue == getValue())
        return;

    // The host knows the value it sets: it is told back only what the parameter made of it
    // (snapped or quantised), since its client would take a plain echo for an edit. Parameters
    // sharing the value object hear of it either way.
    hostWrittenValue = newValue;
    hostKnownValue = newValue;
    // While hostWriters is above zero, valueObjectChanged compares the value with
    // hostWrittenValue. If the parameter kept what the host sent, only the owner is told.
    ++hostWriters;
    setValueQuantised (newValue, false, 0.0);
    --hostWriters;
}

float MidiParam::getDefaultValue() const
{
    // The value object keeps the default as a proportion of the full range; the host wants the
    // normalised position of that plain value, which a skewed range moves.
    if (valueObject == nullptr)
        return 0.0f;

    const auto& full = valueObject->getFullRange();
    const float p = clamp01 (valueObject->getDefaultValue());
    // Trace: for a range of 20..20000 with a skew of about 0.23 and a default of 0.5, the plain
    // value is 10010. The host then gets about 0.85.
    const float plain = full.start + p * (full.end - full.start);
    const float n = full.convertTo0to1 (full.snapToLegalValue (plain));
    return inverted ? 1.0f - n : n;
}

juce::String MidiParam::getName (int) const
{
    return getDisplayName();
}

juce::String MidiParam::getLabel() const
{
    return getUnits();
}

bool MidiParam::isBoolean() const
{
    const auto& full = getFullRange();
    // Boolean means an integer-only 0..1 range.
    return full.start == 0.0f && full.end == 1.0f && valueObject->integerOnly;
}

juce::String MidiParam::getText (float v, int) const
{
    if (inverted)
        v = 1.0f - v;

    const auto& full = getFullRange();
    // The text shows the plain value, snapped in the full range, after inversion is undone.
    const double x = full.snapToLegalValue (full.convertFrom0to1 (clamp01 (v)));

    // Six significant digits as "%g" gives them, but always with a point: the host's locale may
    // use a comma, which getValueForText would not read back.
    return juce::String (x);
}

float MidiParam::getValueForText (const juce::String& text) const
{
    // The text is a plain value; the host wants the normalised position the parameter would take.
    const auto& full = getFullRange();
    const float plain = replyFloat (text.trim(), full.start);
    // The parsed value is quantised as a set value would be, so the host sees where the parameter
    // would land.
    const float n = quantiseNormalised (full.convertTo0to1 (full.snapToLegalValue (plain)));
    return inverted ? 1.0f - n : n;
}

juce::String MidiParam::getCurrentValueAsText() const
{
    // Two decimals of the plain value, independent of getText's format.
    return juce::String (getPlainValue(), 2);
}

const juce::NormalisableRange<float>& MidiParam::getNormalisableRange() const
{
    return valueObject->getFullRange();
}

//==============================================================================
void MidiParam::applyMidiValue (float v, double time)
{
    if (buttonMode == momentaryMode)
    {
        // Momentary: a release (0) is ignored while another mapping is still held, so the value
        // drops only when the last key lifts.
        if (v == 0.0f && isAnyMappingHeldWhileHandlingMidi())
            return;
    }
    else if (buttonMode == toggleMode)
    {
        // Toggle: only presses count. Each press flips between 0 and 1 based on the plain value;
        // for example, plain 0.2 gives 1.
        if (v == 0.0f)
            return;
        v = getPlainValue() < 0.5f ? 1.0f : 0.0f;
    }

    // On the audio thread, all three calls only post flags, and one posted pass then runs begin,
    // value and end in order.
    beginGesture();
    setValueQuantised (v, true, time);
    endGesture();
}

int MidiParam::getMidiValue()
{
    // Truncates, so 0.5 gives 63 and only 1.0 gives 127.
    return (int) (getNormalisedValue() * 127.0f);
}

void MidiParam::valueObjectChanged (ParameterValueObject* source)
{
    // Callbacks from a value object this parameter no longer uses are ignored.
    if (source != valueObject.get())
        return;

    if (getParameterIndex() != -1)
    {
        // Mirrors and linked parameters still hear of a host write; the host itself is told only
        // when the parameter changed what it sent.
        const bool hostKnows = hostWriters.load() > 0 && sameForHost (getValue(), hostWrittenValue.load());
        post (hostKnows ? postOwnerNotify : postHostNotify);
    }
    announceChange();
}

//==============================================================================
ObjectWithParamArray::~ObjectWithParamArray()
{
    // true deletes the owned parameters along with the array.
    params.clear (true);
    groups.clear();
}

int ObjectWithParamArray::getNumParams()
{
    return params.size();
}

MidiParam* ObjectWithParamArray::getParamAt (int index)
{
    // Out of range this gives nullptr rather than failing.
    return params[index];
}

juce::String ObjectWithParamArray::getArrayName()
{
    return "gah";
}

ParameterValueObject* ObjectWithParamArray::getValueObjectAt (int index)
{
    auto* p = params[index];
    return p != nullptr ? p->getValueObject() : nullptr;
}

MidiParam* ObjectWithParamArray::getParam (int index)
{
    if (index < 0)
        return nullptr;

    // Grows on demand: asking an empty array for index 2 creates Parameter0, Parameter1 and
    // Parameter2, each with a range of 0..1.
    while (index >= params.size())
        params.add (new MidiParam ("Parameter" + juce::String (params.size()), juce::NormalisableRange<float> (0.0f, 1.0f)));

    return params[index];
}

juce::String ObjectWithParamArray::getGroupName (int index) const
{
    juce::String name;
    // When group ranges overlap, the last matching group wins; with no match the name is empty.
    for (const auto& g : groups)
        if (g.first <= index && index <= g.last)
            name = g.name;
    return name;
}

juce::PopupMenu buildParameterMenu (ObjectWithParamArray* owner, MidiParam* current)
{
    juce::PopupMenu menu;
    if (owner == nullptr)
        return menu;

    auto* processor = dynamic_cast<juce::AudioProcessor*> (owner);
    juce::String previousGroup;
    float hueOffset = 0.0f;

    for (int i = 0; i < owner->getNumParams(); ++i)
    {
        auto* p = owner->getParam (i);
        const bool ticked = current != nullptr && p != nullptr && p->getValueObject() == current->getValueObject();
        // Menu item ids are 30000 plus the parameter index.
        const int id = 30000 + i;

        if (processor != nullptr)
        {
            // The processor's parameter list is matched to this list by index, and names are
            // limited to 10 characters.
            auto* hostParam = processor->getParameters()[i];
            const auto text = hostParam != nullptr ? hostParam->getName (10) : juce::String();
            const auto group = owner->getGroupName (i);

            if (group.isNotEmpty())
            {
                if (group != previousGroup)
                {
                    menu.addSectionHeader (group);
                    // The hue shifts only when a new group starts, so each group gets its own
                    // colour: the first group turns by 0.1, the second by 0.2.
                    hueOffset += 0.1f;
                    previousGroup = group;
                }

                auto base = juce::LookAndFeel::getDefaultLookAndFeel().findColour (10006);
                auto colour = base.withSaturation (0.5f).withRotatedHue (hueOffset);
                menu.addColouredItem (id, text, colour, true, ticked);
            }
            else
            {
                menu.addItem (id, text, true, ticked);
            }
        }
        else
        {
            // Without a processor, the parameter's own name is used, up to 100 characters.
            menu.addItem (id, p != nullptr ? p->getName (100) : juce::String(), true, ticked);
        }
    }

    return menu;
}
