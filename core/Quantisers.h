#pragma once

namespace juce
{
    class PopupMenu;
}

// Rhythmic and pitch quantisation of parameter values.
//
// A beat mode is a small integer (0 = none); a scale is a 12-bit pitch-class mask above a root
// (1 = root only = none). Menu ids carry a selection back to the owner of the menu:
// 40000 + scale mask, 50000 + beat mode.

// Snaps x to a rhythmic grid (values in measures); the result keeps the sign of x.
double quantiseBeat (double x, int mode);

// 2 raised to the rounded binary logarithm of |x|; 0 for 0.
double nearestPowerOfTwo (double x);

// Moves x up to the nearest scale degree at or above its truncated semitone.
double quantisePitch (int root, int mask, double x);

// The scale menu (pitch) or the beat grid menu, with the item for `current` ticked.
juce::PopupMenu buildQuantiseMenu (int current, bool pitch);

namespace QuantiseMenuIds
{
    enum
    {
        scaleBase = 40000,
        beatBase = 50000
    };
}

struct ScaleInfo
{
    const char* name;
    int mask;
};

// The scales the menu offers, in menu order.
const ScaleInfo* getQuantiseScales (int& numScales);
