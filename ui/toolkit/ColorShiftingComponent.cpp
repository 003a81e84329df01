#include "ui/toolkit/ColorShiftingComponent.h"

#include "ui/toolkit/StyleSheet.h"

void ColorShiftingComponent::setShiftParameters (float hueOffset, float saturationFactorToUse)
{
    baseHueOffset = hueOffset;
    saturationFactor = saturationFactorToUse;
}

juce::Colour ColorShiftingComponent::shiftColour (juce::Colour c, float extraHue, float amount) const
{
    c = c.withRotatedHue ((extraHue + hueShift) * amount);
    c = c.withSaturation (juce::jmin (c.getSaturation() * amount * saturationFactor, 1.0f));
    return c.withBrightness (juce::jmin (c.getBrightness() * brightnessFactor, 1.0f));
}

void ColorShiftingComponent::updateShiftedColours()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const auto screenBounds = getScreenBounds();
    const auto centre = screenBounds.getPosition() + juce::Point<int> (getWidth() / 2, getHeight() / 2);

    hueShift = baseHueOffset;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds))
    {
        const auto area = display->userArea;
        const auto displayCentre = juce::Point<int> (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
        if (area.getWidth() > 0)
            hueShift = (float) std::hypot ((double) (centre.x - displayCentre.x), (double) (centre.y - displayCentre.y)) * 0.15f / (float) area.getWidth() + baseHueOffset;
    }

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

    for (const int id : shiftedIds)
        setColour (id, shiftColour (parent->findColour (id)));
}

void fillGradientPanel (juce::Graphics& g, juce::Component& c)
{
    const float w = (float) c.getWidth();
    const float h = (float) c.getHeight();
    const float k = w / 15000.0f;

    const auto panel = c.findColour (StyleSheet::panelColourId);
    const auto contrast = c.findColour (StyleSheet::panelContrastColourId);

    g.setGradientFill (juce::ColourGradient (panel, 0.0f, 0.0f, panel.withMultipliedBrightness (0.75f).withRotatedHue (k), w, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setGradientFill (juce::ColourGradient (contrast, 0.0f, 0.0f, contrast.withRotatedHue (k), w, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
}
