// The effect-parameters and effect-GUI bases, through their host interfaces, with small
// JUCE-free subclasses: three floats and a master bypass.
#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CEffectGUI.h"
#include "AAX_CEffectParameters.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_Exception.h"
#include "AAX_IPageTable.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace aaxtest;

namespace
{
AAX_CParameter<float>* MakeFloat (const char* id, const char* name, float defaultValue)
{
    return new AAX_CParameter<float> (id, AAX_CString (name), defaultValue, AAX_CLinearTaperDelegate<float, 0>(),
                                      AAX_CNumberDisplayDelegate<float, 3>(), true);
}

AAX_CParameter<bool>* MakeBool (const char* id, const char* name)
{
    return new AAX_CParameter<bool> (id, AAX_CString (name), false, AAX_CBinaryTaperDelegate<bool>(),
                                     AAX_CBinaryDisplayDelegate<bool> ("off", "on"), true);
}

// Three floats and the master bypass; the bypass is bound to field 3. Hooks can be made to throw.
class SmallEffect : public AAX_CEffectParameters
{
public:
    // Parameters are added in the order Gain, Mix, Tone, bypass (then Preview), which gives Tone
    // index 2 and the GUI update order. Throwing happens before any parameter is added, and a
    // failed packet registration becomes Initialize's result.
    AAX_Result EffectInit() override
    {
        if (throwInInit)
            throw AAX::Exception::ACFError (ACF_E_POINTER);
        // The newline separates name variants: GetParameterNameOfLength returns "G" for lengths 1
        // and 3, and "Gain" for 10.
        mParameterManager.AddParameter (MakeFloat ("Gain", "Gain\nG", 0.5f));
        mParameterManager.AddParameter (MakeFloat ("Mix", "Mix", 0.25f));
        mParameterManager.AddParameter (MakeFloat ("Tone", "Tone", 0.0f));
        mParameterManager.AddParameter (MakeBool (cDefaultMasterBypassID, "Master Bypass"));
        if (withPreview)
            mParameterManager.AddParameter (MakeBool (cPreviewID, "Preview"));
        return mPacketDispatcher.RegisterPacket (cDefaultMasterBypassID, 3);
    }

    // throwResult is checked before throwOther, so a test sets one at a time to choose which
    // exception the wrapper sees.
    AAX_Result SetChunk (AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override
    {
        if (throwResult != 0)
            throw AAX::Exception::ResultError (throwResult);
        if (throwOther)
            throw std::runtime_error ("broken record");
        return AAX_CEffectParameters::SetChunk (id, chunk);
    }

    using AAX_CEffectParameters::UpdatePageTable;
    // One page of pageSize is inserted per call, counted by TestPageTable::pagesInserted.
    AAX_Result UpdatePageTable (uint32_t, int32_t pageSize, AAX_IPageTable& table) const override
    {
        return table.InsertPage (pageSize);
    }

    // This adds a parameter after initialisation, used to change the chunk's size and the GUI's
    // parameter count.
    void AddLate (const char* id) { mParameterManager.AddParameter (MakeFloat (id, id, 0.0f)); }
    // Expected to be 3 of the 4 parameters, since the bypass is kept out of the chunk.
    int32_t Chunked() const { return mNumChunkedParameters; }

    bool withPreview = false;
    bool throwInInit = false;
    AAX_Result throwResult = 0;
    bool throwOther = false;
};

// Counts the hooks the base calls.
class SmallGUI : public AAX_CEffectGUI
{
public:
    void CreateViewContents() override { ++contents; }
    void CreateViewContainer() override { ++attached; handle = GetViewContainerPtr(); }
    void DeleteViewContainer() override { ++detached; }
    AAX_Result ParameterUpdated (AAX_CParamID id) override { updated.emplace_back (id); return 0; }
    AAX_IEffectParameters* Effect() { return GetEffectParameters(); }

    int contents = 0, attached = 0, detached = 0;
    void* handle = nullptr;
    std::vector<std::string> updated;
};

// Holds the host's reference to a new effect's interface and releases it at the end.
struct HostedEffect
{
    // QueryInterface gives the host-side V4 reference, while object stays usable for the test's
    // hooks. The destructor uninitialises, then releases, and the tests expect no ACF object alive
    // afterwards.
    explicit HostedEffect (IACFUnknown* host, bool preview = false)
    {
        object->withPreview = preview;
        void* out = nullptr;
        EXPECT_EQ (static_cast<AAX_IEffectParameters*> (object)->QueryInterface (IID_IAAXEffectParametersV4, &out), ACF_OK);
        face = static_cast<AAX_IACFEffectParameters_V4*> (out);
        EXPECT_EQ (face->Initialize (host), 0);
    }
    ~HostedEffect()
    {
        face->Uninitialize();
        face->Release();
    }

    SmallEffect* object = new SmallEffect();
    AAX_IACFEffectParameters_V4* face = nullptr;
};

// A host record with room for size bytes of data.
struct ChunkRecord
{
    // The vector is zero-filled with one byte beyond size, and fSize is set to size.
    explicit ChunkRecord (uint32_t size) : bytes (offsetof (AAX_SPlugInChunk, fData) + size + 1, 0) { Get()->fSize = static_cast<int32_t> (size); }
    AAX_SPlugInChunk* Get() { return reinterpret_cast<AAX_SPlugInChunk*> (bytes.data()); }
    std::vector<char> bytes;
};

// The size is asked first because GetChunk accepts only a record of the size last reported (see
// test 575).
ChunkRecord ReadChunk (AAX_IACFEffectParameters_V4& face, AAX_CTypeID id)
{
    uint32_t size = 0;
    EXPECT_EQ (face.GetChunkSize (id, &size), 0);
    ChunkRecord record (size);
    record.Get()->fChunkID = id;
    EXPECT_EQ (face.GetChunk (id, record.Get()), 0);
    return record;
}

// The host's view container as the host hands it over (the host keeps it).
IACFUnknown* Unknown (TestViewContainer& container)
{
    void* out = nullptr;
    EXPECT_EQ (container.Query (IID_IAAXViewContainerV1, &out), ACF_OK);
    return static_cast<IACFUnknown*> (out);
}

// -1 stays if the call fails, and the EXPECT reports that failure.
double Value (AAX_IACFEffectParameters_V4& face, const char* id)
{
    double value = -1;
    EXPECT_EQ (face.GetParameterNormalizedValue (id, &value), 0);
    return value;
}
} // namespace

TEST (AaxEffect, InitialisationRegistersParametersAndKeepsTheBypassOutOfTheChunk)
{
    TestHost host;
    {
        HostedEffect effect (host.Host());
        int32_t count = 0;
        EXPECT_EQ (effect.face->GetNumberOfParameters (&count), 0);
        EXPECT_EQ (count, 4);
        // Three of the four parameters are chunked, because the bypass is not.
        EXPECT_EQ (effect.object->Chunked(), 3);
        AAX_CString bypass;
        EXPECT_EQ (effect.face->GetMasterBypassParameter (&bypass), 0);
        EXPECT_EQ (bypass, cDefaultMasterBypassID);

        int32_t chunks = 0;
        AAX_CTypeID id = 1;
        EXPECT_EQ (effect.face->GetNumberOfChunks (&chunks), 0);
        EXPECT_EQ (chunks, 1);
        EXPECT_EQ (effect.face->GetChunkIDFromIndex (0, &id), 0);
        EXPECT_EQ (id, AAX_FourCC ("elck"));
        EXPECT_EQ (effect.face->GetChunkIDFromIndex (1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
        // A failed index lookup also zeroes the output, which started as 1.
        EXPECT_EQ (id, 0u);

        ChunkRecord record = ReadChunk (*effect.face, AAX_FourCC ("elck"));
        EXPECT_STREQ (record.Get()->fName, "Complete Controls State");
        AAX_CChunkDataParser parser;
        parser.ParseChunk (record.Get());
        ASSERT_EQ (parser.Entries().size(), 3u);
        EXPECT_EQ (parser.IndexOfName (cDefaultMasterBypassID), -1);
        double gain = 0;
        EXPECT_TRUE (parser.LookupDouble ("Gain", &gain));
        EXPECT_DOUBLE_EQ (gain, 0.5);

        // Restoring sets the floats through host automation and leaves the bypass alone.
        EXPECT_EQ (effect.face->UpdateParameterNormalizedValue (cDefaultMasterBypassID, 1.0, AAX_eUpdateSource_Unspecified), 0);
        // Gain moves from the chunk's 0.5 to 0.9, so the chunk no longer matches the active state.
        EXPECT_EQ (effect.face->UpdateParameterNormalizedValue ("Gain", 0.9, AAX_eUpdateSource_Unspecified), 0);
        AAX_CBoolean equal = 1;
        EXPECT_EQ (effect.face->CompareActiveChunk (record.Get(), &equal), 0);
        EXPECT_EQ (equal, 0);
        // SetChunk only requests values through host automation. The bypass is still 1.0 right
        // after it because the chunk holds no bypass.
        EXPECT_EQ (effect.face->SetChunk (AAX_FourCC ("elck"), record.Get()), 0);
        EXPECT_EQ (Value (*effect.face, cDefaultMasterBypassID), 1.0);
        bool setGain = false;
        // Each request the chunk made is applied back as the host would, with the chunk as source,
        // so Gain returns to 0.5.
        host.DeliverValueRequests ([&] (const std::string& id, double value) {
            EXPECT_NE (id, cDefaultMasterBypassID);
            setGain |= id == "Gain" && value == 0.5;
            effect.face->UpdateParameterNormalizedValue (id.c_str(), value, AAX_eUpdateSource_Chunk);
        });
        EXPECT_TRUE (setGain);
        EXPECT_EQ (effect.face->CompareActiveChunk (record.Get(), &equal), 0);
        EXPECT_EQ (equal, 1);
        EXPECT_EQ (effect.face->SetChunk (AAX_FourCC ("juce"), record.Get()), AAX_ERROR_INVALID_CHUNK_ID);
    }
    // Every object created in the scope has been released by here.
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), 0);
}

TEST (AaxEffect, ASecondInitialisationRegistersTheParametersAnew)
{
    TestHost first, second;
    HostedEffect effect (first.Host());
    // Initialising again with another host leaves 4 parameters, not 8, and later sets go through
    // the second host's automation.
    EXPECT_EQ (effect.face->Initialize (second.Host()), 0);
    int32_t count = 0;
    EXPECT_EQ (effect.face->GetNumberOfParameters (&count), 0);
    EXPECT_EQ (count, 4);
    EXPECT_EQ (effect.face->SetParameterNormalizedValue ("Mix", 0.5), 0);
    const auto calls = second.AutomationCalls();
    EXPECT_NE (std::find (calls.begin(), calls.end(), "set Mix 0.500000"), calls.end());
}

TEST (AaxEffect, TheChunkIsDeliveredOnlyAtTheSizeLastReported)
{
    TestHost host;
    HostedEffect effect (host.Host());
    const AAX_CTypeID elck = AAX_FourCC ("elck");
    ChunkRecord unasked (64);
    // Asking for the chunk before any size was reported is refused.
    EXPECT_EQ (effect.face->GetChunk (elck, unasked.Get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);

    uint32_t size = 0;
    EXPECT_EQ (effect.face->GetChunkSize (elck, &size), 0);
    effect.object->AddLate ("Late");
    ChunkRecord grown (size + 64);
    // The record is 64 bytes larger than the last reported size, so it is refused even though it
    // has room.
    EXPECT_EQ (effect.face->GetChunk (elck, grown.Get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ (effect.face->GetChunkSize (AAX_FourCC ("juce"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    // An unknown chunk ID also zeroes the size output.
    EXPECT_EQ (size, 0u);
    EXPECT_EQ (effect.face->GetChunk (AAX_FourCC ("juce"), grown.Get()), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST (AaxEffect, HostPushesCountChangesMarkPacketsAndTheBypassReachesItsField)
{
    TestHost host;
    HostedEffect effect (host.Host());
    int32_t changes = -1;
    // Gain's default is already 0.5, so this update counts as no change.
    EXPECT_EQ (effect.face->UpdateParameterNormalizedValue ("Gain", 0.5, AAX_eUpdateSource_Unspecified), 0);
    EXPECT_EQ (effect.face->GetNumberOfChanges (&changes), 0);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (effect.face->UpdateParameterNormalizedValue ("Gain", 0.75, AAX_eUpdateSource_Unspecified), 0);
    // Mix goes from 0.25 by +2.0 and is held at 1.0, and it and Gain's move to 0.75 make 2
    // changes.
    EXPECT_EQ (effect.face->UpdateParameterNormalizedRelative ("Mix", 2.0), 0);
    EXPECT_EQ (effect.face->GetNumberOfChanges (&changes), 0);
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (Value (*effect.face, "Mix"), 1.0);
    EXPECT_EQ (effect.face->UpdateParameterNormalizedValue ("None", 0.5, AAX_eUpdateSource_Unspecified), AAX_ERROR_INVALID_PARAMETER_ID);

    EXPECT_EQ (effect.face->UpdateParameterNormalizedValue (cDefaultMasterBypassID, 1.0, AAX_eUpdateSource_Unspecified), 0);
    // Generating coefficients dispatches the dirty bypass packet, whose first payload byte is the
    // bool value 1.
    EXPECT_EQ (effect.face->GenerateCoefficients(), 0);
    const auto payload = host.LastPayload (3);
    ASSERT_GE (payload.size(), 1u);
    EXPECT_EQ (payload[0], 1);
}

TEST (AaxEffect, ParameterQueriesAnswerCodesForUnknownIdentifiers)
{
    TestHost host;
    HostedEffect effect (host.Host());
    auto& face = *effect.face;
    AAX_CString text;
    double value = 0;
    int32_t number = 0;
    AAX_CBoolean flag = 1;
    EXPECT_EQ (face.GetParameterIsAutomatable ("None", &flag), AAX_ERROR_INVALID_PARAMETER_ID);
    // The flag output is cleared to 0 even on failure.
    EXPECT_EQ (flag, 0);
    EXPECT_EQ (face.GetParameterNumberofSteps ("None", &number), AAX_ERROR_INVALID_PARAMETER_ID);
    // An unknown name lookup still answers success, with an empty name.
    EXPECT_EQ (face.GetParameterName ("None", &text), 0);
    EXPECT_EQ (text, "");
    EXPECT_EQ (face.GetParameterDefaultNormalizedValue ("Mix", &value), 0);
    EXPECT_DOUBLE_EQ (value, 0.25);
    EXPECT_EQ (face.GetParameterIndex ("Tone", &number), 0);
    EXPECT_EQ (number, 2);
    EXPECT_EQ (face.GetParameterIDFromIndex (9, &text), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ (text, "");
    EXPECT_EQ (face.GetParameterValueFromString ("Mix", &value, AAX_CString ("not a number")), AAX_ERROR_INVALID_STRING_CONVERSION);
    EXPECT_EQ (face.GetParameterValueInfo ("Mix", 0, &number), AAX_ERROR_UNIMPLEMENTED);
    // A null output pointer is reported as a failed string conversion.
    EXPECT_EQ (face.GetParameterNameOfLength ("Gain", nullptr, 3), AAX_ERROR_INVALID_STRING_CONVERSION);

    struct Case { int32_t length; const char* expected; };
    for (const Case& c : { Case { 1, "G" }, Case { 3, "G" }, Case { 10, "Gain" } })
    {
        EXPECT_EQ (face.GetParameterNameOfLength ("Gain", &text, c.length), 0);
        EXPECT_EQ (text, c.expected) << c.length;
    }
}

TEST (AaxEffect, PreviewNotificationsReadTheirFlagOnlyWhenItIsThere)
{
    TestHost host;
    const int32_t on = 1;
    {
        HostedEffect plain (host.Host());
        // Without a Preview parameter the notification is answered with success and nothing is
        // set.
        EXPECT_EQ (plain.face->NotificationReceived (AAX_eNotificationEvent_ASPreviewState, &on, sizeof (on)), 0);
    }
    HostedEffect effect (host.Host(), true);
    const size_t before = host.AutomationCalls().size();
    // A null pointer and a 2-byte payload are both ignored, so no automation call is made.
    EXPECT_EQ (effect.face->NotificationReceived (AAX_eNotificationEvent_ASPreviewState, nullptr, 4), 0);
    EXPECT_EQ (effect.face->NotificationReceived (AAX_eNotificationEvent_ASPreviewState, &on, 2), 0);
    EXPECT_EQ (host.AutomationCalls().size(), before);
    EXPECT_EQ (effect.face->NotificationReceived (AAX_eNotificationEvent_ASPreviewState, &on, sizeof (on)), 0);
    const auto calls = host.AutomationCalls();
    EXPECT_NE (std::find (calls.begin() + static_cast<long> (before), calls.end(), "set PreviewID 1.000000"), calls.end());
}

TEST (AaxEffect, PageTablesReachTheHookOnlyWhenTheHostOffersThem)
{
    TestHost host;
    HostedEffect effect (host.Host());
    TestPageTable table;
    void* unknown = nullptr;
    ASSERT_EQ (table.Query (IID_IACFUnknown, &unknown), ACF_OK);
    // The table is handed over as IACFUnknown. A null table is answered with success, with nothing
    // inserted.
    EXPECT_EQ (effect.face->UpdatePageTable (1, 4, nullptr, static_cast<IACFUnknown*> (unknown)), 0);
    EXPECT_EQ (table.pagesInserted, 1);
    EXPECT_EQ (effect.face->UpdatePageTable (1, 4, nullptr, nullptr), 0);
    static_cast<IACFUnknown*> (unknown)->Release();
    // Reaching zero shows that the effect kept no reference to the table.
    EXPECT_EQ (table.References(), 0);

    // The base's own hook fills nothing.
    AAX_CEffectParameters plain;
    ASSERT_EQ (table.Query (IID_IACFUnknown, &unknown), ACF_OK);
    EXPECT_EQ (plain.UpdatePageTable (1, 4, nullptr, static_cast<IACFUnknown*> (unknown)), AAX_ERROR_UNIMPLEMENTED);
    static_cast<IACFUnknown*> (unknown)->Release();
    EXPECT_EQ (table.pagesInserted, 1);
}

TEST (AaxEffect, ExceptionsInsideAnOperationBecomeResultCodes)
{
    TestHost host;
    ScopedHostServices services (host.Host());
    HostedEffect effect (host.Host());
    ChunkRecord record (8);
    effect.object->throwResult = AAX_ERROR_MALFORMED_CHUNK;
    // A ResultError's code is returned as the result.
    EXPECT_EQ (effect.face->SetChunk (AAX_FourCC ("elck"), record.Get()), AAX_ERROR_MALFORMED_CHUNK);
    effect.object->throwResult = 0;
    effect.object->throwOther = true;
    // Any other exception becomes the unknown-exception code, and its message is traced through
    // the host services set up above.
    EXPECT_EQ (effect.face->SetChunk (AAX_FourCC ("elck"), record.Get()), AAX_ERROR_UNKNOWN_EXCEPTION);
    const auto traces = host.hostServices->Traces();
    ASSERT_FALSE (traces.empty());
    EXPECT_EQ (traces.back().second, "AAX_CEffectParameters exception caught: broken record");

    // An ACF error raised while the effect initialises (as a host wrapper raises for a null object).
    auto* other = new SmallEffect();
    other->throwInInit = true;
    void* out = nullptr;
    ASSERT_EQ (static_cast<AAX_IEffectParameters*> (other)->QueryInterface (IID_IAAXEffectParametersV1, &out), ACF_OK);
    auto* face = static_cast<AAX_IACFEffectParameters*> (out);
    // An error thrown in EffectInit makes Initialize answer the unknown-exception code, yet
    // Uninitialize still succeeds.
    EXPECT_EQ (face->Initialize (host.Host()), AAX_ERROR_UNKNOWN_EXCEPTION);
    EXPECT_EQ (face->Uninitialize(), 0);
    face->Release();

    // Records the host could not have filled are refused before anything reads them.
    effect.object->throwOther = false;
    EXPECT_EQ (effect.face->SetChunk (AAX_FourCC ("elck"), nullptr), AAX_ERROR_NULL_ARGUMENT);
    record.Get()->fSize = -5;
    // A negative size is refused before parsing, and CompareActiveChunk also clears equal to 0.
    EXPECT_EQ (effect.face->SetChunk (AAX_FourCC ("elck"), record.Get()), AAX_ERROR_MALFORMED_CHUNK);
    AAX_CBoolean equal = 1;
    EXPECT_EQ (effect.face->CompareActiveChunk (record.Get(), &equal), AAX_ERROR_MALFORMED_CHUNK);
    EXPECT_EQ (equal, 0);
}

TEST (AaxEffect, AGUIFindsItsEffectAttachesAndRefreshesEveryParameter)
{
    TestHost host;
    {
        HostedEffect effect (host.Host());
        effect.object->AddLate ("Fifth");
        // Setting this lets the GUI's Initialize find the effect through the host.
        host.effectParameters = effect.face;
        const int hostReferences = host.References();

        auto* gui = new SmallGUI();
        void* out = nullptr;
        ASSERT_EQ (static_cast<AAX_IEffectGUI*> (gui)->QueryInterface (IID_IAAXEffectGUIV1, &out), ACF_OK);
        auto* face = static_cast<AAX_IACFEffectGUI*> (out);
        EXPECT_EQ (face->Initialize (host.Host()), 0);
        EXPECT_EQ (gui->Effect(), static_cast<AAX_IEffectParameters*> (effect.object));
        EXPECT_EQ (gui->contents, 1);

        TestViewContainer first, second;
        EXPECT_EQ (face->SetViewContainer (Unknown (first)), 0);
        EXPECT_EQ (face->SetViewContainer (Unknown (second)), 0);
        // Each SetViewContainer attaches again and refreshes all 5 parameters, giving 10 updates.
        // The second batch follows registration order, with the late parameter last.
        EXPECT_EQ (gui->attached, 2);
        EXPECT_EQ (gui->handle, &second.window);
        const std::vector<std::string> order { "Gain", "Mix", "Tone", "MasterBypassID", "Fifth" };
        ASSERT_EQ (gui->updated.size(), 10u);
        EXPECT_EQ (std::vector<std::string> (gui->updated.begin() + 5, gui->updated.end()), order);

        EXPECT_EQ (face->Uninitialize(), 0);
        EXPECT_EQ (gui->detached, 1);
        // Uninitialize detaches once, and a null container detaches again.
        EXPECT_EQ (face->SetViewContainer (nullptr), 0);
        EXPECT_EQ (gui->detached, 2);
        face->Release();
        host.effectParameters = nullptr;
        // The host's reference count returns to where it was before the GUI.
        EXPECT_EQ (host.References(), hostReferences);
    }
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), 0);
}

TEST (AaxEffect, AGUIWithoutAHostIsNotInitialised)
{
    auto* gui = new SmallGUI();
    void* out = nullptr;
    ASSERT_EQ (static_cast<AAX_IEffectGUI*> (gui)->QueryInterface (IID_IAAXEffectGUIV1, &out), ACF_OK);
    auto* face = static_cast<AAX_IACFEffectGUI*> (out);
    // Without a host, Initialize fails and the view contents are never created.
    EXPECT_EQ (face->Initialize (nullptr), AAX_ERROR_NOT_INITIALIZED);
    EXPECT_EQ (gui->contents, 0);
    AAX_CString label;
    EXPECT_EQ (face->GetCustomLabel (AAX_EPlugInStrings {}, &label), AAX_ERROR_NULL_OBJECT);
    // A null container still runs DeleteViewContainer even on an uninitialised GUI.
    EXPECT_EQ (face->SetViewContainer (nullptr), 0);
    EXPECT_EQ (gui->detached, 1);
    face->Release();
    EXPECT_EQ (CACFUnknown::GetActiveObjectCount(), 0);
}
