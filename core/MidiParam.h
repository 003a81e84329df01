#pragma once

#include "core/MidiLearner.h"
#include "core/HostGate.h"
#include "core/ParameterValueObject.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <limits>
#include <memory>

class MySharedData;
class ParameterAutomator;

// Every automatable value of every processor. The host, the controls, MIDI learn, the automator
// and the state all write through setValueQuantised. The value lives in a ParameterValueObject
// that mirrored and linked parameters share.
//
// Thread rules: the setters run on any thread. On the message thread change messages and the
// "value" of paramState are sent/written at once. On any other thread (the audio thread above
// all) the parameter only records what is due in an atomic and the message thread does it
// (PostedWork): no lock, allocation or tree write. Host notifications are always posted.
//
// The owning processor hears of every value change and gesture directly, on the message thread
// (it is not one of JUCE's listeners, so the host's client never calls it on the audio thread).
// JUCE's broadcast, which reaches the host, passes the owner's HostGate; a notification that
// comes while the gate is shut is held, and the owner delivers it once the gate is open.
class MidiParam : public MidiLearner,
                  public juce::RangedAudioParameter,
                  public ParameterValueObject::Listener,
                  public juce::Value::Listener,
                  public juce::Timer
{
public:
    MidiParam (const juce::String& name, juce::NormalisableRange<float> range);
    MidiParam (const juce::String& name, MidiParam* source); // linked, with its own identity
    explicit MidiParam (MidiParam* source);                   // mirror: the source's identity
    ~MidiParam() override;

    //==============================================================================
    void setValueQuantised (float normalised, bool notify, double time);
    void setPlainValue (float plain);
    float getPlainValue() const;
    float getNormalisedValue() const;
    float getEffectiveValue() const;
    void setFromAutomator (float position);
    void setRange (float lo, float hi);
    // Narrows (or widens) the current range within the full range, which it never redefines
    // (setRange takes a fresh 0..1 parameter's first range as its full range), and clamps the
    // value into it. An empty or reversed range is ignored. Message thread.
    void setCurrentRangeWithin (float lo, float hi);
    const juce::NormalisableRange<float>& getCurrentRange() const;
    const juce::NormalisableRange<float>& getFullRange() const;
    float getCurrentRangeStart() const;
    float getCurrentRangeEnd() const;
    void setRangeFor (int kind, juce::NormalisableRange<float> range);
    void setValueObjectRange (float lo, float hi);
    void setSkewForCentre (double centre);
    void setSkew (double skew);
    float applySkew (float x) const;
    float removeSkew (float x) const;
    void setUnits (const juce::String& units);
    juce::String getUnits() const;
    void setLabel (const juce::String& newLabel) { label = newLabel; }
    const juce::String& getParamLabel() const noexcept { return label; }
    void setPitchScale (int mask);
    void setBeatQuantisation (int mode);
    void setPitchRoot (int root);
    void setDefaultValue (float proportion); // proportion 0..1 along the full range, before skew

    // Sets the parameter to its default plain value (what a double click or a reset does).
    void resetToDefault (bool notify = true);

    void beginGesture();
    void endGesture();
    void setEngaged (bool);
    bool isEngaged() const;
    bool isInGesture() const;

    ParameterAutomator* getAutomator();
    ParameterAutomator* getExistingAutomator() const noexcept { return automator.load (std::memory_order_acquire); }
    bool isAutomatorActive() const noexcept;

    void setValueObject (ParameterValueObject* newObject);
    void linkToParameter (MidiParam* other, bool copyName);
    ParameterValueObject* getValueObject() const noexcept { return valueObject.get(); }

    // Posts the current value to the parameter's JUCE listeners (the host) on the message thread.
    void notifyHost();

    // Set by the processor that registers the parameter, at the end of its construction: it is told
    // of changes and gestures, and hands over its gate (see above). It delivers the held
    // notification once the gate is open (message thread). The host reads every value itself when
    // it builds its side of the instance, so what was set before is no edit to tell it of.
    // automatorTally, when given, counts the owner's parameters that have an automator (each
    // once, from whichever of this call and the automator's making comes second): the owner's
    // block skips its walk over the parameters while none has.
    void setOwner (juce::AudioProcessorParameter::Listener* listener, HostGate* gate,
                   std::atomic<int>* automatorTally = nullptr) noexcept;
    // The processor that registered the parameter; null when none did or it is going.
    juce::AudioProcessor* getOwningProcessor() const noexcept;
    void deliverHeldHostNotification();

    // The owner is going: its posted work is dropped (work in progress on another thread is
    // waited for) and it is told nothing more. Any thread but the audio thread.
    void detachFromOwner();

    void setPendingValue (float v);
    float getPendingValue() const noexcept { return pendingValue.load(); }
    bool hasPendingValue() const noexcept { return pendingValue.load() != -1.0f; }
    void applyPendingValue (bool keepRamp);
    void cancelPendingValue();
    void stepPendingValue (int numSamples);
    // Whether the block step has anything to do here: a pending value, a ramp, or an automator
    // that exists (it may be on). Audio thread; cheap, so a processor's walk skips idle ones.
    bool mayNeedBlockStep() const noexcept
    {
        return pendingValue.load (std::memory_order_relaxed) != -1.0f || rampOffset.isSmoothing()
            || automator.load (std::memory_order_relaxed) != nullptr;
    }

    //==============================================================================
    // State (see ParameterState.cpp)
    void writeState (juce::ValueTree parent);
    void readState (juce::ValueTree parent);
    // Takes the value a state holds for this parameter at once, as a host expects when its restore
    // returns; readState later applies the rest and the same value. Only atomics change (no tree
    // write, no lock); listeners hear of it on the message thread. Not the audio thread.
    // hostRestored: the host's own restore, whose values it reads back and is not told again.
    void takeRestoredValue (const juce::ValueTree& parent, bool hostRestored);
    void saveParamState (juce::ValueTree settings);
    void loadParamState (juce::ValueTree settings);
    juce::Identifier getStateId() const;

    //==============================================================================
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override { return inverted; }
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return meta; }
    juce::String getCurrentValueAsText() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    void applyMidiValue (float value, double time) override;
    int getMidiValue() override;

    void valueObjectChanged (ParameterValueObject* source) override;
    void valueChanged (juce::Value& value) override;
    void timerCallback() override;

    //==============================================================================
    using MidiLearner::inverted; // the learner's invert flag, not JUCE's fixed attribute

    juce::ValueTree paramState { "paramState" };
    bool meta = false;
    bool releasePending = false;
    int saveMode = 0;
    // Whether the host has set this parameter (or one sharing its value) since it was made: its
    // value then wins over one the settings file carries from earlier instances. Any thread.
    bool wasSetByHost() const noexcept { return valueObject != nullptr && valueObject->wasSetByHost(); }
    bool altColour = false;
    int buttonMode = 0; // 0 continuous, 1 toggle, 2 momentary

    enum ButtonModes
    {
        continuousMode = 0,
        toggleMode = 1,
        momentaryMode = 2
    };

protected:
    void performPostedWork() override;

private:
    enum PostedFlags
    {
        postBeginGesture = 1,
        postStateValue = 2,
        postHostNotify = 4, // the owner and the host
        postChangeMessage = 8,
        postEndGesture = 16,
        postOwnerNotify = 32, // the owner only (the host set the value itself)
        postGestureStarted = 64, // the owner and the host hear of a gesture's edges
        postGestureEnded = 128
    };

    void post (int flags) noexcept;
    template <typename Call>
    bool callHost (Call&& call)
    {
        if (detached.load())
            return false;

        auto* gate = hostGate.load();
        if (gate == nullptr)
        {
            call();
            return true;
        }
        return gate->pass (call);
    }

    void tellOwnerOfValue();
    void deliverValueNotifications (int flags); // the owner and the host, as the flags ask
    void tellHostOfValue();
    void tellOwnerOfGesture (bool starting);
    void beginHostGesture();
    void endHostGesture();
    void announceChange();
    // Sets the active set's current range and keeps the value inside it; announces the change.
    void applyCurrentRange (float lo, float hi);
    void writeStateValue();
    float quantiseNormalised (float normalised) const;
    float quantisePlain (float x) const;
    void attachToValueObject();
    void detachFromValueObject();

    std::shared_ptr<MySharedData> sharedData;
    ParameterValueObject::Ptr valueObject;
    std::atomic<float> pendingValue { -1.0f }; // only ever replaced while set, never started: the
                                               // block walk looks for automators alone
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> rampOffset;
    std::atomic<ParameterAutomator*> automator { nullptr }; // owned; made once, on first use
    std::atomic<std::atomic<int>*> automatorTally { nullptr }; // the owner's (see setOwner)
    juce::String label;
    std::atomic<juce::uint32> lastChangeTime { 0xffffffffu };
    std::atomic<int> postedFlags { 0 };
    std::atomic<juce::AudioProcessorParameter::Listener*> owner { nullptr };
    std::atomic<HostGate*> hostGate { nullptr };
    std::atomic<bool> detached { false }; // the owner is going: nothing more reaches the host
    std::atomic<bool> hostNotificationHeld { false };
    std::atomic<int> hostWriters { 0 }; // threads inside the host's own setValue
    std::atomic<float> hostWrittenValue { 0.0f };
    // The normalised value the host is known to hold (it set it, restored it or was told it);
    // NaN before anything is known.
    std::atomic<float> hostKnownValue { std::numeric_limits<float>::quiet_NaN() };
    juce::CriticalSection stateLock; // paramState between the message thread and the load thread

    friend class ParameterStateAccess;
    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiParam)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiParam)
};

//==============================================================================
// Everything that owns an ordered array of parameters.
class ObjectWithParamArray
{
public:
    struct Group
    {
        int first;
        int last;
        juce::String name;
    };

    ObjectWithParamArray() = default;
    virtual ~ObjectWithParamArray();

    virtual int getNumParams();
    virtual MidiParam* getParamAt (int index);
    virtual juce::String getArrayName();
    virtual ParameterValueObject* getValueObjectAt (int index);

    // Appends parameters "Parameter<n>" (range 0..1) up to index; null for a negative index.
    MidiParam* getParam (int index);
    juce::String getGroupName (int index) const;

    juce::Array<Group> groups;
    juce::OwnedArray<MidiParam> params;
};

// The "Parameter" submenu of a control: ids 30000 + index, ticked where the value object is shared.
juce::PopupMenu buildParameterMenu (ObjectWithParamArray* owner, MidiParam* current);
