#include <gtest/gtest.h>

#include "web/JsonToJuceReader.h"

namespace
{
    int depthOf (const juce::ValueTree& tree)
    {
        int deepest = 0;
        for (const auto& child : tree)
            deepest = juce::jmax (deepest, 1 + depthOf (child));
        return deepest;
    }

    juce::String nested (const juce::String& open, const juce::String& inner, const juce::String& close, int levels)
    {
        return open.repeatedString (open, levels) + inner + close.repeatedString (close, levels);
    }
} // namespace

// JUCE's parser recurses once per level: a reply nested deeply enough ran the stack out. Deeper
// than the bound is refused before it gets there, and the tree stays as it was.
TEST (JsonToJuceReader, NestingIsBounded)
{
    struct Case
    {
        juce::String text;
        bool accepted;
        int depth;
    };
    const auto limit = JsonToJuceReader::maxDepth;
    const Case cases[] = {
        { nested ("[", "1", "]", limit + 1), true, limit },
        { nested ("{\"a\":", "1", "}", limit + 1), true, limit },
        { nested ("[", "1", "]", limit + 2), false, 0 },
        { nested ("{\"a\":", "1", "}", limit + 2), false, 0 },
        { juce::String::repeatedString ("[", 200000), false, 0 },
        // Brackets inside strings do not count.
        { "{\"a\":\"" + juce::String::repeatedString ("[", 1000) + "\"}", true, 0 },
        { "{\"a\":\"\\\"" + juce::String::repeatedString ("{", 1000) + "\"}", true, 0 },
        // JUCE's parser adds up an integer's digits in 64 bits and an exponent's in an int: more
        // would overflow.
        { "{\"id\":9223372036854775807}", true, 0 },
        { "{\"id\":9223372036854775808}", false, 0 },
        { "[123456789012345678901.5]", false, 0 },
        { "[0.123456789012345678901]", true, 0 },
        { "[1e999999999]", true, 0 },
        { "[1e-9999999999]", false, 0 },
        { "[-12345678901]", true, 0 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("response");
        tree.setProperty ("kept", 1, nullptr);
        const auto before = tree.createCopy();

        EXPECT_EQ (JsonToJuceReader().parse (c.text, tree), c.accepted) << c.text.substring (0, 40);
        if (c.accepted)
            EXPECT_EQ (depthOf (tree), c.depth) << c.text.substring (0, 40);
        else
            EXPECT_TRUE (tree.isEquivalentTo (before));
    }
}
