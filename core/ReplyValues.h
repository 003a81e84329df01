#pragma once

#include <juce_core/juce_core.h>

#include "core/StateChunk.h"

#include <cmath>
#include <limits>

// A 64-bit integer held at int's bounds.
inline int clampToInt (juce::int64 value)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), value);
}

// An integer read from a value that came from outside (a reply, a stored record): a number
// beyond int's range is clamped to it and a NaN or a missing value gives `absent`. A plain
// conversion is undefined for such a double and wraps a 64-bit integer or a long digit string
// (4294967308 would become 12, another record's id). Any thread.
inline int replyInt (const juce::var& value, int absent)
{
    if (value.isVoid())
        return absent;

    if (value.isInt64())
        return clampToInt ((juce::int64) value);

    // A string gives its leading integer, read the way JUCE reads one (white space, a minus,
    // digits) but held at int's bounds instead of wrapping.
    if (value.isString())
    {
        const auto text = value.toString();
        auto s = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *s == '-';
        if (negative)
            ++s;

        const auto bound = (juce::int64) std::numeric_limits<int>::max() + 1;
        juce::int64 magnitude = 0;
        for (auto c = s.getAndAdvance(); c >= '0' && c <= '9'; c = s.getAndAdvance())
            magnitude = juce::jmin (bound, magnitude * 10 + (c - '0'));

        return clampToInt (negative ? -magnitude : magnitude);
    }

    if (value.isDouble())
    {
        const double d = value;
        if (std::isnan (d))
            return absent;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
    }

    return (int) value;
}

// A number read from a value that came from outside: `absent` when there is none or it is a
// text JUCE cannot read as a number without undefined behaviour; otherwise what a plain
// conversion gives (a NaN or an infinity included). Any thread.
inline double replyDouble (const juce::var& value, double absent)
{
    if (value.isVoid() || (value.isString() && ! StateChunk::numberInTextIsReadable (value.toString())))
        return absent;
    return (double) value;
}

// A float read the same way: a number beyond float's range is held at it (a plain conversion of
// such a double is undefined) and a NaN gives `absent`. Any thread.
inline float replyFloat (const juce::var& value, float absent)
{
    const double d = replyDouble (value, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan (d))
        return absent;
    return (float) juce::jlimit ((double) -std::numeric_limits<float>::max(), (double) std::numeric_limits<float>::max(), d);
}

// The same for a tree's property.
inline int replyInt (const juce::ValueTree& tree, const juce::Identifier& key, int absent)
{
    return tree.hasProperty (key) ? replyInt (tree[key], absent) : absent;
}

// A stored number a float can hold: `absent` when the tree has none, or it is no finite number
// or lies beyond float's range (a damaged state must turn into no infinity or NaN). Any thread.
inline double replyNumber (const juce::ValueTree& tree, const juce::Identifier& key, double absent)
{
    const auto d = replyDouble (tree[key], absent);
    return std::isfinite (d) && std::abs (d) <= (double) std::numeric_limits<float>::max() ? d : absent;
}
