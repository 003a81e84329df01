#pragma once

// Helpers of the elliptic (Cauer) prototype, AnalogPrototype::designEllipticLowPass.
namespace Dsp
{
    // Complete elliptic integral of the first kind K(k), by the arithmetic-geometric mean.
    double ellipticK (double k);

    // The Jacobi elliptic sine series used for the elliptic zeros: with nome q = exp(-pi K'/K) and
    // v = u pi / (2K), the sum of sin((2j + 1) v) q^(j + 1/2) / (1 - q^(2j + 1)) (which is k sn(u) K / 2pi).
    double ellipticSn (double u, double K, double Kprime);
} // namespace Dsp
