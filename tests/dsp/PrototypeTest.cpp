#include "dsp/AnalogPrototype.h"
#include "dsp/Elliptic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace PrototypeTestCases
{

using namespace Dsp;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Every pole of the prototype, the lower members of conjugate pairs included.
    std::vector<Complex> allPoles (const PoleZeroLayout& layout)
    {
        std::vector<Complex> poles;
        for (int i = 0; i < layout.getNumEntries(); ++i)
        {
            poles.push_back (layout[i].poles[0]);
            if (layout.getNumPoles() % 2 == 0 || i + 1 < layout.getNumEntries())
                poles.push_back (layout[i].poles[1]);
        }
        return poles;
    }

    Complex evaluate (const std::vector<double>& c, Complex s)
    {
        Complex sum = 0;
        for (size_t k = c.size(); k-- > 0;)
            sum = sum * s + c[k];
        return sum;
    }
} // namespace

TEST (PrototypeTest, Butterworth)
{
    AnalogPrototype p (10);
    p.designButterworthLowPass (2);
    ASSERT_EQ (p.getNumEntries(), 1);
    EXPECT_NEAR (std::abs (p[0].poles[0] - Complex (-std::sqrt (0.5), std::sqrt (0.5))), 0.0, 1e-12);
    EXPECT_EQ (p[0].poles[1], std::conj (p[0].poles[0]));
    EXPECT_TRUE (isInfinite (p[0].zeros[0]));

    p.designButterworthLowPass (3);
    ASSERT_EQ (p.getNumPoles(), 3);
    EXPECT_EQ (p[1].poles[0], Complex (-1));
    EXPECT_EQ (p[1].poles[1], Complex (0));

    // Poles of 1 / (1 + (-s^2)^n): on the unit circle, left half plane.
    for (int n = 1; n <= 9; ++n)
    {
        p.designButterworthLowPass (n);
        for (const auto& pole : allPoles (p))
        {
            EXPECT_NEAR (std::abs (pole), 1.0, 1e-12);
            EXPECT_LT (pole.real(), 0.0);
            EXPECT_NEAR (std::abs (1.0 + std::pow (-pole * pole, n)), 0.0, 1e-9);
        }
    }

    // A shelf of 0 dB is flat.
    p.designButterworthLowShelf (5, 0);
    for (int i = 0; i < p.getNumEntries(); ++i)
        EXPECT_NEAR (std::abs (p[i].poles[0] - p[i].zeros[0]), 0.0, 1e-15);
}

TEST (PrototypeTest, Chebyshev)
{
    AnalogPrototype p (10);
    p.designChebyshevILowPass (2, 3);
    EXPECT_NEAR (p.getNormalGain(), 0.70794578, 1e-8);
    EXPECT_EQ (p.getNormalW(), 0);
    p.designChebyshevILowPass (3, 3);
    EXPECT_EQ (p.getNormalGain(), 1.0);

    // Chebyshev II zeros at the reciprocals of the Chebyshev nodes.
    p.designChebyshevIILowPass (4, 40);
    ASSERT_EQ (p.getNumEntries(), 2);
    std::vector<double> zeros { p[0].zeros[0].imag(), p[1].zeros[0].imag() };
    std::sort (zeros.begin(), zeros.end());
    EXPECT_NEAR (zeros[0], 1 / std::cos (pi / 8), 1e-12);
    EXPECT_NEAR (zeros[1], 1 / std::cos (3 * pi / 8), 1e-12);
    EXPECT_EQ (p[0].zeros[0].real(), 0);
    EXPECT_EQ (p[0].zeros[1], std::conj (p[0].zeros[0]));

    // A shelf whose gain is below the ripple uses the gain as ripple.
    AnalogPrototype a (10), b (10);
    a.designChebyshevILowShelf (4, 2, 3);
    b.designChebyshevILowShelf (4, 2, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (a[i].poles[0], b[i].poles[0]);
        EXPECT_EQ (a[i].zeros[0], b[i].zeros[0]);
    }
    EXPECT_EQ (a.getNormalW(), pi);

    // 0 dB shelves are flat rather than full of NaNs.
    for (int n : { 3, 4 })
    {
        a.designChebyshevILowShelf (n, 0, 1);
        b.designChebyshevIILowShelf (n, 0, 40);
        for (int i = 0; i < a.getNumEntries(); ++i)
        {
            EXPECT_TRUE (std::isfinite (a[i].poles[0].real()));
            EXPECT_EQ (a[i].poles[0], a[i].zeros[0]);
            EXPECT_EQ (b[i].poles[0], b[i].zeros[0]);
        }
    }
}

TEST (PrototypeTest, ZeroDecibelRippleOrAttenuationIsRejected)
{
    AnalogPrototype p (10);
    p.designButterworthLowPass (4);
    const Complex before = p[1].poles[0];

    EXPECT_THROW (p.designChebyshevILowPass (4, 0), std::invalid_argument);
    EXPECT_THROW (p.designChebyshevILowPass (4, -1), std::invalid_argument);
    EXPECT_THROW (p.designChebyshevILowPass (4, std::nan ("")), std::invalid_argument);
    EXPECT_THROW (p.designChebyshevILowShelf (4, -6, 0), std::invalid_argument);
    EXPECT_THROW (p.designChebyshevIILowPass (4, 0), std::invalid_argument);
    EXPECT_THROW (p.designChebyshevIILowShelf (4, 6, 0), std::invalid_argument);
    EXPECT_THROW (p.designEllipticLowPass (4, 0, 1), std::invalid_argument);
    EXPECT_THROW (p.designButterworthLowPass (0), std::invalid_argument);
    EXPECT_THROW (p.designButterworthLowPass (11), std::invalid_argument);

    // The previous design is still there, whole.
    EXPECT_EQ (p.getNumPoles(), 4);
    EXPECT_EQ (p[1].poles[0], before);

    // Small positive values design finite poles.
    p.designChebyshevILowPass (4, 0.001);
    for (const auto& pole : allPoles (p))
        EXPECT_TRUE (std::isfinite (pole.real()) && std::isfinite (pole.imag()));
}

TEST (PrototypeTest, Bessel)
{
    EXPECT_EQ (factorial (0), 1);
    EXPECT_EQ (factorial (5), 120);
    // 15 + 15 s + 6 s^2 + s^3
    const double expected[] = { 15, 15, 6, 1 };
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ (reverseBesselCoefficient (k, 3), expected[k]);

    RootFinder finder (10);
    AnalogPrototype p (10);
    p.designBesselLowPass (3, finder);
    ASSERT_EQ (p.getNumPoles(), 3);
    EXPECT_NEAR (std::abs (p[0].poles[0] - Complex (-1.8389073226869, 1.7543809597837)), 0.0, 1e-10);
    EXPECT_NEAR (std::abs (p[1].poles[0] - Complex (-2.3221853546260)), 0.0, 1e-10);

    // Same design again: nothing is recomputed (the work space keeps what we scribble in it).
    finder.coefficients()[0] = 999;
    p.designBesselLowPass (3, finder);
    EXPECT_EQ (finder.coefficients()[0], Complex (999));
    p.designBesselLowPass (4, finder);
    EXPECT_EQ (finder.coefficients()[0], Complex (105));
    EXPECT_EQ (p.getNumPoles(), 4);

    // The shelf's zeros are the roots of the polynomial with its constant scaled by the gain, so
    // H(0) = 10^(G/20) and H(inf) = 1.
    p.designBesselLowShelf (5, 12, finder);
    Complex h0 = 1;
    for (int i = 0; i < p.getNumEntries(); ++i)
    {
        const bool single = i == p.getNumEntries() - 1;
        h0 *= single ? p[i].zeros[0] / p[i].poles[0] : std::norm (p[i].zeros[0]) / std::norm (p[i].poles[0]);
    }
    EXPECT_NEAR (std::abs (h0), std::pow (10.0, 12.0 / 20), 1e-9);

    // The work space must hold the order.
    RootFinder small (2);
    EXPECT_THROW (p.designBesselLowPass (3, small), std::invalid_argument);
}

TEST (PrototypeTest, Legendre)
{
    const std::vector<double> p3 { 0, -1.5, 0, 2.5 };
    EXPECT_EQ (legendrePolynomial (0), std::vector<double> { 1 });
    const auto legendre3 = legendrePolynomial (3);
    for (int k = 0; k <= 3; ++k)
        EXPECT_NEAR (legendre3[(size_t) k], p3[(size_t) k], 1e-15);

    // Optimum-L polynomials from the literature, in powers of omega^2.
    const std::vector<std::vector<double>> table {
        { 0, 0, 1 },
        { 0, 1, -3, 3 },
        { 0, 0, 3, -8, 6 },
        { 0, 1, -8, 28, -40, 20 },
    };
    for (int n = 2; n <= 5; ++n)
    {
        const auto w = optimumLPolynomial (n);
        ASSERT_EQ (w.size(), (size_t) n + 1);
        for (int j = 0; j <= n; ++j)
            EXPECT_NEAR (w[(size_t) j], table[(size_t) n - 2][(size_t) j], 1e-12) << "n " << n << " j " << j;
    }

    // Order 3: the poles are the left-half-plane roots of 1 - s^2 - 3 s^4 - 3 s^6.
    LegendreWorkspace work (10);
    AnalogPrototype p (10);
    p.designLegendreLowPass (3, work);
    const std::vector<double> poly { 1, 0, -1, 0, -3, 0, -3 };
    ASSERT_EQ (p.getNumPoles(), 3);
    for (const auto& pole : allPoles (p))
    {
        EXPECT_LT (pole.real(), 0);
        EXPECT_NEAR (std::abs (evaluate (poly, pole)), 0.0, 1e-12);
    }
    EXPECT_GT (p[0].poles[0].imag(), 0);
    EXPECT_NEAR (p[1].poles[0].imag(), 0.0, 1e-12);
}

TEST (PrototypeTest, EllipticHelpers)
{
    EXPECT_NEAR (ellipticK (0), pi / 2, 1e-15);
    EXPECT_NEAR (ellipticK (std::sqrt (0.5)), 1.8540746773013719, 1e-14);
    EXPECT_NEAR (ellipticK (0.99), 3.3566005233611923, 1e-13);

    // sn(K) = 1 and sn(K/2) = 1 / sqrt(1 + k'); the series gives k sn(u) K / (2 pi).
    for (double k : { 1 / 6.0, 0.5, 0.9 })
    {
        const double K = ellipticK (k), Kp = ellipticK (std::sqrt (1 - k * k));
        const double scale = 2 * pi / (k * K);
        EXPECT_NEAR (scale * ellipticSn (K, K, Kp), 1.0, 1e-6) << k;
        EXPECT_NEAR (scale * ellipticSn (K / 2, K, Kp), 1 / std::sqrt (1 + std::sqrt (1 - k * k)), 1e-6) << k;
    }
}

TEST (PrototypeTest, Elliptic)
{
    AnalogPrototype p (10);

    // Order 1: the single real pole is at -1/e with e^2 = 10^(R/10) - 1.
    const double ripple = 0.5;
    const double e = std::sqrt (std::pow (10.0, ripple / 10) - 1);
    p.designEllipticLowPass (1, ripple, 1);
    ASSERT_EQ (p.getNumPoles(), 1);
    EXPECT_NEAR (p[0].poles[0].real(), -1 / e, 1e-9);
    EXPECT_TRUE (isInfinite (p[0].zeros[0]));
    EXPECT_EQ (p.getNormalGain(), 1.0);

    // Order 2: zeros on the imaginary axis, at xi sqrt(1 + t) with xi = 6 for roll-off 1.
    p.designEllipticLowPass (2, 1, 1);
    ASSERT_EQ (p.getNumPoles(), 2);
    const double xi = 6, t = std::sqrt (1 - 1 / (xi * xi));
    EXPECT_EQ (p[0].zeros[0].real(), 0);
    EXPECT_NEAR (p[0].zeros[0].imag(), xi * std::sqrt (1 + t), 1e-5);
    EXPECT_NEAR (p.getNormalGain(), std::pow (10.0, -1 / 20.0), 1e-15);

    // Higher orders converge and keep their poles stable.
    for (int n = 3; n <= 10; ++n)
    {
        for (double rollOff : { 0.0, 1.0, 3.0 })
        {
            p.designEllipticLowPass (n, 0.5, rollOff);
            ASSERT_EQ (p.getNumPoles(), n);
            for (const auto& pole : allPoles (p))
                EXPECT_LT (pole.real(), 0) << n << " " << rollOff;
        }
    }
}

TEST (PrototypeTest, FailedDesignIsReportedAndForgotten)
{
    AnalogPrototype p (10);
    p.designButterworthLowPass (3);

    // A ripple this large overflows the characteristic polynomial; its factorisation cannot
    // converge. It must fail promptly rather than iterate for ever.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            p.designEllipticLowPass (3, 3000, 1);
            FAIL() << "the design cannot succeed";
        }
        catch (const std::logic_error& e)
        {
            EXPECT_STREQ (e.what(), "bairstow failed");
        }
        // Nothing half-made is left behind, and the failed arguments are not remembered.
        EXPECT_EQ (p.getNumPoles(), 0);
    }

    p.designEllipticLowPass (3, 1, 1);
    EXPECT_EQ (p.getNumPoles(), 3);
}

} // namespace PrototypeTestCases
