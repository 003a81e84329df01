// Host-side description interfaces used while the plug-in describes itself, in slot order.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// ---- Property map -----------------------------------------------------------------------------
class AAX_IACFPropertyMap : public IACFUnknown
{
public:
    // Answers with an AAX_CBoolean rather than an AAX_Result, so its outcome can't go through the
    // same result-code checks as AddProperty and RemoveProperty.
    virtual AAX_CBoolean GetProperty (AAX_EProperty id, AAX_CPropertyValue* value) const = 0; // 3
    virtual AAX_Result AddProperty (AAX_EProperty id, AAX_CPropertyValue value) = 0;          // 4
    virtual AAX_Result RemoveProperty (AAX_EProperty id) = 0;                                 // 5
protected:
    // Protected and non-virtual, as on every ACF interface here: no caller can delete an object
    // through this type, so lifetime is left to AddRef and Release.
    ~AAX_IACFPropertyMap() = default;
};

// Each _V2 or _V3 type inherits its predecessor, so its methods come after all earlier slots; a
// pointer of the newer type is valid only for an object that implements that version.
class AAX_IACFPropertyMap_V2 : public AAX_IACFPropertyMap
{
public:
    // ids points to num triads, all passed to the host in one call.
    virtual AAX_Result AddPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad* ids, uint32_t num) = 0;        // 6
    // Writes both the array's address and its length through the two out-pointers.
    virtual AAX_CBoolean GetPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad** ids, uint32_t* num) const = 0; // 7
protected:
    ~AAX_IACFPropertyMap_V2() = default;
};

// Adds properties whose value is an untyped pointer instead of an AAX_CPropertyValue.
class AAX_IACFPropertyMap_V3 : public AAX_IACFPropertyMap_V2
{
public:
    virtual AAX_CBoolean GetPointerProperty (AAX_EProperty id, const void** value) const = 0; // 8
    virtual AAX_Result AddPointerProperty (AAX_EProperty id, const void* value) = 0;          // 9
protected:
    ~AAX_IACFPropertyMap_V3() = default;
};

// ---- component descriptor ---------------------------------------------------------------------
class AAX_IACFComponentDescriptor : public IACFUnknown
{
public:
    // Every Add method below takes the field index it describes first, except the
    // process-procedure calls, which describe entry points rather than fields.
    virtual AAX_Result Clear() = 0;                                                                       // 3
    virtual AAX_Result AddReservedField (AAX_CFieldIndex field, uint32_t fieldType) = 0;                  // 4
    virtual AAX_Result AddAudioIn (AAX_CFieldIndex field) = 0;                                            // 5
    virtual AAX_Result AddAudioOut (AAX_CFieldIndex field) = 0;                                           // 6
    virtual AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) = 0;                                  // 7
    virtual AAX_Result AddSampleRate (AAX_CFieldIndex field) = 0;                                         // 8
    virtual AAX_Result AddClock (AAX_CFieldIndex field) = 0;                                              // 9
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;                                        // 10
    // packetSize goes with the port's field index and its kind of port in one call.
    virtual AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) = 0; // 11
    virtual AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;      // 12
    virtual AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t dataSize, uint32_t options) = 0;          // 13
    virtual AAX_Result AddDmaInstance (AAX_CFieldIndex field, int32_t dmaMode) = 0;                             // 14
    // meterIDs must hold num entries.
    virtual AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t num) = 0;        // 15
    // Gives the host function pointers for processing, instance init and background work, plus a
    // properties object; procID is a non-const pointer, so the selector comes back through it.
    virtual AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, IACFUnknown* properties,
                                              AAX_CInstanceInitProc init, AAX_CBackgroundProc background,
                                              AAX_CSelector* procID) = 0;                                       // 16
    // Same role as AddProcessProc_Native, but the entry points are named as strings in the library
    // file dllFileName instead of passed as pointers.
    virtual AAX_Result AddProcessProc_TI (const char* dllFileName, const char* procName, IACFUnknown* properties,
                                          const char* initName, const char* backgroundName,
                                          AAX_CSelector* procID) = 0;                                           // 17
    virtual AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0; // 18
protected:
    ~AAX_IACFComponentDescriptor() = default;
};

class AAX_IACFComponentDescriptor_V2 : public AAX_IACFComponentDescriptor
{
public:
    virtual AAX_Result AddTemporaryData (AAX_CFieldIndex field, uint32_t dataElementSize) = 0; // 19
protected:
    ~AAX_IACFComponentDescriptor_V2() = default;
};

class AAX_IACFComponentDescriptor_V3 : public AAX_IACFComponentDescriptor_V2
{
public:
    // procIDs is a caller buffer of capacity entries, so one call can report more than one
    // selector.
    virtual AAX_Result AddProcessProc (IACFUnknown* properties, AAX_CSelector* procIDs, int32_t capacity) = 0; // 20
protected:
    ~AAX_IACFComponentDescriptor_V3() = default;
};

// ---- Effect descriptor ------------------------------------------------------------------------
class AAX_IACFEffectDescriptor : public IACFUnknown
{
public:
    // The component arrives as a bare IACFUnknown, so its actual interface isn't checked at
    // compile time.
    virtual AAX_Result AddComponent (IACFUnknown* component) = 0;                                      // 3
    virtual AAX_Result AddName (const char* name) = 0;                                                 // 4
    virtual AAX_Result AddCategory (uint32_t category) = 0;                                            // 5
    virtual AAX_Result AddCategoryBypassParameter (uint32_t category, AAX_CParamID id) = 0;            // 6
    // procPtr is untyped; procID tells the host which procedure it is.
    virtual AAX_Result AddProcPtr (void* procPtr, AAX_CProcPtrID procID) = 0;                          // 7
    virtual AAX_Result SetProperties (IACFUnknown* properties) = 0;                                    // 8
    virtual AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) = 0;                 // 9
    virtual AAX_Result AddMeterDescription (AAX_CTypeID meterID, const char* name, IACFUnknown* properties) = 0; // 10
protected:
    ~AAX_IACFEffectDescriptor() = default;
};

class AAX_IACFEffectDescriptor_V2 : public AAX_IACFEffectDescriptor
{
public:
    virtual AAX_Result AddControlMIDINode (AAX_CTypeID nodeID, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0; // 11
protected:
    ~AAX_IACFEffectDescriptor_V2() = default;
};

// ---- Collection -------------------------------------------------------------------------------
// Slots 3 to 6 belong to the host; the library starts at slot 7.
class AAX_IACFCollection : public IACFUnknown
{
public:
    // These four placeholders must stay declared so AddEffect keeps its slot; removing one would
    // shift every later method onto the wrong host entry.
    virtual AAX_Result HostReserved3() = 0;                                                // 3
    virtual AAX_Result HostReserved4() = 0;                                                // 4
    virtual AAX_Result HostReserved5() = 0;                                                // 5
    virtual AAX_Result HostReserved6() = 0;                                                // 6
    // Registers one effect descriptor under the string effectID.
    virtual AAX_Result AddEffect (const char* effectID, IACFUnknown* effectDescriptor) = 0; // 7
    virtual AAX_Result SetManufacturerName (const char* name) = 0;                        // 8
    virtual AAX_Result AddPackageName (const char* name) = 0;                             // 9
    virtual AAX_Result SetPackageVersion (uint32_t version) = 0;                          // 10
    virtual AAX_Result SetProperties (IACFUnknown* properties) = 0;                       // 11
protected:
    ~AAX_IACFCollection() = default;
};

// ---- Description host and features ------------------------------------------------------------
class AAX_IACFDescriptionHost : public IACFUnknown
{
public:
    // Returns the feature's information object through featureInfo; under the usual IACFUnknown
    // rules the caller then holds a reference it must release.
    virtual AAX_Result AcquireFeatureProperties (const AAX_Feature_UID& feature, IACFUnknown** featureInfo) = 0; // 3
protected:
    ~AAX_IACFDescriptionHost() = default;
};

// Reports how far the host supports one feature, and hands out its properties object through the
// same out-parameter style as AcquireFeatureProperties.
class AAX_IACFFeatureInfo : public IACFUnknown
{
public:
    virtual AAX_Result SupportLevel (AAX_ESupportLevel* level) const = 0;   // 3
    virtual AAX_Result AcquireProperties (IACFUnknown** properties) = 0;    // 4
protected:
    ~AAX_IACFFeatureInfo() = default;
};
