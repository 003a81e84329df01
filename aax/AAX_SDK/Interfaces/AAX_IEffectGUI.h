// Plug-in side of the effect-GUI interface.
#pragma once

#include "AAX_IACFEffect.h"

class AAX_IEffectGUI : public AAX_IACFEffectGUI
{
public:
    virtual ~AAX_IEffectGUI() = default;
};
