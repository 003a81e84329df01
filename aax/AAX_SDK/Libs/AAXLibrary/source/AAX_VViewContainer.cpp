/*
 * Forwards each view-container call from the plug-in to the host's container. The constructor asks
 * the host object once for its version-1 and version-2 interfaces. Type, pointer, modifiers, view
 * size and single-parameter mouse events go to version 1, and multi-parameter mouse events go to
 * version 2. A call whose version was not answered gets a fixed fallback instead of reaching the
 * host.
 */
#include "AAX_VViewContainer.h"

#include "AAX_Errors.h"
#include "AAX_UIDs.h"
#include "AAX_VUtils.h"

using AAX_VUtils::Zero;

AAX_VViewContainer::AAX_VViewContainer (IACFUnknown* viewContainer)
{
    // Each query stands alone: a host answering only version 1 leaves mV2 null, and a null
    // viewContainer leaves both null.
    mV1 = AAX_VUtils::Acquire<AAX_IACFViewContainer> (viewContainer, IID_IAAXViewContainerV1);
    mV2 = AAX_VUtils::Acquire<AAX_IACFViewContainer_V2> (viewContainer, IID_IAAXViewContainerV2);
}

AAX_VViewContainer::~AAX_VViewContainer()
{
    // Given up, not released: the container stays the host's.
    mV2 = nullptr;
    mV1 = nullptr;
}

int32_t AAX_VViewContainer::GetType()                     { return mV1 != nullptr ? mV1->GetType() : AAX_eViewContainer_Type_NULL; }
void* AAX_VViewContainer::GetPtr()                        { return mV1 != nullptr ? mV1->GetPtr() : nullptr; }

AAX_Result AAX_VViewContainer::GetModifiers (uint32_t* modifiers)
{
    if (mV1 != nullptr)
        return mV1->GetModifiers (modifiers);
    // Without version 1 the out value is set to 0, so the caller never reads an unset mask.
    Zero (modifiers);
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_VViewContainer::SetViewSize (const AAX_Point& size)
{
    // Unlike the mouse calls, a missing version 1 answers success here, so the result does not
    // tell the caller whether the host resized the view.
    return mV1 != nullptr ? mV1->SetViewSize (size) : AAX_SUCCESS;
}

AAX_Result AAX_VViewContainer::HandleParameterMouseDown (AAX_CParamID id, uint32_t modifiers)
{
    return mV1 != nullptr ? mV1->HandleParameterMouseDown (id, modifiers) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_VViewContainer::HandleParameterMouseDrag (AAX_CParamID id, uint32_t modifiers)
{
    return mV1 != nullptr ? mV1->HandleParameterMouseDrag (id, modifiers) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_VViewContainer::HandleParameterMouseUp (AAX_CParamID id, uint32_t modifiers)
{
    return mV1 != nullptr ? mV1->HandleParameterMouseUp (id, modifiers) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_VViewContainer::HandleMultipleParametersMouseDown (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers)
{
    return mV2 != nullptr ? mV2->HandleMultipleParametersMouseDown (ids, num, modifiers) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_VViewContainer::HandleMultipleParametersMouseDrag (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers)
{
    return mV2 != nullptr ? mV2->HandleMultipleParametersMouseDrag (ids, num, modifiers) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_VViewContainer::HandleMultipleParametersMouseUp (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers)
{
    return mV2 != nullptr ? mV2->HandleMultipleParametersMouseUp (ids, num, modifiers) : AAX_ERROR_UNIMPLEMENTED;
}
