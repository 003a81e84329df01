// Wrapper of a host property map (versions 1 to 3). Without version 3 it keeps pointer
// properties itself. Used during description only, on the host's thread.
#pragma once

#include "AAX_IACFDescription.h"
#include "AAX_IPropertyMap.h"

#include <map>

class AAX_VPropertyMap : public AAX_IPropertyMap
{
public:
    // A new host map made through the host definition object's component factory.
    static AAX_VPropertyMap* Create (IACFUnknown* hostDefinition);
    // A wrapper over a map the host already made (the wrapper takes its own references).
    static AAX_VPropertyMap* Acquire (IACFUnknown* propertyMap);
    ~AAX_VPropertyMap() override;

    AAX_CBoolean GetProperty (AAX_EProperty id, AAX_CPropertyValue* value) const override;
    AAX_CBoolean GetPointerProperty (AAX_EProperty id, const void** value) const override;
    AAX_Result AddProperty (AAX_EProperty id, AAX_CPropertyValue value) override;
    AAX_Result AddPointerProperty (AAX_EProperty id, const char* value) override;
    AAX_Result AddPointerProperty (AAX_EProperty id, const void* value) override;
    AAX_Result RemoveProperty (AAX_EProperty id) override;
    AAX_Result AddPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad* ids, uint32_t num) override;
    AAX_CBoolean GetPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad** ids, uint32_t* num) const override;
    AAX_IACFPropertyMap* GetIUnknown() override;

private:
    AAX_VPropertyMap (IACFUnknown* propertyMap, IACFUnknown* hostDefinition);

    AAX_IACFPropertyMap* mV1 = nullptr;
    AAX_IACFPropertyMap_V2* mV2 = nullptr;
    AAX_IACFPropertyMap_V3* mV3 = nullptr;
    IACFUnknown* mDescriptionHost = nullptr;
    std::map<AAX_EProperty, const void*> mPointers; // pointer properties when the host lacks version 3

    AAX_VPropertyMap (const AAX_VPropertyMap&) = delete;
    AAX_VPropertyMap& operator= (const AAX_VPropertyMap&) = delete;
};
