#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Turns JSON replies of the web service into ValueTrees:
// - a key with a scalar becomes a property of that name, keeping its type (null: void);
// - a key with an object or an array becomes a child whose type is the key;
// - inside an array, objects become "object" children, arrays "array" children, and scalars
//   text properties named by their position ("0", "1", ... counting every element).
// Properties and named children of an object appear in reverse key order; array elements in
// array order. A top-level array is converted straight into the given tree.
class JsonToJuceReader
{
public:
    JsonToJuceReader() = default;

    // Replies nest a few levels; JUCE's parser recurses once per level, so deeper text is refused
    // before it gets there. An accepted tree is no deeper than this.
    static constexpr int maxDepth = 64;

    // False (tree unchanged) when the text is not JSON, nests deeper than maxDepth or holds an
    // integer beyond 64 bits (JUCE's parser overflows on it); true otherwise, also for a bare
    // scalar.
    bool parse (const juce::String& text, juce::ValueTree& tree);

    // Converts an object or array into tree; false for any other value.
    static bool jsonToValueTree (const juce::var& value, juce::ValueTree tree, juce::uint16 depth);
    static void jsonArrayToValueTree (const juce::var& array, juce::ValueTree tree, juce::uint16 depth);
};
