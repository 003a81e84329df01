#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qvtest
{
    // Writes a preset file as the program saves it: "Preset" with a name, product, version,
    // state and the given extra attributes, and an "asset" child with "id" 12.
    inline juce::File writePreset (const juce::File& file, const juce::String& name, const juce::String& state,
                                   const juce::NamedValueSet& extra = {})
    {
        juce::ValueTree preset ("Preset");
        preset.setProperty ("name", name, nullptr);
        preset.setProperty ("product_name", "Moravel", nullptr);
        preset.setProperty ("product_version", "8.28", nullptr);
        preset.setProperty ("state", state, nullptr);
        preset.setProperty ("preset_name", name, nullptr);
        for (const auto& v : extra)
            preset.setProperty (v.name, v.value, nullptr);
        juce::ValueTree asset ("asset");
        asset.setProperty ("id", 12, nullptr);
        preset.appendChild (asset, nullptr);
        file.getParentDirectory().createDirectory();
        preset.createXml()->writeTo (file);
        return file;
    }
} // namespace qvtest
