#pragma once

#include <juce_core/juce_core.h>

// The few shell folders the program asks the operating system for. An empty File means the
// lookup failed; callers still form their child paths from it.
namespace platform
{
    // Application data shared by all users of the machine.
    juce::File getCommonAppDataFolder();

    // The current user's (roaming) application data.
    juce::File getUserAppDataFolder();

    // The current user's desktop.
    juce::File getDesktopFolder();
} // namespace platform
