#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

// An integer read from a value that came from outside (a reply, a stored record): a number
// beyond int's range is clamped to it and a NaN or a missing value gives `absent`, where a plain
// conversion of such a double is undefined. Any thread.
inline int replyInt (const juce::var& value, int absent)
{
    if (value.isVoid())
        return absent;

    if (value.isDouble())
    {
        const double d = value;
        if (std::isnan (d))
            return absent;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
    }

    return (int) value;
}

// The same for a tree's property.
inline int replyInt (const juce::ValueTree& tree, const juce::Identifier& key, int absent)
{
    return tree.hasProperty (key) ? replyInt (tree[key], absent) : absent;
}
