/*
 * Holds the detail editor for one MidiParam and its mapping list. Each action that touches the
 * parameter (painting the mappings, toggling fine, narrowing the range, learning a message) first
 * takes a use of the owning processor's life and returns early if that fails or the weak parameter
 * is gone. learn() turns the message picked in the embedded MidiMonitor into a new mapping, and
 * openInWindow() wraps a new editor in a SettingsWindow held by a Screen.
 */
#include "ui/editor/ParameterEditor.h"

#include "core/MidiParam.h"
#include "ui/toolkit/RealtimeModifiers.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"

namespace parameter_editor
{
    bool isLearnable (const juce::MidiMessage& m) noexcept
    {
        if (m.getRawDataSize() < 2)
            return false;
        const auto status = m.getRawData()[0];
        // The same note and controller status ranges that MidiMonitor::matchesPick compares.
        return (status >= 0x80 && status <= 0x9f) || (status >= 0xb0 && status <= 0xbf);
    }
} // namespace parameter_editor

//==============================================================================
ParameterEditor::MidiMapUI::MidiMapUI (MidiParam* parameter)
    : param (parameter)
    , owner (ProcessorLife::of (parameter != nullptr ? parameter->getOwningProcessor() : nullptr))
{
}

void ParameterEditor::MidiMapUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::shadeColourId));
    // The use is held until the end of paint, so the parameter is read only while it lasts.
    const auto use = ProcessorLife::use (owner);
    if (! use || param == nullptr)
        return;

    const int n = param->getNumMappings();
    for (int k = 0; k < n; ++k)
    {
        const auto mapping = param->getMapping (k);
        g.setColour (mapping.fine ? juce::Colours::green : juce::Colours::white);
        g.drawText (mapping.message.getDescription(), 4, 2 + rowHeight * k, getWidth() - 8, 20,
                    juce::Justification::centredLeft, true);
    }
}

void ParameterEditor::MidiMapUI::mouseDown (const juce::MouseEvent& e)
{
    const auto use = ProcessorLife::use (owner);
    if (! use || param == nullptr)
        return;

    const int k = juce::roundToInt (e.position.y) / rowHeight;
    // The negative check is needed because integer division truncates toward zero: a y of -10
    // gives row 0 and would otherwise toggle the first mapping.
    if (e.position.y < 0.0f || ! juce::isPositiveAndBelow (k, param->getNumMappings()))
        return;

    const auto mapping = param->getMapping (k);
    auto message = mapping.message;
    // The learner finds note mappings by a note-on; one learned from a note-off is the same note.
    if (message.isNoteOff (false))
        message = juce::MidiMessage::noteOn (message.getChannel(), message.getNoteNumber(), (juce::uint8) 0);
    // Flips the mapping between coarse and fine; the change shows at the map view's next repaint.
    param->setFine (message, ! mapping.fine);
}

//==============================================================================
ParameterEditor::ParameterEditor (MidiParam* parameter)
    : param (parameter)
    , owner (ProcessorLife::of (parameter != nullptr ? parameter->getOwningProcessor() : nullptr))
    , mapView (parameter)
{
    addAndMakeVisible (rangeSlider);
    rangeSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    rangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 10, 10);

    if (param != nullptr)
    {
        const auto& full = param->getFullRange();
        // A step of 0.0 makes the slider continuous.
        rangeSlider.setRange (full.start, full.end, 0.0);
        // Both at once: one at a time, the first would be clamped by the other's old value.
        rangeSlider.setMinAndMaxValues (param->getCurrentRangeStart(), param->getCurrentRangeEnd(), juce::dontSendNotification);
    }
    // The callback is attached only after the initial values are set, and those are set without
    // notification anyway.
    rangeSlider.onValueChange = [this] { rangeChanged(); };

    addAndMakeVisible (learnButton);
    addAndMakeVisible (monitor);
    addAndMakeVisible (mapView);
    learnButton.onClick = [this] { learn(); };

    setSize (420, 400);
}

ParameterEditor::~ParameterEditor() = default;

void ParameterEditor::resized()
{
    const int w = getWidth();
    rangeSlider.setBounds (10, 10, 100, 20);
    learnButton.setBounds (10, 100, 60, 20);
    monitor.setBounds (4, 120, w / 2 - 8, 200);
    mapView.setBounds (w / 2, 120, w / 2 - 8, 200);
}

void ParameterEditor::rangeChanged()
{
    // Only a user's drag narrows the range; values set from code leave it.
    const auto use = ProcessorLife::use (owner);
    // Without a mouse button down, a change is ignored; this also covers the values set in the
    // constructor.
    if (! use || param == nullptr || ! qv::realtimeModifiers().isAnyMouseButtonDown())
        return;

    const auto a = rangeSlider.valueToProportionOfLength (rangeSlider.getMinValue());
    const auto b = rangeSlider.valueToProportionOfLength (rangeSlider.getMaxValue());

    // At least 1 % of the slider wide, starting at 99 % at the latest, ending at 10 % at the earliest.
    auto lo = a < 0.0 ? 0.0 : juce::jmin (a, 0.99);
    auto hi = b < 0.1 ? 0.1 : juce::jmin (b, 1.0);
    // For example, with a and b both at 0.5, hi becomes 0.51. With a = 0.995 and b = 0.05, lo is
    // 0.99 and hi is 0.1, so hi becomes 1.0.
    if (lo >= hi)
        hi = lo + 0.01;

    const auto& range = param->getNormalisableRange();
    const auto toValue = [&range] (double proportion) {
        return range.snapToLegalValue (range.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, proportion)));
    };
    const float vlo = toValue (lo), vhi = toValue (hi);

    // Snapping to legal values can map both ends to the same value; the current range is then left
    // as it was.
    if (vlo < vhi)
        param->setCurrentRangeWithin (vlo, vhi);

    repaint();
}

void ParameterEditor::learn()
{
    const auto& picked = monitor.getSelectedMessage();
    const auto use = ProcessorLife::use (owner);
    // Does nothing until a note or controller message has been picked in the monitor.
    if (! use || param == nullptr || ! parameter_editor::isLearnable (picked))
        return;

    param->addMapping (MidiMapEntry (picked));
    mapView.repaint();
}

SettingsWindow* ParameterEditor::openInWindow (MidiParam* parameter, const juce::AudioProcessor* processor)
{
    // A null parameter opens nothing and returns null.
    if (parameter == nullptr)
        return nullptr;

    auto* window = new SettingsWindow ("Parameter", new ParameterEditor (parameter));
    // The window is tied to the processor, which may be null.
    window->setProcessor (processor);
    new Screen (window); // owns the window and deletes itself with it
    return window;
}
