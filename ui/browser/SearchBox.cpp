/*
 * Draws a label used as a search field. It has a placeholder look (a magnifier and "Search") and a
 * query look (the text and an "X"), and the placeholder comes back whenever the field is emptied.
 * Presses turn the placeholder into a single blank or clear the query, and the label's own editor
 * does the typing.
 */
#include "ui/browser/SearchBox.h"

#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/StyleSheet.h"

namespace search_box
{
constexpr int magnifierIcon = 10;

juce::Path magnifierPath (juce::Component& c)
{
    // The icon comes from the StyleSheet look-and-feel when one is in use; otherwise it is the
    // StyleSheet's default path for the same index.
    if (auto* sheet = dynamic_cast<StyleSheet*> (&c.getLookAndFeel()))
        return sheet->getIcon (magnifierIcon).getPath();
    return StyleSheet::getDefaultIconPath (magnifierIcon);
}
} // namespace search_box

SearchBox::SearchBox (const juce::String& componentName, const juce::String& placeholderText)
    : juce::Label (componentName, placeholderText),
      placeholder (placeholderText)
{
    setJustificationType (juce::Justification::centred);
    setEditable (true, false, false);
    setColour (juce::Label::textColourId, getLookAndFeel().findColour (StyleSheet::textColourId));
    setText (placeholder, juce::dontSendNotification);
}

bool SearchBox::showsPlaceholder() const
{
    const auto text = getText();
    // Also true for empty text, the moment before textWasChanged puts the placeholder back.
    return text == placeholder || text == " " || text.isEmpty();
}

juce::Rectangle<int> SearchBox::getClearArea() const
{
    return { getWidth() - getHeight(), 0, getHeight(), getHeight() };
}

juce::Rectangle<float> SearchBox::getIconArea() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Example: a 200 by 30 box gives a 20 px square at x = 175, y = 5.
    return { w - (h - 10.0f) - 5.0f, 5.0f, h - 10.0f, h - 10.0f };
}

void SearchBox::mouseDown (const juce::MouseEvent& event)
{
    // The blank is set without notification, so listeners never see it as a query.
    if (getText() == placeholder)
        setText (" ", juce::dontSendNotification);

    // The editor itself opens on mouse-up, as for any single-click label.
    if ((float) event.x > (float) (getWidth() - getHeight()))
        setText ({}, juce::sendNotification);
}

void SearchBox::textWasChanged()
{
    if (getText().isEmpty())
        setText (placeholder, juce::sendNotification);
}

void SearchBox::editorShown (juce::TextEditor* editor)
{
    // Typed text in the text colour, also when the editor opens before the first paint.
    setColour (juce::TextEditor::textColourId, findColour (StyleSheet::textColourId));
    editor->setColour (juce::TextEditor::backgroundColourId, findColour (StyleSheet::baseColourId));
    editor->setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));
}

void SearchBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    setColour (juce::TextEditor::textColourId, findColour (StyleSheet::textColourId));

    if (! isBeingEdited())
        g.setFont (getLookAndFeel().getLabelFont (*this));

    g.setColour (findColour (StyleSheet::shadeColourId));
    g.fillRect (1, 1, w - 2, h - 2);

    g.setColour (findColour (StyleSheet::baseColourId).withBrightness (0.8f));
    const juce::Rectangle<int> textArea (4, 2, w - 8, h - 4);

    if (showsPlaceholder())
    {
        auto icon = search_box::magnifierPath (*this);
        const auto area = getIconArea();
        if (! icon.isEmpty() && ! area.isEmpty())
        {
            icon.applyTransform (icon.getTransformToScaleToFit (area, true));
            g.strokePath (icon, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved));
        }
        // The word drawn is always "Search", whatever the placeholder string is.
        g.drawText ("Search", textArea, juce::Justification::centredLeft, false);
    }
    else
    {
        g.drawText (getText(), textArea, juce::Justification::centredLeft, false);
        g.setColour (juce::Colour (0xff8b0000).interpolatedWith (juce::Colour (0xff555555), 0.66f));
        // The clear mark is drawn in a font 4 px less than the box height.
        g.setFont (juce::Font ((float) (h - 4), juce::Font::plain));
        g.drawText ("X", getClearArea(), juce::Justification::centred, false);
    }

    drawFocusFrame (g, *this);
}
