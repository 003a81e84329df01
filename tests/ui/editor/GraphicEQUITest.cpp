// The equaliser's panel: layout, strokes that set the bands, and its bars' pixels.
#include "ui/editor/GraphicEQUI.h"
#include "modules/graphiceq/GraphicEQProcessor.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GraphicEQUITestCases
{

using Event = qvtest::HostRecorder::Event;

namespace
{
    // Sliders 0 and 1 are Mix and Q, as the layout test checks; they take no space in the panel.
    constexpr int bandSliderOffset = 2; // slider 2 + k is band k
    // The host-side index of band 0; band k is `firstHostBand + k` in the recorder.
    constexpr int firstHostBand = MoravelProcessor::firstBandIndex;

    struct EqualiserPanel
    {
        EqualiserPanel()
        {
            // The panel the equaliser creates, taken over as a `GraphicEQUI`.
            auto component = host.processor->equaliser.createProcessorPanel();
            panel.reset (dynamic_cast<GraphicEQUI*> (component.release()));
            panel->setVisible (true); // as inside the product's panel: pointers find its children
            // Waits for the host's processor before any test renders or presses.
            qvtest::waitUntilRunning (*host.processor);
        }

        GraphicEQProcessor& eq() { return host.processor->equaliser; }
        MidiParam& band (int k) { return *eq().params[k + bandSliderOffset]; }
        // The bar of band k is the panel's slider at the same offset as the band's parameter.
        juce::Component& bar (int k) { return *panel->getSlider (k + bandSliderOffset); }

        // Centre of bar k, in the panel's coordinates, at the bar's own y.
        juce::Point<float> onBar (int k, float ownY)
        {
            // The bars start at panel y 4, so an `ownY` of 0 is the bar's top edge, at panel y 4.
            return { (float) bar (k).getBounds().getCentreX(), (float) bar (k).getY() + ownY };
        }

        // Renders blocks of `signal` (time in seconds -> sample) through the product.
        void render (int blocks, const std::function<float (double)>& signal)
        {
            // Time passed to `signal` comes from `samplePosition`, so a sine keeps its phase
            // across calls.
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < 256; ++i)
                {
                    const float s = signal ((double) samplePosition++ / 44100.0);
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                host.processor->processBlock (buffer, midi);
            }
        }

        // Declared in this order so the panel is destroyed before the host and the look.
        qvtest::OwnedLook look { true };
        qvtest::ProductHost host;
        std::unique_ptr<GraphicEQUI> panel;
        juce::int64 samplePosition = 0;
    };

    juce::Colour lookColour (juce::Component& c, int id) { return c.getLookAndFeel().findColour (id); }

    // The fill of a bar at normalised value v, from the look's colour ids alone.
    juce::Colour barFill (juce::Component& bar, float v)
    {
        // Built from the look's colour only, so the check does not depend on the painter's code.
        const auto base = lookColour (bar, StyleSheet::panelContrastColourId);
        // Hue grows with the value and with the bar's x across the parent. For bar 10 (x ≈ 146 in
        // a 450 px panel) that is about 0.049 on top of 0.1 × v.
        const float hue = base.getHue() + 0.1f * v + (float) bar.getX() * 0.15f / (float) bar.getParentWidth();
        // Brightness runs from 0.5 at v = 0 to 1 at v = 1; alpha 38 of 255 lets the shade show
        // through.
        return juce::Colour::fromHSV (hue, base.getSaturation(), 0.5f + 0.5f * v, 1.0f).withAlpha ((juce::uint8) 38);
    }
} // namespace

TEST (GraphicEQUI, LaysOutTheSpectrumAndThirtyOneBars)
{
    EqualiserPanel p;
    auto& panel = *p.panel;

    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 450, 150));
    EXPECT_EQ (panel.getSpectrumView().getBounds(), juce::Rectangle<int> (4, 4, 442, 142));
    EXPECT_FALSE (qvtest::takesClicks (panel.getSpectrumView()));

    // These match 4 + ⌊k × 442 / 31⌋. For example, bar 4 is at 4 + ⌊57.03⌋ = 61, and bar 30 is at
    // 431, ending at 445.
    const int expectedX[] = { 4, 18, 32, 46, 61 };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (p.bar (k).getBounds(), juce::Rectangle<int> (expectedX[k], 4, 14, 142)) << "bar " << k;

    for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
    {
        EXPECT_EQ (p.bar (k).getWidth(), 14) << "bar " << k;
        EXPECT_EQ (p.bar (k).getHeight(), 142) << "bar " << k;
        if (k > 0)
            EXPECT_GE (p.bar (k).getX(), p.bar (k - 1).getRight()) << "bar " << k;
    }
    EXPECT_LE (p.bar (30).getRight(), 446);

    // Mix and Q have no bars: their sliders are laid out empty.
    for (int i : { 0, 1 })
        EXPECT_TRUE (panel.getSlider (i)->getBounds().isEmpty()) << "slider " << i;
    EXPECT_EQ (panel.getSlider (0)->getMidiParam()->getName (100), "Mix");
    EXPECT_EQ (panel.getSlider (1)->getMidiParam()->getName (100), "Q");
}

TEST (GraphicEQUI, APressSetsTheBandUnderThePointerToItsHeight)
{
    EqualiserPanel p;
    auto& panel = *p.panel;
    ASSERT_EQ (p.host.param (firstHostBand + 10).getName (100), "Freq 1427");
    ASSERT_EQ (panel.getComponentAt (p.onBar (10, 0.0f).toInt()), &p.bar (10));

    qvtest::pressAndRelease (panel, p.onBar (10, 0.0f), true);
    qvtest::deliverPosted();
    // A press at the bar's top gives the full value, 1, which is +20 dB.
    EXPECT_FLOAT_EQ (p.band (10).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (p.band (10).getPlainValue(), 20.0f);
    EXPECT_FLOAT_EQ (p.host.lastValue (firstHostBand + 10), 1.0f);
    // Strokes report value changes to the host without begin/end gesture events.
    EXPECT_EQ (p.host.count (Event::begin), 0); // a stroke is no gesture

    const struct
    {
        juce::Point<float> at;
        int band;
        float value;
    } presses[] = {
        { p.onBar (10, 75.0f), 10, 0.5f },           // mid-height is 0 dB
        { p.onBar (4, 141.0f), 4, 9.0f / 150.0f },   // the lowest a bar gives
        { { 2.0f, 30.0f }, 0, 0.8f },                // left margin: the panel itself
        { { 60.0f, 45.0f }, 3, 0.7f },               // the gap between bars 3 and 4
        { { 448.0f, 15.0f }, 30, 0.9f },             // right margin
    };
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (60, 45)), &panel); // no bar there
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (2, 30)), &panel);
    for (const auto& press : presses)
    {
        qvtest::pressAndRelease (panel, press.at, true);
        EXPECT_NEAR (p.band (press.band).getValue(), press.value, 1.0e-6) << "press at " << press.at.toString();
    }

    // From the top, so that the double click's 0 dB is news to the host.
    qvtest::pressAndRelease (panel, p.onBar (10, 0.0f), true);
    // Brings the host's record up to date with the press above, so the reset to 0.5 shows up as a
    // new value.
    p.host.settle();
    qvtest::doubleClick (panel, p.onBar (10, 0.0f), true);
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (p.band (10).getValue(), 0.5f);
    EXPECT_FLOAT_EQ (p.band (10).getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.host.lastValue (firstHostBand + 10), 0.5f);
}

TEST (GraphicEQUI, OneStrokeDrawsACurveAcrossEveryBand)
{
    EqualiserPanel p;
    auto& panel = *p.panel;

    // Drags go to the bar that was pressed; y stays in that bar's coordinates.
    qvtest::PanelPointer pointer (panel, p.onBar (0, 0.0f), true);
    for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
        pointer.dragTo ({ (float) p.bar (k).getBounds().getCentreX(), 4.0f + 4.0f * (float) k });
    pointer.release();
    qvtest::deliverPosted();

    for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
    {
        // For example, band 30 is dragged to bar y 120, which gives 1 - 120 / 150 = 0.2.
        EXPECT_NEAR (p.band (k).getValue(), 1.0f - 4.0f * (float) k / 150.0f, 1.0e-6) << "band " << k;
        EXPECT_NEAR (p.host.lastValue (firstHostBand + k), p.band (k).getValue(), 1.0e-6) << "band " << k;
    }

    // Past the right edge and below the bottom: the last band, silenced.
    qvtest::PanelPointer out (panel, p.onBar (29, 0.0f), true);
    // Both coordinates are clamped: x past the last bar picks band 30, and y below the bottom
    // gives 0, which is -100 dB.
    out.dragTo ({ 600.0f, 300.0f });
    out.release();
    EXPECT_FLOAT_EQ (p.band (30).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.band (30).getPlainValue(), -100.0f);
}

TEST (GraphicEQUI, APanelWithoutABandAreaSetsNothing)
{
    EqualiserPanel p;
    auto& panel = *p.panel;

    // Even 8 px wide leaves no band area once the 4 px margins on each side are taken out.
    for (const int width : { 8, 4, 0 })
    {
        panel.setSize (width, 150);
        for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
            p.band (k).setValueQuantised (0.5f, true, 0.0);

        for (const float x : { 0.0f, 2.0f, 7.0f, 20.0f })
        {
            // The same event is sent straight to `mouseDown` and `mouseDrag`, bypassing the
            // pointer helper; every band must stay at the 0.5 set above.
            const auto e = qvtest::mouseAt (panel, x, 10.0f);
            panel.mouseDown (e);
            panel.mouseDrag (e);
        }
        for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
            EXPECT_FLOAT_EQ (p.band (k).getValue(), 0.5f) << "width " << width << ", band " << k;
    }
}

TEST (GraphicEQUI, BarsShowTheirGainOverThePanelsShade)
{
    EqualiserPanel p;
    auto& panel = *p.panel;
    // Silence keeps the spectrum trace off, so only the bars and shade are drawn.
    p.render (8, [] (double) { return 0.0f; });

    auto image = qvtest::paintToImage (panel);
    qvtest::writeSnapshot (image, "graphic_eq_flat");

    const auto shade = lookColour (panel, StyleSheet::shadeColourId);
    ASSERT_EQ (shade.getAlpha(), 255);
    // Point (153, 60) is in bar 10's column, above its fill at 0.5, so it shows plain shade.
    EXPECT_TRUE (qvtest::pixelNear (image, 153, 60, qvtest::premultiplied (shade)));
    // Point (153, 85) is below mid-height (75), inside the 0.5 fill, which is composited over the
    // shade.
    EXPECT_TRUE (qvtest::pixelNear (image, 153, 85, qvtest::over (barFill (p.bar (10), 0.5f), shade)));

    // +20 dB fills the bar from its top; -100 dB leaves it empty.
    p.band (10).setValueQuantised (1.0f, true, 0.0);
    p.band (11).setValueQuantised (0.0f, true, 0.0);
    image = qvtest::paintToImage (panel);
    EXPECT_TRUE (qvtest::pixelNear (image, 153, 6, qvtest::over (barFill (p.bar (10), 1.0f), shade)));
    // A band at 0 draws no fill at all, even low in the bar.
    EXPECT_TRUE (qvtest::pixelNear (image, p.bar (11).getBounds().getCentreX(), 100, qvtest::premultiplied (shade)));

    // A curve drawn with one stroke.
    qvtest::PanelPointer pointer (panel, p.onBar (0, 100.0f), true);
    for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
        pointer.dragTo ({ (float) p.bar (k).getBounds().getCentreX(),
                          75.0f - 55.0f * std::sin ((float) k / 30.0f * juce::MathConstants<float>::twoPi) });
    pointer.release();
    qvtest::writeSnapshot (qvtest::paintToImage (panel), "graphic_eq_curve");

    // 9 px bars are too narrow to draw.
    for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
        p.band (k).setValueQuantised (1.0f, true, 0.0);
    // (287 - 8) / 31 = 9 px per bar, so each bar's centre at x + 4 keeps the shade even at full
    // value.
    panel.setSize (287, 150);
    ASSERT_EQ (p.bar (10).getWidth(), 9);
    image = qvtest::paintToImage (panel);
    for (int k = 0; k < GraphicEQProcessor::numBands; ++k)
        EXPECT_TRUE (qvtest::pixelNear (image, p.bar (k).getX() + 4, 75, qvtest::premultiplied (shade))) << "bar " << k;
}

TEST (GraphicEQUI, ShowsTheLiveSpectrumOverTheBars)
{
    EqualiserPanel p;
    auto& panel = *p.panel;
    auto& view = panel.getSpectrumView();

    // Fixed seed, so the noise and the snapshot repeat from run to run.
    juce::Random random (19);
    p.render (200, [&] (double t) {
        return 0.05f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t)
             + 0.02f * (float) std::sin (juce::MathConstants<double>::twoPi * 120.0 * t)
             + 0.01f * (random.nextFloat() - 0.5f);
    });
    for (int i = 0; i < 10; ++i)
        view.updateActivity();
    // Ten updates with audio put the level at its top, so the trace is drawn at full strength.
    ASSERT_FLOAT_EQ (view.getLevel(), 100.0f);

    const auto image = qvtest::paintToImage (panel);
    qvtest::writeSnapshot (image, "graphic_eq_spectrum");

    // Without a signal the same panel shows the bars alone.
    p.render (100, [] (double) { return 0.0f; });
    ASSERT_FALSE (p.eq().analyser.signalPresent.load());
    const auto bare = qvtest::paintToImage (panel);
    int traced = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            traced += image.getPixelAt (x, y) != bare.getPixelAt (x, y) ? 1 : 0;
    // Over 1000 pixels change between the two paints, so the trace covers a real area, not a few
    // stray pixels.
    EXPECT_GT (traced, 1000);
}

} // namespace GraphicEQUITestCases
