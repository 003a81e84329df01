// Base of an effect's data model as the host sees it: its parameters, chunks, packets and
// notifications. The framework's client derives its processor wrapper from it.
//
// The host never calls the object's own slots: its query hands out a separate interface
// (HostInterface) whose every operation runs the object's virtual inside a catch-all, so no
// exception of the library or of a subclass reaches the host. Host threads; no lock of its own.
#pragma once

#include "AAX_IEffectParameters.h"
#include "AAX_CChunkDataParser.h"
#include "AAX_CParameter.h"
#include "AAX_IController.h"
#include "AAX_ITransport.h"
#include "AAX_CPacketDispatcher.h"
#include "AAX_CParameterRegistry.h"
#include "AAX_CString.h"
#include "CACFUnknown.h"

#include <memory>
#include <set>

class AAX_IPageTable;
class AAX_VController;
class AAX_VTransport;
class AAX_VAutomationDelegate;

// Identifiers the library treats specially.
static const char* const cDefaultMasterBypassID = "MasterBypassID";
static const char* const cPreviewID = "PreviewID";

// The controls chunk's identifier 'elck' and its name.
constexpr AAX_CTypeID AAX_ControlsChunkID = AAX_FourCC ("elck");
static const char* const AAX_ControlsChunkName = "Complete Controls State";

class AAX_CEffectParameters : public AAX_IEffectParameters, public CACFUnknown
{
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;

    ACF_DECLARE_STANDARD_UNKNOWN()
    // The effect-parameters interfaces (versions 1 to 4) answer with the guarded host interface.
    ACFRESULT InternalQueryInterface (const acfIID& iid, void** out) override;

    // Host operations, slots 3 to 50 (the subclass may override; the host reaches them guarded).
    AAX_Result Initialize (IACFUnknown* host) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result GetNumberOfParameters (int32_t* count) const override;
    AAX_Result GetMasterBypassParameter (AAX_IString* id) const override;
    AAX_Result GetParameterIsAutomatable (AAX_CParamID id, AAX_CBoolean* automatable) const override;
    AAX_Result GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const override;
    AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* name) const override;
    AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const override;
    AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double value) override;
    AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const override;
    AAX_Result GetParameterOrientation (AAX_CParamID id, AAX_EParameterOrientation* orientation) const override;
    AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) override;
    AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* index) const override;
    AAX_Result GetParameterIDFromIndex (int32_t index, AAX_IString* id) const override;
    AAX_Result GetParameterValueInfo (AAX_CParamID id, int32_t selector, int32_t* value) const override;
    AAX_Result GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const override;
    AAX_Result GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double value) override;
    AAX_Result SetParameterNormalizedRelative (AAX_CParamID id, double delta) override;
    AAX_Result TouchParameter (AAX_CParamID id) override;
    AAX_Result ReleaseParameter (AAX_CParamID id) override;
    AAX_Result UpdateParameterTouch (AAX_CParamID id, AAX_CBoolean touched) override;
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result UpdateParameterNormalizedRelative (AAX_CParamID id, double delta) override;
    AAX_Result GenerateCoefficients() override;
    AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const override;
    AAX_Result GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk (AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;
    AAX_Result GetNumberOfChanges (int32_t* count) const override;
    AAX_Result TimerWakeup() override;
    AAX_Result GetCurveData (AAX_CTypeID curveType, const float* values, uint32_t num, float* out) const override;
    AAX_Result GetCustomData (AAX_CTypeID dataBlockID, uint32_t size, void* data, uint32_t* written) const override;
    AAX_Result SetCustomData (AAX_CTypeID dataBlockID, uint32_t size, const void* data) override;
    AAX_Result DoMIDITransfers() override;
    AAX_Result RenderAudio_Hybrid (AAX_SHybridRenderInfo* info) override;
    AAX_Result UpdateMIDINodes (AAX_CFieldIndex field, AAX_CMidiPacket& packet) override;
    AAX_Result UpdateControlMIDINodes (AAX_CTypeID nodeID, AAX_CMidiPacket& packet) override;
    AAX_Result GetCurveDataMeterIds (AAX_CTypeID curveType, uint32_t* xMeterID, uint32_t* yMeterID) const override;
    AAX_Result GetCurveDataDisplayRange (AAX_CTypeID curveType, float* xMin, float* xMax, float* yMin, float* yMax) const override;
    AAX_Result UpdatePageTable (uint32_t tableType, int32_t tablePageSize, IACFUnknown* hostUnknown,
                                IACFUnknown* pageTable) const override;

    // Hooks of the subclass. Fills a wrapped host page table (host thread): -20009 here.
    virtual AAX_Result UpdatePageTable (uint32_t tableType, int32_t tablePageSize, AAX_IPageTable& table) const;
    // Registers the effect's parameters and packets, called by Initialize: 0 here.
    virtual AAX_Result EffectInit();

    // The host's interface onto this object (what the query answers). Any host thread.
    AAX_IACFEffectParameters_V4* GetHostInterface() noexcept;
    // The effect object behind a host interface this library handed out, or null.
    static AAX_CEffectParameters* FromHostInterface (IACFUnknown* hostInterface) noexcept;

protected:
    // Leaves a parameter out of the controls chunk; null is ignored. Host thread.
    void ExcludeFromChunk (AAX_CParamID id);
    // Rebuilds the chunk parser's entries from the current parameter values. Host thread.
    void FillControlsChunk() const;

    AAX_IController* Controller() noexcept;               // null before Initialize
    const AAX_IController* Controller() const noexcept;
    AAX_ITransport* Transport() noexcept;                 // null before Initialize
    const AAX_ITransport* Transport() const noexcept;

    int32_t mNumPlugInChanges = 0;                        // host pushes that changed a value
    mutable int32_t mChunkSize = 0;                       // last controls-chunk size reported
    mutable AAX_CChunkDataParser mChunkParser;
    int32_t mNumChunkedParameters = 0;
    AAX_CPacketDispatcher mPacketDispatcher;
    AAX_CParameterRegistry mParameterManager;
    std::set<AAX_CString> mFilteredParameters;            // left out of the controls chunk

private:
    class HostInterface;
    std::unique_ptr<HostInterface> mHostInterface;
    std::unique_ptr<AAX_VController> mController;
    std::unique_ptr<AAX_VTransport> mTransport;
    std::unique_ptr<AAX_VAutomationDelegate> mAutomationDelegate;

    void ReleaseHostWrappers();
};
