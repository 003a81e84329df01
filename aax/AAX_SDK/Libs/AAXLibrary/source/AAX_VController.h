// Wrapper of the host controller (versions 1 to 5) and the component factory it keeps for
// page tables. Built when an effect object connects to its host; called on the host's threads.
#pragma once

#include "AAX_IACFHost.h"
#include "AAX_IController.h"

// Implements AAX_IController by forwarding to the host controller interfaces mV1 to mV5 and
// building page tables through mFactory.
class AAX_VController : public AAX_IController
{
public:
    explicit AAX_VController (IACFUnknown* host);  // acquires every version the host answers
    // Releases every acquired interface and the factory.
    ~AAX_VController() override;

    // Getters and setters return the host's result, or a failure code when their version is
    // missing.
    AAX_Result GetEffectID (AAX_IString* effectID) const override;
    AAX_Result GetSampleRate (AAX_CSampleRate* sampleRate) const override;
    AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const override;
    AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const override;
    AAX_Result GetSignalLatency (int32_t* samples) const override;
    AAX_Result GetCycleCount (AAX_EProperty which, AAX_CPropertyValue* count) const override;
    AAX_Result SetCycleCount (AAX_EProperty* which, AAX_CPropertyValue* values, int32_t num) override;
    AAX_Result SetSignalLatency (int32_t samples) override;
    AAX_Result GetTODLocation (AAX_CTimestamp* tod) const override;
    AAX_Result PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t size) override;
    // Both overloads need version 2; this one sends no payload.
    AAX_Result SendNotification (AAX_CTypeID type) override;
    AAX_Result SendNotification (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result GetCurrentMeterValue (AAX_CTypeID meter, float* value) const override;
    AAX_Result GetMeterPeakValue (AAX_CTypeID meter, float* value) const override;
    AAX_Result ClearMeterPeakValue (AAX_CTypeID meter) const override;
    AAX_Result GetMeterCount (uint32_t* count) const override;
    AAX_Result GetMeterClipped (AAX_CTypeID meter, AAX_CBoolean* clipped) const override;
    AAX_Result ClearMeterClipped (AAX_CTypeID meter) const override;
    AAX_Result GetNextMIDIPacket (AAX_CFieldIndex* port, AAX_CMidiPacket* packet) override;
    AAX_Result GetHybridSignalLatency (int32_t* samples) const override;
    AAX_Result GetCurrentAutomationTimestamp (AAX_CTransportCounter* timestamp) const override;
    AAX_Result GetHostName (AAX_IString* name) const override;
    AAX_Result GetPlugInTargetPlatform (AAX_CTargetPlatform* platform) const override;
    AAX_Result GetIsAudioSuite (AAX_CBoolean* isAudioSuite) const override;
    // The four page-table methods return null when their interface version is missing or the host
    // call fails; otherwise the caller owns the returned table.
    AAX_IPageTable* CreateTableCopyForEffect (AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                              AAX_CPropertyValue plugInID, uint32_t tableType,
                                              int32_t tablePageSize) const override;
    AAX_IPageTable* CreateTableCopyForLayout (const char* effectID, const char* layoutName,
                                              uint32_t tableType, int32_t tablePageSize) const override;
    // The file variants take a file path with its text encoding and need version 5; the other two
    // need version 4.
    AAX_IPageTable* CreateTableCopyForEffectFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                      AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                                      AAX_CPropertyValue plugInID, uint32_t tableType,
                                                      int32_t tablePageSize) const override;
    AAX_IPageTable* CreateTableCopyForLayoutFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                      const char* layoutName, uint32_t tableType,
                                                      int32_t tablePageSize) const override;

private:
    // Creates an empty host page table from mFactory.
    IACFUnknown* NewHostPageTable() const;
    // static because it needs no member state; it takes over the table reference and releases it.
    static AAX_IPageTable* WrapPageTable (AAX_Result result, IACFUnknown* table);

    // Null when acquiring it threw; only page-table creation uses it.
    IACFComponentFactory* mFactory = nullptr;
    // Each version pointer holds its own reference and may be null; a method checks the version it
    // needs before calling.
    AAX_IACFController* mV1 = nullptr;
    AAX_IACFController_V2* mV2 = nullptr;
    AAX_IACFController_V3* mV3 = nullptr;
    // mV4 and mV5 are used only by the page-table methods.
    AAX_IACFController_V4* mV4 = nullptr;
    AAX_IACFController_V5* mV5 = nullptr;

    // Copying is deleted so that references are never released twice.
    AAX_VController (const AAX_VController&) = delete;
    AAX_VController& operator= (const AAX_VController&) = delete;
};
