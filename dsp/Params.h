#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Dsp
{
    // The parameter values of every filter, in native units (hertz, decibels, plain numbers).
    // A design reads the first getNumParams() entries and ignores the rest.
    using ParamValues = std::array<double, 8>;

    // What a parameter means, independent of where it sits in a design's list. Parameters are
    // carried from one design to another by this id.
    enum ParamId : int32_t
    {
        sampleRate = 0,
        frequency = 1,
        q = 2,
        bandwidth = 3,
        bandwidthHz = 4,
        gain = 5,
        slope = 6,
        rippleDb = 8,
        stopDb = 9,
        transitionWidth = 10,
        poleDistance = 11,
        poleAngle = 12,
        zeroDistance = 13,
        zeroAngle = 14,
        poleReal = 15,
        zeroReal = 16
    };

    // Describes one parameter of a design. For power-of-two parameters minValue and maxValue are
    // base-2 exponents of the native range; defaultValue is always a native value.
    struct ParamInfo
    {
        using ToControlFunction = double (*) (const ParamInfo&, double nativeValue);
        using ToNativeFunction = double (*) (const ParamInfo&, double controlValue);
        using ToTextFunction = std::string (*) (const ParamInfo&, double nativeValue);

        ParamId id;
        const char* shortName;
        const char* label;
        double minValue;
        double maxValue;
        double defaultValue;
        ToControlFunction toControlValue;
        ToNativeFunction toNativeValue;
        ToTextFunction toText;
    };

    // Conversion families between native values and 0..1 control values.
    double linearToNative (const ParamInfo&, double controlValue);
    double linearToControl (const ParamInfo&, double nativeValue);
    double logToNative (const ParamInfo&, double controlValue);
    double logToControl (const ParamInfo&, double nativeValue);
    double pow2ToNative (const ParamInfo&, double controlValue);
    double pow2ToControl (const ParamInfo&, double nativeValue);
    double roundedToNative (const ParamInfo&, double controlValue);

    // Display texts.
    std::string dbText (const ParamInfo&, double nativeValue);
    std::string hzText (const ParamInfo&, double nativeValue);
    std::string realText (const ParamInfo&, double nativeValue);
    std::string integerText (const ParamInfo&, double nativeValue);

    // Throws std::logic_error("invalid usage of ParamInfo"): a design was asked for a parameter
    // index it does not have.
    [[noreturn]] void throwInvalidParamInfo();

    // The library's descriptors, built on demand.
    ParamInfo sampleRateParamInfo();
    ParamInfo cutoffFrequencyParamInfo();
    ParamInfo centerFrequencyParamInfo();
    ParamInfo qParamInfo();
    ParamInfo bandwidthParamInfo();
    ParamInfo bandwidthHzParamInfo();
    ParamInfo gainParamInfo();
    ParamInfo slopeParamInfo();
    ParamInfo rippleDbParamInfo();
    ParamInfo stopDbParamInfo();
    ParamInfo transitionWidthParamInfo();
    ParamInfo poleDistanceParamInfo();
    ParamInfo poleAngleParamInfo();
    ParamInfo zeroDistanceParamInfo();
    ParamInfo zeroAngleParamInfo();
    ParamInfo poleRealParamInfo();
    ParamInfo zeroRealParamInfo();
} // namespace Dsp
