#include "core/ParameterValueObject.h"
#include "core/Quantisers.h"

#include <cmath>
#include <thread>
#include <utility>

static_assert (std::atomic<ParameterValueObject::UnitKind>::is_always_lock_free);

ParameterValueObject::ParameterValueObject()
{
    fills[0] = juce::FillType (juce::Colours::transparentBlack);
    fills[1] = juce::FillType (juce::Colours::white);
    fills[2] = juce::FillType (juce::Colours::transparentBlack);
    fills[3] = juce::FillType (juce::Colours::white);
    points.ensureStorageAllocated (10);
}

ParameterValueObject::~ParameterValueObject()
{
    cancelPendingUpdate();
    masterReference.clear();
}

void ParameterValueObject::setValue (float x)
{
    if (std::isnan (x) || std::abs (x) <= 1.0e-8f)
        x = 0.0f;

    if (x == value.load (std::memory_order_relaxed))
        return;

    value.store (x, std::memory_order_relaxed);
    notifyListeners();
}

bool ParameterValueObject::setValueTellingLater (float x)
{
    if (std::isnan (x) || std::abs (x) <= 1.0e-8f)
        x = 0.0f;

    if (x == value.exchange (x, std::memory_order_relaxed))
        return false;

    triggerAsyncUpdate();
    return true;
}

namespace
{
    // The value object whose listeners this thread is telling, and how many passes deep: a
    // listener that removes itself from its callback must not wait for its own pass.
    thread_local const ParameterValueObject* notifyingObject = nullptr;
    thread_local int notifyingDepth = 0;
} // namespace

void ParameterValueObject::notifyListeners()
{
    // Counted in the half of an epoch that is still current once counted: a pass that read an
    // epoch a remover has flipped since counts again, so that remover cannot miss it.
    unsigned half;
    for (;;)
    {
        const auto epoch = passEpoch.load();
        half = epoch & 1u;
        passesRunning[half].fetch_add (1);
        if (passEpoch.load() == epoch)
            break;
        passesRunning[half].fetch_sub (1);
    }

    const auto* outerObject = notifyingObject;
    const auto outerDepth = notifyingDepth;
    notifyingDepth = outerObject == this ? outerDepth + 1 : 1;
    notifyingObject = this;

    for (int i = listenerSlotsUsed.load(); --i >= 0;)
        if (auto* l = listeners[i].load())
            l->valueObjectChanged (this);

    notifyingObject = outerObject;
    notifyingDepth = outerDepth;
    passesRunning[half].fetch_sub (1);
}

void ParameterValueObject::handleAsyncUpdate()
{
    notifyListeners();
}

void ParameterValueObject::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    const std::lock_guard<std::mutex> sl (listenerWriteLock);
    int used = listenerSlotsUsed.load();
    for (int i = 0; i < used; ++i)
        if (listeners[i].load() == l)
            return;

    if (used == maxListeners)
    {
        // Close the gaps left by removed listeners (rare: a pass meanwhile may tell one twice).
        int kept = 0;
        for (int i = 0; i < used; ++i)
            if (auto* k = listeners[i].load())
                listeners[kept++].store (k, std::memory_order_release);
        for (int i = kept; i < used; ++i)
            listeners[i].store (nullptr, std::memory_order_release);
        used = kept;
        listenerSlotsUsed.store (used, std::memory_order_release);
    }

    if (used == maxListeners)
    {
        jassertfalse; // more sharers than any parameter has
        return;
    }

    listeners[used].store (l, std::memory_order_release);
    listenerSlotsUsed.store (used + 1, std::memory_order_release);
}

void ParameterValueObject::removeListener (Listener* l)
{
    if (l == nullptr)
        return;

    const std::lock_guard<std::mutex> sl (listenerWriteLock);
    bool found = false;
    for (int i = 0; i < listenerSlotsUsed.load(); ++i)
    {
        if (listeners[i].load() == l)
        {
            listeners[i].store (nullptr);
            found = true;
        }
    }

    if (! found)
        return;

    // Passes that began before the flip may hold l; later ones cannot see it. This thread's own
    // passes (l removing itself from its callback) are not waited for.
    const auto oldHalf = passEpoch.fetch_add (1) & 1u;
    const int own = notifyingObject == this ? notifyingDepth : 0;
    while (passesRunning[oldHalf].load() > own)
        std::this_thread::yield();
}

void ParameterValueObject::setUnits (const juce::String& newUnits)
{
    if (units == newUnits)
        return;

    units = newUnits;
    unquantisedSet.units = newUnits;
    unitKind.store (kindOfUnits (newUnits), std::memory_order_release);
}

ParameterValueObject::UnitKind ParameterValueObject::kindOfUnits (const juce::String& unitsText) noexcept
{
    static constexpr std::pair<const char*, UnitKind> known[] = { { "meas", UnitKind::measures },
                                                                  { "Hz", UnitKind::hertz },
                                                                  { "sec", UnitKind::seconds },
                                                                  { "ms", UnitKind::milliseconds },
                                                                  { "semis", UnitKind::semitones },
                                                                  { "dB", UnitKind::decibels } };

    for (const auto& [text, kind] : known)
        if (unitsText == text)
            return kind;

    return UnitKind::other;
}

ParameterValueObject::RangeSet& ParameterValueObject::getActiveSet() noexcept
{
    return getSet (activeSet);
}

const ParameterValueObject::RangeSet& ParameterValueObject::getActiveSet() const noexcept
{
    return const_cast<ParameterValueObject*> (this)->getSet (activeSet);
}

ParameterValueObject::RangeSet& ParameterValueObject::getSet (int kind) noexcept
{
    switch (kind)
    {
        case beatKind:
            return beatSet;
        case pitchKind:
            return pitchSet;
        default:
            return unquantisedSet;
    }
}

void ParameterValueObject::setRange (float lo, float hi)
{
    auto& s = getActiveSet();
    s.fullRange.start = lo;
    s.fullRange.end = hi;
    s.currentRange.start = lo;
    s.currentRange.end = hi;
}

void ParameterValueObject::setCurrentRange (float lo, float hi)
{
    auto& s = getActiveSet();
    s.currentRange.start = lo;
    s.currentRange.end = hi;
}

void ParameterValueObject::resetCurrentRange()
{
    auto& s = getActiveSet();
    s.currentRange = s.fullRange;
}

void ParameterValueObject::setSkew (double skew)
{
    getActiveSet().fullRange.skew = (float) skew;
}

void ParameterValueObject::setRangeFor (int kind, juce::NormalisableRange<float> range)
{
    switch (kind)
    {
        case unquantisedKind:
            unquantisedSet.fullRange = range;
            unquantisedSet.currentRange = range;
            break;
        case beatKind:
            beatSet.defined = true;
            beatSet.units = "meas";
            beatSet.fullRange = range;
            beatSet.currentRange = range;
            break;
        case pitchKind:
            pitchSet.defined = true;
            pitchSet.units = "semis";
            pitchSet.fullRange = range;
            pitchSet.currentRange = range;
            pitchSet.rootNote = 0;
            pitchSet.rootMenu = true;
            break;
        default:
            break;
    }
}

void ParameterValueObject::clampIntoCurrentRange()
{
    const auto& r = getActiveSet().currentRange;
    const float lo = r.start;
    const float hi = juce::jmax (r.start, r.end);
    const float v = getValue();
    setValue (v < lo ? lo : juce::jmin (hi, v));
}

void ParameterValueObject::setBeatQuantisation (int mode)
{
    // "all ints" is not a grid: it switches integer truncation on and leaves the mode alone.
    if (mode == 6 || mode == 9)
    {
        integerOnly = true;
        return;
    }

    beatMode = mode;

    if (mode == 0)
    {
        activeSet = unquantisedKind;
        setUnits (unquantisedSet.units);
    }
    else
    {
        activeSet = beatKind;
        beatSet.defined = true;
        pitchMask = 1;
        beatSet.units = "meas";
        setUnits ("meas");
    }

    clampIntoCurrentRange();
}

void ParameterValueObject::setPitchScale (int mask)
{
    pitchMask = mask;

    if (mask == 1)
    {
        activeSet = unquantisedKind;
        setUnits (unquantisedSet.units);
    }
    else
    {
        pitchSet.defined = true;
        activeSet = pitchKind;
        pitchSet.units = "semis";
        setUnits ("semis");
        beatMode = 0;
    }

    clampIntoCurrentRange();
}

void ParameterValueObject::setPitchRoot (int root)
{
    pitchSet.rootNote = root;
}

float ParameterValueObject::quantise (float x) const
{
    if (beatMode != 0)
        return (float) quantiseBeat (x, beatMode);
    if (pitchMask == 1)
        return x;
    return (float) quantisePitch (pitchSet.rootNote, pitchMask, x);
}

void ParameterValueObject::setDefaultValue (float proportion)
{
    if (beatMode != 0)
        beatSet.defaultValue = proportion;
    else if (pitchMask == 1)
        unquantisedSet.defaultValue = proportion;
    else
        pitchSet.defaultValue = proportion;
}

float ParameterValueObject::getDefaultValue() const
{
    if (beatMode != 0)
        return beatSet.defaultValue;
    if (pitchMask == 1)
        return unquantisedSet.defaultValue;
    return pitchSet.defaultValue;
}

void ParameterValueObject::addPoint (float v, double time)
{
    const juce::ScopedLock sl (pointLock);

    for (const auto& p : points)
        if (p.time == time)
            return;

    points.add ({ v, time });
    std::stable_sort (points.begin(), points.end(), [] (const Point& a, const Point& b) { return a.time < b.time; });
    value.store (points.getLast().value, std::memory_order_relaxed);
}

juce::Array<ParameterValueObject::Point> ParameterValueObject::getPoints() const
{
    const juce::ScopedLock sl (pointLock);
    return points;
}
