// Wrapper of a host effect descriptor (versions 1 and 2). Owns the component descriptors and
// property maps it makes. Used during description only.
#pragma once

#include "AAX_IACFDescription.h"
#include "AAX_IEffectDescriptor.h"

#include <memory>
#include <vector>

class AAX_VComponentDescriptor;
class AAX_VPropertyMap;

class AAX_VEffectDescriptor : public AAX_IEffectDescriptor
{
public:
    // Makes the host's descriptor through the definition object's factory; may throw ACF errors.
    explicit AAX_VEffectDescriptor (IACFUnknown* hostDefinition);
    ~AAX_VEffectDescriptor() override;

    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override;
    AAX_Result AddName (const char* name) override;
    AAX_Result AddCategory (uint32_t category) override;
    AAX_Result AddCategoryBypassParameter (uint32_t category, AAX_CParamID id) override;
    AAX_Result AddProcPtr (void* procPtr, AAX_CProcPtrID procID) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties (AAX_IPropertyMap* properties) override;
    AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) override;
    AAX_Result AddMeterDescription (AAX_CTypeID meterID, const char* name, AAX_IPropertyMap* properties) override;
    AAX_Result AddControlMIDINode (AAX_CTypeID nodeID, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) override;

    IACFUnknown* GetIUnknown() const noexcept { return mV1; } // the host's descriptor

private:
    IACFUnknown* mHostDefinition = nullptr;
    AAX_IACFEffectDescriptor* mV1 = nullptr;
    AAX_IACFEffectDescriptor_V2* mV2 = nullptr;
    std::vector<std::unique_ptr<AAX_VComponentDescriptor>> mComponents;
    std::vector<std::unique_ptr<AAX_VPropertyMap>> mPropertyMaps;

    AAX_VEffectDescriptor (const AAX_VEffectDescriptor&) = delete;
    AAX_VEffectDescriptor& operator= (const AAX_VEffectDescriptor&) = delete;
};
