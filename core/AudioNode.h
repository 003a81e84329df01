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

    // Nothing to prepare: the gains and meters need no room of their own. The processor's
    // prepare step still calls it.
    void prepare (int blockSize);

    void updateInputLevels (const juce::AudioBuffer<float>& buffer);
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
    // Nothing reads it, so it has no channels and clearing it costs nothing; it goes once the
    // audio path stops clearing it.
    juce::AudioBuffer<float> workBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoothers[2];
    juce::Array<float> inputRms, inputPeak, outputRms, outputPeak;
    std::unique_ptr<MidiParam> volume, pan, mute, solo;

private:
    void prepareBlock();
    static void meter (const juce::AudioBuffer<float>& buffer, juce::Array<float>& rms, juce::Array<float>& peak);

    int glideLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
