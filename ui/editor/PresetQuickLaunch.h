#pragma once

#include "core/PostedWork.h"
#include "ui/toolkit/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

// The favourites row under the header: ten preset slots, as many shown as fit the width (at
// least 4, one per 100 px). An empty slot stores the preset now loaded; a filled one loads its
// preset, or empties itself when clicked on its "x". The slots are the processor's favourites:
// read when the row is built, written back when it goes, and saved with the processor's
// settings. Message thread.
class PresetQuickLaunch : public ColorShiftingComponent
{
public:
    // One slot. Repaints itself when the processor reports a change (the current preset's name
    // decides its text colour).
    class PresetButton : public ColorShiftingComponent,
                         public juce::AudioProcessorListener
    {
    public:
        explicit PresetButton (InternalPlugin* plugin);
        ~PresetButton() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseMove (const juce::MouseEvent&) override { repaint(); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

        InternalPlugin* plugin;
        juce::String presetName; // empty: a free slot

        static constexpr int closeZoneWidth = 25;

    private:
        // A notice from any thread posts the repaint without allocating; last, so it goes first.
        PostedCall repaintCall { [this] { repaint(); } };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
    };

    static constexpr int numSlots = 10;

    explicit PresetQuickLaunch (InternalPlugin* plugin);
    ~PresetQuickLaunch() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Slots shown at this width: one per 100 px, at least 4 and at most 10.
    static int getNumVisibleSlots (int width) noexcept;

    PresetButton* getSlot (int index) const noexcept { return buttons[index]; }

    InternalPlugin* plugin;
    juce::OwnedArray<PresetButton> buttons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetQuickLaunch)
};
