/*
 * Implements the test host's objects. Each object registers its facets by interface identifier in
 * its constructor, and TestObject::Query hands them out while counting references on the owning
 * object. TestHost's factory creates host services, collections, descriptors, property maps and
 * page tables. It applies disabledOnMade to each one before the first query and keeps all of them
 * in made. Most facet methods record calls as text or store values, and tests read these back
 * through locked snapshot getters. DeliverValueRequests replays queued automation set requests to
 * a test callback.
 */
#include "TestHost.h"

#include <cstring>

namespace aaxtest
{
// Clears out first, so every failing path leaves null. A disabled iid is refused before any
// lookup. Otherwise answers are searched in registration order, so for a repeated iid the earlier
// entry wins.
ACFRESULT TestObject::Query (const acfIID& iid, void** out)
{
    *out = nullptr;
    if (mDisabled.count (Key (iid)) != 0)
        return ACF_E_NOINTERFACE;
    for (const auto& [answered, facet] : mAnswers)
    {
        // IACFUnknown has no entry of its own. It matches any entry whose facet is the first one
        // registered. TestHost registers its factory first, so it answers IACFUnknown with
        // mFactory, the same pointer Host() returns.
        if (answered == iid || (iid == IID_IACFUnknown && facet == mAnswers.front().second))
        {
            *out = facet;
            // The count goes on the object, not the facet. Every facet forwards AddRef and Release
            // to its owner, so one counter covers all of an object's interface versions.
            AddRef();
            return ACF_OK;
        }
    }
    return ACF_E_NOINTERFACE;
}

// ---- Host services ---------------------------------------------------------------------------
TestHostServices::TestHostServices()
{
    // One facet object serves all three versions. Disabling one version leaves the other two
    // answering.
    Answer (IID_IAAXHostServicesV1, &mFacet);
    Answer (IID_IAAXHostServicesV2, &mFacet);
    Answer (IID_IAAXHostServicesV3, &mFacet);
}

std::vector<std::pair<int32_t, std::string>> TestHostServices::Traces() const
{
    // Returns a copy taken under the lock, so the result is consistent even while Trace runs
    // concurrently.
    std::lock_guard<std::mutex> l (mLock);
    return mTraces;
}

std::vector<TestHostServices::Assertion> TestHostServices::Assertions() const
{
    std::lock_guard<std::mutex> l (mLock);
    return mAssertions;
}

AAX_Result TestHostServices::Facet::Assert (const char* file, int32_t line, const char* note)
{
    // Assertions from either entry point end up in the same list; this entry point records flags
    // as 0.
    return HandleAssertFailure (file, line, note, 0);
}

AAX_Result TestHostServices::Facet::Trace (int32_t priority, const char* message)
{
    std::lock_guard<std::mutex> l (owner.mLock);
    // The message is copied into a std::string, so the caller's buffer need not outlive the call.
    owner.mTraces.emplace_back (priority, message);
    return 0;
}

AAX_Result TestHostServices::Facet::HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t flags)
{
    std::lock_guard<std::mutex> l (owner.mLock);
    owner.mAssertions.push_back ({ file, line, note, flags });
    return 0;
}

// ---- Small objects ---------------------------------------------------------------------------
TestPageTable::TestPageTable()
{
    Answer (IID_IAAXPageTableV1, &mFacet);
    Answer (IID_IAAXPageTableV2, &mFacet);
}

TestPropertyMap::TestPropertyMap()
{
    Answer (IID_IAAXPropertyMapV1, &mFacet);
    Answer (IID_IAAXPropertyMapV2, &mFacet);
    Answer (IID_IAAXPropertyMapV3, &mFacet);
}

AAX_CBoolean TestPropertyMap::Facet::GetProperty (AAX_EProperty id, AAX_CPropertyValue* value) const
{
    // When id is absent it returns 0 and leaves *value untouched. It returns 1 after copying the
    // stored value.
    const auto found = owner.values.find (id);
    if (found == owner.values.end())
        return 0;
    *value = found->second;
    return 1;
}

AAX_CBoolean TestPropertyMap::Facet::GetPointerProperty (AAX_EProperty id, const void** value) const
{
    const auto found = owner.pointers.find (id);
    if (found == owner.pointers.end())
        return 0;
    *value = found->second;
    return 1;
}

TestComponentDescriptor::TestComponentDescriptor()
{
    Answer (IID_IAAXComponentDescriptorV1, &mFacet);
    Answer (IID_IAAXComponentDescriptorV2, &mFacet);
    Answer (IID_IAAXComponentDescriptorV3, &mFacet);
}

AAX_Result TestComponentDescriptor::Facet::AddProcessProc_Native (AAX_CProcessProc proc, IACFUnknown* properties, AAX_CInstanceInitProc init,
                                                                  AAX_CBackgroundProc, AAX_CSelector* id)
{
    // The recorded text distinguishes a null properties pointer from a present one.
    owner.Record (properties != nullptr ? "AddProcessProc_Native" : "AddProcessProc_Native null");
    const TestPropertyMap* map = TestPropertyMap::From (properties);
    // The properties are copied at registration, so later AddProperty calls on the same map do not
    // change this entry. A null properties pointer, or one that is not a TestPropertyMap facet,
    // yields an empty map.
    owner.natives.push_back ({ proc, init, map != nullptr ? map->values : std::map<int32_t, int32_t> {} });
    // Native and TI registrations share nextProcID. With the default of 100, a native and then a
    // TI registration get 100 and 101. A null id leaves the counter unchanged.
    if (id != nullptr)
        *id = owner.nextProcID++;
    return 0;
}

AAX_Result TestComponentDescriptor::Facet::AddProcessProc_TI (const char* dll, const char* proc, IACFUnknown*, const char*, const char*,
                                                              AAX_CSelector* id)
{
    // Null names are recorded as "-" so the text stays well formed.
    owner.Record (std::string ("AddProcessProc_TI ") + (dll != nullptr ? dll : "-") + " " + (proc != nullptr ? proc : "-"));
    if (id != nullptr)
        *id = owner.nextProcID++;
    return 0;
}

TestPropertyMap* TestPropertyMap::From (IACFUnknown* facet)
{
    // dynamic_cast succeeds only for this class's own Facet type. A facet of any other test
    // object, or a foreign interface, yields null.
    auto* own = dynamic_cast<Facet*> (facet);
    return own != nullptr ? &own->owner : nullptr;
}

TestComponentDescriptor* TestComponentDescriptor::From (IACFUnknown* facet)
{
    auto* own = dynamic_cast<Facet*> (facet);
    return own != nullptr ? &own->owner : nullptr;
}

TestEffectDescriptor* TestEffectDescriptor::From (IACFUnknown* facet)
{
    auto* own = dynamic_cast<Facet*> (facet);
    return own != nullptr ? &own->owner : nullptr;
}

AAX_Result TestEffectDescriptor::Facet::AddComponent (IACFUnknown* c)
{
    owner.Record (c != nullptr ? "AddComponent" : "AddComponent null");
    // Only components that are TestComponentDescriptor facets are kept. The pointer is non-owning,
    // and the component's reference count is not raised.
    if (auto* component = TestComponentDescriptor::From (c))
        owner.components.push_back (component);
    return 0;
}

TestEffectDescriptor::TestEffectDescriptor()
{
    Answer (IID_IAAXEffectDescriptorV1, &mFacet);
    Answer (IID_IAAXEffectDescriptorV2, &mFacet);
}

TestCollection::TestCollection()
{
    Answer (IID_IAAXCollectionV1, &mFacet);
    // The same facet also answers the plug-in definition interface.
    Answer (IID_IACFPluginDefinition, &mFacet);
}

TestFeatureInfo::TestFeatureInfo() { Answer (IID_IAAXFeatureInfoV1, &mFacet); }

AAX_Result TestFeatureInfo::Facet::AcquireProperties (IACFUnknown** out)
{
    // The reference taken here counts on the embedded properties map, not on the feature info,
    // which is why Live adds both.
    return owner.properties.Query (IID_IAAXPropertyMapV1, reinterpret_cast<void**> (out));
}

TestViewContainer::TestViewContainer()
{
    Answer (IID_IAAXViewContainerV1, &mFacet);
    Answer (IID_IAAXViewContainerV2, &mFacet);
}

AAX_CMidiStream* TestMIDINode::GetNodeBuffer()
{
    // The stream points into incoming's storage, so incoming must not be resized between this call
    // and the reader using the buffer. Each call re-points it; for example, three queued packets
    // give mBufferSize 3.
    mStream.mBufferSize = static_cast<uint32_t> (incoming.size());
    mStream.mBuffer = incoming.data();
    return &mStream;
}

AAX_Result TestMIDINode::PostMIDIPacket (AAX_CMidiPacket* packet)
{
    if (packet == nullptr)
        return -20004;
    // The packet is copied by value into posted.
    posted.push_back (*packet);
    return 0;
}

// ---- The host object -------------------------------------------------------------------------
TestHost::TestHost()
{
    // Registered first so that IACFUnknown queries resolve to the factory facet.
    Answer (IID_IACFComponentFactory, &mFactory);
    Answer (IID_IAAXControllerV1, &mController);
    Answer (IID_IAAXControllerV2, &mController);
    Answer (IID_IAAXControllerV3, &mController);
    // Versions 4 and 5 use a separate facet, so querying V3 and V5 returns different pointers,
    // while both still count on the host.
    Answer (IID_IAAXControllerV4, &mPageTableController);
    Answer (IID_IAAXControllerV5, &mPageTableController);
    Answer (IID_IAAXTransportV1, &mTransport);
    Answer (IID_IAAXTransportV2, &mTransport);
    Answer (IID_IAAXTransportV3, &mTransport);
    Answer (IID_IAAXAutomationDelegateV1, &mAutomation);
    Answer (IID_IAAXDescriptionHostV1, &mDescriptionHost);
    Answer (IID_IAAXHostDefinitionV1, &mDefinition);
}

TestHost::~TestHost() = default;

ACFRESULT TestHost::Query (const acfIID& iid, void** out)
{
    // Lets a test check how the library handles a successful factory query that returns no object.
    if (iid == IID_IACFComponentFactory && factoryAnswersNull)
    {
        *out = nullptr;
        return ACF_OK;
    }
    // Only version 1 is routed to effectParameters. The reference is counted on that object, not
    // on the host, and Live does not include it.
    if (iid == IID_IAAXEffectParametersV1)
    {
        *out = nullptr;
        return effectParameters != nullptr ? effectParameters->QueryInterface (iid, out) : ACF_E_NOINTERFACE;
    }
    return TestObject::Query (iid, out);
}

int TestHost::Live() const
{
    // Sums the references on the host, every factory product and the stem-format objects. For
    // example, host 1 plus a services object 1 plus a collection 0 gives 2. A nonzero result after
    // the library has shut down means it still holds references.
    int live = References();
    for (const auto& object : made)
        live += object->References();
    if (stemFormats != nullptr)
        live += stemFormats->References() + stemFormats->properties.References();
    return live;
}

ACFRESULT TestHost::FactoryFacet::CreateComponent (const acfCLSID& clsid, IACFUnknown* outer, const acfIID& iid, void** out)
{
    *out = nullptr;
    if (outer != nullptr)
        return ACF_CLASS_E_NOAGGREGATION;
    std::unique_ptr<TestObject> object;
    if (clsid == AAXCompID_HostServices)
    {
        auto services = std::make_unique<TestHostServices>();
        // hostServices and collection point at the most recent object of their kind; earlier ones
        // stay alive in made.
        owner.hostServices = services.get();
        object = std::move (services);
    }
    else if (clsid == AAXCompID_AAXCollection)
    {
        auto collection = std::make_unique<TestCollection>();
        owner.collection = collection.get();
        object = std::move (collection);
    }
    else if (clsid == AAXCompID_EffectDescriptor)    object = std::make_unique<TestEffectDescriptor>();
    else if (clsid == AAXCompID_ComponentDescriptor) object = std::make_unique<TestComponentDescriptor>();
    else if (clsid == AAXCompID_PropertyMap)         object = std::make_unique<TestPropertyMap>();
    else if (clsid == AAXCompID_PageTable)           object = std::make_unique<TestPageTable>();
    else
        return ACF_E_NOINTERFACE;

    // Disabling happens before the first query, so if iid itself is disabled the query fails, yet
    // the object is still stored in made.
    for (const acfIID& disabled : owner.disabledOnMade)
        object->Disable (disabled);
    const ACFRESULT result = object->Query (iid, out);
    owner.made.push_back (std::move (object));
    return result;
}

AAX_Result TestHost::ControllerFacet::PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t size)
{
    // The payload is copied before the lock is taken, so the locked section holds only the two
    // stores. A size of 0 gives an empty copy.
    const auto* bytes = static_cast<const unsigned char*> (payload);
    std::vector<unsigned char> copy (bytes, bytes + size);
    std::lock_guard<std::mutex> l (owner.mLock);
    // mBlocks keeps only the latest payload per field, while mPackets keeps every post in order.
    owner.mBlocks[field] = copy;
    owner.mPackets.push_back ({ field, std::move (copy) });
    return 0;
}

std::vector<TestHost::Packet> TestHost::Packets() const
{
    std::lock_guard<std::mutex> l (mLock);
    return mPackets;
}

std::vector<unsigned char> TestHost::LastPayload (AAX_CFieldIndex field) const
{
    std::lock_guard<std::mutex> l (mLock);
    const auto found = mBlocks.find (field);
    return found != mBlocks.end() ? found->second : std::vector<unsigned char> {};
}

void TestHost::Automation (std::string call) const
{
    std::lock_guard<std::mutex> l (mLock);
    mAutomationCalls.push_back (std::move (call));
}

std::vector<std::string> TestHost::AutomationCalls() const
{
    std::lock_guard<std::mutex> l (mLock);
    return mAutomationCalls;
}

AAX_Result TestHost::AutomationFacet::PostSetValueRequest (AAX_CParamID id, double v) const
{
    // Automation takes mLock itself, so it must be called before the lock below is taken. Holding
    // the non-recursive mutex across both would deadlock.
    owner.Automation (std::string ("set ") + id + " " + std::to_string (v));
    std::lock_guard<std::mutex> l (owner.mLock);
    // Queued until DeliverValueRequests runs; the id is copied into a std::string.
    owner.mValueRequests.emplace_back (id, v);
    return 0;
}

AAX_Result TestHost::AutomationFacet::PostCurrentValue (AAX_CParamID id, double v) const
{
    owner.Automation (std::string ("current ") + id + " " + std::to_string (v));
    return 0;
}

void TestHost::DeliverValueRequests (const std::function<void (const std::string&, double)>& target)
{
    std::vector<std::pair<std::string, double>> requests;
    {
        std::lock_guard<std::mutex> l (mLock);
        // Swapping empties the queue under the lock, and the callbacks then run unlocked. A target
        // that posts new set requests therefore queues them for the next delivery instead of
        // deadlocking or having them replayed now.
        requests.swap (mValueRequests);
    }
    for (const auto& [id, value] : requests)
        target (id, value);
}

AAX_Result TestHost::DescriptionHostFacet::AcquireFeatureProperties (const AAX_Feature_UID& feature, IACFUnknown** out)
{
    *out = nullptr;
    // Answers only the stem-format feature, and only when stemFormats is set; otherwise *out stays
    // null.
    if (owner.stemFormats == nullptr || feature != AAXATTR_ClientFeature_StemFormat)
        return -20004;
    return owner.stemFormats->Query (IID_IAAXFeatureInfoV1, reinterpret_cast<void**> (out));
}
TestEffectParameters::TestEffectParameters()
{
    // The object is its own facet for all four versions.
    Answer (IID_IAAXEffectParametersV1, this);
    Answer (IID_IAAXEffectParametersV2, this);
    Answer (IID_IAAXEffectParametersV3, this);
    Answer (IID_IAAXEffectParametersV4, this);
}

AAX_Result TestEffectParameters::GetParameter (AAX_CParamID id, AAX_IParameter** parameter)
{
    *parameter = registry.FindByIdentifier (id);
    return *parameter != nullptr ? 0 : -20001;
}
} // namespace aaxtest
