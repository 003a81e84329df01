/*
 * Two minimal processors, each with a stereo input and a stereo output bus. The "LFO" holds a
 * BlepOscillator and keeps its phase increments in step with a frequency parameter. The "FFT"
 * processor has empty prepare and process methods. Neither process() writes to the buffer, so
 * audio passes through both unchanged. The LFO's oscillator is set up only through prepare(),
 * parameter changes and updateFrequency(). Its parameters are appended in the order Freq, Amp,
 * Warp, Phase, which gives the indices that parameterValueChanged tests.
 */
#pragma once

// TEMPORARY: the wave generator and the spectrum analyser modules as the auto filter uses them,
// until the real ones land. Header-only so that removing this file removes them.

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "modules/wavegen/BlepOscillator.h"

#include <cmath>

class WaveGenProcessor : public InternalPlugin
{
public:
    WaveGenProcessor()
        : InternalPlugin (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        pluginId = 9;
        enabledParam.setPlainValue (1.0f);
        loadsDefaultPreset = false;
        oscillator.mode = 0;
        oscillator.setWaveType (0);

        // Freq spans 0.1 to 10 Hz. The default is given normalised (0.5), while the starting value
        // is plain (1 Hz).
        auto* freq = params.add (new MidiParam ("Freq", { 0.0f, 1.0f }));
        freq->setUnits ("Hz");
        freq->setRange (0.1f, 10.0f);
        freq->setSkew (0.5);
        freq->setDefaultValue (0.5f);
        freq->setPlainValue (1.0f);

        auto* amp = params.add (new MidiParam ("Amp", { 0.0f, 1.0f }));
        amp->setUnits ("%");
        amp->setValueObjectRange (0.0f, 100.0f);
        amp->setRange (0.0f, 100.0f);
        amp->setDefaultValue (1.0f);
        amp->setPlainValue (100.0f);

        // Shown as "Skew". Its plain value from -100 to 100 becomes an oscillator skew of -1 to 1
        // in parameterValueChanged.
        auto* warp = params.add (new MidiParam ("Warp", { 0.0f, 1.0f }));
        warp->setName ("Skew");
        warp->setUnits ("%");
        warp->setValueObjectRange (-100.0f, 100.0f);
        warp->setRange (-100.0f, 100.0f);
        warp->setDefaultValue (0.5f);
        warp->setPlainValue (0.0f);

        auto* phase = params.add (new MidiParam ("Phase", { 0.0f, 1.0f }));
        phase->setUnits (juce::CharPointer_UTF8 ("\xc2\xb0"));
        phase->setRange (-180.0f, 180.0f);
        phase->getValueObject()->integerOnly = true;
        phase->setDefaultValue (0.5f);
        phase->setPlainValue (0.0f);

        postConstruct();
    }

    const juce::String getName() const override { return "LFO"; }
    void prepare (double sampleRate, int blockSize) override
    {
        // updateFrequency reads the shared audio setup's rate, not this argument. It does nothing
        // while that rate is 0 or there is no play head.
        oscillator.setSampleRate ((float) sampleRate);
        oscillator.setMaximumBlockSize (blockSize);
        updateFrequency();
    }
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    std::unique_ptr<juce::Component> createProcessorPanel() override { return std::make_unique<juce::Component>(); }
    void parameterValueChanged (int index, float) override
    {
        // Without a play head no change reaches the oscillator. Only Freq (index 0) and Warp
        // (index 2) affect it; Amp and Phase are ignored here.
        if (getPlayHead() == nullptr)
            return;
        if (index == 0)
            updateFrequency();
        else if (index == 2)
            oscillator.skew = params[2]->getPlainValue() / 100.0f;
    }

    void updateFrequency()
    {
        const auto rate = sharedData->audioSetup.sampleRate;
        if (rate == 0.0 || getPlayHead() == nullptr)
            return;
        // Radians per sample are 2π·f/rate. For example, 1 Hz at 48000 Hz gives about 0.000131.
        // The tone and master increments scale this by their own ratios, and the tone increment
        // becomes the one in use.
        const auto f = juce::jlimit (0.001f, 20000.0f, params[0]->getPlainValue());
        const auto inc = (float) (1.0 / rate) * f * 6.2831855f;
        oscillator.toneIncrement = inc * oscillator.toneRatio;
        oscillator.masterIncrement = inc * oscillator.masterRatio;
        oscillator.actualIncrement = oscillator.toneIncrement;
    }

    BlepOscillator oscillator;
    double lastTempo = 0.0;
};

class FFTProcessor : public InternalPlugin
{
public:
    FFTProcessor()
        : InternalPlugin (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        loadsDefaultPreset = false;
        postConstruct();
    }

    const juce::String getName() const override { return "FFT"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    std::unique_ptr<juce::Component> createProcessorPanel() override { return std::make_unique<juce::Component>(); }
};
