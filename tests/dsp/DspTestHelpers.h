#pragma once

#include "dsp/Filter.h"

#include <cmath>
#include <complex>
#include <vector>

namespace dsptest
{
    constexpr double pi = 3.14159265358979323846;

    inline double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }

    // Impulse response of a one-channel filter. The filter's tiny alternating offset is taken out
    // by subtracting its response to silence, run from the same state (an even length brings the
    // offset's sign back to where it started).
    inline std::vector<double> impulseResponse (Dsp::Filter& filter, int length)
    {
        length += length % 2;
        std::vector<double> samples ((size_t) length, 0.0), silence ((size_t) length, 0.0);
        samples[0] = 1.0;
        double* channels[] = { samples.data() };
        double* quiet[] = { silence.data() };
        filter.reset();
        filter.process (length, channels);
        filter.reset();
        filter.process (length, quiet);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] -= silence[i];
        return samples;
    }

    // Direct DFT of a sequence at one normalised frequency (cycles per sample).
    inline std::complex<double> dftAt (const std::vector<double>& x, double f)
    {
        std::complex<double> sum = 0;
        for (size_t k = 0; k < x.size(); ++k)
            sum += x[k] * std::polar (1.0, -2.0 * pi * f * (double) k);
        return sum;
    }
} // namespace dsptest
