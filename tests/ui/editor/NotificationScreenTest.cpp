#include <gtest/gtest.h>

#include "PanelPointer.h"
#include "TestSupport.h"
#include "core/Constants.h"
#include "support/LookSupport.h"
#include "support/ProductHost.h"
#include "ui/editor/NotificationScreen.h"
#include "web/WebFixture.h"

#include <cmath>

namespace NotificationScreenTestCases
{

namespace
{
    // The overlay over a frame of the header's size, with the product behind it.
    struct Overlay : qvtest::ServerFixture
    {
        void SetUp() override
        {
            ServerFixture::SetUp();
            server.setDownloadFolder (store.folder);
            userPresetsFolder.getChildFile ("Moravel").deleteRecursively();
            host = std::make_unique<qvtest::ProductHost>();
            qvtest::pumpUntil ([&] { return ! host->processor->isSuspended(); }, 3000);
            frame.setSize (678, 314);
            overlay = std::make_unique<NotificationScreen> (host->processor.get());
            frame.addChildComponent (*overlay);
        }

        void TearDown() override
        {
            server.releaseStalls();
            overlay.reset();
            host.reset();
            userPresetsFolder.getChildFile ("Moravel").deleteRecursively();
            ServerFixture::TearDown();
        }

        juce::Image paintFrame()
        {
            juce::Image image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
            juce::Graphics g (image);
            frame.paintEntireComponent (g, true);
            return image;
        }

        // The width of the run of `colour` pixels on row y from x on.
        static int runOf (const juce::Image& image, int x, int y, juce::Colour colour)
        {
            int n = 0;
            while (x + n < image.getWidth() && qvtest::pixelNear (image, x + n, y, qvtest::premultiplied (colour)))
                ++n;
            return n;
        }

        qvtest::OwnedLook look { true };
        qvtest::TempFolder store;
        std::unique_ptr<qvtest::ProductHost> host;
        juce::Component frame;
        std::unique_ptr<NotificationScreen> overlay;
    };
} // namespace

// Hidden at rest, passes clicks through, stays on top, ticks every 100 ms and covers its parent
// from the moment it is added and whenever the parent is resized, not only when it paints.
TEST_F (Overlay, CoversItsParentAndLetsClicksThrough)
{
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_FALSE (qvtest::takesClicks (*overlay));
    bool self = true, children = true;
    overlay->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (children);
    EXPECT_TRUE (overlay->isAlwaysOnTop());
    EXPECT_EQ (overlay->getTimerInterval(), 100);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 678, 314));

    frame.setSize (678, 352);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 678, 352));

    NotificationScreen alone (host->processor.get());
    EXPECT_EQ (alone.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
}

// A download trickled by the server: the overlay shows " Downloading " with a bar whose fill is
// 116 - (1 - p) x 98 px in the text colour mixed toward the accent by p, in a 210 x 90 box in the
// middle of the frame; it hides once the download is over.
TEST_F (Overlay, ShowsADownloadWithItsProgressThenHides)
{
    {
        juce::MemoryBlock bytes (24000);
        bytes.fillWith ((juce::uint8) 'q');
        const auto file = store.folder.getChildFile ("Moravel/Slow Pad.fx");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    server.updateRoute ("presets/download_preset/", [] (LocalHttpServer::Reply& r) {
        r.stall = true;
        r.trickleBytesPerSecond = 12000;
    });
    frame.setSize (678, 352);

    auto& client = host->processor->apiAdaptor;
    client.downloadPreset ("Slow Pad", "Moravel");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return overlay->isVisible(); }, 3000)); // its own timer
    EXPECT_EQ (overlay->getStateText().trimCharactersAtEnd ("."), " Downloading ");
    // The download's own request must be stalled before it is released below (the library's
    // request may come first).
    ASSERT_TRUE (qvtest::pumpUntil ([&] {
        for (const auto& r : server.getRequests())
            if (r.endpoint == "presets/download_preset/")
                return true;
        return false;
    }, 5000));

    // Held at 50 % while the server stalls.
    client.downloadProgress = 50;
    auto image = paintFrame();
    qvtest::writeSnapshot (image, "overlay_download");

    const auto base = overlay->findColour (StyleSheet::baseColourId);
    const auto panel = overlay->findColour (StyleSheet::panelColourId);
    const auto text = overlay->findColour (StyleSheet::textColourId);
    const auto bar = text.interpolatedWith (overlay->findColour (StyleSheet::accentColourId), 0.5f);
    const auto veil = base.withAlpha ((juce::uint8) 0x80);

    // The box: 210 x 90 centred at (339, 176), that is (234, 131) to (444, 221).
    const struct { int x, y; bool inBox; } probes[] = {
        { 10, 10, false }, { 232, 176, false }, { 237, 176, true }, { 441, 176, true }, { 446, 176, false },
        { 339, 129, false }, { 339, 134, true }, { 300, 218, true }, { 300, 223, false }, { 660, 340, false },
    };
    for (const auto& p : probes)
    {
        if (p.inBox)
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 255) << p.x << ", " << p.y;
        else
            EXPECT_TRUE (qvtest::pixelNear (image, p.x, p.y, qvtest::premultiplied (veil)));
    }
    EXPECT_TRUE (qvtest::pixelNear (image, 250, 205, qvtest::premultiplied (panel)));

    // The bar starts at (281, 182): 67 px at 50 %.
    EXPECT_EQ (runOf (image, 281, 186, bar), 67);

    // While bytes arrive, the bar follows the percentage.
    server.releaseStalls();
    int checked = 0;
    ASSERT_TRUE (qvtest::pumpUntil ([&] {
        const int before = client.downloadProgress;
        if (before > 0 && before < 100 && client.isDownloading())
        {
            const auto now = paintFrame();
            if (client.downloadProgress == before)
            {
                const float p = (float) before / 100.0f;
                const auto fill = text.interpolatedWith (overlay->findColour (StyleSheet::accentColourId), p);
                const int expected = (int) std::floor (116.0f - juce::jmin (116.0f, (1.0f - p) * 98.0f));
                const int run = runOf (now, 281, 186, fill);
                EXPECT_NEAR (run, expected, 1) << before << " %";
                ++checked;
            }
        }
        return ! client.isDownloading();
    }, 10000));
    EXPECT_GT (checked, 0);

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! overlay->isVisible(); }, 3000));
}

// A state job: " Loading " with dots that grow by one each tick, back to one after four, and
// hidden once the job is over.
TEST_F (Overlay, ShowsALoadingStateWithCyclingDots)
{
    juce::MemoryBlock chunk;
    host->processor->getStateInformation (chunk);

    {
        // The job waits for the processor's lock.
        const juce::ScopedLock sl (host->processor->processorLock);
        host->processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return host->processor->isLoading(); }, 2000));
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return overlay->isVisible(); }, 2000));

        juce::StringArray seen;
        for (int i = 0; i < 5; ++i)
        {
            overlay->timerCallback();
            seen.add (overlay->getStateText());
        }
        const int first = seen[0].length() - 9; // " Loading " + dots
        ASSERT_GE (first, 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (seen[i], " Loading " + juce::String::repeatedString (".", (first - 1 + i) % 4 + 1));

        const auto image = paintFrame();
        qvtest::writeSnapshot (image, "overlay_loading");
        EXPECT_TRUE (overlay->isVisible());
        // No bar while loading: the bar's row is the panel's colour.
        EXPECT_TRUE (qvtest::pixelNear (image, 300, 165, qvtest::premultiplied (overlay->findColour (StyleSheet::panelColourId))));
    }

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! host->processor->isSuspended(); }, 3000));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! overlay->isVisible(); }, 3000));
    EXPECT_TRUE (overlay->getStateText().isEmpty());
}

// A processor that is gone stops the overlay's work; it keeps its visibility and paints nothing.
TEST (OverlayWithoutProcessor, KeepsItsLastStateWhenTheProcessorIsGone)
{
    qvtest::OwnedLook look (true);
    auto host = std::make_unique<qvtest::ProductHost>();
    NotificationScreen overlay (host->processor.get());
    overlay.setSize (200, 100);
    overlay.setVisible (true);
    host.reset();
    overlay.timerCallback();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.getStateText().isEmpty());
    EXPECT_FALSE (qvtest::anyPixelPainted (qvtest::paintToImage (overlay)));
}

//==============================================================================
namespace
{
    struct Meter : ::testing::Test
    {
        void SetUp() override
        {
            host = std::make_unique<qvtest::ProductHost>();
            meter = std::make_unique<CPU_Monitor> (host->processor.get());
            meter->setSize (50, 18);
        }

        void setLoad (float l) { host->processor->cpuLoad = l; }

        qvtest::OwnedLook look { true };
        std::unique_ptr<qvtest::ProductHost> host;
        std::unique_ptr<CPU_Monitor> meter;
    };
} // namespace

// A load of 0.9 shows at once: "90%" and a bar over 90 % of the width in green mixed 80 % toward
// red at alpha 0.9. Back at 0, the shown value falls by 5 % per repaint, in plain green below
// the middle.
TEST_F (Meter, RisesAtOnceAndFallsFivePercentPerRepaint)
{
    EXPECT_EQ (meter->getTimerInterval(), 100);
    const auto shade = meter->findColour (StyleSheet::shadeColourId);

    setLoad (0.9f);
    auto image = qvtest::paintToImage (*meter);
    qvtest::writeSnapshot (image, "load_meter_90");
    EXPECT_EQ (meter->getLoadText(), "90%");
    EXPECT_FLOAT_EQ (meter->getShownLoad(), 0.9f);
    const auto hot = juce::Colour (0xff008000).interpolatedWith (juce::Colour (0xffff0000), 0.8f).withAlpha (0.9f);
    EXPECT_TRUE (qvtest::pixelNear (image, 4, 9, qvtest::over (hot, shade)));
    EXPECT_TRUE (qvtest::pixelNear (image, 46, 9, qvtest::premultiplied (shade))); // beyond 45 px
    EXPECT_TRUE (qvtest::pixelNear (image, 46, 0, qvtest::premultiplied (meter->findColour (StyleSheet::midtoneColourId))));

    setLoad (0.0f);
    float expected = 0.9f;
    for (int i = 1; i <= 14; ++i)
    {
        qvtest::paintToImage (*meter);
        expected *= 0.95f;
        EXPECT_NEAR (meter->getShownLoad(), expected, 1e-5f) << i;
        EXPECT_EQ (meter->getLoadText(), juce::String ((int) (meter->getShownLoad() * 100.0f)) + "%");
    }
    EXPECT_NEAR (meter->getShownLoad(), 0.44f, 0.01f); // about half after 1.4 s

    // Below the middle the bar is plain green.
    image = qvtest::paintToImage (*meter);
    const auto shown = meter->getShownLoad();
    EXPECT_TRUE (qvtest::pixelNear (image, 4, 9, qvtest::over (juce::Colour (0xff008000).withAlpha (shown), shade)));

    // A higher load takes over at once; a load that is no number leaves only the background.
    setLoad (0.6f);
    qvtest::paintToImage (*meter);
    EXPECT_EQ (meter->getLoadText(), "60%");
    setLoad (std::numeric_limits<float>::quiet_NaN());
    image = qvtest::paintToImage (*meter);
    EXPECT_FLOAT_EQ (meter->getShownLoad(), 0.6f);
    EXPECT_TRUE (qvtest::pixelNear (image, 4, 9, qvtest::premultiplied (shade)));
    EXPECT_TRUE (qvtest::pixelNear (image, 0, 0, qvtest::premultiplied (shade)));
}

// The meter reads the product's own figure at 64-sample blocks: not 0 %.
TEST_F (Meter, ShowsTheLoadOfSixtyFourSampleBlocks)
{
    qvtest::waitUntilRunning (*host->processor); // leaves a play head without a position

    setLoad (0.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 16; ++i)
    {
        buffer.clear();
        host->processor->processBlock (buffer, midi);
    }
    host->processor->setPlayHead (nullptr);
    EXPECT_GT (host->processor->cpuLoad.load(), 0.0f);
    qvtest::paintToImage (*meter);
    EXPECT_GT (meter->getShownLoad(), 0.0f);
}

} // namespace NotificationScreenTestCases
