/*
 * Checks the RBJ biquad designs against an independent rewrite of the cookbook formulas. Each
 * design has an index from 0 to 8, and cookbook(), cornerMagnitude(), makeDesign(), settingsFor()
 * and paramsFor() must all give an index the same meaning: 0 low pass, 1 high pass, 2 and 3 the
 * two band passes, 4 band stop, 5 and 6 the shelves, 7 the band shelf and 8 (the default) the all
 * pass. The tests compare the stored coefficients with cookbook values divided by a0. They also
 * compare the magnitude at the corner with textbook values and with a DFT of the impulse response,
 * and check a few responses at DC and Nyquist.
 */
#include "DspTestHelpers.h"

#include "dsp/FilterDesign.h"
#include "dsp/RBJ.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace RbjTestCases
{

using namespace Dsp;
using namespace dsptest;
namespace D = Dsp::RBJ::Design;

namespace
{
    // The cookbook, written out again: unnormalised b0 b1 b2 a0 a1 a2.
    struct Raw
    {
        // Kept as the formulas give them, with no division by a0, so the tests choose where to
        // normalise.
        double b0, b1, b2, a0, a1, a2;
    };

    // Here p3 is Q for designs 0 to 4 and 8, and the gain in dB for 5 to 7; p4 is the shelf slope
    // S for 5 and 6, and the bandwidth in octaves for 7.
    Raw cookbook (int design, double fs, double f0, double p3, double p4)
    {
        // Normalised angular frequency in radians per sample; for example 2 pi 2000 / 44100 is
        // about 0.285.
        const double w0 = 2 * M_PI * f0 / fs;
        const double c = std::cos (w0), s = std::sin (w0);
        const double alphaQ = s / (2 * p3); // the band designs take their "bandwidth" as Q
        // Square root of the linear gain; -6 dB gives 10^(-0.15), about 0.708. It only means
        // something for designs 5 to 7, where p3 is a gain.
        const double A = std::pow (10.0, p3 / 40);

        switch (design)
        {
            // Low pass: the numerator (1 - c)/2 (1 + z^-1)^2 has a double zero at Nyquist.
            case 0: return { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alphaQ, -2 * c, 1 - alphaQ };
            case 1: return { (1 + c) / 2, -1 - c, (1 + c) / 2, 1 + alphaQ, -2 * c, 1 - alphaQ };
            case 2: return { s / 2, 0, -s / 2, 1 + alphaQ, -2 * c, 1 - alphaQ }; // peak gain Q
            // Band pass with 0 dB peak: the numerator alpha matches the denominator at w0, so
            // there the ratio is 1.
            case 3: return { alphaQ, 0, -alphaQ, 1 + alphaQ, -2 * c, 1 - alphaQ };
            case 4: return { 1, -2 * c, 1, 1 + alphaQ, -2 * c, 1 - alphaQ };
            case 5:
            case 6:
            {
                // Shelf slope S: 2 sqrt(A) alpha = sin(w0) sqrt((A^2 + 1)(1/S - 1) + 2A)
                const double twoSqrtAAlpha = s * std::sqrt ((A * A + 1) * (1 / p4 - 1) + 2 * A);
                // With cs = -c, the first numerator term becomes (A+1) + (A-1) cos w0, and sign
                // turns b1 into -2A((A-1) + (A+1) cos w0). These are the high shelf formulas
                // written from the low shelf ones.
                const double sign = design == 5 ? 1.0 : -1.0; // the high shelf mirrors cos(w0)
                const double cs = sign * c;
                return { A * ((A + 1) - (A - 1) * cs + twoSqrtAAlpha),
                         sign * 2 * A * ((A - 1) - (A + 1) * cs),
                         A * ((A + 1) - (A - 1) * cs - twoSqrtAAlpha),
                         (A + 1) + (A - 1) * cs + twoSqrtAAlpha,
                         sign * -2 * ((A - 1) + (A + 1) * cs),
                         (A + 1) + (A - 1) * cs - twoSqrtAAlpha };
            }
            case 7:
            {
                // Peaking equaliser, bandwidth p4 in octaves.
                const double alpha = s * std::sinh (std::log (2.0) / 2 * p4 * w0 / s);
                // At w0 the -2c terms cancel against the unit circle, so the magnitude is (alpha
                // A)/(alpha/A) = A^2, the full gain that cornerMagnitude gives for design 7.
                return { 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A };
            }
            // All pass: the numerator is the denominator with its coefficients reversed, so the
            // magnitude is 1 at every frequency.
            default: return { 1 - alphaQ, -2 * c, 1 + alphaQ, 1 + alphaQ, -2 * c, 1 - alphaQ };
        }
    }

    // Textbook magnitude at the corner or centre frequency.
    double cornerMagnitude (int design, double p3)
    {
        // The same design indices as cookbook(); p3 is read as Q or as the gain in dB in the same
        // way.
        switch (design)
        {
            case 0:
            case 1:
            case 2: return p3;                          // Q (band pass 1: peak gain = Q)
            case 3: return 1;                           // 0 dB peak
            case 4: return 0;                           // notch
            case 5:
            // A shelf at its corner frequency sits at the geometric mean of 1 and the full gain,
            // so it returns A = 10^(G/40).
            case 6: return std::pow (10.0, p3 / 40);    // shelves: half the gain in dB
            case 7: return std::pow (10.0, p3 / 20);    // peaking: the full gain
            default: return 1;                          // all pass
        }
    }

    // Builds the library filter for the design index that cookbook() uses; any index outside 0 to
    // 7 gives the all pass.
    std::unique_ptr<Filter> makeDesign (int design)
    {
        switch (design)
        {
            case 0: return std::make_unique<FilterDesign<D::LowPass, 1>>();
            case 1: return std::make_unique<FilterDesign<D::HighPass, 1>>();
            case 2: return std::make_unique<FilterDesign<D::BandPass1, 1>>();
            case 3: return std::make_unique<FilterDesign<D::BandPass2, 1>>();
            case 4: return std::make_unique<FilterDesign<D::BandStop, 1>>();
            case 5: return std::make_unique<FilterDesign<D::LowShelf, 1>>();
            case 6: return std::make_unique<FilterDesign<D::HighShelf, 1>>();
            case 7: return std::make_unique<FilterDesign<D::BandShelf, 1>>();
            default: return std::make_unique<FilterDesign<D::AllPass, 1>>();
        }
    }

    // Tries each design type in turn. The final reference cast throws std::bad_cast if the filter
    // is none of them, so a design added to makeDesign() must also be added here.
    const BiquadCoefficients& coefficientsOf (const Filter& f)
    {
        // Every design in makeDesign() derives from FilterDesignBase; the coefficient record is the
        // same type for all of them.
        if (auto* p = dynamic_cast<const FilterDesignBase<D::LowPass>*> (&f)) return p->getCoefficients();
        if (auto* p = dynamic_cast<const FilterDesignBase<D::HighPass>*> (&f)) return p->getCoefficients();
        if (auto* p = dynamic_cast<const FilterDesignBase<D::BandPass1>*> (&f)) return p->getCoefficients();
        if (auto* p = dynamic_cast<const FilterDesignBase<D::BandPass2>*> (&f)) return p->getCoefficients();
        if (auto* p = dynamic_cast<const FilterDesignBase<D::BandStop>*> (&f)) return p->getCoefficients();
        if (auto* p = dynamic_cast<const FilterDesignBase<D::LowShelf>*> (&f)) return p->getCoefficients();
        if (auto* p = dynamic_cast<const FilterDesignBase<D::HighShelf>*> (&f)) return p->getCoefficients();
        if (auto* p = dynamic_cast<const FilterDesignBase<D::BandShelf>*> (&f)) return p->getCoefficients();
        return dynamic_cast<const FilterDesignBase<D::AllPass>&> (f).getCoefficients();
    }

    // One parameter set for one design; p4 is 0 where the design takes only three parameters.
    struct Setting
    {
        double fs, f0, p3, p4;
    };

    // Parameter sets per design: {fs, f0, third, fourth}; the shelves' third is the gain in dB.
    std::vector<Setting> settingsFor (int design)
    {
        // Shelf slopes must keep (A^2 + 1)(1/S - 1) + 2A non-negative for the cookbook sqrt. At
        // -18 dB with S = 2 it is 1.126 x (-0.5) + 0.709, about 0.147.
        if (design == 5 || design == 6)
            return { { 44100, 2000, -6, 1 }, { 48000, 300, 12, 0.5 }, { 96000, 10000, -18, 2 } };
        if (design == 7)
            return { { 44100, 2000, -6, 1 }, { 48000, 300, 12, 0.25 }, { 96000, 10000, -18, 3 } };
        // These cover a Q above and below 0.7071, a high corner at 96 kHz, and a Q of 0.25 at 8
        // kHz, where alpha is large.
        return { { 44100, 2000, 1, 0 }, { 48000, 300, 0.7071, 0 }, { 96000, 10000, 4, 0 }, { 44100, 8000, 0.25, 0 } };
    }

    // Shelves and the band shelf take four values; every other design takes Fs, Fc and Q.
    ParamValues paramsFor (int design, const Setting& s)
    {
        if (design == 7) // band shelf: Fs, Fc, gain, bandwidth
            return { s.fs, s.f0, s.p3, s.p4 };
        if (design == 5 || design == 6)
            return { s.fs, s.f0, s.p3, s.p4 };
        return { s.fs, s.f0, s.p3 };
    }
} // namespace

// Fields are listed as a0, a1, a2, b1, b2, b0. a0 stays unnormalised (1 + alpha = 1.1405... for Q
// 1 at 2 kHz) while the others are already divided by it.
TEST (RbjTest, ReferenceCoefficientVectors)
{
    D::LowPass lp;
    lp.calculate (44100, 2000, 1);
    const double lpExpected[] = { 1.1405555566658274, -1.6828206600315097, 0.7535314157309236, 0.03535537784970696, 0.01767768892485348, 0.01767768892485348 };
    const double lpActual[] = { lp.a0, lp.a1, lp.a2, lp.b1, lp.b2, lp.b0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ (lpActual[i], lpExpected[i]) << "field " << i;

    D::BandPass2 bp;
    bp.calculate (44100, 8000, 1);
    const double bpExpected[] = { 1.4542764121584844, -0.5745400084354134, 0.3752543761825408, 0, -0.31237281190872956, 0.31237281190872956 };
    const double bpActual[] = { bp.a0, bp.a1, bp.a2, bp.b1, bp.b2, bp.b0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ (bpActual[i], bpExpected[i]) << "field " << i;

    // b0 = -b2 and b1 = 0, so the numerator sums to zero at z = 1 and the response at DC is
    // exactly zero.
    EXPECT_EQ (bp.getResponse (0.0), Complex (0.0));
}

TEST (RbjTest, AllDesignsFollowTheCookbook)
{
    // Nine designs, index 8 reaching the all pass through the default branches.
    for (int design = 0; design < 9; ++design)
    {
        auto filter = makeDesign (design);
        for (const auto& s : settingsFor (design))
        {
            SCOPED_TRACE (filter->getName() + " f0=" + std::to_string (s.f0));
            filter->setParams (paramsFor (design, s));
            const auto& c = coefficientsOf (*filter);
            const Raw r = cookbook (design, s.fs, s.f0, s.p3, s.p4);

            // a0 is unnormalised and can be far from 1, so it gets a relative tolerance. The b
            // terms are scaled by max(1, |value|) so that large shelf gains are not held to an
            // absolute 1e-13.
            const double tol = 1e-13;
            EXPECT_NEAR (c.a0, r.a0, tol * std::abs (r.a0));
            EXPECT_NEAR (c.a1, r.a1 / r.a0, tol);
            EXPECT_NEAR (c.a2, r.a2 / r.a0, tol);
            EXPECT_NEAR (c.b0, r.b0 / r.a0, tol * std::max (1.0, std::abs (r.b0 / r.a0)));
            EXPECT_NEAR (c.b1, r.b1 / r.a0, tol * std::max (1.0, std::abs (r.b1 / r.a0)));
            EXPECT_NEAR (c.b2, r.b2 / r.a0, tol * std::max (1.0, std::abs (r.b2 / r.a0)));
        }
    }
}

TEST (RbjTest, CornerMagnitudeByResponseAndByImpulseResponse)
{
    for (int design = 0; design < 9; ++design)
    {
        auto filter = makeDesign (design);
        for (const auto& s : settingsFor (design))
        {
            SCOPED_TRACE (filter->getName() + " f0=" + std::to_string (s.f0));
            filter->setParams (paramsFor (design, s));

            // Frequency as a fraction of the sample rate, the form getResponse() takes; 2000 /
            // 44100 is about 0.0454.
            const double f = s.f0 / s.fs;
            const double expected = cornerMagnitude (design, s.p3);
            const Complex fromResponse = filter->getResponse (f);
            // The 32768-sample impulse response is taken to have decayed enough for its truncated
            // DFT to match the analytic response within 1e-6.
            const Complex fromImpulse = dftAt (impulseResponse (*filter, 1 << 15), f);

            EXPECT_NEAR (std::abs (fromResponse), expected, 1e-9 * std::max (1.0, expected));
            EXPECT_NEAR (std::abs (fromImpulse - fromResponse), 0.0, 1e-6);

            // And a few other frequencies, to see the whole response is the impulse response's.
            for (double g : { 0.0, 0.013, 0.21, 0.4 })
                EXPECT_NEAR (std::abs (dftAt (impulseResponse (*filter, 1 << 15), g) - filter->getResponse (g)), 0.0, 1e-6) << g;
        }
    }
}

TEST (RbjTest, SpecialResponses)
{
    // A low shelf with S = 1 reaches its full gain at DC and returns to unity at Nyquist; the high
    // shelf below is the mirror image.
    FilterDesign<D::LowShelf, 1> lowShelf;
    lowShelf.setParams ({ 44100, 2000, -6, 1 });
    EXPECT_NEAR (std::abs (lowShelf.getResponse (0.0)), std::pow (10.0, -6.0 / 20), 1e-12);
    EXPECT_NEAR (std::abs (lowShelf.getResponse (0.5)), 1.0, 1e-12);

    FilterDesign<D::HighShelf, 1> highShelf;
    highShelf.setParams ({ 44100, 2000, 9, 1 });
    EXPECT_NEAR (std::abs (highShelf.getResponse (0.5)), std::pow (10.0, 9.0 / 20), 1e-12);
    EXPECT_NEAR (std::abs (highShelf.getResponse (0.0)), 1.0, 1e-12);

    FilterDesign<D::AllPass, 1> allPass;
    allPass.setParams ({ 44100, 3000, 2.5 });
    // After division by a0, b2 = (1 + alpha)/(1 + alpha) = 1 and b0 = a2 = (1 - alpha)/(1 +
    // alpha).
    EXPECT_EQ (allPass.getCoefficients().b2, 1.0);
    EXPECT_EQ (allPass.getCoefficients().b0, allPass.getCoefficients().a2);
    for (double f = 0; f <= 0.5; f += 0.01)
        EXPECT_NEAR (std::abs (allPass.getResponse (f)), 1.0, 1e-12);

    FilterDesign<D::LowPass, 1> lowPass;
    lowPass.setParams ({ 44100, 2000, 1 });
    // The double numerator zero at z = -1 makes the response at Nyquist vanish, and the 2 - 2c
    // numerator sum matches the denominator sum at DC, giving unity.
    EXPECT_NEAR (std::abs (lowPass.getResponse (0.5)), 0.0, 1e-12);
    EXPECT_NEAR (std::abs (lowPass.getResponse (0.0)), 1.0, 1e-12);

    // Band pass 1 is band pass 2 with its numerator scaled by the third parameter.
    D::BandPass1 bp1;
    D::BandPass2 bp2;
    bp1.calculate (48000, 1234, 3.5);
    bp2.calculate (48000, 1234, 3.5);
    // Band pass 1 has numerator sin(w0)/2 = Q alpha, which is Q times the alpha of band pass 2.
    EXPECT_DOUBLE_EQ (bp1.b0, 3.5 * bp2.b0);
    EXPECT_DOUBLE_EQ (bp1.b2, 3.5 * bp2.b2);
    EXPECT_EQ (bp1.a1, bp2.a1);
    EXPECT_EQ (bp1.a2, bp2.a2);
}

} // namespace RbjTestCases
