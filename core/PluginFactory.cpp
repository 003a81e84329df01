#include "MoravelProcessor.h"

// The one function both plug-in clients call to make the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MoravelProcessor();
}
