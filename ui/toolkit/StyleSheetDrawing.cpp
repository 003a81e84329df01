/*
 * Paints the framework's widgets and the program's own controls in the StyleSheet palette. Colours
 * are mostly read with findColour on the component being painted, so per-component overrides win
 * over the look's defaults. Buttons and drawable buttons share paintControlBackground. A combo box
 * is layered from a fill, paintUpDownArrows, a focus frame and paintHighlight, in that order.
 * Two-value sliders, labels, table headers, scrollbars and popup menus get custom shapes, and
 * other slider styles fall back to the base look.
 */
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/StyleSheet.h"

// The framework's widgets drawn in the program's palette. Neighbouring controls get slightly
// different tints from their position (hue + position / 15000) without any stored state.

using juce::Colour;
using juce::Graphics;

namespace
{
    // A control at (120, 180) gives 300 / 15000 = 0.02, a small fraction of the hue circle.
    float positionHue (const juce::Component& c)
    {
        return (float) (c.getX() + c.getY()) / 15000.0f;
    }
} // namespace

//==============================================================================
void StyleSheet::paintControlBackground (Graphics& g, juce::Component& c, bool isHighlighted, bool isDown, bool isOn)
{
    const int w = c.getWidth();
    const int h = c.getHeight();
    // Too small for the 1 px inset and rounded corners to make sense, so nothing is painted.
    if (w < 10 || h < 10)
        return;

    // The pressed state swaps the source colour; with the standard colours this is midtone at
    // alpha 0x54 (up) or 0xA8 (down).
    const auto k = c.findColour (isDown ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    // Example: brightness 0.6 clamps to 0.5, then +0.2 for hover and +0.2 when enabled gives 0.9.
    float b = juce::jlimit (0.0f, 0.5f, k.getBrightness()) + (isHighlighted ? 0.2f : 0.0f) + (c.isEnabled() ? 0.2f : 0.0f);
    float s = juce::jlimit (0.0f, 0.3f, k.getSaturation());
    float a = juce::jlimit (0.0f, 0.6f, k.getFloatAlpha());

    // The "alwaysOn" property only needs to exist; its value is not read.
    if (isOn || c.getProperties().contains ("alwaysOn"))
    {
        b += 0.2f;
        s += 0.4f;
    }
    else
    {
        // Off: 0.9 becomes 0.675. An alpha of 0x54 (about 0.33) halves to about 0.165.
        b *= 0.75f;
        a *= 0.5f;
    }
    // On, 0.9 + 0.2 = 1.1 clamps to 1.0 here; saturation may reach 0.7 only on this path.
    b = juce::jlimit (0.0f, 1.0f, b);
    s = juce::jlimit (0.0f, 0.7f, s);

    const auto f = k.withBrightness (b).withSaturation (s).withAlpha (a).withRotatedHue (positionHue (c));
    const bool square = (bool) c.getProperties().getWithDefault ("square", false);
    // Inset by 1 px so the 1 px outline below stays inside the component.
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);
    // Integer division: h = 30 gives a radius of 8, h = 10 gives 1.
    const float corner = square ? 0.0f : (float) (h / 3 - 2);

    // Radial gradient centred on the top-left corner, reaching 70% brightness at the bottom-right.
    g.setGradientFill (juce::ColourGradient (f, 0.0f, 0.0f, timesBrightness (f, 0.7f), (float) w, (float) h, true));
    if (square)
        g.fillRect (area);
    else
        g.fillRoundedRectangle (area, corner);

    // Same gradient shape but darker, so the outline stays visible against the fill.
    g.setGradientFill (juce::ColourGradient (f, 0.0f, 0.0f, timesBrightness (f, 0.3f), (float) w, (float) h, true));
    if (square)
        g.drawRect (area, 1.0f);
    else
        g.drawRoundedRectangle (area, corner, 1.0f);
}

void StyleSheet::paintUpDownArrows (Graphics& g, juce::Component& c)
{
    // The arrows live in the square of side m at the right-hand end. In a 100 x 20 box, x0 is 80,
    // the up triangle points to (90, 5) and the down one to (90, 15).
    const float m = (float) juce::jmin (c.getWidth(), c.getHeight());
    const float x0 = (float) c.getWidth() - m;

    g.setColour (c.findColour (textColourId).withMultipliedAlpha (c.isEnabled() ? 1.0f : 0.3f));
    juce::Path arrows;
    arrows.addTriangle (x0 + 0.5f * m, 0.25f * m, x0 + 0.7f * m, 0.45f * m, x0 + 0.3f * m, 0.45f * m);
    arrows.addTriangle (x0 + 0.5f * m, 0.75f * m, x0 + 0.7f * m, 0.55f * m, x0 + 0.3f * m, 0.55f * m);
    g.fillPath (arrows);
}

void StyleSheet::paintHighlight (Graphics& g, juce::Component& c)
{
    const int w = c.getWidth();
    const int h = c.getHeight();
    // Text mixed half-way to white at alpha 0x1A, faint enough to sit over any fill.
    const auto colour = c.findColour (textColourId).interpolatedWith (juce::Colours::white, 0.5f).withAlpha ((juce::uint8) 0x1A);

    // An L-shaped band 12 px thick (from 6 to 18) along the left and top edges, with rounded inner
    // and outer corners.
    juce::Path band;
    band.startNewSubPath (6.0f, (float) h - 6.0f);
    band.lineTo (6.0f, 12.0f);
    band.quadraticTo (4.0f, 4.0f, 12.0f, 6.0f);
    band.lineTo ((float) w - 6.0f, 6.0f);
    band.lineTo ((float) w - 6.0f, 18.0f);
    band.lineTo ((float) (w / 3), 18.0f);
    band.quadraticTo (12.0f, 12.0f, 18.0f, (float) (h / 3));
    band.lineTo (18.0f, (float) h - 6.0f);
    band.closeSubPath();

    // Filled twice with gradients fading over about 24 px, one mostly downward and one mostly
    // rightward, so each arm fades away from its edge.
    g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.withAlpha ((juce::uint8) 0), 6.0f, 24.0f, false));
    g.fillPath (band);
    g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.withAlpha ((juce::uint8) 0), 24.0f, 6.0f, false));
    g.fillPath (band);
}

juce::String StyleSheet::capitaliseFirst (const juce::String& text)
{
    // An empty string is returned as-is, since substring (0, 1) would have nothing to upper-case.
    if (text.isEmpty())
        return text;
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

//==============================================================================
void StyleSheet::drawScrollbar (Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                                int thumbStart, int thumbSize, bool, bool)
{
    using juce::ScrollBar;

    g.fillAll (bar.findColour (ScrollBar::backgroundColourId));

    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    juce::Path slot, thumb;
    // A pill-shaped slot whose radius is half the bar's thickness minus the inset.
    slot.addRoundedRectangle (fx + 1.0f, fy + 1.0f, fw - 2.0f, fh - 2.0f, ((vertical ? fw : fh) - 2.0f) / 2.0f);
    // With thumbSize 0 the thumb path stays empty, so the fills and stroke below draw nothing for
    // it.
    if (thumbSize > 0)
    {
        if (vertical)
            thumb.addRoundedRectangle (fx + 2.0f, (float) thumbStart + 2.0f, fw - 4.0f, (float) thumbSize - 4.0f, (fw - 4.0f) / 2.0f);
        else
            thumb.addRoundedRectangle ((float) thumbStart + 2.0f, fy + 2.0f, (float) thumbSize - 4.0f, fh - 4.0f, (fh - 4.0f) / 2.0f);
    }

    // Gradients run across the bar's thickness, not along it: horizontally for a vertical bar.
    const auto axis = [&] (float from, float to, Colour c1, Colour c2) {
        return vertical ? juce::ColourGradient (c1, fx + from * fw, 0.0f, c2, fx + to * fw, 0.0f, false)
                        : juce::ColourGradient (c1, 0.0f, fy + from * fh, c2, 0.0f, fy + to * fh, false);
    };

    const auto thumbColour = bar.findColour (ScrollBar::thumbColourId);
    Colour track1 = thumbColour.overlaidWith (Colour (0x44000000));
    Colour track2 = thumbColour.overlaidWith (Colour (0x19000000));
    // Only when no track colour is set does the track get thumb-derived dark shading;
    // applyStandardColours sets it transparent.
    if (isColourSpecified (ScrollBar::trackColourId))
        track1 = track2 = bar.findColour (ScrollBar::trackColourId);

    g.setGradientFill (axis (0.0f, 0.7f, track1, track2));
    g.fillPath (slot);
    // A second pass darkens the far 40% of the slot for a recessed look.
    g.setGradientFill (axis (0.6f, 1.0f, Colour (0x00000000), Colour (0x19000000)));
    g.fillPath (slot);

    g.setColour (thumbColour);
    g.fillPath (thumb);
    {
        const Graphics::ScopedSaveState saved (g);
        // The clip keeps this extra shading to the thumb's far half.
        if (vertical)
            g.reduceClipRegion (x + width / 2, y, width - width / 2, height);
        else
            g.reduceClipRegion (x, y + height / 2, width, height - height / 2);
        g.setGradientFill (axis (0.6f, 1.0f, Colour (0x10000000), Colour (0x00000000)));
        g.fillPath (thumb);
    }

    g.setColour (Colour (0x4c000000));
    g.strokePath (thumb, juce::PathStrokeType (0.4f));
}

void StyleSheet::drawButtonBackground (Graphics& g, juce::Button& button, const Colour&, bool isHighlighted, bool isDown)
{
    // The background colour argument is ignored; all colours come from the button's own ids and
    // states.
    paintControlBackground (g, button, isHighlighted, isDown, button.getToggleState());
}

juce::Font StyleSheet::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 0.7 of the height, capped at 16: a 20 px button gets 14, a 30 px button 16.
    return juce::Font (juce::jmin (0.7f * (float) buttonHeight, 16.0f));
}

void StyleSheet::drawButtonText (Graphics& g, juce::TextButton& button, bool, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    if (w < 12 || h < 12)
        return;

    // Rotated by the same position hue as the body, so text keeps pace with the body's tint;
    // textColourOnId is used for both toggle states.
    auto colour = button.findColour (juce::TextButton::textColourOnId).withRotatedHue (positionHue (button));
    if (! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) 0x80);

    g.setFont (getTextButtonFont (button, h));
    g.setColour (colour);
    // Inset 4 px on each side, wrapping onto at most two lines.
    g.drawFittedText (button.getButtonText(), 4, 4, w - 8, h - 8, juce::Justification::centred, 2);
}

void StyleSheet::drawToggleButton (Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // A toggle is drawn as a rounded outline with centred text and no tick box. The on state uses
    // a fixed colour, the off state a faint, half-saturated text colour.
    const auto colour = button.getToggleState()
                            ? Colour (0xffffd700)
                            : button.findColour (textColourId).withAlpha ((juce::uint8) 0x54).withMultipliedSaturation (0.5f);
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();

    g.setColour (colour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 5.0f, 0.7f);
    // Height is 0.75 of the button, capped at 12 px.
    g.setFont (g.getCurrentFont().withHeight (juce::jmin (0.75f * h, 12.0f)));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 10);
}

void StyleSheet::drawDrawableButton (Graphics& g, juce::DrawableButton& button, bool, bool)
{
    // The states are queried here (children included) rather than taken from the arguments.
    paintControlBackground (g, button, button.isMouseOver (true), button.isMouseButtonDown (true), button.getToggleState());
}

void StyleSheet::fillTextEditorBackground (Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Disabled editors take the panel colour instead of their own background.
    g.setColour (editor.isEnabled() ? editor.findColour (juce::TextEditor::backgroundColourId) : editor.findColour (panelColourId));
    g.fillRect (0, 0, width, height);
}

void StyleSheet::drawTextEditorOutline (Graphics& g, int width, int height, juce::TextEditor& editor)
{
    using juce::TextEditor;

    // The focused outline needs all three conditions; focus on a child counts, and a read-only
    // editor never shows it.
    if (editor.isEnabled() && editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
    else if (editor.isEnabled())
        g.setColour (editor.findColour (TextEditor::outlineColourId));
    else
        g.setColour (editor.findColour (TextEditor::outlineColourId).withAlpha ((juce::uint8) 0x80));

    g.drawRect (0, 0, width, height, 1);
}

void StyleSheet::drawTreeviewPlusMinusBox (Graphics& g, const juce::Rectangle<float>& area, Colour backgroundColour, bool isOpen,
                                           bool isMouseOver)
{
    // Drawn in a unit square and scaled to fit: pointing down when open, pointing right when
    // closed.
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    // The middle half of the row's height, inset 2 px at each side; a zero-size box draws nothing.
    const juce::Rectangle<float> box (area.getX() + 2.0f, area.getY() + area.getHeight() / 4.0f,
                                      juce::jmax (area.getWidth() - 4.0f, 0.0f), juce::jmax (area.getHeight() / 2.0f, 0.0f));
    if (box.isEmpty())
        return;

    // Contrasting against the row, then fixed at mid brightness, so the glyph reads on light and
    // dark rows; hover raises its opacity.
    g.setColour (backgroundColour.contrasting (1.0f).withBrightness (0.5f).withAlpha (isMouseOver ? 0.8f : 0.5f));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true, juce::Justification::centred));
}

void StyleSheet::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    const float w = (float) width, h = (float) height;
    // The hue shift depends on the menu's size: 200 x 100 gives 330 / 15000 = 0.022.
    const float k = (w + h) * 1.1f / 15000.0f;

    g.setGradientFill (juce::ColourGradient (findColour (panelColourId), 0.0f, 0.0f,
                                             findColour (baseColourId).darker().withRotatedHue (k), w, h, true));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto contrastColour = findColour (panelContrastColourId);
    g.setGradientFill (juce::ColourGradient (contrastColour, 0.0f, 0.0f, contrastColour.withRotatedHue (k), w, h, true));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);
}

void StyleSheet::drawPopupMenuSectionHeader (Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    // Halves are taken with integer division before summing, so odd coordinates lose half a pixel
    // each.
    const float k = (float) (area.getX() / 2 + area.getY() / 2) / 15000.0f;

    g.setColour (findColour (panelColourId).withRotatedHue (k));
    g.fillRect (area);

    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId).withRotatedHue (k));
    // Text is indented 12 px and sits on the bottom of the upper 80% of the header.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

void StyleSheet::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The whole box is filled at alpha 0xA8, then the arrows, focus frame and highlight are
    // layered on top in that order.
    g.setColour (box.findColour (shadeColourId).withAlpha ((juce::uint8) 0xA8));
    g.fillRect (0, 0, width, height);
    paintUpDownArrows (g, box);
    drawFocusFrame (g, box);
    paintHighlight (g, box);
}

void StyleSheet::drawLabel (Graphics& g, juce::Label& label)
{
    // An editor opened on the label takes the look's text colour.
    label.setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));

    const int w = label.getWidth();
    const int h = label.getHeight();
    // Labels 9 px wide or narrower paint nothing, not even the outline.
    if (w <= 9)
        return;

    g.setColour (label.findColour (juce::Label::outlineColourId));
    // The outline id is transparent in the standard colours, so this shows only where a label
    // overrides it.
    g.drawRect (label.getLocalBounds());

    if (label.isBeingEdited())
        return;

    auto shown = label.getText();
    // Password fields show their placeholder ("password", "password (confirm)") in clear, and any
    // typed text as stars, also text that holds the word.
    const bool placeholder = shown == "password" || shown == "password (confirm)";
    // Any label whose name contains "password" is masked, one star per character.
    if (label.getName().contains ("password") && ! placeholder)
        shown = juce::String::repeatedString ("*", shown.length());

    // Disabled labels are drawn at a quarter of their opacity.
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.25f));
    g.setFont (label.getFont());
    // The line limit is the area's pixel height, as the controls have always been laid out.
    g.drawFittedText (shown, juce::Rectangle<int> (3, 3, w - 6, h - 6), label.getJustificationType(), juce::jmax (1, h - 6),
                      label.getMinimumHorizontalScale());
}

void StyleSheet::drawLinearSlider (Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                   float maxSliderPos, const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the two-value styles are drawn here; every other style goes to the base look unchanged.
    if (style != juce::Slider::TwoValueHorizontal && style != juce::Slider::TwoValueVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const bool enabled = slider.isEnabled();
    // The background band is half the height, centred: top = y + height / 4.
    const float top = (float) (y + height / 4);
    const float bandHeight = (float) (height / 2);
    const auto textColour = findColour (textColourId);

    g.setColour (findColour (shadeColourId).withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle ((float) x, top, (float) width, bandHeight, 4.0f);
    g.setColour (textColour.withAlpha ((juce::uint8) (enabled ? 0x80 : 0x40)));
    // The selected range fills from the lower thumb position to the upper one.
    g.fillRoundedRectangle (minSliderPos, top, maxSliderPos - minSliderPos, bandHeight, 4.0f);

    g.setColour (enabled ? textColour : timesBrightness (textColour, 0.5f));
    // Each thumb is a 3 px line across the full height at its position, dimmed to half brightness
    // when disabled.
    g.drawLine (minSliderPos, (float) y, minSliderPos, (float) (y + height), 3.0f);
    g.drawLine (maxSliderPos, (float) y, maxSliderPos, (float) (y + height), 3.0f);
}

void StyleSheet::drawCornerResizer (Graphics& g, int w, int h, bool, bool)
{
    g.setColour (findColour (textColourId));
    // Two 0.5 px lines meeting near the centre, each stopping 2 px short of the other.
    g.drawLine ((float) (w / 2), 0.0f, (float) (w / 2), (float) (h / 2 - 2), 0.5f);
    g.drawLine (0.0f, (float) (h / 2), (float) (w / 2 - 2), (float) (h / 2), 0.5f);
}

void StyleSheet::drawResizableFrame (Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    // A frame with no border has no area to paint.
    if (border.isEmpty())
        return;

    const auto content = border.subtractedFrom (juce::Rectangle<int> (0, 0, w, h));
    const Graphics::ScopedSaveState saved (g);
    // The content is excluded from the clip, so the 1 px line around it stays outside.
    g.excludeClipRegion (content);
    g.setColour (findColour (baseColourId));
    g.drawRect (content.expanded (1), 1);
}

int StyleSheet::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    // Width is measured at 0.6 of the tab depth, with surrounding spaces trimmed.
    const juce::Font font ((float) tabDepth * 0.6f);
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText().trim()));
    const int width = textWidth + getTabButtonOverlap (tabDepth) * 2;
    // Clamped to between 2 and 8 tab depths, then 20 px added: a depth of 30 gives 80 ... 260.
    return juce::jlimit (tabDepth * 2, tabDepth * 8, width) + 20;
}

void StyleSheet::drawTableHeaderBackground (Graphics& g, juce::TableHeaderComponent& header)
{
    auto area = header.getLocalBounds();
    // Vertical gradient from panel at the top to midtone at the bottom, ending in a 1 px
    // panel-coloured line.
    g.setGradientFill (juce::ColourGradient (findColour (panelColourId), 0.0f, 0.0f, findColour (midtoneColourId), 0.0f,
                                             (float) area.getHeight(), false));
    g.fillRect (area);
    g.setColour (findColour (panelColourId));
    g.fillRect (area.removeFromBottom (1));
}

void StyleSheet::drawTableHeaderColumn (Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName, int, int width,
                                        int height, bool, bool, int columnFlags)
{
    auto name = capitaliseFirst (columnName);
    // The one column name remapped for display; all others are only capitalised.
    if (name == "User_Name")
        name = "User";

    g.setFont (juce::Font (13.0f, juce::Font::italic));
    g.setColour (text.withMultipliedAlpha (0.5f));
    g.drawText (name, juce::Rectangle<int> (4, 4, width - 8, height - 8), juce::Justification::centredLeft, false);

    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        const float h = (float) height;
        const float x0 = (float) (width - height);
        // In the right-hand square: with height 20, forwards puts the base at y 13 and the tip at
        // y 7 (pointing up); backwards puts the base at y 7 and the tip at y 13 (pointing down).
        const float u = (forwards ? 0.35f : 0.65f) * h;
        juce::Path triangle;
        triangle.addTriangle (x0, h - u, x0 + h / 4.0f, u, x0 + h / 2.0f, h - u);
        g.setColour (accent);
        g.fillPath (triangle);
    }

    // The 1 px column separator is drawn only when the header is more than 6 px tall, inset 3 px
    // top and bottom.
    if (height - 3 > 3)
    {
        g.setColour (findColour (panelColourId));
        g.fillRect (width - 1, 3, 1, height - 6);
    }
}
