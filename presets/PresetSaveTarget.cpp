#include "presets/PresetSaveTarget.h"

#include "presets/PresetFiles.h"

juce::File presetSaveTarget (const juce::File& productFolder, const juce::ValueTree& meta, bool adminUser)
{
    auto name = meta["name"].toString();
    if (name.isEmpty())
        name = meta["preset_name"].toString();
    if (productFolder == juce::File() || ! PresetFiles::isUsableName (name))
        return {};

    // An admin saves into the preset's store pack; a pack name that is no folder name goes to
    // "User" like everybody's.
    auto pack = juce::String ("User");
    if (adminUser)
        pack = meta.getProperty ("pack", "Core").toString();
    if (! PresetFiles::isUsableName (pack))
        pack = "User";

    return productFolder.getChildFile (pack).getChildFile (name + PresetFiles::extension);
}
