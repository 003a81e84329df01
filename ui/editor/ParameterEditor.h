#pragma once

#include "core/MidiParam.h"
#include "core/ProcessorLife.h"
#include "ui/editor/MidiMonitor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SettingsWindow;

namespace juce
{
    class AudioProcessor;
}

// Edits one parameter in detail: a two-value slider narrows the range its controls and
// automation move in, the MIDI monitor shows the last messages received, "learn" turns the
// message picked there into a mapping, and the map view lists the mappings, where a press
// switches a mapping between coarse and fine (fine ones in green). The parameter is held weakly:
// a parameter that goes first (one of a panel's own, which no processor owns) leaves the editor
// showing and doing nothing, and so does one whose processor is being deleted on another thread
// (it touches the parameter only inside a use of that processor's life). Message thread.
class ParameterEditor : public juce::Component
{
public:
    // The parameter's mappings, one row each 22 px apart.
    class MidiMapUI : public juce::Component
    {
    public:
        static constexpr int rowHeight = 22;

        explicit MidiMapUI (MidiParam* parameter);

        void paint (juce::Graphics&) override;
        // Switches the pressed row's mapping between coarse and fine; shown at the next repaint.
        void mouseDown (const juce::MouseEvent&) override;

    private:
        juce::WeakReference<MidiParam> param;
        std::shared_ptr<ProcessorLife> owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMapUI)
    };

    explicit ParameterEditor (MidiParam* parameter); // 420 x 400
    ~ParameterEditor() override;

    void resized() override;

    MidiParam* getParameter() const noexcept { return param.get(); }
    juce::Slider& getRangeSlider() noexcept { return rangeSlider; }
    juce::TextButton& getLearnButton() noexcept { return learnButton; }
    MidiMonitor& getMonitor() noexcept { return monitor; }
    MidiMapUI& getMapView() noexcept { return mapView; }

    // Shows a new editor for `parameter` in a "Parameter" window inside a new overlay; the window
    // goes with `processor` (the parameter's owner; may be null). Returns the window, which
    // belongs to its overlay.
    static SettingsWindow* openInWindow (MidiParam* parameter, const juce::AudioProcessor* processor);

private:
    void rangeChanged();
    void learn();

    juce::WeakReference<MidiParam> param;
    std::shared_ptr<ProcessorLife> owner; // of the parameter's processor; null for a panel's own
    juce::Slider rangeSlider;
    juce::TextButton learnButton { "learn" };
    MidiMonitor monitor;
    MidiMapUI mapView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterEditor)
};
