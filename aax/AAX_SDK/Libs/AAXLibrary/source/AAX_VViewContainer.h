// Wrapper of the host's view container (versions 1 and 2). The host owns the container: the
// wrapper gives its interfaces up without releasing them. Host UI thread.
#pragma once

#include "AAX_IACFHost.h"
#include "AAX_IViewContainer.h"

class AAX_VViewContainer : public AAX_IViewContainer
{
public:
    explicit AAX_VViewContainer (IACFUnknown* viewContainer);
    ~AAX_VViewContainer() override;

    int32_t GetType() override;  // 0 without the host's interface
    void* GetPtr() override;     // null without the host's interface
    AAX_Result GetModifiers (uint32_t* modifiers) override;
    AAX_Result SetViewSize (const AAX_Point& size) override;
    AAX_Result HandleParameterMouseDown (AAX_CParamID id, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseDrag (AAX_CParamID id, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseUp (AAX_CParamID id, uint32_t modifiers) override;
    AAX_Result HandleMultipleParametersMouseDown (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) override;
    AAX_Result HandleMultipleParametersMouseDrag (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) override;
    AAX_Result HandleMultipleParametersMouseUp (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) override;

private:
    AAX_IACFViewContainer* mV1 = nullptr;
    AAX_IACFViewContainer_V2* mV2 = nullptr;

    AAX_VViewContainer (const AAX_VViewContainer&) = delete;
    AAX_VViewContainer& operator= (const AAX_VViewContainer&) = delete;
};
