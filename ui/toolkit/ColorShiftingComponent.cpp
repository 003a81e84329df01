/*
 * Supplies the position-dependent colouring used by the toolkit's components, plus free painting
 * helpers. Before painting, a component calls updateShiftedColours. That call measures how far the
 * component's centre is from the centre of its display's user area and turns the distance into a
 * hue shift. It then overrides a fixed set of colour ids with shifted copies of the parent's
 * colours, or of the look and feel's at top level, so later findColour calls see the shifted set.
 * The helpers fill panels, draw bevels lit by screen position, chart markers and focus frames, and
 * scale brightness within 0..1.
 */
#include "ui/toolkit/ColorShiftingComponent.h"

#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/StyleSheet.h"

void ColorShiftingComponent::setShiftParameters (float hueOffset, float saturationFactorToUse)
{
    // Only stored here; the values take effect at the next updateShiftedColours.
    baseHueOffset = hueOffset;
    saturationFactor = saturationFactorToUse;
}

juce::Colour ColorShiftingComponent::shiftColour (juce::Colour c, float extraHue, float amount) const
{
    // amount scales both the hue turn and the saturation, so amount 0 turns no hue and greys the
    // colour out. Brightness uses brightnessFactor independently, capped at 1.
    c = c.withRotatedHue ((extraHue + hueShift) * amount);
    c = c.withSaturation (juce::jmin (c.getSaturation() * amount * saturationFactor, 1.0f));
    return c.withBrightness (juce::jmin (c.getBrightness() * brightnessFactor, 1.0f));
}

void ColorShiftingComponent::updateShiftedColours()
{
    const auto screenBounds = getScreenBounds();
    const auto centre = screenBounds.getPosition() + juce::Point<int> (getWidth() / 2, getHeight() / 2);
    const auto area = DisplayArea::userAreaFor (screenBounds);
    const auto displayCentre = juce::Point<int> (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);

    hueShift = baseHueOffset;
    // A zero-width display area leaves only the base offset.
    if (area.getWidth() > 0)
        hueShift = std::hypot ((float) (centre.x - displayCentre.x), (float) (centre.y - displayCentre.y)) * 0.15f / (float) area.getWidth()
                 + baseHueOffset;

    static const int shiftedIds[] = {
        StyleSheet::textColourId,
        StyleSheet::panelColourId,
        StyleSheet::midtoneColourId,
        StyleSheet::baseColourId,
        StyleSheet::panelContrastColourId,
        StyleSheet::accentColourId,
        StyleSheet::textColourId,
        StyleSheet::accentShadeColourId,
        StyleSheet::accentContrastColourId,
        juce::ComboBox::outlineColourId,
        juce::ComboBox::textColourId,
        juce::ListBox::backgroundColourId,
        juce::ListBox::outlineColourId,
        juce::ListBox::textColourId,
    };

    // A top-level view (a panel painted on its own) starts from its look and feel.
    auto* parent = getParentComponent();
    // Each id is rebuilt from its source on every call, so repeated updates never compound on this
    // component's own values. A parent that has shifted its colours passes the shifted ones down.
    for (const int id : shiftedIds)
        setColour (id, shiftColour (parent != nullptr ? parent->findColour (id) : getLookAndFeel().findColour (id)));
}

void fillGradientPanel (juce::Graphics& g, juce::Component& c)
{
    const float w = (float) c.getWidth();
    const float h = (float) c.getHeight();
    // On a 1500 px wide panel, the right end's hue turns by 0.1 and is 25% darker than the left.
    const float k = w / 15000.0f;

    const auto panel = c.findColour (StyleSheet::panelColourId);
    const auto contrast = c.findColour (StyleSheet::panelContrastColourId);

    g.setGradientFill (juce::ColourGradient (panel, 0.0f, 0.0f, panel.withMultipliedBrightness (0.75f).withRotatedHue (k), w, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setGradientFill (juce::ColourGradient (contrast, 0.0f, 0.0f, contrast.withRotatedHue (k), w, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
}

void drawBevelFrame (juce::Graphics& g, juce::Component& c, juce::Colour frameColour)
{
    // Fully transparent black (ARGB 0) selects the midtone colour instead.
    const auto k = frameColour.getARGB() == 0 ? c.findColour (StyleSheet::midtoneColourId) : frameColour;
    const float w = (float) c.getWidth();
    const float h = (float) c.getHeight();
    // Edge depth is a 25th of the shorter side, kept within 2 to 5.32 px: a 100 x 60 component
    // gets 2.4.
    const float e = juce::jlimit (2.0f, 5.32f, (float) juce::jmin (c.getWidth(), c.getHeight()) / 25.0f);

    // Light from the top centre of the screen; straight below or at that point the edges share it.
    const auto screen = c.getScreenBounds();
    const auto area = DisplayArea::userAreaFor (screen);
    const float cx = (float) (screen.getX() + c.getWidth() / 2);
    const float cy = (float) (screen.getY() + c.getHeight() / 2);
    const float dx = cx - (float) (area.getX() + area.getWidth() / 2);
    // dx is the horizontal offset from the display area's centre and cy is the screen y of the
    // component's centre. (sx, sy) is that vector normalised, with y flipped.
    const float r = std::hypot (dx, cy);
    const float sx = r > 0.0f ? dx / r : 0.0f;
    const float sy = r > 0.0f ? -cy / r : 0.0f;

    const auto edge = [&] (std::initializer_list<juce::Point<float>> corners, juce::Point<float> outer, juce::Point<float> inner, float factor) {
        juce::Path p;
        bool first = true;
        for (const auto pt : corners)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        p.closeSubPath();

        const auto lit = timesBrightness (k, factor);
        // Each edge is a trapezoid from the outer corners to the inset corners. Its gradient holds
        // the lit colour for 60% of the edge depth, then fades to transparent at the inner side.
        juce::ColourGradient gradient (lit, outer, k.withAlpha ((juce::uint8) 0), inner, false);
        gradient.addColour (0.6, lit);
        g.setGradientFill (gradient);
        g.fillPath (p);
    };

    // Directly below the area's centre (dx = 0), sx = 0 and sy = -1, giving factors of top 0.2,
    // bottom 1.0 and sides 0.6. With r = 0, every edge gets 0.6.
    edge ({ { 0, 0 }, { e, e }, { w - e, e }, { w, 0 } }, { 0, 0 }, { 0, e }, 0.6f + 0.4f * sy);
    edge ({ { 0, h }, { e, h - e }, { w - e, h - e }, { w, h } }, { 0, h }, { 0, h - e }, 0.6f - 0.4f * sy);
    edge ({ { w, 0 }, { w - e, e }, { w - e, h - e }, { w, h } }, { w, 0 }, { w - e, 0 }, 0.6f + 0.4f * sx);
    edge ({ { 0, 0 }, { e, e }, { e, h - e }, { 0, h } }, { 0, 0 }, { e, 0 }, 0.6f - 0.4f * sx);
}

juce::Colour timesBrightness (juce::Colour c, float factor)
{
    // The result is clamped to 0..1, so factors above 1 stop at full brightness.
    return c.withBrightness (juce::jlimit (0.0f, 1.0f, c.getBrightness() * factor));
}

void fillPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (colour);
    // The fill is inset by 1 px, and jmax keeps the sizes non-negative for areas under 2 or 3 px.
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f);

    // a is brighter and b darker. Both hue turns grow with x, so panels further right are tinted
    // more.
    const auto a = timesBrightness (colour, 1.35f).withRotatedHue (x / 15000.0f);
    const auto b = timesBrightness (colour, 0.75f).withRotatedHue ((x + w) / 15000.0f);

    // Two 1.5 px strokes, one inset 1.5 px and one 0.75 px, use radial gradients with swapped
    // colours centred at (0.2w, 0.2h). Together they overlap into a two-tone rim.
    g.setGradientFill (juce::ColourGradient (a, 0.2f * w, 0.2f * h, b, 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 4.0f, 1.5f);

    g.setGradientFill (juce::ColourGradient (b, 0.2f * w, 0.2f * h, a, 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (x + 0.75f, y + 0.75f, juce::jmax (w - 1.5f, 0.0f), juce::jmax (h - 1.5f, 0.0f), 4.0f, 1.5f);
}

void drawChartMarker (juce::Graphics& g, juce::Component& c, float x, float y)
{
    const int w = c.getWidth();
    const int h = c.getHeight();
    if (w < 10 || h < 10)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    // Clipping 1 px inward keeps the marker off the frame.
    g.reduceClipRegion (1, 1, w - 2, h - 2);

    const auto accent = c.findColour (StyleSheet::accentColourId);
    // x runs left to right and y runs upwards, both in 0..1: (0.5, 0.25) centres the 10 px dot at
    // mid-width, three quarters of the way down.
    const auto marker = juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ (float) w * x, (float) h - (float) h * y });
    g.setColour (accent.withAlpha ((juce::uint8) 0x99));
    g.fillEllipse (marker);
    g.setColour (accent);
    g.drawEllipse (marker, 1.3f);
}

void drawFocusFrame (juce::Graphics& g, juce::Component& c)
{
    const int w = c.getWidth();
    const int h = c.getHeight();
    if (w < 8 || h < 8)
        return;

    const auto midtone = c.findColour (StyleSheet::midtoneColourId);
    auto a = timesBrightness (midtone, 0.5f);
    auto b = midtone.withRotatedHue ((float) w / 15000.0f);

    // Any pointer over c or one of its descendants brightens the frame; a touch source counts only
    // while dragging. One match is enough.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        if (under != nullptr && (under == &c || c.isParentOf (under)) && (source.isDragging() || ! source.isTouch()))
        {
            a = timesBrightness (a, 1.2f);
            b = timesBrightness (b, 1.25f);
            break;
        }
    }

    // Keyboard focus on c or any child brightens the frame further, on top of any hover
    // brightening.
    if (c.hasKeyboardFocus (true))
    {
        b = timesBrightness (b, 1.5f);
        a = timesBrightness (a, 1.4f);
    }

    // A radial gradient runs from the top-left corner and reaches b at (w, 2h/3). The rectangle
    // sits on half-pixel coordinates, so its 1 px line falls on pixel centres.
    g.setGradientFill (juce::ColourGradient (a, 0.0f, 0.0f, b, (float) w, (float) h * 2.0f / 3.0f, true));
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f), 1.0f);
}
