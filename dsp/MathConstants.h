#pragma once

// The filter designs' constants, in double precision (the library needs nothing of JUCE).
namespace Dsp
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double twoPi = 2.0 * pi;
}
