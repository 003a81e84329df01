// The compressor's panel on a stand-alone compressor: layouts, the mode, mid/side and saturator
// buttons, enablement, the detector input box, and the lamp and readouts of rendered audio.
#include "ui/editor/CompressorUI.h"
#include "ui/toolkit/NameAndValueLabel.h"

#include "ModuleRigs.h"

#include <gtest/gtest.h>

namespace CompressorUITestCases
{

using CompressorRig = qvtest::ModuleRig<CompressorProcessor>;

namespace
{
    // Asks the processor for its panel and keeps it only when it is a CompressorUI; otherwise it
    // returns null and `component` deletes the panel it was given when it goes out of scope.
    std::unique_ptr<CompressorUI> openPanel (CompressorProcessor& comp)
    {
        auto component = comp.createProcessorPanel();
        // The cast wraps the same object in a second owner, so `component` has to release it
        // below; otherwise both unique_ptrs would delete the panel.
        std::unique_ptr<CompressorUI> panel (dynamic_cast<CompressorUI*> (component.get()));
        if (panel != nullptr)
        {
            component.release();
            panel->setVisible (true); // as in a window: pointers find its children
        }
        return panel;
    }

    // A click on a child of the panel, as the framework delivers it.
    void clickOn (CompressorUI& panel, juce::Component& child)
    {
        // A fatal assertion here returns from this helper only, so a hidden child is never
        // clicked, while the calling test carries on with the failure recorded.
        ASSERT_TRUE (child.isVisible());
        // The child's bounds are relative to the panel, so their centre is already in the panel's
        // coordinates; the press goes to whichever child lies under that point.
        qvtest::pressAndRelease (panel, child.getBounds().getCentre().toFloat(), false);
    }

    // Only the panel's own drawing (its children left out).
    juce::Image panelOnly (CompressorUI& panel)
    {
        // A cleared ARGB image starts fully transparent, so anyPixelPainted later sees only what
        // paint() itself draws.
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        // Calling paint() directly skips paintChildren(), so meters, graphs and buttons stay out
        // of the image.
        panel.paint (g);
        return image;
    }
} // namespace

TEST (CompressorUI, FullLayoutPlacesTheInputMeterWithTheModeButtonsBelowIt)
{
    CompressorRig rig;
    auto panel = openPanel (rig.module);
    ASSERT_NE (panel, nullptr);
    // 600 x 500 is the panel's own size before anything resizes it; every bound in the table below
    // rests on it.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 600, 500));

    const struct
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { &panel->getInMeter(), { 10, 4, 40, 166 } },
        { &panel->compressButton, { 0, 224, 56, 15 } },
        { &panel->expandButton, { 0, 239, 56, 15 } },
        { &panel->downButton, { 0, 258, 28, 15 } },
        { &panel->upButton, { 28, 258, 28, 15 } },
        { &panel->getOutMeter(), { 554, 4, 40, 166 } },
        { &panel->getHistoryGraph(), { 60, 0, 480, 331 } },
        { &panel->getFilterChart(), { 119, 350, 177, 135 } },
        { &panel->getCurveGraph(), { 317, 350, 177, 135 } },
        { &panel->softButton, { 498, 350, 34, 20 } },
    };
    // The name and title in the message show which entry of the table failed.
    for (const auto& l : layout)
        EXPECT_EQ (l.component->getBounds(), l.bounds) << l.component->getName() << " / " << l.component->getTitle();
    EXPECT_NEAR (panel->getHistoryGraph().getAlpha(), 0.5f, 0.01f);
    // Each of these parameter sliders must have zero width, so it takes no room in the full
    // layout.
    for (int index : { 0, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19 }) // edited through meters and buttons
        EXPECT_EQ (panel->getSlider (index)->getWidth(), 0) << index;
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    EXPECT_EQ (rig.param (CompressorProcessor::ratioIndex).getParamLabel(), ":1");

    // The detector filter's chart: its selector hidden, no fading on a press, showing the
    // side-chain filter's type without setting it.
    auto& chart = panel->getFilterChart();
    EXPECT_FALSE (chart.typeBox.isVisible());
    EXPECT_FALSE (chart.fadeWithMouse);
    EXPECT_EQ (chart.typeBox.selectedIndex, FilterTypeEntries::indexForType (rig.module.sidechainFilter.getFilterType()));
    // Setting type 3 on the filter itself and then pumping lets the chart catch up. The box is
    // expected to end at -1 while the filter keeps 3, which shows that showing the type never
    // writes it back.
    rig.module.sidechainFilter.setFilterType (3);
    qvtest::pump (60);
    EXPECT_EQ (chart.typeBox.selectedIndex, -1);
    EXPECT_EQ (rig.module.sidechainFilter.getFilterType(), 3);

    const auto full = qvtest::paintToImage (*panel);
    qvtest::writeSnapshot (full, "compressor-panel-600x500");
    EXPECT_TRUE (qvtest::anyPixelPainted (panelOnly (*panel))); // the section titles
}

TEST (CompressorUI, SmallPanelsUseTheCompactLayout)
{
    CompressorRig rig;
    auto panel = openPanel (rig.module);

    // Wider than 2.5 times its height: it first narrows itself.
    panel->setSize (280, 100);
    // 280 is more than 2.5 x 100 = 250, so the width is cut to 250 while the height stays 100.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 250, 100));
    EXPECT_EQ (panel->getInMeter().getBounds(), juce::Rectangle<int> (0, 0, 20, 100));

    // 299 is below 2.5 x 500 = 1250, so no narrowing. Across the width: a 20 px meter, a 4 px gap,
    // two 45 px slider columns split into halves of 250, the graph from 118 to 275, a 4 px gap,
    // and the out meter from 279 to 299.
    panel->setSize (299, 500);
    const struct
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { &panel->getInMeter(), { 0, 0, 20, 500 } },
        { panel->getSlider (1), { 24, 0, 45, 250 } },
        { panel->getSlider (2), { 69, 0, 45, 250 } },
        { panel->getSlider (3), { 24, 250, 45, 250 } },
        { panel->getSlider (4), { 69, 250, 45, 250 } },
        { &panel->getHistoryGraph(), { 118, 4, 157, 500 } },
        { &panel->getOutMeter(), { 279, 0, 20, 500 } },
    };
    for (const auto& l : layout)
        EXPECT_EQ (l.component->getBounds(), l.bounds);
    EXPECT_FALSE (qvtest::anyPixelPainted (panelOnly (*panel))); // no titles

    // Attack and Release keep their names upright in their tall bars: the text runs across.
    for (const int index : { (int) CompressorProcessor::attackIndex, (int) CompressorProcessor::releaseIndex })
    {
        auto* slider = panel->getSlider (index);
        ASSERT_TRUE (slider->keepNameUpright);
        auto* label = slider->getNameLabel();
        ASSERT_NE (label, nullptr);
        // Draws only the label and returns the bounding box of the pixels that differ from an
        // empty image. With tolerance 0, every drawn pixel counts.
        const auto drawn = [&] {
            juce::Image image (juce::Image::ARGB, label->getWidth(), label->getHeight(), true);
            juce::Graphics g (image);
            label->paint (g);
            juce::Image empty (juce::Image::ARGB, label->getWidth(), label->getHeight(), true);
            return qvtest::differingArea (empty, image, 0);
        };
        const auto upright = drawn();
        // The flag is set back to true straight after the second drawing, so the slider leaves the
        // loop as it entered it.
        slider->keepNameUpright = false;
        const auto turned = drawn();
        slider->keepNameUpright = true;
        EXPECT_GT (upright.getWidth(), upright.getHeight()) << upright.toString();
        EXPECT_GT (turned.getHeight(), turned.getWidth()) << turned.toString();
    }

    qvtest::writeSnapshot (qvtest::paintToImage (*panel), "compressor-panel-299x500");
}

TEST (CompressorUI, ModeButtonsChooseTheMode)
{
    CompressorRig rig;
    rig.module.setCompressorMode (0);
    auto panel = openPanel (rig.module);
    ASSERT_TRUE (panel->downButton.getToggleState());

    // From these expectations, mode = 2 when expanding plus 1 when upward. Starting from 0: Expand
    // gives 2, Up gives 3, Down gives 2, Compress gives 0, and Up gives 1. Each button changes
    // only its own half of the mode.
    const struct
    {
        juce::TextButton* button;
        int mode;
    } clicks[] = { { &panel->compressButton, 0 }, { &panel->expandButton, 2 }, { &panel->upButton, 3 }, { &panel->downButton, 2 },
                   { &panel->compressButton, 0 }, { &panel->upButton, 1 } };
    for (const auto& c : clicks)
    {
        // Clearing the flag before each click means the check below shows that this click marked
        // the curve for rebuilding.
        rig.module.curveDirty = false;
        clickOn (*panel, *c.button);
        EXPECT_EQ (rig.module.compressorMode.load(), c.mode) << c.button->getButtonText();
        EXPECT_TRUE (rig.module.curveDirty.load());
        // The buttons show the mode.
        EXPECT_EQ (panel->compressButton.getToggleState(), c.mode < 2);
        EXPECT_EQ (panel->expandButton.getToggleState(), c.mode >= 2);
        EXPECT_EQ (panel->upButton.getToggleState(), c.mode == 1 || c.mode == 3);
        EXPECT_EQ (panel->downButton.getToggleState(), c.mode == 0 || c.mode == 2);
    }
}

TEST (CompressorUI, MidSideRowsPickOneSourceOrNone)
{
    CompressorRig rig;
    rig.module.midCompBy = 0;
    rig.module.sideCompBy = 0;
    auto panel = openPanel (rig.module);
    EXPECT_FALSE (panel->midByMidButton.isVisible());
    EXPECT_TRUE (panel->getSlider (CompressorProcessor::stereoLinkIndex)->isVisible());

    // Turning mid/side on swaps the stereo link slider for the source rows, and the button's text
    // changes with it.
    clickOn (*panel, panel->midSideButton);
    EXPECT_TRUE (rig.module.useMidSideMode.load());
    EXPECT_TRUE (panel->midByMidButton.isVisible());
    EXPECT_FALSE (panel->getSlider (CompressorProcessor::stereoLinkIndex)->isVisible());
    EXPECT_TRUE (panel->midSideButton.getButtonText().startsWith ("Mid "));

    const struct
    {
        std::atomic<int>& row;
        juce::TextButton& m;
        juce::TextButton& s;
    } rows[] = { { rig.module.midCompBy, panel->midByMidButton, panel->midBySideButton },
                 { rig.module.sideCompBy, panel->sideByMidButton, panel->sideBySideButton } };
    // Each row holds 0 for by-mid, 1 for by-side and 2 for neither. A second click on the side
    // button turns it off and gives 2, and the mid button brings the row back to 0.
    for (const auto& r : rows)
    {
        // Both rows were set to 0 before the panel opened, so each starts with its mid button on.
        ASSERT_TRUE (r.m.getToggleState());
        clickOn (*panel, r.s);
        EXPECT_EQ (r.row.load(), 1);
        EXPECT_FALSE (r.m.getToggleState());
        EXPECT_TRUE (r.s.getToggleState());
        clickOn (*panel, r.s);
        EXPECT_EQ (r.row.load(), 2);
        EXPECT_FALSE (r.m.getToggleState());
        EXPECT_FALSE (r.s.getToggleState());
        clickOn (*panel, r.m);
        EXPECT_EQ (r.row.load(), 0);
    }

    // Turning mid/side off again hides the rows and names the channels left/right.
    clickOn (*panel, panel->midSideButton);
    EXPECT_FALSE (rig.module.useMidSideMode.load());
    EXPECT_FALSE (panel->midByMidButton.isVisible());
    EXPECT_TRUE (panel->midSideButton.getButtonText().startsWith ("Left "));
}

TEST (CompressorUI, SwitchesEnableTheirSliders)
{
    CompressorRig rig;
    auto panel = openPanel (rig.module);

    const struct
    {
        int switchIndex;
        float value;
        int sliderIndex;
        bool enabled;
    } cases[] = {
        { CompressorProcessor::autoReleaseIndex, 1.0f, CompressorProcessor::releaseIndex, false },
        { CompressorProcessor::autoReleaseIndex, 0.0f, CompressorProcessor::releaseIndex, true },
        { CompressorProcessor::filterEnabledIndex, 0.0f, CompressorProcessor::filterFreqIndex, false },
        { CompressorProcessor::filterEnabledIndex, 0.0f, CompressorProcessor::filterResIndex, false },
        { CompressorProcessor::filterEnabledIndex, 1.0f, CompressorProcessor::filterFreqIndex, true },
        { CompressorProcessor::filterEnabledIndex, 1.0f, CompressorProcessor::filterResIndex, true },
    };
    for (const auto& c : cases)
    {
        // The panel learns of the switch only once posted messages are delivered and the loop has
        // run. Both happen before the enablement is read.
        rig.param (c.switchIndex).setPlainValue (c.value);
        qvtest::deliverPosted();
        qvtest::pump (30);
        EXPECT_EQ (panel->getSlider (c.sliderIndex)->isEnabled(), c.enabled) << c.switchIndex << " at " << c.value;
    }
}

TEST (CompressorUI, SaturatorButtonsEngageAndOpenTheirSaturator)
{
    CompressorRig rig;
    auto panel = openPanel (rig.module);
    const struct
    {
        juce::TextButton& button;
        int index;
    } buttons[] = { { panel->softButton, CompressorProcessor::softClipIndex },
                    { panel->tradButton, CompressorProcessor::saturationIndex },
                    { panel->tapeButton, CompressorProcessor::tanhSaturationIndex } };
    for (const auto& b : buttons)
    {
        auto& param = rig.param (b.index);
        // Each saturator must start disengaged, or the first click would test turning it off.
        ASSERT_FALSE (param.isEngaged());
        clickOn (*panel, b.button);
        EXPECT_TRUE (param.isEngaged()) << b.button.getButtonText();
        // Engaging by button sets the full amount: normalised 1, which is plain 100.
        EXPECT_FLOAT_EQ (param.getNormalisedValue(), 1.0f);
        EXPECT_FLOAT_EQ (param.getPlainValue(), 100.0f);
        clickOn (*panel, b.button);
        EXPECT_FALSE (param.isEngaged());
    }
}

// The box sets "Sidechain" from its choice; a box with nothing chosen changes nothing.
TEST (CompressorUI, DetectorInputBoxWithoutSelectionLeavesTheSidechainAlone)
{
    CompressorRig rig;
    auto panel = openPanel (rig.module);
    auto& box = panel->getDetectorInputBox();
    auto& sidechain = rig.param (CompressorProcessor::sidechainIndex);
    // Index 0 is the box's starting choice, and item 1 names the side-chain inputs.
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    EXPECT_EQ (box.getItemText (1), "Sidechain (3 & 4)");

    const struct
    {
        float before;
        int chosen;
        float after;
    } cases[] = { { 0.0f, 1, 1.0f }, { 1.0f, 0, 0.0f }, { 1.0f, -1, 1.0f }, { 0.0f, -1, 0.0f } };
    for (const auto& c : cases)
    {
        // The parameter is set and the box is given time to follow it before the choice is made,
        // so each case starts from a known selection.
        sidechain.setPlainValue (c.before);
        qvtest::deliverPosted();
        qvtest::pump (30);
        // A chosen index of -1 stands for a cleared box. Both cases with -1 expect the parameter
        // to keep its value from `before`.
        if (c.chosen < 0)
            box.setSelectedId (0, juce::sendNotificationSync); // clears the selection
        else
            box.setSelectedItemIndex (c.chosen, juce::sendNotificationSync);
        qvtest::deliverPosted();
        EXPECT_FLOAT_EQ (sidechain.getPlainValue(), c.after) << c.before << " chosen " << c.chosen;
    }
}

// With the compressor host-facing its node meters: the readouts show the levels the block left.
TEST (CompressorUI, LampAndReadoutsFollowARenderedBlock)
{
    CompressorRig rig (true);
    auto panel = openPanel (rig.module);
    // Make-up gain drives the soft clip past 1, where it takes level away.
    rig.param (CompressorProcessor::postGainIndex).setPlainValue (9.0f);
    rig.param (CompressorProcessor::softClipIndex).setEngaged (true);
    rig.param (CompressorProcessor::softClipIndex).setPlainValue (100.0f);
    qvtest::deliverPosted();

    auto& lamp = panel->getShaperLed();
    // Both images are taken before any audio runs; the comparisons after rendering show that the
    // lamp and the readout changed.
    const auto quietLamp = qvtest::paintToImage (lamp);
    const auto quietLabel = qvtest::paintToImage (panel->getRmsLabel (0));

    const auto out = rig.render (150, 0.9f); // past the make-up gain's half-second glide

    // A sine of 0.9: RMS 0.636 in; out about as the last block left the processor.
    auto& in = panel->getRmsLabel (0);
    EXPECT_NEAR (in.getValue (0), 0.9f / std::sqrt (2.0f), 0.01f);
    EXPECT_NEAR (in.getValue (1), 0.9f / std::sqrt (2.0f), 0.01f);
    // The output readout is compared with the RMS of the whole rendered buffer, within 0.015.
    EXPECT_NEAR (panel->getRmsLabel (1).getValue (0), out.getRMSLevel (0, 0, out.getNumSamples()), 0.015f);
    EXPECT_NEAR (panel->getRmsLabel (1).getValue (1), out.getRMSLevel (1, 0, out.getNumSamples()), 0.015f);
    EXPECT_GT (panel->getRmsLabel (2).getValue (0), 0.1f);
    // The third readout shows the latched detector envelope exactly, so it must equal the value
    // the module stored.
    EXPECT_FLOAT_EQ (panel->getRmsLabel (2).getValue (0), rig.module.latchedEnvelopes[0].load());
    EXPECT_FALSE (qvtest::samePixels (quietLabel, qvtest::paintToImage (in)));

    // The lamp's brightness is the level the saturator took away.
    const float taken = rig.module.saturationLevelChange.load();
    // Above 0.05 the lamp's brightness is far enough from the quiet image to tell apart.
    EXPECT_GT (taken, 0.05f);
    // The expected colour is the accent mixed a third of the way toward light green, with its
    // brightness set to `taken` clamped to 0 ... 1. For example, taken = 0.3 gives brightness 0.3,
    // and anything above 1 gives full brightness.
    const auto lampColour = lamp.findColour (StyleSheet::accentColourId).interpolatedWith (juce::Colour (0xff90ee90), 0.33f)
                                .withBrightness (juce::jlimit (0.0f, 1.0f, taken));
    const auto lit = qvtest::paintToImage (lamp);
    // (4, 4) lies inside the lamp, away from its edge.
    EXPECT_TRUE (qvtest::pixelNear (lit, 4, 4, qvtest::premultiplied (lampColour)));
    EXPECT_FALSE (qvtest::samePixels (quietLamp, lit));
}

} // namespace CompressorUITestCases
