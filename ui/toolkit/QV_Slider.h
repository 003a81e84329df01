#pragma once

#include "core/ProcessorLife.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/ParamLinkableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MidiParam;
class NameAndValueLabel;
class ParameterValueObject;

// The continuous parameter control: a bar or a knob bound to one MidiParam, dragged, typed into
// (ctrl-click), reset (double click) and linked, learned or quantised through its right-click
// menu. It writes only through the parameter's gesture and setter operations. Message thread.
class QV_Slider : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public ParamLinkableComponent,
                  public juce::SettableTooltipClient,
                  public juce::Timer,
                  public juce::Label::Listener
{
public:
    // Binds `param`; with none, a placeholder "none" (0 ... 1) that the slider owns.
    explicit QV_Slider (MidiParam* param);
    ~QV_Slider() override;

    // Sets the component name and refreshes the name label.
    void setName (const juce::String& newName) override;
    // Showing also refreshes the name label; hiding hides it.
    void setVisible (bool shouldBeVisible) override;
    void hideNameLabel();
    // Creates the name label on first use and refreshes its text and layout.
    void updateNameLabel();
    NameAndValueLabel* getNameLabel() const noexcept { return nameLabel.get(); }

    // Makes the parameter share `value`; null names the slider "none".
    void setValueObject (ParameterValueObject* value);
    MidiParam* getMidiParam() const noexcept { return param; }
    // Rebinds the slider; null is ignored.
    void setMidiParam (MidiParam* newParam);
    juce::String getUnits() const;
    juce::String getLabel() const;
    void setSkew (double skew);
    // Puts the parameter at the plain value x (clamped to its full range) without telling anyone.
    void setValueInRange (double x);

    // Maps a mouse position to a value and writes it (the drag of a press).
    void dragTo (const juce::MouseEvent& e);

    // The context menu as a right click shows it.
    juce::PopupMenu buildContextMenu();
    // Applies a context-menu result to `slider` (null once it was destroyed).
    static void menuResult (int result, QV_Slider* slider);

    // Drawing shapes (see the dispatch in paint).
    bool isHorizontalBar() const noexcept;
    bool isVerticalBar() const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void enablementChanged() override { repaint(); }
    void lookAndFeelChanged() override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void labelTextChanged (juce::Label*) override;

    juce::GlowEffect glow;
    int style = 7;             // 7: own bar or knob; 1: vertical fader; other: fallback drawing
    bool circularDrag = false; // always a knob
    bool invertDisplay = false;
    bool keepNameUpright = false; // a tall name label reads across rather than turned upwards
    juce::Colour shadowColour, trackColour, fillColour; // derived at every paint

private:
    void changed();
    // A bar filled from the left (or, vertical, from the bottom), with the band between the
    // shown and the stored value.
    void paintBar (juce::Graphics&, float value, float stored, bool vertical);
    void paintKnob (juce::Graphics&);
    void paintFallback (juce::Graphics&);
    float storedNormalised() const;

    std::unique_ptr<MidiParam> placeholder; // destroyed last: the attachments may refer to it
    std::unique_ptr<juce::ParameterAttachment> attachment;
    MidiParam* param = nullptr;
    // The life of the processor that owns `param` (null for a panel's own): a processor deleted
    // on another thread while a floating window shows its parameter leaves the slider idle.
    std::shared_ptr<ProcessorLife> paramOwner;
    float dragStartValue = 0.0f;
    std::unique_ptr<NameAndValueLabel> nameLabel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QV_Slider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_Slider)
};
