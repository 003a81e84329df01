#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

// An integer read from a value that came from outside (a reply, a stored record): a number
// beyond int's range is clamped to it and a NaN or a missing value gives `absent`. A plain
// conversion is undefined for such a double and wraps a 64-bit integer or a long digit string
// (4294967308 would become 12, another record's id). Any thread.
inline int replyInt (const juce::var& value, int absent)
{
    if (value.isVoid())
        return absent;

    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), (juce::int64) value);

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

        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), negative ? -magnitude : magnitude);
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

// A float read from a value that came from outside: a number beyond float's range is held at
// it (a plain conversion of such a double is undefined) and a NaN or a missing value gives
// `absent`. Texts reach here only from readers that refuse numbers JUCE cannot read. Any thread.
inline float replyFloat (const juce::var& value, float absent)
{
    if (value.isVoid())
        return absent;

    const double d = value;
    if (std::isnan (d))
        return absent;
    return (float) juce::jlimit ((double) -std::numeric_limits<float>::max(), (double) std::numeric_limits<float>::max(), d);
}

// The same for a tree's property.
inline int replyInt (const juce::ValueTree& tree, const juce::Identifier& key, int absent)
{
    return tree.hasProperty (key) ? replyInt (tree[key], absent) : absent;
}
