// Small helpers for native code.
#pragma once

#include "AAX.h"
#include "AAX_Enums.h"

#include <cstring>

namespace AAX
{
    // Whether two parameter identifiers are the same text; null equals only null.
    inline bool IsParameterIDEqual (AAX_CParamID a, AAX_CParamID b)
    {
        if (a == nullptr || b == nullptr)
            return a == b;
        return std::strcmp (a, b) == 0;
    }

    // The channel count of a stem format.
    inline uint32_t GetNumberOfChannels (AAX_EStemFormat format)
    {
        return AAX_STEM_FORMAT_CHANNEL_COUNT (format);
    }
} // namespace AAX
