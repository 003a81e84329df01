/*
 * Each folder query is answered by asking JUCE's getSpecialLocation for the matching special
 * location on every call, passing its result on unchecked and uncached.
 */
#include "platform/PlatformFolders.h"

namespace platform
{
    juce::File getCommonAppDataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    }

    juce::File getUserAppDataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }

    juce::File getDesktopFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    }
} // namespace platform
