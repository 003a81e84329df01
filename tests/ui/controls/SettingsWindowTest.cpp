#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/Constants.h"

#include "support/LookSupport.h"
#include "support/ProductHost.h"

#include <gtest/gtest.h>

namespace SettingsWindowTestCases
{

namespace
{
    using SafeWindow = juce::Component::SafePointer<SettingsWindow>;
    using SafeScreen = juce::Component::SafePointer<Screen>;
    using SafeComponent = juce::Component::SafePointer<juce::Component>;

    juce::Component* panelOf (int w, int h)
    {
        auto* c = new juce::Component();
        c->setSize (w, h);
        return c;
    }

    void pressAt (juce::Component& c, float x, float y)
    {
        c.mouseDown (qvtest::mouseAt (c, x, y));
        c.mouseUp (qvtest::mouseAt (c, x, y));
    }
} // namespace

TEST (SettingsWindow, FramesItsContentWithTitleBarCloseAndPopOut)
{
    qvtest::OwnedLook look (true);
    SafeComponent content (panelOf (300, 450));
    SafeWindow window (new SettingsWindow ("Automation", content));
    SafeScreen screen (new Screen (window));

    EXPECT_EQ (window->getWidth(), 320);
    EXPECT_EQ (window->getHeight(), 490);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (10, 30, 300, 450));
    EXPECT_EQ (window->getCloseButton().getBounds(), juce::Rectangle<int> (295, 5, 20, 20));
    EXPECT_EQ (window->getPopOutButton().getBounds(), juce::Rectangle<int> (273, 5, 20, 20));
    EXPECT_EQ (window->getCloseButton().getButtonText(), "X");

    const auto image = qvtest::paintToImage (*window);
    qvtest::writeSnapshot (image, "settings-window");
    const auto panel = window->findColour (StyleSheet::panelColourId);
    const auto bar = window->findColour (StyleSheet::midtoneColourId).withAlpha ((juce::uint8) 0x99);
    auto expected = juce::PixelARGB (panel.getPixelARGB());
    expected.blend (juce::PixelARGB (bar.getPixelARGB()));
    EXPECT_TRUE (qvtest::pixelNear (image, 40, 15, expected.getNativeARGB()));

    // The window follows its content's size.
    const auto centre = window->getBounds().getCentre();
    ASSERT_TRUE (screen != nullptr);
    content->setSize (300, 550);
    ASSERT_TRUE (screen != nullptr);
    EXPECT_EQ (window->getHeight(), 590);
    EXPECT_EQ (window->getBounds().getCentre(), centre);

    // Presses below the title bar or on "X" leave the window in its overlay.
    pressAt (*window, 100, 30);
    EXPECT_TRUE (screen != nullptr);
    auto& close = window->getCloseButton();
    const auto onClose = qvtest::mouseAt (close, 5, 5);
    static_cast<juce::Component&> (close).mouseDown (onClose);
    window->mouseDown (onClose.getEventRelativeTo (window)); // as a listener of the button would hear it
    EXPECT_TRUE (screen != nullptr);
    EXPECT_FALSE (window->isDetached());

    // The title bar pops it out: the overlay goes, the window is listed once.
    const auto screenPosition = window->getScreenPosition();
    pressAt (*window, 100, 29);
    EXPECT_TRUE (screen == nullptr);
    ASSERT_TRUE (window != nullptr);
    EXPECT_TRUE (window->isDetached());
    EXPECT_EQ (window->getScreenPosition(), screenPosition);
    EXPECT_FALSE (window->getPopOutButton().isVisible());
    pressAt (*window, 100, 10);
    EXPECT_EQ (detachedSettingsWindows.size(), 1);
    EXPECT_EQ (detachedSettingsWindows.getFirst(), window.getComponent());

    // "X" deletes it with its content and unlists it.
    window->getCloseButton().onClick();
    EXPECT_TRUE (window == nullptr);
    EXPECT_TRUE (content == nullptr);
    EXPECT_TRUE (detachedSettingsWindows.isEmpty());
}

TEST (SettingsWindow, HidingTheContentDeletesTheWindowAndItsOverlay)
{
    qvtest::OwnedLook look (true);
    SafeComponent content (panelOf (200, 100));
    SafeWindow window (new SettingsWindow ("Colours", content));
    SafeScreen screen (new Screen (window));
    content->setVisible (false);
    EXPECT_TRUE (window == nullptr);
    EXPECT_TRUE (screen == nullptr);
}

TEST (SettingsWindow, TheHostFacingProcessorTakesPoppedOutWindowsWithIt)
{
    qvtest::OwnedLook look (true);
    auto host = std::make_unique<qvtest::ProductHost>();

    SafeWindow a (new SettingsWindow ("A", panelOf (100, 100)));
    SafeWindow b (new SettingsWindow ("B", panelOf (100, 100)));
    new Screen (a);
    new Screen (b);
    a->detachToDesktop();
    b->detachToDesktop();
    a->detachToDesktop(); // once only
    EXPECT_EQ (detachedSettingsWindows.size(), 2);

    hideDetachedWindows();
    EXPECT_FALSE (a->isVisible());
    EXPECT_EQ (detachedSettingsWindows.size(), 2);

    host.reset();
    EXPECT_TRUE (a == nullptr);
    EXPECT_TRUE (b == nullptr);
    EXPECT_TRUE (detachedSettingsWindows.isEmpty());
}

} // namespace SettingsWindowTestCases
