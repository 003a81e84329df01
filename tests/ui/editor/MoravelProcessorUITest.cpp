// The product's panel: its layout, its switches and knobs, and the curve graph it holds with no
// size that keeps the compressor's knee current.
#include "ui/editor/MoravelProcessorUI.h"
#include "ui/editor/DynamicsCurveGraph.h"
#include "ui/editor/GraphicEQUI.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>

namespace product_panel_tests
{
    using Kind = qvtest::HostRecorder::Event::Kind;

    struct ProductPanel
    {
        ProductPanel()
        {
            panel = std::make_unique<MoravelProcessorUI> (*host.processor);
            panel->setVisible (true);
        }

        qvtest::OwnedLook look { true };
        qvtest::ProductHost host;
        std::unique_ptr<MoravelProcessorUI> panel;
    };
} // namespace product_panel_tests

TEST (MoravelProcessorUI, LaysOutTheEqualiserTheSwitchesAndTwoKnobs)
{
    product_panel_tests::ProductPanel p;
    auto& panel = *p.panel;
    auto& processor = *p.host.processor;

    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 670, 280));
    ASSERT_NE (dynamic_cast<GraphicEQUI*> (panel.getEqualiserPanel()), nullptr);

    const struct
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { panel.getEqualiserPanel(), { 0, 4, 612, 276 } },
        { &panel.getLimiterButton(), { 616, 4, 50, 22 } },
        { &panel.getFilterButton(), { 616, 26, 50, 22 } },
        { panel.getSlider (MoravelProcessor::qIndex), { 616, 52, 50, 110 } },
        { panel.getSlider (MoravelProcessor::mixIndex), { 616, 166, 50, 110 } },
    };
    for (const auto& l : layout)
    {
        EXPECT_EQ (l.component->getBounds(), l.bounds) << l.bounds.toString();
        EXPECT_TRUE (l.component->isVisible()) << l.bounds.toString();
    }

    EXPECT_EQ (panel.getLimiterButton().getMidiParam(), processor.getParamAt (MoravelProcessor::limiterIndex));
    EXPECT_EQ (panel.getFilterButton().getMidiParam(), processor.getParamAt (MoravelProcessor::filterIndex));

    // One knob per host parameter, in order; only "Q" and "Mix" have a place.
    const int numHostParameters = processor.getParameters().size();
    for (int i = 0; i < numHostParameters; ++i)
    {
        auto* slider = panel.getSlider (i);
        ASSERT_NE (slider, nullptr) << i;
        EXPECT_EQ (slider->getMidiParam(), processor.getParamAt (i)) << i;
        EXPECT_TRUE (slider->circularDrag) << i;
        if (i != MoravelProcessor::qIndex && i != MoravelProcessor::mixIndex)
            EXPECT_TRUE (slider->getBounds().isEmpty()) << i;
    }
    EXPECT_EQ (panel.getSlider (numHostParameters), nullptr);

    ASSERT_NE (panel.getCurveGraph(), nullptr);
    EXPECT_TRUE (panel.getCurveGraph()->getBounds().isEmpty());

    qvtest::writeSnapshot (qvtest::paintToImage (panel), "product-panel");
}

TEST (MoravelProcessorUI, SwitchesAndKnobsSetTheirParameters)
{
    product_panel_tests::ProductPanel p;
    auto& panel = *p.panel;
    auto& limiter = p.host.param (MoravelProcessor::limiterIndex);
    const float before = limiter.getNormalisedValue();

    qvtest::pressAndRelease (panel, { 641.0f, 15.0f }, false);
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (limiter.getNormalisedValue(), 1.0f - before);
    EXPECT_FLOAT_EQ (p.host.lastValue (MoravelProcessor::limiterIndex), 1.0f - before);

    qvtest::pressAndRelease (panel, { 641.0f, 15.0f }, false);
    qvtest::deliverPosted();
    EXPECT_FLOAT_EQ (limiter.getNormalisedValue(), before);

    // Dragging the upper knob up moves "Q" and nothing else of the column.
    auto& q = p.host.param (MoravelProcessor::qIndex);
    auto& mix = p.host.param (MoravelProcessor::mixIndex);
    const float qBefore = q.getNormalisedValue(), mixBefore = mix.getNormalisedValue();
    qvtest::PanelPointer knob (panel, { 641.0f, 107.0f }, false);
    knob.dragTo ({ 641.0f, 57.0f });
    knob.release();
    qvtest::deliverPosted();
    EXPECT_NE (q.getNormalisedValue(), qBefore);
    EXPECT_FLOAT_EQ (mix.getNormalisedValue(), mixBefore);
}

// The panel's graph has no size, yet its timer is what takes "Knee" into the compressor's curve
// after a change of mode.
TEST (MoravelProcessorUI, ItsGraphLatchesTheKneeAfterAModeChange)
{
    product_panel_tests::ProductPanel p;
    auto& comp = p.host.processor->compressor;
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! comp.curveDirty.load(); }, 1000));

    comp.getParamAt (CompressorProcessor::kneeIndex)->setValueQuantised (0.8f, true, 0.0);
    comp.setCompressorMode (2);
    EXPECT_NE (comp.kneeAmount.load(), 0.8f);

    // The next of its 40 ms ticks takes it; the bound is looser since a busy machine delays timers.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return comp.kneeAmount.load() == 0.8f; }, 1000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 200.0);
    EXPECT_FALSE (comp.curveDirty.load());

    // With the panel gone nothing takes it.
    p.panel.reset();
    comp.getParamAt (CompressorProcessor::kneeIndex)->setValueQuantised (0.3f, true, 0.0);
    comp.setCompressorMode (1);
    qvtest::pump (120);
    EXPECT_EQ (comp.kneeAmount.load(), 0.8f);
}
