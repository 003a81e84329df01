#pragma once

#include "core/ProcessorLife.h"
#include "ui/browser/UserInfoBox.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/ComboBoxes.h"

#include <memory>

class InternalPlugin;
class MySharedData;

// The form that names, tags and files a processor's current preset and saves it: the file is
// written into its pack folder, uploaded under the signed-in account and taken into the index;
// then the form hides (its window goes with it). The form is filled once from the processor's
// "meta" when made. It is the content of a "Save Preset" SettingsWindow, which owns it; it
// keeps its processor by weak reference and touches it only inside a use of its life (a click
// after the processor went, or began to go on another thread, does nothing).
// Message thread only.
class PresetSavePanel : public ColorShiftingComponent,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener
{
public:
    explicit PresetSavePanel (InternalPlugin* processor);
    ~PresetSavePanel() override;

    // What the save button did.
    enum class SaveResult
    {
        saved,       // written, uploaded, imported; the form is hidden
        nameMissing, // "You must name the preset": nothing written, merged or sent
        busy,        // the processor loads or saves: ignored
        notSaved     // the save wrote nothing (the processor refused, or the write failed): nothing sent, the form stays
    };
    SaveResult save();

    // The legal file name of a typed preset name, or empty when it cannot be one.
    static juce::String usablePresetName (const juce::String& typed);

    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    QV_ComboBox packSelector { "pack" };
    juce::TextEditor nameField { "name" };
    juce::TextEditor tagsField { "tags" };
    juce::TextEditor commentsField { "comments" };
    juce::TextButton saveButton { "save" };
    juce::ValueTree meta;
    juce::WeakReference<InternalPlugin> processor;
    std::shared_ptr<ProcessorLife> processorLife;
    std::shared_ptr<MySharedData> sharedData;
    std::unique_ptr<UserInfoBox> authorBox;

    static constexpr const char* namePlaceholder = "name";
    static constexpr const char* nameMissingText = "You must name the preset";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
