#pragma once

#include "core/PostedWork.h"
#include "ui/toolkit/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MySharedData;

// One row of the preset menu: the preset's name, tinted green when the user may load it
// (owned, or free). Reads its entry of the processor's preset index when painted.
class PresetMenuItem : public juce::PopupMenu::CustomComponent,
                       public juce::ValueTree::Listener
{
public:
    explicit PresetMenuItem (juce::ValueTree entry);
    ~PresetMenuItem() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

    // The row's colour: the text colour desaturated, shifted by the row's screen position and
    // greyed; mixed toward green when the entry has a price and is owned or free.
    juce::Colour getRowColour() const;
    juce::String getRowText() const;

    juce::ValueTree entry;
    std::shared_ptr<MySharedData> sharedData;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMenuItem)
};

// The header's preset field: shows the current preset ("*name*" while modified) and pops up a
// menu of all presets grouped by pack; choosing a row loads that preset. Rebuilds its menu when
// the processor reports a change. Message thread.
class PresetsComboBox : public ColorShiftingComponent,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    explicit PresetsComboBox (juce::AudioPluginInstance* plugin);
    ~PresetsComboBox() override;

    void buildPresetMenu();

    // What a menu result does: above 0 loads the preset at index result - 1.
    void menuResultChosen (int result);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    juce::PopupMenu menu;
    juce::AudioPluginInstance* plugin = nullptr;
    juce::String text;
    std::shared_ptr<MySharedData> sharedData;

private:
    // A processor's notice may come from any thread; the rebuild it asks for runs on the
    // message thread, never after this selector is gone. Last member: it goes first.
    PostedCall rebuildCall { [this] { buildPresetMenu(); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetsComboBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComboBox)
};
