// The per-parameter automators' block step.
#include "core/InternalPlugin.h"
#include "core/ParameterAutomator.h"

void InternalPlugin::runAutomator (MidiParam& parameter, int numSamples) noexcept
{
    // An automator that exists, has a target and is enabled advances by the block.
    if (parameter.isAutomatorActive())
        parameter.getExistingAutomator()->processAutomation (numSamples, getPlayHead());
}
