// Plug-in side of the host's view container: the native window the editor attaches to.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

// Declares the same ten calls, in the same order, as AAX_IACFViewContainer_V2, but without the
// IACFUnknown base, so it has no reference counting of its own.
class AAX_IViewContainer
{
public:
    // Unlike the ACF interfaces, the destructor is public and virtual, so an implementation can be
    // deleted through a pointer of this type.
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0;                                                         // 1: AAX_EViewContainer_Type
    // The handle is untyped; what it points to depends on the value GetType returns.
    virtual void* GetPtr() = 0;                                                            // 2: native window handle
    virtual AAX_Result GetModifiers (uint32_t* modifiers) = 0;                             // 3
    virtual AAX_Result SetViewSize (const AAX_Point& size) = 0;                            // 4
    virtual AAX_Result HandleParameterMouseDown (AAX_CParamID id, uint32_t modifiers) = 0; // 5
    virtual AAX_Result HandleParameterMouseDrag (AAX_CParamID id, uint32_t modifiers) = 0; // 6
    virtual AAX_Result HandleParameterMouseUp (AAX_CParamID id, uint32_t modifiers) = 0;   // 7
    virtual AAX_Result HandleMultipleParametersMouseDown (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) = 0; // 8
    virtual AAX_Result HandleMultipleParametersMouseDrag (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) = 0; // 9
    virtual AAX_Result HandleMultipleParametersMouseUp (const AAX_CParamID* ids, uint32_t num, uint32_t modifiers) = 0;   // 10
};
