/*
 * Builds normalised analog low-pass and low-shelf prototypes as poles and zeros in the inherited
 * PoleZeroLayout. Each design method, apart from the shared Chebyshev shelf routine, first runs
 * beginDesign, which returns early when the same design, order and arguments were the last ones
 * finished, and otherwise checks the order and clears the layout. The method then places its roots
 * and calls finishDesign. finishDesign throws and clears the layout if a pole is not strictly in
 * the left half plane or a root is not usable, and only then remembers the arguments. Bessel and
 * Legendre designs take their roots from a caller-supplied RootFinder.
 */
#include "dsp/AnalogPrototype.h"
#include "dsp/MathConstants.h"

#include <cmath>
#include <stdexcept>

namespace Dsp
{
    namespace
    {
        constexpr double ln10 = 2.302585092994046;

        // The test is !(db > 0) because a NaN compares false either way, so this form rejects NaN
        // along with zero and negative values.
        void requireAboveZero (double db, const char* message)
        {
            // Written so that a NaN fails as well.
            if (! (db > 0))
                throw std::invalid_argument (message);
        }

        constexpr const char* badRipple = "ripple must be above 0 dB";
        constexpr const char* badStopBand = "stop-band attenuation must be above 0 dB";
    } // namespace

    AnalogPrototype::AnalogPrototype (int maxOrder)
        : PoleZeroLayout (maxOrder)
    {
    }

    // Arguments are compared with ==, so a NaN argument never matches and its design is recomputed
    // on every call. A throw from the order check leaves the previous design and its memory
    // untouched.
    bool AnalogPrototype::beginDesign (Design design, int order, double arg1, double arg2)
    {
        if (design == remembered && order == rememberedOrder && arg1 == rememberedArg1 && arg2 == rememberedArg2)
            return true;

        if (order < 1 || order > getCapacity())
            throw std::invalid_argument ("filter order out of range");

        // The design is forgotten before the layout is cleared, so a throw later in the
        // construction leaves nothing remembered and the next identical call recomputes instead of
        // returning an empty layout.
        remembered = Design::none;
        rememberedOrder = -1;
        clear();
        return false;
    }

    void AnalogPrototype::finishDesign (Design design, int order, double arg1, double arg2)
    {
        // At the edges of their range some constructions run out of precision (an elliptic design
        // of high order and extreme selectivity puts poles on the imaginary axis). Report that as
        // a failed design rather than hand on an unstable filter, or one whose zeros are not
        // numbers; a zero exactly at infinity is what a low pass means.
        auto isUsableZero = [] (Complex z) {
            return isInfinite (z) || (std::isfinite (z.real()) && std::isfinite (z.imag()));
        };

        // Only poles[0] of each entry is tested for a negative real part and finiteness; each zero
        // must be finite or exactly at infinity.
        for (int i = 0; i < getNumEntries(); ++i)
        {
            const auto& entry = (*this)[i];
            const Complex pole = entry.poles[0];
            if (! (pole.real() < 0) || ! std::isfinite (pole.imag()) || ! std::isfinite (pole.real())
                || ! isUsableZero (entry.zeros[0]) || ! isUsableZero (entry.zeros[1]))
            {
                clear();
                throw std::logic_error ("filter design is numerically unstable");
            }
        }

        remembered = design;
        rememberedOrder = order;
        rememberedArg1 = arg1;
        rememberedArg2 = arg2;
    }

    //==============================================================================================
    void AnalogPrototype::designButterworthLowPass (int n)
    {
        if (beginDesign (Design::butterworthLowPass, n))
            return;

        setNormal (0, 1);
        for (int i = 0; i < n / 2; ++i)
        {
            // Angles start at pi/2 + pi/(2n) and step by pi/n, putting the poles on the unit
            // circle in the left half plane. For n = 3, i = 0 gives t = 2pi/3 and the pole -0.5 +
            // 0.866j, and the odd order adds the real pole at -1.
            const double t = (2 * i + 1) * pi / (2 * n) + pi / 2;
            addConjugatePairs (Complex (std::cos (t), std::sin (t)), infinity());
        }
        if (n % 2 != 0)
            add (Complex (-1), infinity());

        finishDesign (Design::butterworthLowPass, n);
    }

    void AnalogPrototype::designButterworthLowShelf (int n, double gainDb)
    {
        if (beginDesign (Design::butterworthLowShelf, n, gainDb))
            return;

        setNormal (pi, 1);
        // g is the 2n-th root of the linear gain. Poles sit at radius 1/g and zeros at radius g on
        // the same angles, so each pole with its zero contributes g squared, and the n poles
        // multiply to g^(2n) = 10^(gainDb/20). For n = 2, t1 = 5pi/4 puts the roots in the third
        // quadrant.
        const double g = std::pow (std::pow (10.0, gainDb / 20), 1.0 / (2 * n));
        for (int i = 0; i < n / 2; ++i)
        {
            const double t = (0.5 - (2.0 * i + 1) / (2.0 * n)) * pi;
            const double t1 = std::fmod (t + pi, 2 * pi);
            addConjugatePairs (Complex (std::cos (t1) / g, std::sin (t1) / g), Complex (g * std::cos (t1), g * std::sin (t1)));
        }
        if (n % 2 != 0)
            add (Complex (-1 / g), Complex (-g));

        finishDesign (Design::butterworthLowShelf, n, gainDb);
    }

    //==============================================================================================
    void AnalogPrototype::designChebyshevILowPass (int n, double rippleDb)
    {
        requireAboveZero (rippleDb, badRipple);
        if (beginDesign (Design::chebyshevILowPass, n, rippleDb))
            return;

        // 1 / exp (-r ln10 / 10) is 10^(r/10), so eps = sqrt (10^(r/10) - 1) and y = asinh
        // (1/eps). For a 1 dB ripple, eps is about 0.509 and the even-order normal gain below is
        // about 0.891.
        const double eps = std::sqrt (1 / std::exp (-rippleDb * 0.1 * ln10) - 1);
        const double y = std::log (std::sqrt (1 / (eps * eps) + 1) + 1 / eps);
        const double sh = std::sinh (y / n);
        const double ch = std::cosh (y / n);

        for (int i = 0; i < n / 2; ++i)
        {
            const double t = (2 * i + 1 - n) * pi / (2 * n);
            addConjugatePairs (Complex (-sh * std::cos (t), ch * std::sin (t)), infinity());
        }
        if (n % 2 != 0)
            add (Complex (-sh), infinity());

        // An even order starts the pass band at the bottom of its ripple.
        setNormal (0, n % 2 != 0 ? 1.0 : std::pow (10.0, -rippleDb / 20));

        finishDesign (Design::chebyshevILowPass, n, rippleDb);
    }

    void AnalogPrototype::designChebyshevShelf (int n, double gainDb, double rippleDb)
    {
        setNormal (pi, 1);

        // Negating the gain makes a boost give g < 0 and gh below 1; a 6 dB boost gives gh of
        // about 0.501.
        const double g = -gainDb;
        const double gh = std::pow (10.0, g / 20);

        // A shelf of no gain, or of a gain too small to move the linear gain off 1, is flat: poles
        // on top of the zeros (the formula below would divide by an epsilon of 0).
        if (gainDb == 0 || gh == 1)
        {
            // For example, gainDb = 1e-20 rounds gh to exactly 1 in double precision and takes
            // this branch.
            for (int i = 0; i < n / 2; ++i)
            {
                const double t = (2 * i + 1) * pi / (2 * n);
                const Complex root (-std::sin (t), std::cos (t));
                addConjugatePairs (root, root);
            }
            if (n % 2 != 0)
                add (Complex (-1), Complex (-1));
            return;
        }

        // r is the ripple clipped to the size of the gain and given the sign of g. With a 6 dB
        // gain and a 1 dB ripple, g = -6, r = -1 and gb = 10^(-5/20), about 0.562.
        double r = std::abs (gainDb) < rippleDb ? std::abs (gainDb) : rippleDb;
        if (g < 0)
            r = -r;

        // When the ripple takes the whole gain (Gb = 1) epsilon is the distance of Gh from 1. For
        // a boost Gh lies below 1, and a negative epsilon would put the poles next to the
        // imaginary axis and the shelf tens of decibels off its gain.
        const double gb = std::pow (10.0, (g - r) / 20);
        // Continuing that example, (0.251 - 0.316) / (0.316 - 1) is a ratio of two negatives, so
        // eps = sqrt (0.095), about 0.308. A ripple of 6 dB or more makes r = g and gb exactly 1,
        // and the fallback gives eps = |0.501 - 1|, about 0.499.
        const double eps = gb != 1 ? std::sqrt ((gh * gh - gb * gb) / (gb * gb - 1)) : std::abs (gh - 1);

        const double u = std::log (std::pow (gb * std::sqrt (1 + 1 / (eps * eps)) + gh / eps, 1.0 / n));
        const double v = std::log (std::pow (1 / eps + std::sqrt (1 + 1 / (eps * eps)), 1.0 / n));
        const double sinhU = std::sinh (u), coshU = std::cosh (u);
        const double sinhV = std::sinh (v), coshV = std::cosh (v);

        for (int i = 0; i < n / 2; ++i)
        {
            const double t = (2 * i + 1) * pi / (2 * n);
            addConjugatePairs (Complex (-std::sin (t) * sinhU, std::cos (t) * coshU),
                               Complex (-std::sin (t) * sinhV, std::cos (t) * coshV));
        }
        if (n % 2 != 0)
            add (Complex (-sinhU), Complex (-sinhV));
    }

    void AnalogPrototype::designChebyshevILowShelf (int n, double gainDb, double rippleDb)
    {
        requireAboveZero (rippleDb, badRipple);
        if (beginDesign (Design::chebyshevILowShelf, n, gainDb, rippleDb))
            return;

        designChebyshevShelf (n, gainDb, rippleDb);
        finishDesign (Design::chebyshevILowShelf, n, gainDb, rippleDb);
    }

    void AnalogPrototype::designChebyshevIILowPass (int n, double stopBandDb)
    {
        requireAboveZero (stopBandDb, badStopBand);
        if (beginDesign (Design::chebyshevIILowPass, n, stopBandDb))
            return;

        setNormal (0, 1);
        // For a stop band of 40 dB, eps is about 0.01 and y = asinh (100) is about 5.30.
        const double eps = 1 / std::sqrt (std::pow (10.0, 0.1 * stopBandDb) - 1);
        const double y = std::log (std::sqrt (1 / (eps * eps) + 1) + 1 / eps);
        const double sh = std::sinh (y / n);
        const double ch = std::cosh (y / n);
        const double m = pi / (2 * n);

        for (int i = 0; i < n / 2; ++i)
        {
            const int k = 2 * i + 1;
            const double t = (k - n) * m;
            const Complex c (-sh * std::cos (t), ch * std::sin (t));
            const double magnitudeSquared = std::norm (c);
            addConjugatePairs (c / magnitudeSquared, Complex (0, 1 / std::cos (k * m)));
        }
        if (n % 2 != 0)
            add (Complex (-1 / sh), infinity());

        finishDesign (Design::chebyshevIILowPass, n, stopBandDb);
    }

    void AnalogPrototype::designChebyshevIILowShelf (int n, double gainDb, double stopBandDb)
    {
        requireAboveZero (stopBandDb, badStopBand);
        if (beginDesign (Design::chebyshevIILowShelf, n, gainDb, stopBandDb))
            return;

        designChebyshevShelf (n, gainDb, stopBandDb);
        finishDesign (Design::chebyshevIILowShelf, n, gainDb, stopBandDb);
    }

    //==============================================================================================
    double factorial (int k)
    {
        double result = 1;
        for (int i = 2; i <= k; ++i)
            result *= i;
        return result;
    }

    double reverseBesselCoefficient (int k, int n)
    {
        // This is the s^k coefficient of the reverse Bessel polynomial; for n = 2, k = 0, 1 and 2
        // give 3, 3 and 1, the polynomial s^2 + 3s + 3.
        return factorial (2 * n - k) / (std::pow (2.0, n - k) * factorial (k) * factorial (n - k));
    }

    void AnalogPrototype::designFromRoots (int n, const Complex* poles, const Complex* zeros)
    {
        // Without zeros, every zero sits at infinity; poles[0..n/2) pair with their conjugates,
        // and for an odd order poles[n/2] is the real pole.
        if (zeros == nullptr)
        {
            for (int i = 0; i < n / 2; ++i)
                addConjugatePairs (poles[i], infinity());
            if (n % 2 != 0)
                add (poles[n / 2], infinity());
            return;
        }

        // The zeros (sorted by imaginary part, largest first) may hold more than one real root, so
        // taking zero i beside pole i could pair a real root with itself and lose its partner.
        // Pair them instead: each upper complex zero with its conjugate, the real ones two by two.
        int numUpper = 0;
        // The relative 1e-9 threshold treats a zero whose imaginary part is rounding noise as
        // real; the count stops at the first such zero or at n/2.
        while (numUpper < n / 2 && zeros[numUpper].imag() > 1e-9 * std::abs (zeros[numUpper]))
            ++numUpper;

        int nextReal = numUpper;
        for (int i = 0; i < n / 2; ++i)
        {
            if (i < numUpper)
            {
                addConjugatePairs (poles[i], zeros[i]);
            }
            else
            {
                // One entry holds pole i with real zero nextReal, and its conjugate pole with the
                // next real zero. For n = 2 with two real zeros, numUpper is 0 and the entry takes
                // zeros[0] and zeros[1], keeping only their real parts.
                add (poles[i], Complex (zeros[nextReal].real()), std::conj (poles[i]), Complex (zeros[nextReal + 1].real()));
                nextReal += 2;
            }
        }
        if (n % 2 != 0)
            add (poles[n / 2], Complex (zeros[nextReal].real()));
    }

    void AnalogPrototype::designBesselLowPass (int n, RootFinder& work)
    {
        // This check runs before the cache test, so an undersized work space throws even when the
        // design is remembered.
        if (work.getCapacity() < n)
            throw std::invalid_argument ("filter order exceeds the work space");

        if (beginDesign (Design::besselLowPass, n))
            return;

        setNormal (0, 1);
        for (int k = 0; k <= n; ++k)
            work.coefficients()[k] = reverseBesselCoefficient (k, n);
        work.findPolynomialRoots (n);

        designFromRoots (n, work.roots(), nullptr);
        finishDesign (Design::besselLowPass, n);
    }

    void AnalogPrototype::designBesselLowShelf (int n, double gainDb, RootFinder& work)
    {
        if (work.getCapacity() < n)
            throw std::invalid_argument ("filter order exceeds the work space");

        if (beginDesign (Design::besselLowShelf, n, gainDb))
            return;

        setNormal (pi, 1);
        const double gl = std::pow (10.0, gainDb / 20);

        RootFinder zeroFinder (n);
        for (int k = 0; k <= n; ++k)
        {
            const double c = reverseBesselCoefficient (k, n);
            work.coefficients()[k] = c;
            // c (gl - 1) + c is c gl, so the zero polynomial differs only in its constant term.
            // The response at s = 0 is therefore gl = 10^(gainDb/20), and the equal leading terms
            // make it tend to 1 at high frequencies.
            zeroFinder.coefficients()[k] = k == 0 ? c * (gl - 1) + c : c;
        }
        work.findPolynomialRoots (n);
        zeroFinder.findPolynomialRoots (n);

        designFromRoots (n, work.roots(), zeroFinder.roots());
        finishDesign (Design::besselLowShelf, n, gainDb);
    }

    //==============================================================================================
    std::vector<double> legendrePolynomial (int n)
    {
        std::vector<double> previous (1, 1.0); // P0
        if (n == 0)
            return previous;

        std::vector<double> current { 0.0, 1.0 }; // P1
        for (int i = 2; i <= n; ++i)
        {
            // This is Bonnet's recursion, i P_i = (2i - 1) x P_{i-1} - (i - 1) P_{i-2}, with
            // coefficients in ascending powers. For i = 2, next becomes { -1, 0, 3 }, then { -0.5,
            // 0, 1.5 } after the division.
            std::vector<double> next ((size_t) i + 1, 0.0);
            for (int j = 0; j < i; ++j)
                next[(size_t) j + 1] += (2 * i - 1) * current[(size_t) j];
            for (int j = 0; j < i - 1; ++j)
                next[(size_t) j] -= (i - 1) * previous[(size_t) j];
            for (auto& c : next)
                c /= i;
            previous = std::move (current);
            current = std::move (next);
        }
        return current;
    }

    std::vector<double> optimumLPolynomial (int n)
    {
        // For n = 3, k = 1 and the odd branch gives a = { 1/(2 sqrt 2), 3/(2 sqrt 2) }. For an
        // even order, only the a_i with the same parity as k are nonzero.
        const int k = (n - 1) / 2;
        const bool even = n % 2 == 0;

        std::vector<double> a ((size_t) k + 1, 0.0);
        if (! even)
        {
            for (int i = 0; i <= k; ++i)
                a[(size_t) i] = (2 * i + 1) / ((k + 1) * std::sqrt (2.0));
        }
        else
        {
            const double q = std::sqrt ((k + 1.0) * (k + 2.0));
            for (int i = (k % 2 != 0) ? 1 : 0; i <= k; i += 2)
                a[(size_t) i] = (2 * i + 1) / q;
        }

        // v(x) = sum a_i P_i(x)
        std::vector<double> v ((size_t) k + 1, 0.0);
        for (int i = 0; i <= k; ++i)
        {
            const auto p = legendrePolynomial (i);
            for (int j = 0; j <= i; ++j)
                v[(size_t) j] += a[(size_t) i] * p[(size_t) j];
        }

        // p(x) = v(x)^2, times (1 + x) for an even order; degree n - 1.
        std::vector<double> p ((size_t) n, 0.0);
        for (int i = 0; i <= k; ++i)
            for (int j = 0; j <= k; ++j)
                p[(size_t) (i + j)] += v[(size_t) i] * v[(size_t) j];
        if (even)
        {
            // This multiplies by (1 + x) in place from the top down, so each p[j - 1] is read
            // before it changes. For an even order, v^2 has degree n - 2, so p[n - 1] starts at 0.
            for (int j = n - 1; j >= 1; --j)
                p[(size_t) j] += p[(size_t) j - 1];
        }

        // Antiderivative with constant 0.
        std::vector<double> integral ((size_t) n + 1, 0.0);
        for (int j = 0; j < n; ++j)
            integral[(size_t) j + 1] = p[(size_t) j] / (j + 1);

        // L(y) = I(2y - 1) - I(-1), expanded in powers of y by Horner's scheme on polynomials.
        std::vector<double> w ((size_t) n + 1, 0.0);
        // Each pass multiplies w by (2y - 1) from the top coefficient down and then adds
        // integral[j]; after n + 1 passes, w holds I (2y - 1).
        for (int j = n; j >= 0; --j)
        {
            // w = w * (2y - 1) + integral[j]
            for (int i = n; i >= 1; --i)
                w[(size_t) i] = 2 * w[(size_t) i - 1] - w[(size_t) i];
            w[0] = -w[0] + integral[(size_t) j];
        }

        // The constant term of I (2y - 1) is I (-1), so zeroing it performs the subtraction.
        w[0] = 0; // I(2y - 1) - I(-1) vanishes at y = 0
        if (even)
            w[1] = 0; // zero up to rounding

        return w;
    }

    void AnalogPrototype::designLegendreLowPass (int n, LegendreWorkspace& work)
    {
        RootFinder& finder = work.roots;
        if (finder.getCapacity() < 2 * n)
            throw std::invalid_argument ("filter order exceeds the work space");

        if (beginDesign (Design::legendreLowPass, n))
            return;

        setNormal (0, 1);
        const auto w = optimumLPolynomial (n);

        Complex* c = finder.coefficients();
        for (int j = 0; j <= 2 * n; ++j)
            c[j] = 0;
        // This builds 1 + L(-s^2): y^j becomes (-s^2)^j, which gives the alternating signs on the
        // even powers and zero odd coefficients. The result has degree 2n, with roots in pairs s
        // and -s.
        c[0] = 1 + w[0];
        for (int j = 1; j <= n; ++j)
            c[2 * j] = (j % 2 != 0 ? -1.0 : 1.0) * w[(size_t) j];

        finder.findPolynomialRoots (2 * n);

        // The left-half-plane roots, in their order, then sorted.
        std::vector<Complex> left;
        left.reserve ((size_t) n);
        // Takes the first n roots with non-positive real part in the finder's order; a root on the
        // imaginary axis is taken here but later refused by finishDesign.
        for (int j = 0; j < 2 * n && (int) left.size() < n; ++j)
            if (finder.roots()[j].real() <= 0)
                left.push_back (finder.roots()[j]);
        if ((int) left.size() < n)
            throw std::logic_error ("legendre design found too few stable poles");
        sortRootsByImaginary (left.data(), n);

        designFromRoots (n, left.data(), nullptr);
        finishDesign (Design::legendreLowPass, n);
    }
} // namespace Dsp
