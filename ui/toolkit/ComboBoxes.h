#pragma once

#include "modules/wavegen/BlepOscillator.h"
#include "ui/toolkit/ColorShiftingComponent.h"

// The framework's text combo box with a caption label that its owner may show. Message thread.
class QV_ComboBox : public juce::ComboBox
{
public:
    // `text` becomes the caption; the box itself is named "LT combobox".
    explicit QV_ComboBox (const juce::String& text);
    ~QV_ComboBox() override;

    // Passes the box's own colours on to its children.
    void colourChanged() override;

    juce::Label nameLabel; // hidden and not added by the box
};

// A compact selector showing one icon of a list; a press pops up the icons as menu rows.
// Listeners hear of a new choice by change message and read selectedIndex. Message thread.
class QV_IconComboBox : public ColorShiftingComponent,
                        public juce::ChangeBroadcaster
{
public:
    explicit QV_IconComboBox (const juce::String& name);
    ~QV_IconComboBox() override;

    // Appends an outline-only copy of `icon` (menu id = index + 1).
    void addIcon (const juce::DrawablePath& icon);
    // Shows `index` and sends a change message when it differs from the current one.
    void setSelectedIndex (int index);
    // Shows `index` (-1 or any index without an icon: none) and tells no one: for a box that
    // follows a value it does not own.
    void setSelectedIndexSilently (int index);
    int getNumIcons() const noexcept { return icons.size(); }
    const juce::DrawablePath* getIcon (int index) const { return icons[index]; }

    // The choice menu as a press shows it, and its options for this box.
    juce::PopupMenu buildMenu() const;
    juce::PopupMenu::Options menuOptions();
    // What the menu's answer does: a row selects its icon, 0 (dismissed) nothing.
    void menuResult (int result);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

    int selectedIndex = 0; // the icon shown; read by listeners

protected:
    void limitHeight();

    juce::OwnedArray<juce::DrawablePath> icons;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (QV_IconComboBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_IconComboBox)
};

// The waveform choice: six icons drawn from the oscillator's waves, index = wave type.
class WaveformComboBox : public QV_IconComboBox
{
public:
    explicit WaveformComboBox (const juce::String& name);
    ~WaveformComboBox() override;

    // Rebuilds the six icons for the current size (nothing while the box has no size).
    void makeWaveformIcons();

    void resized() override;

    BlepOscillator oscillator; // shapes the icons; left at its construction values
};
