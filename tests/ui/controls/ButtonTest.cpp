/*
 * Checks that a QV_Button drives its MidiParam and that the host hears each change inside a
 * begin/end gesture. It covers toggle and momentary presses, a right press that changes nothing,
 * and the square style's lit background, checked against a colour recomputed from the button
 * colour. Each test builds an OwnedLook, and often a ProductHost, then sets bounds and calls the
 * mouse handlers directly. It delivers posted messages before counting the host's events.
 */
#include "ui/toolkit/QV_Button.h"
#include "ui/toolkit/RealtimeModifiers.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/AudioNode.h"

#include "support/LookSupport.h"
#include "support/ProductHost.h"

#include <gtest/gtest.h>

namespace ButtonTestCases
{

using Event = qvtest::ProductHost::Event;

namespace
{
    // Index of the host's "Use Limiter" parameter, which the first test asserts by comparing
    // identifiers.
    constexpr int useLimiterIndex = 2;

    // Handed to qv::setModifierReader so that the button reads the right mouse button as held
    // during a press.
    juce::ModifierKeys rightHeld() { return juce::ModifierKeys::rightButtonModifier; }

    // Calls the handlers directly with an event at (5, 5), which lies inside every button's bounds
    // used here, so no real mouse or peer is needed.
    void press (juce::Component& c) { c.mouseDown (qvtest::mouseAt (c, 5, 5)); }
    void release (juce::Component& c) { c.mouseUp (qvtest::mouseAt (c, 5, 5)); }
} // namespace

TEST (QV_Button, TogglePressWritesAndTheHostHearsItInsideTheGesture)
{
    qvtest::OwnedLook look (true);
    qvtest::ProductHost host;
    auto& limiter = host.param (useLimiterIndex);
    ASSERT_EQ (limiter.getIdentifier().toString(), MidiLearner::toIdentifierText ("Use Limiter"));
    ASSERT_EQ (limiter.getPlainValue(), 0.0f);

    QV_Button button (&limiter);
    button.setBounds (0, 0, 60, 30);
    host.settle();

    press (button);
    qvtest::pump (50);
    qvtest::deliverPosted();
    // While the button is still held, the press alone has written 1 and opened the gesture: begin
    // is the first event, 1 is the last value heard, and no end has arrived yet.
    EXPECT_EQ (limiter.getPlainValue(), 1.0f);
    ASSERT_FALSE (host.events.empty());
    EXPECT_EQ (host.events.front().kind, Event::begin);
    EXPECT_EQ (host.lastValue(), 1.0f);
    EXPECT_EQ (host.count (Event::end), 0);

    // The release closes the gesture that the press opened, so end becomes the newest event.
    release (button);
    qvtest::deliverPosted();
    EXPECT_EQ (host.events.back().kind, Event::end);

    // A second press toggles back to 0, and each press and release pair adds exactly one begin and
    // one end, giving two of each.
    press (button);
    qvtest::deliverPosted();
    EXPECT_EQ (limiter.getPlainValue(), 0.0f);
    release (button);
    qvtest::deliverPosted();
    EXPECT_EQ (host.count (Event::begin), 2);
    EXPECT_EQ (host.count (Event::end), 2);
}

TEST (QV_Button, MomentaryHoldsOneAndEveryReleaseClosesTheGesture)
{
    qvtest::OwnedLook look (true);
    qvtest::ProductHost host;
    auto& limiter = host.param (useLimiterIndex);
    // In momentary mode the value is 1 only while the button is held, and the release writes 0
    // back.
    limiter.buttonMode = MidiParam::momentaryMode;
    QV_Button button (&limiter);
    button.setBounds (0, 0, 60, 30);
    host.settle();

    press (button);
    qvtest::deliverPosted();
    EXPECT_EQ (limiter.getPlainValue(), 1.0f);
    release (button);
    qvtest::deliverPosted();
    EXPECT_EQ (limiter.getPlainValue(), 0.0f);
    EXPECT_EQ (host.lastValue(), 0.0f);
    EXPECT_EQ (host.count (Event::begin), 1);
    EXPECT_EQ (host.count (Event::end), 1);

    // Stuck at 1: the press sets 0, and its release still ends the gesture.
    limiter.setValueQuantised (1.0f, true, 0.0);
    host.settle();
    press (button);
    EXPECT_EQ (limiter.getPlainValue(), 0.0f);
    release (button);
    qvtest::deliverPosted();
    // Equal begin and end counts, with no gesture left open, show that the release closes the
    // gesture even though the press moved the value from 1 to 0.
    EXPECT_EQ (host.count (Event::begin), host.count (Event::end));
    EXPECT_FALSE (limiter.isInGesture());
    limiter.buttonMode = MidiParam::toggleMode;
}

TEST (QV_Button, RightPressChangesNothing)
{
    qvtest::OwnedLook look (true);
    MidiParam p ("Switch", { 0.0f, 1.0f });
    p.buttonMode = MidiParam::toggleMode;
    QV_Button button (&p);
    button.setBounds (0, 0, 60, 30);

    // The reader is swapped in only for this press and release and then cleared, and any menu the
    // right press opened is dismissed before checking.
    qv::setModifierReader (rightHeld);
    press (button);
    release (button);
    qv::setModifierReader (nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (p.getPlainValue(), 0.0f);
    EXPECT_FALSE (p.isInGesture());
}

TEST (QV_Button, SquareBackgroundIsLitWhenOn)
{
    qvtest::OwnedLook look (true);
    MidiParam p ("Limit", { 0.0f, 1.0f });
    p.getValueObject()->setColour (juce::Colours::teal.withBrightness (0.5f));
    p.buttonMode = MidiParam::toggleMode;

    QV_Button button (&p);
    button.setSquare();
    // setSquare sets style 3 and also marks the component with a "square" property.
    EXPECT_EQ (button.style, 3);
    EXPECT_TRUE ((bool) button.getProperties()["square"]);
    button.setBounds (0, 0, 60, 30);

    for (bool on : { false, true })
    {
        p.setPlainValue (on ? 1.0f : 0.0f);
        const auto image = qvtest::paintToImage (button);
        qvtest::writeSnapshot (image, on ? "button-on" : "button-off");

        // F of the shared control background, at (2, 2) of its radial gradient from (0, 0).
        const auto k = button.findColour (juce::TextButton::buttonColourId);
        // Brightness, saturation and alpha are clamped first; for example, a colour of brightness
        // 0.8 clamps to 0.5 and becomes 0.7 after the added 0.2.
        float b = juce::jlimit (0.0f, 0.5f, k.getBrightness()) + 0.2f;
        float s = juce::jlimit (0.0f, 0.3f, k.getSaturation());
        float a = juce::jlimit (0.0f, 0.6f, k.getFloatAlpha());
        // On adds 0.2 brightness and 0.4 saturation, so the 0.7 above becomes 0.9; off scales
        // brightness by 0.75 and halves alpha.
        if (on)
            b += 0.2f, s += 0.4f;
        else
            b *= 0.75f, a *= 0.5f;
        const auto f = k.withBrightness (juce::jlimit (0.0f, 1.0f, b)).withSaturation (juce::jlimit (0.0f, 0.7f, s)).withAlpha (a);
        const auto edge = f.withBrightness (f.getBrightness() * 0.7f);
        // Pixel (2, 2) is sqrt(8) ≈ 2.83 from (0, 0), and the 60 x 30 diagonal is hypot(60, 30) ≈
        // 67.08, so the expected colour sits about 4.2% of the way toward the darker edge.
        const auto expected = f.interpolatedWith (edge, std::sqrt (8.0f) / std::hypot (60.0f, 30.0f));
        EXPECT_TRUE (qvtest::pixelNear (image, 2, 2, juce::PixelARGB (expected.getPixelARGB()).getNativeARGB())) << "on " << on;
    }

    // An icon button (the output stage's mute) in both states, for the eye.
    AudioNode node;
    // The mute button is only snapshotted in both states, with no pixel check.
    QV_Button mute (node.mute.get());
    mute.setBounds (0, 0, 40, 40);
    qvtest::writeSnapshot (qvtest::paintToImage (mute), "button-icon-off");
    node.mute->setPlainValue (1.0f);
    qvtest::writeSnapshot (qvtest::paintToImage (mute), "button-icon-on");

    // A button with no parameter still reports a MidiParam, and that parameter is named "button".
    QV_Button named (nullptr);
    named.setBounds (0, 0, 60, 30);
    EXPECT_EQ (named.getMidiParam()->getName (100), "button");
}

} // namespace ButtonTestCases
