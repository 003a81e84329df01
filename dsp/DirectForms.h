#pragma once

#include "dsp/Biquad.h"

namespace Dsp
{
    // Per-channel biquad states. Each adds a tiny offset of alternating sign to every output so that
    // a decaying recursion never sinks into denormals; the alternation runs on across blocks and
    // resets. All arithmetic is in double whatever the sample type.

    struct DirectFormI
    {
        double x2 = 0, y2 = 0, x1 = 0, y1 = 0;
        double denormalOffset = 1.0e-8;

        void reset() { x1 = x2 = y1 = y2 = 0; }

        double processSample (double x, const BiquadCoefficients& c)
        {
            denormalOffset = -denormalOffset;
            const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2 + denormalOffset;
            x2 = x1;
            y2 = y1;
            x1 = x;
            y1 = y;
            return y;
        }

        template <typename Sample>
        void process (int numSamples, Sample* samples, const BiquadCoefficients& c)
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = static_cast<Sample> (processSample (static_cast<double> (samples[i]), c));
        }
    };

    struct DirectFormII
    {
        double w1 = 0, w2 = 0;
        double denormalOffset = 1.0e-8;

        void reset() { w1 = w2 = 0; }

        double processSample (double x, const BiquadCoefficients& c)
        {
            denormalOffset = -denormalOffset;
            const double w = x - c.a1 * w1 - c.a2 * w2 + denormalOffset;
            const double y = c.b0 * w + c.b1 * w1 + c.b2 * w2;
            w2 = w1;
            w1 = w;
            return y;
        }

        template <typename Sample>
        void process (int numSamples, Sample* samples, const BiquadCoefficients& c)
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = static_cast<Sample> (processSample (static_cast<double> (samples[i]), c));
        }
    };
} // namespace Dsp
