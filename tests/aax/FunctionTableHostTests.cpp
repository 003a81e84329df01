// The library calls the host through the contract's slots: a host made of plain function tables
// sees the sample rate read through controller slot 4, packets through slot 12 and traces through
// host-services slot 4.
#include "AAX_Assert.h"
#include "AAX_CPacketDispatcher.h"
#include "AAX_VController.h"
#include "FunctionTableHost.h"
#include "TestHost.h"

#include <gtest/gtest.h>

using namespace aaxtest;

namespace
{
bool Called (const FunctionTableHost& host, const std::string& object, int slot)
{
    for (const auto& call : host.calls)
        if (call.object == object && call.slot == slot)
            return true;
    return false;
}

struct Writer
{
    AAX_Result write (AAX_CPacketSlot& packet) { packet.SetSize (4); packet.ResizePayload (4); return 0; }
};
} // namespace

TEST (AaxFunctionTableHost, TheLibraryUsesTheContractsSlots)
{
    FunctionTableHost host;
    {
        AAX_VController controller (host.Host());
        AAX_CSampleRate rate = 0;
        EXPECT_EQ (controller.GetSampleRate (&rate), 0);
        EXPECT_EQ (rate, 44100.0f);
        EXPECT_TRUE (Called (host, "controller", 4));

        Writer writer;
        AAX_CPacketDispatcher dispatcher;
        dispatcher.Initialize (&controller, nullptr);
        dispatcher.RegisterPacket ("MasterBypassID", 3, AAX_CPacketHandler<Writer> (&writer, &Writer::write));
        EXPECT_EQ (dispatcher.Dispatch(), 0);
        EXPECT_TRUE (Called (host, "controller", 12));
        EXPECT_EQ (host.postedFields, std::vector<int> { 3 });
    }
    {
        ScopedHostServices services (host.Host());
        EXPECT_EQ (AAX_TraceMessage (0x8000000, "seen %d", 7), 0);
        EXPECT_TRUE (Called (host, "factory", 3));
        EXPECT_TRUE (Called (host, "hostServices", 4));
        EXPECT_EQ (host.traces, std::vector<std::string> { "seen 7" });
        // No version 3: the assertion answers the default without calling the host.
        EXPECT_EQ (AAX_AssertMessage ("file", 1, "x"), -20004);
    }
    EXPECT_EQ (host.references, 0);
}
