// Wrapper of the description host's two interfaces on the host definition object.
#pragma once

#include "AAX_IACFDescription.h"
#include "AAX_IDescriptionHost.h"

class AAX_VDescriptionHost : public AAX_IDescriptionHost
{
public:
    explicit AAX_VDescriptionHost (IACFUnknown* hostDefinition);
    ~AAX_VDescriptionHost() override;

    // A new feature-information wrapper owned by the caller, or null.
    const AAX_IFeatureInfo* AcquireFeatureProperties (const AAX_Feature_UID& feature) const override;

    bool HasDescriptionHost() const noexcept { return mDescriptionHost != nullptr; } // first interface present
    IACFUnknown* HostDefinition() const noexcept { return mHostDefinition; }       // second interface, or null

private:
    AAX_IACFDescriptionHost* mDescriptionHost = nullptr;
    IACFUnknown* mHostDefinition = nullptr;

    AAX_VDescriptionHost (const AAX_VDescriptionHost&) = delete;
    AAX_VDescriptionHost& operator= (const AAX_VDescriptionHost&) = delete;
};
