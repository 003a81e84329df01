/*
 * Keeps a compressor's level history in a cached image that scrolls left. The 40 ms timer only
 * repaints, and each paint calls addSegment, which reads the detector's channel-0 input, gain and
 * output FIFOs into three rings at ringPosition, shifts the image left by the number of new points
 * and draws just that new strip on the right. resized rescales the image and sizes the rings to
 * one point per column. While the pointer hovers or drags, valueAt reads the rings back for the
 * readouts.
 */
#include "ui/editor/HistoryGraph.h"

#include "modules/compressor/CompressorProcessor.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

namespace history_graph_drawing
{
    // The rings hold this many zeros before the first resize, the same as ringLength's default.
    constexpr int startRingLength = 500;
    // addSegment waits until the input FIFO holds at least this many points, so strips are drawn
    // in batches.
    constexpr int minimumNewPoints = 10;

    // The five stops of the background gradient (0, t - 0.05, t, t + 0.05, 1) in other colours.
    juce::ColourGradient retoned (const juce::ColourGradient& shape, const juce::Colour (&colours)[5])
    {
        auto g = shape;
        // Only as many stops as both the gradient and the array have are recoloured; their
        // positions stay.
        for (int i = 0; i < juce::jmin (5, g.getNumColours()); ++i)
            g.setColour (i, colours[i]);
        return g;
    }

    juce::Path traceFrom (float W, int n, float last, const juce::Array<float>& ring, int position, int length,
                          std::initializer_list<float> anchors, float& newLast)
    {
        juce::Path p;
        // Each anchor starts an empty sub-path at the right edge, which widens the path's bounds
        // to that y, so the later scale-to-fit maps a fixed range (such as 0 to 100) and not just
        // the span of the new points.
        for (auto y : anchors)
            p.startNewSubPath (W, y);
        // Starts at the previous strip's last value one column further left, so the new strip
        // joins the old picture.
        p.startNewSubPath (W - (float) n - 1.0f, last);
        newLast = last;
        for (int i = 0; i < n; ++i)
        {
            // The n points ending just before `position`, which has already advanced: length 500,
            // position 5, n 10 gives k = 495 ... 499, 0 ... 4.
            const int k = (position + i + length - n) % length;
            // Negated so that a value nearer 0 dB lies higher once drawn.
            newLast = -ring.getUnchecked (k);
            p.lineTo ((float) (int) (W - (float) n + (float) i), newLast);
        }
        return p;
    }

    juce::Path closedToBottom (const juce::Path& trace, float H)
    {
        auto area = trace;
        const auto b = trace.getBounds();
        // Uses the bounds, which the anchors widen, to close the area down to the bottom edge.
        area.lineTo (b.getRight(), H);
        area.lineTo (b.getX(), H);
        area.closeSubPath();
        return area;
    }
} // namespace history_graph_drawing

//==============================================================================
HistoryGraph::ZoomButton::ZoomButton (CompressorProcessor* p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
}

void HistoryGraph::ZoomButton::mouseDown (const juce::MouseEvent&)
{
    // The drag is measured from the rate at the press.
    if (processor != nullptr)
        dragStartRate = processor->historyRate.load();
}

void HistoryGraph::ZoomButton::mouseDrag (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;

    const auto offset = e.position - e.mouseDownPosition;
    const float dx = std::round (offset.x), dy = std::round (offset.y);
    // Right and up both add 10 per pixel: from 200, 30 px right and 10 px up gives 200 + 10 * (30
    // + 10) = 600, clamped to 100 ... 2000.
    processor->historyRate = juce::jlimit (100.0f, 2000.0f, dragStartRate + 10.0f * (dx - dy));
    repaint();
}

void HistoryGraph::ZoomButton::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;

    // a runs from 0 at rate 100 to 0.95 at 2000, so the square's half side d grows from 0.25 w to
    // about 0.47 w, staying centred.
    const float a = (processor->historyRate.load() - 100.0f) / 2000.0f;
    const float w = (float) getWidth();
    const float d = w * (0.25f + 0.23f * a);
    const float e = w / 2.0f - d;
    const juce::Rectangle<float> area (e, e, 2.0f * d, 2.0f * d);

    // With a StyleSheet look the style's icon is drawn; otherwise the default icon path is filled
    // in the accent colour.
    if (auto* look = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
    {
        look->getIcon (54).drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
        return;
    }

    auto plus = StyleSheet::getDefaultIconPath (54);
    if (! plus.isEmpty())
    {
        g.setColour (findColour (StyleSheet::accentColourId));
        g.fillPath (plus, plus.getTransformToScaleToFit (area, false));
    }
}

//==============================================================================
HistoryGraph::HistoryGraph (CompressorProcessor* p)
    : processor (p),
      historyImage (juce::Image::ARGB, 400, 400, true, juce::NativeImageType()),
      zoomButton (p)
{
    historyGraphics = std::make_unique<juce::Graphics> (historyImage);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    historyImage.clear (historyImage.getBounds(), findColour (StyleSheet::baseColourId));

    // The zero-filled rings let valueAt and traceFrom index safely before the first resize.
    for (auto* ring : { &inputRing, &outputRing, &reductionRing })
        ring->insertMultiple (0, 0.0f, history_graph_drawing::startRingLength);
    ringLength = history_graph_drawing::startRingLength;

    addAndMakeVisible (zoomButton);
    setOpaque (true);
    startTimer (40);
}

HistoryGraph::~HistoryGraph()
{
    stopTimer();
    historyGraphics.reset();
}

void HistoryGraph::resized()
{
    const int w = getWidth(), h = getHeight();
    // Below 30 px the image and rings keep their old size.
    if (w < 30 || h < 30)
        return;

    // The old picture is stretched to the new size; the context is dropped first and rebuilt so
    // that it draws into the new image.
    if (historyImage.getWidth() != w || historyImage.getHeight() != h)
    {
        historyGraphics.reset();
        historyImage = historyImage.rescaled (w, h);
        historyGraphics = std::make_unique<juce::Graphics> (historyImage);
    }

    ringLength = w;
    // Each ring is cut or zero-padded to the width, and the write position wraps to 0 if it now
    // lies past the end.
    for (auto* ring : { &inputRing, &outputRing, &reductionRing })
    {
        if (ring->size() > w)
            ring->removeRange (w, ring->size() - w);
        else
            ring->insertMultiple (ring->size(), 0.0f, w - ring->size());
    }
    if (ringPosition >= ringLength)
        ringPosition = 0;

    zoomButton.setBounds (w - 25, 3, 22, 22);
}

void HistoryGraph::mouseDrag (const juce::MouseEvent& e)
{
    // A background control: no gesture, and a press alone changes nothing.
    if (processor == nullptr || getHeight() <= 0)
        return;

    // Leaving the bounds during a drag hides the readouts.
    hoverX = getLocalBounds().contains (e.getPosition()) ? e.x : -1; // the readouts follow a drag too
    // Top of the graph gives 1, bottom 0: at height 200, y 50 gives 0.75.
    processor->params[CompressorProcessor::thresholdIndex]->setValueQuantised (1.0f - (float) e.y / (float) getHeight(), true, 0.0);
}

void HistoryGraph::mouseMove (const juce::MouseEvent& e)
{
    hoverX = e.x;
    repaint();
}

void HistoryGraph::mouseEnter (const juce::MouseEvent& e)
{
    hoverX = e.x;
    repaint();
}

void HistoryGraph::mouseExit (const juce::MouseEvent&)
{
    hoverX = -1;
    repaint();
}

int HistoryGraph::levelReadoutY (float db, int h) noexcept
{
    // 0 ... -100 dB maps from 0.833 h down to 0.333 h, the band addSegment fits the level traces
    // into while they stay within their anchors: -50 dB at h 300 gives 175.
    return (int) ((0.8333f - 0.5f * juce::jlimit (0.0f, 1.0f, (db + 100.0f) / 100.0f)) * (float) h);
}

int HistoryGraph::gainReadoutY (float db, int h) noexcept
{
    // 0 ... -60 dB maps from 4 px down to 0.5 h + 4: -30 dB at h 300 gives 79.
    return (int) ((0.5f - 0.5f * juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f)) * (float) h) + 4;
}

bool HistoryGraph::addSegment()
{
    using namespace history_graph_drawing;

    auto& detector = processor->detector;
    // Only the input FIFO is checked here; the three are then read to the same count.
    if (detector.inputHistory[0].getNumReady() < minimumNewPoints)
        return false;

    // The three are written together; read each to the same point, so that points arriving
    // between the reads do not shift one trace against the others.
    const int available = juce::jmin (detector.inputHistory[0].getNumReady(), detector.gainHistory[0].getNumReady(),
                                      detector.outputHistory[0].getNumReady());
    const int nIn = detector.inputHistory[0].readIntoRing (inputRing, ringPosition, available);
    const int nGain = detector.gainHistory[0].readIntoRing (reductionRing, ringPosition, available);
    const int nOut = detector.outputHistory[0].readIntoRing (outputRing, ringPosition, available);
    const int n = juce::jmin (nIn, nGain, nOut);
    if (n <= 0)
        return false;
    // Advances past the points just written, wrapping at the ring's end.
    ringPosition = (ringPosition + n) % ringLength;

    const int W = historyImage.getWidth(), H = historyImage.getHeight();
    const int w = getWidth(), h = getHeight();
    const float Wf = (float) W, Hf = (float) H;

    // Moves the older picture n columns left; when n covers the whole width, nothing is moved.
    if (n < W)
        historyImage.moveImageSection (0, 0, n, 0, W - n, H);

    const int mode = processor->compressorMode.load();
    // Modes 1 and 3 get a gain trace anchored at ±40 dB, the others 0 ... 60.
    const bool upward = mode == 1 || mode == 3;

    auto input = traceFrom (Wf, n, lastInput, inputRing, ringPosition, ringLength, { 0.0f, 100.0f }, lastInput);
    auto reduction = upward ? traceFrom (Wf, n, lastReduction, reductionRing, ringPosition, ringLength, { 0.0f, 40.0f, -40.0f }, lastReduction)
                            : traceFrom (Wf, n, lastReduction, reductionRing, ringPosition, ringLength, { 0.0f, 60.0f }, lastReduction);
    auto output = traceFrom (Wf, n, lastOutput, outputRing, ringPosition, ringLength, { 0.0f, 100.0f }, lastOutput);

    const float left = Wf - (float) n - 1.0f;
    // Both level traces take the input's transform so they share one scale, which the input's
    // anchors fix.
    const auto levelFit = input.getTransformToScaleToFit ({ left, Hf / 3.0f, (float) n + 1.0f, Hf / 2.0f }, false);
    input.applyTransform (levelFit);
    output.applyTransform (levelFit);
    reduction.applyTransform (reduction.getTransformToScaleToFit ({ left, 4.0f, (float) n + 1.0f, Hf / 2.0f - 4.0f }, false));

    const auto inputArea = closedToBottom (input, Hf);
    const auto outputArea = closedToBottom (output, Hf);

    // The threshold's place on the level scale, as a share of the height.
    const auto fitted = input.getBounds();
    const float yMin = fitted.getY(), yMax = fitted.getBottom();
    const float T = processor->params[CompressorProcessor::thresholdIndex]->getPlainValue();
    // T's place as a share of the height: fitted top 100, bottom 250, h 300 and T -40 dB give 250
    // - 60 / 120 * 150 = 175, so t ≈ 0.58.
    const float t = (yMax - (T + 100.0f) / 120.0f * (yMax - yMin)) / (float) juce::jmax (1, h);

    const auto c0 = findColour (StyleSheet::shadeColourId).interpolatedWith (juce::Colours::black, 0.5f);
    const auto m = findColour (StyleSheet::midtoneColourId);
    const auto stop = [] (float x) { return (double) juce::jlimit (0.0f, 1.0f, x); };

    // Top to bottom, with a dark stop at t between two lighter stops 0.05 either side.
    juce::ColourGradient background (c0, 0.0f, 0.0f, m, 0.0f, (float) h, false);
    background.addColour (stop (t - 0.05f), c0.interpolatedWith (m, t - 0.2f));
    background.addColour (stop (t), m.withMultipliedBrightness (0.2f).withRotatedHue (-0.1f));
    background.addColour (stop (t + 0.05f), c0.interpolatedWith (m, t + 0.2f));

    auto& ig = *historyGraphics;
    // Only the new strip on the right gets the background; the rest keeps the moved picture.
    const int strip = juce::jmin (w, n);
    ig.setGradientFill (background);
    ig.fillRect (w - strip, 0, strip, h);

    const auto c = findColour (StyleSheet::textColourId).withRotatedHue (0.066f);
    const auto mShade = m.withRotatedHue (-0.07f);
    const juce::Colour inputColours[5] = { timesBrightness (mShade, 0.6f), timesBrightness (mShade, 0.6f), timesBrightness (mShade, 0.66f),
                                           timesBrightness (mShade, 0.5f), timesBrightness (mShade, 0.5f) };
    ig.setGradientFill (retoned (background, inputColours));
    ig.fillPath (inputArea);
    ig.setColour (c.withBrightness (0.4f).withRotatedHue (-0.07f));
    ig.strokePath (input, juce::PathStrokeType (0.7f, juce::PathStrokeType::curved));

    const juce::Colour outputBase[5] = { c.interpolatedWith (juce::Colours::white, 0.75f), timesBrightness (c, 1.1f), timesBrightness (c, 0.9f), m, m };
    const float downAlphas[5] = { outputBase[0].getFloatAlpha(), 178.0f / 255.0f, 128.0f / 255.0f, 178.0f / 255.0f, 178.0f / 255.0f };
    const float upAlphas[5] = { 0.6f, 0.5f, 0.3f, 0.4f, 0.4f };
    juce::Colour outputColours[5];
    // Upward modes use fainter output fills than the downward alphas.
    for (int i = 0; i < 5; ++i)
        outputColours[i] = outputBase[i].withAlpha (upward ? upAlphas[i] : downAlphas[i]);
    ig.setGradientFill (retoned (background, outputColours));
    ig.fillPath (outputArea);
    ig.setColour (c.withBrightness (0.8f));
    ig.strokePath (output, juce::PathStrokeType (0.7f, juce::PathStrokeType::curved));

    ig.setColour (findColour (StyleSheet::accentColourId));
    ig.strokePath (reduction, juce::PathStrokeType (0.7f, juce::PathStrokeType::curved)); // no mitre spikes into the older picture
    return true;
}

float HistoryGraph::valueAt (int trace, int x) const
{
    if (ringLength <= 0)
        return 0.0f;
    // The rightmost column maps to the newest point, ringPosition - 1: width 500, position 5, x
    // 499 gives k 4. The outer modulo keeps k non-negative.
    const int k = ((x + ringPosition + ringLength - getWidth()) % ringLength + ringLength) % ringLength;
    const auto& ring = trace == 0 ? inputRing : trace == 1 ? outputRing : reductionRing;
    return ring[k];
}

void HistoryGraph::drawReadouts (juce::Graphics& g, int mx)
{
    const int h = getHeight();
    const auto readout = [&] (float value, int y) {
        g.fillEllipse ((float) mx - 2.0f, (float) y - 2.0f, 4.0f, 4.0f);
        g.drawText (juce::String (value, 1), mx + 3, y, 40, 20, juce::Justification::centredLeft, true);
    };

    g.setColour (findColour (StyleSheet::textColourId));
    // Input and output share the level scale and the text colour; the gain change uses its own
    // scale and the accent colour.
    for (int trace : { 0, 1 })
    {
        const float v = valueAt (trace, mx);
        readout (v, levelReadoutY (v, h));
    }

    g.setColour (findColour (StyleSheet::accentColourId));
    const float gain = valueAt (2, mx);
    readout (gain, gainReadoutY (gain, h));
}

void HistoryGraph::paint (juce::Graphics& g)
{
    // New points are read and drawn only when a paint happens, so the FIFOs drain at the paint
    // rate.
    if (processor != nullptr && ringLength > 0)
        addSegment();

    g.drawImageAt (historyImage, 0, 0);

    if (hoverX >= 0 && hoverX < getWidth() && ringLength > 0)
        drawReadouts (g, hoverX);
}
