#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/ParamLinkableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MidiParam;

// The switch control: toggles its MidiParam between 0 and 1, or holds it at 1 while pressed
// when the parameter is momentary; draws the parameter's icon or name. A right press opens the
// parameter's learn menu. Message thread.
class QV_Button : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::KeyListener,
                  public ParamLinkableComponent
{
public:
    // Binds `param`; with none, a placeholder "button" (0 ... 1) that the button owns.
    explicit QV_Button (MidiParam* param);
    ~QV_Button() override;

    // The bound parameter.
    MidiParam* getMidiParam();
    // Rebinds the button; null is ignored.
    void setMidiParam (MidiParam* newParam);
    // Square corners (style 3).
    void setSquare();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged (bool, juce::Component*) override { return false; }

    juce::GlowEffect glow;
    int style = 12; // 12 normal, 3 square

private:
    void bind (MidiParam* newParam);
    bool isMomentary() const;

    std::unique_ptr<MidiParam> placeholder; // destroyed last: the attachment may refer to it
    std::unique_ptr<juce::ParameterAttachment> attachment;
    MidiParam* param = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_Button)
};
