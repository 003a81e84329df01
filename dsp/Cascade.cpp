/*
 * Builds a digital biquad cascade from an analog prototype. Each setup call checks its arguments
 * and designs the prototype held in the cascade. It then maps that prototype's poles and zeros
 * into the cascade's digital layout with one of four s-to-z transforms and passes the layout to
 * setLayout. setLayout turns each entry into one biquad and scales the first stage so the response
 * magnitude at the layout's normal frequency equals its normal gain. The family namespaces only
 * choose the prototype design and the transform.
 */
#include "dsp/Cascade.h"
#include "dsp/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace Dsp
{
    namespace
    {
        bool isSingleRootEntry (const PoleZeroLayout& layout, int index)
        {
            // With an odd pole count the prototype puts its lone real root in the last entry, so
            // only that entry is mapped as a single root.
            return layout.getNumPoles() % 2 != 0 && index == layout.getNumEntries() - 1;
        }

        // An entry whose second zero is not the conjugate of its first holds two real zeros (a
        // shelf prototype can have several real zeros); those are mapped one by one.
        bool hasConjugateZeros (const PolesAndZeros& entry)
        {
            // Exact comparison: zeros i and -i count as a pair and real zeros -1 and -2 do not.
            // Two equal real zeros also pass, since a real value is its own conjugate.
            return entry.zeros[1] == std::conj (entry.zeros[0]);
        }

        struct BandEdges
        {
            BandEdges (double fc, double fw)
            {
                // Band edges in radians per sample around the centre. For fc = 0.1 and fw = 0.05,
                // ww ≈ 0.314, wl ≈ 0.471 and wu ≈ 0.785. The limits keep the edges inside 0 and π
                // so the tangents taken from them stay finite.
                const double ww = twoPi * fw;
                wl = twoPi * fc - ww / 2;
                wu = wl + ww;
                if (wl < 1e-8)
                    wl = 1e-8;
                if (wu > pi - 1e-8)
                    wu = pi - 1e-8;
                // In the example a = cos(0.628)/cos(0.157) ≈ 0.819; both band transforms read it.
                a = std::cos ((wu + wl) / 2) / std::cos ((wu - wl) / 2);
            }

            double wl, wu, a;
        };

        struct RootPair
        {
            Complex first, second;
        };
    } // namespace

    //==============================================================================================
    Cascade::Cascade (int order)
        : maxOrder (std::max (1, order)),
          stages ((size_t) maxOrder),
          digital (2 * maxOrder),
          analog (maxOrder)
    {
    }

    void Cascade::setLayout (const PoleZeroLayout& layout)
    {
        const int count = layout.getNumEntries();
        // stages has maxOrder slots, so a layout with more entries is refused before any stage
        // changes.
        if (count > maxOrder)
            throw std::logic_error ("filter order exceeds the cascade's capacity");

        numStages = count;
        for (int i = 0; i < count; ++i)
            stages[(size_t) i].biquadFromPoleZeroPair (layout[i]);

        if (numStages > 0)
        {
            // The normal frequency is in radians per sample, and dividing by 2π gives cycles per
            // sample. If the magnitude there is 0.5 and the normal gain 1, the first stage's
            // numerator is doubled. An empty layout skips this step.
            const Complex h = getCascadeResponse (layout.getNormalW() / twoPi);
            scaleGain (layout.getNormalGain() / std::hypot (h.real(), h.imag()));
        }
    }

    Complex Cascade::getCascadeResponse (double f) const
    {
        const double w = twoPi * f;
        const Complex e1 (std::cos (-w), std::sin (-w));
        const Complex e2 (std::cos (-2 * w), std::sin (-2 * w));

        Complex numerator = 1, denominator = 1;
        for (int i = 0; i < numStages; ++i)
        {
            const auto& s = stages[(size_t) i];
            const double A0 = s.a0, A1 = s.a0 * s.a1, A2 = s.a0 * s.a2;
            const double B0 = s.a0 * s.b0, B1 = s.a0 * s.b1, B2 = s.a0 * s.b2;

            // Numerators and denominators accumulate in running products and are divided once at
            // the end, with the same a0 round trip as BiquadCoefficients::getResponse.
            numerator *= (B0 + B1 * e1 + B2 * e2) / A0;
            denominator *= 1.0 + (A1 * e1 + A2 * e2) / A0;
        }
        return numerator / denominator;
    }

    void Cascade::scaleGain (double factor)
    {
        // The cascade's response is the product of its stages, so scaling one stage scales the
        // whole.
        if (numStages > 0)
            stages[0].scaleGain (factor);
    }

    //==============================================================================================
    void lowPassTransform (double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog)
    {
        digital.clear();
        // Bilinear transform with prewarping: f = tan(π·fc) sends the prototype's 1 rad/s to fc,
        // and s maps to (1 + f·s)/(1 - f·s). For fc = 0.25, f = 1 and a pole at s = -1 lands at z
        // = 0. A root at infinity goes to z = -1.
        const double f = std::tan (pi * fc);
        auto map = [f] (Complex s) { return isInfinite (s) ? Complex (-1) : (1.0 + f * s) / (1.0 - f * s); };

        for (int i = 0; i < analog.getNumEntries(); ++i)
        {
            const auto& entry = analog[i];
            // Single roots are added alone and conjugate entries as pairs. Entries with two real
            // zeros map all four roots one by one.
            if (isSingleRootEntry (analog, i))
                digital.add (map (entry.poles[0]), map (entry.zeros[0]));
            else if (hasConjugateZeros (entry))
                digital.addConjugatePairs (map (entry.poles[0]), map (entry.zeros[0]));
            else
                digital.add (map (entry.poles[0]), map (entry.zeros[0]), map (entry.poles[1]), map (entry.zeros[1]));
        }

        // The normal frequency and gain carry over unchanged.
        digital.setNormal (analog.getNormalW(), analog.getNormalGain());
    }

    void highPassTransform (double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog)
    {
        digital.clear();
        // The cotangent and the negated map swap low and high, so a root at infinity lands at z =
        // 1 (DC) instead.
        const double f = 1 / std::tan (pi * fc);
        auto map = [f] (Complex s) { return isInfinite (s) ? Complex (1) : -(1.0 + f * s) / (1.0 - f * s); };

        for (int i = 0; i < analog.getNumEntries(); ++i)
        {
            const auto& entry = analog[i];
            if (isSingleRootEntry (analog, i))
                digital.add (map (entry.poles[0]), map (entry.zeros[0]));
            else if (hasConjugateZeros (entry))
                digital.addConjugatePairs (map (entry.poles[0]), map (entry.zeros[0]));
            else
                digital.add (map (entry.poles[0]), map (entry.zeros[0]), map (entry.poles[1]), map (entry.zeros[1]));
        }

        // A prototype normal at 0 becomes π, the high end of the spectrum.
        digital.setNormal (pi - analog.getNormalW(), analog.getNormalGain());
    }

    void bandPassTransform (double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog)
    {
        digital.clear();
        const BandEdges edges (fc, fw);
        const double a = edges.a;
        // b is the cotangent of half the bandwidth and c = b²(a² - 1). The map turns each analog
        // root into two digital roots, and an infinite root becomes the pair -1 and 1.
        const double b = 1 / std::tan ((edges.wu - edges.wl) / 2);
        const double c = b * b * (a * a - 1);
        const double ab2 = 2 * a * b;

        auto map = [=] (Complex s) -> RootPair {
            if (isInfinite (s))
                return { Complex (-1), Complex (1) };
            const Complex z = (1.0 + s) / (1.0 - s);
            const Complex v = std::sqrt (4 * (c + 1) * z * z + 8 * (c - 1) * z + 4 * (c + 1));
            const Complex d = 2 * (b - 1) * z + 2 * (b + 1);
            return { (ab2 * (z + 1.0) - v) / d, (ab2 * (z + 1.0) + v) / d };
        };

        for (int i = 0; i < analog.getNumEntries(); ++i)
        {
            const auto& entry = analog[i];
            const RootPair p = map (entry.poles[0]);
            const RootPair z = map (entry.zeros[0]);

            if (isSingleRootEntry (analog, i))
            {
                // A single real root becomes one entry holding its two images.
                digital.add (p.first, z.first, p.second, z.second);
            }
            else if (hasConjugateZeros (entry))
            {
                // Each image of a conjugate entry stays a conjugate pair, giving two entries.
                digital.addConjugatePairs (p.first, z.first);
                digital.addConjugatePairs (p.second, z.second);
            }
            else
            {
                // Each real zero maps to a real or conjugate pair of its own.
                const RootPair z2 = map (entry.zeros[1]);
                // Each pole image is paired with its own conjugate, while each real zero
                // contributes the two roots it maps to.
                digital.add (p.first, z.first, std::conj (p.first), z.second);
                digital.add (p.second, z2.first, std::conj (p.second), z2.second);
            }
        }

        const double wn = analog.getNormalW();
        // For wn = 0 this is 2·atan of the geometric mean of tan(wu/2) and tan(wl/2), a frequency
        // between the two edges.
        digital.setNormal (2 * std::atan (std::sqrt (std::tan ((wn + edges.wu) / 2) * std::tan ((wn + edges.wl) / 2))),
                           analog.getNormalGain());
    }

    void bandStopTransform (double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog)
    {
        digital.clear();
        const BandEdges edges (fc, fw);
        const double a = edges.a;
        // Here b is the tangent, not the cotangent, of half the bandwidth.
        const double b = std::tan ((edges.wu - edges.wl) / 2);
        const double a2 = a * a, b2 = b * b;

        auto map = [=] (Complex s) -> RootPair {
            // A root at infinity is first sent to z = -1 and then through the same formula as
            // every other root.
            const Complex z = isInfinite (s) ? Complex (-1) : (1.0 + s) / (1.0 - s);
            const Complex u = std::sqrt (4 * (b2 + a2 - 1) * z * z + 8 * (b2 - a2 + 1) * z + 4 * (a2 + b2 - 1));
            const Complex d = (b - 1) * z + (b + 1);
            return { (a - a * z + u / 2.0) / d, (a - a * z - u / 2.0) / d };
        };

        for (int i = 0; i < analog.getNumEntries(); ++i)
        {
            const auto& entry = analog[i];
            const RootPair p = map (entry.poles[0]);
            RootPair z = map (entry.zeros[0]);

            if (isSingleRootEntry (analog, i))
            {
                digital.add (p.first, z.first, p.second, z.second);
            }
            else if (hasConjugateZeros (entry))
            {
                // Both zeros of a pair at the same place: keep them a conjugate pair.
                if (z.second == z.first)
                    z.second = std::conj (z.first);
                digital.addConjugatePairs (p.first, z.first);
                digital.addConjugatePairs (p.second, z.second);
            }
            else
            {
                const RootPair z2 = map (entry.zeros[1]);
                digital.add (p.first, z.first, std::conj (p.first), z.second);
                digital.add (p.second, z2.first, std::conj (p.second), z2.second);
            }
        }

        // Measures at the end of the spectrum farther from the stop band: Nyquist when the centre
        // is below a quarter of the sample rate, otherwise DC.
        digital.setNormal (fc < 0.25 ? pi : 0, analog.getNormalGain());
    }

    //==============================================================================================
    namespace
    {
        enum class Response
        {
            lowPass,
            highPass,
            bandPass,
            bandStop,
            bandShelf
        };

        bool isBand (Response response)
        {
            return response == Response::bandPass || response == Response::bandStop || response == Response::bandShelf;
        }

        void check (Response response, double sampleRate, double frequency, double width)
        {
            // Negated comparisons make a NaN fail each test. A finite sample rate also makes an
            // infinite frequency fail the upper bound, and a frequency of exactly 0 or half the
            // sample rate is refused.
            if (! (sampleRate > 0) || ! std::isfinite (sampleRate))
                throw std::invalid_argument ("sample rate must be above 0");
            if (! (frequency > 0) || ! (frequency < sampleRate / 2))
                throw std::invalid_argument ("frequency must lie between 0 and half the sample rate");
            if (isBand (response) && (! (width > 0) || ! std::isfinite (width)))
                throw std::invalid_argument ("bandwidth must be above 0");
        }

        // Every set-up: the arguments are checked before the prototype is designed, so that a
        // rejected one changes nothing; then the transform, the band-shelf normal and the stages.
        // The width is read by the band responses only.
        template <typename DesignPrototype>
        void setup (Cascade& cascade, Response response, double sampleRate, double frequency, double width,
                    DesignPrototype&& designPrototype)
        {
            check (response, sampleRate, frequency, width);
            // Designing first matters: the transforms read the prototype, and a design that throws
            // leaves the digital layout and stages as they were. A repeated design returns at
            // once.
            designPrototype (cascade.getAnalogPrototype());

            // After check, fc lies strictly between 0 and 0.5.
            const double fc = frequency / sampleRate;
            const double fw = width / sampleRate;
            auto& digital = cascade.getDigitalLayout();
            const auto& analog = cascade.getAnalogPrototype();

            switch (response)
            {
                case Response::lowPass: lowPassTransform (fc, digital, analog); break;
                case Response::highPass: highPassTransform (fc, digital, analog); break;
                case Response::bandPass: bandPassTransform (fc, fw, digital, analog); break;
                case Response::bandStop: bandStopTransform (fc, fw, digital, analog); break;
                case Response::bandShelf:
                    bandPassTransform (fc, fw, digital, analog);
                    // The band-pass image of a low-shelf prototype is measured away from the band
                    // at unit gain: at Nyquist when the centre is below a quarter of the sample
                    // rate, otherwise at DC.
                    digital.setNormal (fc < 0.25 ? pi : 0, 1);
                    break;
            }

            cascade.setLayout (digital);
        }

        template <typename DesignPrototype>
        void setup (Cascade& cascade, Response response, double sampleRate, double frequency, DesignPrototype&& designPrototype)
        {
            // Responses without a width pass 0, which check does not read for them.
            setup (cascade, response, sampleRate, frequency, 0.0, std::forward<DesignPrototype> (designPrototype));
        }
    } // namespace

    // clang-format off
    namespace Butterworth
    {
        // Each wrapper only picks a prototype design and a response. The lambdas capture the
        // arguments by reference and run inside setup before any transform.
        void setupLowPass (Cascade& c, int n, double fs, double f)             { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designButterworthLowPass (n); }); }
        void setupHighPass (Cascade& c, int n, double fs, double f)            { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designButterworthLowPass (n); }); }
        void setupBandPass (Cascade& c, int n, double fs, double f, double w)  { setup (c, Response::bandPass, fs, f, w, [&] (AnalogPrototype& a) { a.designButterworthLowPass (n); }); }
        void setupBandStop (Cascade& c, int n, double fs, double f, double w)  { setup (c, Response::bandStop, fs, f, w, [&] (AnalogPrototype& a) { a.designButterworthLowPass (n); }); }
        // Shelves reuse the low-shelf prototype: the low-pass transform gives a low shelf and the
        // high-pass transform a high shelf.
        void setupLowShelf (Cascade& c, int n, double fs, double f, double g)  { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designButterworthLowShelf (n, g); }); }
        void setupHighShelf (Cascade& c, int n, double fs, double f, double g) { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designButterworthLowShelf (n, g); }); }
        void setupBandShelf (Cascade& c, int n, double fs, double f, double w, double g) { setup (c, Response::bandShelf, fs, f, w, [&] (AnalogPrototype& a) { a.designButterworthLowShelf (n, g); }); }
    } // namespace Butterworth

    namespace ChebyshevI
    {
        void setupLowPass (Cascade& c, int n, double fs, double f, double r)             { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevILowPass (n, r); }); }
        void setupHighPass (Cascade& c, int n, double fs, double f, double r)            { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevILowPass (n, r); }); }
        void setupBandPass (Cascade& c, int n, double fs, double f, double w, double r)  { setup (c, Response::bandPass, fs, f, w, [&] (AnalogPrototype& a) { a.designChebyshevILowPass (n, r); }); }
        void setupBandStop (Cascade& c, int n, double fs, double f, double w, double r)  { setup (c, Response::bandStop, fs, f, w, [&] (AnalogPrototype& a) { a.designChebyshevILowPass (n, r); }); }
        void setupLowShelf (Cascade& c, int n, double fs, double f, double g, double r)  { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevILowShelf (n, g, r); }); }
        void setupHighShelf (Cascade& c, int n, double fs, double f, double g, double r) { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevILowShelf (n, g, r); }); }
        void setupBandShelf (Cascade& c, int n, double fs, double f, double w, double g, double r) { setup (c, Response::bandShelf, fs, f, w, [&] (AnalogPrototype& a) { a.designChebyshevILowShelf (n, g, r); }); }
    } // namespace ChebyshevI

    namespace ChebyshevII
    {
        void setupLowPass (Cascade& c, int n, double fs, double f, double s)             { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevIILowPass (n, s); }); }
        void setupHighPass (Cascade& c, int n, double fs, double f, double s)            { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevIILowPass (n, s); }); }
        void setupBandPass (Cascade& c, int n, double fs, double f, double w, double s)  { setup (c, Response::bandPass, fs, f, w, [&] (AnalogPrototype& a) { a.designChebyshevIILowPass (n, s); }); }
        void setupBandStop (Cascade& c, int n, double fs, double f, double w, double s)  { setup (c, Response::bandStop, fs, f, w, [&] (AnalogPrototype& a) { a.designChebyshevIILowPass (n, s); }); }
        void setupLowShelf (Cascade& c, int n, double fs, double f, double g, double s)  { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevIILowShelf (n, g, s); }); }
        void setupHighShelf (Cascade& c, int n, double fs, double f, double g, double s) { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designChebyshevIILowShelf (n, g, s); }); }
        void setupBandShelf (Cascade& c, int n, double fs, double f, double w, double g, double s) { setup (c, Response::bandShelf, fs, f, w, [&] (AnalogPrototype& a) { a.designChebyshevIILowShelf (n, g, s); }); }
    } // namespace ChebyshevII

    namespace Elliptic
    {
        void setupLowPass (Cascade& c, int n, double fs, double f, double r, double k)            { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designEllipticLowPass (n, r, k); }); }
        void setupHighPass (Cascade& c, int n, double fs, double f, double r, double k)           { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designEllipticLowPass (n, r, k); }); }
        void setupBandPass (Cascade& c, int n, double fs, double f, double w, double r, double k) { setup (c, Response::bandPass, fs, f, w, [&] (AnalogPrototype& a) { a.designEllipticLowPass (n, r, k); }); }
        void setupBandStop (Cascade& c, int n, double fs, double f, double w, double r, double k) { setup (c, Response::bandStop, fs, f, w, [&] (AnalogPrototype& a) { a.designEllipticLowPass (n, r, k); }); }
    } // namespace Elliptic

    namespace Bessel
    {
        // The workspace is supplied by the caller and passed through to the design by reference.
        void setupLowPass (Cascade& c, int n, double fs, double f, RootFinder& work)            { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designBesselLowPass (n, work); }); }
        void setupHighPass (Cascade& c, int n, double fs, double f, RootFinder& work)           { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designBesselLowPass (n, work); }); }
        void setupBandPass (Cascade& c, int n, double fs, double f, double w, RootFinder& work) { setup (c, Response::bandPass, fs, f, w, [&] (AnalogPrototype& a) { a.designBesselLowPass (n, work); }); }
        void setupBandStop (Cascade& c, int n, double fs, double f, double w, RootFinder& work) { setup (c, Response::bandStop, fs, f, w, [&] (AnalogPrototype& a) { a.designBesselLowPass (n, work); }); }
        void setupLowShelf (Cascade& c, int n, double fs, double f, double g, RootFinder& work) { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designBesselLowShelf (n, g, work); }); }
    } // namespace Bessel

    namespace Legendre
    {
        void setupLowPass (Cascade& c, int n, double fs, double f, LegendreWorkspace& work)            { setup (c, Response::lowPass, fs, f, [&] (AnalogPrototype& a) { a.designLegendreLowPass (n, work); }); }
        void setupHighPass (Cascade& c, int n, double fs, double f, LegendreWorkspace& work)           { setup (c, Response::highPass, fs, f, [&] (AnalogPrototype& a) { a.designLegendreLowPass (n, work); }); }
        void setupBandPass (Cascade& c, int n, double fs, double f, double w, LegendreWorkspace& work) { setup (c, Response::bandPass, fs, f, w, [&] (AnalogPrototype& a) { a.designLegendreLowPass (n, work); }); }
        void setupBandStop (Cascade& c, int n, double fs, double f, double w, LegendreWorkspace& work) { setup (c, Response::bandStop, fs, f, w, [&] (AnalogPrototype& a) { a.designLegendreLowPass (n, work); }); }
    } // namespace Legendre
    // clang-format on
} // namespace Dsp
