// Plug-in side of the host automation link of a parameter.
#pragma once

#include "AAX.h"

class AAX_IAutomationDelegate
{
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result RegisterParameter (AAX_CParamID id) = 0;                              // 1
    virtual AAX_Result UnregisterParameter (AAX_CParamID id) = 0;                            // 2
    virtual AAX_Result PostSetValueRequest (AAX_CParamID id, double normalized) const = 0;   // 3: asks the host to set
    virtual AAX_Result PostCurrentValue (AAX_CParamID id, double normalized) const = 0;      // 4: reports the value
    virtual AAX_Result PostTouchRequest (AAX_CParamID id) = 0;                               // 5
    virtual AAX_Result PostReleaseRequest (AAX_CParamID id) = 0;                             // 6
    virtual AAX_Result GetTouchState (AAX_CParamID id, AAX_CBoolean* touched) = 0;           // 7
};
