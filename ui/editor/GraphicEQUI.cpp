#include "ui/editor/GraphicEQUI.h"

#include "core/MidiParam.h"
#include "modules/graphiceq/GraphicEQProcessor.h"
#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
    constexpr int margin = 4;
    constexpr int firstBandSlider = 2; // sliders 0 and 1 are "Mix" and "Q"
}

//==================================================================================================
GraphicEQUI::EQSlider::EQSlider (MidiParam* p)
    : QV_Slider (p)
{
}

void GraphicEQUI::EQSlider::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 10 || h < 10)
        return;

    if (getNameLabel() != nullptr)
        hideNameLabel();

    auto* p = getMidiParam();
    const float v = juce::jlimit (0.0f, 1.0f, p != nullptr ? p->getNormalisedValue() : 0.0f);
    const float top = juce::jlimit (0.0f, (float) (h - 2), (1.0f - v) * (float) h);

    // Bars turn in hue across the panel and with their gain.
    const float across = getParentComponent() != nullptr ? (float) getParentComponent()->getWidth()
                                                         : (float) DisplayArea::userAreaFor (getScreenBounds()).getWidth();
    const float barHue = across > 0.0f ? (float) getX() * 0.15f / across : 0.0f;

    const auto base = findColour (StyleSheet::panelContrastColourId);
    const auto c1 = juce::Colour::fromHSV (base.getHue(), base.getSaturation(), 0.5f + 0.5f * v, base.getFloatAlpha());
    const auto c2 = c1.withHue (c1.getHue() + 0.1f * v + barHue);
    const auto c3 = juce::Colour::fromHSV (c2.getHue(), 0.5f, c2.getBrightness(), c2.getFloatAlpha());

    const juce::Rectangle<float> bar (1.0f, top, (float) (w - 2), (float) h - top - 1.0f);
    g.setColour (c2.withAlpha ((juce::uint8) 38));
    g.fillRect (bar);
    g.setColour (c3.withAlpha ((juce::uint8) 178));
    g.drawRect (bar, 1.0f);
}

//==================================================================================================
GraphicEQUI::GraphicEQUI (GraphicEQProcessor& p)
    : processor (p)
{
    for (int i = 0; i < processor.params.size(); ++i)
    {
        auto* slider = sliders.add (new EQSlider (processor.params[i]));
        slider->style = 7;
        addAndMakeVisible (slider);
        if (slider->getNameLabel() != nullptr)
            slider->hideNameLabel();
    }

    // On top of the bars, but clicks pass through it to them and to the panel.
    spectrumView = std::make_unique<FFTGraphView> (processor.analyser);
    spectrumView->setFadeFactor (0.0f); // the newest spectrum only, no trail
    addAndMakeVisible (*spectrumView);

    removeMouseListener (this);
    addMouseListener (this, true);

    setSize (450, 150);
}

GraphicEQUI::~GraphicEQUI()
{
    sliders.clear();
    spectrumView.reset();
}

void GraphicEQUI::resized()
{
    const int W = getWidth(), H = getHeight();
    spectrumView->setBounds (margin, margin, W - 2 * margin, H - 2 * margin);

    const int bands = sliders.size() - firstBandSlider;
    if (bands <= 0)
        return;

    // "Mix" and "Q" get no bounds: they stay at zero size.
    const float slot = (float) (W - 2 * margin) / (float) bands;
    for (int j = 0; j < bands; ++j)
        sliders[j + firstBandSlider]->setBounds ((int) ((float) j * slot + (float) margin), margin, (int) slot, H - 2 * margin);
}

void GraphicEQUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    fillPanel (g, getLocalBounds().toFloat(), findColour (StyleSheet::shadeColourId));
}

void GraphicEQUI::mouseDown (const juce::MouseEvent& e)
{
    setBandFromPointer (e);
}

void GraphicEQUI::mouseDrag (const juce::MouseEvent& e)
{
    setBandFromPointer (e);
}

void GraphicEQUI::setBandFromPointer (const juce::MouseEvent& e)
{
    const int bands = sliders.size() - firstBandSlider;
    const float W = (float) getWidth(), H = (float) getHeight();
    // A panel no wider than its margins has no band area to point into.
    if (bands <= 0 || W <= (float) (2 * margin) || H <= 0.0f)
        return;

    const float x = e.getEventRelativeTo (this).position.x;
    const float index = std::trunc ((x - (float) margin) / (W - (float) (2 * margin)) * (float) bands);
    const int b = (int) juce::jlimit (0.0f, (float) (bands - 1), index);

    // y stays in the coordinates of the component that got the event (a bar starts 4 px lower).
    const float v = juce::jlimit (0.0f, 1.0f, 1.0f - e.position.y / H);

    if (auto* p = processor.params[b + firstBandSlider])
        p->setValueQuantised (v, true, 0.0);
}
