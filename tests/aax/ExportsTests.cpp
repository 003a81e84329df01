// The module's seven exports and the registration, with a description entry of the test's own.
#include "AAX_Exports.cpp"

#include "AAX_CEffectParameters.h"
#include "AAX_Exception.h"
#include "AAX_ICollection.h"
#include "AAX_IEffectDescriptor.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace aaxtest;

namespace
{
// What the description entry does in the running test.
std::function<AAX_Result (AAX_ICollection*)> gDescribe = [] (AAX_ICollection*) { return AAX_SUCCESS; };

// The success default is restored on scope exit, so a failing describe never carries over into a
// later case or test.
struct DescribeWith
{
    explicit DescribeWith (std::function<AAX_Result (AAX_ICollection*)> f) { gDescribe = std::move (f); }
    ~DescribeWith() { gDescribe = [] (AAX_ICollection*) { return AAX_SUCCESS; }; }
};

// Starts the module's services on a host for a scope and shuts them down after.
struct StartedModule
{
    explicit StartedModule (TestHost& host) { EXPECT_EQ (ACFStartup (host.Host()), 0); }
    ~StartedModule() { EXPECT_EQ (ACFShutdown (nullptr), 0); }
};
} // namespace

// Registration reaches this, as the call log in the registration test shows, so each test picks
// its behaviour through gDescribe.
AAX_Result GetEffectDescriptions (AAX_ICollection* collection)
{
    return gDescribe (collection);
}

namespace
{
// What the plug-in's step before an unload does in the running test.
std::function<void()> gBeforeUnload = [] {};
} // namespace

// ACFShutdown calls this once per shut-down, as the shut-down test counts.
void prepareModuleUnload()
{
    gBeforeUnload();
}

// The plug-in ends its threads in the shut-down, while the host's services are still there; a
// failure of that step is reported and still leaves no services behind.
TEST (AaxExports, ShutDownRunsThePluginsStepBeforeUnloadFirst)
{
    struct Case
    {
        const char* what;
        bool throws;
        ACFRESULT result;
    } cases[] = { { "ends its threads", false, 0 }, { "throws", true, static_cast<ACFRESULT> (0x8000FFFF) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestHost host;
        ASSERT_EQ (ACFStartup (host.Host()), 0);

        int calls = 0;
        bool servicesWereSet = false;
        gBeforeUnload = [&] {
            ++calls;
            // Recording this inside the step shows it runs while the host services still exist.
            servicesWereSet = AAX_CHostServices::Get() != nullptr;
            if (c.throws)
                throw std::runtime_error ("step failed");
        };

        // A throwing step turns the shut-down's result into the failure code; a normal step gives
        // 0.
        EXPECT_EQ (ACFShutdown (nullptr), c.result);
        EXPECT_EQ (calls, 1);
        EXPECT_TRUE (servicesWereSet);
        gBeforeUnload = [] {};

        // Whatever the step did, the one shut-down a host makes lets the services go.
        EXPECT_EQ (AAX_CHostServices::Get(), nullptr);
        EXPECT_EQ (host.Live(), 0);
        // A second shut-down with nothing left is answered with 0.
        EXPECT_EQ (ACFShutdown (nullptr), 0);
    }
}

TEST (AaxExports, StartUpMakesTheHostServicesOnceAndShutDownDeletesThem)
{
    // No services exist yet, so this trace is lost; the first host later records only "kept".
    AAX_TraceMessage (0, "dropped before start-up");
    EXPECT_EQ (ACFStartup (nullptr), 0);
    EXPECT_EQ (AAX_CHostServices::Get(), nullptr);

    TestHost first, second;
    EXPECT_EQ (ACFStartup (first.Host()), 0);
    AAX_VHostServices* services = AAX_CHostServices::Get();
    ASSERT_NE (services, nullptr);
    // The second start-up keeps the first host's services and never asks the second host for its
    // own.
    EXPECT_EQ (ACFStartup (second.Host()), 0);
    EXPECT_EQ (AAX_CHostServices::Get(), services);
    EXPECT_EQ (second.hostServices, nullptr);
    AAX_TraceMessage (0, "kept");
    ASSERT_NE (first.hostServices, nullptr);
    EXPECT_EQ (first.hostServices->Traces().size(), 1u);

    // A start-up with no host drops the existing services and releases everything taken from the
    // first host.
    EXPECT_EQ (ACFStartup (nullptr), 0);
    EXPECT_EQ (AAX_CHostServices::Get(), nullptr);
    EXPECT_EQ (first.Live(), 0);
    EXPECT_EQ (ACFShutdown (nullptr), 0);

    // A factory that answers success with nothing makes the wrapper throw: the export reports it.
    TestHost broken;
    broken.factoryAnswersNull = true;
    // The failure is answered as a code, and no services are left behind.
    EXPECT_EQ (ACFStartup (broken.Host()), static_cast<ACFRESULT> (0x8000FFFF));
    EXPECT_EQ (AAX_CHostServices::Get(), nullptr);
}

TEST (AaxExports, FixedAnswers)
{
    uint64_t version = 0;
    EXPECT_EQ (ACFGetSDKVersion (&version), 0);
    EXPECT_EQ (version, 0x00000204013449E0ull);
    // A null output pointer is refused.
    EXPECT_EQ (ACFGetSDKVersion (nullptr), ACF_E_POINTER);

    void* factory = &version;
    EXPECT_EQ (ACFGetClassFactory (nullptr, IID_IACFUnknown, IID_IACFUnknown, &factory), -20009);
    // The factory output is cleared to null even though it started pointing at version.
    EXPECT_EQ (factory, nullptr);
    IACFUnknown* component = reinterpret_cast<IACFUnknown*> (&version);
    EXPECT_EQ (ACFRegisterComponent (nullptr, 0, &component), 0);
    EXPECT_EQ (component, nullptr);
}

TEST (AaxExports, UnloadingWaitsForTheLastLibraryObject)
{
    // Unloading is allowed only while no library object is alive, as the effect's reference shows.
    EXPECT_EQ (ACFCanUnloadNow(), 0);
    auto* effect = new AAX_CEffectParameters();
    void* face = nullptr;
    ASSERT_EQ (static_cast<AAX_IEffectParameters*> (effect)->QueryInterface (IID_IAAXEffectParametersV1, &face), ACF_OK);
    EXPECT_NE (ACFCanUnloadNow(), 0);
    static_cast<IACFUnknown*> (face)->Release();
    EXPECT_EQ (ACFCanUnloadNow(), 0);
}

// The host's collection records calls in order. Releasing the definition drops the collection's
// references to zero.
TEST (AaxExports, RegistrationHandsTheHostItsDefinitionAndReleasesTheCollection)
{
    TestHost host;
    StartedModule started (host);
    DescribeWith describe ([] (AAX_ICollection* collection) {
        AAX_IEffectDescriptor* effect = collection->NewDescriptor();
        effect->AddName ("QV Moravel");
        collection->AddEffect ("com.QuenfordSoftware.MoravelAAX", effect);
        return collection->SetManufacturerName ("Quenford Software");
    });
    IACFPluginDefinition* definition = nullptr;
    EXPECT_EQ (ACFRegisterPlugin (host.Host(), &definition), 0);
    ASSERT_NE (definition, nullptr);
    ASSERT_NE (host.collection, nullptr);
    const std::vector<std::string> calls { "AddEffect com.QuenfordSoftware.MoravelAAX", "SetManufacturerName Quenford Software" };
    EXPECT_EQ (host.collection->Calls(), calls);
    ASSERT_EQ (host.collection->effects.size(), 1u);
    definition->Release();
    EXPECT_EQ (host.collection->References(), 0);
}

TEST (AaxExports, EveryFailureOfTheDescriptionIsTracedAndAnswered)
{
    TestHost host;
    StartedModule started (host);
    struct Case { std::function<AAX_Result (AAX_ICollection*)> describe; AAX_Result result; std::string trace; };
    // A returned error code is traced as its ResultError text, a standard exception with its
    // message, and any other thrown value as "unknown". Each trace uses the same priority.
    const std::vector<Case> cases {
        { [] (AAX_ICollection*) { return AAX_ERROR_NULL_OBJECT; }, AAX_ERROR_NULL_OBJECT,
          "AAXRegisterPlugin exception caught: " + AAX::Exception::ResultError (AAX_ERROR_NULL_OBJECT).What() },
        { [] (AAX_ICollection*) -> AAX_Result { throw std::runtime_error ("no memory"); }, AAX_ERROR_UNKNOWN_EXCEPTION,
          "AAXRegisterPlugin exception caught: no memory" },
        { [] (AAX_ICollection*) -> AAX_Result { throw 5; }, AAX_ERROR_UNKNOWN_EXCEPTION,
          "AAXRegisterPlugin exception caught: unknown" },
    };
    for (const Case& c : cases)
    {
        DescribeWith describe (c.describe);
        // definition starts non-null, so the check below shows every failure clears it.
        IACFPluginDefinition* definition = reinterpret_cast<IACFPluginDefinition*> (&host);
        EXPECT_EQ (ACFRegisterPlugin (host.Host(), &definition), c.result);
        EXPECT_EQ (definition, nullptr);
        const auto traces = host.hostServices->Traces();
        ASSERT_FALSE (traces.empty());
        EXPECT_EQ (traces.back().second, c.trace);
        EXPECT_EQ (traces.back().first, 0x8000000);
    }
    // The collection is released after every failed registration.
    EXPECT_EQ (host.collection->References(), 0);

    // A host whose factory answers success with nothing: the collection cannot even be made.
    TestHost broken;
    broken.factoryAnswersNull = true;
    IACFPluginDefinition* definition = nullptr;
    // The collection cannot be created, and the answer is the unknown-exception code.
    EXPECT_EQ (ACFRegisterPlugin (broken.Host(), &definition), AAX_ERROR_UNKNOWN_EXCEPTION);
    EXPECT_EQ (definition, nullptr);
}
