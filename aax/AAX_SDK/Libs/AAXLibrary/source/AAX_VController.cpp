/*
 * Wraps the host controller. The constructor queries the host for controller interfaces versions 1
 * to 5, each kept independently and possibly null, plus a component factory used only to make page
 * tables. Query and notification methods forward through the QV macros to the version that
 * declares the call, failing with a result code when that version is missing. The page-table
 * methods need version 4 or 5: they create an empty host table through the factory, let the host
 * fill it, and wrap it in a new AAX_VPageTable.
 */
#include "AAX_VController.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VPageTable.h"
#include "AAX_VUtils.h"

using AAX_VUtils::Zero;

AAX_VController::AAX_VController (IACFUnknown* host)
{
    // Each version is queried separately, so a host may answer only versions 1 and 2; methods on
    // the missing versions then fail, not the constructor.
    mV1 = AAX_VUtils::Acquire<AAX_IACFController> (host, IID_IAAXControllerV1);
    mV2 = AAX_VUtils::Acquire<AAX_IACFController_V2> (host, IID_IAAXControllerV2);
    mV3 = AAX_VUtils::Acquire<AAX_IACFController_V3> (host, IID_IAAXControllerV3);
    mV4 = AAX_VUtils::Acquire<AAX_IACFController_V4> (host, IID_IAAXControllerV4);
    mV5 = AAX_VUtils::Acquire<AAX_IACFController_V5> (host, IID_IAAXControllerV5);
    try
    {
        mFactory = AAX_VUtils::AcquireFactory (host);
    }
    catch (const AAX::Exception::Any&)
    {
        mFactory = nullptr; // page tables are then unavailable; everything else still works
    }
}

AAX_VController::~AAX_VController()
{
    // Released in the reverse order of acquisition, with the factory last.
    AAX_VUtils::Release (mV5);
    AAX_VUtils::Release (mV4);
    AAX_VUtils::Release (mV3);
    AAX_VUtils::Release (mV2);
    AAX_VUtils::Release (mV1);
    AAX_VUtils::Release (mFactory);
}

// When the interface is missing, the extra statement runs before the failure return; a missing
// version 1 gives AAX_ERROR_NULL_OBJECT, and missing versions 2 and 3 give
// AAX_ERROR_UNIMPLEMENTED.
#define QV_V1(call, ...) if (mV1 != nullptr) return mV1->call; __VA_ARGS__; return AAX_ERROR_NULL_OBJECT
#define QV_V2(call, ...) if (mV2 != nullptr) return mV2->call; __VA_ARGS__; return AAX_ERROR_UNIMPLEMENTED
#define QV_V3(call, ...) if (mV3 != nullptr) return mV3->call; __VA_ARGS__; return AAX_ERROR_UNIMPLEMENTED

// There is no extra statement here, so the string is left as it was when there is no controller.
AAX_Result AAX_VController::GetEffectID (AAX_IString* effectID) const                 { QV_V1 (GetEffectID (effectID)); }
AAX_Result AAX_VController::GetSampleRate (AAX_CSampleRate* sampleRate) const         { QV_V1 (GetSampleRate (sampleRate), Zero (sampleRate)); }
AAX_Result AAX_VController::GetInputStemFormat (AAX_EStemFormat* format) const        { QV_V1 (GetInputStemFormat (format), Zero (format)); }
AAX_Result AAX_VController::GetOutputStemFormat (AAX_EStemFormat* format) const       { QV_V1 (GetOutputStemFormat (format), Zero (format)); }
AAX_Result AAX_VController::GetSignalLatency (int32_t* samples) const                 { QV_V1 (GetSignalLatency (samples), Zero (samples)); }
AAX_Result AAX_VController::GetCycleCount (AAX_EProperty which, AAX_CPropertyValue* count) const { QV_V1 (GetCycleCount (which, count), Zero (count)); }
AAX_Result AAX_VController::SetCycleCount (AAX_EProperty* which, AAX_CPropertyValue* values, int32_t num) { QV_V1 (SetCycleCount (which, values, num)); }
AAX_Result AAX_VController::SetSignalLatency (int32_t samples)                        { QV_V1 (SetSignalLatency (samples)); }
AAX_Result AAX_VController::GetTODLocation (AAX_CTimestamp* tod) const                { QV_V1 (GetTODLocation (tod), Zero (tod)); }
AAX_Result AAX_VController::PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t size) { QV_V1 (PostPacket (field, payload, size)); }
// The short form sends no payload: null data and size 0.
AAX_Result AAX_VController::SendNotification (AAX_CTypeID type)                       { QV_V2 (SendNotification (type, nullptr, 0)); }
AAX_Result AAX_VController::SendNotification (AAX_CTypeID type, const void* data, uint32_t size) { QV_V2 (SendNotification (type, data, size)); }
AAX_Result AAX_VController::GetCurrentMeterValue (AAX_CTypeID meter, float* value) const { QV_V1 (GetCurrentMeterValue (meter, value), Zero (value)); }
AAX_Result AAX_VController::GetMeterPeakValue (AAX_CTypeID meter, float* value) const { QV_V1 (GetMeterPeakValue (meter, value), Zero (value)); }
AAX_Result AAX_VController::ClearMeterPeakValue (AAX_CTypeID meter) const            { QV_V1 (ClearMeterPeakValue (meter)); }
AAX_Result AAX_VController::GetMeterCount (uint32_t* count) const                     { QV_V1 (GetMeterCount (count), Zero (count)); }
AAX_Result AAX_VController::GetMeterClipped (AAX_CTypeID meter, AAX_CBoolean* clipped) const { QV_V1 (GetMeterClipped (meter, clipped), Zero (clipped)); }
AAX_Result AAX_VController::ClearMeterClipped (AAX_CTypeID meter) const              { QV_V1 (ClearMeterClipped (meter)); }
// Only the port is zeroed on failure; the packet is left untouched.
AAX_Result AAX_VController::GetNextMIDIPacket (AAX_CFieldIndex* port, AAX_CMidiPacket* packet) { QV_V1 (GetNextMIDIPacket (port, packet), Zero (port)); }
// Hybrid latency, automation timestamp and host name need version 2; as with SendNotification, a
// missing version 2 answers AAX_ERROR_UNIMPLEMENTED.
AAX_Result AAX_VController::GetHybridSignalLatency (int32_t* samples) const           { QV_V2 (GetHybridSignalLatency (samples), Zero (samples)); }
AAX_Result AAX_VController::GetCurrentAutomationTimestamp (AAX_CTransportCounter* timestamp) const { QV_V2 (GetCurrentAutomationTimestamp (timestamp), Zero (timestamp)); }
AAX_Result AAX_VController::GetHostName (AAX_IString* name) const                     { QV_V2 (GetHostName (name)); }
AAX_Result AAX_VController::GetPlugInTargetPlatform (AAX_CTargetPlatform* platform) const { QV_V3 (GetPlugInTargetPlatform (platform), Zero (platform)); }
AAX_Result AAX_VController::GetIsAudioSuite (AAX_CBoolean* isAudioSuite) const        { QV_V3 (GetIsAudioSuite (isAudioSuite), Zero (isAudioSuite)); }

#undef QV_V1
#undef QV_V2
#undef QV_V3

// Makes a fresh host page table through the stored factory for the host to fill; each caller
// passes it on to WrapPageTable, which releases it.
IACFUnknown* AAX_VController::NewHostPageTable() const
{
    return AAX_VUtils::Create<IACFUnknown> (mFactory, AAXCompID_PageTable, IID_IAAXPageTableV2);
}

// Wraps the table only when the host call succeeded and a table exists, and returns null
// otherwise. The reference from NewHostPageTable is released on every path, and the caller owns
// any returned object, which is made with new.
AAX_IPageTable* AAX_VController::WrapPageTable (AAX_Result result, IACFUnknown* table)
{
    AAX_IPageTable* wrapped = (result == AAX_SUCCESS && table != nullptr) ? new AAX_VPageTable (table) : nullptr;
    AAX_VUtils::Release (table);
    return wrapped;
}

AAX_IPageTable* AAX_VController::CreateTableCopyForEffect (AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                                           AAX_CPropertyValue plugInID, uint32_t tableType,
                                                           int32_t tablePageSize) const
{
    // Without version 4, no table is created and null is returned.
    if (mV4 == nullptr)
        return nullptr;
    IACFUnknown* table = NewHostPageTable();
    // The host call is evaluated before WrapPageTable runs, so by the time the table is wrapped it
    // has either been filled or the call has failed.
    return WrapPageTable (mV4->CreateTableCopyForEffect (manufacturerID, productID, plugInID, tableType, tablePageSize, table), table);
}

AAX_IPageTable* AAX_VController::CreateTableCopyForLayout (const char* effectID, const char* layoutName,
                                                           uint32_t tableType, int32_t tablePageSize) const
{
    if (mV4 == nullptr)
        return nullptr;
    IACFUnknown* table = NewHostPageTable();
    return WrapPageTable (mV4->CreateTableCopyForLayout (effectID, layoutName, tableType, tablePageSize, table), table);
}

AAX_IPageTable* AAX_VController::CreateTableCopyForEffectFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                                   AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                                                   AAX_CPropertyValue plugInID, uint32_t tableType,
                                                                   int32_t tablePageSize) const
{
    // The file-based variants need version 5 instead.
    if (mV5 == nullptr)
        return nullptr;
    IACFUnknown* table = NewHostPageTable();
    return WrapPageTable (mV5->CreateTableCopyForEffectFromFile (pageTableFilePath, encoding, manufacturerID, productID,
                                                                 plugInID, tableType, tablePageSize, table), table);
}

AAX_IPageTable* AAX_VController::CreateTableCopyForLayoutFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                                   const char* layoutName, uint32_t tableType,
                                                                   int32_t tablePageSize) const
{
    // As with the version-5 effect variant, the host receives the table to fill, and its result
    // decides whether the table is wrapped.
    if (mV5 == nullptr)
        return nullptr;
    IACFUnknown* table = NewHostPageTable();
    return WrapPageTable (mV5->CreateTableCopyForLayoutFromFile (pageTableFilePath, encoding, layoutName, tableType,
                                                                 tablePageSize, table), table);
}
