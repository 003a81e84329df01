/*
 * Second-order sections placed from poles and zeros and analysed back into them. Each placement
 * forms unnormalised coefficients and passes them to assignCoefficients, which keeps a0 and
 * divides the rest by it. getResponse and getPolesAndZeros multiply by a0 again, so they evaluate
 * the same ratios the placement produced.
 */
#include "dsp/Biquad.h"
#include "dsp/MathConstants.h"

#include <cmath>

namespace Dsp
{
    Complex BiquadCoefficients::getResponse (double f) const
    {
        // e1 and e2 are z^-1 and z^-2 on the unit circle at w = 2π·f, so f = 0.5 evaluates at the
        // Nyquist point z = -1.
        const double w = twoPi * f;
        const Complex e1 (std::cos (-w), std::sin (-w));
        const Complex e2 (std::cos (-2 * w), std::sin (-2 * w));

        const double A0 = a0, A1 = a0 * a1, A2 = a0 * a2;
        const double B0 = a0 * b0, B1 = a0 * b1, B2 = a0 * b2;

        const Complex numerator = B0 / A0 + (B1 / A0) * e1 + (B2 / A0) * e2;
        const Complex denominator = 1.0 + (A1 / A0) * e1 + (A2 / A0) * e2;
        return numerator / denominator;
    }

    PolesAndZeros BiquadCoefficients::getPolesAndZeros() const
    {
        const double A0 = a0, A1 = a0 * a1, A2 = a0 * a2;
        const double B0 = a0 * b0, B1 = a0 * b1, B2 = a0 * b2;

        PolesAndZeros result;
        // Written as "not equal" so that a NaN counts as a second-order section.
        if (A2 != 0 || B2 != 0)
        {
            // Roots of A0z² + A1z + A2 by the quadratic formula. Taking the square root of a
            // complex value turns a negative discriminant into a conjugate pair instead of NaN.
            const Complex s = std::sqrt (Complex (A1 * A1 - (A0 * 4) * A2, 0));
            result.poles[0] = -(A1 + s) / (2 * A0);
            result.poles[1] = (s - A1) / (2 * A0);

            const Complex t = std::sqrt (Complex (B1 * B1 - (B0 * 4) * B2, 0));
            result.zeros[0] = -(B1 + t) / (2 * B0);
            result.zeros[1] = (t - B1) / (2 * B0);
        }
        else
        {
            // With a0 of 1, as placeOnePole stores it, this gives back the pole and zero the
            // section was placed with. The second slots of 0 mark a single root.
            result.poles[0] = -A1;
            result.poles[1] = 0;
            result.zeros[0] = -B0 / B1;
            result.zeros[1] = 0;
        }
        return result;
    }

    void BiquadCoefficients::assignCoefficients (double newA0, double newA1, double newA2, double newB0, double newB1, double newB2)
    {
        a0 = newA0;
        // Divides by newA0, not the stored a0, so the order of these assignments does not matter.
        a1 = newA1 / newA0;
        a2 = newA2 / newA0;
        b1 = newB1 / newA0;
        b2 = newB2 / newA0;
        b0 = newB0 / newA0;
    }

    void BiquadCoefficients::placeOnePole (Complex pole, Complex zero)
    {
        assignCoefficients (1, -pole.real(), 0, -zero.real(), 1, 0);
    }

    void BiquadCoefficients::placeTwoPoles (Complex pole1, Complex zero1, Complex pole2, Complex zero2)
    {
        double newA1, newA2, newB1, newB2;

        // A real pole1 is multiplied out with pole2 as two real roots. Otherwise (z - p)(z - p*) =
        // z² - 2Re(p)z + |p|², so p = 0.5+0.5i gives newA1 = -1 and newA2 = 0.5.
        if (pole1.imag() == 0)
        {
            newA1 = -(pole1.real() + pole2.real());
            newA2 = pole1.real() * pole2.real();
        }
        else
        {
            newA1 = -2 * pole1.real();
            newA2 = pole1.real() * pole1.real() + pole1.imag() * pole1.imag();
        }

        if (zero1.imag() == 0)
        {
            newB1 = -(zero1.real() + zero2.real());
            newB2 = zero1.real() * zero2.real();
        }
        else
        {
            newB1 = -2 * zero1.real();
            newB2 = zero1.real() * zero1.real() + zero1.imag() * zero1.imag();
        }

        assignCoefficients (1, newA1, newA2, 1, newB1, newB2);
    }

    void BiquadCoefficients::scaleGain (double factor)
    {
        b0 *= factor;
        b1 *= factor;
        b2 *= factor;
    }

    void BiquadCoefficients::biquadFromPoleZeroPair (const PolesAndZeros& entry)
    {
        if (entry.poles[1] == Complex (0) && entry.zeros[1] == Complex (0))
            placeOnePole (entry.poles[0], entry.zeros[0]);
        else
            placeTwoPoles (entry.poles[0], entry.zeros[0], entry.poles[1], entry.zeros[1]);
    }

    void BiquadCoefficients::placePolarPoleZero (double gain, double poleRadius, double poleAngle, double zeroRadius, double zeroAngle)
    {
        // Each polar position stands for a conjugate pair, so its radius squared becomes the z^-2
        // term. The gain multiplies all three numerator terms.
        const Complex pole (poleRadius * std::cos (poleAngle), poleRadius * std::sin (poleAngle));
        const Complex zero (zeroRadius * std::cos (zeroAngle), zeroRadius * std::sin (zeroAngle));

        assignCoefficients (1,
                            -2 * pole.real(),
                            pole.real() * pole.real() + pole.imag() * pole.imag(),
                            gain,
                            -2 * zero.real() * gain,
                            (zero.real() * zero.real() + zero.imag() * zero.imag()) * gain);
    }

    void BiquadCoefficients::placeRealPoleZero (double gain, double pole, double zero)
    {
        assignCoefficients (1, -pole, 0, -zero * gain, gain, 0);
    }
} // namespace Dsp
