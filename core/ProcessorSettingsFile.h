#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The per-processor settings file (favourites, live switch, MIDI maps): a binary ValueTree
// stream, one file per host-facing processor in the "Midi Maps" folder.
namespace ProcessorSettingsFile
{
    // The tree stored in the file; invalid when there is no file, it cannot be read or it does
    // not hold one complete tree. Never changes the file.
    juce::ValueTree read (const juce::File& file);

    // Writes the tree atomically: a temporary file beside the target, then a rename over it. A
    // folder standing at the target's path is left alone and nothing is written. Returns whether
    // the file now holds the tree.
    bool write (const juce::File& file, const juce::ValueTree& tree);
} // namespace ProcessorSettingsFile
