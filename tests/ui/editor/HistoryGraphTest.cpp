// The compressor's level history: the zoom button's rate, the threshold drag, the picture moving
// by the points that arrived while the transport played, and the pointer's readouts.
#include "ui/editor/HistoryGraph.h"

#include "ModuleRigs.h"

#include <gtest/gtest.h>

namespace HistoryGraphTestCases
{

using Kind = qvtest::HostRecorder::Event::Kind;
using CompressorRig = qvtest::ModuleRig<CompressorProcessor>;

namespace
{
    // A 300 x 200 graph on the rig's compressor.
    struct GraphOn
    {
        explicit GraphOn (CompressorProcessor& comp) : graph (&comp)
        {
            graph.setBounds (0, 0, 300, 200);
            graph.setVisible (true);
        }
        HistoryGraph graph;
    };

    // Whether `columns` columns of a from ax on show what b shows from bx on, within 2 per channel.
    bool sameColumns (const juce::Image& a, int ax, const juce::Image& b, int bx, int columns)
    {
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < a.getHeight(); ++y)
                if (! qvtest::pixelNear (b, bx + x, y, a.getPixelAt (ax + x, y).getPixelARGB().getNativeARGB()))
                    return false;
        return true;
    }
} // namespace

TEST (HistoryGraph, ZoomDragSetsTheRateWithinItsLimits)
{
    CompressorRig rig;
    GraphOn on (rig.module);
    auto& zoom = on.graph.getZoomButton();
    EXPECT_EQ (zoom.getBounds(), juce::Rectangle<int> (275, 3, 22, 22));

    // Right and up raise the rate by 10 per pixel; offsets are rounded to whole pixels.
    const struct
    {
        float start, dx, dy, rate;
    } drags[] = {
        { 200.0f, 3.0f, 1.0f, 220.0f },   { 200.0f, -3.0f, -1.0f, 180.0f }, { 200.0f, 0.0f, -30.0f, 500.0f },
        { 200.0f, -2.4f, 0.0f, 180.0f },  { 200.0f, -50.0f, 0.0f, 100.0f }, { 200.0f, 0.0f, -500.0f, 2000.0f },
        { 1990.0f, 5.0f, 0.0f, 2000.0f }, { 100.0f, 0.0f, 1.0f, 100.0f },
    };
    for (const auto& d : drags)
    {
        rig.module.historyRate = d.start;
        qvtest::PanelPointer pointer (zoom, { 11.0f, 11.0f }, false);
        pointer.dragTo ({ 11.0f + d.dx, 11.0f + d.dy });
        pointer.release();
        EXPECT_FLOAT_EQ (rig.module.historyRate.load(), d.rate) << d.start << " by " << d.dx << ", " << d.dy;
    }

    // The plus sign grows with the rate: 0.25 of the width across at 100, 0.47 at 2000.
    auto plusWidth = [&] (float rate) {
        rig.module.historyRate = rate;
        return qvtest::differingArea (juce::Image (juce::Image::ARGB, 22, 22, true), qvtest::paintToImage (zoom), 0).getWidth();
    };
    const int small = plusWidth (100.0f), large = plusWidth (2000.0f);
    EXPECT_GE (small, 3);
    EXPECT_GE ((float) large, 1.6f * (float) small) << small << " / " << large;

    // Any drag ends inside 100 ... 2000.
    juce::Random random (38);
    for (int i = 0; i < 200; ++i)
    {
        rig.module.historyRate = 100.0f + 1900.0f * random.nextFloat();
        qvtest::PanelPointer pointer (zoom, { 11.0f, 11.0f }, false);
        pointer.dragTo ({ random.nextFloat() * 600.0f - 300.0f, random.nextFloat() * 600.0f - 300.0f });
        const float rate = rig.module.historyRate.load();
        EXPECT_TRUE (rate >= 100.0f && rate <= 2000.0f) << rate;
        pointer.release();
    }
}

TEST (HistoryGraph, DragSetsTheThresholdWithoutAGestureAndAPressAloneNothing)
{
    CompressorRig rig;
    GraphOn on (rig.module);
    auto& threshold = rig.param (CompressorProcessor::thresholdIndex);
    const float before = threshold.getNormalisedValue();

    qvtest::PanelPointer pointer (on.graph, { 100.0f, 50.0f }, false);
    ASSERT_EQ (pointer.target, &on.graph);
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (threshold.getNormalisedValue(), before);

    const struct
    {
        float y, normalised;
    } drags[] = { { 50.0f, 0.75f }, { 150.0f, 0.25f }, { -40.0f, 1.0f }, { 260.0f, 0.0f }, { 100.0f, 0.5f } };
    for (const auto& d : drags)
    {
        pointer.dragTo ({ 120.0f, d.y });
        qvtest::deliverPosted();
        EXPECT_FLOAT_EQ (threshold.getNormalisedValue(), d.normalised) << d.y;
    }
    pointer.release();
    qvtest::deliverPosted();

    EXPECT_FLOAT_EQ (rig.host.lastValue (CompressorProcessor::thresholdIndex), 0.5f);
    EXPECT_EQ (rig.host.count (Kind::begin), 0);
    EXPECT_EQ (rig.host.count (Kind::end), 0);
}

// With the transport playing, each paint moves the picture left by the number of points that
// arrived and draws them in the strip that opens on the right.
TEST (HistoryGraph, RenderingMovesThePictureByAsManyColumnsAsPointsArrived)
{
    CompressorRig rig (true);
    GraphOn on (rig.module);
    auto& fifo = rig.module.detector.inputHistory[0];
    EXPECT_EQ (on.graph.getRingLength(), 300);

    qvtest::paintToImage (on.graph); // takes the points recorded at start
    EXPECT_EQ (fifo.getNumReady(), 0);

    for (const int blocks : { 20, 10, 40 })
    {
        SCOPED_TRACE (blocks);
        const auto before = on.graph.getHistoryImage().createCopy();
        const int position = on.graph.getRingPosition();
        rig.render (blocks, 0.5f);
        const int n = fifo.getNumReady();
        // 200 points a second: one every 220 samples.
        EXPECT_NEAR (n, blocks * 256 / 220, 1);
        ASSERT_GE (n, 10);

        qvtest::paintToImage (on.graph);
        const auto& after = on.graph.getHistoryImage();
        EXPECT_EQ (on.graph.getRingPosition(), (position + n) % 300);
        // The new segment joins the last one at column 300 - n - 1, and its strokes reach one
        // more column to the left.
        EXPECT_TRUE (sameColumns (before, n, after, 0, 300 - n - 2));
        EXPECT_FALSE (sameColumns (before, 300 - n, after, 300 - n, n)); // the new strip is drawn
    }

    // Fewer than ten new points leave the picture as it is.
    const auto before = on.graph.getHistoryImage().createCopy();
    rig.render (5, 0.5f);
    ASSERT_LT (fifo.getNumReady(), 10);
    qvtest::paintToImage (on.graph);
    EXPECT_TRUE (qvtest::samePixels (before, on.graph.getHistoryImage()));

    qvtest::writeSnapshot (qvtest::paintToImage (on.graph), "history-graph");
}

// The gain change of downward modes spans 0 ... -60 dB from 4 px below the top to half the height;
// a segment with larger changes is fitted to its own range, and the segments before it stay.
TEST (HistoryGraph, AGainChangeBeyondItsRangeWidensOnlyItsSegment)
{
    CompressorRig rig;
    rig.module.setCompressorMode (0);
    GraphOn on (rig.module);
    qvtest::paintToImage (on.graph); // takes the points recorded at start

    auto& detector = rig.module.detector;
    auto push = [&] (float input, float output, float gain) {
        for (int i = 0; i < 20; ++i)
        {
            detector.inputHistory[0].push (&input, 1);
            detector.outputHistory[0].push (&output, 1);
            detector.gainHistory[0].push (&gain, 1);
        }
        qvtest::paintToImage (on.graph);
    };
    // The row in column x nearest to the accent colour, within the gain change's half.
    const auto accent = on.graph.findColour (StyleSheet::accentColourId);
    auto gainRow = [&] (int x) {
        const auto& image = on.graph.getHistoryImage();
        int best = -1, bestDistance = 1 << 30;
        for (int y = 0; y <= 102; ++y)
        {
            const auto p = image.getPixelAt (x, y);
            const int d = std::abs (p.getRed() - accent.getRed()) + std::abs (p.getGreen() - accent.getGreen())
                          + std::abs (p.getBlue() - accent.getBlue());
            if (d < bestDistance)
                best = y, bestDistance = d;
        }
        return best;
    };

    push (-90.0f, -95.0f, -15.0f); // levels low down, out of the way
    EXPECT_NEAR (gainRow (290), 4 + 15 * 96 / 60, 1); // 28
    push (-90.0f, -95.0f, -120.0f);
    EXPECT_NEAR (gainRow (290), 100, 1);              // the widened segment reaches H / 2
    EXPECT_NEAR (gainRow (270), 4 + 15 * 96 / 60, 1); // the one before it, moved left, as it was
}

// The pointer shows the input and output levels in the text colour and the gain change in the
// accent colour, each a dot at its value's height with the value beside it.
TEST (HistoryGraph, HoveringShowsTheThreeReadouts)
{
    CompressorRig rig (true);
    rig.module.getParamAt (CompressorProcessor::thresholdIndex)->setPlainValue (-30.0f);
    qvtest::deliverPosted();
    GraphOn on (rig.module);
    qvtest::paintToImage (on.graph);
    rig.render (400, 0.5f);

    const auto plain = qvtest::paintToImage (on.graph);
    const int mx = 150;
    on.graph.mouseMove (qvtest::mouseAt (on.graph, (float) mx, 120.0f));
    const auto hovered = qvtest::paintToImage (on.graph);

    // A settled sine of amplitude 0.5 is -9.03 dB RMS; the compressor takes some of it away.
    const float input = on.graph.valueAt (0, mx), output = on.graph.valueAt (1, mx), gain = on.graph.valueAt (2, mx);
    EXPECT_NEAR (input, -9.03f, 0.5f);
    EXPECT_LT (gain, -1.0f);
    EXPECT_NEAR (output, input + gain, 0.05f);

    const auto text = on.graph.findColour (StyleSheet::textColourId);
    const auto accent = on.graph.findColour (StyleSheet::accentColourId);
    const struct
    {
        int y;
        juce::Colour colour;
    } readouts[] = { { HistoryGraph::levelReadoutY (input, 200), text },
                     { HistoryGraph::levelReadoutY (output, 200), text },
                     { HistoryGraph::gainReadoutY (gain, 200), accent } };

    juce::RectangleList<int> expected;
    for (const auto& r : readouts)
    {
        SCOPED_TRACE (r.y);
        // The dot's centre in its colour, and the value drawn beside it.
        EXPECT_TRUE (qvtest::pixelNear (hovered, mx, r.y, qvtest::premultiplied (r.colour), 40));
        const juce::Rectangle<int> value (mx + 3, r.y, 40, 20);
        EXPECT_FALSE (qvtest::differingArea (plain.getClippedImage (value), hovered.getClippedImage (value)).isEmpty());
        expected.add (juce::Rectangle<int> (mx - 3, r.y - 3, 6, 6));
        expected.add (value.expanded (2));
    }
    int outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (plain.getPixelAt (x, y) != hovered.getPixelAt (x, y) && ! expected.containsPoint (juce::Point<int> (x, y)))
                ++outside;
    EXPECT_EQ (outside, 0);

    on.graph.mouseExit (qvtest::mouseAt (on.graph, 400.0f, 120.0f));
    EXPECT_TRUE (qvtest::samePixels (plain, qvtest::paintToImage (on.graph)));
}

} // namespace HistoryGraphTestCases
