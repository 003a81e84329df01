#include "modules/graphiceq/GraphicEQProcessor.h"

GraphicEQProcessor::GraphicEQProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = 39;

    auto* mix = params.add (new MidiParam (&mixParam));
    mix->setDefaultValue (1.0f);
    mix->setValueQuantised (1.0f, true, 0.0);

    auto* q = params.add (new MidiParam ("Q", { 0.0f, 1.0f }));
    q->setRange (0.1f, 20.0f);
    q->setSkewForCentre (5.0);
    q->setDefaultValue (0.70710677f);
    q->setPlainValue (0.70710677f);
    q->addListener (this);

    for (int k = 0; k < numBands; ++k)
    {
        const auto frequency = (int) bandFrequency (k);
        auto* band = params.add (new MidiParam (juce::String (k) + "Band " + juce::String (frequency), { 0.0f, 1.0f }));
        band->setIdentifier ("test" + juce::String (k));
        band->setName ("Freq " + juce::String (frequency));
        band->setUnits ("dB");
        band->setRange (-100.0f, 20.0f);
        band->setSkewForCentre (0.0);
        band->setDefaultValue (0.8333333f);
        if (band->getPlainValue() != 0.0f)
            band->setPlainValue (0.0f);
    }

    postConstruct();
}

GraphicEQProcessor::~GraphicEQProcessor() = default;

float GraphicEQProcessor::bandFrequency (int j) noexcept
{
    const auto mel = (float) j / (float) numBands * 3785.165f + 31.748415f;
    return (std::pow (10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
}

void GraphicEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    // The analyser receives the play head, null included, once it is part of the module.
}

void GraphicEQProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    sampleRateInt = (int) sampleRate;
    rebuildBandFilters();
}

void GraphicEQProcessor::process (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // The filter bank is the equaliser's own part; until it is in, the block passes unchanged.
}

std::unique_ptr<juce::Component> GraphicEQProcessor::createProcessorPanel()
{
    return std::make_unique<juce::Component> ("Graphic Equalizer");
}

void GraphicEQProcessor::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex != 1)
        return;

    juce::MessageManager::callAsync ([weak = juce::WeakReference<InternalPlugin> (this)]
                                     {
                                         if (auto* self = dynamic_cast<GraphicEQProcessor*> (weak.get()))
                                             self->rebuildBandFilters();
                                     });
}

void GraphicEQProcessor::rebuildBandFilters()
{
}
