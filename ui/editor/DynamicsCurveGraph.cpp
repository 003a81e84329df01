/*
 * Draws a compressor's transfer curve and lets the pointer edit its threshold and ratio. Each
 * paint copies the processor's curve path, draws it inside an 8 px margin through drawCurvePath,
 * then refits it to the full area and closes it into a region that gets a hard-edged band. A
 * persistent trail image is faded on every paint and gets at most one dot per paint for the
 * current input/output levels, and a bar shows the first latched envelope. levelOnScale maps every
 * level onto the threshold's dB span, so the dot, the bar and the curve share one scale. A press
 * opens gestures on both parameters, drags move them, and the release closes them.
 */
#include "ui/editor/DynamicsCurveGraph.h"

#include "modules/compressor/CompressorProcessor.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

namespace curve_graph_drawing
{
    // A linear level's place on a scale from -T dB (0) to 0 dB (1); silence counts as -100 dB.
    // False when there is no scale (a threshold at 0 dB) or the result is not a number.
    bool levelOnScale (float linear, float T, float& position) noexcept
    {
        // Rejects a T that is zero, negative or NaN, and any non-finite level, before a log is
        // taken.
        if (! (T > 0.0f) || ! std::isfinite (linear))
            return false;

        const float db = linear > 0.0f ? juce::jmax (20.0f * std::log10 (linear), -100.0f) : -100.0f;
        // Example: T = 60 and linear 0.1 give -20 dB and a position of 40 / 60 = 0.667; nothing
        // clamps the result, so levels below -T land below 0 and levels above 0 dB land above 1.
        position = (db + T) / T;
        return std::isfinite (position);
    }

    // Moves and scales the path so its bounds fill (x, y, w, h); false for a path with no extent.
    bool fitPath (juce::Path& path, float x, float y, float w, float h)
    {
        const auto b = path.getBounds();
        // A flat or vertical path would make the scale below divide by zero.
        if (! (b.getWidth() > 0.0f && b.getHeight() > 0.0f))
            return false;

        // The order matters: move the bounds' corner to the origin, scale each axis to the target
        // size, then move to (x, y); a 200 x 100 path fitted to 10, 10, 400, 400 is scaled 2 x 4.
        path.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                                 .scaled (w / b.getWidth(), h / b.getHeight())
                                 .translated (x, y));
        return true;
    }
}

//==============================================================================
DynamicsCurveGraph::DynamicsCurveGraph (CompressorProcessor* p)
    : processor (p),
      trailImage (juce::Image::ARGB, 400, 400, true, juce::NativeImageType())
{
    // The Graphics draws into trailImage's pixels, so it is made after the image and is replaced
    // whenever the image is.
    trailGraphics = std::make_unique<juce::Graphics> (trailImage);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // The trail starts as a solid field of the shade colour, and paint fades it from there.
    trailImage.clear (trailImage.getBounds(), findColour (StyleSheet::shadeColourId));
    setOpaque (true);
    // Every 40 ms tick drives both the curve rebuild and the repaint through refresh.
    startTimer (40);
}

DynamicsCurveGraph::~DynamicsCurveGraph()
{
    stopTimer();
    trailGraphics.reset();
}

void DynamicsCurveGraph::refresh()
{
    // Also while the graph has no size: this is what keeps the compressor's knee current.
    if (processor != nullptr)
        processor->buildTransferCurve();
    repaint();
}

void DynamicsCurveGraph::resized()
{
    const int w = getWidth(), h = getHeight();
    // Under 30 px, or at the same size, the old image is kept; otherwise it is rescaled, so the
    // existing trail is stretched rather than lost.
    if (w < 30 || h < 30 || (trailImage.getWidth() == w && trailImage.getHeight() == h))
        return;

    // The old Graphics must go before trailImage is reassigned, because it targets the old pixels.
    trailGraphics.reset();
    trailImage = trailImage.rescaled (w, h);
    trailGraphics = std::make_unique<juce::Graphics> (trailImage);
}

void DynamicsCurveGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const int W = getWidth(), H = getHeight();
    const float width = (float) W, height = (float) H;

    // This is a copy, so the two fits below change it without touching the processor's path.
    auto curve = processor != nullptr ? processor->getTransferCurve() : juce::Path();
    // Draws the background and stroke inside an 8 px margin; the fill below uses the full area, so
    // the two are fitted separately.
    drawCurvePath (g, *this, curve);

    if (curve_graph_drawing::fitPath (curve, 0.0f, 0.0f, width, height))
    {
        // fitPath can only succeed with a non-null processor, since an empty path has no extent.
        const int mode = processor->compressorMode.load();
        // Modes 1 and 3 fill the region below the curve, closed through the bottom corners; the
        // other modes fill the region above it, closed through the top corners.
        const bool upward = mode == 1 || mode == 3;

        curve.lineTo (width, 0.0f);
        if (upward)
        {
            curve.lineTo (width, height);
            curve.lineTo (0.0f, height);
        }
        else
        {
            curve.lineTo (0.0f, 0.0f);
            curve.lineTo (0.0f, height);
        }
        curve.closeSubPath();

        const auto mid = findColour (StyleSheet::midtoneColourId);
        const float cx = (float) (W / 2), cy = (float) (H / 2);
        const float m = juce::jmin (cx, cy), M = juce::jmax (cx, cy);
        // The band runs diagonally through the centre, spanning a quarter of the shorter half-size
        // across and a quarter of the longer one down: at 600 x 400 it runs from (250, 125) to
        // (350, 275).
        juce::ColourGradient band (mid.withAlpha ((juce::uint8) 0), cx - m * 0.25f, cy - M * 0.25f,
                                   mid.withAlpha ((juce::uint8) 0), cx + m * 0.25f, cy + M * 0.25f, false);
        band.addColour (0.5, mid.withAlpha ((juce::uint8) 64));
        // Alpha reaches 64 at the middle and drops to 0 within half a percent on one side, which
        // gives a hard edge at the centre; modes 1 and 3 fade out toward the gradient's start and
        // the others toward its end.
        band.addColour (upward ? 0.505 : 0.495, mid.withAlpha ((juce::uint8) 0));
        g.setGradientFill (band);
        g.fillPath (curve);
    }

    // Fades the whole trail on each paint: after ten paints a dot keeps 0.85^10, about 20 % of its
    // alpha.
    trailImage.multiplyAllAlphas (0.85f);

    const auto accent = findColour (StyleSheet::accentColourId);
    // The negated plain threshold is the scale's span in dB: a plain value of -40 gives T = 40, so
    // both levels are placed between -40 and 0 dB.
    const float T = processor != nullptr ? -processor->params[CompressorProcessor::thresholdIndex]->getPlainValue() : 0.0f;

    // At a 0 dB threshold the scales have no extent: no dot and no bar.
    float u = 0.0f, v = 0.0f;
    if (processor != nullptr && curve_graph_drawing::levelOnScale (processor->inputLevel.load(), T, u)
        && curve_graph_drawing::levelOnScale (processor->outputLevelAfterGain.load(), T, v))
    {
        // These coordinates are in the trail image's own pixels; drawImage below stretches the
        // image to the component, which only matters when resized kept an image of another size.
        const float x = u * (float) trailImage.getWidth();
        const float y = (1.0f - v) * (float) trailImage.getHeight();
        // q grows by 1 for each 300 px along either axis, so the dot's hue turns across the field.
        const float q = y / 300.0f + x / 300.0f;
        const auto dot = accent.withRotatedHue (q);
        const juce::Rectangle<float> ellipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
        // A half-alpha fill, then a full-alpha 1 px rim.
        trailGraphics->setColour (dot.withAlpha ((juce::uint8) 128));
        trailGraphics->fillEllipse (ellipse);
        trailGraphics->setColour (dot);
        trailGraphics->drawEllipse (ellipse, 1.0f);
    }

    g.drawImage (trailImage, { 0.0f, 0.0f, width, height }, juce::RectanglePlacement::stretchToFit, false);

    float e = 0.0f;
    if (processor != nullptr && curve_graph_drawing::levelOnScale (processor->latchedEnvelopes[0].load(), T, e))
    {
        const auto b = accent.withRotatedHue (e * 0.15f);
        const auto fadedAlpha = (juce::uint8) juce::jmin (255, juce::roundToInt ((float) b.getAlpha() * 0.1f));
        g.setGradientFill (juce::ColourGradient (b, 0.0f, 0.0f, b.withAlpha (fadedAlpha), 0.0f, height, false));
        // A 10 px wide line at x = 12 runs from y = 5 down to a point that rises as e grows: at
        // height 400 and e = 0.5 it ends at 200, and at e = 1 it has zero length.
        g.drawLine (12.0f, 5.0f, 12.0f, (height - 10.0f) * (1.0f - e) + 5.0f, 10.0f);
    }

    g.setFont (g.getCurrentFont().withHeight (9.0f));
    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 128));
    // Corner labels: 0 at the top left and bottom right, -60 dB at the bottom left.
    g.drawText ("0", 5, 5, 10, 10, juce::Justification::left, false);
    g.drawText ("-60 dB", 5, H - 15, 30, 10, juce::Justification::left, false);
    g.drawText ("0", W - 12, H - 15, 10, 10, juce::Justification::left, false);

    drawBevelFrame (g, *this, juce::Colours::transparentBlack);
}

void DynamicsCurveGraph::setFromPointer (const juce::MouseEvent& e)
{
    // Without a size, the divisions below would be by zero.
    if (processor == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // These are normalised values: the top edge gives threshold 1 and the left edge gives ratio 0;
    // at y = 100 of 400, t = 0.75.
    const float t = juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) getHeight());
    const float r = juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth());
    processor->params[CompressorProcessor::thresholdIndex]->setValueQuantised (t, true, 0.0);
    processor->params[CompressorProcessor::ratioIndex]->setValueQuantised (r, true, 0.0);
}

void DynamicsCurveGraph::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    auto* threshold = processor->params[CompressorProcessor::thresholdIndex];
    auto* ratio = processor->params[CompressorProcessor::ratioIndex];
    // Each parameter's gesture begins before its first value is set.
    threshold->beginGesture();
    threshold->setValueQuantised (juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) getHeight()), true, 0.0);
    ratio->beginGesture();
    ratio->setValueQuantised (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth()), true, 0.0);
    // Set only after both gestures have begun; the early return above leaves it false, so mouseUp
    // then ends nothing.
    gestureOpen = true;
}

void DynamicsCurveGraph::mouseDrag (const juce::MouseEvent& e)
{
    // Drags move both parameters without checking gestureOpen.
    setFromPointer (e);
}

void DynamicsCurveGraph::mouseUp (const juce::MouseEvent&)
{
    if (processor == nullptr || ! gestureOpen)
        return;

    gestureOpen = false;
    processor->params[CompressorProcessor::thresholdIndex]->endGesture();
    processor->params[CompressorProcessor::ratioIndex]->endGesture();
}

//==============================================================================
void drawCurvePath (juce::Graphics& g, juce::Component& c, juce::Path curve)
{
    const int W = c.getWidth(), H = c.getHeight();
    // A component this narrow gets nothing, not even the background.
    if (W < 20)
        return;

    const auto shade = c.findColour (StyleSheet::shadeColourId);
    g.setColour (shade);
    g.fillRect (0, 0, W, H);

    // The curve arrives by value, so this fit leaves the caller's path as it was.
    if (curve_graph_drawing::fitPath (curve, 8.0f, 8.0f, (float) (W - 16), (float) (H - 16)))
    {
        // The stroke's brightness is the shade's turned by half (0.2 gives 0.7, 0.8 gives 0.3), so
        // it is always 0.5 away from the background's.
        const auto c1 = juce::Colour::fromHSV (shade.getHue(), shade.getSaturation(),
                                               std::fmod (shade.getBrightness() + 0.5f, 1.0f), shade.getFloatAlpha());
        const auto c2 = c1.withRotatedHue (0.2f).withAlpha ((juce::uint8) 51);
        // Radial from the centre out to the top-left corner: plain c1 inside, 80 % alpha at 0.7 of
        // the radius, and the hue-turned c2 at 20 % alpha at the edge.
        juce::ColourGradient stroke (c1, (float) W / 2.0f, (float) H / 2.0f, c2, 0.0f, 0.0f, true);
        stroke.addColour (0.7, c1.withAlpha ((juce::uint8) 204));
        g.setGradientFill (stroke);
        g.strokePath (curve, juce::PathStrokeType (1.3f));
    }

    StyleSheet::paintHighlight (g, c);
}

void drawTitledSection (juce::Graphics& g, juce::Component& c, const juce::String& title, juce::Rectangle<float> area)
{
    // Radial, centred at the top middle, with its radius reaching the area's left edge.
    g.setGradientFill (juce::ColourGradient (c.findColour (StyleSheet::midtoneColourId), area.getCentreX(), area.getY(),
                                             c.findColour (StyleSheet::panelColourId), area.getX(), area.getY(), true));
    g.fillRect (area);

    g.setColour (c.findColour (StyleSheet::translucentTextColourId));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", 10.0f));
    g.drawText (title.toUpperCase(), area.toType<int>(), juce::Justification::centred, true);

    g.setColour (c.findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 128));
    g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getBottom(), 1.0f);
}
