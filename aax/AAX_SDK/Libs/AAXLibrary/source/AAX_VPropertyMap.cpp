/*
 * Wraps a host property map, either created through the host definition's factory or adopted from
 * the host, and forwards calls to versions 1 to 3 of its interface. Without version 3, pointer
 * properties live in a local std::map. The description-host reference is only tested for presence,
 * to gate stem-format values in AddProperty. GetIUnknown gives the newest version present.
 */
#include "AAX_VPropertyMap.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VUtils.h"

AAX_VPropertyMap* AAX_VPropertyMap::Create (IACFUnknown* hostDefinition)
{
    IACFComponentFactory* factory = AAX_VUtils::AcquireFactory (hostDefinition);
    IACFUnknown* map = AAX_VUtils::Create<IACFUnknown> (factory, AAXCompID_PropertyMap, IID_IAAXPropertyMapV1);
    AAX_VUtils::Release (factory);
    auto* wrapper = new AAX_VPropertyMap (map, hostDefinition);
    // The constructor queries its own references from map, so the creation reference is released
    // once the wrapper exists.
    AAX_VUtils::Release (map);
    return wrapper;
}

AAX_VPropertyMap* AAX_VPropertyMap::Acquire (IACFUnknown* propertyMap)
{
    // With no host definition, the description host can only be found through the map's own
    // interfaces.
    return new AAX_VPropertyMap (propertyMap, nullptr);
}

AAX_VPropertyMap::AAX_VPropertyMap (IACFUnknown* propertyMap, IACFUnknown* hostDefinition)
{
    mV1 = AAX_VUtils::Acquire<AAX_IACFPropertyMap> (propertyMap, IID_IAAXPropertyMapV1);
    mV2 = AAX_VUtils::Acquire<AAX_IACFPropertyMap_V2> (mV1, IID_IAAXPropertyMapV2);
    mV3 = AAX_VUtils::Acquire<AAX_IACFPropertyMap_V3> (mV1, IID_IAAXPropertyMapV3);

    mDescriptionHost = AAX_VUtils::Acquire<IACFUnknown> (hostDefinition, IID_IAAXDescriptionHostV1);
    // Tries version 1, then 2, then 3, and queries no further once one of them answers for the
    // description host.
    for (IACFUnknown* candidate : { static_cast<IACFUnknown*> (mV1), static_cast<IACFUnknown*> (mV2), static_cast<IACFUnknown*> (mV3) })
        if (mDescriptionHost == nullptr)
            mDescriptionHost = AAX_VUtils::Acquire<IACFUnknown> (candidate, IID_IAAXDescriptionHostV1);
}

AAX_VPropertyMap::~AAX_VPropertyMap()
{
    AAX_VUtils::Release (mDescriptionHost);
    AAX_VUtils::Release (mV3);
    AAX_VUtils::Release (mV2);
    AAX_VUtils::Release (mV1);
}

AAX_CBoolean AAX_VPropertyMap::GetProperty (AAX_EProperty id, AAX_CPropertyValue* value) const
{
    if (mV1 != nullptr)
        return mV1->GetProperty (id, value);
    AAX_VUtils::Zero (value);
    return 0;
}

AAX_CBoolean AAX_VPropertyMap::GetPointerProperty (AAX_EProperty id, const void** value) const
{
    if (mV3 != nullptr)
        return mV3->GetPointerProperty (id, value);
    const auto found = mPointers.find (id);
    if (found == mPointers.end())
    {
        AAX_VUtils::Zero (value);
        return 0;
    }
    // A stored entry reports 1 even when value is null; only the write is skipped.
    if (value != nullptr)
        *value = found->second;
    return 1;
}

AAX_Result AAX_VPropertyMap::AddProperty (AAX_EProperty id, AAX_CPropertyValue value)
{
    if ((id == AAX_eProperty_InputStemFormat || id == AAX_eProperty_OutputStemFormat) && mDescriptionHost == nullptr)
    {
        // A host that cannot describe its features knows only the formats up to index 12.
        const uint32_t index = static_cast<uint32_t> (value) >> 16;
        // For example, a value with 13 in its upper 16 bits gives index 13 and is refused with
        // AAX_ERROR_PROPERTY_UNDEFINED. AAX_eStemFormat_Any and AAX_eStemFormat_None always pass
        // this check.
        if (index > 12 && value != AAX_eStemFormat_Any && value != AAX_eStemFormat_None)
            return AAX_ERROR_PROPERTY_UNDEFINED;
    }
    return mV1 != nullptr ? mV1->AddProperty (id, value) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VPropertyMap::AddPointerProperty (AAX_EProperty id, const char* value)
{
    // The cast picks the const void* overload. Without it, this call would match itself again and
    // recurse without end.
    return AddPointerProperty (id, static_cast<const void*> (value));
}

AAX_Result AAX_VPropertyMap::AddPointerProperty (AAX_EProperty id, const void* value)
{
    if (mV3 != nullptr)
        return mV3->AddPointerProperty (id, value);
    // The range test relies on the enum order. Only ids from AAX_eProperty_NativeProcessProc to
    // AAX_eProperty_TIBackgroundProc, inclusive, are stored locally.
    if (id < AAX_eProperty_NativeProcessProc || id > AAX_eProperty_TIBackgroundProc)
        return AAX_ERROR_UNIMPLEMENTED;
    mPointers[id] = value;
    return AAX_SUCCESS;
}

AAX_Result AAX_VPropertyMap::RemoveProperty (AAX_EProperty id)
{
    return mV1 != nullptr ? mV1->RemoveProperty (id) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VPropertyMap::AddPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad* ids, uint32_t num)
{
    return mV2 != nullptr ? mV2->AddPropertyWithIDArray (id, ids, num) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_CBoolean AAX_VPropertyMap::GetPropertyWithIDArray (AAX_EProperty id, const AAX_SPlugInIdentifierTriad** ids, uint32_t* num) const
{
    if (mV2 != nullptr)
        return mV2->GetPropertyWithIDArray (id, ids, num);
    AAX_VUtils::Zero (ids);
    AAX_VUtils::Zero (num);
    return 0;
}

AAX_IACFPropertyMap* AAX_VPropertyMap::GetIUnknown()
{
    if (mV3 != nullptr)
        return mV3;
    if (mV2 != nullptr)
        return mV2;
    return mV1;
}
