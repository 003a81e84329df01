// Host-service wrappers: forwarding, defaults for missing versions, ownership of host references.
#include "AAX_Errors.h"
#include "AAX_Exception.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IFeatureInfo.h"
#include "AAX_IPageTable.h"
#include "AAX_IPropertyMap.h"
#include "AAX_VAutomationDelegate.h"
#include "AAX_VCollection.h"
#include "AAX_VComponentDescriptor.h"
#include "AAX_VController.h"
#include "AAX_VHostServices.h"
#include "AAX_VPropertyMap.h"
#include "AAX_VTransport.h"
#include "AAX_VViewContainer.h"
#include "TestHost.h"

#include <gtest/gtest.h>

using namespace aaxtest;

// With controller versions 2 to 5 disabled, only the base interface remains: its calls still
// forward, while every later call answers unimplemented and zeroes its out-argument.
TEST (AaxWrappers, AControllerWithoutLaterVersionsAnswersTheirDefaultsAndZeroesOutArguments)
{
    TestHost host;
    host.Disable (IID_IAAXControllerV2);
    host.Disable (IID_IAAXControllerV3);
    host.Disable (IID_IAAXControllerV4);
    host.Disable (IID_IAAXControllerV5);
    AAX_VController controller (host.Host());

    AAX_CSampleRate rate = 0;
    EXPECT_EQ (controller.GetSampleRate (&rate), 0);
    // The 48000 comes from the test host through the base interface, and SetSignalLatency lands in
    // host.latency.
    EXPECT_EQ (rate, 48000.0f);
    EXPECT_EQ (controller.SetSignalLatency (64), 0);
    EXPECT_EQ (host.latency, 64);

    // The out-arguments start nonzero so the checks after the loop prove the wrapper cleared them.
    int32_t samples = 5;
    AAX_CTransportCounter timestamp = 5;
    AAX_CBoolean audioSuite = 1;
    AAX_CTargetPlatform platform = 9;
    struct Case { const char* what; AAX_Result result; };
    // Each call runs while the list is built; the label is printed with any failed expectation.
    for (const Case& c : { Case { "11 notification", controller.SendNotification (AAX_FourCC ("ABCD")) },
                           Case { "12 notification with data", controller.SendNotification (AAX_FourCC ("ABCD"), nullptr, 0) },
                           Case { "20 hybrid latency", controller.GetHybridSignalLatency (&samples) },
                           Case { "21 automation timestamp", controller.GetCurrentAutomationTimestamp (&timestamp) },
                           Case { "22 host name", controller.GetHostName (nullptr) },
                           Case { "23 target platform", controller.GetPlugInTargetPlatform (&platform) },
                           Case { "24 audio suite", controller.GetIsAudioSuite (&audioSuite) } })
        EXPECT_EQ (c.result, AAX_ERROR_UNIMPLEMENTED) << c.what;
    EXPECT_EQ (samples, 0);
    EXPECT_EQ (timestamp, 0);
    EXPECT_EQ (audioSuite, 0);
    EXPECT_EQ (platform, 0u);
    // Without the later versions, neither way of copying a page table gives back a table.
    EXPECT_EQ (controller.CreateTableCopyForEffect (1, 2, 3, 4, 5), nullptr);
    EXPECT_EQ (controller.CreateTableCopyForLayoutFromFile ("f", AAX_eTextEncoding_UTF8, "l", 1, 2), nullptr);
}

TEST (AaxWrappers, AControllerOfAFullHostForwardsAndMakesPageTables)
{
    TestHost host;
    // The flag set on the test host is the value the forwarded GetIsAudioSuite must report.
    host.isAudioSuite = 1;
    {
        AAX_VController controller (host.Host());
        AAX_CBoolean audioSuite = 0;
        EXPECT_EQ (controller.GetIsAudioSuite (&audioSuite), 0);
        EXPECT_EQ (audioSuite, 1);
        AAX_CTransportCounter timestamp = 0;
        EXPECT_EQ (controller.GetCurrentAutomationTimestamp (&timestamp), 0);
        // The timestamp 7 is the test host's answer.
        EXPECT_EQ (timestamp, 7);
        // The table is a wrapper the test owns; a page inserted into it is counted by the host's
        // table.
        std::unique_ptr<AAX_IPageTable> table (controller.CreateTableCopyForEffect (1, 2, 3, 4, 5));
        ASSERT_NE (table, nullptr);
        EXPECT_EQ (table->InsertPage (0), 0);
        int32_t pages = 0;
        EXPECT_EQ (table->GetNumPages (&pages), 0);
        EXPECT_EQ (pages, 1);
    }
    // The scope closes before Live() is read, so the controller and table destructors have run and
    // every host object they held has been let go.
    EXPECT_EQ (host.Live(), 0);
}

TEST (AaxWrappers, ATransportReportsTheHostsTempoAndMeter)
{
    TestHost host;
    {
        // With a full host the transport forwards the host's 120 bpm in 4/4.
        AAX_VTransport transport (host.Host());
        double bpm = 0;
        int32_t num = 0, den = 0;
        EXPECT_EQ (transport.GetCurrentTempo (&bpm), 0);
        EXPECT_EQ (transport.GetCurrentMeter (&num, &den), 0);
        EXPECT_EQ (bpm, 120.0);
        EXPECT_EQ (num, 4);
        EXPECT_EQ (den, 4);
    }
    // Disabling versions 1 and 2 affects only wrappers built afterwards, so a new transport is
    // made below.
    host.Disable (IID_IAAXTransportV1);
    host.Disable (IID_IAAXTransportV2);
    AAX_VTransport transport (host.Host());
    double bpm = 3;
    int64_t start = 3;
    // Tempo needs an interface that is gone and answers null object, while the selection start
    // belongs to a missing later version and answers unimplemented; both zero their outputs.
    EXPECT_EQ (transport.GetCurrentTempo (&bpm), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (bpm, 0.0);
    EXPECT_EQ (transport.GetTimelineSelectionStartPosition (&start), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ (start, 0);
    AAX_EFrameRate rate {};
    int64_t offset = 0;
    EXPECT_EQ (transport.GetHDTimeCodeInfo (&rate, &offset), 0); // version 3 still answers
}

TEST (AaxWrappers, HostServicesAnswerDefaultsForMissingVersions)
{
    TestHost host;
    // Versions 2 and 3 of host services are made unavailable, leaving the base interface.
    host.disabledOnMade = { IID_IAAXHostServicesV2, IID_IAAXHostServicesV3 };
    AAX_VHostServices services (host.Host());
    // Trace still forwards; the host keeps exactly one trace, checked below.
    EXPECT_EQ (services.Trace (1, "kept"), 0);
    EXPECT_EQ (services.HandleAssertFailure ("f", 1, "c", 1), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (services.StackTrace (1, 1, "s"), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ (host.hostServices->Traces().size(), 1u);
}

TEST (AaxWrappers, AFactoryQueryThatSucceedsWithNothingIsAnACFError)
{
    TestHost host;
    // The host's factory reports success but hands back no object.
    host.factoryAnswersNull = true;
    try
    {
        // The host-services wrapper turns that into an ACFError carrying the status checked below,
        // so the line after it must not run.
        AAX_VHostServices services (host.Host());
        FAIL() << "no exception";
    }
    catch (const AAX::Exception::ACFError& error)
    {
        EXPECT_EQ (error.Status(), static_cast<ACFRESULT> (0x80000005));
    }
    // The controller catches it: only its page tables are gone.
    AAX_VController controller (host.Host());
    AAX_CSampleRate rate = 0;
    EXPECT_EQ (controller.GetSampleRate (&rate), 0);
    EXPECT_EQ (controller.CreateTableCopyForEffect (1, 2, 3, 4, 5), nullptr);
}

TEST (AaxWrappers, PropertyMapsCheckStemFormatsAndKeepPointersWithoutVersion3)
{
    TestHost host;
    // With no description host and version 3 of the map unavailable, the wrapper checks stem
    // formats itself and keeps pointer properties in its own store.
    host.Disable (IID_IAAXDescriptionHostV1);
    host.disabledOnMade = { IID_IAAXPropertyMapV3 };
    std::unique_ptr<AAX_VPropertyMap> map (AAX_VPropertyMap::Create (host.Host()));

    struct Case { AAX_EProperty id; int32_t value; AAX_Result result; };
    // Only the first two values are rejected, for input and output stem formats alike; the same
    // value under a non-stem property is accepted.
    for (const Case& c : { Case { AAX_eProperty_InputStemFormat, 0x0D000A, AAX_ERROR_PROPERTY_UNDEFINED },
                           Case { AAX_eProperty_OutputStemFormat, 0x0D000A, AAX_ERROR_PROPERTY_UNDEFINED },
                           Case { AAX_eProperty_InputStemFormat, 0x010002, 0 },
                           Case { AAX_eProperty_InputStemFormat, static_cast<int32_t> (0xFF9C0000u), 0 },
                           Case { AAX_eProperty_InputStemFormat, static_cast<int32_t> (0xFFFF0000u), 0 },
                           Case { AAX_eProperty_ManufacturerID, 0x0D000A, 0 } })
        EXPECT_EQ (map->AddProperty (c.id, c.value), c.result) << c.id << " " << c.value;

    int marker = 0;
    EXPECT_EQ (map->AddPointerProperty (AAX_eProperty_NativeProcessProc, &marker), 0);
    // Only known process-procedure properties are kept; an arbitrary id such as 50 answers
    // unimplemented.
    EXPECT_EQ (map->AddPointerProperty (static_cast<AAX_EProperty> (50), &marker), AAX_ERROR_UNIMPLEMENTED);
    const void* pointer = nullptr;
    // GetPointerProperty answers 1 when found and 0 when not, and then clears the pointer.
    EXPECT_EQ (map->GetPointerProperty (AAX_eProperty_NativeProcessProc, &pointer), 1);
    EXPECT_EQ (pointer, &marker);
    EXPECT_EQ (map->GetPointerProperty (AAX_eProperty_TIProcessProc, &pointer), 0);
    EXPECT_EQ (pointer, nullptr);
}

TEST (AaxWrappers, AHostThatDescribesItsFeaturesTakesEveryStemFormat)
{
    TestHost host;
    std::unique_ptr<AAX_VPropertyMap> map (AAX_VPropertyMap::Create (host.Host()));
    // With the host's description interface present, the value the previous test rejected is
    // accepted.
    EXPECT_EQ (map->AddProperty (AAX_eProperty_InputStemFormat, 0x0D000A), 0);
}

TEST (AaxWrappers, ProcessProceduresAreAddedByHandWithoutVersion3AndOverflowTheIdentifierArray)
{
    TestHost host;
    ScopedHostServices services (host.Host());
    // Without version 3 of the component descriptor, AddProcessProc registers each procedure by
    // hand.
    host.disabledOnMade = { IID_IAAXComponentDescriptorV3 };
    AAX_VComponentDescriptor descriptor (host.Host());
    AAX_IPropertyMap* map = descriptor.NewPropertyMap();
    int proc = 0;
    map->AddProperty (AAX_eProperty_PlugInID_Native, AAX_FourCC ("Mrv1"));
    map->AddProperty (AAX_eProperty_AudioBufferLength, 6);
    map->AddPointerProperty (AAX_eProperty_NativeProcessProc, &proc);

    // Both slots start at 9; the first receives the identifier 100 and the unused second is set to
    // 0.
    AAX_CSelector ids[2] = { 9, 9 };
    EXPECT_EQ (descriptor.AddProcessProc (map, ids, 2), 0);
    EXPECT_EQ (ids[0], 100u);
    EXPECT_EQ (ids[1], 0u);
    // A one-slot array can't hold what the map needs, so the call answers buffer overflow.
    EXPECT_EQ (descriptor.AddProcessProc (map, ids, 1), AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW);

    // The native procedure got a copy without the buffer length; the given map keeps it.
    AAX_CPropertyValue value = 0;
    EXPECT_EQ (map->GetProperty (AAX_eProperty_AudioBufferLength, &value), 1);
    // The last object the host made is the map copy handed over for the native procedure.
    auto* copy = dynamic_cast<TestPropertyMap*> (host.made.back().get());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->values.count (AAX_eProperty_AudioBufferLength), 0u);
    EXPECT_EQ (copy->values.at (AAX_eProperty_PlugInID_Native), static_cast<int32_t> (AAX_FourCC ("Mrv1")));

    // A TI identifier without its file name is traced and still added.
    AAX_IPropertyMap* ti = descriptor.NewPropertyMap();
    ti->AddProperty (AAX_eProperty_PlugInID_TI, 1);
    // A null identifier array with size 0 is accepted; only the trace reports the missing file
    // name.
    EXPECT_EQ (descriptor.AddProcessProc (ti, nullptr, 0), 0);
    const auto traces = host.hostServices->Traces();
    ASSERT_EQ (traces.size(), 2u);
    // The first trace carries this exact text and priority; the host records two traces in all.
    EXPECT_EQ (traces[0].second, "AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_TIDLLFileName");
    EXPECT_EQ (traces[0].first, 0x8000000);
}

TEST (AaxWrappers, ADescriptionReachesTheHostAndEveryReferenceIsGivenBack)
{
    TestHost host;
    host.stemFormats = std::make_unique<TestFeatureInfo>();
    // The stem-format feature is described per format, with stereo marked supported.
    host.stemFormats->properties.values[AAX_eStemFormat_Stereo] = AAX_eSupportLevel_Supported;
    {
        AAX_VController controller (host.Host());
        AAX_VTransport transport (host.Host());
        AAX_VAutomationDelegate automation (host.Host());
        AAX_VCollection collection (host.Host());

        const AAX_IDescriptionHost* description = static_cast<const AAX_VCollection&> (collection).DescriptionHost();
        ASSERT_NE (description, nullptr);
        EXPECT_NE (collection.HostDefinition(), nullptr);
        std::unique_ptr<const AAX_IFeatureInfo> info (description->AcquireFeatureProperties (AAXATTR_ClientFeature_StemFormat));
        ASSERT_NE (info, nullptr);
        AAX_ESupportLevel level {};
        EXPECT_EQ (info->SupportLevel (level), 0);
        // Support is given per property, so the level is ByProperty and each format is looked up
        // in the map.
        EXPECT_EQ (level, AAX_eSupportLevel_ByProperty);
        std::unique_ptr<const AAX_IPropertyMap> formats (info->AcquireProperties());
        ASSERT_NE (formats, nullptr);
        AAX_CPropertyValue support = 0;
        EXPECT_EQ (formats->GetProperty (static_cast<AAX_EProperty> (AAX_eStemFormat_Stereo), &support), 1);
        EXPECT_EQ (support, AAX_eSupportLevel_Supported);
        // Mono was never added, so the lookup answers 0.
        EXPECT_EQ (formats->GetProperty (static_cast<AAX_EProperty> (AAX_eStemFormat_Mono), &support), 0);

        AAX_IEffectDescriptor* effect = collection.NewDescriptor();
        ASSERT_NE (effect, nullptr);
        EXPECT_EQ (effect->AddName ("QV Moravel"), 0);
        AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
        EXPECT_EQ (component->AddAudioIn (0), 0);
        AAX_IPropertyMap* properties = component->NewPropertyMap();
        EXPECT_EQ (properties->AddProperty (AAX_eProperty_ManufacturerID, AAX_FourCC ("Qnfd")), 0);
        EXPECT_EQ (effect->AddComponent (component), 0);
        // Null descriptors are refused with null object, both here and in AddEffect below.
        EXPECT_EQ (effect->AddComponent (nullptr), AAX_ERROR_NULL_OBJECT);
        EXPECT_EQ (collection.AddEffect ("com.QuenfordSoftware.MoravelAAX", effect), 0);
        EXPECT_EQ (collection.AddEffect ("none", nullptr), AAX_ERROR_NULL_OBJECT);
        EXPECT_EQ (collection.SetManufacturerName ("Quenford Software"), 0);
        EXPECT_EQ (collection.SetPackageVersion (0x00080208), 0);

        // The host collection records each forwarded call as text; 524808 is the decimal form of
        // 0x00080208.
        const std::vector<std::string> recorded { "AddEffect com.QuenfordSoftware.MoravelAAX", "SetManufacturerName Quenford Software",
                                                  "SetPackageVersion 524808" };
        EXPECT_EQ (host.collection->Calls(), recorded);
        void* definition = nullptr;
        // The query adds a reference, which the Release below hands back so the final count can
        // reach zero.
        ASSERT_EQ (collection.GetIUnknown()->QueryInterface (IID_IACFPluginDefinition, &definition), ACF_OK);
        static_cast<IACFUnknown*> (definition)->Release();
        // Inside the scope the wrappers still hold host objects; once they are destroyed, none are
        // live.
        EXPECT_GT (host.Live(), 0);
    }
    EXPECT_EQ (host.Live(), 0);
}

TEST (AaxWrappers, ACollectionWithoutAHostCollectionAnswersNullObject)
{
    TestHost host;
    // With neither the description host nor the host collection available, every collection call
    // answers null object.
    host.Disable (IID_IAAXDescriptionHostV1);
    host.disabledOnMade = { IID_IAAXCollectionV1 };
    AAX_VCollection collection (host.Host());
    EXPECT_EQ (collection.DescriptionHost(), nullptr);
    EXPECT_EQ (collection.SetManufacturerName ("x"), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (collection.AddPackageName ("x"), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (collection.SetProperties (nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST (AaxWrappers, AViewContainerOfKind3IsUsedButNotReleased)
{
    TestViewContainer container;
    {
        // A null unknown gives an empty wrapper: type 0, no pointer, modifiers unimplemented and
        // zeroed, while SetViewSize still answers 0.
        AAX_VViewContainer view (reinterpret_cast<IACFUnknown*> (static_cast<void*> (nullptr)));
        EXPECT_EQ (view.GetType(), 0);
        EXPECT_EQ (view.GetPtr(), nullptr);
        uint32_t modifiers = 5;
        EXPECT_EQ (view.GetModifiers (&modifiers), AAX_ERROR_UNIMPLEMENTED);
        EXPECT_EQ (modifiers, 0u);
        EXPECT_EQ (view.SetViewSize ({ 1, 2 }), 0);
    }
    // This query's reference is never released either, so it is counted in the final 3.
    void* first = nullptr;
    ASSERT_EQ (container.Query (IID_IAAXViewContainerV1, &first), ACF_OK);
    {
        AAX_VViewContainer view (static_cast<IACFUnknown*> (first));
        // With the container present, type, window pointer and modifiers all come from the test
        // container.
        EXPECT_EQ (view.GetType(), AAX_eViewContainer_Type_HWND);
        EXPECT_EQ (view.GetPtr(), &container.window);
        uint32_t modifiers = 0;
        EXPECT_EQ (view.GetModifiers (&modifiers), 0);
        EXPECT_EQ (modifiers, static_cast<uint32_t> (AAX_eModifiers_Shift));
    }
    // The host owns its container; the wrapper's two acquired interfaces are given up unreleased.
    EXPECT_EQ (container.References(), 3);
}

TEST (AaxWrappers, MIDINodesDeliverAndTakePackets)
{
    TestMIDINode node;
    // One queued note packet becomes a one-packet stream whose second data byte is 60.
    node.incoming.push_back ({ 3, 3, { 0x90, 60, 100, 0 }, 0 });
    AAX_IMIDINode& asNode = node;
    AAX_CMidiStream* stream = asNode.GetNodeBuffer();
    ASSERT_EQ (stream->mBufferSize, 1u);
    EXPECT_EQ (stream->mBuffer[0].mData[1], 60);
    AAX_CMidiPacket out { 0, 3, { 0x80, 60, 0, 0 }, 0 };
    // A posted packet is recorded by the node, not sent anywhere.
    EXPECT_EQ (asNode.PostMIDIPacket (&out), 0);
    EXPECT_EQ (node.posted.size(), 1u);
}

TEST (AaxWrappers, AGUIHostObjectAnswersItsInstancesEffectParameters)
{
    TestHost host;
    void* none = nullptr;
    // Until an effect is assigned, the host object has no effect-parameters interface to give.
    EXPECT_EQ (host.Host()->QueryInterface (IID_IAAXEffectParametersV1, &none), ACF_E_NOINTERFACE);

    TestEffectParameters effect;
    host.effectParameters = static_cast<AAX_IEffectParameters*> (&effect);
    void* answered = nullptr;
    ASSERT_EQ (host.Host()->QueryInterface (IID_IAAXEffectParametersV1, &answered), ACF_OK);
    // The answer is the effect itself; the reference is counted on the effect, not on the host,
    // and the Release brings it back to 0.
    EXPECT_EQ (answered, static_cast<void*> (static_cast<AAX_IEffectParameters*> (&effect)));
    EXPECT_EQ (effect.References(), 1);
    EXPECT_EQ (host.References(), 0);
    static_cast<AAX_IEffectParameters*> (answered)->Release();
    EXPECT_EQ (effect.References(), 0);
}
