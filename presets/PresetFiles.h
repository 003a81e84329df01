#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// Local preset files: "<name>.fx", XML with a "Preset" root whose "state" attribute holds the
// processor's state stream as hexadecimal byte pairs. They live below a product folder
// (presets folder / processor name / pack / name.fx).
namespace PresetFiles
{
    constexpr const char* extension = ".fx";

    // The one rule for every name that becomes part of a path (preset, pack and product names):
    // exactly one legal component, not empty, not "." or "..", and without "/", "\\", ":", "*",
    // "?", '"', "<", ">", "|" or control characters. Any thread.
    bool isUsableName (const juce::String& name);

    // Whether two file names name the same file, compared as the file system does. Any thread.
    bool fileNamesMatch (const juce::String& a, const juce::String& b);

    // Writes a preset tree as XML to target, whole or not at all (the old file stays on any
    // failure), then stamps it with the current time. Properties and child types that are no XML
    // names are left out at every level, so that the file always reads back. Any thread.
    juce::Result writePresetFile (const juce::File& target, const juce::ValueTree& preset);

    // Deletes the other copies of fileName below the product folder: the loose one directly in
    // it and those in any folder not called keepPack. Any thread.
    void removeOtherCopies (const juce::File& productFolder, const juce::String& fileName, const juce::String& keepPack);

    // The newest file called name.fx anywhere below the product folder; the empty File when
    // there is none. Older copies of the same name are deleted. Names are matched exactly, never
    // as wildcards.
    juce::File findPresetFile (const juce::File& productFolder, const juce::String& name);

    // The file's XML; null when it cannot be read or does not parse. The file is left alone.
    std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

    // The file's tree ("Preset" with its attributes as properties and its "asset" child), or an
    // invalid tree when it does not parse or its root has no attribute. The file is left alone.
    juce::ValueTree parsePresetFile (const juce::File& file);

    // Base names of every .fx file below the product folder, each once (ignoring case), sorted
    // ignoring case.
    juce::StringArray listPresetNames (const juce::File& productFolder);

    // The same, asking shouldStop before each file; once it says so, what was found so far.
    juce::StringArray listPresetNames (const juce::File& productFolder, const std::function<bool()>& shouldStop);

    // The "state" attribute: bytes as lower-case hex pairs separated by blanks, and back.
    juce::String encodeState (const juce::MemoryBlock& bytes);
    juce::MemoryBlock decodeState (const juce::String& text);
} // namespace PresetFiles
