/*
 * Two displays of an FFTProcessor's spectrum, each polled by a 50 ms timer that does nothing while
 * the component is hidden. FFTGraphView draws the mel spectrum as a filled and stroked trace into
 * a persistent image. That image fades, drifts up and right, and loses its colour when no audio
 * block has arrived recently, so older frames trail behind the current one. FFTHistogram writes
 * the linear spectrum as one row of coloured pixels at the bottom of its image and moves the image
 * up a row on each paint, which gives a scrolling spectrogram. Both step the shared activity fade,
 * whose level sets the trace's opacity in FFTGraphView.
 */
#include "ui/editor/FFTGraphView.h"

#include "modules/analyser/FFTProcessor.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

namespace
{
    const juce::Colour purple (0xff800080);

    // The activity fade both views share: a block within the last 100 ms counts as audio.
    void stepActivity (const FFTProcessor& analyser, bool& active, float& level, float maxLevel)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The unsigned millisecond difference is read as signed, so a counter wrap still gives a
        // small number, and a time ahead of now reads as negative and counts as recent.
        if ((juce::int32) (now - analyser.lastProcessTime.load()) <= 100)
        {
            active = true;
            // The level rises by 10 per tick and falls by 5: with a maxLevel of 50 and the 50 ms
            // timers, full strength takes 250 ms and fading out takes 500 ms.
            if (level < maxLevel)
                level += 10.0f;
            level = juce::jlimit (0.0f, maxLevel, level);
        }
        else
        {
            active = false;
            if (level > 0.0f)
                level = juce::jlimit (0.0f, maxLevel, level - 5.0f);
        }
    }
} // namespace

//==================================================================================================
FFTGraphView::FFTGraphView (FFTProcessor& analyser)
    : image (juce::Image::ARGB, 500, 300, true, juce::NativeImageType()),
      imageGraphics (std::make_unique<juce::Graphics> (image)),
      processor (&analyser)
{
    // Every tick reads through processor, so the analyser has to outlive the view.
    startTimer (50);
    // The view is only visual: clicks and keyboard focus pass through it.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setSize (300, 300);
}

FFTGraphView::~FFTGraphView()
{
    stopTimer();
}

int FFTGraphView::pointsForWidth (int width) noexcept
{
    // Trace resolution by component width: 300 px gives 128 points, 500 px gives 256, and 800 px
    // gives 512.
    return width <= 300 ? 128 : (width <= 640 ? 256 : 512);
}

void FFTGraphView::timerCallback()
{
    // While the view is hidden, the activity level stays frozen and nothing repaints.
    if (! isShowing())
        return;
    updateActivity();
    repaint();
}

void FFTGraphView::updateActivity()
{
    stepActivity (*processor, active, level, maxLevel);
}

void FFTGraphView::updatePath()
{
    const float W = (float) image.getWidth(), H = (float) image.getHeight();
    // An image this small keeps the previous path.
    if (image.getWidth() < 20 || image.getHeight() < 20)
        return;

    // The point count follows the component's width, while the scaling below uses the image's
    // size.
    const int points = pointsForWidth (getWidth());
    const float* values = processor->getMelSpectrum (points);

    // The lone first point only fixes the bounds to include the top edge.
    spectrumPath.clear();
    spectrumPath.startNewSubPath (0.0f, 0.0f);
    spectrumPath.startNewSubPath (0.0f, H);

    // With no signal, the path holds only the two anchor points, so nothing visible is drawn.
    if (! processor->signalPresent.load())
        return;

    float largest = 0.0f;
    for (int i = 0; i < points; ++i)
    {
        // Four decades of log10 values span the height.
        spectrumPath.lineTo ((float) i, (1.0f - values[i] * 0.25f) * H);
        largest = juce::jmax (largest, values[i]);
    }
    // This closing point at the bottom right lets the fill enclose the area under the trace.
    spectrumPath.lineTo ((float) points, H);

    const auto bounds = spectrumPath.getBounds();
    // Stretches bins 0 ... points and the bounds' height onto the image; at 256 points on a 500 px
    // image, each bin is about 1.95 px wide. When no value is above 0, the path stays in bin
    // units.
    if (largest > 0.0f && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        spectrumPath.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                         .scaled (W / bounds.getWidth(), H / bounds.getHeight()));
}

void FFTGraphView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // A small view does nothing: no fade, no drift and no drawing.
    if (w < 50 || h < 50)
        return;

    updatePath();
    // The fade comes first, so the new trace is drawn at full strength over the dimmer older ones.
    image.multiplyAllAlphas (fadeFactor);

    // The trace's strength comes from the activity fade: the fill uses an eighth of it and the
    // stroke all of it, both with the gradient set in resized.
    const float a = level / maxLevel;
    if (a > 0.0f)
    {
        imageGraphics->setOpacity (a * 0.125f);
        imageGraphics->fillPath (spectrumPath);
        imageGraphics->setOpacity (a);
        imageGraphics->strokePath (spectrumPath, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // Desaturates the whole image, old frames included, while audio is absent; each paint then
    // shifts the image max(2, w / 200) px right and max(2, h / 100) + 1 px up, which is 3 and 5 px
    // at 600 x 400.
    if (! active)
        image.desaturate();

    // Older frames drift up and to the right; what leaves the image is lost.
    image.moveImageSection (juce::jmax (2, w / 200), -(juce::jmax (2, h / 100) + 1), 0, 0, image.getWidth(), image.getHeight());

    // Drawn with a 2 px inset and stretched, because the image may not match the component's size.
    g.drawImage (image, juce::Rectangle<float> (2.0f, 2.0f, (float) (w - 4), (float) (h - 4)), juce::RectanglePlacement::stretchToFit);
}

void FFTGraphView::resized()
{
    // Only sizes above 20 px get a new image; otherwise the old image and its Graphics stay.
    if (getWidth() > 20 && getHeight() > 20)
    {
        imageGraphics.reset(); // draws into the old pixels: goes first
        image = image.rescaled (getWidth(), getHeight());
        imageGraphics = std::make_unique<juce::Graphics> (image);
    }

    // The trace's colour follows the scheme: its brightness is the shade's turned by 0.6.
    const auto shade = findColour (StyleSheet::shadeColourId);
    // The hue of purple at saturation 0.7.
    const auto base = juce::Colour::fromHSV (purple.getHue(), 0.7f, purple.getBrightness(), 1.0f);
    // A shade brightness of 0.1 gives 0.2 + 0.8 × 0.7 = 0.76, and 0.5 gives 0.28; the 0.2 floor
    // keeps the trace from going black.
    const auto spectrumColour = juce::Colour::fromHSV (base.getHue(), base.getSaturation(),
                                                       0.2f + 0.8f * std::fmod (shade.getBrightness() + 0.6f, 1.0f),
                                                       base.getFloatAlpha());

    // Runs horizontally across the image: transparent at the left, the hue turned by 0.95 at the
    // right, and stops in between turned by their own position.
    gradient = juce::ColourGradient (spectrumColour.withAlpha ((juce::uint8) 0), 0.0f, 0.0f,
                                     spectrumColour.withRotatedHue (0.95f), (float) image.getWidth(), 0.0f, false);
    for (const float stop : { 0.2f, 0.4f, 0.6f, 0.8f })
        gradient.addColour (stop, spectrumColour.withRotatedHue (stop));

    // Set again on every call, because a newly made Graphics starts without this fill.
    imageGraphics->setGradientFill (gradient);
}

void FFTGraphView::lookAndFeelChanged()
{
    // Colour scheme changes reuse resized to rebuild the gradient.
    resized();
}

//==================================================================================================
FFTHistogram::FFTHistogram (FFTProcessor& analyser)
    : image (juce::Image::ARGB, 300, 300, true, juce::NativeImageType()),
      processor (&analyser)
{
    startTimer (50);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setSize (300, 300);
}

FFTHistogram::~FFTHistogram()
{
    stopTimer();
}

void FFTHistogram::timerCallback()
{
    if (! isShowing())
        return;
    updateActivity();
}

void FFTHistogram::updateActivity()
{
    stepActivity (*processor, active, level, maxLevel);
    // The histogram's drawing is tied to the tick: one new row per tick while the component is
    // showing.
    drawNextLine();
    repaint();
}

void FFTHistogram::drawNextLine()
{
    if (image.getWidth() < 20 || image.getHeight() < 20)
        return;
    const float* m = processor->getLinearSpectrum();
    // getFftSize is taken as the number of values in the linear spectrum.
    drawLine (m, processor->getFftSize());
}

void FFTHistogram::drawLine (const float* m, int numBins)
{
    const int W = image.getWidth(), H = image.getHeight();
    if (W < 20 || H < 20 || m == nullptr || numBins <= 0)
        return;

    // The newest row is cleared first, so the columns skipped below stay transparent.
    image.clear ({ 0, H - 1, W, 1 });

    int previous = 0;
    for (int x = 0; x < W; ++x)
    {
        const float f = (float) x / (float) W;
        // Column to bin: with W = 600 and 256 bins, x = 300 maps to bin 128; a column that maps to
        // the previous column's bin is skipped and stays clear.
        const int k = juce::jlimit (0, numBins - 1, (int) (f * (float) numBins));
        if (k == previous)
            continue;

        // Columns that skip bins show the loudest of the skipped ones.
        float t = m[k];
        if (k != previous + 1)
        {
            // This run covers m[previous] up to m[k - 1].
            t = m[previous];
            for (int j = previous + 1; j < k; ++j)
                t = juce::jmax (t, m[j]);
        }
        previous = k;

        // The floors combine to -20 dB: values at or below 0, and anything quieter than -20 dB,
        // end up there; the cap is 60 dB.
        float dB = 20.0f * std::log10 (t);
        if (dB < -100.0f)
            dB = -100.0f;
        if (t <= 0.0f || dB < -20.0f)
            dB = -20.0f;
        dB = juce::jmin (dB, 60.0f);

        // Maps dB to a 0 ... 1 brightness: t = 1 (0 dB) gives 0.25, and t = 10 (20 dB) gives 0.5.
        const float v = (dB + 20.0f) / 80.0f;
        // A NaN in the spectrum ends the row at that column.
        if (std::isnan (v))
            return;

        // The hue turns with the column across the width, and the brightness is v.
        image.setPixelAt ((int) (f * (float) W), H - 1,
                          juce::Colour::fromHSV (purple.getHue() + f, purple.getSaturation(), v, purple.getFloatAlpha()));
    }
    repaint();
}

void FFTHistogram::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::baseColourId));
    // The scrolling happens here: each paint moves the image up one row, so the scroll speed
    // follows the number of paints, not the timer.
    image.moveImageSection (0, -1, 0, 0, image.getWidth(), image.getHeight());
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void FFTHistogram::resized()
{
    if (getWidth() > 20 && getHeight() > 20)
        image = image.rescaled (getWidth(), getHeight());
}
