// What the host says about one feature: its support level and, optionally, properties.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

class AAX_IPropertyMap;

class AAX_IFeatureInfo
{
public:
    virtual ~AAX_IFeatureInfo() = default;
    virtual AAX_Result SupportLevel (AAX_ESupportLevel& level) const = 0;  // 1
    virtual const AAX_IPropertyMap* AcquireProperties() const = 0;         // 2: the caller owns it, or null
    virtual const AAX_Feature_UID& ID() const = 0;                         // 3
};
