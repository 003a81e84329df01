// The compressor's curve graph on a stand-alone compressor: labels, the filled side of the curve
// by mode, the pointer's threshold and ratio, the trail image's size, and a 0 dB threshold.
#include "ui/editor/DynamicsCurveGraph.h"
#include "modules/compressor/CompressorProcessor.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

namespace curve_graph_tests
{
    using Kind = qvtest::HostRecorder::Event::Kind;

    // A prepared compressor (its host gate open) with a recorder standing in for its host.
    struct Compressor
    {
        Compressor()
        {
            comp.setPlayConfigDetails (2, 2, 44100.0, 256);
            comp.prepareToPlay (44100.0, 256);
            comp.addListener (&host);
            qvtest::deliverPosted();
            host.events.clear();
        }

        ~Compressor()
        {
            comp.removeListener (&host);
            comp.releaseResources();
        }

        qvtest::OwnedLook look { true };
        CompressorProcessor comp;
        qvtest::HostRecorder host;
    };

    // A 200 x 150 graph inside a parent whose colour `id` is `colour` (the graph takes its
    // colours from its parent), its curve built.
    struct GraphIn
    {
        GraphIn (CompressorProcessor& comp, int id, juce::Colour colour) : graph (&comp)
        {
            parent.setColour (id, colour);
            parent.setSize (200, 150);
            parent.addAndMakeVisible (graph);
            graph.setBounds (0, 0, 200, 150);
            graph.refresh();
        }

        juce::Component parent;
        DynamicsCurveGraph graph;
    };

    int channelDifference (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
    }

    // The largest channel difference between the two images inside `area`.
    int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int most = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax (most, channelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)));
        return most;
    }

    // The curve's height at x in a graph of w x h: the stored curve (x 0 ... 100 for -60 ... 0 dB
    // in, y 0 ... 60 for 0 ... -60 dB out) scaled up, and past its last point the straight line
    // to the top-right corner.
    float curveYAt (const juce::Path& stored, float x, float w, float h)
    {
        std::vector<juce::Point<float>> points;
        for (juce::PathFlatteningIterator it (stored); it.next();)
            if (it.subPathIndex > 0 || points.empty())
            {
                if (points.empty() || points.back() != juce::Point<float> (it.x1, it.y1))
                    points.push_back ({ it.x1, it.y1 });
                points.push_back ({ it.x2, it.y2 });
            }
        for (auto& p : points)
            p = { p.x * w / 100.0f, p.y * h / 60.0f };
        points.push_back ({ w, 0.0f });

        for (size_t i = 1; i < points.size(); ++i)
            if (x <= points[i].x && points[i].x > points[i - 1].x)
            {
                const float t = (x - points[i - 1].x) / (points[i].x - points[i - 1].x);
                return points[i - 1].y + juce::jlimit (0.0f, 1.0f, t) * (points[i].y - points[i - 1].y);
            }
        return 0.0f;
    }
} // namespace curve_graph_tests

TEST (DynamicsCurveGraph, ShowsThreeLabelsInTheirCorners)
{
    curve_graph_tests::Compressor c;
    curve_graph_tests::GraphIn light (c.comp, StyleSheet::textColourId, juce::Colours::white);
    curve_graph_tests::GraphIn dark (c.comp, StyleSheet::textColourId, juce::Colours::black);
    const auto a = qvtest::paintToImage (light.graph);
    const auto b = qvtest::paintToImage (dark.graph);

    // Only the labels (at alpha 128) and the faint corner highlight take the text colour.
    const juce::Rectangle<int> labels[] = { { 5, 5, 10, 10 }, { 5, 135, 30, 10 }, { 188, 135, 10, 10 } };
    for (const auto& label : labels)
        EXPECT_GT (curve_graph_tests::largestDifference (a, b, label), 60) << label.toString();

    juce::RectangleList<int> rest ({ 0, 0, 200, 150 });
    for (const auto& label : labels)
        rest.subtract (label);
    for (const auto& area : rest)
        EXPECT_LT (curve_graph_tests::largestDifference (a, b, area), 40) << area.toString();
}

TEST (DynamicsCurveGraph, FillsAboveTheCurveForDownwardModesAndBelowForUpward)
{
    curve_graph_tests::Compressor c;
    c.comp.getParamAt (CompressorProcessor::thresholdIndex)->setPlainValue (-30.0f);
    qvtest::deliverPosted();

    const struct
    {
        int mode;
        bool above;
    } modes[] = { { 0, true }, { 1, false }, { 2, true }, { 3, false } };

    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.mode);
        c.comp.setCompressorMode (m.mode);
        // The band is the only thing drawn in the mid tone away from the frame.
        curve_graph_tests::GraphIn red (c.comp, StyleSheet::midtoneColourId, juce::Colours::red);
        curve_graph_tests::GraphIn blue (c.comp, StyleSheet::midtoneColourId, juce::Colours::blue);
        const auto a = qvtest::paintToImage (red.graph);
        const auto b = qvtest::paintToImage (blue.graph);
        if (m.mode == 0)
            qvtest::writeSnapshot (a, "curve-graph-fill-mode0");

        const auto curve = c.comp.getTransferCurve();
        int banded = 0, wrongSide = 0;
        for (int y = 8; y < 142; ++y)
            for (int x = 8; x < 192; ++x)
            {
                if (curve_graph_tests::channelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)) < 4)
                    continue;
                ++banded;
                const float curveY = curve_graph_tests::curveYAt (curve, (float) x + 0.5f, 200.0f, 150.0f);
                const float py = (float) y + 0.5f;
                if (m.above ? py > curveY + 1.0f : py < curveY - 1.0f)
                    ++wrongSide;
            }
        EXPECT_GT (banded, 50);
        EXPECT_EQ (wrongSide, 0);
    }
}

TEST (DynamicsCurveGraph, APressSetsThresholdAndRatioInsideGestures)
{
    curve_graph_tests::Compressor c;
    DynamicsCurveGraph graph (&c.comp);
    graph.setBounds (0, 0, 200, 150);
    graph.setVisible (true);
    auto& threshold = *c.comp.getParamAt (CompressorProcessor::thresholdIndex);
    auto& ratio = *c.comp.getParamAt (CompressorProcessor::ratioIndex);

    qvtest::PanelPointer pointer (graph, { 0.0f, 0.0f }, false);
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (threshold.getNormalisedValue(), 1.0f);
    EXPECT_FLOAT_EQ (threshold.getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (ratio.getNormalisedValue(), 0.0f);

    // Outside the graph both clamp.
    pointer.dragTo ({ 260.0f, 400.0f });
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (threshold.getNormalisedValue(), 0.0f);
    EXPECT_FLOAT_EQ (ratio.getNormalisedValue(), 1.0f);
    pointer.dragTo ({ 50.0f, 75.0f });
    pointer.release();
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (threshold.getNormalisedValue(), 0.5f);
    EXPECT_FLOAT_EQ (ratio.getNormalisedValue(), 0.25f);

    // Every change the host heard lies inside its parameter's one gesture.
    for (int index : { (int) CompressorProcessor::thresholdIndex, (int) CompressorProcessor::ratioIndex })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (c.host.count (curve_graph_tests::Kind::begin, index), 1);
        EXPECT_EQ (c.host.count (curve_graph_tests::Kind::end, index), 1);
        EXPECT_GE (c.host.count (curve_graph_tests::Kind::change, index), 1);
        bool open = false;
        for (const auto& e : c.host.events)
        {
            if (e.index != index)
                continue;
            if (e.kind == curve_graph_tests::Kind::begin)
                open = true;
            else if (e.kind == curve_graph_tests::Kind::end)
                open = false;
            else
                EXPECT_TRUE (open) << "a change outside the gesture";
        }
    }
    EXPECT_FLOAT_EQ (c.host.lastValue (CompressorProcessor::ratioIndex), 0.25f);
}

TEST (DynamicsCurveGraph, TrailImageTakesSizesFromThirtyPixels)
{
    curve_graph_tests::Compressor c;
    DynamicsCurveGraph graph (&c.comp);
    EXPECT_EQ (graph.getTrailImage().getBounds(), juce::Rectangle<int> (0, 0, 400, 400));
    EXPECT_TRUE (graph.getBounds().isEmpty());

    const struct
    {
        int w, h, imageW, imageH;
    } sizes[] = { { 25, 25, 400, 400 }, { 200, 150, 200, 150 }, { 29, 300, 200, 150 }, { 30, 30, 30, 30 } };
    for (const auto& s : sizes)
    {
        graph.setSize (s.w, s.h);
        EXPECT_EQ (graph.getTrailImage().getBounds(), juce::Rectangle<int> (0, 0, s.imageW, s.imageH)) << s.w << " x " << s.h;
        EXPECT_TRUE (qvtest::anyPixelPainted (qvtest::paintToImage (graph))); // scaled, not lost
    }
}

// The level dot and the detector bar sit on a scale from the threshold to 0 dB; at a 0 dB
// threshold there is no scale, and neither is drawn (nor anything at a non-finite place).
TEST (DynamicsCurveGraph, AtAZeroDecibelThresholdNoDotOrBarIsDrawn)
{
    curve_graph_tests::Compressor c;
    auto setLevels = [&] (float key, float reduced, float envelope) {
        c.comp.inputLevel = key;
        c.comp.outputLevelAfterGain = reduced;
        c.comp.latchedEnvelopes[0] = envelope;
    };
    auto paintWith = [&] (float key, float reduced, float envelope) {
        DynamicsCurveGraph graph (&c.comp);
        graph.setBounds (0, 0, 200, 150);
        graph.refresh();
        setLevels (key, reduced, envelope);
        auto image = qvtest::paintToImage (graph);
        setLevels (0.0f, 0.0f, 0.0f);
        return image;
    };

    // At -15 dB the levels show (a dot at the middle, a bar half way).
    const auto silent = paintWith (0.0f, 0.0f, 0.0f);
    const auto loud = paintWith (0.4f, 0.3f, 0.4f);
    EXPECT_FALSE (qvtest::samePixels (silent, loud));
    qvtest::writeSnapshot (loud, "curve-graph");

    for (const float plain : { 0.0f, -0.001f })
    {
        SCOPED_TRACE (plain);
        c.comp.getParamAt (CompressorProcessor::thresholdIndex)->setPlainValue (plain);
        qvtest::deliverPosted();
        const auto quiet = paintWith (0.0f, 0.0f, 0.0f);
        const auto levels = paintWith (0.4f, 0.3f, 0.4f);
        if (plain == 0.0f)
            EXPECT_TRUE (qvtest::samePixels (quiet, levels));
        EXPECT_TRUE (qvtest::anyPixelPainted (levels));
    }
}

// The two painters the module panels share, on a plain component (colours from its look).
TEST (DynamicsCurveGraph, PaintersUseTheComponentsColours)
{
    qvtest::OwnedLook look { true };
    juce::Component c;
    const auto shade = c.findColour (StyleSheet::shadeColourId);
    juce::Path diagonal;
    diagonal.startNewSubPath (0.0f, 60.0f);
    diagonal.lineTo (100.0f, 0.0f);

    const auto paintCurve = [&] (int w, int h) {
        c.setSize (w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        drawCurvePath (g, c, diagonal);
        return image;
    };

    EXPECT_FALSE (qvtest::anyPixelPainted (paintCurve (19, 80)));
    const auto curve = paintCurve (120, 80);
    EXPECT_TRUE (qvtest::pixelNear (curve, 116, 4, qvtest::premultiplied (shade)));   // outside the fitted curve
    EXPECT_TRUE (qvtest::pixelNear (curve, 116, 76, qvtest::premultiplied (shade)));
    EXPECT_FALSE (qvtest::pixelNear (curve, 60, 40, qvtest::premultiplied (shade))); // on the stroke

    c.setSize (200, 100);
    juce::Image section (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (section);
        drawTitledSection (g, c, "Detector", { 20.0f, 10.0f, 160.0f, 60.0f });
    }
    EXPECT_TRUE (qvtest::pixelNear (section, 100, 10, qvtest::premultiplied (c.findColour (StyleSheet::midtoneColourId))));
    EXPECT_TRUE (qvtest::pixelNear (section, 20, 10, qvtest::premultiplied (c.findColour (StyleSheet::panelColourId))));
    EXPECT_FALSE (qvtest::anyPixelPainted (section.getClippedImage ({ 0, 72, 200, 28 })));
    EXPECT_TRUE (qvtest::anyPixelPainted (section.getClippedImage ({ 20, 70, 160, 1 }))); // the bottom line, below the fill
}
