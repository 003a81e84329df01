#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

// A product's preset index: the product's child of the library's "Presets" tree, one "Preset"
// entry per preset ("name", "preset_name", "path", "pack", the file's other attributes and its
// "asset" child, never "state"), plus the store's records. Rebuilt from the ".fx" files in two
// halves: the files are read on the searcher's thread, and the result is applied to the index on
// the message thread, where every other user of the tree works.
namespace PresetIndex
{
    // One preset file met by a walk.
    struct FoundFile
    {
        juce::String path;     // full path
        juce::String pack;     // the folder that holds it
        juce::String baseName; // file name without extension
        juce::ValueTree record; // the file's tree; invalid when it could not be read
    };

    // Every ".fx" file below the product folder, read, in walk order. Asks shouldStop before
    // each file and returns false (with what was read so far) once it says so. Any thread.
    bool readPresetFiles (const juce::File& productFolder, std::vector<FoundFile>& found,
                          const std::function<bool()>& shouldStop);

    // Of the given paths, those that name no file. Any thread.
    juce::StringArray findMissingPaths (const juce::StringArray& paths);

    // The "path" of every entry, for findMissingPaths. Message thread.
    juce::StringArray pathsOf (const juce::ValueTree& index);

    // Drops entries without a name, with neither "id" nor "path", or whose "path" is among
    // missingPaths; removes "state"; of entries with equal "name" and "pack" keeps the later one.
    // Message thread.
    void clean (juce::ValueTree index, const juce::StringArray& missingPaths);

    // Gives every file that could be read an entry (found by "name"), with its pack, its path
    // when the entry has none, and the attributes the entry does not have yet; its "asset" takes the file's. Files that could not
    // be read are skipped and left where they are. Message thread.
    void addFiles (juce::ValueTree index, const std::vector<FoundFile>& files);
} // namespace PresetIndex
