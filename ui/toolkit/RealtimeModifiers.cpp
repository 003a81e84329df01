/*
 * Reads the current modifier keys through a settable function pointer, otherwise through the
 * framework's real-time query.
 */
#include "ui/toolkit/RealtimeModifiers.h"

namespace
{
    qv::ModifierReader reader = nullptr;
}

juce::ModifierKeys qv::realtimeModifiers()
{
    return reader != nullptr ? reader() : juce::ModifierKeys::getCurrentModifiersRealtime();
}

void qv::setModifierReader (ModifierReader r)
{
    reader = r;
}
