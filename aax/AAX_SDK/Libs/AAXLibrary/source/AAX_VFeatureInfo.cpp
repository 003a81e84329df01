/*
 * Wraps the host's information on one feature, keeping the feature ID, and answers support-level
 * and property queries through version 1 of the host interface.
 */
#include "AAX_VFeatureInfo.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VPropertyMap.h"
#include "AAX_VUtils.h"

AAX_VFeatureInfo::AAX_VFeatureInfo (IACFUnknown* featureInfo, const AAX_Feature_UID& feature)
    : mV1 (AAX_VUtils::Acquire<AAX_IACFFeatureInfo> (featureInfo, IID_IAAXFeatureInfoV1)), mFeature (feature)
{
}

AAX_VFeatureInfo::~AAX_VFeatureInfo() { AAX_VUtils::Release (mV1); }

AAX_Result AAX_VFeatureInfo::SupportLevel (AAX_ESupportLevel& level) const
{
    if (mV1 != nullptr)
        return mV1->SupportLevel (&level);
    level = AAX_eSupportLevel_Uninitialized;
    return AAX_ERROR_NULL_OBJECT;
}

const AAX_IPropertyMap* AAX_VFeatureInfo::AcquireProperties() const
{
    if (mV1 == nullptr)
        return nullptr;
    IACFUnknown* properties = nullptr;
    const AAX_Result result = mV1->AcquireProperties (&properties);
    // The returned map is made without a host definition and is owned by the caller. The local
    // reference is released on both paths.
    AAX_VPropertyMap* wrapped = (result == AAX_SUCCESS && properties != nullptr) ? AAX_VPropertyMap::Acquire (properties) : nullptr;
    AAX_VUtils::Release (properties);
    return wrapped;
}
