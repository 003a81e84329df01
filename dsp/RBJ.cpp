/*
 * Computes the RBJ second-order coefficients of each design from sample rate, frequency and one or
 * two shape parameters, and answers each design's descriptor queries. Every calculate turns the
 * frequency into an Angle, derives alpha from the bandwidth-like parameter and passes six
 * coefficient expressions to assignCoefficients; outside the shelves the first three are always 1
 * + alpha, -2 cos w0 and 1 - alpha (1 ± alpha / A for BandShelf).
 */
#include "dsp/RBJ.h"
#include "dsp/MathConstants.h"

#include <cmath>

namespace Dsp::RBJ::Design
{
    namespace
    {
        constexpr double halfLn2 = 0.34657359027997264;

        struct Angle
        {
            // w0 = 2 pi Fc / Fs, stored with its cosine and sine: Fs 44100 and Fc 11025 give w0 =
            // pi / 2, cs about 0 and sn 1.
            Angle (double sampleRate, double frequency)
                : w0 (frequency * twoPi / sampleRate), cs (std::cos (w0)), sn (std::sin (w0))
            {
            }

            double w0, cs, sn;
        };

        ParamInfo pick (int index, int count, ParamInfo (*first)(), ParamInfo (*second)(), ParamInfo (*third)() = nullptr)
        {
            // Index 0 is always the sample rate, followed by the design's own descriptors in
            // order; three-parameter designs pass no third, and count = 3 keeps it unreachable.
            if (index < 0 || index >= count)
                throwInvalidParamInfo();

            switch (index)
            {
                case 0:
                    return sampleRateParamInfo();
                case 1:
                    return first();
                case 2:
                    return second();
                default:
                    return third();
            }
        }
    } // namespace

    // clang-format off
    ParamInfo LowPass::getParamInfo (int i)   { return pick (i, numParams, cutoffFrequencyParamInfo, qParamInfo); }
    ParamInfo HighPass::getParamInfo (int i)  { return pick (i, numParams, cutoffFrequencyParamInfo, qParamInfo); }
    ParamInfo BandPass1::getParamInfo (int i) { return pick (i, numParams, centerFrequencyParamInfo, bandwidthParamInfo); }
    ParamInfo BandPass2::getParamInfo (int i) { return pick (i, numParams, centerFrequencyParamInfo, bandwidthParamInfo); }
    ParamInfo BandStop::getParamInfo (int i)  { return pick (i, numParams, centerFrequencyParamInfo, bandwidthParamInfo); }
    ParamInfo LowShelf::getParamInfo (int i)  { return pick (i, numParams, cutoffFrequencyParamInfo, gainParamInfo, slopeParamInfo); }
    ParamInfo HighShelf::getParamInfo (int i) { return pick (i, numParams, cutoffFrequencyParamInfo, gainParamInfo, slopeParamInfo); }
    ParamInfo BandShelf::getParamInfo (int i) { return pick (i, numParams, centerFrequencyParamInfo, gainParamInfo, bandwidthParamInfo); }
    ParamInfo AllPass::getParamInfo (int i)   { return pick (i, numParams, cutoffFrequencyParamInfo, qParamInfo); }
    // clang-format on

    void LowPass::calculate (double sampleRate, double cutoffFrequency, double q)
    {
        const Angle w (sampleRate, cutoffFrequency);
        const double alpha = w.sn / (2 * q);
        // With w0 = pi / 2 and Q = 1, alpha = 0.5 and the six values become 1.5, 0, 0.5, 0.5, 1,
        // 0.5.
        assignCoefficients (1 + alpha, -2 * w.cs, 1 - alpha, (1 - w.cs) / 2, 1 - w.cs, (1 - w.cs) / 2);
    }

    void HighPass::calculate (double sampleRate, double cutoffFrequency, double q)
    {
        const Angle w (sampleRate, cutoffFrequency);
        const double alpha = w.sn / (2 * q);
        // Same pole terms as LowPass; the last three sum to zero, which puts a zero at DC.
        assignCoefficients (1 + alpha, -2 * w.cs, 1 - alpha, (1 + w.cs) / 2, -(1 + w.cs), (1 + w.cs) / 2);
    }

    void BandPass1::calculate (double sampleRate, double centerFrequency, double bandWidth)
    {
        const Angle w (sampleRate, centerFrequency);
        const double alpha = w.sn / (2 * bandWidth);
        // bandWidth * alpha reduces to sin(w0) / 2, so the third parameter leaves the numerator
        // unchanged and moves only the pole terms.
        assignCoefficients (1 + alpha, -2 * w.cs, 1 - alpha, bandWidth * alpha, 0, -bandWidth * alpha);
    }

    void BandPass2::calculate (double sampleRate, double centerFrequency, double bandWidth)
    {
        const Angle w (sampleRate, centerFrequency);
        const double alpha = w.sn / (2 * bandWidth);
        // Numerator alpha, 0, -alpha puts zeros at z = 1 and z = -1, the same places as in
        // BandPass1.
        assignCoefficients (1 + alpha, -2 * w.cs, 1 - alpha, alpha, 0, -alpha);
    }

    void BandStop::calculate (double sampleRate, double centerFrequency, double bandWidth)
    {
        const Angle w (sampleRate, centerFrequency);
        const double alpha = w.sn / (2 * bandWidth);
        // Numerator 1, -2 cos w0, 1 puts both zeros on the unit circle at plus and minus w0,
        // removing the centre frequency.
        assignCoefficients (1 + alpha, -2 * w.cs, 1 - alpha, 1, -2 * w.cs, 1);
    }

    void LowShelf::calculate (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope)
    {
        const Angle w (sampleRate, cutoffFrequency);
        // A = 10^(gain / 40); the default -6 dB gives about 0.708, and 0 dB gives A = 1, where the
        // last three values equal the first three and the shelf is flat.
        const double A = std::pow (10.0, gainDb / 40);
        // With slope 1 the root is sqrt 2 and alpha = sin(w0) / sqrt 2; the root's argument stays
        // non-negative only while (A + 1/A)(1/S - 1) >= -2.
        const double alpha = w.sn / 2 * std::sqrt ((A + 1 / A) * (1 / shelfSlope - 1) + 2);
        const double sA = std::sqrt (A);
        const double cs = w.cs;

        assignCoefficients ((A + 1) + (A - 1) * cs + 2 * sA * alpha,
                            -2 * ((A - 1) + (A + 1) * cs),
                            (A + 1) + (A - 1) * cs - 2 * sA * alpha,
                            A * ((A + 1) - (A - 1) * cs + 2 * sA * alpha),
                            2 * A * ((A - 1) - (A + 1) * cs),
                            A * ((A + 1) - (A - 1) * cs - 2 * sA * alpha));
    }

    void HighShelf::calculate (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope)
    {
        const Angle w (sampleRate, cutoffFrequency);
        const double A = std::pow (10.0, gainDb / 40);
        // Same A and alpha as LowShelf; the cosine terms change sign, which mirrors the shelf to
        // the upper end of the spectrum.
        const double alpha = w.sn / 2 * std::sqrt ((A + 1 / A) * (1 / shelfSlope - 1) + 2);
        const double sA = std::sqrt (A);
        const double cs = w.cs;

        assignCoefficients ((A + 1) - (A - 1) * cs + 2 * sA * alpha,
                            2 * ((A - 1) - (A + 1) * cs),
                            (A + 1) - (A - 1) * cs - 2 * sA * alpha,
                            A * ((A + 1) + (A - 1) * cs + 2 * sA * alpha),
                            -2 * A * ((A - 1) + (A + 1) * cs),
                            A * ((A + 1) + (A - 1) * cs - 2 * sA * alpha));
    }

    void BandShelf::calculate (double sampleRate, double centerFrequency, double gainDb, double bandWidth)
    {
        const Angle w (sampleRate, centerFrequency);
        const double A = std::pow (10.0, gainDb / 40);
        // Turns the bandwidth in octaves into alpha through sinh(halfLn2 * BW * w0 / sin w0); at 0
        // dB, A = 1 makes the numerator equal to the denominator.
        const double alpha = w.sn * std::sinh (halfLn2 * bandWidth * w.w0 / w.sn);
        assignCoefficients (1 + alpha / A, -2 * w.cs, 1 - alpha / A, 1 + alpha * A, -2 * w.cs, 1 - alpha * A);
    }

    void AllPass::calculate (double sampleRate, double cutoffFrequency, double q)
    {
        const Angle w (sampleRate, cutoffFrequency);
        const double alpha = w.sn / (2 * q);
        // The numerator is the denominator in reverse order, which keeps unit magnitude at every
        // frequency and changes only the phase.
        assignCoefficients (1 + alpha, -2 * w.cs, 1 - alpha, 1 - alpha, -2 * w.cs, 1 + alpha);
    }
} // namespace Dsp::RBJ::Design
