// The least of the store's preset members that the content jobs call. The store's preset road
// brings the full versions; this file then goes.
#include "core/InternalPlugin.h"
#include "presets/PresetFiles.h"

juce::StringArray InternalPlugin::getPackPresetNames (const juce::String& pack)
{
    juce::StringArray names;
    const auto productFolder = getProductPresetsFolder();
    if (productFolder == juce::File() || (pack.isNotEmpty() && ! PresetFiles::isUsableName (pack)))
        return names;

    const auto folder = pack.isEmpty() ? productFolder : productFolder.getChildFile (pack);
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFiles::extension))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}
