// The interfaces the host calls on the library's effect objects, in slot order.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// Only pointers to AAX_IParameter appear below, so a forward declaration is enough.
class AAX_IParameter;

// Implemented by the library and called by the host. Every method returns an AAX_Result and passes
// any answer through an out-pointer, so a failure is reported without a value; the const methods
// only read state.
class AAX_IACFEffectParameters : public IACFUnknown
{
public:
    // Receives the host as a bare IACFUnknown; Uninitialize is its counterpart.
    virtual AAX_Result Initialize (IACFUnknown* host) = 0;                                                      // 3
    virtual AAX_Result Uninitialize() = 0;                                                                      // 4
    // data is untyped and size bytes long; type decides how it is read.
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) = 0;           // 5
    virtual AAX_Result GetNumberOfParameters (int32_t* count) const = 0;                                        // 6
    virtual AAX_Result GetMasterBypassParameter (AAX_IString* id) const = 0;                                    // 7
    virtual AAX_Result GetParameterIsAutomatable (AAX_CParamID id, AAX_CBoolean* automatable) const = 0;       // 8
    virtual AAX_Result GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const = 0;                   // 9
    virtual AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* name) const = 0;                         // 10
    // Same as GetParameterName, but asks for a name sized to length.
    virtual AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const = 0; // 11
    virtual AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const = 0;           // 12
    virtual AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double value) = 0;                  // 13
    virtual AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const = 0;                  // 14
    virtual AAX_Result GetParameterOrientation (AAX_CParamID id, AAX_EParameterOrientation* orientation) const = 0; // 15
    virtual AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) = 0;                          // 16
    virtual AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* index) const = 0;                           // 17
    virtual AAX_Result GetParameterIDFromIndex (int32_t index, AAX_IString* id) const = 0;                      // 18
    // selector picks which value to report, so one slot serves several queries.
    virtual AAX_Result GetParameterValueInfo (AAX_CParamID id, int32_t selector, int32_t* value) const = 0;     // 19
    // Converts text to a value; the reverse is GetParameterStringFromValue, where maxLength bounds
    // the text written.
    virtual AAX_Result GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const = 0; // 20
    virtual AAX_Result GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const = 0; // 21
    virtual AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const = 0; // 22
    virtual AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* value) const = 0;                  // 23
    // Sets an absolute normalized value; SetParameterNormalizedRelative moves it by delta instead.
    virtual AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double value) = 0;                         // 24
    virtual AAX_Result SetParameterNormalizedRelative (AAX_CParamID id, double delta) = 0;                      // 25
    // TouchParameter and ReleaseParameter bracket a gesture; UpdateParameterTouch carries the same
    // state as a flag.
    virtual AAX_Result TouchParameter (AAX_CParamID id) = 0;                                                    // 26
    virtual AAX_Result ReleaseParameter (AAX_CParamID id) = 0;                                                  // 27
    virtual AAX_Result UpdateParameterTouch (AAX_CParamID id, AAX_CBoolean touched) = 0;                        // 28
    // Unlike SetParameterNormalizedValue, this also carries where the update came from.
    virtual AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) = 0; // 29
    virtual AAX_Result UpdateParameterNormalizedRelative (AAX_CParamID id, double delta) = 0;                   // 30
    virtual AAX_Result GenerateCoefficients() = 0;                                                              // 31
    virtual AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const = 0;             // 32
    // This call and the next two let a caller list chunk IDs by index and learn each chunk's size
    // before GetChunk fills an AAX_SPlugInChunk.
    virtual AAX_Result GetNumberOfChunks (int32_t* count) const = 0;                                            // 33
    virtual AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const = 0;                     // 34
    virtual AAX_Result GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const = 0;                            // 35
    virtual AAX_Result GetChunk (AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const = 0;                       // 36
    virtual AAX_Result SetChunk (AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;                       // 37
    // The result of the comparison goes through isEqual, leaving the return value for the result
    // code.
    virtual AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const = 0;     // 38
    virtual AAX_Result GetNumberOfChanges (int32_t* count) const = 0;                                           // 39
    virtual AAX_Result TimerWakeup() = 0;                                                                       // 40
    // values holds num inputs; results are written to out.
    virtual AAX_Result GetCurveData (AAX_CTypeID curveType, const float* values, uint32_t num, float* out) const = 0; // 41
    // size is the capacity of data, and written reports how much of it was filled.
    virtual AAX_Result GetCustomData (AAX_CTypeID dataBlockID, uint32_t size, void* data, uint32_t* written) const = 0; // 42
    virtual AAX_Result SetCustomData (AAX_CTypeID dataBlockID, uint32_t size, const void* data) = 0;            // 43
    virtual AAX_Result DoMIDITransfers() = 0;                                                                   // 44
protected:
    ~AAX_IACFEffectParameters() = default;
};

// Each _V2 to _V4 type extends its predecessor, so its methods follow DoMIDITransfers; the host
// can call them only on objects that implement that version.
class AAX_IACFEffectParameters_V2 : public AAX_IACFEffectParameters
{
public:
    virtual AAX_Result RenderAudio_Hybrid (AAX_SHybridRenderInfo* info) = 0;                                    // 45
    // packet is passed by non-const reference, so the callee may change it.
    virtual AAX_Result UpdateMIDINodes (AAX_CFieldIndex field, AAX_CMidiPacket& packet) = 0;                    // 46
    virtual AAX_Result UpdateControlMIDINodes (AAX_CTypeID nodeID, AAX_CMidiPacket& packet) = 0;                // 47
protected:
    ~AAX_IACFEffectParameters_V2() = default;
};

class AAX_IACFEffectParameters_V3 : public AAX_IACFEffectParameters_V2
{
public:
    virtual AAX_Result GetCurveDataMeterIds (AAX_CTypeID curveType, uint32_t* xMeterID, uint32_t* yMeterID) const = 0; // 48
    virtual AAX_Result GetCurveDataDisplayRange (AAX_CTypeID curveType, float* xMin, float* xMax, float* yMin, float* yMax) const = 0; // 49
protected:
    ~AAX_IACFEffectParameters_V3() = default;
};

class AAX_IACFEffectParameters_V4 : public AAX_IACFEffectParameters_V3
{
public:
    // Receives both the host and the page table to fill as bare IACFUnknown pointers.
    virtual AAX_Result UpdatePageTable (uint32_t tableType, int32_t tablePageSize, IACFUnknown* hostUnknown,
                                        IACFUnknown* pageTable) const = 0;                                      // 50
protected:
    ~AAX_IACFEffectParameters_V4() = default;
};

// The editor interface, separate from the parameter object; its first three methods match
// AAX_IACFEffectParameters in name, arguments and slot.
class AAX_IACFEffectGUI : public IACFUnknown
{
public:
    virtual AAX_Result Initialize (IACFUnknown* host) = 0;                                                      // 3
    virtual AAX_Result Uninitialize() = 0;                                                                      // 4
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) = 0;           // 5
    // The container arrives as a bare IACFUnknown; AAX_IACFViewContainer and its _V2 declare what
    // it offers.
    virtual AAX_Result SetViewContainer (IACFUnknown* viewContainer) = 0;                                       // 6
    // The size comes back through an out-pointer, leaving the return value for the result code.
    virtual AAX_Result GetViewSize (AAX_Point* size) const = 0;                                                 // 7
    virtual AAX_Result Draw (AAX_Rect* area) = 0;                                                               // 8
    virtual AAX_Result TimerWakeup() = 0;                                                                       // 9
    virtual AAX_Result ParameterUpdated (AAX_CParamID id) = 0;                                                  // 10
    virtual AAX_Result GetCustomLabel (AAX_EPlugInStrings selector, AAX_IString* label) const = 0;             // 11
    virtual AAX_Result SetControlHighlightInfo (AAX_CParamID id, AAX_CBoolean highlighted, AAX_EHighlightColor colour) = 0; // 12
protected:
    // As on every ACF interface here, the destructor is protected and non-virtual, so the object
    // can't be deleted through this type.
    ~AAX_IACFEffectGUI() = default;
};
