/*
 * Builds a small colour panel from four sliders. The constructor seeds them from the given colour
 * and from the look's current gap between panel and base saturation. After that, every slider
 * change or drag inside the panel works out a fully saturated seed colour from hue and brightness,
 * gives it with saturation and contrast to the StyleSheet look, and makes the whole top-level
 * window pick up the new colours. A timer asks qv::focusedComponent for the focus holder, and the
 * panel removes and deletes itself once the focus is outside it.
 */
#include "ui/editor/ColorShifter.h"

#include "ui/toolkit/StyleSheet.h"

namespace color_shifter
{
    juce::Component* frameworkFocus()
    {
        return juce::Component::getCurrentlyFocusedComponent();
    }

    // Null until qv::setFocusReader installs one; while null, qv::focusedComponent falls back to
    // the framework's focus.
    qv::FocusReader focusReader = nullptr;

    void setUpSlider (juce::Slider& slider, double lo, double hi)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (lo, hi);
    }
} // namespace color_shifter

juce::Component* qv::focusedComponent()
{
    // Tests can swap the reader here, since a window without a display never takes the focus.
    return color_shifter::focusReader != nullptr ? color_shifter::focusReader() : color_shifter::frameworkFocus();
}

void qv::setFocusReader (FocusReader reader)
{
    color_shifter::focusReader = reader;
}

//==================================================================================================
ColorShifter::ColorShifter (juce::Colour current)
{
    using color_shifter::setUpSlider;

    setUpSlider (hueSlider, 0.0, 1.0);
    setUpSlider (contrastSlider, 0.0, 0.25);
    setUpSlider (saturationSlider, 0.0, 0.33);
    setUpSlider (brightnessSlider, 0.05, 0.65);
    // With its midpoint at 0.25, the lower 0.05–0.25 stretch takes half of the 0.05–0.65 track.
    brightnessSlider.setSkewFactorFromMidPoint (0.25);

    // The scheme's contrast is not shown: it is carried over as the palette holds it.
    const auto& look = getLookAndFeel();
    // A palette whose base is more saturated than its panel gives a negative difference, which the
    // clamp below turns into 0.
    const float contrast = look.findColour (StyleSheet::panelColourId).getSaturation()
                         - look.findColour (StyleSheet::baseColourId).getSaturation();

    hueSlider.setValue (current.getHue(), juce::dontSendNotification);
    contrastSlider.setValue (juce::jlimit (0.0f, 0.25f, contrast), juce::dontSendNotification);
    saturationSlider.setValue (juce::jlimit (0.0f, 0.33f, current.getSaturation()), juce::dontSendNotification);
    brightnessSlider.setValue (current.getBrightness(), juce::dontSendNotification);
    // Saturation is left out of the seed at full value; it reaches the palette only as the
    // separate scheme argument.
    seedColour = juce::Colour::fromHSV ((float) hueSlider.getValue(), 1.0f, (float) brightnessSlider.getValue(), 1.0f);

    for (auto* slider : { &hueSlider, &saturationSlider, &brightnessSlider })
        addAndMakeVisible (*slider);
    // The contrast slider stays hidden but keeps its listener, so its value still goes to
    // setColourScheme.
    addChildComponent (contrastSlider);
    for (auto* slider : { &hueSlider, &contrastSlider, &saturationSlider, &brightnessSlider })
        slider->addListener (this);

    setWantsKeyboardFocus (true); // clicks on the sliders keep the focus here
    // Listening to nested children means a drag on any slider also arrives at mouseDrag.
    addMouseListener (this, true);
    startTimer (focusCheckMs);
}

ColorShifter::~ColorShifter()
{
    stopTimer();
    removeMouseListener (this);
    for (auto* slider : { &hueSlider, &contrastSlider, &saturationSlider, &brightnessSlider })
        slider->removeListener (this);
}

void ColorShifter::applySliders()
{
    seedColour = juce::Colour::fromHSV ((float) hueSlider.getValue(), 1.0f, (float) brightnessSlider.getValue(), 1.0f);
    repaint();

    // With a look that is not a StyleSheet, only the seed colour and this panel's repaint change.
    if (auto* look = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        look->setColourScheme (seedColour, (float) saturationSlider.getValue(), (float) contrastSlider.getValue());

    // A look-and-feel change sent from the top level makes every component in the window re-read
    // its colours.
    getTopLevelComponent()->sendLookAndFeelChange();
}

void ColorShifter::sliderValueChanged (juce::Slider*)
{
    applySliders();
}

void ColorShifter::mouseDrag (const juce::MouseEvent&)
{
    applySliders();
}

void ColorShifter::timerCallback()
{
    auto* focused = qv::focusedComponent();
    // With no focused component, neither test holds and the panel goes.
    if (focused == this || isParentOf (focused))
        return;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // This must be the last statement, because no member may be touched after the delete.
    delete this;
}

void ColorShifter::resized()
{
    const int w = getWidth(), h = getHeight();
    // For example, h = 68 gives rows 20 tall at y = 4, 24 and 44, with 4 px margins.
    const int a = (h - 8) / 3;
    hueSlider.setBounds (4, 4, w - 8, a);
    saturationSlider.setBounds (4, a + 4, w - 8, a);
    brightnessSlider.setBounds (4, 2 * a + 4, w - 8, a);
    contrastSlider.setVisible (false);
    repaint();
}

void ColorShifter::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::panelColourId));

    // The hue strip under the hue slider.
    const auto hue = hueSlider.getBounds();
    const juce::Colour red (0xffff0000);
    // The gradient starts and ends in red, with nine stops rotating the hue in tenths, so it
    // covers the whole hue circle; the strip is 4 px tall, 14 px above the slider's bottom.
    juce::ColourGradient strip (red, 0.0f, 0.0f, red, (float) getWidth(), 0.0f, false);
    for (int i = 1; i <= 9; ++i)
        strip.addColour (i / 10.0, red.withRotatedHue ((float) i / 10.0f));
    g.setGradientFill (strip);
    g.fillRect (hue.getX() + 10, hue.getBottom() - 14, hue.getWidth() - 20, 4);

    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    const std::pair<juce::Slider*, const char*> labels[] = { { &hueSlider, "Color" },
                                                            { &saturationSlider, "Saturation" },
                                                            { &brightnessSlider, "Brightness" } };
    // Each label sits in a 12 px band at the top of its slider.
    for (const auto& [slider, text] : labels)
        g.drawText (text, slider->getX(), slider->getY() + 2, slider->getWidth(), 12, juce::Justification::centred, true);

    drawFocusFrame (g, *this);
}
