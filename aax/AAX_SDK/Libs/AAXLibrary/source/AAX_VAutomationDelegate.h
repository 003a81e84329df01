// Wrapper of the host automation delegate. Shared (not owned) by the registry and parameters.
#pragma once

#include "AAX_IACFHost.h"
#include "AAX_IAutomationDelegate.h"

// Implements AAX_IAutomationDelegate by forwarding each call to mV1.
class AAX_VAutomationDelegate : public AAX_IAutomationDelegate
{
public:
    explicit AAX_VAutomationDelegate (IACFUnknown* host = nullptr); // null: every operation answers -20004
    ~AAX_VAutomationDelegate() override;

    AAX_Result RegisterParameter (AAX_CParamID id) override;
    AAX_Result UnregisterParameter (AAX_CParamID id) override;
    AAX_Result PostSetValueRequest (AAX_CParamID id, double normalized) const override;
    AAX_Result PostCurrentValue (AAX_CParamID id, double normalized) const override;
    AAX_Result PostTouchRequest (AAX_CParamID id) override;
    AAX_Result PostReleaseRequest (AAX_CParamID id) override;
    AAX_Result GetTouchState (AAX_CParamID id, AAX_CBoolean* touched) override;

private:
    // Holds the one reference taken in the constructor, released by the destructor; null when the
    // host gave no delegate, in which case each method fails.
    AAX_IACFAutomationDelegate* mV1 = nullptr;

    // Copying is deleted so that two wrappers never release the same reference.
    AAX_VAutomationDelegate (const AAX_VAutomationDelegate&) = delete;
    AAX_VAutomationDelegate& operator= (const AAX_VAutomationDelegate&) = delete;
};
