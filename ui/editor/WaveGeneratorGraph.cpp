/*
 * Draws a scrolling oscillator scope into an off-screen image, and hosts the waveform selector and
 * an XY pad. A 50 ms timer repaints while the graph is showing. Each paint drains new samples from
 * the oscillator's scope FIFO into a 512-sample local ring, shifts the image left, draws only the
 * new strip, then stretches the image over the component. Mouse enter and exit fade the selector,
 * presses drive the pad's parameters, and a change on the selector sets the oscillator's waveform.
 */
#include "ui/editor/WaveGeneratorGraph.h"

#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "modules/wavegen/BlepOscillator.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
    constexpr int ringSize = 512;
}

WaveGeneratorGraph::WaveGeneratorGraph (BlepOscillator* oscillator)
    : source (oscillator),
      scopeImage (juce::Image::RGB, 400, 20, true, juce::NativeImageType()),
      sharedData (getSharedData())
{
    // The ring starts as 512 zeros, so indexed reads stay in range before any samples arrive.
    scopeRing.insertMultiple (0, 0.0f, ringSize);

    addAndMakeVisible (waveBox);
    waveBox.addChangeListener (this);
    if (source != nullptr)
        waveBox.setSelectedIndex (source->waveType.load());
    // Hidden at first; the fade in mouseEnter makes it visible.
    waveBox.setVisible (false);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setOpaque (true);
    startTimer (50);
}

WaveGeneratorGraph::~WaveGeneratorGraph()
{
    stopTimer();
    // Stops any fade still running on waveBox before the graph goes.
    animator.cancelAllAnimations (false);
    waveBox.removeChangeListener (this);
}

void WaveGeneratorGraph::timerCallback()
{
    if (isShowing())
        repaint();
}

void WaveGeneratorGraph::resized()
{
    // Sizes this small keep the old image unchanged.
    if (getWidth() < 11 || getHeight() < 11)
        return;

    // The picture is rescaled to the new size and then wiped to the shade colour, so the scope
    // restarts blank after each resize.
    scopeImage = scopeImage.rescaled (getWidth(), getHeight());
    scopeImage.clear (scopeImage.getBounds(), findColour (StyleSheet::shadeColourId));
    waveBox.setBounds (getWidth() - 42, 2, 40, 20);
}

void WaveGeneratorGraph::readScope()
{
    auto& fifo = source->scopeRing;
    // Waits until more than 10 samples are ready, so each paint draws a strip of several columns
    // rather than one.
    if (fifo.getNumReady() <= 10)
        return;

    const int n = fifo.readIntoRing (scopeRing, ringPosition);
    if (n <= 0)
        return;

    const int W = scopeImage.getWidth(), H = scopeImage.getHeight();
    const auto shade = findColour (StyleSheet::shadeColourId);

    // Only the new samples are drawn: the old picture moves left by as many columns.
    const int s = (int) ((float) n * (float) W / (float) ringSize);
    const float x0 = (float) (int) ((float) (W - s - 1));
    scopeImage.moveImageSection (0, 0, s, 0, W, H);
    scopeImage.clear ({ W - s, 0, s, H }, shade);

    // The line's brightness is the shade's plus 0.5, wrapped around 1: a shade of 0.2 gives 0.7,
    // and one of 0.8 gives 0.3.
    const auto line = juce::Colour::fromHSV (shade.getHue(), shade.getSaturation(),
                                             std::fmod (shade.getBrightness() + 0.5f, 1.0f), shade.getFloatAlpha());
    const auto fill = juce::Colour::fromHSV (shade.getHue(), shade.getSaturation(),
                                             juce::jmin (1.0f, shade.getBrightness() + 0.2f), shade.getFloatAlpha());

    const float h = (float) H;
    juce::Path linePath, area;
    linePath.startNewSubPath (x0, lastY);
    // The area starts and ends on the centre line, so its fill spans from the trace to mid-height.
    area.startNewSubPath (x0, h * 0.5f);
    area.lineTo (x0, lastY);

    const float scale = yParam != nullptr ? yParam->getNormalisedValue() : 1.0f;
    float x = x0, y = lastY;
    for (int k = 0; k < n; ++k)
    {
        // A sample of 1 with scale 1 gives v = 0.5 and y = h/4, while 0 lies at h/2. A lower
        // yParam shrinks the trace toward the centre.
        const float v = 0.5f * scopeRing.getUnchecked ((k + ringPosition) % ringSize) * scale;
        x = (float) (int) ((float) k / (float) n * (float) s + x0);
        y = (1.0f - (v + 1.0f) * 0.5f) * h;
        linePath.lineTo (x, y);
        area.lineTo (x, y);
    }
    area.lineTo (x + 1.0f, y);
    area.lineTo (x + 1.0f, h * 0.5f);
    // The next strip's path starts where this one ended, so strips join without a gap.
    lastY = y;

    juce::Graphics ig (scopeImage);
    juce::ColourGradient gradient (fill, 0.0f, 0.1f * h, fill, 0.0f, 0.9f * h, false);
    // The fill is strongest near the top and bottom and fades to the shade colour between 45% and
    // 55% of the height.
    gradient.addColour (0.45, shade);
    gradient.addColour (0.55, shade);
    ig.setGradientFill (gradient);
    ig.fillPath (area);
    ig.setColour (line);
    ig.strokePath (linePath, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::square));

    // Advances past the samples just drawn, modulo 512.
    ringPosition = (ringPosition + n) % ringSize;
}

void WaveGeneratorGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();

    if (source == nullptr)
    {
        g.fillAll (findColour (StyleSheet::shadeColourId));
    }
    else
    {
        readScope();
        g.drawImage (scopeImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // The marker is drawn only when both pad parameters are set.
    if (isPad())
        drawChartMarker (g, *this, xParam->getNormalisedValue(), yParam->getNormalisedValue());

    StyleSheet::paintHighlight (g, *this);
    // Transparent black makes drawBevelFrame use the midtone colour.
    drawBevelFrame (g, *this, juce::Colours::transparentBlack);
}

void WaveGeneratorGraph::mouseEnter (const juce::MouseEvent&)
{
    waveBox.toFront (false);
    animator.fadeIn (&waveBox, enterFadeMs);
}

void WaveGeneratorGraph::mouseExit (const juce::MouseEvent&)
{
    // Moving onto the selector, which is a child, sends the graph an exit. isMouseOver(true)
    // counts children, so the selector stays visible.
    if (isMouseOver (true))
        return;
    animator.fadeOut (&waveBox, exitFadeMs);
}

void WaveGeneratorGraph::mouseDown (const juce::MouseEvent& e)
{
    pad.press (xParam, yParam, e.position, getLocalBounds());
    if (fadeWithMouse)
        animator.fadeOut (&waveBox, pressFadeMs);
}

void WaveGeneratorGraph::mouseDrag (const juce::MouseEvent& e)
{
    XYPadGestures::drag (xParam, yParam, e.position, getLocalBounds());
}

void WaveGeneratorGraph::mouseUp (const juce::MouseEvent&)
{
    if (fadeWithMouse)
        animator.fadeIn (&waveBox, pressFadeMs);
    pad.release();
}

void WaveGeneratorGraph::changeListenerCallback (juce::ChangeBroadcaster* broadcaster)
{
    // Acts only on the selector's broadcasts, and only when an oscillator is attached.
    if (broadcaster == &waveBox && source != nullptr)
        source->setWaveType (waveBox.selectedIndex);
}
