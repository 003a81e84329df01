#pragma once

// TEMPORARY stand-ins for the shared data, the process-wide gesture flag and the look and feel's
// icons, until the real ones are on main. Included only by .cpp files of the parameter model;
// delete this file and include the real headers once they land.

#include <juce_graphics/juce_graphics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

class MySharedData
{
public:
    struct AudioSetup
    {
        double sampleRate = 44100.0;
        int bufferSize = 512;
    };

    AudioSetup audioSetup;
};

inline std::shared_ptr<MySharedData> getSharedData()
{
    static juce::SpinLock lock;
    static std::weak_ptr<MySharedData> holder;
    const juce::SpinLock::ScopedLockType sl (lock);
    auto d = holder.lock();
    if (d == nullptr)
    {
        d = std::make_shared<MySharedData>();
        holder = d;
    }
    return d;
}

inline std::atomic<bool> directHostGestures { true };

inline void ensureStyleSheet() {}

inline juce::Path getStyleSheetIconPath (int) { return {}; }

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
