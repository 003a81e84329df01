// Packets: binding, marking and posting parameter values, and the dispatcher's re-entrant lock.
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CPacketDispatcher.h"
#include "AAX_CParameter.h"
#include "AAX_VController.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace aaxtest;

namespace
{
// The bypass field's place in an algorithm context laid out as the framework's client does.
struct Context
{
    float** inputs;
    float** outputs;
    int32_t* bufferSize;
    int32_t* bypass;
};
// Test 271 relies on the bypass being field 3, so this check ties the struct's layout to that
// number.
static_assert (AAX_FIELD_INDEX (Context, bypass) == 3, "field index");

// The two handlers match the two shapes AAX_CPacketHandler accepts, with and without an
// identifier. Both count their calls; fail returns -1 so nothing is posted, and write leaves a
// 4-byte payload.
struct Worker
{
    AAX_Result fail (AAX_CPacketSlot&) { ++calls; return -1; }
    AAX_Result write (AAX_CParamID, AAX_CPacketSlot& packet) { ++calls; packet.SetSize (4); packet.ResizePayload (4); return 0; }
    int calls = 0;
};

// Members are built in declaration order, so host exists before the controller takes host.Host().
// The dispatcher is initialised only in the body, after the bypass parameter is in the registry.
struct Fixture
{
    Fixture()
    {
        effect.registry.Add (new AAX_CParameter<float> ("MasterBypassID", AAX_CString ("Master Bypass"), 0.0f,
                                                         AAX_CLinearTaperDelegate<float, 0>(), AAX_CNumberDisplayDelegate<float, 3>()));
        dispatcher.Initialize (&controller, &effect);
    }
    TestHost host;
    AAX_VController controller { host.Host() };
    TestEffectParameters effect;
    AAX_CPacketDispatcher dispatcher;
};

// -1 is returned for any payload that is not exactly 4 bytes, so a missing or oddly sized payload
// fails comparisons against 0.0 and 1.0.
float AsFloat (const std::vector<unsigned char>& payload)
{
    float value = -1.0f;
    if (payload.size() == 4)
        std::memcpy (&value, payload.data(), 4);
    return value;
}
} // namespace

TEST (AaxDispatcher, TheBypassPayloadIsTheFourByteFloatOfItsValue)
{
    Fixture f;
    // With no handler given, the packet's payload comes from the parameter's own value, here the
    // bypass float.
    f.dispatcher.RegisterPacket ("MasterBypassID", AAX_FIELD_INDEX (Context, bypass));
    EXPECT_EQ (f.dispatcher.Dispatch(), 0); // a new packet starts dirty
    ASSERT_EQ (f.host.Packets().size(), 1u);
    EXPECT_EQ (f.host.Packets()[0].field, 3);
    EXPECT_EQ (AsFloat (f.host.LastPayload (3)), 0.0f);

    f.effect.registry.FindByIdentifier ("MasterBypassID")->SetValueWithFloat (1.0f);
    // Setting the value alone is not enough; only the mark makes the next Dispatch post the packet
    // again.
    f.dispatcher.MarkParameterDirty ("MasterBypassID");
    f.dispatcher.Dispatch();
    EXPECT_EQ (AsFloat (f.host.LastPayload (3)), 1.0f);
    EXPECT_EQ (f.host.Packets().size(), 2u);

    // An identifier the effect does not know fails in the handler: nothing is posted.
    f.dispatcher.RegisterPacket ("Unknown", 5);
    f.dispatcher.Dispatch();
    EXPECT_EQ (f.host.Packets().size(), 2u);
}

TEST (AaxDispatcher, PostsEachDirtyPacketOnceAndHandlerFailuresLeaveItClean)
{
    Fixture f;
    Worker worker;
    AAX_CPacketHandler<Worker> writer (&worker, &Worker::write);
    AAX_CPacketHandler<Worker> failer (&worker, &Worker::fail);

    struct Step { const char* what; std::function<void()> act; size_t posted; };
    // Two identifiers on field 1 share one packet, so the first dispatch posts once, not twice.
    f.dispatcher.RegisterPacket ("A", 1, writer);
    f.dispatcher.RegisterPacket ("B", 1, writer);  // same field: one packet
    f.dispatcher.RegisterPacket ("F", 2, failer);
    const std::vector<Step> steps {
        { "first dispatch posts the shared packet once", [] {}, 1 },
        { "nothing dirty posts nothing", [] {}, 1 },
        { "either identifier re-posts the shared packet once", [&] { f.dispatcher.MarkParameterDirty ("B"); }, 2 },
        { "a failed handler is not re-posted unmarked", [] {}, 2 },
        { "marking the failing one again calls it again, still nothing posted", [&] { f.dispatcher.MarkParameterDirty ("F"); }, 2 },
    };
    // Each step runs its action, dispatches once, and compares the cumulative post count. Step 3
    // goes from 1 to 2; the failing handler never adds to it.
    for (const Step& s : steps)
    {
        s.act();
        const int callsBefore = worker.calls;
        EXPECT_EQ (f.dispatcher.Dispatch(), 0) << s.what;
        EXPECT_EQ (f.host.Packets().size(), s.posted) << s.what;
        // Only the "nothing dirty" step also checks that no handler ran at all.
        if (std::string (s.what).rfind ("nothing dirty", 0) == 0)
            EXPECT_EQ (worker.calls, callsBefore);
    }
}

TEST (AaxDispatcher, TheOwningThreadReentersTheMutexWithoutReleasingIt)
{
    AAX_CThreadMutex mutex;
    {
        AAX_CThreadMutex::ScopedLock outer (mutex);
        {
            AAX_CThreadMutex::ScopedLock inner (mutex); // would deadlock without re-entry
        }
        bool taken = true;
        // taken takes the result of Lock in the other thread, which has to wait while this thread
        // still holds the mutex.
        std::thread other ([&] { taken = mutex.Lock(); if (taken) mutex.Unlock(); });
        // The pause lets the other thread reach Lock while the mutex is still held, so the early
        // unlock is what releases it.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        mutex.Unlock(); // the outer scope's unlock, early: the other thread may now take it
        other.join();
        EXPECT_TRUE (taken);
        // Locking again restores the count that the outer ScopedLock's destructor will undo.
        EXPECT_TRUE (mutex.Lock()); // taken again for the outer scope's exit
    }
    mutex.Unlock(); // a thread that does not own it: nothing happens
}

// The first dispatch posts at least once, because a new packet starts dirty. No dispatch posts
// more than one packet, so the count is bounded by the loop's dispatches plus the final one.
TEST (AaxDispatcher, MarkingAndDispatchingOnTwoThreads)
{
    Fixture f;
    f.dispatcher.RegisterPacket ("MasterBypassID", 3);
    std::atomic<bool> done { false };
    std::thread marker ([&]
    {
        for (int i = 0; i < 20000; ++i)
            f.dispatcher.MarkParameterDirty ("MasterBypassID");
        done = true;
    });
    int dispatches = 0;
    while (! done.load())
    {
        f.dispatcher.Dispatch();
        ++dispatches;
    }
    marker.join();
    // This dispatch catches any mark made after the loop's last dispatch.
    f.dispatcher.Dispatch();
    EXPECT_GE (f.host.Packets().size(), 1u);
    EXPECT_LE (f.host.Packets().size(), static_cast<size_t> (dispatches + 1));
}
