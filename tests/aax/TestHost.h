// qv_aax_test_host: plays the AAX host for the library's tests. Every object counts its
// references; the test owns them (a release to 0 deletes nothing), so counts can be checked after
// the library let go. Any interface version can be switched off before the library asks for it.
#pragma once

#include "AAX_IACFDescription.h"
#include "AAX_IACFEffect.h"
#include "AAX_IACFHost.h"
#include "AAX_CParameterRegistry.h"
#include "AAX_CHostServices.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IMIDINode.h"
#include "AAX_UIDs.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace aaxtest
{
// Reference counting and interface lookup shared by every host object.
class TestObject
{
public:
    // The virtual destructor lets made delete derived objects through TestObject pointers.
    virtual ~TestObject() = default;

    virtual ACFRESULT Query (const acfIID& iid, void** out); // the facet for iid, counted; 0x80000004 when absent
    // Returns the new count. The counter is atomic, so concurrent AddRef and Release calls keep an
    // exact total.
    acfUInt32 AddRef() { return static_cast<acfUInt32> (++mRefs); }
    // Returns the new count. The counter is a signed int, so an unbalanced release shows as a
    // negative References() value rather than wrapping.
    acfUInt32 Release() { return static_cast<acfUInt32> (--mRefs); }
    int References() const { return mRefs.load(); }     // references the library holds
    // Matches the identifier's exact bytes. Disabling V2 leaves V1 and V3 of the same facet
    // answering, and disabling IID_IACFUnknown blocks the unknown query too.
    void Disable (const acfIID& iid) { mDisabled.insert (Key (iid)); } // the object stops answering iid

protected:
    // Call order matters: the first registered facet also answers IACFUnknown, and for a repeated
    // iid the earlier entry wins.
    void Answer (const acfIID& iid, IACFUnknown* facet) { mAnswers.emplace_back (iid, facet); }

private:
    // Turns the identifier's raw bytes into a string so std::set can order it with string
    // comparison.
    static std::string Key (const acfIID& iid) { return std::string (reinterpret_cast<const char*> (&iid), sizeof (iid)); }

    // Starts at zero; each successful Query adds one.
    std::atomic<int> mRefs { 0 };
    // Searched linearly in registration order. The facets are not owned here; they are members of
    // the derived object.
    std::vector<std::pair<acfIID, IACFUnknown*>> mAnswers;
    std::set<std::string> mDisabled;
};

// The three unknown slots of a facet, forwarded to its object.
#define AAXTEST_FACET_UNKNOWN(ownerExpression)                                                              \
    ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return (ownerExpression).Query (iid, out); } \
    acfUInt32 AddRef() override  { return (ownerExpression).AddRef(); }                                      \
    acfUInt32 Release() override { return (ownerExpression).Release(); }

// ---- Host services: records traces and assertions --------------------------------------------
class TestHostServices : public TestObject
{
public:
    TestHostServices();
    // Strings are copied from the reported pointers, so entries outlive the caller's buffers.
    struct Assertion { std::string file; int32_t line; std::string note; int32_t flags; };

    std::vector<std::pair<int32_t, std::string>> Traces() const;  // (priority, text), in order
    // A copy taken under mLock, holding entries from both Assert and HandleAssertFailure.
    std::vector<Assertion> Assertions() const;

private:
    // One instance answers V1 to V3 of host services, and each recording call locks the owner's
    // mutex.
    struct Facet : AAX_IACFHostServices_V3
    {
        explicit Facet (TestHostServices& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result Assert (const char* file, int32_t line, const char* note) override;
        AAX_Result Trace (int32_t priority, const char* message) override;
        // Stack traces are accepted and dropped, not recorded.
        AAX_Result StackTrace (int32_t, int32_t, const char*) override { return 0; }
        AAX_Result HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t flags) override;
        TestHostServices& owner;
    } mFacet { *this };

    // Mutable so the const snapshot getters can lock it; it guards both vectors.
    mutable std::mutex mLock;
    std::vector<std::pair<int32_t, std::string>> mTraces;
    std::vector<Assertion> mAssertions;
};

// ---- Page table ------------------------------------------------------------------------------
class TestPageTable : public TestObject
{
public:
    // A page table that only counts inserted pages; mapping and name-variation calls are accepted
    // and discarded.
    TestPageTable();
    // Each insert adds one and each removal subtracts one regardless of index, so the value can
    // fall below zero. Clear leaves it unchanged.
    int pagesInserted = 0;

private:
    struct Facet : AAX_IACFPageTable_V2
    {
        explicit Facet (TestPageTable& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result Clear() override { return 0; }
        // Empty is true exactly when the counter is zero, for example after one insert and one
        // remove.
        AAX_Result Empty (AAX_CBoolean* e) const override { *e = owner.pagesInserted == 0; return 0; }
        AAX_Result GetNumPages (int32_t* n) const override { *n = owner.pagesInserted; return 0; }
        AAX_Result InsertPage (int32_t) override { ++owner.pagesInserted; return 0; }
        AAX_Result RemovePage (int32_t) override { --owner.pagesInserted; return 0; }
        // No parameter mapping is stored. Every count getter reports 0, and the string getters
        // succeed without touching their output.
        AAX_Result GetNumMappedParameterIDs (int32_t, int32_t* n) const override { *n = 0; return 0; }
        AAX_Result ClearMappedParameter (int32_t, int32_t) override { return 0; }
        AAX_Result GetMappedParameterID (int32_t, int32_t, AAX_IString*) const override { return 0; }
        // Mapping and name-variation setters succeed and store nothing.
        AAX_Result MapParameterID (AAX_CParamID, int32_t, int32_t) override { return 0; }
        AAX_Result GetNumParametersWithNameVariations (int32_t* n) const override { *n = 0; return 0; }
        AAX_Result GetNameVariationParameterIDAtIndex (int32_t, AAX_IString*) const override { return 0; }
        AAX_Result GetNumNameVariationsForParameter (AAX_CParamID, int32_t* n) const override { *n = 0; return 0; }
        AAX_Result GetParameterNameVariationAtIndex (AAX_CParamID, int32_t, AAX_IString*, int32_t*) const override { return 0; }
        AAX_Result GetParameterNameVariationOfLength (AAX_CParamID, int32_t, AAX_IString*) const override { return 0; }
        AAX_Result ClearParameterNameVariations() override { return 0; }
        AAX_Result ClearNameVariationsForParameter (AAX_CParamID) override { return 0; }
        AAX_Result SetParameterNameVariation (AAX_CParamID, const AAX_IString&, int32_t) override { return 0; }
        TestPageTable& owner;
    } mFacet { *this };
};

// ---- Property map ----------------------------------------------------------------------------
class TestPropertyMap : public TestObject
{
public:
    TestPropertyMap();
    static TestPropertyMap* From (IACFUnknown* facet); // the map behind an interface it handed out, or null
    std::map<int32_t, int32_t> values;        // properties as the host stores them
    std::map<int32_t, const void*> pointers;  // pointer properties (version 3)

private:
    // One facet answers V1 to V3. Get calls read, and add calls write, the owner's public maps, so
    // tests can preload or inspect them directly.
    struct Facet : AAX_IACFPropertyMap_V3
    {
        explicit Facet (TestPropertyMap& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_CBoolean GetProperty (AAX_EProperty id, AAX_CPropertyValue* value) const override;
        // Overwrites any existing value for the same id.
        AAX_Result AddProperty (AAX_EProperty id, AAX_CPropertyValue value) override { owner.values[id] = value; return 0; }
        // Succeeds only when the id was present; otherwise the error value is returned.
        AAX_Result RemoveProperty (AAX_EProperty id) override { return owner.values.erase (id) == 1 ? 0 : -20039; }
        // ID arrays are not stored, and the getter always reports absence.
        AAX_Result AddPropertyWithIDArray (AAX_EProperty, const AAX_SPlugInIdentifierTriad*, uint32_t) override { return 0; }
        AAX_CBoolean GetPropertyWithIDArray (AAX_EProperty, const AAX_SPlugInIdentifierTriad**, uint32_t*) const override { return 0; }
        AAX_CBoolean GetPointerProperty (AAX_EProperty id, const void** value) const override;
        // Stores the pointer itself, so what it points to must outlive the map.
        AAX_Result AddPointerProperty (AAX_EProperty id, const void* value) override { owner.pointers[id] = value; return 0; }
        TestPropertyMap& owner;
    } mFacet { *this };
};

// ---- Descriptors and collection: record every call as text -----------------------------------
class TestRecorder
{
public:
    // The call text is moved into the list under the lock, so records from concurrent callers do
    // not interleave mid-push.
    void Record (std::string call) { std::lock_guard<std::mutex> l (mLock); mCalls.push_back (std::move (call)); }
    // Returns a copy, so later Record calls do not change what the caller holds.
    std::vector<std::string> Calls() const { std::lock_guard<std::mutex> l (mLock); return mCalls; }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mCalls;
};

// A descriptor for one component. Every facet call is recorded as text, and native process
// procedures are also kept together with their properties.
class TestComponentDescriptor : public TestObject, public TestRecorder
{
public:
    TestComponentDescriptor();
    static TestComponentDescriptor* From (IACFUnknown* facet); // the descriptor behind its interface, or null
    // The next selector to hand out. It is shared by native and TI registrations and advances only
    // when a selector pointer is given.
    AAX_CSelector nextProcID = 100;

    // A native process procedure as registered, with its properties at that moment.
    struct NativeProc
    {
        AAX_CProcessProc proc;
        AAX_CInstanceInitProc init;
        // A copy of the property map's values at registration, empty when none was passed.
        std::map<int32_t, int32_t> properties;
    };
    std::vector<NativeProc> natives;

private:
    // One facet answers V1 to V3. The field-based adders record the field index plus at most one
    // size or count, and drop the other arguments.
    struct Facet : AAX_IACFComponentDescriptor_V3
    {
        explicit Facet (TestComponentDescriptor& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result Clear() override { owner.Record ("Clear"); return 0; }
        AAX_Result AddReservedField (AAX_CFieldIndex f, uint32_t) override { owner.Record ("AddReservedField " + std::to_string (f)); return 0; }
        AAX_Result AddAudioIn (AAX_CFieldIndex f) override { owner.Record ("AddAudioIn " + std::to_string (f)); return 0; }
        AAX_Result AddAudioOut (AAX_CFieldIndex f) override { owner.Record ("AddAudioOut " + std::to_string (f)); return 0; }
        AAX_Result AddAudioBufferLength (AAX_CFieldIndex f) override { owner.Record ("AddAudioBufferLength " + std::to_string (f)); return 0; }
        AAX_Result AddSampleRate (AAX_CFieldIndex f) override { owner.Record ("AddSampleRate " + std::to_string (f)); return 0; }
        AAX_Result AddClock (AAX_CFieldIndex f) override { owner.Record ("AddClock " + std::to_string (f)); return 0; }
        AAX_Result AddSideChainIn (AAX_CFieldIndex f) override { owner.Record ("AddSideChainIn " + std::to_string (f)); return 0; }
        // Records the field and size; the port type is dropped.
        AAX_Result AddDataInPort (AAX_CFieldIndex f, uint32_t s, AAX_EDataInPortType) override { owner.Record ("AddDataInPort " + std::to_string (f) + " " + std::to_string (s)); return 0; }
        AAX_Result AddAuxOutputStem (AAX_CFieldIndex f, int32_t, const char*) override { owner.Record ("AddAuxOutputStem " + std::to_string (f)); return 0; }
        AAX_Result AddPrivateData (AAX_CFieldIndex f, int32_t s, uint32_t) override { owner.Record ("AddPrivateData " + std::to_string (f) + " " + std::to_string (s)); return 0; }
        AAX_Result AddDmaInstance (AAX_CFieldIndex f, int32_t) override { owner.Record ("AddDmaInstance " + std::to_string (f)); return 0; }
        // Records the field and meter count; the meter identifiers are not read.
        AAX_Result AddMeters (AAX_CFieldIndex f, const AAX_CTypeID*, uint32_t n) override { owner.Record ("AddMeters " + std::to_string (f) + " " + std::to_string (n)); return 0; }
        AAX_Result AddProcessProc_Native (AAX_CProcessProc, IACFUnknown*, AAX_CInstanceInitProc, AAX_CBackgroundProc, AAX_CSelector* id) override;
        AAX_Result AddProcessProc_TI (const char*, const char*, IACFUnknown*, const char*, const char*, AAX_CSelector* id) override;
        // The node type enum is recorded as its integer value.
        AAX_Result AddMIDINode (AAX_CFieldIndex f, AAX_EMIDINodeType t, const char*, uint32_t) override { owner.Record ("AddMIDINode " + std::to_string (f) + " " + std::to_string (t)); return 0; }
        AAX_Result AddTemporaryData (AAX_CFieldIndex f, uint32_t) override { owner.Record ("AddTemporaryData " + std::to_string (f)); return 0; }
        // Unlike the native and TI forms, this one records only its name and leaves the selector
        // untouched.
        AAX_Result AddProcessProc (IACFUnknown*, AAX_CSelector*, int32_t) override { owner.Record ("AddProcessProc"); return 0; }
        TestComponentDescriptor& owner;
    } mFacet { *this };
};

// A descriptor for one effect that records calls and keeps the components and procedure pointers
// it is given.
class TestEffectDescriptor : public TestObject, public TestRecorder
{
public:
    TestEffectDescriptor();
    static TestEffectDescriptor* From (IACFUnknown* facet); // the descriptor behind its interface, or null
    // A later AddProcPtr with the same identifier replaces the earlier pointer.
    std::map<AAX_CProcPtrID, void*> procs;                 // creation procedures by identifier
    // Non-owning, and holds only components that are TestComponentDescriptor facets; their
    // reference counts are not raised.
    std::vector<TestComponentDescriptor*> components;      // in the order they were added

private:
    struct Facet : AAX_IACFEffectDescriptor_V2
    {
        explicit Facet (TestEffectDescriptor& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result AddComponent (IACFUnknown* c) override;
        // The name and resource strings are appended to the record text, so these methods expect
        // non-null strings.
        AAX_Result AddName (const char* n) override { owner.Record (std::string ("AddName ") + n); return 0; }
        AAX_Result AddCategory (uint32_t c) override { owner.Record ("AddCategory " + std::to_string (c)); return 0; }
        AAX_Result AddCategoryBypassParameter (uint32_t, AAX_CParamID) override { owner.Record ("AddCategoryBypassParameter"); return 0; }
        AAX_Result AddProcPtr (void* p, AAX_CProcPtrID id) override { owner.Record ("AddProcPtr " + std::to_string (id)); owner.procs[id] = p; return 0; }
        // The properties object is ignored; only the call is recorded.
        AAX_Result SetProperties (IACFUnknown*) override { owner.Record ("SetProperties"); return 0; }
        AAX_Result AddResourceInfo (AAX_EResourceType, const char* i) override { owner.Record (std::string ("AddResourceInfo ") + i); return 0; }
        AAX_Result AddMeterDescription (AAX_CTypeID, const char* n, IACFUnknown*) override { owner.Record (std::string ("AddMeterDescription ") + n); return 0; }
        // Recorded by name only; all arguments are dropped.
        AAX_Result AddControlMIDINode (AAX_CTypeID, AAX_EMIDINodeType, const char*, uint32_t) override { owner.Record ("AddControlMIDINode"); return 0; }
        TestEffectDescriptor& owner;
    } mFacet { *this };
};

// Records collection calls and keeps the effects added to it. The factory also stores the latest
// collection in TestHost::collection.
class TestCollection : public TestObject, public TestRecorder
{
public:
    TestCollection();
    // Non-owning, and holds only effects that are TestEffectDescriptor facets. The effect
    // identifier appears only in the call record.
    std::vector<TestEffectDescriptor*> effects;            // in the order they were added

private:
    struct Facet : AAX_IACFCollection
    {
        explicit Facet (TestCollection& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result HostReserved3() override { return 0; }
        AAX_Result HostReserved4() override { return 0; }
        AAX_Result HostReserved5() override { return 0; }
        AAX_Result HostReserved6() override { return 0; }
        AAX_Result AddEffect (const char* id, IACFUnknown* e) override
        {
            // Recorded before the type check, so foreign effect objects still show up in Calls().
            owner.Record (std::string ("AddEffect ") + id);
            if (auto* effect = TestEffectDescriptor::From (e))
                owner.effects.push_back (effect);
            return 0;
        }
        AAX_Result SetManufacturerName (const char* n) override { owner.Record (std::string ("SetManufacturerName ") + n); return 0; }
        AAX_Result AddPackageName (const char* n) override { owner.Record (std::string ("AddPackageName ") + n); return 0; }
        AAX_Result SetPackageVersion (uint32_t v) override { owner.Record ("SetPackageVersion " + std::to_string (v)); return 0; }
        AAX_Result SetProperties (IACFUnknown*) override { owner.Record ("SetProperties"); return 0; }
        TestCollection& owner;
    } mFacet { *this };
};

// ---- Feature information with stem-format properties ----------------------------------------
class TestFeatureInfo : public TestObject
{
public:
    // The feature information the description host returns for the stem-format feature when
    // TestHost::stemFormats is set.
    TestFeatureInfo();
    // Returned by SupportLevel; tests can change it before the library asks.
    AAX_ESupportLevel level = AAX_eSupportLevel_ByProperty;
    TestPropertyMap properties;   // one entry per stem format the host supports

private:
    struct Facet : AAX_IACFFeatureInfo
    {
        explicit Facet (TestFeatureInfo& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result SupportLevel (AAX_ESupportLevel* l) const override { *l = owner.level; return 0; }
        AAX_Result AcquireProperties (IACFUnknown** out) override;
        TestFeatureInfo& owner;
    } mFacet { *this };
};

// ---- View container of kind 3 ----------------------------------------------------------------
class TestViewContainer : public TestObject
{
public:
    // A view container that reports a fixed container type and fixed modifiers and records
    // requested sizes.
    TestViewContainer();
    int window = 0;  // its address is the native handle
    std::vector<AAX_Point> viewSizes;  // every size the plug-in asked for, in order

private:
    struct Facet : AAX_IACFViewContainer_V2
    {
        explicit Facet (TestViewContainer& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        int32_t GetType() override { return AAX_eViewContainer_Type_HWND; }
        // Returns the address of window, so the pointer stays the same for the container's
        // lifetime.
        void* GetPtr() override { return &owner.window; }
        // Always reports Shift as held.
        AAX_Result GetModifiers (uint32_t* m) override { *m = AAX_eModifiers_Shift; return 0; }
        AAX_Result SetViewSize (const AAX_Point& size) override { owner.viewSizes.push_back (size); return 0; }
        // All mouse handlers succeed without recording anything.
        AAX_Result HandleParameterMouseDown (AAX_CParamID, uint32_t) override { return 0; }
        AAX_Result HandleParameterMouseDrag (AAX_CParamID, uint32_t) override { return 0; }
        AAX_Result HandleParameterMouseUp (AAX_CParamID, uint32_t) override { return 0; }
        AAX_Result HandleMultipleParametersMouseDown (const AAX_CParamID*, uint32_t, uint32_t) override { return 0; }
        AAX_Result HandleMultipleParametersMouseDrag (const AAX_CParamID*, uint32_t, uint32_t) override { return 0; }
        AAX_Result HandleMultipleParametersMouseUp (const AAX_CParamID*, uint32_t, uint32_t) override { return 0; }
        TestViewContainer& owner;
    } mFacet { *this };
};

// ---- MIDI node -------------------------------------------------------------------------------
class TestMIDINode : public AAX_IMIDINode
{
public:
    std::vector<AAX_CMidiPacket> incoming;  // what the node delivers
    std::vector<AAX_CMidiPacket> posted;    // what the plug-in sent

    AAX_CMidiStream* GetNodeBuffer() override;
    AAX_Result PostMIDIPacket (AAX_CMidiPacket* packet) override;
    // No transport is offered; callers get null.
    AAX_ITransport* GetTransport() override { return nullptr; }

private:
    // Reused across calls; GetNodeBuffer sets only its buffer pointer and size.
    AAX_CMidiStream mStream {};
};

// ---- The host object -------------------------------------------------------------------------
// Component factory, controller V1-V5 (48 kHz), transport V1-V3 (120 bpm, 4/4), automation,
// the description host and, for GUI host objects, the instance's effect-parameters interface.
class TestHost : public TestObject
{
public:
    // Registers each facet for its interface versions, with the factory first so IACFUnknown
    // resolves to it.
    TestHost();
    // Destroys made and stemFormats regardless of any outstanding reference counts.
    ~TestHost() override;

    // What the host recorded and made.
    struct Packet { AAX_CFieldIndex field; std::vector<unsigned char> payload; };
    std::vector<Packet> Packets() const;                         // every posted packet, in order
    std::vector<unsigned char> LastPayload (AAX_CFieldIndex field) const; // the block kept per field
    std::vector<std::string> AutomationCalls() const;           // "register Gain", "set Gain 0.5", ...
    // Hands every queued value request to the target as a host value push, in order.
    void DeliverValueRequests (const std::function<void (const std::string&, double)>& target);

    int32_t latency = 0;                                        // last latency the plug-in set
    // Read by GetSampleRate on each call, so tests may change it between calls.
    float sampleRate = 48000.0f;
    // Reported by GetIsAudioSuite.
    AAX_CBoolean isAudioSuite = 0;
    TestHostServices* hostServices = nullptr;                   // last one the factory made
    // The latest collection the factory made; non-owning, since the object lives in made.
    TestCollection* collection = nullptr;
    std::vector<std::unique_ptr<TestObject>> made;              // everything the factory made
    std::unique_ptr<TestFeatureInfo> stemFormats;               // answered by the description host when set
    // Non-owning. Only version 1 queries reach it, and their references count on that object.
    IACFUnknown* effectParameters = nullptr;                    // answered to GUI queries when set
    // Read only at creation time, so changing it afterwards does not affect objects already made.
    std::vector<acfIID> disabledOnMade;                         // versions the factory's products do not answer
    bool factoryAnswersNull = false;                            // the factory query succeeds with no object

    // Handles the null-factory and effect-parameters cases first, then falls back to
    // TestObject::Query.
    ACFRESULT Query (const acfIID& iid, void** out) override;
    // effectParameters is not included in the total.
    int Live() const;                                           // references held on this and everything made
    IACFUnknown* Host() { return &mFactory; }                   // the host object as the library receives it

private:
    // Creates a fixed set of component classes. Every product is owned by made and starts with
    // zero references.
    struct FactoryFacet : IACFComponentFactory
    {
        explicit FactoryFacet (TestHost& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        ACFRESULT CreateComponent (const acfCLSID& clsid, IACFUnknown* outer, const acfIID& iid, void** out) override;
        TestHost& owner;
    } mFactory { *this };

    // Serves controller V1 to V3 with fixed stereo formats and zeroed meters. Only the sample
    // rate, latency and AudioSuite flag come from owner fields.
    struct ControllerFacet : AAX_IACFController_V3
    {
        explicit ControllerFacet (TestHost& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result GetEffectID (AAX_IString*) const override { return 0; }
        // The float field is widened to the SDK's sample-rate type.
        AAX_Result GetSampleRate (AAX_CSampleRate* r) const override { *r = owner.sampleRate; return 0; }
        AAX_Result GetInputStemFormat (AAX_EStemFormat* f) const override { *f = AAX_eStemFormat_Stereo; return 0; }
        AAX_Result GetOutputStemFormat (AAX_EStemFormat* f) const override { *f = AAX_eStemFormat_Stereo; return 0; }
        AAX_Result GetSignalLatency (int32_t* s) const override { *s = owner.latency; return 0; }
        AAX_Result GetCycleCount (AAX_EProperty, AAX_CPropertyValue* c) const override { *c = 0; return 0; }
        AAX_Result SetCycleCount (AAX_EProperty*, AAX_CPropertyValue*, int32_t) override { return 0; }
        // Stored so that GetSignalLatency and tests read back the last value set.
        AAX_Result SetSignalLatency (int32_t s) override { owner.latency = s; return 0; }
        AAX_Result GetTODLocation (AAX_CTimestamp* t) const override { *t = 0; return 0; }
        AAX_Result PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t size) override;
        AAX_Result GetCurrentMeterValue (AAX_CTypeID, float* v) const override { *v = 0; return 0; }
        AAX_Result GetMeterPeakValue (AAX_CTypeID, float* v) const override { *v = 0; return 0; }
        AAX_Result ClearMeterPeakValue (AAX_CTypeID) const override { return 0; }
        AAX_Result GetMeterClipped (AAX_CTypeID, AAX_CBoolean* c) const override { *c = 0; return 0; }
        AAX_Result ClearMeterClipped (AAX_CTypeID) const override { return 0; }
        AAX_Result GetMeterCount (uint32_t* c) const override { *c = 0; return 0; }
        // Never yields a packet; it always returns the error value.
        AAX_Result GetNextMIDIPacket (AAX_CFieldIndex*, AAX_CMidiPacket*) override { return -20004; }
        AAX_Result SendNotification (AAX_CTypeID, const void*, uint32_t) override { return 0; }
        AAX_Result GetHybridSignalLatency (int32_t* s) const override { *s = 0; return 0; }
        // Reports the same nonzero timestamp, 7, on every call.
        AAX_Result GetCurrentAutomationTimestamp (AAX_CTransportCounter* t) const override { *t = 7; return 0; }
        AAX_Result GetHostName (AAX_IString*) const override { return 0; }
        AAX_Result GetPlugInTargetPlatform (AAX_CTargetPlatform* p) const override { *p = 1; return 0; }
        AAX_Result GetIsAudioSuite (AAX_CBoolean* a) const override { *a = owner.isAudioSuite; return 0; }
        TestHost& owner;
    } mController { *this };

    // A separate facet for controller V4 and V5. Its table-copy calls only check that a table
    // object was supplied.
    struct PageTableControllerFacet : AAX_IACFController_V5
    {
        explicit PageTableControllerFacet (TestHost& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result CreateTableCopyForEffect (AAX_CPropertyValue, AAX_CPropertyValue, AAX_CPropertyValue, uint32_t, int32_t, IACFUnknown* t) const override { return Fill (t); }
        AAX_Result CreateTableCopyForLayout (const char*, const char*, uint32_t, int32_t, IACFUnknown* t) const override { return Fill (t); }
        AAX_Result CreateTableCopyForEffectFromFile (const char*, AAX_ETextEncoding, AAX_CPropertyValue, AAX_CPropertyValue, AAX_CPropertyValue, uint32_t, int32_t, IACFUnknown* t) const override { return Fill (t); }
        AAX_Result CreateTableCopyForLayoutFromFile (const char*, AAX_ETextEncoding, const char*, uint32_t, int32_t, IACFUnknown* t) const override { return Fill (t); }
        // Succeeds for any non-null table and writes nothing into it.
        static AAX_Result Fill (IACFUnknown* table) { return table != nullptr ? 0 : -20004; }
        TestHost& owner;
    } mPageTableController { *this };

    // A transport with constant values: 120 bpm in 4/4, stopped, no loop, at bar 1 beat 1 and tick
    // 0.
    struct TransportFacet : AAX_IACFTransport_V3
    {
        explicit TransportFacet (TestHost& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result GetCurrentTempo (double* bpm) const override { *bpm = 120.0; return 0; }
        AAX_Result GetCurrentMeter (int32_t* n, int32_t* d) const override { *n = 4; *d = 4; return 0; }
        AAX_Result IsTransportPlaying (bool* p) const override { *p = false; return 0; }
        AAX_Result GetCurrentTickPosition (int64_t* t) const override { *t = 0; return 0; }
        AAX_Result GetCurrentLoopPosition (bool* l, int64_t* s, int64_t* e) const override { *l = false; *s = 0; *e = 0; return 0; }
        AAX_Result GetCurrentNativeSampleLocation (int64_t* s) const override { *s = 0; return 0; }
        AAX_Result GetCustomTickPosition (int64_t* t, int64_t) const override { *t = 0; return 0; }
        AAX_Result GetBarBeatPosition (int32_t* b, int32_t* bt, int64_t* d, int64_t) const override { *b = 1; *bt = 1; *d = 0; return 0; }
        // Ticks per beat equal ticks per quarter, matching the quarter-note beat of the fixed 4/4
        // meter.
        AAX_Result GetTicksPerQuarter (uint32_t* t) const override { *t = 960000; return 0; }
        AAX_Result GetCurrentTicksPerBeat (uint32_t* t) const override { *t = 960000; return 0; }
        AAX_Result GetTimelineSelectionStartPosition (int64_t* s) const override { *s = 0; return 0; }
        // The frame rate and feet-frames rate are fixed, and the offsets are zero.
        AAX_Result GetTimeCodeInfo (AAX_EFrameRate* f, int32_t* o) const override { *f = AAX_eFrameRate_25Frame; *o = 0; return 0; }
        AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* r, int64_t* o) const override { *r = AAX_eFeetFramesRate_24; *o = 0; return 0; }
        AAX_Result IsMetronomeEnabled (int32_t* e) const override { *e = 0; return 0; }
        AAX_Result GetHDTimeCodeInfo (AAX_EFrameRate* f, int64_t* o) const override { *f = AAX_eFrameRate_25Frame; *o = 0; return 0; }
        TestHost& owner;
    } mTransport { *this };

    // Turns each automation call into a text record; for example, PostTouchRequest("Gain") becomes
    // "touch Gain". Set requests are also queued for DeliverValueRequests.
    struct AutomationFacet : AAX_IACFAutomationDelegate
    {
        explicit AutomationFacet (TestHost& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result RegisterParameter (AAX_CParamID id) override { owner.Automation (std::string ("register ") + id); return 0; }
        AAX_Result UnregisterParameter (AAX_CParamID id) override { owner.Automation (std::string ("unregister ") + id); return 0; }
        // Const in the interface, which is why the members it writes are mutable.
        AAX_Result PostSetValueRequest (AAX_CParamID id, double v) const override;
        AAX_Result PostCurrentValue (AAX_CParamID id, double v) const override;
        AAX_Result PostTouchRequest (AAX_CParamID id) override { owner.Automation (std::string ("touch ") + id); return 0; }
        AAX_Result PostReleaseRequest (AAX_CParamID id) override { owner.Automation (std::string ("release ") + id); return 0; }
        // Always reports untouched, even after a touch request.
        AAX_Result GetTouchState (AAX_CParamID, AAX_CBoolean* t) override { *t = 0; return 0; }
        TestHost& owner;
    } mAutomation { *this };

    // Answers feature-property requests, serving only the stem-format feature from stemFormats.
    struct DescriptionHostFacet : AAX_IACFDescriptionHost
    {
        explicit DescriptionHostFacet (TestHost& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        AAX_Result AcquireFeatureProperties (const AAX_Feature_UID& feature, IACFUnknown** out) override;
        TestHost& owner;
    } mDescriptionHost { *this };

    // Stands for the host definition's second interface; only its identity matters.
    struct DefinitionFacet : IACFUnknown
    {
        explicit DefinitionFacet (TestHost& o) : owner (o) {}
        AAXTEST_FACET_UNKNOWN (owner)
        TestHost& owner;
    } mDefinition { *this };

    // Appends under mLock, so callers must not already hold it.
    void Automation (std::string call) const;

    // Guards the packets, payload blocks, automation calls and queued value requests.
    mutable std::mutex mLock;
    std::vector<Packet> mPackets;
    // Holds the last payload per field, overwritten by each post.
    std::map<AAX_CFieldIndex, std::vector<unsigned char>> mBlocks;
    // Mutable because the automation facet's const methods append to it.
    mutable std::vector<std::string> mAutomationCalls;
    // Filled by PostSetValueRequest and emptied by DeliverValueRequests.
    mutable std::vector<std::pair<std::string, double>> mValueRequests;

    friend struct ControllerFacet;
    friend struct AutomationFacet;
    friend struct DescriptionHostFacet;
};
// ---- An effect-parameters object over a registry ---------------------------------------------
// Stands in for the effect object where the library needs one (the dispatcher's owner, the GUI's
// effect parameters): answers parameters from its registry and -20009 to everything else.
class TestEffectParameters : public TestObject, public AAX_IEffectParameters
{
public:
    // Registers itself for effect-parameters V1 to V4.
    TestEffectParameters();
    // GetParameter and GetNumberOfParameters read from here, so fill it before the library asks.
    AAX_CParameterRegistry registry;

    // The cast routes the unknown methods to TestObject's counting. Without it, AddRef inside the
    // macro would name the override being defined and call itself.
    AAXTEST_FACET_UNKNOWN (static_cast<TestObject&> (*this))
    AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) override;
    // The count comes straight from the registry.
    AAX_Result GetNumberOfParameters (int32_t* count) const override { *count = registry.Count(); return 0; }
    // Every remaining method refuses with the same error value and changes nothing.
    AAX_Result Initialize (IACFUnknown*) override { return -20009; }
    AAX_Result Uninitialize() override { return -20009; }
    AAX_Result NotificationReceived (AAX_CTypeID, const void*, uint32_t) override { return -20009; }
    AAX_Result GetMasterBypassParameter (AAX_IString*) const override { return -20009; }
    AAX_Result GetParameterIsAutomatable (AAX_CParamID, AAX_CBoolean*) const override { return -20009; }
    AAX_Result GetParameterNumberofSteps (AAX_CParamID, int32_t*) const override { return -20009; }
    AAX_Result GetParameterName (AAX_CParamID, AAX_IString*) const override { return -20009; }
    AAX_Result GetParameterNameOfLength (AAX_CParamID, AAX_IString*, int32_t) const override { return -20009; }
    AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID, double*) const override { return -20009; }
    AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID, double) override { return -20009; }
    AAX_Result GetParameterType (AAX_CParamID, AAX_EParameterType*) const override { return -20009; }
    AAX_Result GetParameterOrientation (AAX_CParamID, AAX_EParameterOrientation*) const override { return -20009; }
    AAX_Result GetParameterIndex (AAX_CParamID, int32_t*) const override { return -20009; }
    AAX_Result GetParameterIDFromIndex (int32_t, AAX_IString*) const override { return -20009; }
    AAX_Result GetParameterValueInfo (AAX_CParamID, int32_t, int32_t*) const override { return -20009; }
    AAX_Result GetParameterValueFromString (AAX_CParamID, double*, const AAX_IString&) const override { return -20009; }
    AAX_Result GetParameterStringFromValue (AAX_CParamID, double, AAX_IString*, int32_t) const override { return -20009; }
    AAX_Result GetParameterValueString (AAX_CParamID, AAX_IString*, int32_t) const override { return -20009; }
    AAX_Result GetParameterNormalizedValue (AAX_CParamID, double*) const override { return -20009; }
    AAX_Result SetParameterNormalizedValue (AAX_CParamID, double) override { return -20009; }
    AAX_Result SetParameterNormalizedRelative (AAX_CParamID, double) override { return -20009; }
    AAX_Result TouchParameter (AAX_CParamID) override { return -20009; }
    AAX_Result ReleaseParameter (AAX_CParamID) override { return -20009; }
    AAX_Result UpdateParameterTouch (AAX_CParamID, AAX_CBoolean) override { return -20009; }
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID, double, AAX_EUpdateSource) override { return -20009; }
    AAX_Result UpdateParameterNormalizedRelative (AAX_CParamID, double) override { return -20009; }
    AAX_Result GenerateCoefficients() override { return -20009; }
    AAX_Result ResetFieldData (AAX_CFieldIndex, void*, uint32_t) const override { return -20009; }
    AAX_Result GetNumberOfChunks (int32_t*) const override { return -20009; }
    AAX_Result GetChunkIDFromIndex (int32_t, AAX_CTypeID*) const override { return -20009; }
    AAX_Result GetChunkSize (AAX_CTypeID, uint32_t*) const override { return -20009; }
    AAX_Result GetChunk (AAX_CTypeID, AAX_SPlugInChunk*) const override { return -20009; }
    AAX_Result SetChunk (AAX_CTypeID, const AAX_SPlugInChunk*) override { return -20009; }
    AAX_Result CompareActiveChunk (const AAX_SPlugInChunk*, AAX_CBoolean*) const override { return -20009; }
    AAX_Result GetNumberOfChanges (int32_t*) const override { return -20009; }
    AAX_Result TimerWakeup() override { return -20009; }
    AAX_Result GetCurveData (AAX_CTypeID, const float*, uint32_t, float*) const override { return -20009; }
    AAX_Result GetCustomData (AAX_CTypeID, uint32_t, void*, uint32_t*) const override { return -20009; }
    AAX_Result SetCustomData (AAX_CTypeID, uint32_t, const void*) override { return -20009; }
    AAX_Result DoMIDITransfers() override { return -20009; }
    AAX_Result RenderAudio_Hybrid (AAX_SHybridRenderInfo*) override { return -20009; }
    AAX_Result UpdateMIDINodes (AAX_CFieldIndex, AAX_CMidiPacket&) override { return -20009; }
    AAX_Result UpdateControlMIDINodes (AAX_CTypeID, AAX_CMidiPacket&) override { return -20009; }
    AAX_Result GetCurveDataMeterIds (AAX_CTypeID, uint32_t*, uint32_t*) const override { return -20009; }
    AAX_Result GetCurveDataDisplayRange (AAX_CTypeID, float*, float*, float*, float*) const override { return -20009; }
    AAX_Result UpdatePageTable (uint32_t, int32_t, IACFUnknown*, IACFUnknown*) const override { return -20009; }
};

// Installs a host's services as the process-wide ones for a scope (the module's start-up does it).
class ScopedHostServices
{
public:
    // Installs host as the process-wide services on construction.
    explicit ScopedHostServices (IACFUnknown* host) { AAX_CHostServices::Set (host); }
    // Resets on destruction, so the services do not outlive the scope that installed them.
    ~ScopedHostServices() { AAX_CHostServices::Reset(); }
    // Copying is deleted so that Reset runs once for each Set.
    ScopedHostServices (const ScopedHostServices&) = delete;
    ScopedHostServices& operator= (const ScopedHostServices&) = delete;
};
} // namespace aaxtest
