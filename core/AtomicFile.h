#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Writes a file whole or not at all: the content goes to a temporary file beside the target,
// which is renamed over the target only once it has been written and flushed completely. The
// old file stays untouched on any failure. A folder that stands where the file should be is
// never removed: the write fails instead.
juce::Result writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);

// The same for a ValueTree in JUCE's binary stream format.
juce::Result writeTreeAtomically (const juce::File& target, const juce::ValueTree& tree);

// Reads a ValueTree in binary stream format; invalid when missing, unreadable or not a tree.
juce::ValueTree readTreeFromFile (const juce::File& file);
