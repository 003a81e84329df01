// Plug-in side of an effect descriptor: names, category, creation procedures and components.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// Forward declarations are enough because both types only pass through this interface as pointers.
class AAX_IComponentDescriptor;
class AAX_IPropertyMap;

// An abstract interface with no data members; the trailing numbers count its eleven pure virtual
// methods in declaration order.
class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;
    // The returned pointer has the same type that AddComponent takes.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;                                     // 1: owned by the descriptor
    virtual AAX_Result AddComponent (AAX_IComponentDescriptor* component) = 0;                          // 2
    virtual AAX_Result AddName (const char* name) = 0;                                                  // 3
    virtual AAX_Result AddCategory (uint32_t category) = 0;                                             // 4
    // Links one category to the ID of the parameter that bypasses the effect in that category.
    virtual AAX_Result AddCategoryBypassParameter (uint32_t category, AAX_CParamID id) = 0;             // 5
    // The procedure pointer is untyped, so procID alone tells which procedure it is.
    virtual AAX_Result AddProcPtr (void* procPtr, AAX_CProcPtrID procID) = 0;                           // 6
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;                                                     // 7: owned by the descriptor
    virtual AAX_Result SetProperties (AAX_IPropertyMap* properties) = 0;                                // 8
    virtual AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) = 0;                  // 9
    // meterID has the same AAX_CTypeID type as the IDs passed to
    // AAX_IComponentDescriptor::AddMeters.
    virtual AAX_Result AddMeterDescription (AAX_CTypeID meterID, const char* name, AAX_IPropertyMap* properties) = 0; // 10
    virtual AAX_Result AddControlMIDINode (AAX_CTypeID nodeID, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0; // 11
};
