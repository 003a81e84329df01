// The spectrum views: the analyser's live curve with its fade and drift, and the spectrogram.
#include "ui/editor/FFTGraphView.h"
#include "modules/analyser/AnalyserCore.h"
#include "modules/analyser/FFTProcessor.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace FFTGraphViewTestCases
{

namespace
{
    // Sample rate of the test sines only: `render` divides the running sample position by it, so a
    // 1000 Hz sine advances 1000 / 44100 of a cycle per sample.
    constexpr double rate = 44100.0;
    // Samples per channel handed to each `processBlock`; 100 blocks are 25600 samples, about 0.58
    // s at `rate`.
    constexpr int block = 256;

    // The product's analyser (inside its equaliser), fed by rendering through the product.
    struct AnalyserFixture
    {
        // Builds the analyser's own panel as the view, then waits for the host's processor before
        // any test renders through it.
        AnalyserFixture()
        {
            auto component = analyser().createProcessorPanel();
            // Ownership moves from the returned component into `view`.
            view.reset (dynamic_cast<FFTGraphView*> (component.release()));
            qvtest::waitUntilRunning (*host.processor);
        }

        // The analyser inside the equaliser inside the host's processor, so rendering through the
        // host feeds the view's analyser.
        FFTProcessor& analyser() { return host.processor->equaliser.analyser; }

        // Both channels get the same sine, and the phase comes from `position`, so later calls
        // carry on the waveform without a jump.
        void render (int blocks, double frequency, float amplitude)
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < block; ++i)
                {
                    const auto s = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) position++ / rate);
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                // The buffer is refilled for every block, so anything `processBlock` writes into
                // it is never fed back in.
                host.processor->processBlock (buffer, midi);
            }
        }

        // Each `updateActivity` call is one step of the view's level; the tests below see +10 per
        // step while audio is recent and -5 per step once it is not.
        void ticks (int n)
        {
            for (int i = 0; i < n; ++i)
                view->updateActivity();
        }

        // As if the last block came `ms` ago.
        void lastBlockAgo (juce::uint32 ms) { analyser().lastProcessTime = juce::Time::getMillisecondCounter() - ms; }

        // Members are destroyed in reverse order, so `view` goes before `host`, which owns the
        // analyser the view reads.
        qvtest::OwnedLook look { true };
        qvtest::ProductHost host;
        std::unique_ptr<FFTGraphView> view;
        // Running sample count across all `render` calls; 64-bit so it cannot overflow in long
        // renders.
        juce::int64 position = 0;
    };

    // The topmost row with any painted pixel, and the leftmost painted pixel of that row.
    juce::Point<int> topmostPainted (const juce::Image& image)
    {
        // Rows are scanned from the top and each row from the left, so the first painted pixel
        // found is the topmost one, and the leftmost within that row.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return { x, y };
        // A fully transparent image gives (-1, -1).
        return { -1, -1 };
    }
} // namespace

TEST (FFTGraphView, AsksForMorePointsWhenWider)
{
    AnalyserFixture f;
    EXPECT_EQ (f.view->getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
    EXPECT_FALSE (qvtest::takesClicks (*f.view));
    EXPECT_FALSE (f.view->getWantsKeyboardFocus());

    // Boundary pairs 300/301 and 640/641 show the steps: 128 points up to 300 px wide, 256 up to
    // 640 px, 512 beyond.
    const struct { int width, points; } widths[] = { { 50, 128 }, { 300, 128 }, { 301, 256 }, { 640, 256 }, { 641, 512 }, { 2000, 512 } };
    for (const auto& w : widths)
        EXPECT_EQ (FFTGraphView::pointsForWidth (w.width), w.points) << "width " << w.width;

    // The image follows the view's size.
    f.view->setSize (641, 200);
    // `setSize` alone is enough to resize the image; no paint is needed.
    EXPECT_EQ (f.view->getImage().getBounds(), juce::Rectangle<int> (0, 0, 641, 200));
}

TEST (FFTGraphView, AGraphViewOfAnAnalyserShowsThatAnalysersSignal)
{
    AnalyserFixture f;
    // A second view on the fixture's analyser, separate from `f.view`.
    auto component = FFTProcessor::createGraphView (f.analyser());
    auto* view = dynamic_cast<FFTGraphView*> (component.get());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 300, 300));

    f.render (100, 1000.0, 0.1f);
    // Two activity steps before painting, so the level is above zero when the paint happens.
    for (int i = 0; i < 2; ++i)
        view->updateActivity();
    EXPECT_TRUE (qvtest::anyPixelPainted (qvtest::paintToImage (*view)));
}

TEST (FFTGraphView, TheTraceStrengthensWithAudioAndFadesAfterIt)
{
    AnalyserFixture f;
    EXPECT_FLOAT_EQ (f.view->getLevel(), 0.0f);

    // The level climbs by 10 per step and is capped at 100, so steps 10 to 12 all read 100.
    for (int i = 1; i <= 12; ++i)
    {
        f.lastBlockAgo (0);
        f.ticks (1);
        EXPECT_FLOAT_EQ (f.view->getLevel(), (float) juce::jmin (100, 10 * i)) << "tick " << i;
        EXPECT_TRUE (f.view->isActive());
    }

    f.lastBlockAgo (50);
    f.ticks (1);
    EXPECT_FLOAT_EQ (f.view->getLevel(), 100.0f); // within 100 ms still counts as audio

    // With the last block 1000 ms back, the level drops 5 per step: 95, 90, … down to 0 at step
    // 20, where steps 21 and 22 stay. The view reads as inactive from the first step on.
    for (int i = 1; i <= 22; ++i)
    {
        f.lastBlockAgo (1000);
        f.ticks (1);
        EXPECT_FLOAT_EQ (f.view->getLevel(), (float) juce::jmax (0, 100 - 5 * i)) << "tick " << i;
        EXPECT_FALSE (f.view->isActive());
    }
}

TEST (FFTGraphView, SilenceAndSmallViewsPaintNothing)
{
    AnalyserFixture f;
    // Silent blocks still count as audio: ten steps bring the level to 100. But `signalPresent`
    // stays false, and that alone keeps the paints empty.
    f.render (100, 1000.0, 0.0f);
    f.ticks (10);
    ASSERT_FLOAT_EQ (f.view->getLevel(), 100.0f);
    ASSERT_FALSE (f.analyser().signalPresent.load());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (qvtest::anyPixelPainted (qvtest::paintToImage (*f.view))) << "paint " << i;

    f.render (100, 1000.0, 0.1f);
    f.ticks (2);
    EXPECT_TRUE (qvtest::anyPixelPainted (qvtest::paintToImage (*f.view)));

    // Under 50 px in either direction nothing is drawn, even with the signal present.
    for (const auto size : { juce::Point<int> (49, 300), juce::Point<int> (300, 49), juce::Point<int> (49, 49) })
    {
        f.view->setSize (size.x, size.y);
        f.render (10, 1000.0, 0.1f);
        EXPECT_FALSE (qvtest::anyPixelPainted (qvtest::paintToImage (*f.view))) << size.toString();
    }
}

TEST (FFTGraphView, ASineShowsItsPeakWhereItsMelPointLands)
{
    AnalyserFixture f;
    f.view->setFadeFactor (0.0f);
    // A quiet sine; the checks on the peak value below show it is not scaled up to fill the view.
    f.render (200, 1000.0, 0.01f);
    f.ticks (10);

    const int W = f.view->getWidth(), H = f.view->getHeight();
    const int points = FFTGraphView::pointsForWidth (W);
    // The fixture's view is 300 px wide, which falls in the 128-point step.
    ASSERT_EQ (points, 128);

    // The peak as the analyser sees it: the view's own read finds no new frame and shows these.
    const float* read = f.analyser().getMelSpectrum (points);
    // The points are copied, so the checks below do not depend on the returned buffer staying
    // unchanged.
    const std::vector<float> values (read, read + points);
    int peak = 0;
    // Strict `>` keeps the first of equal maxima.
    for (int i = 1; i < points; ++i)
        if (values[i] > values[peak])
            peak = i;
    ASSERT_GT (values[peak], 0.5f);
    ASSERT_LT (values[peak], 4.0f); // the curve is not squeezed to fit

    // ... which is the point of 1 kHz on the mel axis from 20 Hz to 20 kHz.
    const auto mel = [] (double hz) { return 2595.0 * std::log10 (1.0 + hz / 700.0); };
    // mel(1000) ≈ 1000.0, mel(20) ≈ 31.75 and mel(20000) ≈ 3816.9, so (1000 - 31.75) / 3785.1 ×
    // 128 ≈ 32.7. Peaks at 32, 33 or 34 pass.
    const double thousand = (mel (1000.0) - mel (20.0)) / (mel (20000.0) - mel (20.0)) * points;
    EXPECT_NEAR ((double) peak, thousand, 1.5);

    // Drawn at (1 - v / 4) of the height, drifted right 2 and up 3 px, then placed at (2, 2, W - 4, H - 4).
    const float imageX = (float) peak * (float) W / (float) points + 2.0f;
    // With v = 1 and H 300: imageY = 0.75 × 300 - 3 = 222, and expectedY ≈ 2 + 222 × 296 / 300 ≈
    // 221.
    const float imageY = (1.0f - values[peak] * 0.25f) * (float) H - 3.0f;
    const float expectedX = 2.0f + imageX * (float) (W - 4) / (float) W;
    const float expectedY = 2.0f + imageY * (float) (H - 4) / (float) H;

    const auto image = qvtest::paintToImage (*f.view);
    qvtest::writeSnapshot (image, "spectrum_view_1khz");
    const auto top = topmostPainted (image);
    // The 4 px tolerance leaves room for the stroke's width and antialiasing.
    EXPECT_NEAR ((float) top.y, expectedY, 4.0f);
    EXPECT_NEAR ((float) top.x, expectedX, 4.0f);
}

TEST (FFTGraphView, TheTraceTurnsGreyWhenTheAudioStops)
{
    AnalyserFixture f;
    for (int i = 0; i < 6; ++i)
    {
        // Six renders at 500, 800, … 2000 Hz, each followed by a paint, build up several curves
        // before the checked paint.
        f.render (20, 500.0 + 300.0 * i, 0.05f);
        f.ticks (2);
        qvtest::paintToImage (*f.view);
    }
    auto image = qvtest::paintToImage (*f.view);
    qvtest::writeSnapshot (image, "spectrum_view_trail");

    bool coloured = false;
    for (int y = 0; y < image.getHeight() && ! coloured; ++y)
        for (int x = 0; x < image.getWidth() && ! coloured; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // A pixel counts as coloured when it is painted and its channels are not all equal.
            coloured = c.getAlpha() != 0 && (c.getRed() != c.getGreen() || c.getGreen() != c.getBlue());
        }
    ASSERT_TRUE (coloured);

    // One step with no recent block switches the trace to grey.
    f.lastBlockAgo (1000);
    f.ticks (1);
    image = qvtest::paintToImage (*f.view);
    qvtest::writeSnapshot (image, "spectrum_view_stopped");
    ASSERT_TRUE (qvtest::anyPixelPainted (image));
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Every pixel must have equal channels; fully transparent pixels (all zero) pass this
            // too.
            ASSERT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << "pixel " << x << ", " << y;
        }
}

TEST (FFTHistogram, ALineHasTheHueOfItsFrequencyAndTheBrightnessOfItsLevel)
{
    qvtest::OwnedLook look (true);
    FFTProcessor analyser;
    // A histogram on a bare analyser that never runs, so only `drawLine` puts anything in its
    // image.
    FFTHistogram view (analyser);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
    EXPECT_FALSE (qvtest::takesClicks (view));

    view.setSize (100, 40);
    const int W = 100, H = 40;
    ASSERT_EQ (view.getImage().getBounds(), juce::Rectangle<int> (0, 0, W, H));

    // One bin per column; levels in dB (below -20 reads as -20, above 60 as 60; 0 magnitude is -20).
    const struct { int column; float magnitude; float brightness; } cases[] = {
        { 1, 1.0e-3f, 0.0f },   // -60 dB
        { 2, 0.1f, 0.0f },      // -20 dB
        { 10, 1.0f, 0.25f },    // 0 dB
        { 30, 10.0f, 0.5f },    // 20 dB
        { 50, 1000.0f, 1.0f },  // 60 dB
        { 70, 1.0e5f, 1.0f },   // 100 dB
        { 90, 0.0f, 0.0f },
    };
    // Each column not in `cases` has magnitude 1, which is 0 dB and so brightness 0.25.
    std::vector<float> m ((size_t) W, 1.0f);
    for (const auto& c : cases)
        m[(size_t) c.column] = c.magnitude;

    // With W bins over W columns, each bin gets one column in the bottom row, H - 1.
    view.drawLine (m.data(), W);
    const auto& image = view.getImage();

    EXPECT_EQ (image.getPixelAt (0, H - 1).getAlpha(), 0); // column 0 repeats the start bin
    const float purpleHue = 300.0f / 360.0f;
    for (const auto& c : cases)
    {
        // Brightness follows the clamped dB scale: (dB + 20) / 80, so 0 dB gives 0.25, 20 dB gives
        // 0.5, and 60 dB gives 1.
        const auto expected = juce::Colour::fromHSV (purpleHue + (float) c.column / (float) W, 1.0f, c.brightness, 1.0f);
        EXPECT_TRUE (qvtest::pixelNear (image, c.column, H - 1, qvtest::premultiplied (expected))) << "column " << c.column;
    }

    // The next paint moves the line up a row and shows it over the base colour.
    const auto painted = qvtest::paintToImage (view);
    // Column 50 was drawn at full brightness, so after the move up to row H - 2 it still reads as
    // its own colour.
    EXPECT_TRUE (qvtest::pixelNear (painted, 50, H - 2, qvtest::premultiplied (juce::Colour::fromHSV (purpleHue + 0.5f, 1.0f, 1.0f, 1.0f))));

    // Columns that skip bins show the loudest skipped bin; a bad value ends the line.
    std::vector<float> wide ((size_t) (2 * W), 0.1f);
    wide[20] = 1000.0f; // column 10 covers bins 20 and 21, read at column 11
    wide[120] = std::numeric_limits<float>::quiet_NaN();
    // 200 bins over 100 columns: two bins per column. The NaN in bin 120 falls in column 60, so it
    // shows at column 61 and the line stops there.
    view.drawLine (wide.data(), 2 * W);
    EXPECT_TRUE (qvtest::pixelNear (image, 11, H - 1, qvtest::premultiplied (juce::Colour::fromHSV (purpleHue + 0.11f, 1.0f, 1.0f, 1.0f))));
    // Column 10 shows the 0.1 bins (-20 dB), so it is drawn at brightness 0.
    EXPECT_TRUE (qvtest::pixelNear (image, 10, H - 1, qvtest::premultiplied (juce::Colour::fromHSV (purpleHue + 0.10f, 1.0f, 0.0f, 1.0f))));
    EXPECT_EQ (image.getPixelAt (61, H - 1).getAlpha(), 0);
}

} // namespace FFTGraphViewTestCases
