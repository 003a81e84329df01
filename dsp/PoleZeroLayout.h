#pragma once

#include "dsp/Biquad.h"

#include <limits>
#include <vector>

namespace Dsp
{
    // A zero (or pole) at infinity.
    inline Complex infinity() { return Complex (std::numeric_limits<double>::infinity(), 0.0); }
    inline bool isInfinite (Complex c) { return c == infinity(); }

    // A list of pole/zero entries, each either a conjugate pair (two poles), a single real root
    // (second pole and zero exactly 0; one pole) or, after a band transform, two independent roots,
    // plus the frequency at which the response's gain is fixed and that gain.
    //
    // The storage is sized at construction; adding beyond it throws std::logic_error.
    class PoleZeroLayout
    {
    public:
        explicit PoleZeroLayout (int maxPoles);

        void clear() { numPoles = 0; }

        int getNumPoles() const { return numPoles; }
        int getNumEntries() const { return (numPoles + 1) / 2; }
        int getCapacity() const { return maxPoles; }

        const PolesAndZeros& operator[] (int index) const { return entries[(size_t) index]; }

        // A conjugate pair from its upper pole and zero.
        void addConjugatePairs (Complex pole, Complex zero);

        // A single real pole and zero.
        void add (Complex pole, Complex zero);

        // Two independent poles and zeros.
        void add (Complex pole1, Complex zero1, Complex pole2, Complex zero2);

        double getNormalW() const { return normalW; }
        double getNormalGain() const { return normalGain; }
        void setNormal (double w, double gain)
        {
            normalW = w;
            normalGain = gain;
        }

    private:
        void append (const PolesAndZeros& entry, int poles);

        int maxPoles;
        int numPoles = 0;
        std::vector<PolesAndZeros> entries;
        double normalW = 0;
        double normalGain = 1;
    };
} // namespace Dsp
