#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Base of most of the program's own views: before painting, a view takes its parent's colours
// and re-tints them by where it sits on its display (more hue turn the farther from the centre,
// slightly more saturation, slightly darker), so nested panels drift in hue and darken.
class ColorShiftingComponent : public juce::Component
{
public:
    ColorShiftingComponent() = default;

    void setShiftParameters (float hueOffset, float saturationFactorToUse);

    // Hue + (extraHue + hueShift) * amount, saturation * amount * saturationFactor (at most 1),
    // brightness * brightnessFactor (at most 1); alpha kept.
    juce::Colour shiftColour (juce::Colour c, float extraHue = 0.0f, float amount = 1.0f) const;

    // Recomputes the shift from the distance to the display's centre and sets the re-tinted
    // colour ids on this component from its parent's colours (from its own look and feel when
    // it has no parent, never from its own earlier colours). Call at the start of paint.
    void updateShiftedColours();

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

    float hueShift = 0.01f;
    float saturationFactor = 1.01f;
    float brightnessFactor = 0.95f;
    float baseHueOffset = 0.02f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShiftingComponent)
};

// Shared panel painters (message thread, painting only). Colours are the component's own
// (Component::findColour), so colour shifting applies.

// A panel background over the component's whole area: a horizontal gradient of the component's
// panel colour (10001) with a 1 px outline in its panel-contrast colour (10002).
void fillGradientPanel (juce::Graphics& g, juce::Component& component);

// A bevelled frame lit from the top centre of the screen: each edge brighter the more it faces
// the light. A transparent frameColour stands for the component's mid tone (10020).
void drawBevelFrame (juce::Graphics& g, juce::Component& component, juce::Colour frameColour);

// `c` with its brightness multiplied by factor (at most 1).
juce::Colour timesBrightness (juce::Colour c, float factor);

// A rounded panel of `colour` inside `area` with a two-tone gradient rim.
void fillPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// A marker dot in the accent colour (10005) at chart coordinates 0 ... 1 (y upwards).
void drawChartMarker (juce::Graphics& g, juce::Component& component, float x, float y);

// A 1 px frame in mid-tone shades that lights up under the mouse and with keyboard focus.
void drawFocusFrame (juce::Graphics& g, juce::Component& component);
