// The MIDI monitor: the last messages the product received, newest first, picking one and
// highlighting later messages of the same controller or note.
#include "ui/editor/MidiMonitor.h"
#include "core/MySharedData.h"

#include "MidiThroughProduct.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace MidiMonitorTestCases
{

namespace
{
    using juce::MidiMessage;

    // Whether some pixel of the row is `colour` laid over `background` at 60 % or more, as the
    // inside of a glyph drawn in that colour is.
    bool rowShows (const juce::Image& image, int row, juce::Colour colour, juce::Colour background)
    {
        const int channels[][2] = { { colour.getRed(), background.getRed() },
                                    { colour.getGreen(), background.getGreen() },
                                    { colour.getBlue(), background.getBlue() } };
        int widest = 0;
        for (int c = 1; c < 3; ++c)
            if (std::abs (channels[c][0] - channels[c][1]) > std::abs (channels[widest][0] - channels[widest][1]))
                widest = c;
        const float span = (float) (channels[widest][0] - channels[widest][1]);
        if (std::abs (span) < 30.0f)
            return false; // too close to the background to tell

        for (int y = MidiMonitor::rowHeight * row + 2; y < MidiMonitor::rowHeight * row + 20; ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const int px[] = { p.getRed(), p.getGreen(), p.getBlue() };
                const float t = (float) (px[widest] - channels[widest][1]) / span;
                if (t < 0.6f)
                    continue;
                bool fits = true;
                for (int c = 0; c < 3; ++c)
                    fits = fits && std::abs ((float) px[c] - ((float) channels[c][1] + t * (float) (channels[c][0] - channels[c][1]))) <= 4.0f;
                if (fits)
                    return true;
            }
        return false;
    }

    struct MonitorOnProduct
    {
        MonitorOnProduct()
        {
            monitor.setSize (202, 200);
            monitor.setVisible (true);
            text = look.look->findColour (StyleSheet::textColourId);
            accent = look.look->findColour (StyleSheet::accentColourId);
            shade = look.look->findColour (StyleSheet::shadeColourId);
        }

        juce::Image paint() { return qvtest::paintToImage (monitor); }

        // Whether the row is drawn in the accent colour (true) or the text colour (false);
        // fails when it shows neither or both.
        ::testing::AssertionResult highlighted (const juce::Image& image, int row, bool expected)
        {
            const bool inAccent = rowShows (image, row, accent, shade);
            const bool inText = rowShows (image, row, text, shade);
            if (inAccent == inText)
                return ::testing::AssertionFailure() << "row " << row << (inAccent ? " shows both colours" : " shows neither colour");
            if (inAccent != expected)
                return ::testing::AssertionFailure() << "row " << row << (inAccent ? " is highlighted" : " is not highlighted");
            return ::testing::AssertionSuccess();
        }

        void pressRow (float y) { qvtest::pressAndRelease (monitor, { 50.0f, y }, false); }

        qvtest::OwnedLook look { true };
        qvtest::MidiProductHost host;
        MidiMonitor monitor;
        juce::Colour text, accent, shade;
    };

    const MidiMessage initialEntry = MidiMessage::noteOn (1, 1, (juce::uint8) 127);
} // namespace

TEST (MidiMonitor, ShowsTheRingsInitialEntriesUntilMessagesReplaceThem)
{
    const auto shared = getSharedData();
    bool fresh = shared->midiMonitor.getWriteIndex() == 0;
    for (int i = 0; i < MidiMonitorRing::size; ++i)
        fresh = fresh && qvtest::sameBytes (shared->midiMonitor.getMessage (i), initialEntry);
    if (! fresh)
        GTEST_SKIP() << "another test of this run left the process's ring filled";

    MonitorOnProduct t;
    auto image = t.paint();
    for (int m = 0; m < MidiMonitor::numRows; ++m)
    {
        EXPECT_TRUE (qvtest::sameBytes (t.monitor.getPaintedRows()[(size_t) m], initialEntry)) << m;
        EXPECT_TRUE (t.highlighted (image, m, false));
    }

    t.host.render ({ MidiMessage::controllerEvent (1, 7, 5), MidiMessage::noteOff (2, 64) });
    image = t.paint();
    EXPECT_TRUE (qvtest::sameBytes (t.monitor.getPaintedRows()[0], MidiMessage::noteOff (2, 64)));
    EXPECT_TRUE (qvtest::sameBytes (t.monitor.getPaintedRows()[1], MidiMessage::controllerEvent (1, 7, 5)));
    for (int m = 2; m < MidiMonitor::numRows; ++m)
        EXPECT_TRUE (qvtest::sameBytes (t.monitor.getPaintedRows()[(size_t) m], initialEntry)) << m;
    qvtest::writeSnapshot (image, "midi-monitor-start");
}

TEST (MidiMonitor, RowsNewestFirstTwentyPixelsApartAndAPressPicksItsRow)
{
    MonitorOnProduct t;
    std::vector<MidiMessage> sent;
    for (int cc = 20; cc < 32; ++cc)
        sent.push_back (MidiMessage::controllerEvent (3, cc, cc));
    t.host.render (sent);

    // Rows 0..9 show controllers 31 down to 22; a press anywhere in a row picks that row's
    // message, which alone shows in the accent colour.
    for (int m = 0; m < MidiMonitor::numRows; ++m)
    {
        const auto& expected = sent[sent.size() - 1 - (size_t) m];
        for (float y : { 20.0f * (float) m + 1.0f, 20.0f * (float) m + 19.4f })
        {
            t.pressRow (y);
            EXPECT_TRUE (qvtest::sameBytes (t.monitor.getSelectedMessage(), expected)) << "row " << m << " at y " << y;
        }
        const auto image = t.paint();
        EXPECT_TRUE (qvtest::sameBytes (t.monitor.getPaintedRows()[(size_t) m], expected));
        for (int r = 0; r < MidiMonitor::numRows; ++r)
            EXPECT_TRUE (t.highlighted (image, r, r == m)) << "picked row " << m;
    }

    // 39.6 rounds to 40: row 2.
    t.pressRow (39.6f);
    EXPECT_TRUE (qvtest::sameBytes (t.monitor.getSelectedMessage(), sent[sent.size() - 3]));
    qvtest::writeSnapshot (t.paint(), "midi-monitor");
}

TEST (MidiMonitor, APickHighlightsLaterMessagesOfItsControllerOrNote)
{
    struct Case
    {
        const char* what;
        MidiMessage picked, later;
        bool highlighted;
    };
    const Case cases[] = {
        { "same controller, another value", MidiMessage::controllerEvent (1, 7, 10), MidiMessage::controllerEvent (1, 7, 100), true },
        { "same controller at 0", MidiMessage::controllerEvent (1, 7, 10), MidiMessage::controllerEvent (1, 7, 0), true },
        { "same controller, another channel", MidiMessage::controllerEvent (1, 7, 10), MidiMessage::controllerEvent (2, 7, 10), false },
        { "another controller", MidiMessage::controllerEvent (1, 7, 10), MidiMessage::controllerEvent (1, 8, 10), false },
        { "note off of the picked note on", MidiMessage::noteOn (3, 60, (juce::uint8) 90), MidiMessage::noteOff (3, 60), true },
        { "note on of the picked note off", MidiMessage::noteOff (3, 60), MidiMessage::noteOn (3, 60, (juce::uint8) 5), true },
        { "note off of another note", MidiMessage::noteOn (3, 60, (juce::uint8) 90), MidiMessage::noteOff (3, 61), false },
        { "note off on another channel", MidiMessage::noteOn (3, 60, (juce::uint8) 90), MidiMessage::noteOff (4, 60), false },
        { "controller numbered as the note", MidiMessage::noteOn (3, 60, (juce::uint8) 90), MidiMessage::controllerEvent (3, 60, 1), false },
        { "pitch wheel after a controller", MidiMessage::controllerEvent (1, 7, 10), MidiMessage::pitchWheel (1, 7), false },
    };

    MonitorOnProduct t;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        t.host.render ({ c.picked });
        t.pressRow (10.0f);
        ASSERT_TRUE (qvtest::sameBytes (t.monitor.getSelectedMessage(), c.picked));

        t.host.render ({ c.later });
        const auto image = t.paint();
        ASSERT_TRUE (qvtest::sameBytes (t.monitor.getPaintedRows()[0], c.later));
        EXPECT_TRUE (t.highlighted (image, 0, c.highlighted));
        EXPECT_TRUE (t.highlighted (image, 1, true)); // the picked message itself
    }
}

// A render thread sends notes and controllers through the product while the monitor paints:
// every row painted is one of the messages sent.
TEST (MidiMonitor, PaintsWhileARenderThreadWritesNotesAndControllers)
{
    MonitorOnProduct t;

    std::vector<MidiMessage> palette;
    for (int i = 0; i < 8; ++i)
    {
        palette.push_back (MidiMessage::noteOn (5, 40 + i, (juce::uint8) (10 + i)));
        palette.push_back (MidiMessage::noteOff (5, 40 + i));
        palette.push_back (MidiMessage::controllerEvent (5, 70 + i, 3 * i));
    }
    std::set<juce::uint32> sentWords;
    const auto wordOf = [] (const MidiMessage& m) {
        juce::uint32 w = (juce::uint32) m.getRawDataSize();
        for (int i = 0; i < m.getRawDataSize(); ++i)
            w |= (juce::uint32) m.getRawData()[i] << (8 * (i + 1));
        return w;
    };
    for (const auto& m : palette)
        sentWords.insert (wordOf (m));

    std::atomic<bool> filled { false }, stop { false };
    std::atomic<int> blocks { 0 };
    std::thread renderer ([&] {
        size_t next = 0;
        while (! stop.load())
        {
            std::vector<MidiMessage> block;
            for (int i = 0; i < 7; ++i)
                block.push_back (palette[next++ % palette.size()]);
            t.host.render (block);
            if (++blocks >= 3)
                filled = true; // every slot of the ring holds a message sent here
        }
    });

    while (! filled.load())
        std::this_thread::yield();

    int paints = 0;
    int unknownRows = 0;
    for (; paints < 300; ++paints)
    {
        t.paint();
        for (const auto& row : t.monitor.getPaintedRows())
            unknownRows += sentWords.count (wordOf (row)) == 1 ? 0 : 1;
        if (paints % 50 == 0)
            t.pressRow (30.0f);
    }
    stop = true;
    renderer.join();

    EXPECT_EQ (unknownRows, 0);
    EXPECT_GT (blocks.load(), 3);
    EXPECT_EQ (sentWords.count (wordOf (t.monitor.getSelectedMessage())), 1u);
}

} // namespace MidiMonitorTestCases
