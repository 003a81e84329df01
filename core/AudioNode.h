#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class MidiParam;
class MySharedData;

// The output stage of every processor: "Volume", "Pan", "Mute" and "Solo" turned into one gain
// per output channel that glides over 10 ms, plus input and output level meters.
// The gain and metering calls run on the audio thread and allocate nothing once the level arrays
// have their size.
class AudioNode : public juce::Value::Listener
{
public:
    AudioNode();
    ~AudioNode() override;

    void valueChanged (juce::Value&) override {}

    // Makes room in the level meters for every channel of the processor's buses (not on the
    // audio thread, which meters only the channels it has room for).
    void prepare (int numChannels);

    // Meters the block as it comes in; returns a bit for each metered channel (the first 32) that
    // holds a NaN, an infinity or a magnitude above `runawayLevel`, found in the same pass.
    unsigned updateInputLevels (const juce::AudioBuffer<float>& buffer, float runawayLevel = 0.0f);
    void updateGains();
    void applyGains (juce::AudioBuffer<float>& buffer);
    void updateLevels (const juce::AudioBuffer<float>& buffer);

    void saveState (juce::ValueTree tree);
    void loadState (juce::ValueTree tree);
    void refreshLook();

    // Pan law: gains of the left and right channel for a normalised pan position (0.5 = centre).
    static void panGains (double position, double& left, double& right) noexcept;

    float getCurrentGain (int channel) const noexcept;
    float getTargetGain (int channel) const noexcept;

    std::shared_ptr<MySharedData> sharedData;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoothers[2];
    juce::Array<float> inputRms, inputPeak, outputRms, outputPeak;
    std::unique_ptr<MidiParam> volume, pan, mute, solo;

private:
    void prepareBlock();
    static unsigned meter (const juce::AudioBuffer<float>& buffer, juce::Array<float>& rms, juce::Array<float>& peak,
                           float runawayLevel);

    int glideLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
