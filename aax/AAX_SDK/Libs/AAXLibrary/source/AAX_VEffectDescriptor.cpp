/*
 * Creates a host effect descriptor through the host definition's component factory and forwards
 * description calls to version 1 or 2 of it. Component descriptors and property maps made here
 * stay owned by this object, so the raw pointers it returns live until it is destroyed. A missing
 * version 1 gives AAX_ERROR_NULL_OBJECT and a missing version 2 gives AAX_ERROR_UNIMPLEMENTED.
 */
#include "AAX_VEffectDescriptor.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VComponentDescriptor.h"
#include "AAX_VPropertyMap.h"
#include "AAX_VUtils.h"

namespace
{
    IACFUnknown* HostMap (AAX_IPropertyMap* map) { return map != nullptr ? map->GetIUnknown() : nullptr; }
}

AAX_VEffectDescriptor::AAX_VEffectDescriptor (IACFUnknown* hostDefinition)
{
    // The factory is needed only to create the descriptor, so it is released right after.
    IACFComponentFactory* factory = AAX_VUtils::AcquireFactory (hostDefinition);
    mV1 = AAX_VUtils::Create<AAX_IACFEffectDescriptor> (factory, AAXCompID_EffectDescriptor, IID_IAAXEffectDescriptorV1);
    AAX_VUtils::Release (factory);
    mV2 = AAX_VUtils::Acquire<AAX_IACFEffectDescriptor_V2> (mV1, IID_IAAXEffectDescriptorV2);
    // Held with its own reference because the component descriptors and property maps made later
    // are created from it.
    mHostDefinition = hostDefinition;
    if (mHostDefinition != nullptr)
        mHostDefinition->AddRef();
}

AAX_VEffectDescriptor::~AAX_VEffectDescriptor()
{
    // Members would otherwise be destroyed after this body, so the owned wrappers go first, while
    // the descriptor and host definition are still held.
    mPropertyMaps.clear();
    mComponents.clear();
    AAX_VUtils::Release (mV2);
    AAX_VUtils::Release (mV1);
    AAX_VUtils::Release (mHostDefinition);
}

AAX_IComponentDescriptor* AAX_VEffectDescriptor::NewComponentDescriptor()
{
    mComponents.push_back (std::make_unique<AAX_VComponentDescriptor> (mHostDefinition));
    return mComponents.back().get();
}

AAX_Result AAX_VEffectDescriptor::AddComponent (AAX_IComponentDescriptor* component)
{
    // Only AAX_VComponentDescriptor objects can be added, because the host takes their ACF object.
    // Any other type, or a missing descriptor, gives AAX_ERROR_NULL_OBJECT.
    auto* wrapped = dynamic_cast<AAX_VComponentDescriptor*> (component);
    if (mV1 == nullptr || wrapped == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return mV1->AddComponent (wrapped->GetIUnknown());
}

#define QV_V1(call) return mV1 != nullptr ? mV1->call : AAX_ERROR_NULL_OBJECT

AAX_Result AAX_VEffectDescriptor::AddName (const char* name)            { QV_V1 (AddName (name)); }
AAX_Result AAX_VEffectDescriptor::AddCategory (uint32_t category)       { QV_V1 (AddCategory (category)); }
AAX_Result AAX_VEffectDescriptor::AddCategoryBypassParameter (uint32_t category, AAX_CParamID id) { QV_V1 (AddCategoryBypassParameter (category, id)); }
AAX_Result AAX_VEffectDescriptor::AddProcPtr (void* procPtr, AAX_CProcPtrID procID) { QV_V1 (AddProcPtr (procPtr, procID)); }
AAX_Result AAX_VEffectDescriptor::SetProperties (AAX_IPropertyMap* properties) { QV_V1 (SetProperties (HostMap (properties))); }
AAX_Result AAX_VEffectDescriptor::AddResourceInfo (AAX_EResourceType type, const char* info) { QV_V1 (AddResourceInfo (type, info)); }
AAX_Result AAX_VEffectDescriptor::AddMeterDescription (AAX_CTypeID meterID, const char* name, AAX_IPropertyMap* properties) { QV_V1 (AddMeterDescription (meterID, name, HostMap (properties))); }

#undef QV_V1

AAX_Result AAX_VEffectDescriptor::AddControlMIDINode (AAX_CTypeID nodeID, AAX_EMIDINodeType type, const char* name, uint32_t channelMask)
{
    return mV2 != nullptr ? mV2->AddControlMIDINode (nodeID, type, name, channelMask) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_IPropertyMap* AAX_VEffectDescriptor::NewPropertyMap()
{
    // Create returns a raw pointer from new, and emplace_back wraps it in a unique_ptr so this
    // descriptor owns it.
    mPropertyMaps.emplace_back (AAX_VPropertyMap::Create (mHostDefinition));
    return mPropertyMaps.back().get();
}
