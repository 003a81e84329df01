/*
 * Stores a filter's poles and zeros, two roots per entry, in storage sized once at construction.
 * Each add function packs its roots into one entry and passes it to append, which checks capacity
 * and single-root placement.
 */
#include "dsp/PoleZeroLayout.h"

#include <algorithm>
#include <stdexcept>

namespace Dsp
{
    PoleZeroLayout::PoleZeroLayout (int maxPolesToHold)
        : maxPoles (std::max (0, maxPolesToHold)),
          entries ((size_t) (maxPoles + 1) / 2)
    {
    }

    void PoleZeroLayout::append (const PolesAndZeros& entry, int poles)
    {
        // A single-root entry must be the last: the entry count is derived from the pole count.
        if (numPoles % 2 != 0 || numPoles + poles > maxPoles)
            throw std::logic_error ("filter order exceeds the layout's capacity");

        // The slot index is the number of poles already held, so with 2 poles stored the next
        // entry goes to slot 1.
        entries[(size_t) numPoles / 2] = entry;
        numPoles += poles;
    }

    void PoleZeroLayout::addConjugatePairs (Complex pole, Complex zero)
    {
        append ({ { pole, std::conj (pole) }, { zero, std::conj (zero) } }, 2);
    }

    void PoleZeroLayout::add (Complex pole, Complex zero)
    {
        append ({ { pole, Complex (0) }, { zero, Complex (0) } }, 1);
    }

    void PoleZeroLayout::add (Complex pole1, Complex zero1, Complex pole2, Complex zero2)
    {
        append ({ { pole1, pole2 }, { zero1, zero2 } }, 2);
    }
} // namespace Dsp
