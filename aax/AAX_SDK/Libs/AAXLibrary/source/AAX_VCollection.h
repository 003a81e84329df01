// Wrapper of the host collection the plug-in describes itself into. Owns the effect
// descriptors and property maps it makes. Built and destroyed by each registration.
#pragma once

#include "AAX_ICollection.h"
#include "AAX_IACFDescription.h"
#include "AAX_VDescriptionHost.h"

#include <memory>
#include <vector>

class AAX_VEffectDescriptor;
class AAX_VPropertyMap;

class AAX_VCollection : public AAX_ICollection
{
public:
    // Makes the host collection through the definition object's factory; may throw ACF errors.
    explicit AAX_VCollection (IACFUnknown* hostDefinition);
    ~AAX_VCollection() override;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;
    AAX_Result SetPackageVersion (uint32_t version) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties (AAX_IPropertyMap* properties) override;
    AAX_IDescriptionHost* DescriptionHost() override;
    const AAX_IDescriptionHost* DescriptionHost() const override;
    IACFUnknown* HostDefinition() const override;

    IACFUnknown* GetIUnknown() const noexcept { return mCollection; } // the host collection, or null

private:
    AAX_VDescriptionHost mDescriptionHost;
    IACFUnknown* mHostDefinition = nullptr;
    AAX_IACFCollection* mCollection = nullptr;
    std::vector<std::unique_ptr<AAX_VEffectDescriptor>> mDescriptors;
    std::vector<std::unique_ptr<AAX_VPropertyMap>> mPropertyMaps;

    AAX_VCollection (const AAX_VCollection&) = delete;
    AAX_VCollection& operator= (const AAX_VCollection&) = delete;
};
