/*
 * Reads and writes the settings tree through the atomic-file helpers, refusing to write an invalid
 * tree.
 */
#include "core/ProcessorSettingsFile.h"

#include "core/AtomicFile.h"

namespace ProcessorSettingsFile
{
    juce::ValueTree read (const juce::File& file)
    {
        return readTreeFromFile (file);
    }

    bool write (const juce::File& file, const juce::ValueTree& tree)
    {
        return tree.isValid() && writeTreeAtomically (file, tree).wasOk();
    }
} // namespace ProcessorSettingsFile
