// Wrapper of the host's information on one feature. Owned by whoever acquired it.
#pragma once

#include "AAX_IACFDescription.h"
#include "AAX_IFeatureInfo.h"

class AAX_VFeatureInfo : public AAX_IFeatureInfo
{
public:
    AAX_VFeatureInfo (IACFUnknown* featureInfo, const AAX_Feature_UID& feature);
    ~AAX_VFeatureInfo() override;

    AAX_Result SupportLevel (AAX_ESupportLevel& level) const override; // -20004 and level 0 without the host's interface
    const AAX_IPropertyMap* AcquireProperties() const override;
    const AAX_Feature_UID& ID() const override { return mFeature; }

private:
    AAX_IACFFeatureInfo* mV1 = nullptr;
    AAX_Feature_UID mFeature;

    AAX_VFeatureInfo (const AAX_VFeatureInfo&) = delete;
    AAX_VFeatureInfo& operator= (const AAX_VFeatureInfo&) = delete;
};

