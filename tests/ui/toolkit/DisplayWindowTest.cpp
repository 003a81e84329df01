#include "ui/toolkit/DisplayWindow.h"

#include "support/LookSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace DisplayWindowTestCases
{

using SafePopup = juce::Component::SafePointer<DisplayWindow>;

TEST (DisplayWindow, ShowsCentredOnTheMainDisplayAndGoesAboutTwoSecondsLater)
{
    qvtest::OwnedLook o (true);
    SafePopup popup (new DisplayWindow ("Preset Saved"));
    EXPECT_EQ (popup->getBounds().getWidth(), 260);
    EXPECT_EQ (popup->getBounds().getHeight(), 60);
    EXPECT_FALSE (popup->isShownOnDesktop());
    bool clicks = true, childClicks = true;
    popup->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    EXPECT_FALSE (popup->getWantsKeyboardFocus());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup == nullptr || popup->isShownOnDesktop(); }, 2000));
    const auto firstTick = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NE (popup.getComponent(), nullptr);
    // Centred on the stand-in main display (it shrinks about its centre from here on).
    EXPECT_NEAR (popup->getBounds().getCentreX(), 960, 1);
    EXPECT_NEAR (popup->getBounds().getCentreY(), 540, 1);

    qvtest::writeSnapshot (qvtest::paintToImage (*popup), "popup");

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup == nullptr; }, 4000));
    const auto lived = juce::Time::getMillisecondCounterHiRes() - firstTick;
    EXPECT_GE (lived, 2000.0);
    EXPECT_LE (lived, 2200.0);
}

TEST (DisplayWindow, LongTextsAreCut)
{
    const auto long1000 = juce::String::repeatedString ("x", 1000);
    auto popup = std::make_unique<DisplayWindow> (long1000);
    EXPECT_EQ (popup->getText().length(), 201);
    EXPECT_TRUE (popup->getText().endsWith (juce::String::charToString ((juce::juce_wchar) 0x2026)));
    EXPECT_EQ (popup->getWidth(), 3095);
    EXPECT_EQ (popup->getHeight(), 60);

    EXPECT_EQ (DisplayWindow::shortened ("Preset Saved"), "Preset Saved");
    EXPECT_EQ (DisplayWindow::shortened (juce::String::repeatedString ("y", 200)).length(), 200);
}

TEST (DisplayWindow, BackgroundDarkensToBlackOverFifteenTicks)
{
    qvtest::OwnedLook o (true);
    o.look->setColourScheme (juce::Colours::black, 1.0f, 0.0f);
    auto popup = std::make_unique<DisplayWindow> ("");
    EXPECT_EQ (popup->getBounds().getWidth(), 80);

    // Before the first tick: c1 = mid tone (0xff664f4f) with hue + 0.2 and brightness x 0.8.
    EXPECT_TRUE (qvtest::pixelNear (qvtest::paintToImage (*popup), 26, 20, 0xff4e523f));
    popup->ticks = 15.0f;
    EXPECT_TRUE (qvtest::pixelNear (qvtest::paintToImage (*popup), 26, 20, 0xff000000));
    popup->ticks = 40.0f; // past the end it stays black
    EXPECT_TRUE (qvtest::pixelNear (qvtest::paintToImage (*popup), 26, 20, 0xff000000));
}

TEST (DisplayWindow, APopupOnAPanelMovesToTheDesktopWhereItIs)
{
    qvtest::OwnedLook o;
    juce::Component panel;
    panel.setBounds (100, 200, 400, 300);
    SafePopup popup (new DisplayWindow ("Saved"));
    panel.addAndMakeVisible (*popup);
    popup->centreWithSize (popup->getWidth(), popup->getHeight());
    const auto onScreen = popup->getScreenBounds();

    SafePopup other (new DisplayWindow ("Other")); // lives and dies on its own
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup->isShownOnDesktop(); }, 2000));
    EXPECT_EQ (popup->getParentComponent(), nullptr);
    EXPECT_EQ (popup->getBounds().getCentre(), onScreen.getCentre());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return popup == nullptr && other == nullptr; }, 4000));
    EXPECT_EQ (panel.getNumChildComponents(), 0);
}

} // namespace DisplayWindowTestCases
