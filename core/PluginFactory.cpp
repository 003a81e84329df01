#include "core/MoravelProcessor.h"

// The one function both plug-in clients call to make the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<MoravelProcessor>();
    processor->isTopLevel = true;
    processor->setLoaded();
    processor->postConstruct();
    return processor.release();
}
