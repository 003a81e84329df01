#pragma once

#include "dsp/DirectForms.h"
#include "dsp/Filter.h"

#include <array>

namespace Dsp
{
    // Adapts one design struct (see RBJ.h) to the Filter interface: identity, descriptors, analysis
    // and design. Channel state and processing are added by FilterDesign.
    template <class DesignType>
    class FilterDesignBase : public Filter
    {
    public:
        Kind getKind() const override { return DesignType::kind; }
        std::string getName() const override { return DesignType::getName(); }
        int getNumParams() const override { return DesignType::numParams; }
        ParamInfo getParamInfo (int index) const override { return DesignType::getParamInfo (index); }

        // Both describe the designed (target) coefficients.
        std::vector<PolesAndZeros> getPoleZeroList() const override { return { targetDesign.getPolesAndZeros() }; }
        Complex getResponse (double normalisedFrequency) const override { return targetDesign.getResponse (normalisedFrequency); }

        void design (const ParamValues& values) override { targetDesign.calculate (values); }

        const BiquadCoefficients& getCoefficients() const { return targetDesign; }

    protected:
        DesignType targetDesign;
    };

    // A design with one state per channel. Construction neither sets parameters nor designs: the
    // owner calls copyParamsFrom() or setParams() first (until then the filter passes its input).
    template <class DesignType, int Channels, class StateType = DirectFormI>
    class FilterDesign : public FilterDesignBase<DesignType>
    {
        static_assert (Channels >= 1, "a filter needs at least one channel");

    public:
        int getNumChannels() const override { return Channels; }

        // Clears the histories; the alternating offset carries on where it was.
        void reset() override
        {
            for (auto& state : states)
                state.reset();
        }

        void process (int numSamples, double* const* channels) override { processTarget (numSamples, channels); }
        void process (int numSamples, float* const* channels) override { processTarget (numSamples, channels); }

    protected:
        template <typename Sample>
        void processTarget (int numSamples, Sample* const* channels, int startSample = 0)
        {
            const int count = numSamples - startSample;
            if (count <= 0)
                return;

            for (int ch = 0; ch < Channels; ++ch)
                states[(size_t) ch].process (count, channels[ch] + startSample, this->targetDesign);
        }

        std::array<StateType, Channels> states;
    };
} // namespace Dsp
