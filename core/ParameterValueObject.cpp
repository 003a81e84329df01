/*
 * Holds one parameter's value as an atomic float with three range sets (unquantised, beat and
 * pitch); the beat mode and pitch mask choose which set is active. Listeners sit in a fixed array
 * of atomic slots: notifyListeners walks them without a lock, while addListener and removeListener
 * serialise on listenerWriteLock. After clearing a slot, a remover waits until no pass on another
 * thread is still calling the removed listener. Each pass claims a record that publishes the
 * listener it is calling, or counts as untracked when all records are busy, and a thread-local
 * chain keeps a remover from waiting on its own passes. Timed points sit under their own lock.
 */
#include "core/ParameterValueObject.h"
#include "core/Quantisers.h"

#include <cmath>
#include <thread>
#include <utility>

// unitKind is read from other threads without a lock, which needs the atomic to be lock-free on
// every build.
static_assert (std::atomic<ParameterValueObject::UnitKind>::is_always_lock_free);

ParameterValueObject::ParameterValueObject()
{
    fills[0] = juce::FillType (juce::Colours::transparentBlack);
    fills[1] = juce::FillType (juce::Colours::white);
    fills[2] = juce::FillType (juce::Colours::transparentBlack);
    fills[3] = juce::FillType (juce::Colours::white);
    // Room for ten points is reserved up front, so the first adds do not reallocate.
    points.ensureStorageAllocated (10);
}

ParameterValueObject::~ParameterValueObject()
{
    // A queued async notification is cancelled, so handleAsyncUpdate never runs on a destroyed
    // object.
    cancelPendingUpdate();
    masterReference.clear();
}

void ParameterValueObject::setValue (float x)
{
    // NaN and magnitudes up to 1e-8 are stored as exactly 0: 5e-9 and -5e-9 both become 0.
    if (std::isnan (x) || std::abs (x) <= 1.0e-8f)
        x = 0.0f;

    // An unchanged value notifies no one.
    if (x == value.load (std::memory_order_relaxed))
        return;

    value.store (x, std::memory_order_relaxed);
    notifyListeners();
}

bool ParameterValueObject::setValueTellingLater (float x)
{
    if (std::isnan (x) || std::abs (x) <= 1.0e-8f)
        x = 0.0f;

    // exchange stores the new value and reads the old one in one step. The return says whether
    // anything changed, and only then is an async notification queued.
    if (x == value.exchange (x, std::memory_order_relaxed))
        return false;

    triggerAsyncUpdate();
    return true;
}

namespace
{
    // The passes this thread is running, innermost first (record -1: an untracked pass), so that
    // a remover never waits for a pass of its own.
    struct OwnPass
    {
        const ParameterValueObject* object;
        int record;
        const OwnPass* outer;
    };

    // The chain is per thread, so each thread sees only the passes it is inside, nested when a
    // callback changes this or another value object.
    thread_local const OwnPass* innermostPass = nullptr;
} // namespace

int ParameterValueObject::claimPassRecord() noexcept
{
    for (int k = 0; k < maxTrackedPasses; ++k)
    {
        bool expected = false;
        // The relaxed check skips busy records without a compare-exchange. The acquire pairs with
        // the release in ~Pass, so the next user sees the record cleared.
        if (! passRecords[k].inUse.load (std::memory_order_relaxed)
            && passRecords[k].inUse.compare_exchange_strong (expected, true, std::memory_order_acquire))
            return k;
    }
    // When every record is busy, the caller runs untracked.
    return -1;
}

void ParameterValueObject::notifyListeners()
{
    // Released however the pass leaves, so that no remover waits for it for ever.
    struct Pass
    {
        explicit Pass (ParameterValueObject& o) : owner (o), record (o.claimPassRecord()), own { &o, record, innermostPass }
        {
            if (record < 0)
                owner.untrackedPasses.fetch_add (1);
            // The pass is pushed onto this thread's chain so waitForPassesCalling can tell it
            // apart.
            innermostPass = &own;
        }

        ~Pass()
        {
            innermostPass = own.outer;
            if (record < 0)
            {
                owner.untrackedPasses.fetch_sub (1);
            }
            else
            {
                // calling is cleared before inUse is released, so a reused record never shows a
                // stale listener.
                owner.passRecords[record].calling.store (nullptr);
                owner.passRecords[record].inUse.store (false, std::memory_order_release);
            }
        }

        ParameterValueObject& owner;
        const int record;
        const OwnPass own;
    };

    const Pass pass (*this);

    // Slots are walked from the top down. listenerSlotsUsed is read once, so a listener added
    // during the pass is not told in it.
    for (int i = listenerSlotsUsed.load(); --i >= 0;)
    {
        auto* l = listeners[i].load();
        // Removed listeners leave null gaps until addListener compacts them.
        if (l == nullptr)
            continue;

        if (pass.record < 0)
        {
            // An untracked pass calls without publishing; removers wait for it through
            // untrackedPasses instead.
            l->valueObjectChanged (this);
            continue;
        }

        // The call is published before the slot is read again: a remover that clears the slot
        // either sees the call and waits for it, or this second read sees the slot cleared.
        auto& calling = passRecords[pass.record].calling;
        calling.store (l);
        if (listeners[i].load() == l)
            l->valueObjectChanged (this);
        calling.store (nullptr);
    }
}

void ParameterValueObject::waitForPassesCalling (Listener* l) const
{
    bool own[maxTrackedPasses] = {};
    int ownUntracked = 0;
    // Walks this thread's chain to find the passes on this object that the calling thread itself
    // is inside.
    for (auto* p = innermostPass; p != nullptr; p = p->outer)
    {
        if (p->object != this)
            continue;
        if (p->record >= 0)
            own[p->record] = true;
        else
            ++ownUntracked;
    }

    // The thread's own records are skipped; otherwise a listener removing itself from its own
    // callback would spin for ever on its own record.
    for (int k = 0; k < maxTrackedPasses; ++k)
        if (! own[k])
            while (passRecords[k].calling.load() == l)
                std::this_thread::yield();

    // Untracked passes may hold any listener: wait until none but this thread's own runs.
    while (untrackedPasses.load() > ownUntracked)
        std::this_thread::yield();
}

void ParameterValueObject::handleAsyncUpdate()
{
    // This is the async path from setValueTellingLater, run on the message thread.
    notifyListeners();
}

void ParameterValueObject::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    // Writers take the mutex; passes never do, reading slots only through atomics.
    const std::lock_guard<std::mutex> sl (listenerWriteLock);
    int used = listenerSlotsUsed.load();
    // A listener already present is not added twice.
    for (int i = 0; i < used; ++i)
        if (listeners[i].load() == l)
            return;

    if (used == maxListeners)
    {
        // Close the gaps left by removed listeners (rare: a pass meanwhile may tell one twice).
        int kept = 0;
        // Example: a full array holding A, null, B, null becomes A, B, null, null, with two slots
        // used.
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

    // The slot is stored before the count, so a pass that sees the new count also sees the
    // listener.
    listeners[used].store (l, std::memory_order_release);
    listenerSlotsUsed.store (used + 1, std::memory_order_release);
}

void ParameterValueObject::removeListener (Listener* l)
{
    if (l == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> sl (listenerWriteLock);
        // Every slot holding l is cleared.
        for (int i = 0; i < listenerSlotsUsed.load(); ++i)
            if (listeners[i].load() == l)
                listeners[i].store (nullptr);
    }

    // Outside the lock: a pass being waited for may add or remove listeners from its callback.
    // Waited for even when l was not found, since another remover may have just cleared it.
    waitForPassesCalling (l);
}

void ParameterValueObject::setUnits (const juce::String& newUnits)
{
    if (units == newUnits)
        return;

    units = newUnits;
    unquantisedSet.units = newUnits;
    // Units are classified once here, so readers of unitKind need no string compare.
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

    // Matching is exact and case-sensitive; "hz", for example, is other, not hertz.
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
    // The const overload reuses the non-const switch; nothing is modified.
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
        // Any unknown kind falls back to the unquantised set.
        default:
            return unquantisedSet;
    }
}

void ParameterValueObject::setRange (float lo, float hi)
{
    auto& s = getActiveSet();
    s.fullRange.start = lo;
    s.fullRange.end = hi;
    // The current range is reset along with the full one.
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
    // The whole NormalisableRange is copied, skew and interval included.
    s.currentRange = s.fullRange;
}

void ParameterValueObject::setSkew (double skew)
{
    // Only the active set's full range takes the skew; its current range keeps its own.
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
            // Defining a pitch range resets the root to 0.
            pitchSet.rootNote = 0;
            pitchSet.rootMenu = true;
            break;
        // An unknown kind changes nothing.
        default:
            break;
    }
}

void ParameterValueObject::clampIntoCurrentRange()
{
    const auto& r = getActiveSet().currentRange;
    const float lo = r.start;
    // Example: with current range 2..8, a value of 10 becomes 8 and a value of 1 becomes 2.
    const float hi = juce::jmax (r.start, r.end);
    const float v = getValue();
    setValue (v < lo ? lo : juce::jmin (hi, v));
}

void ParameterValueObject::setBeatQuantisation (int mode)
{
    // "all ints" is not a grid: it switches integer truncation on and leaves the mode alone.
    if (mode == 6 || mode == 9)
    {
        // In this case there is no clamp and no change of units or active set.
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
        // Switching to a beat grid turns pitch quantisation off (mask 1), so the two never run
        // together.
        pitchMask = 1;
        beatSet.units = "meas";
        setUnits ("meas");
    }

    // The value is clamped into the newly active set's current range.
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
        // Likewise, a pitch scale turns the beat grid off.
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
    // Beat mode takes precedence, then the pitch mask; mask 1 returns x unchanged.
    if (beatMode != 0)
        return (float) quantiseBeat (x, beatMode);
    if (pitchMask == 1)
        return x;
    return (float) quantisePitch (pitchSet.rootNote, pitchMask, x);
}

void ParameterValueObject::setDefaultValue (float proportion)
{
    // The default is stored in the set chosen by the same precedence that quantise uses.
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
    // The value follows the latest point in time, not necessarily the one just added, and no
    // listener is told.
    value.store (points.getLast().value, std::memory_order_relaxed);
}

juce::Array<ParameterValueObject::Point> ParameterValueObject::getPoints() const
{
    const juce::ScopedLock sl (pointLock);
    // The points are returned as a copy taken under the lock.
    return points;
}
