#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where a save of the preset that `meta` names is written: productFolder / pack / name.fx. The
// name is meta "name", else "preset_name"; the pack is "User", or for an admin meta "pack"
// (default "Core"), "User" again when that is no usable name. File() when there is no usable
// name or no product folder. The one rule for InternalPlugin::savePreset and for whoever needs
// the file it wrote. Any thread.
juce::File presetSaveTarget (const juce::File& productFolder, const juce::ValueTree& meta, bool adminUser);
