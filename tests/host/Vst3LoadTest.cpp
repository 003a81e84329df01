/*
 * Loads the built VST3 bundle through JUCE's VST3 format, as a host would, and checks what it
 * reports. One test checks the plug-in's description: name, maker, version, category and stereo
 * input and output. The other creates an instance and checks its buses, latency, tail, MIDI flags,
 * editor, its "Bypass" parameter at index 36, and that it refuses a mono layout. Each test scans
 * the bundle itself through findTypes, so they share no state.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace Vst3LoadTestCases
{

namespace
{
    // Scans the bundle named by QV_VST3_BUNDLE into a fresh list. An empty list means nothing was
    // found, and the callers' size assertions catch that before types[0] is read.
    juce::OwnedArray<juce::PluginDescription> findTypes (juce::VST3PluginFormat& format)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, QV_VST3_BUNDLE);
        return types;
    }
} // namespace

TEST (Vst3Module, DescribesItselfAsTheProduct)
{
    juce::VST3PluginFormat format;
    auto types = findTypes (format);
    ASSERT_EQ (types.size(), 1);

    const auto& d = *types[0];
    EXPECT_EQ (d.name, "QV Moravel");
    EXPECT_EQ (d.manufacturerName, "Quenford Software");
    EXPECT_EQ (d.version, "8.2.8");
    EXPECT_EQ (d.category, "Fx|Filter");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Module, LoadsWithStereoBuses)
{
    juce::VST3PluginFormat format;
    auto types = findTypes (format);
    ASSERT_EQ (types.size(), 1);

    juce::String error;
    // On failure, `error` holds the format's message, and the assertion prints it.
    auto instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "In");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Out");
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    // The product's 36, the client's "Bypass", then the client's MIDI controller stand-ins (VST3
    // hosts deliver controllers only as parameters).
    ASSERT_GE (instance->getParameters().size(), 37);
    // The 100 is the longest name allowed, so the whole name is compared without being cut short.
    EXPECT_EQ (instance->getParameters()[36]->getName (100), "Bypass");

    // Stereo only: mono would leave a channel unprocessed.
    auto mono = instance->getBusesLayout();
    // The layout is copied from the instance's own, so only the main input and output buses become
    // mono.
    mono.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
    mono.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (instance->checkBusesLayoutSupported (mono));
}

} // namespace Vst3LoadTestCases
