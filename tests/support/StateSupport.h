// Comparing processor states the way the product writes them.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace qvtest
{
    // A state's tree without the "dirty" marks that applying a state writes into it.
    inline juce::ValueTree withoutDirtyMarks (const juce::MemoryBlock& state)
    {
        auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
        std::function<void (juce::ValueTree)> strip = [&] (juce::ValueTree t) {
            t.removeProperty ("dirty", nullptr);
            for (auto child : t)
                strip (child);
        };
        strip (tree);
        return tree;
    }
} // namespace qvtest
