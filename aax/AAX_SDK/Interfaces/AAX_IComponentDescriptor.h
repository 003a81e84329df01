// Plug-in side of a component descriptor: the fields and process procedures of one algorithm.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// A forward declaration is enough because property maps only pass through this interface as
// pointers.
class AAX_IPropertyMap;

// Each Add call ties one AAX_CFieldIndex to one kind of data the algorithm receives. All methods
// except the template below are pure virtual, so the trailing numbers count only those, in
// declaration order.
class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result Clear() = 0;                                                                        // 1
    virtual AAX_Result AddAudioIn (AAX_CFieldIndex field) = 0;                                             // 2
    virtual AAX_Result AddAudioOut (AAX_CFieldIndex field) = 0;                                            // 3
    virtual AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) = 0;                                   // 4
    virtual AAX_Result AddSampleRate (AAX_CFieldIndex field) = 0;                                          // 5
    virtual AAX_Result AddClock (AAX_CFieldIndex field) = 0;                                               // 6
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;                                         // 7
    // Default arguments on a virtual function come from the static type of the call, so a call
    // through this interface always uses Buffered, whatever default an implementing class
    // declares.
    virtual AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize,
                                      AAX_EDataInPortType type = AAX_eDataInPortType_Buffered) = 0;        // 8
    virtual AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0; // 9
    // dataSize is signed while the other sizes in this interface are unsigned, and options
    // defaults to the default option set.
    virtual AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t dataSize,
                                       uint32_t options = AAX_ePrivateDataOptions_DefaultOptions) = 0;     // 10
    virtual AAX_Result AddTemporaryData (AAX_CFieldIndex field, uint32_t dataElementSize) = 0;             // 11
    virtual AAX_Result AddDmaInstance (AAX_CFieldIndex field, int32_t dmaMode) = 0;                        // 12
    virtual AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0; // 13
    // meterIDs points to num consecutive IDs.
    virtual AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t num) = 0;   // 14
    virtual AAX_Result AddReservedField (AAX_CFieldIndex field, uint32_t fieldType) = 0;                   // 15
    virtual AAX_IPropertyMap* NewPropertyMap() const = 0;                                                  // 16: owned by the descriptor
    virtual AAX_IPropertyMap* DuplicatePropertyMap (AAX_IPropertyMap* source) const = 0;                   // 17: owned by the descriptor
    // Only the process procedure is required; the property map, init procedure, background
    // procedure and the out-pointer for the selector all default to null.
    virtual AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap* properties = nullptr,
                                              AAX_CInstanceInitProc init = nullptr,
                                              AAX_CBackgroundProc background = nullptr,
                                              AAX_CSelector* procID = nullptr) = 0;                        // 18
    // Unlike the native form, this form names the procedures by DLL file name and symbol name
    // strings rather than by function pointers.
    virtual AAX_Result AddProcessProc_TI (const char* dllFileName, const char* procName,
                                          AAX_IPropertyMap* properties = nullptr,
                                          const char* initName = nullptr, const char* backgroundName = nullptr,
                                          AAX_CSelector* procID = nullptr) = 0;                            // 19
    // procIDs and capacity describe one output array; both default to empty, so by default no
    // selectors are written back.
    virtual AAX_Result AddProcessProc (AAX_IPropertyMap* properties, AAX_CSelector* procIDs = nullptr,
                                       int32_t capacity = 0) = 0;                                          // 20

    // Registers a typed native process procedure (the algorithm's context type is the caller's).
    template <typename ContextType>
    AAX_Result AddProcessProc_Native (void (AAX_CALLBACK* proc) (ContextType* const instancesBegin[], const void* instancesEnd),
                                      AAX_IPropertyMap* properties = nullptr,
                                      int32_t (AAX_CALLBACK* init) (const ContextType*, AAX_EComponentInstanceInitAction) = nullptr,
                                      AAX_CBackgroundProc background = nullptr,
                                      AAX_CSelector* procID = nullptr)
    {
        // The typed procedure and init pointers are cast to the untyped pointer types and
        // forwarded to the pure virtual overload, which is an exact match and so wins over this
        // template instead of recursing. The template is not virtual and adds no method; a class
        // that overrides the virtual overload hides this template when called through the derived
        // type, unless it adds a using-declaration.
        return AddProcessProc_Native (reinterpret_cast<AAX_CProcessProc> (proc), properties,
                                      reinterpret_cast<AAX_CInstanceInitProc> (init), background, procID);
    }
};
