/*
 * Snaps beat lengths and pitches to musical grids and builds the popup menus that choose a grid.
 * quantiseBeat takes the magnitude, maps it onto a grid picked by the mode (mostly anchored to the
 * nearest power of two) and puts the sign back. quantisePitch moves the pitch's whole part to the
 * next degree set in a twelve-bit mask, counted from the root. The scale table feeds both the
 * pitch menu, whose item ids carry each mask, and callers of getQuantiseScales; beat menu ids
 * carry the mode number.
 */
#include "core/Quantisers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
    const ScaleInfo scales[] = {
        { "none", 1 },
        { "semis", 4095 },
        { "major", 2741 },
        { "minor", 1453 },
        { "maj pent", 661 },
        { "min pent", 1193 },
        { "maj blue", 669 },
        { "min blue", 1257 },
        { "spanish", 1459 },
        { "gypsy", 2483 },
        { "mixolydian", 1717 },
        { "dorian", 1709 },
        { "phrygian", 1451 },
        { "locrian", 2773 },
        { "whole tone", 1365 },
        { "diminished", 2925 },
        { "half Dim", 1755 },
        { "Mel Minor Asc", 2733 },
    };

    // Rounds halves away from zero.
    double roundHalfAway (double a) { return std::round (a); }

    // Integers beyond this are left alone: truncating them to int would overflow.
    constexpr double largestQuantisable = 1.0e9;
} // namespace

const ScaleInfo* getQuantiseScales (int& numScales)
{
    // The count comes from the static table, so the returned pointer stays valid for the program's
    // life.
    numScales = (int) (sizeof (scales) / sizeof (scales[0]));
    return scales;
}

double nearestPowerOfTwo (double x)
{
    const auto a = std::abs (x);
    if (a == 0.0)
        return 0.0;
    // Rounds in the log domain: 3 gives log2 of about 1.585, rounded to 2, so the result is 4.
    return std::pow (2.0, roundHalfAway (std::log (a) / std::log (2.0)));
}

double quantiseBeat (double x, int mode)
{
    if (mode == 0 || ! std::isfinite (x))
        return x;

    const double sign = x < 0.0 ? -1.0 : 1.0;
    double a = std::abs (x);

    // Magnitudes below 1/256 snap to zero before the grid is chosen.
    if (a > 0.0 && a < 1.0 / 256.0)
        a = 0.0;

    if (a > largestQuantisable)
        return x;

    const double c = nearestPowerOfTwo (a);
    // For a = 3 the nearest power c is 4, and 3 is not above 4.4, so cUp stays 4; mode 2 then
    // gives 3 and mode 4 gives 8/3.
    const double cUp = a > 1.1 * c ? 2.0 * c : c;
    const int t = (int) a;
    double b = a;

    switch (mode)
    {
        case 2:
            b = cUp * 0.5 * 3.0 * 0.5;
            break;
        case 3:
            b = c;
            break;
        case 4:
            b = 2.0 * cUp / 3.0;
            break;
        case 5:
        {
            const double cc = a >= 1.1 * c ? 2.0 * c : c;
            if (a <= 0.68 * cc)
                b = 2.0 * cc / 3.0;
            else if (a <= 0.8 * cc)
                b = 0.75 * cc;
            else
                b = cc;
            break;
        }
        case 6:
        case 9:
            b = roundHalfAway (a);
            break;
        case 7:
            // Jumps to the next even integer above t: 3 gives 4 and 4 gives 6.
            b = t - (t % 2) + 2;
            break;
        case 8:
        {
            const int u = (int) (a - 1.0);
            b = t - (u % 2) + 1;
            break;
        }
        case 10:
            // Whole multiples above one, whole subdivisions (1/n) up to one.
            if (a > 1.0)
                b = roundHalfAway (a);
            else
                b = a == 0.0 ? 0.0 : 1.0 / roundHalfAway (1.0 / a);
            break;
        case 11:
            // For t = 7: 7 - 2 + 1 = 6.
            b = t - (t % 5) + 1;
            break;
        default:
            return x;
    }

    return sign * b;
}

double quantisePitch (int root, int mask, double x)
{
    if (mask <= 1 || ! std::isfinite (x) || std::abs (x) > largestQuantisable)
        return x;

    // Only twelve semitone bits count, so any higher bits are dropped.
    mask &= 0xfff;
    if (mask == 0)
        return x;

    int highest = 11;
    while (highest > 0 && (mask & (1 << highest)) == 0)
        --highest;

    double r = root;
    if (r > x) // bring the root to or below x in whole octaves
        r -= 12.0 * std::ceil ((r - x) / 12.0);
    while (r > x)
        r -= 12.0;

    const int t = (int) x;
    // j is t's degree above the lowered root, in 0..11.
    const int j = (int) std::fmod ((double) t - r, 12.0);

    // Searches upward for a set degree. With root 0 and bits 0, 4 and 7, x = 5.3 gives j = 5 and
    // returns 7.
    for (int k = j; k <= highest; ++k)
        if ((mask & (1 << k)) != 0)
            return (double) (t - j + k);

    int lowest = 0;
    while ((mask & (1 << lowest)) == 0)
        ++lowest;

    // When no degree at or above j is set, the note wraps to the lowest set degree an octave up: x
    // = 8 gives 12.
    return (double) (t - j + lowest + 12);
}

juce::PopupMenu buildQuantiseMenu (int current, bool pitch)
{
    juce::PopupMenu menu;

    if (pitch)
    {
        for (const auto& s : scales)
            menu.addItem (QuantiseMenuIds::scaleBase + s.mask, s.name, true, current == s.mask);
        return menu;
    }

    // Any mode of zero or below shows as "none".
    menu.addItem (QuantiseMenuIds::beatBase + 0, "none", true, current <= 0);
    menu.addItem (QuantiseMenuIds::beatBase + 2, "dotted", true, current == 2);
    menu.addItem (QuantiseMenuIds::beatBase + 3, "straight", true, current == 3);
    menu.addItem (QuantiseMenuIds::beatBase + 4, "triplets", true, current == 4);
    menu.addItem (QuantiseMenuIds::beatBase + 5, "common", true, current == 5);
    menu.addItem (QuantiseMenuIds::beatBase + 6, "all ints", true, current == 6);
    return menu;
}
