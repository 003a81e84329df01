#pragma once

#include "dsp/Filter.h"

// Second-order designs after the RBJ audio EQ cookbook. Each design is a plain coefficient record
// that knows its kind, name and parameter list; calculate() overwrites all six coefficients and
// validates nothing (keeping Fc below Fs/2 and the third parameter above 0 is the caller's part).
namespace Dsp::RBJ::Design
{
    struct LowPass : BiquadCoefficients
    {
        static constexpr Kind kind = lowPass;
        static constexpr int numParams = 3;
        static const char* getName() { return "RBJ Low Pass"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double cutoffFrequency, double q);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2]); }
    };

    struct HighPass : BiquadCoefficients
    {
        static constexpr Kind kind = highPass;
        static constexpr int numParams = 3;
        static const char* getName() { return "RBJ High Pass"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double cutoffFrequency, double q);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2]); }
    };

    // Constant skirt gain: the peak gain equals the third parameter. Like BandPass2 and BandStop,
    // the "bandwidth" enters the formula in the place of Q.
    struct BandPass1 : BiquadCoefficients
    {
        static constexpr Kind kind = bandPass;
        static constexpr int numParams = 3;
        static const char* getName() { return "RBJ Band Pass 1"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double centerFrequency, double bandWidth);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2]); }
    };

    // Constant 0 dB peak gain.
    struct BandPass2 : BiquadCoefficients
    {
        static constexpr Kind kind = bandPass;
        static constexpr int numParams = 3;
        static const char* getName() { return "RBJ Band Pass 2"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double centerFrequency, double bandWidth);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2]); }
    };

    struct BandStop : BiquadCoefficients
    {
        static constexpr Kind kind = bandStop;
        static constexpr int numParams = 3;
        static const char* getName() { return "RBJ Band Stop"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double centerFrequency, double bandWidth);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2]); }
    };

    struct LowShelf : BiquadCoefficients
    {
        static constexpr Kind kind = lowShelf;
        static constexpr int numParams = 4;
        static const char* getName() { return "RBJ Low Shelf"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2], v[3]); }
    };

    struct HighShelf : BiquadCoefficients
    {
        static constexpr Kind kind = highShelf;
        static constexpr int numParams = 4;
        static const char* getName() { return "RBJ High Shelf"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2], v[3]); }
    };

    // The cookbook's peaking equaliser; its bandwidth is in octaves.
    struct BandShelf : BiquadCoefficients
    {
        static constexpr Kind kind = bandShelf;
        static constexpr int numParams = 4;
        static const char* getName() { return "RBJ Band Shelf"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double centerFrequency, double gainDb, double bandWidth);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2], v[3]); }
    };

    struct AllPass : BiquadCoefficients
    {
        static constexpr Kind kind = allPass;
        static constexpr int numParams = 3;
        static const char* getName() { return "RBJ All Pass"; }
        static ParamInfo getParamInfo (int index);
        void calculate (double sampleRate, double cutoffFrequency, double q);
        void calculate (const ParamValues& v) { calculate (v[0], v[1], v[2]); }
    };
} // namespace Dsp::RBJ::Design
