// The auto filter's panel and its response chart: layout, the type selectors (which follow the
// processor silently and set the type only when a user chooses), the pad's gestures and the
// response curve; the toolkit pieces they added (silent selection, fade option).
#include "ui/editor/AutoFilterUI.h"

#include "ModuleRigs.h"

#include <gtest/gtest.h>

namespace AutoFilterUITestCases
{

using FilterRig = qvtest::ModuleRig<AutoFilterProcessor>;

namespace
{
    // The panel as the module makes it, visible as in a window.
    std::unique_ptr<AutoFilterUI> openPanel (AutoFilterProcessor& filter)
    {
        auto component = filter.createProcessorPanel();
        std::unique_ptr<AutoFilterUI> panel (dynamic_cast<AutoFilterUI*> (component.get()));
        if (panel != nullptr)
            component.release();
        if (panel != nullptr)
            panel->setVisible (true);
        return panel;
    }

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    // The points of the response, in order (the curve's, then the two anchors).
    std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                points.push_back ({ it.x1, it.y1 });
        return points;
    }
} // namespace

TEST (AutoFilterUI, IsNamedSizedAndLaidOut)
{
    FilterRig rig;
    auto panel = openPanel (rig.module);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "tt filter control");
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 500, 312));
    EXPECT_TRUE (panel->getWantsKeyboardFocus());

    // Chart 2/3 of the width less 20 over a 15 px row; the LFO graph a third high at the right.
    const struct
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { &panel->getChart(), { 15, 0, 313, 297 } },
        { panel->getSlider (3), { 0, 0, 15, 297 } },
        { panel->getSlider (2), { 15, 297, 313, 15 } },
        { &panel->getLfoGraph(), { 347, 0, 153, 104 } },
        { panel->getSlider (5), { 332, 0, 15, 104 } },
        { panel->getSlider (4), { 347, 104, 153, 15 } },
        { panel->getSlider (6), { 347, 119, 76, 15 } },
        { panel->getSlider (7), { 423, 119, 76, 15 } },
        { panel->getSlider (1), { 332, 297, 168, 15 } },
        { &panel->getHiddenTypeBox(), { 121, -15, 100, 15 } },
    };
    for (const auto& l : layout)
    {
        ASSERT_NE (l.component, nullptr);
        EXPECT_EQ (l.component->getBounds(), l.bounds) << l.component->getName();
    }
    EXPECT_EQ (panel->getSlider (0)->getWidth(), 0); // the enable switch is not shown
    EXPECT_FALSE (panel->getHiddenTypeBox().isVisible());
    EXPECT_TRUE (panel->getChart().typeBox.isVisible());
    EXPECT_EQ (panel->getChart().typeBox.getBounds(), juce::Rectangle<int> (271, 2, 40, 20));
    EXPECT_TRUE (panel->getChart().fadeWithMouse);
    EXPECT_TRUE (panel->getLfoGraph().fadeWithMouse);
    EXPECT_TRUE (panel->getLfoGraph().waveBox.isVisible());
    EXPECT_EQ (panel->getSlider (2)->getName(), "Freq");

    qvtest::writeSnapshot (qvtest::paintToImage (*panel), "auto-filter-panel");
}

// Entry i stands for type i + 1, skipping the constant-skirt band-pass (3).
TEST (AutoFilterUI, ChoosingAnEntrySetsItsType)
{
    const int types[] = { 1, 2, 4, 5, 6, 7, 8 };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (FilterTypeEntries::typeForIndex (i), types[i]);
        EXPECT_EQ (FilterTypeEntries::indexForType (types[i]), i);
    }
    for (int type : { 0, 3, 9, -1 })
        EXPECT_EQ (FilterTypeEntries::indexForType (type), -1) << type;
    for (int index : { -1, 7 })
        EXPECT_EQ (FilterTypeEntries::typeForIndex (index), 0) << index;

    FilterRig rig;
    auto panel = openPanel (rig.module);
    auto& box = panel->getChart().typeBox;
    ASSERT_EQ (box.getNumIcons(), 7);

    const struct
    {
        int menuResult, type;
    } choices[] = { { 3, 4 }, { 7, 8 }, { 1, 1 }, { 2, 2 } };
    for (const auto& c : choices)
    {
        box.menuResult (c.menuResult); // the row picked in the pop-up
        qvtest::pump (30);
        EXPECT_EQ (rig.module.getFilterType(), c.type) << c.menuResult;
        EXPECT_EQ (panel->getHiddenTypeBox().selectedIndex, c.menuResult - 1);
    }
}

// Opening the panel or a change message never sets the type: a type without an entry shows none.
TEST (AutoFilterUI, SelectorsFollowTheProcessorWithoutChangingIt)
{
    FilterRig rig;
    const struct
    {
        int type, shown;
    } cases[] = { { 3, -1 }, { 9, -1 }, { 5, 3 }, { 2, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        rig.module.setFilterType (c.type);
        qvtest::pump (30);
        auto panel = openPanel (rig.module);
        qvtest::pump (60);
        EXPECT_EQ (rig.module.getFilterType(), c.type);
        EXPECT_EQ (panel->getChart().typeBox.selectedIndex, c.shown);
        EXPECT_EQ (panel->getHiddenTypeBox().selectedIndex, c.shown);

        rig.module.sendChangeMessage();
        qvtest::pump (60);
        EXPECT_EQ (rig.module.getFilterType(), c.type);
        EXPECT_EQ (panel->getChart().typeBox.selectedIndex, c.shown);
    }

    // A type set elsewhere is shown by both selectors.
    auto panel = openPanel (rig.module);
    rig.module.setFilterType (6);
    qvtest::pump (60);
    EXPECT_EQ (panel->getChart().typeBox.selectedIndex, 4);
    EXPECT_EQ (panel->getHiddenTypeBox().selectedIndex, 4);
    EXPECT_EQ (rig.module.getFilterType(), 6);
}

TEST (AutoFilterUI, ThePadSetsFreqAndResInsideGestures)
{
    FilterRig rig;
    auto panel = openPanel (rig.module);
    auto& freq = rig.param (AutoFilterProcessor::freqIndex);
    auto& res = rig.param (AutoFilterProcessor::resIndex);

    // The chart's top-left corner: "Freq" at its bottom, "Res" at its top.
    qvtest::PanelPointer pointer (*panel, { 15.0f, 0.0f }, false);
    ASSERT_EQ (pointer.target, &panel->getChart());
    qvtest::deliverPosted();
    EXPECT_NEAR (freq.getNormalisedValue(), 0.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (res.getNormalisedValue(), 1.0f);

    pointer.dragTo ({ 15.0f + 313.0f / 2.0f, 400.0f }); // below the chart: "Res" clamps
    qvtest::deliverPosted();
    EXPECT_NEAR (freq.getNormalisedValue(), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ (res.getNormalisedValue(), 0.0f);
    pointer.release();
    qvtest::deliverPosted();

    EXPECT_TRUE (qvtest::allChangesInOneGesture (rig.host, AutoFilterProcessor::freqIndex));
    EXPECT_TRUE (qvtest::allChangesInOneGesture (rig.host, AutoFilterProcessor::resIndex));
}

TEST (BrickWallChart, ALowPassDrawsLowerAboveItsCutoffAndANarrowChartOnlyItsAnchors)
{
    FilterRig rig;
    rig.module.setFilterType (1);
    rig.module.getParamAt (AutoFilterProcessor::freqIndex)->setPlainValue (1000.0f);
    qvtest::deliverPosted();

    BrickWallChart chart (&rig.module);
    chart.setBounds (0, 0, 306, 200);
    chart.updateResponse();
    const auto points = pointsOf (chart.getResponsePath());
    ASSERT_EQ (points.size(), 302u); // 300 columns and two anchors

    const auto& range = rig.param (AutoFilterProcessor::freqIndex).getNormalisableRange();
    auto columnOf = [&] (float hz) { return (size_t) juce::roundToInt (range.convertTo0to1 (hz) * 300.0f); };
    const auto low = points[columnOf (100.0f)], high = points[columnOf (10000.0f)];
    EXPECT_GT (high.y, low.y + 40.0f) << low.toString() << " / " << high.toString(); // y grows downwards
    EXPECT_LT (low.x, high.x);
    for (const auto& p : points)
        EXPECT_TRUE (juce::Rectangle<float> (3.9f, 3.9f, 298.2f, 192.2f).contains (p)) << p.toString();

    qvtest::writeSnapshot (qvtest::paintToImage (chart), "auto-filter-chart-lowpass-1k");

    // Six pixels leave no room for response points.
    chart.setBounds (0, 0, 6, 200);
    chart.updateResponse();
    EXPECT_EQ (pointsOf (chart.getResponsePath()).size(), 2u);
}

TEST (QV_IconComboBox, SilentSelectionTellsNoOne)
{
    qvtest::OwnedLook look { true };
    QV_IconComboBox box ("types");
    FilterTypeEntries::addIcons (box);
    ChangeCounter counter;
    box.addChangeListener (&counter);

    box.setSelectedIndexSilently (4);
    box.setSelectedIndexSilently (-1);
    qvtest::pump (30);
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (box.selectedIndex, -1);

    box.setSelectedIndex (2);
    qvtest::pump (30);
    EXPECT_EQ (counter.count, 1);
    box.removeChangeListener (&counter);
}

// With the option off a press leaves the selector where it is; with it on the press fades it.
TEST (WaveGeneratorGraph, FadesItsSelectorOnAPressOnlyWhenAsked)
{
    FilterRig rig;
    for (const bool fade : { false, true })
    {
        SCOPED_TRACE (fade);
        WaveGeneratorGraph graph (&rig.module.waveGenerator.oscillator);
        graph.setBounds (0, 0, 200, 100);
        graph.setVisible (true);
        graph.waveBox.setVisible (true);
        graph.fadeWithMouse = fade;
        qvtest::PanelPointer pointer (graph, { 50.0f, 50.0f }, false);
        qvtest::pump (700);
        EXPECT_EQ (graph.waveBox.isVisible(), ! fade);
        pointer.release();
        qvtest::pump (700);
        EXPECT_TRUE (graph.waveBox.isVisible());
    }
}

} // namespace AutoFilterUITestCases
