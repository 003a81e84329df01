#include "DspTestHelpers.h"

#include "dsp/Cascade.h"
#include "dsp/DirectForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace CascadeTestCases
{

using namespace Dsp;
using namespace dsptest;

namespace
{
    // Chebyshev polynomial T_n(x) for any real x.
    double chebyshevT (int n, double x)
    {
        if (std::abs (x) <= 1)
            return std::cos (n * std::acos (x));
        const double sign = (x < 0 && n % 2 != 0) ? -1.0 : 1.0;
        return sign * std::cosh (n * std::acosh (std::abs (x)));
    }

    // The analog frequency (prototype units) that the bilinear transform maps to f, for a
    // low-pass design at fc.
    double warped (double f, double fc) { return std::tan (pi * f) / std::tan (pi * fc); }

    double magnitude (const Cascade& c, double f) { return std::abs (c.getCascadeResponse (f)); }

    // Impulse response of the stages run one after another in direct form I.
    std::vector<double> cascadeImpulse (const Cascade& c, int length)
    {
        std::vector<double> x ((size_t) length, 0.0);
        x[0] = 1;
        for (int s = 0; s < c.getNumStages(); ++s)
        {
            DirectFormI state;
            state.denormalOffset = 0; // a clean impulse response
            for (auto& sample : x)
                sample = state.processSample (sample, c.getStage (s));
        }
        return x;
    }

    double groupDelay (const Cascade& c, double f)
    {
        const double d = 1e-6;
        const Complex ratio = c.getCascadeResponse (f + d) / c.getCascadeResponse (f - d);
        return -std::arg (ratio) / (2 * pi * 2 * d);
    }
} // namespace

TEST (CascadeTest, ButterworthLowPassTextbook)
{
    Cascade c (16);
    const double fs = 48000, fc = 1000;
    Butterworth::setupLowPass (c, 4, fs, fc);
    EXPECT_EQ (c.getNumStages(), 2);
    EXPECT_NEAR (toDb (magnitude (c, 0)), 0.0, 1e-9);
    EXPECT_NEAR (toDb (magnitude (c, fc / fs)), -3.0103, 1e-4);

    // |H|^2 = 1 / (1 + W^2n) everywhere, W the prewarped frequency.
    for (double f = 10; f < 24000; f *= 1.3)
        EXPECT_NEAR (magnitude (c, f / fs), 1 / std::sqrt (1 + std::pow (warped (f / fs, fc / fs), 8)), 1e-9) << f;

    // The stages really produce that response.
    const auto h = cascadeImpulse (c, 8192);
    for (double f : { 0.0, 500.0, 1000.0, 3000.0 })
        EXPECT_NEAR (std::abs (dftAt (h, f / fs) - c.getCascadeResponse (f / fs)), 0.0, 1e-9) << f;
}

TEST (CascadeTest, StageCountsAndFirstOrder)
{
    Cascade c (16);
    Butterworth::setupLowPass (c, 1, 4, 1); // fc = 0.25
    ASSERT_EQ (c.getNumStages(), 1);
    const auto pz = c.getStage (0).getPolesAndZeros();
    EXPECT_NEAR (std::abs (pz.poles[0]), 0.0, 1e-15);
    EXPECT_EQ (pz.zeros[0], Complex (-1));
    EXPECT_NEAR (c.getStage (0).b0, 0.5, 1e-15);
    EXPECT_NEAR (c.getStage (0).b1, 0.5, 1e-15);

    struct Case
    {
        int order, lowPassStages, bandStages;
    };
    for (Case k : { Case { 2, 1, 2 }, Case { 5, 3, 5 }, Case { 8, 4, 8 } })
    {
        Butterworth::setupLowPass (c, k.order, 48000, 1000);
        EXPECT_EQ (c.getNumStages(), k.lowPassStages);
        Butterworth::setupBandPass (c, k.order, 48000, 5000, 1000);
        EXPECT_EQ (c.getNumStages(), k.bandStages);
        Butterworth::setupBandStop (c, k.order, 48000, 5000, 1000);
        EXPECT_EQ (c.getNumStages(), k.bandStages);
    }
}

TEST (CascadeTest, BandPassAndBandStop)
{
    Cascade c (16);
    const double fs = 48000;
    for (int n : { 1, 2, 3, 4, 7 })
    {
        for (double centre : { 1000.0, 9000.0, 16000.0 })
        {
            SCOPED_TRACE ("order " + std::to_string (n) + " centre " + std::to_string (centre));
            const double width = centre / 4;
            Butterworth::setupBandPass (c, n, fs, centre, width);
            EXPECT_EQ (c.getNumStages(), n);

            // The band's centre in the bilinear (prewarped, geometric) sense.
            const double wl = 2 * pi * centre / fs - pi * width / fs, wu = wl + 2 * pi * width / fs;
            const double w0 = 2 * std::atan (std::sqrt (std::tan (wu / 2) * std::tan (wl / 2)));
            EXPECT_NEAR (magnitude (c, w0 / (2 * pi)), 1.0, 1e-9);

            // A Butterworth band pass peaks there at unity, is -3 dB at its edges and closed at
            // DC and Nyquist.
            double peak = 0;
            for (double f = 0; f <= 0.5; f += 1e-3)
                peak = std::max (peak, magnitude (c, f));
            for (double f = wl / (2 * pi); f <= wu / (2 * pi); f += (wu - wl) / (2 * pi) / 4000)
                peak = std::max (peak, magnitude (c, f));
            EXPECT_LE (peak, 1.0 + 1e-12);
            EXPECT_NEAR (peak, 1.0, 1e-6);
            EXPECT_NEAR (toDb (magnitude (c, wl / (2 * pi))), -3.0103, 1e-3);
            EXPECT_NEAR (toDb (magnitude (c, wu / (2 * pi))), -3.0103, 1e-3);
            EXPECT_LT (magnitude (c, 0), 1e-6);
            EXPECT_LT (magnitude (c, 0.5), 1e-6);

            Butterworth::setupBandStop (c, n, fs, centre, width);
            EXPECT_EQ (c.getNumStages(), n);
            EXPECT_LT (magnitude (c, w0 / (2 * pi)), 1e-6);
            EXPECT_NEAR (magnitude (c, 0), 1.0, 1e-9);
            EXPECT_NEAR (magnitude (c, 0.5), 1.0, 1e-9);
            EXPECT_NEAR (toDb (magnitude (c, wl / (2 * pi))), -3.0103, 1e-3);
        }
    }
}

TEST (CascadeTest, BandEdgesAreClamped)
{
    // The upper edge beyond Nyquist gives the same filter as one that ends at pi - 1e-8.
    Cascade a (8), b (8);
    Butterworth::setupBandPass (a, 3, 1, 0.45, 0.2);
    const double wl = 2 * pi * 0.45 - pi * 0.2, wu = pi - 1e-8;
    Butterworth::setupBandPass (b, 3, 1, (wl + wu) / 2 / (2 * pi), (wu - wl) / (2 * pi));
    for (double f : { 0.1, 0.3, 0.4, 0.49 })
        EXPECT_NEAR (std::abs (a.getCascadeResponse (f) - b.getCascadeResponse (f)), 0.0, 1e-6) << f;
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE (std::isfinite (a.getStage (s).b0) && std::isfinite (a.getStage (s).a1));
}

TEST (CascadeTest, LowPassAndHighPassMirror)
{
    Cascade lp (8), hp (8);
    ChebyshevI::setupLowPass (lp, 5, 1, 0.25, 1);
    ChebyshevI::setupHighPass (hp, 5, 1, 0.25, 1);
    const auto& dl = lp.getDigitalLayout();
    const auto& dh = hp.getDigitalLayout();
    for (int i = 0; i < dl.getNumEntries(); ++i)
    {
        EXPECT_NEAR (std::abs (dl[i].poles[0] + dh[i].poles[0]), 0.0, 1e-12);
        EXPECT_NEAR (std::abs (dl[i].zeros[0] + dh[i].zeros[0]), 0.0, 1e-12);
    }
    for (double f : { 0.05, 0.2, 0.3, 0.45 })
        EXPECT_NEAR (magnitude (lp, f), magnitude (hp, 0.5 - f), 1e-9);
}

TEST (CascadeTest, ChebyshevTextbook)
{
    Cascade c (16);
    const double fs = 48000, fc = 2000;

    for (int n : { 2, 3, 4, 5, 8 })
    {
        for (double ripple : { 0.1, 1.0, 3.0 })
        {
            SCOPED_TRACE ("order " + std::to_string (n) + " ripple " + std::to_string (ripple));
            ChebyshevI::setupLowPass (c, n, fs, fc, ripple);
            const double e2 = std::pow (10.0, ripple / 10) - 1;
            for (double f = 0; f < 0.5; f += 0.0005)
            {
                const double t = chebyshevT (n, warped (f, fc / fs));
                ASSERT_NEAR (magnitude (c, f), 1 / std::sqrt (1 + e2 * t * t), 1e-8) << f;
            }

            // The pass band swings between 0 dB and -ripple.
            double lo = 1e9, hi = -1e9;
            for (double f = 0; f <= fc / fs; f += fc / fs / 20000)
            {
                lo = std::min (lo, toDb (magnitude (c, f)));
                hi = std::max (hi, toDb (magnitude (c, f)));
            }
            EXPECT_NEAR (hi, 0.0, 1e-5);
            EXPECT_NEAR (lo, -ripple, 1e-5);
            EXPECT_NEAR (toDb (magnitude (c, fc / fs)), -ripple, 1e-9);
        }

        for (double stop : { 20.0, 48.0, 60.0 })
        {
            SCOPED_TRACE ("order " + std::to_string (n) + " stop " + std::to_string (stop));
            ChebyshevII::setupLowPass (c, n, fs, fc, stop);
            const double e2 = 1 / (std::pow (10.0, stop / 10) - 1);
            double floor = -1e9;
            for (double f = 0.0002; f < 0.5; f += 0.0005)
            {
                const double t = chebyshevT (n, 1 / warped (f, fc / fs));
                ASSERT_NEAR (magnitude (c, f), 1 / std::sqrt (1 + 1 / (e2 * t * t)), 1e-8) << f;
            }
            for (double f = fc / fs; f < 0.5; f += 0.5 / 40000)
                floor = std::max (floor, toDb (magnitude (c, f)));
            // The stop band never rises above -stop dB, and touches it.
            EXPECT_NEAR (floor, -stop, 1e-3);
            EXPECT_NEAR (magnitude (c, 0), 1.0, 1e-9);
        }
    }
}

TEST (CascadeTest, BesselGroupDelayIsFlat)
{
    Cascade c (16);
    RootFinder work (16);
    const double fs = 48000, fc = 1000;
    const double f0 = fc / fs;

    for (int n : { 2, 4, 6 })
    {
        SCOPED_TRACE (n);
        Bessel::setupLowPass (c, n, fs, fc, work);

        // The analog Bessel filter c0 / theta(s), theta(s) = sum (2n - k)! / (2^(n-k) k! (n-k)!) s^k,
        // has its group delay maximally flat at 1 (in units of 1 / cutoff).
        std::vector<double> theta ((size_t) n + 1);
        for (int k = 0; k <= n; ++k)
            theta[(size_t) k] = std::tgamma (2 * n - k + 1) / (std::pow (2.0, n - k) * std::tgamma (k + 1) * std::tgamma (n - k + 1));
        auto analogPhase = [&] (double w) {
            Complex sum = 0;
            for (int k = n; k >= 0; --k)
                sum = sum * Complex (0, w) + theta[(size_t) k];
            return -std::arg (sum);
        };
        auto analogDelay = [&] (double w) { return -(analogPhase (w + 1e-6) - analogPhase (w - 1e-6)) / 2e-6; };

        // Through the bilinear map W = tan(w/2) / tan(pi f0) the delay in samples is
        // analogDelay(W) * dW/dw.
        const double k = std::tan (pi * f0);
        for (double f = 0.0001; f <= 4 * f0; f += 0.1 * f0)
        {
            const double w = 2 * pi * f;
            const double expected = analogDelay (std::tan (w / 2) / k) * 0.5 / (std::cos (w / 2) * std::cos (w / 2)) / k;
            EXPECT_NEAR (groupDelay (c, f), expected, 1e-5 * expected) << f * fs;
        }

        // Flat: at the cutoff the delay is still within a few per cent of its DC value (textbook:
        // 7.7 % down for order 2, far less for higher orders).
        const double dc = groupDelay (c, 1e-5);
        EXPECT_NEAR (dc, 1 / (2 * k), 1e-6 * dc);
        EXPECT_NEAR (groupDelay (c, f0) / dc, 1.0, n == 2 ? 0.08 : 0.01);
        EXPECT_NEAR (magnitude (c, 0), 1.0, 1e-9);
    }

    // A Butterworth of the same order is far from flat there: the check means something.
    Butterworth::setupLowPass (c, 4, fs, fc);
    EXPECT_GT (groupDelay (c, f0) / groupDelay (c, 1e-5), 1.2);

    // The low shelf: gain G at DC, 0 dB at Nyquist, for cuts and boosts (a cut's zero polynomial
    // has real roots).
    for (int n : { 2, 3, 4, 5, 6 })
    {
        for (double g : { -24.0, -9.0, -1.0, 3.0, 12.0, 24.0 })
        {
            Bessel::setupLowShelf (c, n, fs, fc, g, work);
            EXPECT_NEAR (toDb (magnitude (c, 0)), g, 1e-6) << n << " " << g;
            EXPECT_NEAR (toDb (magnitude (c, 0.5)), 0, 1e-9) << n << " " << g;
        }
    }
}

TEST (CascadeTest, LegendreTextbook)
{
    Cascade c (16);
    LegendreWorkspace work (16);
    const double fs = 44100, fc = 3000;
    for (int n = 2; n <= 5; ++n)
    {
        SCOPED_TRACE (n);
        Legendre::setupLowPass (c, n, fs, fc, work);
        const auto w = optimumLPolynomial (n);
        for (double f = 0; f < 0.5; f += 0.001)
        {
            const double x = warped (f, fc / fs);
            double l = 0;
            for (int j = n; j >= 0; --j)
                l = l * x * x + w[(size_t) j];
            ASSERT_NEAR (magnitude (c, f), 1 / std::sqrt (1 + l), 1e-8) << f;
        }
        EXPECT_NEAR (toDb (magnitude (c, fc / fs)), -3.0103, 1e-4);
    }
}

TEST (CascadeTest, EllipticMeetsRippleAndAttenuation)
{
    Cascade c (16);
    const double fs = 48000, fc = 1000, f0 = fc / fs;

    for (double ripple : { 0.5, 1.0, 3.0 })
    {
        for (double rollOff : { 0.0, 1.0, 2.0 })
        {
            SCOPED_TRACE ("ripple " + std::to_string (ripple) + " roll-off " + std::to_string (rollOff));
            Elliptic::setupLowPass (c, 2, fs, fc, ripple, rollOff);
            ASSERT_EQ (c.getNumStages(), 1);

            const auto& analog = c.getAnalogPrototype();
            EXPECT_EQ (analog[0].zeros[0].real(), 0.0);
            EXPECT_EQ (analog[0].zeros[1].real(), 0.0);

            // Textbook order-2 elliptic response: R_2(xi, x) = ((t + 1) x^2 - 1) / ((t - 1) x^2 + 1),
            // pass band edge at 1, stop band from xi on, discrimination L = (1 + t) / (1 - t).
            const double xi = 5 * std::exp (rollOff - 1) + 1;
            const double t = std::sqrt (1 - 1 / (xi * xi));
            const double e2 = std::pow (10.0, ripple / 10) - 1;
            const double discrimination = (1 + t) / (1 - t);
            const double attenuation = 10 * std::log10 (1 + e2 * discrimination * discrimination);
            const double stopEdge = std::atan (xi * std::tan (pi * f0)) / pi;

            double passLo = 1e9, passHi = -1e9, stopHi = -1e9;
            for (double f = 0; f < 0.5; f += 0.00005)
            {
                const double x = warped (f, f0);
                const double r = ((t + 1) * x * x - 1) / ((t - 1) * x * x + 1);
                ASSERT_NEAR (magnitude (c, f), 1 / std::sqrt (1 + e2 * r * r), 1e-5) << f;

                const double db = toDb (magnitude (c, f));
                if (f <= f0)
                {
                    passLo = std::min (passLo, db);
                    passHi = std::max (passHi, db);
                }
                if (f >= stopEdge)
                    stopHi = std::max (stopHi, db);
            }
            EXPECT_NEAR (passHi, 0.0, 1e-4);
            EXPECT_NEAR (passLo, -ripple, 1e-4);
            EXPECT_NEAR (stopHi, -attenuation, 1e-3);
        }
    }

    // Higher orders: ripple kept in the pass band, stop band well down.
    for (int n = 3; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        Elliptic::setupLowPass (c, n, fs, fc, 1.0, 1.0);
        double passLo = 1e9, passHi = -1e9;
        for (double f = 0; f <= f0; f += f0 / 500)
        {
            passLo = std::min (passLo, toDb (magnitude (c, f)));
            passHi = std::max (passHi, toDb (magnitude (c, f)));
        }
        EXPECT_NEAR (passHi, 0.0, 1e-3);
        EXPECT_NEAR (passLo, -1.0, 1e-3);
        EXPECT_LT (toDb (magnitude (c, 0.3)), -40);
    }
}

TEST (CascadeTest, Shelves)
{
    Cascade c (16);
    const double fs = 48000;
    for (double g : { -12.0, 6.0 })
    {
        SCOPED_TRACE (g);
        Butterworth::setupLowShelf (c, 3, fs, 1000, g);
        EXPECT_NEAR (toDb (magnitude (c, 0)), g, 1e-9);
        EXPECT_NEAR (toDb (magnitude (c, 0.5)), 0, 1e-9);
        // Half the gain (in dB) at the corner, as every symmetric shelf.
        EXPECT_NEAR (toDb (magnitude (c, 1000 / fs)), g / 2, 1e-6);

        Butterworth::setupHighShelf (c, 4, fs, 1000, g);
        EXPECT_NEAR (toDb (magnitude (c, 0.5)), g, 1e-9);
        EXPECT_NEAR (toDb (magnitude (c, 0)), 0, 1e-9);

        Butterworth::setupBandShelf (c, 2, fs, 5000, 2000, g);
        EXPECT_NEAR (toDb (magnitude (c, 0.5)), 0, 1e-9);
        EXPECT_NEAR (toDb (magnitude (c, 0)), 0, 1e-9);
        double extreme = 0;
        for (double f = 0; f <= 0.5; f += 1e-4)
            extreme = g > 0 ? std::max (extreme, toDb (magnitude (c, f))) : std::min (extreme, toDb (magnitude (c, f)));
        EXPECT_NEAR (extreme, g, 1e-3);

        for (double ripple : { 0.5, 3.0 })
        {
            ChebyshevI::setupLowShelf (c, 4, fs, 1000, g, ripple);
            EXPECT_NEAR (toDb (magnitude (c, 0.5)), 0, 1e-9);
            EXPECT_NEAR (toDb (magnitude (c, 0)), g, std::min (ripple, std::abs (g)) + 1e-9);
            ChebyshevII::setupHighShelf (c, 3, fs, 1000, g, ripple);
            EXPECT_NEAR (toDb (magnitude (c, 0)), 0, 1e-9);
        }
    }

    // A 0 dB Chebyshev shelf is flat and finite.
    ChebyshevI::setupLowShelf (c, 4, fs, 1000, 0, 1);
    for (double f = 0; f <= 0.5; f += 0.05)
        EXPECT_NEAR (magnitude (c, f), 1.0, 1e-12);
}

// Chebyshev shelves whose gain lies within the ripple, boosts and cuts alike, down to gains too
// small to register: finite coefficients, 0 dB at the far end, and a gain at DC that stays within
// the ripple band between 0 dB and the shelf's gain.
TEST (CascadeTest, ChebyshevShelvesWithSmallGainsStayWithinTheirBand)
{
    Cascade c (16);
    const double fs = 48000;
    for (double g : { 1.0, 0.5, 0.1, 1e-3, 1e-6, 1e-8, 1e-9, 1e-12, 1e-15, 1e-17 })
        for (double sign : { 1.0, -1.0 })
            for (int n : { 3, 4 })
                for (bool typeII : { false, true })
                {
                    const double gain = sign * g;
                    SCOPED_TRACE (std::to_string (gain) + " dB, order " + std::to_string (n) + (typeII ? ", type II" : ", type I"));
                    if (typeII)
                        ChebyshevII::setupLowShelf (c, n, fs, 1000, gain, 1.0);
                    else
                        ChebyshevI::setupLowShelf (c, n, fs, 1000, gain, 1.0);

                    for (int s = 0; s < c.getNumStages(); ++s)
                    {
                        const auto& st = c.getStage (s);
                        for (double v : { st.a0, st.a1, st.a2, st.b0, st.b1, st.b2 })
                            ASSERT_TRUE (std::isfinite (v));
                    }
                    EXPECT_NEAR (toDb (magnitude (c, 0.5)), 0.0, 1e-9);
                    const double dc = toDb (magnitude (c, 0));
                    EXPECT_LE (dc, std::max (gain, 0.0) + 1e-9);
                    EXPECT_GE (dc, std::min (gain, 0.0) - 1e-9);
                }
}

TEST (CascadeTest, RejectedDesignsKeepTheCascade)
{
    Cascade c (6);
    Butterworth::setupLowPass (c, 4, 48000, 1000);
    const Complex before = c.getCascadeResponse (0.01);

    EXPECT_THROW (ChebyshevI::setupLowPass (c, 4, 48000, 1000, 0), std::invalid_argument);
    EXPECT_THROW (ChebyshevII::setupBandStop (c, 4, 48000, 1000, 100, 0), std::invalid_argument);
    EXPECT_THROW (Elliptic::setupHighPass (c, 4, 48000, 1000, 0, 1), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupLowPass (c, 7, 48000, 1000), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupLowPass (c, 0, 48000, 1000), std::invalid_argument);

    // Rates, frequencies and bandwidths outside what a set-up can design: rejected before the
    // prototype is touched.
    const auto& analog = c.getAnalogPrototype();
    const int analogPoles = analog.getNumPoles();
    const Complex firstPole = analog[0].poles[0];
    EXPECT_THROW (Butterworth::setupLowPass (c, 4, 0, 1000), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupLowPass (c, 4, -48000, 1000), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupLowPass (c, 4, std::nan (""), 1000), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupHighPass (c, 4, 48000, 0), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupHighPass (c, 4, 48000, -10), std::invalid_argument);
    EXPECT_THROW (ChebyshevI::setupLowShelf (c, 4, 48000, 24000, 6, 1), std::invalid_argument);
    EXPECT_THROW (ChebyshevII::setupHighShelf (c, 4, 48000, 30000, 6, 20), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupBandPass (c, 2, 48000, std::nan (""), 100), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupBandPass (c, 2, 48000, 5000, 0), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupBandStop (c, 2, 48000, 5000, -100), std::invalid_argument);
    EXPECT_THROW (Butterworth::setupBandShelf (c, 2, 48000, 5000, std::nan (""), 6), std::invalid_argument);
    EXPECT_THROW (Elliptic::setupBandPass (c, 2, 48000, 5000, 0, 1, 1), std::invalid_argument);
    EXPECT_EQ (c.getCascadeResponse (0.01), before);
    EXPECT_EQ (analog.getNumPoles(), analogPoles);
    EXPECT_EQ (analog[0].poles[0], firstPole);

    // A design that fails on the way leaves the stages alone too.
    EXPECT_THROW (Elliptic::setupLowPass (c, 3, 48000, 1000, 3000, 1), std::logic_error);

    EXPECT_EQ (c.getNumStages(), 2);
    EXPECT_EQ (c.getCascadeResponse (0.01), before);
    for (int s = 0; s < c.getNumStages(); ++s)
        EXPECT_TRUE (std::isfinite (c.getStage (s).b0));

    // The cascade's own capacity holds the band designs of its maximum order.
    EXPECT_NO_THROW (Butterworth::setupBandPass (c, 6, 48000, 5000, 500));
    EXPECT_EQ (c.getNumStages(), 6);
}

} // namespace CascadeTestCases
