#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cmath>
#include <mutex>

// The value of one parameter, in the parameter's own units, with the ranges it may take in its
// three quantisation situations, the quantisation settings, units, colour and icon.
// Mirrored and linked parameters share one object; it dies with its last holder.
//
// Fields are plain: the audio thread and the message thread both write them without a lock.
// The value itself is an atomic float so that readers always see a whole value. The units text
// belongs to the control side; what the audio paths need of it is published as an atomic kind,
// kept in step by setUnits (which the quantisation setters go through).
class ParameterValueObject : public juce::ReferenceCountedObject,
                             public juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParameterValueObject>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void valueObjectChanged (ParameterValueObject* source) = 0;
    };

    struct RangeSet
    {
        bool defined = false;
        juce::NormalisableRange<float> fullRange { 0.0f, 1.0f };
        juce::NormalisableRange<float> currentRange { 0.0f, 1.0f };
        int rootNote = 0;
        bool rootMenu = false;
        juce::String units;
        float defaultValue = 0.0f; // proportion 0..1 along the full range, before skew
    };

    enum SetKind
    {
        unquantisedKind = 0,
        beatKind = 1,
        pitchKind = 2
    };

    struct Point
    {
        float value;
        double time;
    };

    ParameterValueObject();
    ~ParameterValueObject() override;

    // Stores x as it is (callers clamp and snap); values within 1e-8 of 0 and NaN become 0.
    // Listeners are told synchronously on the calling thread when the value changed.
    void setValue (float x);
    float getValue() const noexcept { return value.load (std::memory_order_relaxed); }

    // The same without telling the listeners now: they hear of it on the message thread (an
    // asynchronous update). Returns whether the value changed. Any thread but the audio thread.
    bool setValueTellingLater (float x);

    // Stores x (NaN as 0) and tells nobody: for views that set a value in place, such as the
    // automation editor. Any thread.
    void storeSilently (float x) noexcept { value.store (std::isnan (x) ? 0.0f : x, std::memory_order_relaxed); }

    // A host restore's value, set with setValueTellingLater before its job runs. While it is
    // marked, the restore's job leaves the value alone: it holds the restored value already, or
    // one the host set since, which wins. Set on the host's thread, cleared by the job.
    void markRestored() noexcept { restorePending.store (true, std::memory_order_release); }
    void clearRestoredMark() noexcept { restorePending.store (false, std::memory_order_release); }
    bool isRestorePending() const noexcept { return restorePending.load (std::memory_order_acquire); }

    // Whether a host has set this value through any parameter that shares it. Any thread.
    void markSetByHost() noexcept { setByHost.store (true, std::memory_order_release); }
    bool wasSetByHost() const noexcept { return setByHost.load (std::memory_order_acquire); }

    void addListener (Listener* l);
    // Once this returns, l is never called again: a pass calling it on another thread is waited
    // for, without holding the listener lock. Control threads; a listener may remove itself (or
    // add and remove others) from its callback.
    void removeListener (Listener* l);

    // The units the audio paths tell apart; every other text is `other`.
    enum class UnitKind
    {
        other,
        measures,     // "meas"
        hertz,        // "Hz"
        seconds,      // "sec"
        milliseconds, // "ms"
        semitones,    // "semis"
        decibels      // "dB"
    };

    static UnitKind kindOfUnits (const juce::String& unitsText) noexcept;

    // Control side only: the text is not safe to read while another thread may replace it.
    void setUnits (const juce::String& newUnits);
    const juce::String& getUnits() const noexcept { return units; }

    // Any thread: the kind of the units last set.
    UnitKind getUnitKind() const noexcept { return unitKind.load (std::memory_order_acquire); }

    RangeSet& getActiveSet() noexcept;
    const RangeSet& getActiveSet() const noexcept;
    RangeSet& getSet (int kind) noexcept;

    juce::NormalisableRange<float>& getFullRange() noexcept { return getActiveSet().fullRange; }
    juce::NormalisableRange<float>& getCurrentRange() noexcept { return getActiveSet().currentRange; }
    const juce::NormalisableRange<float>& getFullRange() const noexcept { return getActiveSet().fullRange; }
    const juce::NormalisableRange<float>& getCurrentRange() const noexcept { return getActiveSet().currentRange; }

    void setRange (float lo, float hi);
    void setCurrentRange (float lo, float hi);
    void resetCurrentRange();
    void setSkew (double skew);
    void setRangeFor (int kind, juce::NormalisableRange<float> range);

    void setBeatQuantisation (int mode);
    void setPitchScale (int mask);
    void setPitchRoot (int root);
    int getBeatMode() const noexcept { return beatMode; }
    int getPitchMask() const noexcept { return pitchMask; }
    int getPitchRoot() const noexcept { return pitchSet.rootNote; }
    float quantise (float x) const;

    // Proportion 0..1 along the full range of the set that the current quantisation uses.
    void setDefaultValue (float proportion);
    float getDefaultValue() const;

    bool isBeatMode() const noexcept { return activeSet == beatKind; }
    bool isPitchMode() const noexcept { return activeSet == pitchKind; }
    int getActiveSetIndex() const noexcept { return activeSet; }

    juce::Colour getColour() const noexcept { return colour; }
    void setColour (juce::Colour c) noexcept { colour = c; }
    void setShapeA (const juce::Path& p) { shapeA = p; }
    void setShapeB (const juce::Path& p) { shapeB = p; }

    void addPoint (float v, double time);
    juce::Array<Point> getPoints() const;

    void handleAsyncUpdate() override;

    juce::Path shapeA, shapeB;
    juce::FillType fills[4];
    juce::Colour colour { juce::Colours::white };
    int beatMode = 0;
    int pitchMask = 1;
    bool integerOnly = false;
    RangeSet pitchSet, unquantisedSet, beatSet;
    int activeSet = unquantisedKind;
    bool recordPoints = false;
    juce::Value gesture { juce::var (false) };
    juce::Value engaged { juce::var (true) };

private:
    void notifyListeners();
    void clampIntoCurrentRange();

    // Told from whichever thread sets the value (the audio thread among them), possibly from two
    // at once, so the list is read without a lock or an iterator of its own: a fixed row of
    // atomic slots, added to at the end and told from the end (the last added first). Listeners
    // are added and removed on control threads only.
    static constexpr int maxListeners = 32;
    std::atomic<Listener*> listeners[maxListeners] {};
    std::atomic<int> listenerSlotsUsed { 0 };
    // Held only while slots change, never while a remover waits: a listener on another thread
    // may add or remove listeners from its callback during that wait.
    std::mutex listenerWriteLock;

    // Every pass telling the listeners publishes, in a record of its own, the listener it is
    // calling; a remover waits only for records calling the removed one (its own thread's
    // passes aside). Passes beyond the records (deep nesting) are counted instead, and a
    // remover waits for that count to fall to its own thread's share.
    struct PassRecord
    {
        std::atomic<bool> inUse { false };
        std::atomic<Listener*> calling { nullptr };
    };
    static constexpr int maxTrackedPasses = 32;
    PassRecord passRecords[maxTrackedPasses];
    std::atomic<int> untrackedPasses { 0 };

    int claimPassRecord() noexcept;
    void waitForPassesCalling (Listener* l) const;
    std::atomic<float> value { 0.0f };
    std::atomic<bool> restorePending { false };
    std::atomic<bool> setByHost { false };
    juce::String units;
    std::atomic<UnitKind> unitKind { UnitKind::other };
    juce::CriticalSection pointLock;
    juce::Array<Point> points;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterValueObject)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueObject)
};
