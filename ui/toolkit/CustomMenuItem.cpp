/*
 * A popup-menu row that keeps its own one-pixel outline copy of an icon and paints highlight and
 * tick tints. It then draws either a small icon beside its text or, with no text, the icon
 * stretched across the row.
 */
#include "ui/toolkit/CustomMenuItem.h"

#include "ui/toolkit/StyleSheet.h"

// The true argument makes a click on the row trigger its menu item.
CustomMenuItem::CustomMenuItem (const juce::DrawablePath& source, const juce::String& t, bool isTicked)
    : juce::PopupMenu::CustomComponent (true)
    , text (t)
    , ticked (isTicked)
{
    icon.setPath (source.getPath());
    icon.setFill (source.getFill());
    icon.setStrokeFill (source.getStrokeFill());
    icon.setStrokeThickness (1.0f);
}

void CustomMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 100;
    idealHeight = 25;
}

void CustomMenuItem::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto fillArea = juce::Rectangle<int> (2, 2, w - 4, h - 4);
    const auto contrast = findColour (StyleSheet::panelContrastColourId);

    if (isItemHighlighted() || isMouseOverOrDragging (true))
    {
        g.setColour (contrast.withAlpha ((juce::uint8) 0x80));
        g.fillRect (fillArea);
    }

    // Ticked rows get a second half-transparent tint with the hue turned by 0.15, painted over any
    // highlight.
    if (ticked)
    {
        g.setColour (contrast.withHue (contrast.getHue() + 0.15f).withAlpha ((juce::uint8) 0x80));
        g.fillRect (fillArea);
    }

    if (text.isNotEmpty())
    {
        // With text, the icon takes a square of h - 12 px at (6, 6), and the text takes the area
        // right of an h-wide slot. A 25 px row gives a 13 px icon and text starting at x = 25.
        const float side = (float) juce::jmax (h - 12, 0);
        icon.drawWithin (g, { 6.0f, 6.0f, side, side }, juce::RectanglePlacement::centred, 1.0f);
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawText (text, juce::Rectangle<int> (h, 0, w - h, h), juce::Justification::centredLeft, true);
        return;
    }

    icon.drawWithin (g, { 10.0f, 3.0f, (float) juce::jmax (w - 20, 0), (float) juce::jmax (h - 6, 0) },
                     juce::RectanglePlacement::stretchToFit, 1.0f);
}
