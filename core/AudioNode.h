#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

class MidiParam;
class MySharedData;

// The output stage of every processor: "Volume", "Pan", "Mute" and "Solo" turned into one gain
// per output channel that glides over 10 ms, plus input and output level meters.
// The gain and metering calls run on the audio thread and allocate nothing.
class AudioNode : public juce::Value::Listener
{
public:
    AudioNode();
    ~AudioNode() override;

    void valueChanged (juce::Value&) override {}

    // Per-channel levels, linear 0 ... 1: written by the audio thread, read by meters on the
    // message thread while audio runs. Fixed storage, so a reader never meets a reallocation;
    // channels past the capacity go unmetered.
    class Levels
    {
    public:
        static constexpr int capacity = 8;

        // Channels metered (2 ... capacity). Any thread.
        int size() const noexcept { return used.load (std::memory_order_relaxed); }
        // Level of a channel; 0 outside the metered channels. Any thread.
        float operator[] (int channel) const noexcept;
        // Audio thread (and prepare).
        void set (int channel, float level) noexcept;
        // Meters min (numChannels, capacity) channels, at least 2. Any thread.
        void setSize (int numChannels) noexcept;

    private:
        std::atomic<float> values[capacity] {};
        std::atomic<int> used { 2 };
    };

    // Meters every channel of the processor's buses, up to the levels' capacity. Never
    // reallocates, so it may run while a meter reads.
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
    Levels inputRms, inputPeak, outputRms, outputPeak;
    std::unique_ptr<MidiParam> volume, pan, mute, solo;

private:
    void prepareBlock();
    static unsigned meter (const juce::AudioBuffer<float>& buffer, Levels& rms, Levels& peak, float runawayLevel);

    int glideLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
