#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The modifier keys and mouse buttons held at this moment, as the controls read them outside an
// event's own modifiers (fine drag, right button). Tests replace the reader. Message thread.
namespace qv
{
    using ModifierReader = juce::ModifierKeys (*)();

    // The current keys: the framework's real-time reading unless a reader is set.
    juce::ModifierKeys realtimeModifiers();

    // Replaces the reader; null restores the framework's.
    void setModifierReader (ModifierReader reader);
} // namespace qv
