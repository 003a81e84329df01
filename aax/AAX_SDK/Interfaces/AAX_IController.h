// Plug-in side of the host controller: stream formats, latency, packets, meters, notifications
// and page tables. Calls go to whichever host version has the operation.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// A forward declaration is enough because page tables are only returned as pointers.
class AAX_IPageTable;

// Every method returns through out-pointers or return values; none of the getters take ownership
// of what they fill. The trailing numbers count the methods in declaration order, including the
// four page-table creators.
class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    // The effect ID is written into a caller-supplied AAX_IString rather than returned, so the
    // caller controls the string's storage.
    virtual AAX_Result GetEffectID (AAX_IString* effectID) const = 0;                              // 1
    virtual AAX_Result GetSampleRate (AAX_CSampleRate* sampleRate) const = 0;                      // 2
    virtual AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const = 0;                     // 3
    virtual AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const = 0;                    // 4
    // Latency is in samples as int32_t, the same unit SetSignalLatency takes.
    virtual AAX_Result GetSignalLatency (int32_t* samples) const = 0;                              // 5
    virtual AAX_Result GetCycleCount (AAX_EProperty which, AAX_CPropertyValue* count) const = 0;   // 6
    // which and values are parallel arrays of num entries each.
    virtual AAX_Result SetCycleCount (AAX_EProperty* which, AAX_CPropertyValue* values, int32_t num) = 0; // 7
    virtual AAX_Result SetSignalLatency (int32_t samples) = 0;                                     // 8
    virtual AAX_Result GetTODLocation (AAX_CTimestamp* tod) const = 0;                             // 9
    // payload points to size bytes for the data field named by field.
    virtual AAX_Result PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t size) = 0; // 10
    // The one-argument form sends only a type; the overload below also carries size bytes of data.
    virtual AAX_Result SendNotification (AAX_CTypeID type) = 0;                                    // 11
    virtual AAX_Result SendNotification (AAX_CTypeID type, const void* data, uint32_t size) = 0;   // 12
    // The meter calls name a meter by its AAX_CTypeID; the current, peak and clipped values each
    // have a getter, and peak and clipped each have a clear call.
    virtual AAX_Result GetCurrentMeterValue (AAX_CTypeID meter, float* value) const = 0;           // 13
    virtual AAX_Result GetMeterPeakValue (AAX_CTypeID meter, float* value) const = 0;              // 14
    virtual AAX_Result ClearMeterPeakValue (AAX_CTypeID meter) const = 0;                          // 15
    // The count is written through a pointer, and each meter is then addressed by ID, not by
    // index.
    virtual AAX_Result GetMeterCount (uint32_t* count) const = 0;                                  // 16
    virtual AAX_Result GetMeterClipped (AAX_CTypeID meter, AAX_CBoolean* clipped) const = 0;       // 17
    virtual AAX_Result ClearMeterClipped (AAX_CTypeID meter) const = 0;                            // 18
    // Writes both the port the packet came from and the packet itself.
    virtual AAX_Result GetNextMIDIPacket (AAX_CFieldIndex* port, AAX_CMidiPacket* packet) = 0;     // 19
    virtual AAX_Result GetHybridSignalLatency (int32_t* samples) const = 0;                        // 20
    virtual AAX_Result GetCurrentAutomationTimestamp (AAX_CTransportCounter* timestamp) const = 0; // 21
    virtual AAX_Result GetHostName (AAX_IString* name) const = 0;                                  // 22
    virtual AAX_Result GetPlugInTargetPlatform (AAX_CTargetPlatform* platform) const = 0;          // 23
    // The answer comes back as an AAX_CBoolean through a pointer, not as the return value, which
    // carries the result code.
    virtual AAX_Result GetIsAudioSuite (AAX_CBoolean* isAudioSuite) const = 0;                     // 24
    // 25-28: new page tables the caller owns, or null.
    virtual AAX_IPageTable* CreateTableCopyForEffect (AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                                      AAX_CPropertyValue plugInID, uint32_t tableType,
                                                      int32_t tablePageSize) const = 0;
    // This form names the source by effect ID and layout name instead of the manufacturer, product
    // and plug-in ID triple used by CreateTableCopyForEffect.
    virtual AAX_IPageTable* CreateTableCopyForLayout (const char* effectID, const char* layoutName,
                                                      uint32_t tableType, int32_t tablePageSize) const = 0;
    // The FromFile forms read from a page-table file path decoded with the given text encoding,
    // then select the table by the ID triple or by layout name.
    virtual AAX_IPageTable* CreateTableCopyForEffectFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                              AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                                              AAX_CPropertyValue plugInID, uint32_t tableType,
                                                              int32_t tablePageSize) const = 0;
    virtual AAX_IPageTable* CreateTableCopyForLayoutFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                              const char* layoutName, uint32_t tableType,
                                                              int32_t tablePageSize) const = 0;
};
