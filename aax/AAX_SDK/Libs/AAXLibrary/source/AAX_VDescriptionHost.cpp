/*
 * Wraps a host definition object through two interface queries on it and answers feature queries
 * with new AAX_VFeatureInfo wrappers, while the destructor releases both references.
 */
#include "AAX_VDescriptionHost.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VFeatureInfo.h"
#include "AAX_VUtils.h"

AAX_VDescriptionHost::AAX_VDescriptionHost (IACFUnknown* hostDefinition)
    : mDescriptionHost (AAX_VUtils::Acquire<AAX_IACFDescriptionHost> (hostDefinition, IID_IAAXDescriptionHostV1)),
      mHostDefinition (AAX_VUtils::Acquire<IACFUnknown> (hostDefinition, IID_IAAXHostDefinitionV1))
{
}

AAX_VDescriptionHost::~AAX_VDescriptionHost()
{
    AAX_VUtils::Release (mHostDefinition);
    AAX_VUtils::Release (mDescriptionHost);
}

const AAX_IFeatureInfo* AAX_VDescriptionHost::AcquireFeatureProperties (const AAX_Feature_UID& feature) const
{
    if (mDescriptionHost == nullptr)
        return nullptr;
    IACFUnknown* info = nullptr;
    const AAX_Result result = mDescriptionHost->AcquireFeatureProperties (feature, &info);
    // A wrapper is made only when the host call succeeded and gave an object. The wrapper queries
    // its own interface from info, so the local reference is released below on both paths.
    AAX_VFeatureInfo* wrapped = (result == AAX_SUCCESS && info != nullptr) ? new AAX_VFeatureInfo (info, feature) : nullptr;
    AAX_VUtils::Release (info);
    return wrapped;
}
