/*
 * Wraps the host's collection object, which the constructor creates through the host definition's
 * component factory. The plug-in's description code then adds effects, names, a version and
 * properties through the forwarding methods. Descriptors and property maps made here are kept in
 * vectors of unique_ptr, so the pointers handed out stay valid until the wrapper is destroyed.
 * Each forwarding method returns AAX_ERROR_NULL_OBJECT when the host collection could not be made.
 */
#include "AAX_VCollection.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VEffectDescriptor.h"
#include "AAX_VPropertyMap.h"
#include "AAX_VUtils.h"

AAX_VCollection::AAX_VCollection (IACFUnknown* hostDefinition)
    : mDescriptionHost (hostDefinition)
{
    // The factory is only needed to create the collection, so its reference is released right
    // away.
    IACFComponentFactory* factory = AAX_VUtils::AcquireFactory (hostDefinition);
    mCollection = AAX_VUtils::Create<AAX_IACFCollection> (factory, AAXCompID_AAXCollection, IID_IAAXCollectionV1);
    AAX_VUtils::Release (factory);
    mHostDefinition = hostDefinition;
    if (mHostDefinition != nullptr)
        mHostDefinition->AddRef();
}

AAX_VCollection::~AAX_VCollection()
{
    // Clearing here destroys the descriptor and map wrappers before the host collection and
    // definition are released; left to member destruction, they would outlive those releases.
    mPropertyMaps.clear();
    mDescriptors.clear();
    AAX_VUtils::Release (mCollection);
    AAX_VUtils::Release (mHostDefinition);
}

AAX_IEffectDescriptor* AAX_VCollection::NewDescriptor()
{
    mDescriptors.push_back (std::make_unique<AAX_VEffectDescriptor> (mHostDefinition));
    return mDescriptors.back().get();
}

AAX_Result AAX_VCollection::AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor)
{
    // Only descriptors of this library's AAX_VEffectDescriptor type can be added; any other
    // implementation gets AAX_ERROR_NULL_OBJECT.
    auto* wrapped = dynamic_cast<AAX_VEffectDescriptor*> (descriptor);
    if (mCollection == nullptr || wrapped == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return mCollection->AddEffect (effectID, wrapped->GetIUnknown());
}

AAX_Result AAX_VCollection::SetManufacturerName (const char* name)
{
    return mCollection != nullptr ? mCollection->SetManufacturerName (name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::AddPackageName (const char* name)
{
    return mCollection != nullptr ? mCollection->AddPackageName (name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::SetPackageVersion (uint32_t version)
{
    return mCollection != nullptr ? mCollection->SetPackageVersion (version) : AAX_ERROR_NULL_OBJECT;
}

AAX_IPropertyMap* AAX_VCollection::NewPropertyMap()
{
    mPropertyMaps.emplace_back (AAX_VPropertyMap::Create (mHostDefinition));
    return mPropertyMaps.back().get();
}

AAX_Result AAX_VCollection::SetProperties (AAX_IPropertyMap* properties)
{
    if (mCollection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return mCollection->SetProperties (properties != nullptr ? properties->GetIUnknown() : nullptr);
}

AAX_IDescriptionHost* AAX_VCollection::DescriptionHost()
{
    return mDescriptionHost.HasDescriptionHost() ? &mDescriptionHost : nullptr;
}

const AAX_IDescriptionHost* AAX_VCollection::DescriptionHost() const
{
    return mDescriptionHost.HasDescriptionHost() ? &mDescriptionHost : nullptr;
}

IACFUnknown* AAX_VCollection::HostDefinition() const
{
    return mDescriptionHost.HostDefinition();
}
