#include "core/ProcessorSettingsFile.h"

#include "core/StateChunk.h"

namespace ProcessorSettingsFile
{
    namespace
    {
        // Settings files hold names and MIDI maps: a few kilobytes. Anything far larger is not one.
        constexpr juce::int64 maxFileSize = 64 * 1024 * 1024;
    } // namespace

    juce::ValueTree read (const juce::File& file)
    {
        if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxFileSize)
            return {};

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return {};

        return StateChunk::readTree (data.getData(), data.getSize());
    }

    bool write (const juce::File& file, const juce::ValueTree& tree)
    {
        if (file == juce::File() || ! tree.isValid() || file.isDirectory())
            return false;

        const auto folder = file.getParentDirectory();
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
            return false;

        juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temp.getFile(), 16384);
            if (! out.openedOk())
                return false;

            tree.writeToStream (out);
            out.flush();
            if (out.getStatus().failed())
                return false;
        }

        // The folder check again: something may have appeared at the path meanwhile.
        if (file.isDirectory())
            return false;

        return temp.overwriteTargetFileWithTemporary();
    }
} // namespace ProcessorSettingsFile
