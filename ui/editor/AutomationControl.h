#pragma once

#include "core/MidiParam.h"
#include "core/ProcessorLife.h"
#include "ui/editor/WaveGeneratorGraph.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/QV_Slider.h"

#include <memory>

class InternalPlugin;
class ParameterAutomator;

// The parameters of one processor whose automators are on, one row each (keyed by the
// parameter's index, showing its name cut to 10 characters), with an add button that offers every
// parameter, grouped. The row chosen last names the current automator; the list's change message
// tells its panel that it changed. It keeps only weak references: a processor or automator that
// is gone lists nothing. Message thread (choosing the processor takes the message manager lock).
class AutomationList : public juce::ListBoxModel,
                       public juce::ListBox,
                       public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public juce::Button::Listener
{
public:
    AutomationList();
    ~AutomationList() override;

    // Lists this processor's automated parameters (null: none).
    void setTargetProcessor (InternalPlugin* processor);
    InternalPlugin* getTargetProcessor() const;

    // The automator the panel edits, or null (none chosen, or it has gone).
    ParameterAutomator* getCurrentAutomator() const;

    // Holds the target processor while the caller touches it or its automators: false once the
    // processor has begun to go on another thread (ProcessorLife). True without a target.
    ProcessorLife::Use useTarget() const noexcept { return ProcessorLife::use (targetLife); }

    // Switches the automator of parameter `index` on (adding its row) or off (removing it).
    void setAutomationEnabled (int index, bool on);
    // Rows anew from the automators that are on; every parameter gets an automator (disabled
    // unless it was on).
    void rebuildRows();

    // The add button's menu: one item per parameter (id = index + 1), grouped by group name.
    juce::PopupMenu buildAddMenu();
    // What the add menu's answer does: r > 0 switches parameter r - 1 on and selects its row.
    // `list` may be null (it went while the menu was open): nothing happens.
    static void addMenuResult (int result, AutomationList* list);

    // The parameter index of each row, top to bottom.
    const juce::Array<int>& getRowParameters() const noexcept { return rowParams; }
    // A row's text: its parameter's name cut to 10 characters.
    juce::String getRowText (int row) const;
    int getSelectedIndex() const noexcept { return selectedIndex; }

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    juce::DrawableButton addButton { "add", juce::DrawableButton::ImageOnButtonBackground };

private:
    void setAddIcon();
    void chooseRow (int row);
    // Selects the row at selectedIndex without telling the model (or none at -1).
    void showSelection();
    void refresh();

    juce::Array<int> rowParams;
    juce::WeakReference<ParameterAutomator> currentAutomator;
    int selectedIndex = -1;
    juce::WeakReference<InternalPlugin> target;
    std::shared_ptr<ProcessorLife> targetLife;
    bool selectingQuietly = false; // selection changes made here are not the user's choice

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutomationList)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationList)
};

// The automation editor: the list of automated parameters beside a scope of the current
// automator's oscillator (also an XY pad for its rate across and depth upwards, and its waveform
// selector), a slider for the automated parameter's base value, and sliders for depth, rate,
// skew and phase, which edit the automator's own settings. Shown in a floating window that
// records the processor and closes with it; before going the panel lets go of everything that
// points into the processor. Message thread.
class AutomationControl : public ColorShiftingComponent,
                          public juce::ChangeListener,
                          public juce::TooltipClient
{
public:
    AutomationControl();
    ~AutomationControl() override;

    // Points the controls at the list's current automator, or at the panel's own parameters
    // while there is none.
    void showSelectedAutomator();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    // The parameter the value slider edits: the automated one, or the panel's "Base".
    MidiParam* getValueTarget() const noexcept { return valueTarget; }

    WaveGeneratorGraph graph { nullptr };
    MidiParam baseParam { "Base", { 0.0f, 1.0f } };
    MidiParam rateParam { "Freq", { 0.0f, 1.0f } };
    MidiParam skewParam { "Skew", { 0.0f, 1.0f } };
    MidiParam phaseParam { "Phase", { 0.0f, 1.0f } };
    MidiParam depthParam { "Range", { 0.0f, 1.0f } };

private:
    MidiParam* valueTarget = nullptr;
    // The value objects the four edit parameters were set up with, back in place while no
    // automator is shown.
    ParameterValueObject::Ptr ownRate, ownSkew, ownPhase, ownDepth;
    // The automated parameter the value slider is bound to, while it lives.
    juce::WeakReference<MidiParam> boundParam;

    // Drops the oscillator, the automator's settings and the automated parameter.
    void letGo();

public:
    QV_Slider valueSlider { &baseParam };
    QV_Slider depthSlider { &depthParam };
    QV_Slider rateSlider { &rateParam };
    QV_Slider skewSlider { &skewParam };
    QV_Slider phaseSlider { &phaseParam };
    AutomationList list;
    bool drawBackground = true; // off inside a floating window, which paints its own

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationControl)
};
