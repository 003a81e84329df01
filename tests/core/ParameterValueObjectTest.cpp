#include "core/ParameterValueObject.h"

#include "core/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace ParameterValueObjectTestCases
{

namespace
{
    struct CountingListener : ParameterValueObject::Listener
    {
        void valueObjectChanged (ParameterValueObject* source) override
        {
            ++calls;
            lastSource = source;
            if (onChange)
                onChange();
        }

        int calls = 0;
        ParameterValueObject* lastSource = nullptr;
        std::function<void()> onChange;
    };
} // namespace

TEST (ParameterValueObject, SetValueNotifiesOnlyOnChange)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    CountingListener l;
    vo->addListener (&l);
    vo->addListener (&l); // added once only

    vo->setValue (0.5f);
    EXPECT_EQ (l.calls, 1);
    EXPECT_EQ (l.lastSource, vo.get());
    vo->setValue (0.5f);
    EXPECT_EQ (l.calls, 1);

    vo->setValue (5.0e-9f);
    EXPECT_EQ (vo->getValue(), 0.0f);
    EXPECT_EQ (l.calls, 2);

    vo->setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (vo->getValue(), 0.0f);

    vo->setValue (42.0f); // no clamping: callers do that
    EXPECT_EQ (vo->getValue(), 42.0f);
    vo->removeListener (&l);
}

TEST (ParameterValueObject, ListenersAreCalledLastAddedFirstAndMayLeaveDuringThePass)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    CountingListener a, b, c;
    std::vector<char> order;
    a.onChange = [&] { order.push_back ('a'); };
    b.onChange = [&] { order.push_back ('b'); };
    c.onChange = [&] {
        order.push_back ('c');
        vo->removeListener (&b);
    };
    vo->addListener (&a);
    vo->addListener (&b);
    vo->addListener (&c);

    vo->setValue (1.0f);
    EXPECT_EQ (order, (std::vector<char> { 'c', 'a' }));
    vo->removeListener (&a);
    vo->removeListener (&c);
}

TEST (ParameterValueObject, AllIntsSetsIntegerTruncationWithoutChangingTheMode)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->setBeatQuantisation (6);
    EXPECT_TRUE (vo->integerOnly);
    EXPECT_EQ (vo->beatMode, 0);
    EXPECT_EQ (vo->activeSet, 0);

    vo->setBeatQuantisation (0);
    EXPECT_TRUE (vo->integerOnly);
}

TEST (ParameterValueObject, BeatModeActivatesBeatSetAndClampsIntoItsCurrentRange)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->setRangeFor (ParameterValueObject::unquantisedKind, { 0.0f, 10.0f });
    vo->setRangeFor (ParameterValueObject::beatKind, { 0.25f, 4.0f });
    vo->setUnits ("ms");
    vo->setRangeFor (ParameterValueObject::pitchKind, { 0.0f, 127.0f });
    vo->setValue (8.0f);
    vo->setPitchScale (2741);
    EXPECT_EQ (vo->getValue(), 8.0f);
    EXPECT_TRUE (vo->isPitchMode());

    CountingListener l;
    vo->addListener (&l);
    vo->setBeatQuantisation (5);

    EXPECT_TRUE (vo->isBeatMode());
    EXPECT_EQ (vo->pitchMask, 1);
    EXPECT_EQ (vo->getUnits(), "meas");
    EXPECT_EQ (vo->getValue(), 4.0f); // nearer end
    EXPECT_EQ (l.calls, 1);

    // Off again: unquantised set, but the units stay at "meas".
    vo->setBeatQuantisation (0);
    EXPECT_EQ (vo->activeSet, 0);
    EXPECT_EQ (vo->getUnits(), "meas");
    vo->removeListener (&l);
}

TEST (ParameterValueObject, ScaleSelectionSwitchesSets)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->setBeatQuantisation (3);
    vo->setPitchScale (2741);
    EXPECT_EQ (vo->beatMode, 0);
    EXPECT_TRUE (vo->isPitchMode());
    EXPECT_TRUE (vo->pitchSet.defined);
    EXPECT_EQ (vo->getUnits(), "semis");

    vo->setPitchScale (1);
    EXPECT_EQ (vo->activeSet, 0);

    // Beat mode 0 while a scale is in force keeps the scale with the unquantised ranges.
    vo->setPitchScale (1453);
    vo->setBeatQuantisation (0);
    EXPECT_EQ (vo->activeSet, 0);
    EXPECT_EQ (vo->pitchMask, 1453);
    EXPECT_EQ (vo->quantise (13.5f), 14.0f); // C minor: 13 is a half step above the root -> 14
}

// The published kind is what the audio paths read instead of the text: it must agree with the
// text after every way the units change, the quantisation setters included.
TEST (ParameterValueObject, PublishedUnitKindFollowsEveryChangeOfUnits)
{
    using Kind = ParameterValueObject::UnitKind;

    ParameterValueObject::Ptr vo (new ParameterValueObject());
    EXPECT_EQ (vo->getUnitKind(), Kind::other);
    vo->setRangeFor (ParameterValueObject::beatKind, { 0.25f, 4.0f });
    vo->setRangeFor (ParameterValueObject::pitchKind, { 0.0f, 24.0f });

    struct Step
    {
        const char* what;
        std::function<void()> change;
        const char* units;
        Kind kind;
    };

    const Step steps[] = {
        { "hertz", [&] { vo->setUnits ("Hz"); }, "Hz", Kind::hertz },
        { "beat grid", [&] { vo->setBeatQuantisation (5); }, "meas", Kind::measures },
        { "all ints leaves the units", [&] { vo->setBeatQuantisation (6); }, "meas", Kind::measures },
        { "scale", [&] { vo->setPitchScale (2741); }, "semis", Kind::semitones },
        { "scale off keeps semitones", [&] { vo->setPitchScale (1); }, "semis", Kind::semitones },
        { "decibels", [&] { vo->setUnits ("dB"); }, "dB", Kind::decibels },
        { "beat grid again", [&] { vo->setBeatQuantisation (3); }, "meas", Kind::measures },
        { "grid off keeps measures", [&] { vo->setBeatQuantisation (0); }, "meas", Kind::measures },
        { "seconds", [&] { vo->setUnits ("sec"); }, "sec", Kind::seconds },
        { "milliseconds", [&] { vo->setUnits ("ms"); }, "ms", Kind::milliseconds },
        { "percent is no kind of its own", [&] { vo->setUnits ("%"); }, "%", Kind::other },
        { "case counts", [&] { vo->setUnits ("hz"); }, "hz", Kind::other },
        { "no units", [&] { vo->setUnits ({}); }, "", Kind::other },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (vo->getUnits(), step.units) << step.what;
        EXPECT_EQ (vo->getUnitKind(), step.kind) << step.what;
        EXPECT_EQ (ParameterValueObject::kindOfUnits (vo->getUnits()), step.kind) << step.what;
    }
}

TEST (ParameterValueObject, RangeForKindsDefineTheirSets)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->setRangeFor (ParameterValueObject::pitchKind, { -24.0f, 24.0f });
    EXPECT_TRUE (vo->pitchSet.defined);
    EXPECT_TRUE (vo->pitchSet.rootMenu);
    EXPECT_EQ (vo->pitchSet.units, "semis");
    EXPECT_EQ (vo->activeSet, 0);

    vo->setRangeFor (ParameterValueObject::beatKind, { 0.0f, 4.0f });
    EXPECT_TRUE (vo->beatSet.defined);
    EXPECT_EQ (vo->beatSet.units, "meas");

    vo->setRangeFor (7, { 5.0f, 6.0f }); // unknown kinds change nothing
    EXPECT_EQ (vo->getFullRange().start, 0.0f);
    EXPECT_EQ (vo->getFullRange().end, 1.0f);

    vo->setRange (-3.0f, 3.0f);
    vo->setCurrentRange (-1.0f, 1.0f);
    EXPECT_EQ (vo->getFullRange().start, -3.0f);
    EXPECT_EQ (vo->getCurrentRange().end, 1.0f);
    vo->resetCurrentRange();
    EXPECT_EQ (vo->getCurrentRange().end, 3.0f);
}

TEST (ParameterValueObject, DefaultValueBelongsToTheQuantisationInUse)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->setDefaultValue (0.25f);
    vo->setBeatQuantisation (3);
    EXPECT_EQ (vo->getDefaultValue(), 0.0f);
    vo->setDefaultValue (0.75f);
    vo->setBeatQuantisation (0);
    EXPECT_EQ (vo->getDefaultValue(), 0.25f);
    EXPECT_EQ (vo->beatSet.defaultValue, 0.75f);
}

TEST (ParameterValueObject, PointsKeepTheFirstOfEqualTimesAndSetTheLatestValue)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    vo->addPoint (0.3f, 2.0);
    vo->addPoint (0.9f, 2.0);
    vo->addPoint (0.1f, 1.0);
    auto points = vo->getPoints();
    ASSERT_EQ (points.size(), 2);
    EXPECT_EQ (points[0].time, 1.0);
    EXPECT_EQ (points[1].value, 0.3f);
    EXPECT_EQ (vo->getValue(), 0.3f);
}

TEST (ParameterValueObject, SharedObjectNotifiesEveryHolder)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    CountingListener a, b;
    vo->addListener (&a);
    vo->addListener (&b);
    vo->setValue (0.25f);
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 1);
    vo->removeListener (&a);
    vo->removeListener (&b);
}

// The value is set from two threads at once (MIDI on the audio thread, a state job on the load
// thread) while holders come and go on a third: every holder still present hears of it.
TEST (ParameterValueObject, SettersOnSeveralThreadsAtOnceTellEveryHolder)
{
    struct Counter : ParameterValueObject::Listener
    {
        void valueObjectChanged (ParameterValueObject*) override { ++calls; }
        std::atomic<int> calls { 0 };
    };

    ParameterValueObject::Ptr vo (new ParameterValueObject());
    Counter stays;
    vo->addListener (&stays);

    std::atomic<bool> go { true };
    auto setter = [&] (float a, float b)
    {
        for (int i = 0; i < 20000; ++i)
            vo->setValue (i % 2 == 0 ? a : b);
    };
    std::thread comings ([&]
    {
        Counter passing[40];
        while (go)
            for (auto& p : passing)
            {
                vo->addListener (&p);
                vo->removeListener (&p);
            }
    });
    std::thread audio (setter, 0.25f, 0.5f);
    std::thread load (setter, 0.75f, 1.0f);
    audio.join();
    load.join();
    go = false;
    comings.join();

    EXPECT_GT (stays.calls.load(), 20000);
    vo->setValue (0.125f);
    const int before = stays.calls.load();
    vo->setValue (0.375f);
    EXPECT_EQ (stays.calls.load(), before + 1);
    vo->removeListener (&stays);
}

// Holders leave while another thread sets the value: once removeListener has returned, the
// holder is never called again, so it may go at once (AddressSanitizer sees a call into a freed
// holder; the flag sees one into a removed holder that still lives).
TEST (ParameterValueObject, RemovedHoldersAreNeverCalledAgain)
{
    struct Holder : ParameterValueObject::Listener
    {
        void valueObjectChanged (ParameterValueObject*) override
        {
            if (removed.load())
                calledAfterRemoval = true;
            // Long enough for the remover to overtake a pass that has read this holder.
            for (volatile int spin = 0; spin < 200; ++spin) {}
        }
        std::atomic<bool> removed { false };
        std::atomic<bool> calledAfterRemoval { false };
    };

    ParameterValueObject::Ptr vo (new ParameterValueObject());
    std::atomic<bool> go { true };
    std::thread setter ([&]
    {
        for (int i = 0; go; ++i)
            vo->setValue ((float) (i % 100) / 100.0f);
    });

    int late = 0;
    for (int round = 0; round < 3000; ++round)
    {
        auto holder = std::make_unique<Holder>();
        vo->addListener (holder.get());
        std::this_thread::yield();
        vo->removeListener (holder.get());
        holder->removed = true;
        std::this_thread::yield();
        late += holder->calledAfterRemoval.load() ? 1 : 0;
    }
    go = false;
    setter.join();

    EXPECT_EQ (late, 0);
}

namespace
{
    // A holder that notes any call after its remover said it was removed.
    struct RemovalWatch : ParameterValueObject::Listener
    {
        void valueObjectChanged (ParameterValueObject*) override
        {
            if (removed.load())
                calledAfterRemoval = true;
            calls.fetch_add (1);
            if (onChange)
                onChange();
        }

        std::atomic<bool> removed { false };
        std::atomic<bool> calledAfterRemoval { false };
        std::atomic<int> calls { 0 };
        std::function<void()> onChange;
    };
} // namespace

// Run in a process of its own, so that a remover and a callback waiting for each other fail the
// test in time instead of holding the test program for ever.
TEST (ParameterValueObjectChild, DISABLED_RemoveWhileCallbacksElsewhereAddAndRemoveHolders)
{
    if (qvtest::childJob() != "removeWhileChurning")
        GTEST_SKIP();

    ParameterValueObject::Ptr vo (new ParameterValueObject());

    // Called on the setter threads: each adds and removes a holder of its own, which the other
    // setter's passes may be calling meanwhile.
    thread_local RemovalWatch* mine = nullptr;
    RemovalWatch churner;
    churner.onChange = [&] {
        if (mine == nullptr)
            return;
        mine->removed = false;
        vo->addListener (mine);
        vo->removeListener (mine);
        mine->removed = true;
    };
    vo->addListener (&churner);

    std::atomic<bool> go { true };
    RemovalWatch churned[2];
    auto setter = [&] (int index) {
        mine = &churned[index];
        for (int i = 0; go; ++i)
        {
            vo->setValue ((float) (i % 100 + 1) / 100.0f + (float) index);
            // Leaves the remover a turn at the listener lock, which the callbacks take all the time.
            std::this_thread::yield();
        }
        mine = nullptr;
    };
    std::thread first (setter, 0), second (setter, 1);

    int late = 0, neverCalled = 0;
    for (int round = 0; round < 10000; ++round)
    {
        auto holder = std::make_unique<RemovalWatch>();
        vo->addListener (holder.get());
        // Removed while passes run: at least one has reached the holder.
        for (int spin = 0; holder->calls.load() == 0 && spin < 100000; ++spin)
            std::this_thread::yield();
        neverCalled += holder->calls.load() == 0 ? 1 : 0;
        vo->removeListener (holder.get());
        holder->removed = true;
        late += holder->calledAfterRemoval.load() ? 1 : 0;
    }

    go = false;
    first.join();
    second.join();
    vo->removeListener (&churner);

    EXPECT_EQ (late, 0);
    EXPECT_EQ (neverCalled, 0);
    EXPECT_FALSE (churned[0].calledAfterRemoval.load());
    EXPECT_FALSE (churned[1].calledAfterRemoval.load());
    EXPECT_GT (churner.calls.load(), 0);
}

// removeListener used to wait for running passes while holding the listener lock; a callback
// on another thread that then added or removed a holder waited for that lock for ever.
TEST (ParameterValueObject, RemovalWhileACallbackElsewhereAddsAndRemovesHoldersEndsInTime)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = qvtest::runChildTest ("ParameterValueObjectChild.DISABLED_RemoveWhileCallbacksElsewhereAddAndRemoveHolders",
                                             "removeWhileChurning", {}, 10000);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "wait status " << status;
    EXPECT_LT (took, std::chrono::seconds (10));
}

// Passes nested deeper than the object tracks one by one (a holder that sets the value again
// from its callback) still tell everyone, and a holder removed from the innermost callback is
// not waited for by its own thread's passes and never called again.
TEST (ParameterValueObject, DeeplyNestedPassesTellEveryHolderAndLetOneLeave)
{
    ParameterValueObject::Ptr vo (new ParameterValueObject());
    RemovalWatch leaving, staying;
    int depth = 0, deepest = 0;

    RemovalWatch nester;
    nester.onChange = [&] {
        deepest = std::max (deepest, ++depth);
        if (depth < 80)
            vo->setValue ((float) depth + 1.0f);
        else if (! leaving.removed.load())
        {
            vo->removeListener (&leaving);
            leaving.removed = true;
        }
        --depth;
    };

    vo->addListener (&staying);
    vo->addListener (&leaving);
    vo->addListener (&nester);

    vo->setValue (1.0f);
    EXPECT_EQ (deepest, 80);
    EXPECT_EQ (staying.calls.load(), 80);
    EXPECT_TRUE (leaving.removed.load());
    EXPECT_FALSE (leaving.calledAfterRemoval.load());

    // Nothing of the passes is left behind: another thread's removal does not wait.
    std::thread remover ([&] { vo->removeListener (&staying); });
    remover.join();
    vo->setValue (0.5f);
    EXPECT_EQ (staying.calls.load(), 80);
    vo->removeListener (&nester);
}

} // namespace ParameterValueObjectTestCases
