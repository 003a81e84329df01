/*
 * Converts parameter values between native units and 0..1 control positions, formats native values
 * as display text, and builds the descriptors the designs return. Each descriptor comes from one
 * of three local helpers, which pairs a to-control function with the to-native function of the
 * same family, so the linear, logarithmic and power-of-two pairs undo each other up to rounding.
 * Descriptors are rebuilt and returned by value on every call, and nothing here keeps state.
 */
#include "dsp/Params.h"
#include "dsp/MathConstants.h"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace Dsp
{
    double linearToNative (const ParamInfo& info, double x)
    {
        // Maps 0..1 straight onto min..max, so on the gain range -24..24 the value x = 0.5 gives 0
        // dB; inputs outside 0..1 extrapolate past the range.
        return (info.maxValue - info.minValue) * x + info.minValue;
    }

    double linearToControl (const ParamInfo& info, double x)
    {
        // Inverse of linearToNative: -6 dB on the gain range gives (-6 + 24) / 48 = 0.375.
        return (x - info.minValue) / (info.maxValue - info.minValue);
    }

    // Written with base 1.5 logarithms rather than min * (max/min)^x: the rounding of the range
    // ends depends on it.
    static double log15 (double v)
    {
        return std::log (v) / std::log (1.5);
    }

    double logToNative (const ParamInfo& info, double x)
    {
        const double lmin = log15 (info.minValue);
        const double lmax = log15 (info.maxValue);
        // Interpolates the exponents, so equal control steps give equal frequency ratios: on
        // 10..22040 Hz, x = 0.5 gives the geometric mean, about 469.5 Hz; both range ends must be
        // positive.
        return std::pow (1.5, (lmax - lmin) * x + lmin);
    }

    double logToControl (const ParamInfo& info, double x)
    {
        const double lmin = log15 (info.minValue);
        const double lmax = log15 (info.maxValue);
        // Inverse of logToNative; a native value of 0 or below has no logarithm and gives a
        // non-finite result.
        return (log15 (x) - lmin) / (lmax - lmin);
    }

    double pow2ToNative (const ParamInfo& info, double x)
    {
        // Here minValue and maxValue are base-2 exponents: the Q range -4..4 gives 1/16 at x = 0,
        // 1 at x = 0.5 and 16 at x = 1.
        return std::pow (2.0, (info.maxValue - info.minValue) * x + info.minValue);
    }

    double pow2ToControl (const ParamInfo& info, double x)
    {
        // Places the base-2 logarithm of the native value between the exponent bounds, so the
        // default Q of 1 maps to (0 + 4) / 8 = 0.5.
        return (std::log (x) / std::log (2.0) - info.minValue) / (info.maxValue - info.minValue);
    }

    double roundedToNative (const ParamInfo& info, double x)
    {
        // Linear mapping rounded half up to a whole number: on a range 1..8, x = 0.5 gives
        // floor(4.5 + 0.5) = 5.
        return std::floor ((info.maxValue - info.minValue) * x + info.minValue + 0.5);
    }

    std::string dbText (const ParamInfo&, double x)
    {
        const double magnitude = std::abs (x);
        // Fewer decimals as the magnitude grows: 0.01 shows as "0.010 dB", -6 as "-6.00 dB" and 12
        // as "12.0 dB".
        const int decimals = magnitude < 1 ? 3 : (magnitude < 10 ? 2 : 1);
        std::ostringstream out;
        out << std::fixed << std::setprecision (decimals) << x << " dB";
        return out.str();
    }

    std::string hzText (const ParamInfo&, double x)
    {
        std::ostringstream out;
        // The cast truncates toward zero, so 2000.7 shows as "2000 Hz".
        out << static_cast<int32_t> (x) << " Hz";
        return out.str();
    }

    std::string realText (const ParamInfo&, double x)
    {
        std::ostringstream out;
        out << std::fixed << std::setprecision (3) << x;
        return out.str();
    }

    std::string integerText (const ParamInfo&, double x)
    {
        std::ostringstream out;
        // Truncates like hzText, so -2.9 shows as "-2".
        out << static_cast<int32_t> (x);
        return out.str();
    }

    void throwInvalidParamInfo()
    {
        throw std::logic_error ("invalid usage of ParamInfo");
    }

    namespace
    {
        ParamInfo linear (ParamId id, const char* shortName, const char* label, double lo, double hi, double def, ParamInfo::ToTextFunction text)
        {
            // The control position is proportional to the native value, and the caller picks the
            // text function.
            return { id, shortName, label, lo, hi, def, linearToControl, linearToNative, text };
        }

        ParamInfo logarithmic (ParamId id, const char* shortName, const char* label, double lo, double hi, double def)
        {
            // Logarithmic descriptors always display in hertz.
            return { id, shortName, label, lo, hi, def, logToControl, logToNative, hzText };
        }

        ParamInfo powerOfTwo (ParamId id, const char* shortName, const char* label, double lo, double hi, double def)
        {
            // Takes exponent bounds but a native default, and always displays three decimals.
            return { id, shortName, label, lo, hi, def, pow2ToControl, pow2ToNative, realText };
        }
    } // namespace

    // clang-format off
    ParamInfo sampleRateParamInfo()      { return linear (sampleRate, "Fs", "Sample Rate", 11025, 192000, 44100, hzText); }
    ParamInfo cutoffFrequencyParamInfo() { return logarithmic (frequency, "Fc", "Cutoff Frequency", 10, 22040, 2000); }
    ParamInfo centerFrequencyParamInfo() { return logarithmic (frequency, "Fc", "Center Frequency", 10, 22040, 2000); }
    ParamInfo qParamInfo()               { return powerOfTwo (q, "Q", "Resonance", -4, 4, 1); }
    ParamInfo bandwidthParamInfo()       { return powerOfTwo (bandwidth, "BW", "Bandwidth (Octaves)", -4, 4, 1); }
    ParamInfo bandwidthHzParamInfo()     { return logarithmic (bandwidthHz, "BW", "Bandwidth (Hz)", 10, 22040, 1720); }
    ParamInfo gainParamInfo()            { return linear (gain, "Gain", "Gain", -24, 24, -6, dbText); }
    // Slope spans 2^-2 = 0.25 to 2^2 = 4.
    ParamInfo slopeParamInfo()           { return powerOfTwo (slope, "Slope", "Slope", -2, 2, 1); }
    ParamInfo rippleDbParamInfo()        { return linear (rippleDb, "Ripple", "Ripple dB", 0.001, 12, 0.01, dbText); }
    ParamInfo stopDbParamInfo()          { return linear (stopDb, "Stop", "Stopband dB", 3, 60, 48, dbText); }
    ParamInfo transitionWidthParamInfo() { return linear (transitionWidth, "W", "Transition Width", -16, 4, 0, realText); }
    ParamInfo poleDistanceParamInfo()    { return linear (poleDistance, "Pd", "Pole Distance", 0, 1, 0.5, realText); }
    // The angle is in radians, from 0 to pi, with the default at pi / 2.
    ParamInfo poleAngleParamInfo()       { return linear (poleAngle, "Pa", "Pole Angle", 0, pi, pi / 2, realText); }
    ParamInfo zeroDistanceParamInfo()    { return linear (zeroDistance, "Pd", "Zero Distance", 0, 1, 0.5, realText); }
    ParamInfo zeroAngleParamInfo()       { return linear (zeroAngle, "Pa", "Zero Angle", 0, pi, pi / 2, realText); }
    ParamInfo poleRealParamInfo()        { return linear (poleReal, "A1", "Pole Real", -1, 1, 0.25, realText); }
    ParamInfo zeroRealParamInfo()        { return linear (zeroReal, "B1", "Zero Real", -1, 1, -0.25, realText); }
    // clang-format on
} // namespace Dsp
