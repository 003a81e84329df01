#pragma once

// TEMPORARY: the per-parameter automator as the parameter uses it, until the real one lands.

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>

// The per-parameter automator as the parameter uses it; the real one replaces this.
class MidiParam;

class ParameterAutomator
{
public:
    explicit ParameterAutomator (MidiParam* t) : target (t) {}

    void setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }
    void setBaseValue (float v)
    {
        if (baseValue.load() != v)
            baseValue.exchange (v);
    }

    void writeAutomatorState (juce::ValueTree t)
    {
        t.setProperty ("baseValue", (double) baseValue.load(), nullptr);
        t.setProperty ("enabled", target != nullptr && enabled.load(), nullptr);
    }

    void readAutomatorState (juce::ValueTree t)
    {
        const bool e = t.getProperty ("enabled", false);
        baseValue = (float) (double) t.getProperty ("baseValue", 0.5);
        setEnabled (e);
    }

    MidiParam* target = nullptr;
    std::atomic<float> baseValue { 0.0f };
    std::atomic<bool> enabled { false };
};
