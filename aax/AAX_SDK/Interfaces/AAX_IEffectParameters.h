// Plug-in side of the effect-parameters interface (its fourth version).
#pragma once

#include "AAX_IACFEffect.h"

class AAX_IEffectParameters : public AAX_IACFEffectParameters_V4
{
public:
    virtual ~AAX_IEffectParameters() = default;
};
