/*
 * Finds every root of a complex polynomial. Each root is located by Laguerre iteration on a
 * deflated copy of the coefficients, then refined against the untouched polynomial, and the roots
 * are sorted at the end. The coefficients stay in coef, work holds the shrinking quotient, and
 * root is filled from slot n-1 down to 0.
 */
#include "dsp/RootFinder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Dsp
{
    RootFinder::RootFinder (int cap)
        : capacity (std::max (0, cap)),
          coef ((size_t) capacity + 1),
          work ((size_t) capacity + 1),
          root ((size_t) std::max (1, capacity))
    {
    }

    void laguerreRoot (int m, const Complex* a, Complex& x, int& iterations)
    {
        constexpr double epsilon = 2.220446049250313e-16;
        constexpr int stepsPerBreak = 10;
        constexpr int maxIterations = 80;
        // Fractional steps taken every tenth iteration to break limit cycles.
        static constexpr double fraction[] = { 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0 };

        for (int i = 1; i <= maxIterations; ++i)
        {
            iterations = i;

            Complex b = a[m], d = 0, f = 0;
            double err = std::abs (b);
            const double absX = std::abs (x);

            // Horner's scheme gives p(x) in b, p'(x) in d and half of p''(x) in f, while err
            // collects a rounding bound on b.
            for (int k = m - 1; k >= 0; --k)
            {
                f = x * f + d;
                d = x * d + b;
                b = x * b + a[k];
                err = std::abs (b) + absX * err;
            }

            // Converged once |p(x)| lies within the rounding of its own evaluation.
            if (std::abs (b) <= err * epsilon)
                return;

            const Complex g = d / b;
            const Complex g2 = g * g;
            const Complex h = g2 - 2.0 * f / b;
            const Complex sq = std::sqrt ((double) (m - 1) * ((double) m * h - g2));
            Complex gp = g + sq;
            const Complex gm = g - sq;
            const double absP = std::abs (gp), absM = std::abs (gm);
            if (absP < absM)
                gp = gm;

            // If both denominators vanish, the step has length 1 + |x| and a direction that turns
            // with the iteration count.
            const Complex dx = std::max (absP, absM) > 0
                                   ? (double) m / gp
                                   : (1 + absX) * Complex (std::cos ((double) i), std::sin ((double) i));
            const Complex x1 = x - dx;

            if (x1 == x)
                return;

            // Every tenth step is shortened: iteration 10 moves half the step, and iteration 80
            // the whole step (fraction[7]).
            if (i % stepsPerBreak != 0)
                x = x1;
            else
                x -= fraction[i / stepsPerBreak - 1] * dx;
        }

        throw std::logic_error ("laguerre failed");
    }

    void RootFinder::findPolynomialRoots (int n)
    {
        if (n > capacity)
            throw std::logic_error ("polynomial degree exceeds the root finder's capacity");

        for (int j = 0; j <= n; ++j)
            work[(size_t) j] = coef[(size_t) j];

        int iterations = 0;

        for (int j = n - 1; j >= 0; --j)
        {
            Complex x = 0;
            laguerreRoot (j + 1, work.data(), x, iterations);

            // An imaginary part that is negligible against the real part is dropped, so real roots
            // stay exactly real.
            if (std::abs (x.imag()) <= 2e-30 * std::abs (x.real()))
                x = Complex (x.real(), 0);

            root[(size_t) j] = x;

            // Deflate by (s - x).
            Complex b = work[(size_t) j + 1];
            // Synthetic division: for s^2 - 1 with x = 1, work [-1, 0, 1] becomes [1, 1], which is
            // s + 1, and b ends as the remainder 0.
            for (int k = j; k >= 0; --k)
            {
                const Complex c = work[(size_t) k];
                work[(size_t) k] = b;
                b = x * b + c;
            }
        }

        // Polishing uses coef, which deflation never changes.
        for (int j = 0; j < n; ++j)
            laguerreRoot (n, coef.data(), root[(size_t) j], iterations);

        sortRootsByImaginary (root.data(), n);
    }

    void sortRootsByImaginary (Complex* roots, int count)
    {
        for (int j = 1; j < count; ++j)
        {
            const Complex x = roots[j];
            int i = j - 1;
            // Strict < keeps roots with equal imaginary parts in order; imaginary parts -1, 1, 0
            // end as 1, 0, -1.
            while (i >= 0 && roots[i].imag() < x.imag())
            {
                roots[i + 1] = roots[i];
                --i;
            }
            roots[i + 1] = x;
        }
    }
} // namespace Dsp
