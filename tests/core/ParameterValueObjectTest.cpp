#include "core/ParameterValueObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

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
