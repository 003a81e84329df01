/*
 * Checks that AudioLevelIndicator draws an AudioNode's levels without ever writing the node's
 * volume parameter. The bar is scaled from -80 to +6 dB and coloured by a five-stop gradient, and
 * its hold marker falls after silence. Quiet input draws nothing, and the gain fader appears only
 * once the meter has enough room. A render thread meters and re-prepares the node while the meter
 * paints. Helpers build constant buffers, serialise processor state for comparison, and rebuild
 * the gradient colour expected at a height.
 */
#include "ui/toolkit/AudioLevelIndicator.h"
#include "ui/toolkit/QV_Slider.h"
#include "core/AudioNode.h"

#include "support/LookSupport.h"
#include "support/ProductHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace LevelMeterTestCases
{

namespace
{
    // Every sample of every channel equals value, so the RMS of each channel is |value|; a value
    // of 1.0 therefore reads as 0 dB.
    juce::AudioBuffer<float> constantBlock (float value, int channels = 2, int n = 256)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, n);
        return b;
    }

    // Serialises the whole processor state, so comparing two results shows whether anything was
    // written in between.
    juce::MemoryBlock stateOf (juce::AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // The meter's gradient at `position` (0 bottom, 1 top), from the framework's named colours.
    juce::Colour gradientAt (double position)
    {
        const auto tone = [] (juce::Colour c) { return c.withBrightness (0.9f).withSaturation (0.9f); };
        const std::pair<double, juce::Colour> stops[] = { { 0.0, tone (juce::Colours::darkgreen).withAlpha (0.0f) },
                                                          { 0.45, tone (juce::Colours::green) },
                                                          { 0.6, tone (juce::Colours::yellow) },
                                                          { 0.8, tone (juce::Colours::orange) },
                                                          { 1.0, tone (juce::Colours::red) } };
        // Interpolates linearly between the two stops that bracket position; for example, 0.88
        // falls between 0.8 and 1.0, weighted (0.88 - 0.8) / 0.2 = 0.4 from orange toward red. Any
        // position above 1 returns the red stop.
        for (size_t i = 1; i < std::size (stops); ++i)
            if (position <= stops[i].first)
                return stops[i - 1].second.interpolatedWith (stops[i].second,
                                                             (float) ((position - stops[i - 1].first) / (stops[i].first - stops[i - 1].first)));
        return stops[4].second;
    }

    // Returns true only if every pixel from row 0 down to bottom - 1 in column x is fully
    // transparent.
    bool columnEmptyAbove (const juce::Image& image, int x, int bottom)
    {
        for (int y = 0; y < bottom; ++y)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
        return true;
    }
} // namespace

TEST (AudioLevelIndicator, ShowsTheOutputLevelAndNeverWritesItsParameter)
{
    qvtest::OwnedLook look (true);
    qvtest::ProductHost host;
    auto& node = host.processor->audioNode;
    node.volume->setPlainValue (-6.0f);
    host.settle();
    const auto before = stateOf (*host.processor);

    AudioLevelIndicator meter (node, "Out", true);
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (node.volume->getPlainValue(), -6.0f);
    EXPECT_EQ (stateOf (*host.processor), before);
    EXPECT_EQ (host.count (qvtest::ProductHost::Event::change), 0);
    // The default span is 86 dB, running from -80 to +6 dB.
    EXPECT_FLOAT_EQ (meter.minDb, -80.0f);
    EXPECT_FLOAT_EQ (meter.maxDb, 6.0f);

    meter.setSize (10, 172);
    // At 10 px wide the fader stays hidden; the second test shows it needs at least 11.
    EXPECT_FALSE (meter.getGainSlider()->isVisible());
    node.updateLevels (constantBlock (1.0f));
    ASSERT_FLOAT_EQ (node.outputRms[0], 1.0f);

    auto image = qvtest::paintToImage (meter);
    qvtest::writeSnapshot (image, "meter-full");
    // 80/86 of the height filled: the bar's top is at y = 12.
    const auto expected = gradientAt ((172.0 - 20.5) / 172.0);
    EXPECT_TRUE (qvtest::pixelNear (image, 2, 20, juce::PixelARGB (expected.getPixelARGB()).getNativeARGB()));
    EXPECT_EQ (image.getPixelAt (2, 6).getAlpha(), 0);

    // After silence the hold marker falls into the bottom tenth within 22 repaints.
    node.updateLevels (constantBlock (0.0f));
    // 400 silent blocks bring the RMS to exactly 0, which is asserted before the painting starts.
    for (int i = 0; i < 400; ++i)
        node.updateLevels (constantBlock (0.0f));
    ASSERT_EQ (node.outputRms[0], 0.0f);
    for (int i = 0; i < 22; ++i)
        image = qvtest::paintToImage (meter);
    EXPECT_LT (meter.getHeld (0), 0.1f);
    // The hold marker is below 0.1, and column 2 is transparent above row 154 (0.9 × 172).
    EXPECT_TRUE (columnEmptyAbove (image, 2, (int) (0.9 * 172)));
    qvtest::writeSnapshot (image, "meter-falling");
}

TEST (AudioLevelIndicator, QuietLevelsShowNoBarAndTheFaderNeedsRoom)
{
    qvtest::OwnedLook look (true);
    AudioNode node;
    // 0.0001 is -80 dB, which equals minDb, so it draws no more than silence does in either of the
    // two columns.
    for (float level : { 0.0f, 0.0001f })
    {
        AudioLevelIndicator meter (node, "In", false);
        meter.setSize (10, 172);
        node.updateInputLevels (constantBlock (level));
        node.updateInputLevels (constantBlock (level));
        const auto image = qvtest::paintToImage (meter);
        EXPECT_TRUE (columnEmptyAbove (image, 2, 172)) << level;
        EXPECT_TRUE (columnEmptyAbove (image, 7, 172)) << level;
    }

    MidiParam gain ("Gain", { -24.0f, 24.0f }); // outlives the meter's fader
    AudioLevelIndicator meter (node, "In", false);
    // Only 11 x 31 shows the fader; one pixel less in width or in height hides it.
    const struct
    {
        int w, h;
        bool shown;
    } sizes[] = { { 11, 31, true }, { 10, 31, false }, { 11, 30, false } };
    for (const auto& s : sizes)
    {
        meter.setSize (s.w, s.h);
        EXPECT_EQ (meter.getGainSlider()->isVisible(), s.shown) << s.w << " x " << s.h;
    }

    // Another gain parameter keeps the range unless asked.
    meter.setGainParameter (&gain, false);
    EXPECT_EQ (meter.getGainSlider()->getMidiParam(), &gain);
    EXPECT_FLOAT_EQ (meter.minDb, -80.0f);
    EXPECT_FLOAT_EQ (meter.maxDb, 6.0f);
    // Widened so that the snapshot includes the fader beside the bar.
    meter.setSize (40, 172);
    node.updateInputLevels (constantBlock (0.5f));
    qvtest::writeSnapshot (qvtest::paintToImage (meter), "meter-with-fader");
}

TEST (AudioLevelIndicator, ReadsWhileARenderThreadMetersAndPreparesAgain)
{
    qvtest::OwnedLook look (true);
    AudioNode node;
    AudioLevelIndicator meter (node, "Out", true);
    meter.setSize (20, 100);

    std::atomic<bool> stop { false };
    // The render thread meters 12-channel blocks and, every 50 blocks, prepares for between 2 and
    // 12 channels, while the main thread paints 200 times.
    std::thread render ([&] {
        auto loud = constantBlock (0.5f, 12, 64);
        for (int i = 0; ! stop.load(); ++i)
        {
            node.updateLevels (loud);
            if (i % 50 == 0)
                node.prepare (2 + i % 11); // never reallocates under the reader
        }
    });

    for (int i = 0; i < 200; ++i)
        qvtest::paintToImage (meter);
    stop = true;
    render.join();

    // Even after preparing for up to 12 channels, outputRms stays at its fixed capacity.
    EXPECT_EQ (node.outputRms.size(), AudioNode::Levels::capacity); // extra channels go unmetered
    EXPECT_EQ (node.outputRms[AudioNode::Levels::capacity], 0.0f);
    // A held level above 0.5 shows that the painting read the 0.5 blocks: on this scale, -6 dB
    // reaches about 74/86 of the height.
    EXPECT_GT (meter.getHeld (0), 0.5f);
}

} // namespace LevelMeterTestCases
