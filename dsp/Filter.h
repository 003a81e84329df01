#pragma once

#include "dsp/Biquad.h"
#include "dsp/Params.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Dsp
{
    // The response family of a design.
    enum Kind : int32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        bandStop = 3,
        lowShelf = 4,
        highShelf = 5,
        bandShelf = 6,
        allPass = 7
    };

    // Every filter of the library is used through this interface. It holds the parameter values;
    // designs, channel state and processing come from the templates built on it.
    //
    // Nothing here locks: the owner serialises parameter changes and processing. process() never
    // allocates; getName(), getPoleZeroList() and the descriptor texts do.
    class Filter
    {
    public:
        virtual ~Filter() = default;

        virtual Kind getKind() const = 0;
        virtual std::string getName() const = 0;
        virtual int getNumParams() const = 0;

        // Throws std::logic_error("invalid usage of ParamInfo") for an index outside the design's
        // parameters.
        virtual ParamInfo getParamInfo (int index) const = 0;

        virtual std::vector<PolesAndZeros> getPoleZeroList() const = 0;
        virtual Complex getResponse (double normalisedFrequency) const = 0;

        virtual int getNumChannels() const = 0;
        virtual void reset() = 0;
        virtual void process (int numSamples, double* const* channels) = 0;
        virtual void process (int numSamples, float* const* channels) = 0;

        // Computes the coefficients from the given values. Callers pass the filter's own array (or
        // one of the same content); use the setters below rather than calling this directly.
        virtual void design (const ParamValues& values) = 0;

        const ParamValues& getParams() const { return params; }
        double getParam (int index) const { return params[(size_t) index]; }

        // Stores the value (not clamped) and re-designs.
        void setParam (int index, double value);

        // Stores all eight values and re-designs.
        void setParams (const ParamValues& values);

        // The design's defaults, 0 beyond its parameter count.
        ParamValues getDefaultParams() const;

        // Starts from the defaults, takes over every parameter of `other` whose meaning (id) this
        // design shares, clamped to this design's range, and re-designs. `other` may be null.
        void copyParamsFrom (const Filter* other);

        // Sets the parameter with this meaning, when the design has one, and re-designs; otherwise
        // changes nothing.
        void setParamById (int id, double value);

    protected:
        ParamValues params {};
    };
} // namespace Dsp
