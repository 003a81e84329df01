#pragma once

// Double-precision models of the equaliser's formulas, written independently of the program's
// code, to measure it against.

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace eqref
{
    constexpr double pi = 3.14159265358979323846;

    // Crossover j (and band j's label frequency), in single precision as the formula is stated.
    inline float crossover (int j)
    {
        const float mel = (float) j / 31.0f * 3785.165f + 31.748415f;
        return (std::pow (10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
    }

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1 = 0, s2 = 0;

        double process (double x)
        {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        // The same recursion in single precision, as a plain float filter computes it.
        float processFloat (float x)
        {
            const float y = (float) b0 * x + (float) s1;
            s1 = (float) ((float) b1 * x - (float) a1 * y + (float) s2);
            s2 = (float) ((float) b2 * x - (float) a2 * y);
            return y;
        }

        std::complex<double> response (double hz, double sampleRate) const
        {
            const auto z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate);
            return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
        }
    };

    inline Biquad lowPass (double f, double sr, double q)
    {
        const double n = 1.0 / std::tan (pi * f / sr), c1 = 1.0 / (1.0 + n / q + n * n);
        return { c1, 2 * c1, c1, 2 * c1 * (1 - n * n), c1 * (1 - n / q + n * n) };
    }

    inline Biquad highPass (double f, double sr, double q)
    {
        const double n = std::tan (pi * f / sr), c1 = 1.0 / (1.0 + n / q + n * n);
        return { c1, -2 * c1, c1, 2 * c1 * (n * n - 1), c1 * (1 - n / q + n * n) };
    }

    // A linear ramp with the equaliser's rules: a new target restarts a ramp of `length` samples
    // from the current value; skipping past the end lands on the target.
    struct Ramp
    {
        double current = 0, target = 0, step = 0;
        int countdown = 0, length = 0;

        void setTarget (double g)
        {
            if (g == target)
                return;
            if (length <= 0)
            {
                current = target = g;
                countdown = 0;
                return;
            }
            target = g;
            countdown = length;
            step = (target - current) / countdown;
        }

        void skip (int n)
        {
            if (n >= countdown)
            {
                current = target;
                countdown = 0;
            }
            else
            {
                current += step * n;
                countdown -= n;
            }
        }

        void restart (int newLength)
        {
            length = newLength;
            current = target;
            countdown = 0;
        }
    };

    // The 31-band crossover sum on two channels. Crossovers at or above 0.49 x rate are left out:
    // the band below extends to the top and the bands above are silent.
    struct Equaliser
    {
        int sampleRate = 0;
        std::array<Biquad, 31> lp[2], hp[2];
        std::array<bool, 31> hasLp {}, hasHp {}, silent {};
        std::array<Ramp, 31> gains;
        std::array<double, 31> targets {};
        bool floatArithmetic = false; // run the filters in single precision

        // With `floatCoefficients` every coefficient is rounded to single precision, as a float
        // filter stores it; the arithmetic stays in double.
        void design (int sr, double q, bool floatCoefficients = false)
        {
            sampleRate = sr;
            q = std::min (20.0, std::max (0.01, q));
            for (int k = 0; k < 31; ++k)
            {
                hasLp[k] = k < 30 && crossover (k) < 0.49 * sr;
                hasHp[k] = k > 0 && crossover (k - 1) < 0.49 * sr;
                silent[k] = k > 0 && ! hasHp[k];
                for (int c = 0; c < 2; ++c)
                {
                    Biquad l = hasLp[k] ? lowPass (crossover (k), sr, q) : Biquad {};
                    Biquad h = hasHp[k] ? highPass (crossover (k - 1), sr, q) : Biquad {};
                    if (floatCoefficients)
                        for (Biquad* b : { &l, &h })
                        {
                            // Feedback rounded to single precision, the numerator scaled so that
                            // the pass band (DC for a low-pass, Nyquist for a high-pass) keeps
                            // unit gain.
                            b->a1 = (double) (float) b->a1;
                            b->a2 = (double) (float) b->a2;
                            const double sign = b->b1 > 0 ? 1.0 : -1.0;
                            const double c = (1.0 + sign * b->a1 + b->a2) / 4.0;
                            b->b0 = c;
                            b->b1 = 2.0 * sign * c;
                            b->b2 = c;
                        }
                    l.s1 = lp[c][k].s1; l.s2 = lp[c][k].s2;
                    h.s1 = hp[c][k].s1; h.s2 = hp[c][k].s2;
                    lp[c][k] = l;
                    hp[c][k] = h;
                }
            }
            for (auto& g : gains)
                g.restart ((int) std::floor (sr * 0.01));
        }

        // Processes one block of two channels; input in `x`, output added into nothing: returned.
        void process (const float* const* x, double* const* y, int n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    y[c][i] = 0;

            for (int k = 0; k < 31; ++k)
            {
                gains[k].setTarget (targets[k]);
                const double start = gains[k].current;
                gains[k].skip (n);
                const double end = gains[k].current;
                if ((start == 0 && end == 0) || silent[k])
                    continue;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        double v = x[c][i];
                        if (floatArithmetic)
                        {
                            float f = x[c][i];
                            if (hasLp[k])
                                f = lp[c][k].processFloat (f);
                            if (hasHp[k])
                                f = hp[c][k].processFloat (f);
                            v = f;
                        }
                        else
                        {
                            if (hasLp[k])
                                v = lp[c][k].process (v);
                            if (hasHp[k])
                                v = hp[c][k].process (v);
                        }
                        y[c][i] += (start + (end - start) * i / n) * v;
                    }
            }
        }

        // Steady-state response of one channel at `hz`, with the current targets.
        std::complex<double> response (double hz) const
        {
            std::complex<double> sum = 0;
            for (int k = 0; k < 31; ++k)
            {
                if (silent[k])
                    continue;
                std::complex<double> h = targets[k];
                if (hasLp[k])
                    h *= lp[0][k].response (hz, sampleRate);
                if (hasHp[k])
                    h *= hp[0][k].response (hz, sampleRate);
                sum += h;
            }
            return sum;
        }
    };

    inline double decibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace eqref
