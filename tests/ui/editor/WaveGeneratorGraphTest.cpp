// The wave display on its own: how much of the scope a batch of samples scrolls, the drawn
// amplitude following the pad's y parameter, and a source that is set and taken away again.
#include "ui/editor/WaveGeneratorGraph.h"
#include "core/MidiParam.h"
#include "core/MySharedData.h"
#include "core/ParameterAutomator.h"
#include "modules/wavegen/BlepOscillator.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace WaveGeneratorGraphTestCases
{
namespace
{
    constexpr int width = 200, height = 100;

    // A graph of 200 x 100 on an oscillator whose scope ring the test fills.
    struct GraphRig
    {
        GraphRig()
        {
            oscillator.setSampleRate (44100.0f); // a scope ring longer than the graph's 512
            graph.setBounds (0, 0, width, height);
            graph.setVisible (true);
        }

        void push (float value, int count)
        {
            const std::vector<float> samples ((size_t) count, value);
            oscillator.scopeRing.push (samples.data(), count);
        }

        juce::Colour shade() { return graph.findColour (StyleSheet::shadeColourId); }

        // Interior columns (clear of the frame and the corner highlight) whose pixel in row y is
        // not the background.
        int columnsMarkedInRow (const juce::Image& image, int y)
        {
            int n = 0;
            for (int x = 25; x < width - 10; ++x)
                if (! qvtest::pixelNear (image, x, y, qvtest::premultiplied (shade()), 6))
                    ++n;
            return n;
        }

        qvtest::OwnedLook look { true };
        BlepOscillator oscillator;
        WaveGeneratorGraph graph { &oscillator };
    };
} // namespace

TEST (WaveGeneratorGraph, NewSamplesScrollTheScopeByTheirShareOfTheRing)
{
    // A line at +1 (y = H / 4) fills the picture first; then `count` samples at -1 follow. The
    // old line stays in the columns the new samples did not reach: (W - s - 1) of them, with
    // s = count x W / 512 (at most 512 samples are read).
    const struct
    {
        int count;
        bool scaledToZero; // yParam at 0: the new samples draw a flat line at H / 2
        int oldColumnsAtLeast, oldColumnsAtMost;
        bool unchanged; // 10 or fewer: nothing is read and the picture stays
    } cases[] = {
        { 10, false, 165, 165, true },
        { 11, false, 165, 165, false }, // s = 4: the new columns lie right of the interior
        { 256, false, 74, 78, false },  // s = 100: columns 25 .. 99 keep the old line
        { 512, false, 0, 0, false },
        { 900, false, 0, 0, false },
        { 512, true, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + (c.scaledToZero ? " samples, yParam 0" : " samples"));
        GraphRig rig;
        MidiParam x ("x", { 0.0f, 1.0f }), y ("y", { 0.0f, 1.0f });

        rig.push (1.0f, 600);
        const auto first = qvtest::paintToImage (rig.graph);
        ASSERT_EQ (rig.columnsMarkedInRow (first, height / 4), width - 35);

        if (c.scaledToZero)
        {
            x.setValueQuantised (0.5f, false, 0.0);
            y.setValueQuantised (0.0f, false, 0.0);
            rig.graph.xParam = &x;
            rig.graph.yParam = &y;
        }

        rig.push (-1.0f, c.count);
        const auto second = qvtest::paintToImage (rig.graph);
        if (c.unchanged)
        {
            EXPECT_TRUE (qvtest::samePixels (first, second));
            EXPECT_EQ (rig.oscillator.scopeRing.getNumReady(), c.count);
            continue;
        }
        EXPECT_EQ (rig.oscillator.scopeRing.getNumReady(), 0);

        const int old = rig.columnsMarkedInRow (second, height / 4);
        EXPECT_GE (old, c.oldColumnsAtLeast);
        EXPECT_LE (old, c.oldColumnsAtMost);

        // Where the new line lies: at 3H / 4, or flat on the middle with yParam at 0.
        const int newColumns = width - 35 - old;
        if (c.scaledToZero)
        {
            EXPECT_EQ (rig.columnsMarkedInRow (second, 3 * height / 4), 0);
            EXPECT_GE (rig.columnsMarkedInRow (second, height / 2), newColumns - 1);
            qvtest::writeSnapshot (second, "wave_graph_flat");
        }
        else
        {
            EXPECT_GE (rig.columnsMarkedInRow (second, 3 * height / 4), newColumns - 1);
        }
    }
}

TEST (WaveGeneratorGraph, ASourceSetAndTakenAwayLeavesTheSelectorWithNothingToSet)
{
    qvtest::OwnedLook look (true);
    MidiParam target ("target", { 0.0f, 1.0f });
    auto& oscillator = target.getAutomator()->oscillator;
    ASSERT_EQ (oscillator.waveType.load(), BlepOscillator::sine);

    WaveGeneratorGraph graph (nullptr);
    graph.setBounds (0, 0, width, height);
    graph.setVisible (true);

    graph.source = &oscillator;
    graph.waveBox.menuResult (5); // the fifth row: square
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return oscillator.waveType.load() == BlepOscillator::square; }, 2000));

    graph.source = nullptr;
    graph.waveBox.menuResult (2);
    qvtest::pump (50);
    EXPECT_EQ (graph.waveBox.selectedIndex, 1);
    EXPECT_EQ (oscillator.waveType.load(), BlepOscillator::square);

    // No source: the background alone.
    const auto image = qvtest::paintToImage (graph);
    EXPECT_TRUE (qvtest::pixelNear (image, 100, 60, qvtest::premultiplied (graph.findColour (StyleSheet::shadeColourId))));
}

TEST (WaveGeneratorGraph, AsAPadItScalesTheScopeAndMarksBothParameters)
{
    GraphRig rig;
    MidiParam x ("x", { 0.0f, 1.0f }), y ("y", { 0.0f, 1.0f });
    x.setValueQuantised (0.3f, false, 0.0);
    y.setValueQuantised (0.5f, false, 0.0);
    rig.graph.xParam = &x;
    rig.graph.yParam = &y;

    // A sine at full scale drawn at half the amplitude: its peaks at 3H / 8 and 5H / 8.
    std::vector<float> sine (512);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin (juce::MathConstants<float>::twoPi * 3.0f * (float) i / 512.0f);
    rig.oscillator.scopeRing.push (sine.data(), (int) sine.size());
    const auto image = qvtest::paintToImage (rig.graph);
    qvtest::writeSnapshot (image, "wave_graph_pad");

    EXPECT_GT (rig.columnsMarkedInRow (image, 3 * height / 8), 0);
    EXPECT_EQ (rig.columnsMarkedInRow (image, 3 * height / 8 - 4), 0);
    EXPECT_EQ (rig.columnsMarkedInRow (image, height / 4), 0);

    // The marker's centre: x across, y upwards, in the accent colour over the scope.
    const auto accent = rig.graph.findColour (StyleSheet::accentColourId);
    EXPECT_TRUE (qvtest::pixelNear (image, 60, 50, qvtest::over (accent.withAlpha ((juce::uint8) 0x99), rig.shade()), 12));
}

// Parameters taken from the pad during a drag (an automator let go) still have their gestures
// ended on release.
TEST (WaveGeneratorGraph, AReleaseEndsTheGesturesItsPressBegan)
{
    GraphRig rig;
    MidiParam x ("x", { 0.0f, 1.0f }), y ("y", { 0.0f, 1.0f });
    rig.graph.xParam = &x;
    rig.graph.yParam = &y;

    qvtest::PanelPointer pointer (rig.graph, { 50.0f, 40.0f }, false);
    qvtest::deliverPosted();
    EXPECT_TRUE (x.isInGesture());
    EXPECT_TRUE (y.isInGesture());

    rig.graph.xParam = nullptr;
    rig.graph.yParam = nullptr;
    pointer.release();
    qvtest::deliverPosted();
    EXPECT_FALSE (x.isInGesture());
    EXPECT_FALSE (y.isInGesture());
}

TEST (WaveGeneratorGraph, HoldsTheSharedData)
{
    qvtest::OwnedLook look (true);
    const auto shared = getSharedData();
    const auto before = shared.use_count();
    {
        WaveGeneratorGraph graph (nullptr);
        EXPECT_EQ (shared.use_count(), before + 1);
    }
    EXPECT_EQ (shared.use_count(), before);
}

} // namespace WaveGeneratorGraphTestCases
