// The colour panel over the product's editor: where the frame puts it, the sliders it starts
// from, the palette it derives live, going once the focus is elsewhere, and the scheme kept
// across editors.
#include "ui/editor/ColorShifter.h"

#include "ProductEditorRig.h"

#include <gtest/gtest.h>

namespace ColorShifterTestCases
{
namespace
{
    juce::Component* focusStandIn = nullptr;

    // Stands in for the keyboard focus (a window without a display never takes it).
    struct FocusStandIn
    {
        FocusStandIn()
        {
            focusStandIn = nullptr;
            qv::setFocusReader ([] { return focusStandIn; });
        }
        ~FocusStandIn()
        {
            qv::setFocusReader (nullptr);
            focusStandIn = nullptr;
        }
        void set (juce::Component* c) { focusStandIn = c; }
    };

    // The panel colour a look derives from this scheme.
    juce::Colour panelColourOf (juce::Colour seed, float saturation, float contrast)
    {
        StyleSheet fresh;
        fresh.setColourScheme (seed, saturation, contrast);
        return fresh.findColour (StyleSheet::panelColourId);
    }
} // namespace

TEST (ColorShifter, OpensAtTheTopCentreAndRecoloursTheEditorLive)
{
    FocusStandIn focus;
    qvtest::ProductEditorRig rig;
    rig.open();
    auto& layout = rig.layout();
    ASSERT_EQ (layout.getWidth(), 678);
    rig.host.processor->enabledParam.setValue (1.0f); // no veil over the frame
    auto& look = dynamic_cast<StyleSheet&> (layout.getLookAndFeel());
    const auto tint = look.findColour (StyleSheet::tintColourId);

    auto* shifter = layout.openColourSettings();
    focus.set (shifter);
    ASSERT_NE (shifter, nullptr);
    EXPECT_EQ (shifter->getParentComponent(), &layout);
    EXPECT_TRUE (shifter->isVisible());
    EXPECT_EQ (shifter->getBounds(), juce::Rectangle<int> (264, 0, 150, 150));

    // The sliders start from the look's tint; the contrast slider stays hidden.
    EXPECT_NEAR (shifter->hueSlider.getValue(), tint.getHue(), 1.0e-6);
    EXPECT_NEAR (shifter->saturationSlider.getValue(), juce::jlimit (0.0f, 0.33f, tint.getSaturation()), 1.0e-6);
    EXPECT_NEAR (shifter->brightnessSlider.getValue(), tint.getBrightness(), 1.0e-6);
    EXPECT_FALSE (shifter->contrastSlider.isVisible());
    EXPECT_EQ (shifter->hueSlider.getBounds(), juce::Rectangle<int> (4, 4, 142, 47));
    EXPECT_EQ (shifter->saturationSlider.getBounds(), juce::Rectangle<int> (4, 51, 142, 47));
    EXPECT_EQ (shifter->brightnessSlider.getBounds(), juce::Rectangle<int> (4, 98, 142, 47));

    const auto before = qvtest::paintToImage (*rig.editor);

    // A press in the middle of the brightness slider: 0.25, and the look takes the new seed.
    shifter->hueSlider.setValue (0.55, juce::dontSendNotification);
    qvtest::pressAndRelease (*shifter, { 75.0f, 121.0f }, true);
    EXPECT_NEAR (shifter->brightnessSlider.getValue(), 0.25, 1.0e-4);

    const auto seed = juce::Colour::fromHSV (0.55f, 1.0f, (float) shifter->brightnessSlider.getValue(), 1.0f);
    EXPECT_EQ (shifter->getSeedColour(), seed);
    EXPECT_EQ (look.findColour (StyleSheet::seedColourId), seed);
    EXPECT_FLOAT_EQ (look.sat, (float) shifter->saturationSlider.getValue());

    // The panel's own background takes the panel colour of the new palette, and the editor
    // around it is painted anew in it.
    const auto expected = panelColourOf (seed, look.sat, look.contrast);
    EXPECT_TRUE (qvtest::pixelNear (qvtest::paintToImage (*shifter), 2, 75, qvtest::premultiplied (expected)));
    const auto after = qvtest::paintToImage (*rig.editor);
    qvtest::writeSnapshot (after, "colour_panel_over_editor");
    EXPECT_FALSE (qvtest::samePixels (before, after));
    EXPECT_TRUE (qvtest::pixelNear (after, 266, 75, qvtest::premultiplied (expected), 40)); // the frame's light lies over it

    focus.set (nullptr);
    juce::Component::SafePointer<ColorShifter> safe (shifter);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return safe == nullptr; }, 2000));
}

TEST (ColorShifter, GoesWithinATickOnceTheFocusIsElsewhere)
{
    FocusStandIn focus;
    qvtest::ProductEditorRig rig;
    rig.open();
    auto& layout = rig.layout();

    juce::Component::SafePointer<ColorShifter> shifter (layout.openColourSettings());
    focus.set (&shifter->saturationSlider); // inside the panel: it stays
    qvtest::pump (350);
    ASSERT_NE (shifter, nullptr);
    EXPECT_EQ (shifter->getParentComponent(), &layout);

    const auto childrenBefore = layout.getNumChildComponents();
    focus.set (&layout.menuButton);
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return shifter == nullptr; }, 2000));
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, 100u + 150u); // one tick, plus a loaded machine's slack
    EXPECT_EQ (layout.getNumChildComponents(), childrenBefore - 1);

    // A panel whose frame has gone only deletes itself.
    juce::Component::SafePointer<ColorShifter> orphan (new ColorShifter (juce::Colours::teal));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return orphan == nullptr; }, 2000));
}

TEST (ColorShifter, TheChosenSchemeSurvivesClosingAndReopeningTheEditor)
{
    FocusStandIn focus;
    qvtest::ProductEditorRig rig;
    rig.open();
    auto* shifter = rig.layout().openColourSettings();
    focus.set (shifter);
    shifter->hueSlider.setValue (0.8, juce::sendNotificationSync);
    shifter->brightnessSlider.setValue (0.4, juce::sendNotificationSync);
    const auto chosen = shifter->getSeedColour();
    auto& look = dynamic_cast<StyleSheet&> (rig.layout().getLookAndFeel());
    ASSERT_EQ (look.findColour (StyleSheet::seedColourId), chosen);

    // The panel outlives its frame and goes at its next tick.
    juce::Component::SafePointer<ColorShifter> safe (shifter);
    focus.set (nullptr);
    rig.editor.reset();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return safe == nullptr; }, 2000));
    EXPECT_EQ (rig.shared().getProductSettings().getProperty ("UISeedColor").toString(), chosen.toString());

    look.setColourScheme (juce::Colours::darkred, 0.1f, 0.0f);
    rig.open();
    EXPECT_EQ (look.findColour (StyleSheet::seedColourId), chosen);
}

} // namespace ColorShifterTestCases
