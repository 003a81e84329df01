/*
 * Keeps a product's preset index in step with the ".fx" files on disk. readPresetFiles and
 * findMissingPaths touch only the file system and may run on any thread; pathsOf, clean and
 * addFiles change or read the index tree on the message thread. The searcher gathers the walked
 * files and the missing paths, and clean and addFiles then merge that result into the tree: clean
 * drops stale and duplicate entries, and addFiles matches files to entries by "name", filling in
 * what an entry lacks.
 */
#include "presets/PresetIndex.h"

#include "presets/PresetFiles.h"

#include <map>
#include <set>

namespace PresetIndex
{
    namespace
    {
        // Shared property keys, so the same spelling is used in every function.
        const juce::Identifier nameKey { "name" }, presetNameKey { "preset_name" }, pathKey { "path" },
            packKey { "pack" }, idKey { "id" }, stateKey { "state" }, assetType { "asset" };
    } // namespace

    bool readPresetFiles (const juce::File& productFolder, std::vector<FoundFile>& found,
                          const std::function<bool()>& shouldStop)
    {
        // A missing folder is a complete, empty result unless a stop was asked for.
        if (! productFolder.isDirectory())
            return ! shouldStop();

        for (const auto& entry : juce::RangedDirectoryIterator (productFolder, true, juce::String ("*") + PresetFiles::extension,
                                                                juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            // The entries already pushed stay in found, so the caller sees a partial list next to
            // false.
            if (shouldStop())
                return false;

            const auto file = entry.getFile();
            // A file listed by the walk can vanish before it is read.
            if (! file.existsAsFile())
                continue;

            // A file that cannot be read is kept: it may be the user's only copy, or a download
            // still being written.
            found.push_back ({ file.getFullPathName(), file.getParentDirectory().getFileName(),
                               file.getFileNameWithoutExtension(), PresetFiles::parsePresetFile (file) });
        }
        // A stop asked for after the last file still makes the result count as incomplete.
        return ! shouldStop();
    }

    juce::StringArray findMissingPaths (const juce::StringArray& paths)
    {
        juce::StringArray missing;
        for (const auto& path : paths)
            if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
                missing.add (path);
        return missing;
    }

    juce::StringArray pathsOf (const juce::ValueTree& index)
    {
        juce::StringArray paths;
        for (const auto& entry : index)
        {
            // Store records without a file have no path and are not checked.
            const auto path = entry[pathKey].toString();
            if (path.isNotEmpty())
                paths.add (path);
        }
        return paths;
    }

    void clean (juce::ValueTree index, const juce::StringArray& missingPaths)
    {
        const std::set<juce::String> missing (missingPaths.begin(), missingPaths.end());
        std::set<juce::String> seen;

        // Backwards: of two entries for one preset in one pack the later one stays.
        for (int i = index.getNumChildren(); --i >= 0;)
        {
            auto entry = index.getChild (i);
            const auto name = entry[nameKey].toString();
            const auto path = entry[pathKey].toString();

            // The checks run in order, so an entry dropped for another reason never claims its
            // name-and-pack key; the newline keeps "A"+"BC" apart from "AB"+"C". Entries with an
            // "id" but no path are store records and stay.
            const bool drop = name.isEmpty()
                              || (path.isEmpty() && ! entry.hasProperty (idKey))
                              || (path.isNotEmpty() && missing.count (path) > 0)
                              || ! seen.insert (name + "\n" + entry[packKey].toString()).second;
            if (drop)
            {
                index.removeChild (i, nullptr);
                continue;
            }

            // Kept entries lose "state", so the index never carries state bytes.
            entry.removeProperty (stateKey, nullptr);
        }
    }

    void addFiles (juce::ValueTree index, const std::vector<FoundFile>& files)
    {
        // The first entry of a name, as a lookup by name finds it.
        std::map<juce::String, juce::ValueTree> byName;
        for (const auto& entry : index)
            byName.emplace (entry[nameKey].toString(), entry);

        for (const auto& file : files)
        {
            // Unreadable files give no entry; the next walk tries them again.
            if (! file.record.isValid() || file.baseName.isEmpty())
                continue;

            // A new entry is stored in the map too, so later files of the same name merge into it:
            // User/Lead.fx then Core/Lead.fx give one entry with User's path and pack "Core".
            auto& slot = byName[file.baseName];
            if (! slot.isValid())
            {
                slot = juce::ValueTree ("Preset");
                index.appendChild (slot, nullptr);
            }
            auto entry = slot;

            // An entry with either name missing gets both names and the path from the file.
            if (entry[nameKey].toString().isEmpty() || entry[presetNameKey].toString().isEmpty())
            {
                entry.setProperty (nameKey, file.baseName, nullptr);
                entry.setProperty (presetNameKey, file.baseName, nullptr);
                entry.setProperty (pathKey, file.path, nullptr);
            }
            else if (entry[pathKey].toString().isEmpty())
            {
                // An entry made by a load, a store record or an import knows no file yet.
                entry.setProperty (pathKey, file.path, nullptr);
            }

            // The pack is always the file's, even where the path is kept.
            entry.setProperty (packKey, file.pack, nullptr);
            entry.removeProperty (stateKey, nullptr);

            const auto& record = file.record;
            for (int i = 0; i < record.getNumProperties(); ++i)
            {
                const auto key = record.getPropertyName (i);
                // Existing properties win over the file's, and copied values become strings.
                if (key != stateKey && key != packKey && ! entry.hasProperty (key))
                    entry.setProperty (key, record[key].toString(), nullptr);
            }

            const auto fileAsset = record.getChildWithName (assetType);
            if (fileAsset.isValid())
            {
                // The entry's asset properties are replaced with the file's; the asset's children
                // stay as they were.
                auto asset = entry.getOrCreateChildWithName (assetType, nullptr);
                asset.copyPropertiesFrom (fileAsset, nullptr);
            }
        }
    }
} // namespace PresetIndex
