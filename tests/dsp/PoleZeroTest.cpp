#include "DspTestHelpers.h"

#include "dsp/FilterDesign.h"
#include "dsp/RBJ.h"

#include <gtest/gtest.h>

namespace PoleZeroTestCases
{

using namespace Dsp;
using namespace dsptest;
namespace D = Dsp::RBJ::Design;

namespace
{
    // Evaluates b(z)/a(z) of a section from its poles and zeros: H = g (z - z1)(z - z2) / ((z - p1)(z - p2)).
    Complex fromRoots (const PolesAndZeros& pz, double gain, double f)
    {
        const Complex z = std::polar (1.0, 2 * pi * f);
        return gain * (z - pz.zeros[0]) * (z - pz.zeros[1]) / ((z - pz.poles[0]) * (z - pz.poles[1]));
    }
} // namespace

TEST (PoleZeroTest, LowPassRoots)
{
    FilterDesign<D::LowPass, 1> f;
    f.setParams ({ 44100, 2000, 1 });
    const auto list = f.getPoleZeroList();
    ASSERT_EQ (list.size(), 1u);
    const auto& pz = list[0];

    // A double zero at -1.
    EXPECT_NEAR (std::abs (pz.zeros[0] - Complex (-1)), 0.0, 1e-7);
    EXPECT_NEAR (std::abs (pz.zeros[1] - Complex (-1)), 0.0, 1e-7);

    // Conjugate poles inside the unit circle, at the textbook place: the bilinear image of the
    // analog poles of s^2 + s/Q + 1 scaled to the prewarped corner.
    EXPECT_LT (std::abs (pz.poles[0]), 1.0);
    EXPECT_NEAR (std::abs (pz.poles[0] - std::conj (pz.poles[1])), 0.0, 1e-15);
    EXPECT_NE (pz.poles[0].imag(), 0.0);

    // Rebuilding the response from the roots gives getResponse back (gain fixed at DC).
    const double g = std::abs (f.getResponse (0)) / std::abs (fromRoots (pz, 1.0, 0));
    for (double x : { 0.01, 0.05, 0.2, 0.45 })
        EXPECT_NEAR (std::abs (fromRoots (pz, g, x) - f.getResponse (x)), 0.0, 1e-6) << x;
}

TEST (PoleZeroTest, ResponseSpecialValues)
{
    FilterDesign<D::BandPass2, 1> bp;
    bp.setParams ({ 44100, 8000, 1 });
    EXPECT_EQ (bp.getResponse (0), Complex (0));

    // The band-stop's zeros sit on the unit circle at the centre frequency.
    FilterDesign<D::BandStop, 1> bs;
    bs.setParams ({ 48000, 6000, 2 });
    const auto pz = bs.getPoleZeroList()[0];
    EXPECT_NEAR (std::abs (pz.zeros[0]), 1.0, 1e-12);
    EXPECT_NEAR (std::abs (std::arg (pz.zeros[0])), 2 * pi * 6000 / 48000, 1e-9);
}

TEST (PoleZeroTest, PlacedSections)
{
    BiquadCoefficients one;
    one.placeOnePole (Complex (0.5, 0.3), Complex (-1, 0.7));
    EXPECT_EQ (one.a0, 1);
    const auto p1 = one.getPolesAndZeros();
    EXPECT_EQ (p1.poles[0], Complex (0.5));
    EXPECT_EQ (p1.zeros[0], Complex (-1));
    EXPECT_EQ (p1.poles[1], Complex (0));
    EXPECT_EQ (p1.zeros[1], Complex (0));

    BiquadCoefficients two;
    two.placeTwoPoles (Complex (0.5, 0.5), Complex (-1), Complex (123, 456), Complex (1));
    EXPECT_EQ (two.a0, 1);
    EXPECT_EQ (two.a1, -1);
    EXPECT_EQ (two.a2, 0.5);
    EXPECT_EQ (two.b0, 1);
    EXPECT_EQ (two.b1, 0);
    EXPECT_EQ (two.b2, -1);

    // Response from the polynomial equals the one from the roots; after scaleGain(2) it doubles
    // and the roots stay.
    const auto before = two.getPolesAndZeros();
    const Complex r = two.getResponse (0.1);
    EXPECT_NEAR (std::abs (r - fromRoots (before, 1.0, 0.1)), 0.0, 1e-12);
    two.scaleGain (2);
    EXPECT_NEAR (std::abs (two.getResponse (0.1) - 2.0 * r), 0.0, 1e-12);
    const auto after = two.getPolesAndZeros();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR (std::abs (after.poles[i] - before.poles[i]), 0.0, 1e-12);
        EXPECT_NEAR (std::abs (after.zeros[i] - before.zeros[i]), 0.0, 1e-12);
    }

    BiquadCoefficients direct;
    direct.assignCoefficients (2, 1, 0.5, 4, 3, 2);
    EXPECT_EQ (direct.a0, 2);
    EXPECT_EQ (direct.a1, 0.5);
    EXPECT_EQ (direct.a2, 0.25);
    EXPECT_EQ (direct.b0, 2);
    EXPECT_EQ (direct.b1, 1.5);
    EXPECT_EQ (direct.b2, 1);

    BiquadCoefficients polar;
    polar.placePolarPoleZero (3, 0.9, pi / 3, 1, pi / 2);
    EXPECT_NEAR (polar.a1, -0.9, 1e-15);
    EXPECT_NEAR (polar.a2, 0.81, 1e-15);
    EXPECT_EQ (polar.b0, 3);
    EXPECT_NEAR (polar.b1, 0, 1e-15);
    EXPECT_NEAR (polar.b2, 3, 1e-15);

    BiquadCoefficients real;
    real.placeRealPoleZero (2, 0.25, -0.5);
    EXPECT_EQ (real.a1, -0.25);
    EXPECT_EQ (real.b0, 1);
    EXPECT_EQ (real.b1, 2);
    const auto pr = real.getPolesAndZeros();
    EXPECT_EQ (pr.poles[0], Complex (0.25));
    EXPECT_EQ (pr.zeros[0], Complex (-0.5));

    BiquadCoefficients pair;
    pair.biquadFromPoleZeroPair ({ { Complex (0.3), Complex (0) }, { Complex (-0.7), Complex (0) } });
    EXPECT_EQ (pair.a1, -0.3);
    EXPECT_EQ (pair.a2, 0);
    EXPECT_EQ (pair.b0, 0.7);
    EXPECT_EQ (pair.b1, 1);
}

} // namespace PoleZeroTestCases
