// Host-side service interfaces, in slot order. Later versions continue their predecessor's
// slots; controller V4 starts a chain of its own on IACFUnknown and V5 continues it.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// ---- Host services ----------------------------------------------------------------------------
class AAX_IACFHostServices : public IACFUnknown
{
public:
    // Assert takes the source file, line and a note; Trace takes a priority with the message.
    virtual AAX_Result Assert (const char* file, int32_t line, const char* note) = 0; // 3
    virtual AAX_Result Trace (int32_t priority, const char* message) = 0;              // 4
protected:
    ~AAX_IACFHostServices() = default;
};

// The _V2 and _V3 services continue the first one's slots, so StackTrace and HandleAssertFailure
// exist only on hosts that implement those versions.
class AAX_IACFHostServices_V2 : public AAX_IACFHostServices
{
public:
    // Takes two levels, one for the trace and one for the stack trace.
    virtual AAX_Result StackTrace (int32_t traceLevel, int32_t stackTraceLevel, const char* message) = 0; // 5
protected:
    ~AAX_IACFHostServices_V2() = default;
};

class AAX_IACFHostServices_V3 : public AAX_IACFHostServices_V2
{
public:
    // Same arguments as Assert plus a flags word.
    virtual AAX_Result HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t flags) = 0; // 6
protected:
    ~AAX_IACFHostServices_V3() = default;
};

// ---- Controller -------------------------------------------------------------------------------
class AAX_IACFController : public IACFUnknown
{
public:
    // Every getter here is const and writes through an out-pointer, leaving the return value for a
    // result code.
    virtual AAX_Result GetEffectID (AAX_IString* effectID) const = 0;                              // 3
    virtual AAX_Result GetSampleRate (AAX_CSampleRate* sampleRate) const = 0;                      // 4
    virtual AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const = 0;                     // 5
    virtual AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const = 0;                    // 6
    virtual AAX_Result GetSignalLatency (int32_t* samples) const = 0;                              // 7
    virtual AAX_Result GetCycleCount (AAX_EProperty which, AAX_CPropertyValue* count) const = 0;   // 8
    // which and values are parallel arrays of num entries each, so several cycle counts are set in
    // one call.
    virtual AAX_Result SetCycleCount (AAX_EProperty* which, AAX_CPropertyValue* values, int32_t num) = 0; // 9
    virtual AAX_Result SetSignalLatency (int32_t samples) = 0;                                     // 10
    virtual AAX_Result GetTODLocation (AAX_CTimestamp* tod) const = 0;                             // 11
    // payload is untyped and size bytes long, posted to the given field index.
    virtual AAX_Result PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t size) = 0; // 12
    // Each meter is named by its AAX_CTypeID; the current, peak and clipped readings are separate
    // calls, and peak and clip each have their own clear.
    virtual AAX_Result GetCurrentMeterValue (AAX_CTypeID meter, float* value) const = 0;           // 13
    virtual AAX_Result GetMeterPeakValue (AAX_CTypeID meter, float* value) const = 0;              // 14
    virtual AAX_Result ClearMeterPeakValue (AAX_CTypeID meter) const = 0;                          // 15
    virtual AAX_Result GetMeterClipped (AAX_CTypeID meter, AAX_CBoolean* clipped) const = 0;       // 16
    virtual AAX_Result ClearMeterClipped (AAX_CTypeID meter) const = 0;                            // 17
    virtual AAX_Result GetMeterCount (uint32_t* count) const = 0;                                  // 18
    // Writes both the port the packet belongs to and the packet itself.
    virtual AAX_Result GetNextMIDIPacket (AAX_CFieldIndex* port, AAX_CMidiPacket* packet) = 0;     // 19
protected:
    ~AAX_IACFController() = default;
};

class AAX_IACFController_V2 : public AAX_IACFController
{
public:
    // Host-side counterpart of NotificationReceived on the effect interfaces, with the same type,
    // data and size arguments.
    virtual AAX_Result SendNotification (AAX_CTypeID type, const void* data, uint32_t size) = 0; // 20
    virtual AAX_Result GetHybridSignalLatency (int32_t* samples) const = 0;                      // 21
    virtual AAX_Result GetCurrentAutomationTimestamp (AAX_CTransportCounter* timestamp) const = 0; // 22
    virtual AAX_Result GetHostName (AAX_IString* name) const = 0;                                // 23
protected:
    ~AAX_IACFController_V2() = default;
};

class AAX_IACFController_V3 : public AAX_IACFController_V2
{
public:
    virtual AAX_Result GetPlugInTargetPlatform (AAX_CTargetPlatform* platform) const = 0; // 24
    virtual AAX_Result GetIsAudioSuite (AAX_CBoolean* isAudioSuite) const = 0;            // 25
protected:
    ~AAX_IACFController_V3() = default;
};

// Page-table creators; each takes the page table to fill as its last argument.
class AAX_IACFController_V4 : public IACFUnknown
{
public:
    // The effect is named by three property values; tableType and tablePageSize describe the
    // table, and pageTable receives the copy.
    virtual AAX_Result CreateTableCopyForEffect (AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                                 AAX_CPropertyValue plugInID, uint32_t tableType,
                                                 int32_t tablePageSize, IACFUnknown* pageTable) const = 0; // 3
    // Names the effect by its string ID plus a layout name instead of three property values.
    virtual AAX_Result CreateTableCopyForLayout (const char* effectID, const char* layoutName, uint32_t tableType,
                                                 int32_t tablePageSize, IACFUnknown* pageTable) const = 0; // 4
protected:
    ~AAX_IACFController_V4() = default;
};

class AAX_IACFController_V5 : public AAX_IACFController_V4
{
public:
    // Same as CreateTableCopyForEffect, but the table is read from a file whose path is given in
    // the stated encoding.
    virtual AAX_Result CreateTableCopyForEffectFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                         AAX_CPropertyValue manufacturerID, AAX_CPropertyValue productID,
                                                         AAX_CPropertyValue plugInID, uint32_t tableType,
                                                         int32_t tablePageSize, IACFUnknown* pageTable) const = 0; // 5
    // The layout counterpart of CreateTableCopyForEffectFromFile; the file path replaces the
    // effectID argument of CreateTableCopyForLayout.
    virtual AAX_Result CreateTableCopyForLayoutFromFile (const char* pageTableFilePath, AAX_ETextEncoding encoding,
                                                         const char* layoutName, uint32_t tableType,
                                                         int32_t tablePageSize, IACFUnknown* pageTable) const = 0; // 6
protected:
    ~AAX_IACFController_V5() = default;
};

// ---- Transport --------------------------------------------------------------------------------
class AAX_IACFTransport : public IACFUnknown
{
public:
    // Every transport query is const and writes through out-pointers.
    virtual AAX_Result GetCurrentTempo (double* bpm) const = 0;                                         // 3
    virtual AAX_Result GetCurrentMeter (int32_t* numerator, int32_t* denominator) const = 0;            // 4
    // Reports through a C++ bool, not AAX_CBoolean.
    virtual AAX_Result IsTransportPlaying (bool* isPlaying) const = 0;                                  // 5
    virtual AAX_Result GetCurrentTickPosition (int64_t* ticks) const = 0;                               // 6
    // Three outputs: whether looping is on, and the loop's start and end in ticks.
    virtual AAX_Result GetCurrentLoopPosition (bool* looping, int64_t* startTick, int64_t* endTick) const = 0; // 7
    virtual AAX_Result GetCurrentNativeSampleLocation (int64_t* sampleLocation) const = 0;              // 8
    // Unlike GetCurrentTickPosition, converts a sample location the caller supplies into ticks.
    virtual AAX_Result GetCustomTickPosition (int64_t* ticks, int64_t sampleLocation) const = 0;        // 9
    // Turns sampleLocation into bars, beats and the leftover display ticks.
    virtual AAX_Result GetBarBeatPosition (int32_t* bars, int32_t* beats, int64_t* displayTicks, int64_t sampleLocation) const = 0; // 10
    virtual AAX_Result GetTicksPerQuarter (uint32_t* ticks) const = 0;                                  // 11
    virtual AAX_Result GetCurrentTicksPerBeat (uint32_t* ticks) const = 0;                              // 12
protected:
    ~AAX_IACFTransport() = default;
};

// _V2 and _V3 continue the transport's slots in order.
class AAX_IACFTransport_V2 : public AAX_IACFTransport
{
public:
    virtual AAX_Result GetTimelineSelectionStartPosition (int64_t* sampleLocation) const = 0;           // 13
    virtual AAX_Result GetTimeCodeInfo (AAX_EFrameRate* frameRate, int32_t* offset) const = 0;          // 14
    virtual AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* rate, int64_t* offset) const = 0;        // 15
    // Reports through an int32_t, unlike IsTransportPlaying's bool.
    virtual AAX_Result IsMetronomeEnabled (int32_t* isEnabled) const = 0;                               // 16
protected:
    ~AAX_IACFTransport_V2() = default;
};

class AAX_IACFTransport_V3 : public AAX_IACFTransport_V2
{
public:
    // Same as GetTimeCodeInfo but with a 64-bit offset.
    virtual AAX_Result GetHDTimeCodeInfo (AAX_EFrameRate* frameRate, int64_t* offset) const = 0;        // 17
protected:
    ~AAX_IACFTransport_V3() = default;
};

// ---- Automation -------------------------------------------------------------------------------
class AAX_IACFAutomationDelegate : public IACFUnknown
{
public:
    // RegisterParameter and UnregisterParameter take the same ID form, so the ID registered here
    // is the one to pass when unregistering.
    virtual AAX_Result RegisterParameter (AAX_CParamID id) = 0;               // 3
    virtual AAX_Result UnregisterParameter (AAX_CParamID id) = 0;             // 4
    // Both this call and PostCurrentValue take a normalized value; the first posts a request to
    // set it, the second posts the value currently held.
    virtual AAX_Result PostSetValueRequest (AAX_CParamID id, double normalized) const = 0; // 5
    virtual AAX_Result PostCurrentValue (AAX_CParamID id, double normalized) const = 0;    // 6
    // PostTouchRequest and PostReleaseRequest bracket a gesture; GetTouchState reads the state
    // back through touched.
    virtual AAX_Result PostTouchRequest (AAX_CParamID id) = 0;                // 7
    virtual AAX_Result PostReleaseRequest (AAX_CParamID id) = 0;              // 8
    virtual AAX_Result GetTouchState (AAX_CParamID id, AAX_CBoolean* touched) = 0; // 9
protected:
    ~AAX_IACFAutomationDelegate() = default;
};

// ---- View container ---------------------------------------------------------------------------
class AAX_IACFViewContainer : public IACFUnknown
{
public:
    // Offers the first calls of AAX_IViewContainer, in the same order, after the three IACFUnknown
    // slots.
    virtual int32_t GetType() = 0;                                                        // 3
    virtual void* GetPtr() = 0;                                                           // 4
    virtual AAX_Result GetModifiers (uint32_t* modifiers) = 0;                            // 5
    virtual AAX_Result SetViewSize (const AAX_Point& size) = 0;                           // 6
    virtual AAX_Result HandleParameterMouseDown (AAX_CParamID id, uint32_t modifiers) = 0; // 7
    virtual AAX_Result HandleParameterMouseDrag (AAX_CParamID id, uint32_t modifiers) = 0; // 8
    virtual AAX_Result HandleParameterMouseUp (AAX_CParamID id, uint32_t modifiers) = 0;   // 9
protected:
    ~AAX_IACFViewContainer() = default;
};

// Adds the three multi-parameter mouse calls, where ids holds num parameter IDs.
class AAX_IACFViewContainer_V2 : public AAX_IACFViewContainer
{
public:
    virtual AAX_Result HandleMultipleParametersMouseDown (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) = 0; // 10
    virtual AAX_Result HandleMultipleParametersMouseDrag (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) = 0; // 11
    virtual AAX_Result HandleMultipleParametersMouseUp (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) = 0;   // 12
protected:
    ~AAX_IACFViewContainer_V2() = default;
};

// ---- Page tables ------------------------------------------------------------------------------
class AAX_IACFPageTable : public IACFUnknown
{
public:
    // Pages are addressed by index and positions within a page by slot, so each mapping is a page
    // and slot pair.
    virtual AAX_Result Clear() = 0;                                                                  // 3
    // The answer goes through isEmpty, not the return code.
    virtual AAX_Result Empty (AAX_CBoolean* isEmpty) const = 0;                                      // 4
    virtual AAX_Result GetNumPages (int32_t* numPages) const = 0;                                    // 5
    virtual AAX_Result InsertPage (int32_t page) = 0;                                                // 6
    virtual AAX_Result RemovePage (int32_t page) = 0;                                                // 7
    // Counts the IDs mapped on one page.
    virtual AAX_Result GetNumMappedParameterIDs (int32_t page, int32_t* num) const = 0;              // 8
    virtual AAX_Result ClearMappedParameter (int32_t page, int32_t slot) = 0;                        // 9
    virtual AAX_Result GetMappedParameterID (int32_t page, int32_t slot, AAX_IString* id) const = 0; // 10
    // Binds id to one slot of one page; ClearMappedParameter undoes a single slot.
    virtual AAX_Result MapParameterID (AAX_CParamID id, int32_t page, int32_t slot) = 0;             // 11
protected:
    ~AAX_IACFPageTable() = default;
};

// Adds name variations, kept per parameter and looked up by index or by length.
class AAX_IACFPageTable_V2 : public AAX_IACFPageTable
{
public:
    // Together with GetNameVariationParameterIDAtIndex, lists by index the parameters that have
    // variations.
    virtual AAX_Result GetNumParametersWithNameVariations (int32_t* num) const = 0;                         // 12
    virtual AAX_Result GetNameVariationParameterIDAtIndex (int32_t index, AAX_IString* id) const = 0;      // 13
    virtual AAX_Result GetNumNameVariationsForParameter (AAX_CParamID id, int32_t* num) const = 0;         // 14
    // Reads the index-th variation of a parameter and writes its length through length.
    virtual AAX_Result GetParameterNameVariationAtIndex (AAX_CParamID id, int32_t index, AAX_IString* name, int32_t* length) const = 0; // 15
    // Looks a variation up by length instead of index.
    virtual AAX_Result GetParameterNameVariationOfLength (AAX_CParamID id, int32_t length, AAX_IString* name) const = 0; // 16
    // Drops the variations of every parameter; ClearNameVariationsForParameter drops those of one.
    virtual AAX_Result ClearParameterNameVariations() = 0;                                                // 17
    virtual AAX_Result ClearNameVariationsForParameter (AAX_CParamID id) = 0;                             // 18
    // Stores name for the parameter under the given length.
    virtual AAX_Result SetParameterNameVariation (AAX_CParamID id, const AAX_IString& name, int32_t length) = 0; // 19
protected:
    ~AAX_IACFPageTable_V2() = default;
};
