#pragma once

#include <complex>

namespace Dsp
{
    using Complex = std::complex<double>;

    // The poles and zeros of one second-order section.
    struct PolesAndZeros
    {
        Complex poles[2];
        Complex zeros[2];
    };

    // One biquad section. a0 is kept as computed; the other five are divided by it, so processing
    // runs with an implied leading 1 and analysis recovers the unnormalised values by multiplying.
    // A default section passes its input through unchanged.
    struct BiquadCoefficients
    {
        double a0 = 1.0;
        double a1 = 0.0;
        double a2 = 0.0;
        double b1 = 0.0;
        double b2 = 0.0;
        double b0 = 1.0;

        // Complex response at a normalised frequency (cycles per sample).
        Complex getResponse (double normalisedFrequency) const;

        PolesAndZeros getPolesAndZeros() const;

        // Stores a0 as given and the other five divided by it.
        void assignCoefficients (double a0, double a1, double a2, double b0, double b1, double b2);

        // A first-order section; only the real parts are read.
        void placeOnePole (Complex pole, Complex zero);

        // A second-order section. A pole (or zero) with a non-zero imaginary part is taken to be one
        // of a conjugate pair and its partner is not read.
        void placeTwoPoles (Complex pole1, Complex zero1, Complex pole2, Complex zero2);

        // Multiplies the numerator.
        void scaleGain (double factor);

        // A single real pole and zero when the entry's second pole and zero are both 0, else a pair.
        void biquadFromPoleZeroPair (const PolesAndZeros& entry);

        void placePolarPoleZero (double gain, double poleRadius, double poleAngle, double zeroRadius, double zeroAngle);
        void placeRealPoleZero (double gain, double pole, double zero);
    };
} // namespace Dsp
