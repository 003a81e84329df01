#pragma once

#include "dsp/Filter.h"

#include <memory>

// The auto filter's nine RBJ types, numbered 1 to 9: low-pass, high-pass, band-pass (constant
// skirt), band-pass (0 dB peak), band-stop, low shelf, high shelf, band shelf, all-pass.
namespace AutoFilterDesigns
{
    constexpr int numTypes = 9;

    // A gliding filter of that type (direct form I), or null for a type outside 1..9. Its
    // parameters are unset: the caller sets them before the first use.
    std::unique_ptr<Dsp::Filter> makeGliding (int type, int numChannels, int transitionSamples);

    // A plain (non-gliding) one-channel filter of that type in direct form II, or null.
    std::unique_ptr<Dsp::Filter> makePlain (int type);

    // The Dsp::Kind of a type, -1 outside 1..9.
    int kindOf (int type) noexcept;

    // Index of the parameter with that id in the filter's list, -1 when it has none.
    int indexOfId (const Dsp::Filter& filter, int id);
} // namespace AutoFilterDesigns
