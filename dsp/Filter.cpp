/*
 * The concrete parameter setters of Filter: each writes into params and then calls design with the
 * whole array, so the coefficients follow every change.
 */
#include "dsp/Filter.h"

#include <algorithm>

namespace Dsp
{
    void Filter::setParam (int index, double value)
    {
        params[(size_t) index] = value;
        design (params);
    }

    void Filter::setParams (const ParamValues& values)
    {
        params = values;
        design (params);
    }

    ParamValues Filter::getDefaultParams() const
    {
        ParamValues values {};
        const int count = getNumParams();
        for (int i = 0; i < count; ++i)
            values[(size_t) i] = getParamInfo (i).defaultValue;
        return values;
    }

    void Filter::copyParamsFrom (const Filter* other)
    {
        // Defaults come first, so parameters whose id has no match in `other` keep them. The range
        // is own.toNativeValue at 0 and 1, and the first matching index in `other` wins.
        params = getDefaultParams();

        if (other != nullptr)
        {
            const int count = getNumParams();
            const int otherCount = other->getNumParams();

            for (int i = 0; i < count; ++i)
            {
                const ParamInfo own = getParamInfo (i);

                for (int j = 0; j < otherCount; ++j)
                {
                    if (other->getParamInfo (j).id == own.id)
                    {
                        const double lo = own.toNativeValue (own, 0.0);
                        const double hi = own.toNativeValue (own, 1.0);
                        params[(size_t) i] = std::min (std::max (other->getParam (j), lo), hi);
                        break;
                    }
                }
            }
        }

        design (params);
    }

    void Filter::setParamById (int id, double value)
    {
        // The search runs from the last index, so the highest-indexed parameter with this id is
        // the one set. No match means no re-design.
        for (int i = getNumParams(); --i >= 0;)
        {
            if (getParamInfo (i).id == id)
            {
                params[(size_t) i] = value;
                design (params);
                return;
            }
        }
    }
} // namespace Dsp
