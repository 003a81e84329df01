#pragma once

#include "dsp/FilterDesign.h"

#include <algorithm>

namespace Dsp
{
    // A filter that glides its parameters linearly, in their native units, from the values it
    // follows to the newly set ones over a fixed number of samples, recomputing the exact design at
    // every gliding sample. The first design after construction applies at once. A new design
    // during a glide restarts the glide from where it stands. Nothing here allocates.
    template <class DesignType, int Channels, class StateType = DirectFormI>
    class SmoothedFilterDesign : public FilterDesign<DesignType, Channels, StateType>
    {
    public:
        explicit SmoothedFilterDesign (int transitionSamples = 1024)
            : transitionLength (std::max (0, transitionSamples))
        {
        }

        void design (const ParamValues& values) override
        {
            if (samplesRemaining < 0)
            {
                samplesRemaining = 0;
                currentParams = values;
                currentDesign.calculate (currentParams);
            }
            else
            {
                samplesRemaining = transitionLength;
            }

            this->targetDesign.calculate (values);
        }

        void process (int numSamples, double* const* channels) override { processGliding (numSamples, channels); }
        void process (int numSamples, float* const* channels) override { processGliding (numSamples, channels); }

        // The values the gliding coefficients follow at present.
        const ParamValues& getCurrentParams() const { return currentParams; }
        int getTransitionLength() const { return transitionLength; }
        int getSamplesRemaining() const { return samplesRemaining; }

    private:
        template <typename Sample>
        void processGliding (int numSamples, Sample* const* channels)
        {
            // Before the first design there is no glide (samplesRemaining is -1).
            const int count = std::max (0, std::min (numSamples, samplesRemaining));

            if (count > 0)
            {
                const double inv = 1.0 / samplesRemaining;
                const int numParams = DesignType::numParams;

                double delta[8] {};
                for (int k = 0; k < numParams; ++k)
                    delta[k] = (this->params[(size_t) k] - currentParams[(size_t) k]) * inv;

                for (int i = 0; i < count; ++i)
                {
                    for (int k = 0; k < numParams; ++k)
                        currentParams[(size_t) k] += delta[k];

                    currentDesign.calculate (currentParams);

                    for (int ch = 0; ch < Channels; ++ch)
                    {
                        Sample& sample = channels[ch][i];
                        sample = static_cast<Sample> (this->states[(size_t) ch].processSample (static_cast<double> (sample), currentDesign));
                    }
                }

                const bool reachedEnd = (count == samplesRemaining);
                samplesRemaining -= count;

                // End exactly on the target, not on the sum of the steps.
                if (reachedEnd)
                    currentParams = this->params;
            }

            this->processTarget (numSamples, channels, count);
        }

        ParamValues currentParams {};
        DesignType currentDesign;
        int transitionLength;
        int samplesRemaining = -1;
    };
} // namespace Dsp
