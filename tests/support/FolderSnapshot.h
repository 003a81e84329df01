#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string_view>

namespace qvtest
{
    // Every file and folder below root (links not followed), by relative path: a file maps to a
    // hash and the length of its bytes, a folder to "<folder>"; hidden (temporary) files count.
    // Two equal snapshots mean nothing was created, removed or changed.
    inline std::map<juce::String, juce::String> folderSnapshot (const juce::File& root)
    {
        std::map<juce::String, juce::String> entries;
        if (! root.isDirectory())
            return entries;

        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto& f = entry.getFile();
            if (entry.isDirectory())
            {
                entries[f.getRelativePathFrom (root)] = "<folder>";
                continue;
            }
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            const auto hash = std::hash<std::string_view>() (std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()));
            entries[f.getRelativePathFrom (root)] = juce::String::toHexString ((juce::int64) hash) + ":" + juce::String ((juce::int64) bytes.getSize());
        }
        return entries;
    }
} // namespace qvtest
