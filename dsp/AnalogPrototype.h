#pragma once

#include "dsp/PoleZeroLayout.h"
#include "dsp/RootFinder.h"

#include <vector>

namespace Dsp
{
    // The root-finding work space of the Legendre design: 1 + L(-s^2) has degree 2n.
    struct LegendreWorkspace
    {
        explicit LegendreWorkspace (int maxOrder) : roots (2 * maxOrder) {}
        RootFinder roots;
    };

    // The s-plane poles and zeros of a normalised low-pass (cutoff 1 rad/s) or low-shelf
    // prototype. Entries: the upper member of each conjugate pair first, then, for an odd order,
    // the single real root.
    //
    // A prototype remembers its last design and returns at once when asked for the same one
    // again. Bad arguments (an order below 1 or above the capacity, a ripple or attenuation that is
    // not above 0 dB) are rejected with std::invalid_argument before anything changes. A design
    // that fails on the way (a root search or factorisation that does not converge, or poles that
    // come out unstable or zeros that come out as no number at the limits of precision) throws
    // std::logic_error and leaves the prototype empty and forgotten, so a retry designs afresh.
    // A Chebyshev shelf whose gain is too small to register in double precision is flat. Designs
    // allocate and may throw: run them off the audio thread.
    class AnalogPrototype : public PoleZeroLayout
    {
    public:
        explicit AnalogPrototype (int maxOrder);

        void designButterworthLowPass (int order);
        void designButterworthLowShelf (int order, double gainDb);
        void designChebyshevILowPass (int order, double rippleDb);
        void designChebyshevILowShelf (int order, double gainDb, double rippleDb);
        void designChebyshevIILowPass (int order, double stopBandDb);
        void designChebyshevIILowShelf (int order, double gainDb, double stopBandDb);
        void designBesselLowPass (int order, RootFinder& work);
        void designBesselLowShelf (int order, double gainDb, RootFinder& work);
        void designLegendreLowPass (int order, LegendreWorkspace& work);

        // Elliptic (Cauer) low pass from its pass-band ripple and a roll-off value that sets the
        // selectivity (Elliptic.cpp). A Bairstow factorisation that does not converge throws
        // std::logic_error("bairstow failed").
        void designEllipticLowPass (int order, double rippleDb, double rollOff);

    private:
        enum class Design
        {
            none,
            butterworthLowPass,
            butterworthLowShelf,
            chebyshevILowPass,
            chebyshevILowShelf,
            chebyshevIILowPass,
            chebyshevIILowShelf,
            besselLowPass,
            besselLowShelf,
            legendreLowPass,
            ellipticLowPass
        };

        // True when this design is the remembered one. Otherwise checks the order, forgets the
        // old design and empties the layout, ready for the new entries.
        bool beginDesign (Design, int order, double arg1 = 0, double arg2 = 0);
        void finishDesign (Design, int order, double arg1 = 0, double arg2 = 0);

        void designChebyshevShelf (int order, double gainDb, double rippleDb);
        void designFromRoots (int order, const Complex* poles, const Complex* zeros);

        Design remembered = Design::none;
        int rememberedOrder = -1;
        double rememberedArg1 = 0, rememberedArg2 = 0;
    };

    // Coefficient k of the reverse Bessel polynomial of degree n.
    double reverseBesselCoefficient (int k, int n);
    double factorial (int k);

    // Coefficients (lowest power first) of the Legendre polynomial P_n.
    std::vector<double> legendrePolynomial (int n);

    // Coefficients w_0..w_n of the optimum-L characteristic polynomial L(omega^2) = sum w_j omega^2j.
    std::vector<double> optimumLPolynomial (int n);
} // namespace Dsp
