// The per-parameter automators' block step.
#include "core/InternalPlugin.h"

void InternalPlugin::runAutomator (MidiParam& parameter, int numSamples) noexcept
{
    juce::ignoreUnused (parameter, numSamples);
    // Each parameter's tempo-synced automator runs here once automators are part of the
    // parameter model: when it exists, has a target and is enabled, it advances by the block.
}
