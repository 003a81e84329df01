/*
 * Builds the elliptic low-pass analog prototype. ellipticK and ellipticSn give the integral and
 * series that place the transmission zeros, and EllipticWork holds the scratch arrays for building
 * polynomials from roots and for Bairstow factoring. designEllipticLowPass forms f(z)^2 and q(z)
 * and adds them into the characteristic polynomial. It then splits that polynomial into quadratics
 * and turns each into a conjugate pole pair with its zero, plus one real pole when a linear factor
 * remains.
 */
#include "dsp/Elliptic.h"
#include "dsp/MathConstants.h"

#include "dsp/AnalogPrototype.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Dsp
{
    double ellipticK (double k)
    {
        // Arithmetic-geometric mean of sqrt(1 - k^2) and 1. With k = 0 both start at 1, the first
        // half-difference 0 is not below the starting 0, and the result is pi / 2.
        double a = std::sqrt (1 - k * k);
        double c = 1;
        double previous = 1 - a;

        // The half-difference of the means shrinks until rounding stops it.
        for (int i = 0; i < 100; ++i)
        {
            const double g = std::sqrt (a * c);
            const double e = (c - a) / 2;
            c = (a + c) / 2;
            // c is averaged before this test, so the stopping step still refines the mean; 100
            // steps bound the loop.
            if (! (e < previous))
                break;
            a = g;
            previous = e;
        }
        return pi / (2 * c);
    }

    double ellipticSn (double u, double K, double Kprime)
    {
        // The series stops when q^(j + 1/2) drops below 1e-7 (that term is still added), or on a
        // NaN power, or after 1000 terms.
        const double q = std::exp (-pi * Kprime / K);
        const double v = u * pi / (2 * K);

        double sum = 0;
        for (int j = 0; j < 1000; ++j)
        {
            const double power = std::pow (q, j + 0.5);
            sum += std::sin ((2 * j + 1) * v) * power / (1 - std::pow (q, 2 * j + 1));
            if (! (power >= 1e-7))
                break;
        }
        return sum;
    }

    namespace
    {
        // The work arrays of one elliptic design; indices follow the classical formulation, some
        // from 1.
        struct EllipticWork
        {
            explicit EllipticWork (int n)
            {
                // Every array gets the same length, 2n + 4, so f2 and q have room up to index 2n;
                // n = 3 gives 10 zeroed entries.
                const auto size = (size_t) (2 * n + 4);
                for (auto* v : { &z1, &s1, &b1, &a1, &c1, &f2, &q, &pf, &qf })
                    v->assign (size, 0.0);
            }

            // b1 = coefficients, lowest power first, of the product of (z + s1[i]) for i = 1..count.
            void polynomialProduct (int count)
            {
                // Starts from z + s1[1] and multiplies in one factor per step, using a1 as
                // scratch, so a1 is overwritten. With s1[1] = 1, s1[2] = 2 and count 2: b1 = {1,
                // 1}, a1 = {2, 3}, then b1 = {2, 3, 1}.
                b1[0] = s1[1];
                b1[1] = 1;
                for (int j = 2; j <= count; ++j)
                {
                    a1[0] = s1[(size_t) j] * b1[0];
                    for (int i = 1; i <= j - 1; ++i)
                        a1[(size_t) i] = b1[(size_t) i - 1] + s1[(size_t) j] * b1[(size_t) i];
                    for (int i = 0; i < j; ++i)
                        b1[(size_t) i] = a1[(size_t) i];
                    b1[(size_t) j] = 1;
                }
            }

            // Factors the degree-t polynomial in a1 (a1[0] leading) into quadratics z^2 + pf z + qf
            // and returns the negated constant of a remaining linear factor (0 when none).
            double bairstowFactors (int t)
            {
                // The polynomial is first divided by its leading coefficient. Each quadratic comes
                // from Newton steps on (p0, q0), starting at (0, 0), until |dp + dq| < 1e-6. A
                // zero determinant x4 becomes 0.001, and running out of steps throws
                // std::logic_error.
                constexpr int maxIterations = 1000;

                for (int i = 1; i <= t; ++i)
                    a1[(size_t) i] /= a1[0];
                a1[0] = b1[0] = c1[0] = 1;

                int factor = 0;
                while (t > 2)
                {
                    double p0 = 0, q0 = 0;
                    bool converged = false;

                    for (int iteration = 0; iteration < maxIterations && ! converged; ++iteration)
                    {
                        b1[1] = a1[1] - p0;
                        c1[1] = b1[1] - p0;
                        for (int i = 2; i <= t; ++i)
                            b1[(size_t) i] = a1[(size_t) i] - p0 * b1[(size_t) i - 1] - q0 * b1[(size_t) i - 2];
                        for (int i = 2; i <= t - 1; ++i)
                            c1[(size_t) i] = b1[(size_t) i] - p0 * c1[(size_t) i - 1] - q0 * c1[(size_t) i - 2];

                        const auto T = (size_t) t;
                        double x4 = c1[T - 2] * c1[T - 2] + c1[T - 3] * (b1[T - 1] - c1[T - 1]);
                        if (x4 == 0)
                            x4 = 0.001;

                        const double dp = (b1[T - 1] * c1[T - 2] - b1[T] * c1[T - 3]) / x4;
                        const double dq = (b1[T] * c1[T - 2] - b1[T - 1] * (c1[T - 1] - b1[T - 1])) / x4;
                        p0 += dp;
                        q0 += dq;
                        converged = std::abs (dp + dq) < 1e-6;
                    }

                    if (! converged)
                        throw std::logic_error ("bairstow failed");

                    ++factor;
                    pf[(size_t) factor] = p0;
                    qf[(size_t) factor] = q0;

                    // Deflation: t drops by 2 and the first t coefficients become the quotient by
                    // z^2 + p0 z + q0. Factors are stored from index 1.
                    a1[1] -= p0;
                    t -= 2;
                    for (int i = 2; i <= t; ++i)
                        a1[(size_t) i] -= p0 * a1[(size_t) i - 1] + q0 * a1[(size_t) i - 2];
                }

                if (t == 2)
                {
                    ++factor;
                    pf[(size_t) factor] = a1[1];
                    qf[(size_t) factor] = a1[2];
                }
                // A remainder of degree 2 is itself the last factor. Degree 1 means z + a1[1],
                // whose root -a1[1] is returned.
                return t == 1 ? -a1[1] : 0.0;
            }

            std::vector<double> z1, s1, b1, a1, c1, f2, q, pf, qf;
        };
    } // namespace

    void AnalogPrototype::designEllipticLowPass (int n, double rippleDb, double rollOff)
    {
        // The negated test also rejects NaN.
        if (! (rippleDb > 0))
            throw std::invalid_argument ("ripple must be above 0 dB");
        if (! std::isfinite (rollOff))
            throw std::invalid_argument ("roll-off must be finite");

        if (beginDesign (Design::ellipticLowPass, n, rippleDb, rollOff))
            return;

        // m always equals n and em is its even part: n = 5 gives nodd 1, nh 2, m 5, em 4.
        const int nodd = n % 2;
        const int nh = n / 2;
        const int m = nodd + 2 * nh;
        const int em = 2 * (m / 2);

        EllipticWork work (n);
        auto& z1 = work.z1;
        auto& s1 = work.s1;
        auto& b1 = work.b1;
        auto& a1 = work.a1;
        auto& f2 = work.f2;
        auto& q = work.q;

        // Zero frequencies from the selectivity xi.
        const double e2 = std::pow (10.0, rippleDb / 10) - 1;
        const double xi = 5 * std::exp (rollOff - 1) + 1;
        const double K = ellipticK (1 / xi);
        const double Kprime = ellipticK (std::sqrt (1 - 1 / (xi * xi)));

        std::vector<double> zeroFrequency ((size_t) nh + 1);
        // Odd orders sample u at 2K/n, 4K/n, ...; even orders at K/n, 3K/n, .... The infinite last
        // entry is never read by the z1 loop.
        const int c0 = nodd != 0 ? 2 : 1;
        for (int i = 0; i < nh; ++i)
        {
            const double u = (c0 + 2 * i) * K / n;
            zeroFrequency[(size_t) i] = 1 / (2 * pi / K * ellipticSn (u, K, Kprime));
        }
        zeroFrequency[(size_t) nh] = std::numeric_limits<double>::infinity();

        // z1 takes the zeros in reverse order, with z1[1] from the last finite one.
        for (int i = 1; i <= nh; ++i)
        {
            const double x = zeroFrequency[(size_t) (nh - i)];
            z1[(size_t) i] = std::sqrt (1 - 1 / (x * x));
        }

        const double e = std::sqrt (e2);

        // f(z)^2
        if (nodd == 1)
            s1[1] = 1;
        // Each z1 value fills two slots, so every factor appears squared. a1 then keeps the even
        // coefficients times e, and f2 is their self-convolution weighted by powers of ten.
        for (int i = nodd + 1; i <= nodd + nh; ++i)
            s1[(size_t) i] = s1[(size_t) (i + nh)] = z1[(size_t) (i - nodd)];
        work.polynomialProduct (nodd + 2 * nh);
        for (int i = 0; i <= em; i += 2)
            a1[(size_t) i] = e * b1[(size_t) i];
        for (int i = 0; i <= 2 * em; i += 2)
        {
            const int ji = i > em ? i - em : 0;
            const int jf = i > em ? em : i;
            double sum = 0;
            for (int j = ji; j <= jf; j += 2)
                sum += a1[(size_t) j] * a1[(size_t) (i - j)] * std::pow (10.0, m - i / 2);
            f2[(size_t) i] = sum;
        }

        // q(z)
        for (int i = 1; i <= nodd; ++i)
            s1[(size_t) i] = -10;
        for (int i = nodd + 1; i <= nodd + nh; ++i)
            s1[(size_t) i] = -10 * z1[(size_t) (i - nodd)] * z1[(size_t) (i - nodd)];
        for (int i = nodd + nh + 1; i <= nodd + 2 * nh; ++i)
            s1[(size_t) i] = s1[(size_t) (i - nh)];
        work.polynomialProduct (m);
        const double d = nodd == 1 ? -1 : 1;
        for (int i = 0; i <= 2 * m; i += 2)
            q[(size_t) i] = d * b1[(size_t) (i / 2)];

        // The characteristic polynomial, leading coefficient first, and its quadratic factors.
        if (em < m)
            f2[(size_t) (2 * m)] = 0;
        // The index reversal puts the highest coefficient, from i = 2m, in a1[0], the order
        // bairstowFactors expects.
        for (int i = 0; i <= 2 * m; i += 2)
            a1[(size_t) (m - i / 2)] = q[(size_t) i] + f2[(size_t) i];

        const double a0 = work.bairstowFactors (m);

        const double fb = 1 / (2 * pi);
        // Divides each factor's coefficients by 10 and 100, then derives the pair's natural
        // frequency zw and quality zq. The abs calls keep the square roots real.
        for (int r = 1; r <= em / 2; ++r)
        {
            const double p = work.pf[(size_t) r] / 10;
            const double w = work.qf[(size_t) r] / 100;
            const double dd = 1 + p + w;
            const double b = (1 + p / 2) * fb * fb / dd;
            const double zf = fb / std::pow (dd, 0.25);
            const double zq = 1 / std::sqrt (std::abs (2 * (1 - b / (zf * zf))));
            const double zw = 2 * pi * zf;

            addConjugatePairs (Complex (-zw / (2 * zq), std::sqrt (std::abs (zw * zw / (zq * zq) - 4 * zw * zw)) / 2),
                               Complex (0, zeroFrequency[(size_t) (r - 1)]));
        }

        // a0 is 0 for even m, so only odd orders get the real pole, with its zero at infinity.
        if (a0 != 0)
            add (Complex (-2 * pi * std::sqrt (fb * fb / (0.1 * a0 - 1))), infinity());

        // Gain at DC is 1 for odd orders and 10^(-rippleDb/20) for even ones, about 0.891 at 1 dB.
        setNormal (0, nodd != 0 ? 1.0 : std::pow (10.0, -rippleDb / 20));
        finishDesign (Design::ellipticLowPass, n, rippleDb, rollOff);
    }
} // namespace Dsp
