// The built AAX module loaded as an AAX host loads it: dlopen, the seven exports, registration,
// one effect instance made by its creation procedure, and unloading. No JUCE on this side.
#include "TestInstance.h"
#include "../../core/ChildTestProcess.h"
#include "../../support/Headless.h"
#include "../../support/ModuleTestHook.h"
#include "../../support/PrivateHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace aaxtest;

namespace
{
using Startup = ACFRESULT (*) (IACFUnknown*);
using Shutdown = ACFRESULT (*) (IACFUnknown*);
using SDKVersion = ACFRESULT (*) (uint64_t*);
using CanUnload = ACFRESULT (*)();
using RegisterPlugin = ACFRESULT (*) (IACFUnknown*, IACFUnknown**);

// The module and its exports, while a test has it loaded.
struct Module
{
    void* handle = nullptr;
    Startup startup = nullptr;
    Shutdown shutdown = nullptr;
    SDKVersion version = nullptr;
    CanUnload canUnload = nullptr;
    RegisterPlugin registerPlugin = nullptr;
};
Module gModule;

template <typename F>
F Export (const char* name)
{
    return reinterpret_cast<F> (dlsym (gModule.handle, name));
}

// The controls chunk read by this test's own reader: "d_" entries by name.
std::map<std::string, double> ReadControls (const AAX_SPlugInChunk& chunk)
{
    std::map<std::string, double> doubles;
    const auto* data = reinterpret_cast<const unsigned char*> (chunk.fData);
    const size_t size = static_cast<size_t> (chunk.fSize);
    EXPECT_GE (size, 4u);
    EXPECT_EQ (std::memcmp (data, "\1\1\1\1", 4), 0);
    auto roundUp = [] (size_t n) { return (n + 3) & ~size_t { 3 }; };
    for (size_t at = 4; at < size;)
    {
        const std::string name (reinterpret_cast<const char*> (data + at));
        at += roundUp (name.size() + 1);
        if (name.rfind ("d_", 0) == 0 && at + 8 <= size)
        {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | data[at + static_cast<size_t> (i)];
            double value = 0;
            std::memcpy (&value, &bits, sizeof (value));
            doubles[name.substr (2)] = value;
            at += 8;
        }
        else
        {
            ADD_FAILURE() << "unexpected entry " << name;
            break;
        }
    }
    return doubles;
}

int32_t Code (const char* text)
{
    return static_cast<int32_t> ((static_cast<uint32_t> (static_cast<unsigned char> (text[0])) << 24) | (static_cast<uint32_t> (static_cast<unsigned char> (text[1])) << 16)
                                 | (static_cast<uint32_t> (static_cast<unsigned char> (text[2])) << 8) | static_cast<unsigned char> (text[3]));
}

// Loads the module and finds its exports into gModule.
void LoadModule()
{
    gModule.handle = dlopen (QV_AAX_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (gModule.handle, nullptr) << dlerror();
    gModule.startup = Export<Startup> ("ACFStartup");
    gModule.shutdown = Export<Shutdown> ("ACFShutdown");
    gModule.version = Export<SDKVersion> ("ACFGetSDKVersion");
    gModule.canUnload = Export<CanUnload> ("ACFCanUnloadNow");
    gModule.registerPlugin = Export<RegisterPlugin> ("ACFRegisterPlugin");
    ASSERT_TRUE (gModule.startup && gModule.shutdown && gModule.version && gModule.canUnload && gModule.registerPlugin);
}

// Every test loads the module as a host does and, unless it unloaded it itself, unloads it
// after, so that no test depends on what an earlier one left loaded.
struct AaxSmoke : ::testing::Test
{
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (LoadModule()); }

    void TearDown() override
    {
        if (gModule.handle != nullptr)
            EXPECT_EQ (dlclose (gModule.handle), 0);
        gModule = {};
    }
};

std::map<int32_t, int32_t> Properties (AAX_EStemFormat format, const char* native, const char* audioSuite)
{
    return { { AAX_eProperty_ManufacturerID, static_cast<int32_t> (AAX_FourCC ("Qnfd")) },
             { AAX_eProperty_ProductID, static_cast<int32_t> (AAX_FourCC ("Mrvo")) },
             { AAX_eProperty_PlugInID_Native, Code (native) },
             { AAX_eProperty_PlugInID_AudioSuite, Code (audioSuite) },
             { AAX_eProperty_InputStemFormat, format },
             { AAX_eProperty_OutputStemFormat, format },
             { AAX_eProperty_CanBypass, 1 },
             { AAX_eProperty_Constraint_MultiMonoSupport, 1 },
             { AAX_eProperty_ObservesTransportState, 1 } };
}
} // namespace

// The exports and the fixed answers of a module just loaded.
TEST_F (AaxSmoke, TheModuleLoadsAndExportsItsEntryPoints)
{
    for (const char* name : { "ACFRegisterComponent", "ACFGetClassFactory" })
        EXPECT_NE (dlsym (gModule.handle, name), nullptr) << name;

    uint64_t version = 0;
    EXPECT_EQ (gModule.version (&version), 0);
    EXPECT_EQ (version, 0x00000204013449E0ull);
    EXPECT_EQ (gModule.canUnload(), 0);
}

TEST_F (AaxSmoke, RegistrationDescribesTheProductAndAnInstanceRuns)
{
    TestHost host;
    ASSERT_EQ (gModule.startup (host.Host()), 0);
    // Shuts the services down however the test ends: they point into this host.
    struct ShutDown { ~ShutDown() { gModule.shutdown (nullptr); } } shutDown;
    {
        IACFUnknown* definition = nullptr;
        ASSERT_EQ (gModule.registerPlugin (host.Host(), &definition), 0);
        ASSERT_NE (host.collection, nullptr);
        void* expected = nullptr;
        ASSERT_EQ (host.collection->Query (IID_IACFPluginDefinition, &expected), ACF_OK);
        EXPECT_EQ (static_cast<void*> (definition), expected);
        static_cast<IACFUnknown*> (expected)->Release();
        definition->Release();

        const std::vector<std::string> collection { "AddEffect com.QuenfordSoftware.MoravelAAX", "SetManufacturerName Quenford Software",
                                                    "AddPackageName QV Moravel", "AddPackageName QV Moravel",
                                                    "SetPackageVersion " + std::to_string (0x00080208) };
        EXPECT_EQ (host.collection->Calls(), collection);
        ASSERT_EQ (host.collection->effects.size(), 1u);
        const TestEffectDescriptor& effect = *host.collection->effects.front();
        const std::vector<std::string> described { "AddName QV Moravel", "AddName Moravel", "AddCategory " + std::to_string (0x2003),
                                                   "AddProcPtr 1", "AddProcPtr 0", "AddComponent" };
        EXPECT_EQ (effect.Calls(), described);

        // One component per main layout the processor accepts: the product takes stereo to stereo only.
        ASSERT_EQ (effect.components.size(), 1u);
        const auto& natives = effect.components[0]->natives;
        ASSERT_EQ (natives.size(), 1u);
        EXPECT_NE (natives[0].proc, nullptr);
        EXPECT_EQ (natives[0].properties, Properties (AAX_eStemFormat_Stereo, "jccc", "jycc"));

        // Procedure 0 makes the effect; it registers the product's 36 parameters and the bypass.
        TestInstance instance (host, effect.procs.at (0));
        ASSERT_EQ (instance.InitializeResult(), 0);
        int32_t count = 0;
        EXPECT_EQ (instance.Effect().GetNumberOfParameters (&count), 0);
        EXPECT_EQ (count, 37);

        uint32_t size = 0;
        ASSERT_EQ (instance.Effect().GetChunkSize (AAX_FourCC ("elck"), &size), 0);
        std::vector<char> record (offsetof (AAX_SPlugInChunk, fData) + size);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*> (record.data());
        chunk->fSize = static_cast<int32_t> (size);
        ASSERT_EQ (instance.Effect().GetChunk (AAX_FourCC ("elck"), chunk), 0);
        const auto controls = ReadControls (*chunk);
        EXPECT_EQ (controls.size(), 36u);
        EXPECT_EQ (controls.count ("MasterBypassID"), 0u);
        for (int32_t i = 0; i < count; ++i)
        {
            AAX_CString id;
            AAX_IParameter* parameter = nullptr;
            float value = -1;
            ASSERT_EQ (instance.Effect().GetParameterIDFromIndex (i, &id), 0);
            ASSERT_EQ (instance.Effect().GetParameter (id.Get(), &parameter), 0);
            ASSERT_TRUE (parameter->GetValueAsFloat (&value));
            if (id != "MasterBypassID")
                EXPECT_EQ (controls.at (id.StdString()), static_cast<double> (value)) << id.StdString();
        }

        EXPECT_EQ (instance.Effect().GenerateCoefficients(), 0);
        const auto bypass = host.LastPayload (3);
        ASSERT_GE (bypass.size(), sizeof (float));
        float posted = -1;
        std::memcpy (&posted, bypass.data(), sizeof (posted));
        EXPECT_EQ (posted, 0.0f);
        EXPECT_NE (gModule.canUnload(), 0);
    }
    ASSERT_NE (host.hostServices, nullptr);
    EXPECT_TRUE (host.hostServices->Assertions().empty());
}

TEST_F (AaxSmoke, AStereoOnlyHostGetsOneComponent)
{
    TestHost host;
    host.stemFormats = std::make_unique<TestFeatureInfo>();
    host.stemFormats->properties.values[AAX_eStemFormat_Stereo] = AAX_eSupportLevel_Supported;
    host.stemFormats->properties.values[AAX_eStemFormat_Mono] = AAX_eSupportLevel_Unsupported;
    IACFUnknown* definition = nullptr;
    ASSERT_EQ (gModule.registerPlugin (host.Host(), &definition), 0);
    definition->Release();
    ASSERT_EQ (host.collection->effects.size(), 1u);
    const auto& components = host.collection->effects.front()->components;
    ASSERT_EQ (components.size(), 1u);
    EXPECT_EQ (components.front()->natives.at (0).properties.at (AAX_eProperty_InputStemFormat), AAX_eStemFormat_Stereo);
}

// After a registration and an instance that went, everything is released: the module may be
// unloaded, shuts down and leaves the process.
TEST_F (AaxSmoke, EverythingIsReleasedAndTheModuleUnloads)
{
    {
        TestHost host;
        ASSERT_EQ (gModule.startup (host.Host()), 0);
        IACFUnknown* definition = nullptr;
        ASSERT_EQ (gModule.registerPlugin (host.Host(), &definition), 0);
        definition->Release();
        ASSERT_EQ (host.collection->effects.size(), 1u);
        {
            TestInstance instance (host, host.collection->effects.front()->procs.at (0));
            ASSERT_EQ (instance.InitializeResult(), 0);
            EXPECT_NE (gModule.canUnload(), 0);
        }
        EXPECT_EQ (gModule.canUnload(), 0);
        EXPECT_EQ (gModule.shutdown (nullptr), 0);
    }
    EXPECT_EQ (dlclose (gModule.handle), 0);
    gModule = {};
    EXPECT_EQ (dlopen (QV_AAX_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// The child's side: a module of its own, an instance that processes and goes, then the host
// shuts the module down and unloads it. Writes what the module reported to $HOME/unload-events.
TEST (AaxSmokeChild, DISABLED_Unload)
{
    if (qvtest::childJob() != "unload")
        GTEST_SKIP() << "runs only as a child of the unload test";

    void* handle = dlopen (QV_AAX_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    gModule.handle = handle;
    const auto startup = Export<Startup> ("ACFStartup");
    const auto shutdown = Export<Shutdown> ("ACFShutdown");
    const auto registerPlugin = Export<RegisterPlugin> ("ACFRegisterPlugin");
    ASSERT_TRUE (startup && shutdown && registerPlugin);

    TestHost host;
    ASSERT_EQ (startup (host.Host()), 0);
    IACFUnknown* definition = nullptr;
    ASSERT_EQ (registerPlugin (host.Host(), &definition), 0);
    definition->Release();
    ASSERT_EQ (host.collection->effects.size(), 1u);
    const auto& effect = *host.collection->effects.front();
    {
        TestInstance instance (host, effect.procs.at (0));
        ASSERT_EQ (instance.InitializeResult(), 0);
        instance.Prepare (*effect.components.front(), 2, 512);
        for (int block = 0; block < 20; ++block)
            EXPECT_EQ (instance.Process (512), 0);
        qvtest::markModuleEvent ("instance made");
    }

    qvtest::markModuleEvent ("exit entry");
    EXPECT_EQ (shutdown (nullptr), 0);
    qvtest::markModuleEvent ("shut down");
    EXPECT_EQ (dlclose (handle), 0);
    gModule = {};

    std::ofstream out (std::string (std::getenv ("HOME")) + "/unload-events");
    for (const auto& e : qvtest::moduleEvents())
        out << e << "\n";
}

// The module decides on its unload before the host's dlclose: when the last instance goes and
// again in the shut-down entry. (The jobs an instance starts need JUCE's message loop, which this
// host does not run; the decision with a job still running is tested through the VST3 module.)
TEST_F (AaxSmoke, TheModuleDecidesOnItsUnloadAtTheLastInstanceAndInTheShutDown)
{
    char folder[] = "/tmp/qv-aax-unload-XXXXXX";
    ASSERT_NE (mkdtemp (folder), nullptr);
    const std::string home (folder);

    // The web service named as a closed local port: nothing leaves the machine.
    for (const char* sub : { "/.config", "/.config/Quenford Software", "/.config/Quenford Software/Settings" })
        ::mkdir ((home + sub).c_str(), 0700);
    std::ofstream (home + "/.config/Quenford Software/Settings/Moravel.settings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
           "  <VALUE name=\"apiBaseAddress\" val=\"http://127.0.0.1:9/\"/>\n</PROPERTIES>\n";

    const int status = qvtest::runChildTest ("AaxSmokeChild.DISABLED_Unload", "unload",
                                             { "HOME=" + home, "QV_TEST_HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                               "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache" });
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;

    std::vector<std::string> events;
    std::string joined;
    {
        std::ifstream in (home + "/unload-events");
        for (std::string line; std::getline (in, line);)
        {
            events.push_back (line);
            joined += line + " | ";
        }
    }
    std::system (("rm -rf '" + home + "'").c_str());

    const auto at = [&events] (const std::string& e) { return std::find (events.begin(), events.end(), e) - events.begin(); };
    const auto made = at ("instance made"), exitEntry = at ("exit entry"), shutDown = at ("shut down");
    ASSERT_LT (made, exitEntry) << joined;
    ASSERT_LT (exitEntry, shutDown) << joined;
    ASSERT_LT (shutDown, static_cast<long> (events.size())) << joined;

    // The decisions between two marks, in order.
    const auto decisionsBetween = [&events] (long from, long to) {
        std::vector<std::string> found;
        for (auto i = from + 1; i < to; ++i)
            if (events[static_cast<size_t> (i)].rfind ("unload ", 0) == 0)
                found.push_back (events[static_cast<size_t> (i)]);
        return found;
    };
    const std::vector<std::string> free { "unload free" };
    EXPECT_EQ (decisionsBetween (made, exitEntry), free) << joined;     // the last instance went
    EXPECT_EQ (decisionsBetween (exitEntry, shutDown), free) << joined; // ACFShutdown
}

int main (int argc, char** argv)
{
    qvtest::ensurePrivateHome (argv);
    // The module's JUCE must reach no X server either.
    qvtest::keepOffRealDisplays();
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
