/*
 * Checks Screen, an overlay on the desktop that dims the main display's user area and centres one
 * content component over it. Screens are made with new and watched through SafePointer, because
 * the overlay deletes itself when its content is hidden, removed or deleted, and the pointer then
 * reads null. Deleting a shown Screen deletes its content as well, and a Screen made without
 * content is not shown.
 */
#include "ui/toolkit/Screen.h"

#include "support/LookSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ScreenTestCases
{

namespace
{
    // Content with a solid fill, so its pixels stand apart from the dimmed backdrop.
    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::steelblue); }
    };

    using SafeScreen = juce::Component::SafePointer<Screen>;
    using SafeComponent = juce::Component::SafePointer<juce::Component>;
} // namespace

TEST (Screen, ShowsItsContentCentredOnTheMainDisplayOverADimmedArea)
{
    qvtest::OwnedLook o;
    auto* panel = new Panel();
    panel->setSize (0, 200);
    SafeScreen screen (new Screen (panel));

    EXPECT_TRUE (screen->isShownOnDesktop());
    EXPECT_TRUE (screen->isVisible());
    // The panel is centred in the overlay's area: a 300 x 450 panel at (810, 315) has its middle
    // at (810 + 150, 315 + 225) = (960, 540).
    EXPECT_EQ (screen->getBounds(), DisplayArea::defaultStandInUserArea);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (810, 315, 300, 450)); // 0 x 200 shows at 300 x 450
    EXPECT_EQ (panel->getParentComponent(), screen.getComponent());

    const auto image = qvtest::paintToImage (*screen);
    // Outside the content the overlay paints translucent black, checked with zero tolerance.
    EXPECT_TRUE (qvtest::pixelNear (image, 5, 5, 0xb2000000, 0));
    EXPECT_TRUE (qvtest::pixelNear (image, 960, 540, 0xff4682b4, 0)); // the content on top
    qvtest::writeSnapshot (image.rescaled (480, 270), "overlay");

    // A press on the dimmed area changes nothing.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A left-button press at (5, 5) on the overlay itself, outside the panel, is fed straight to
    // mouseDown and mouseUp.
    const juce::MouseEvent press (source, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  screen.getComponent(), screen.getComponent(), juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                  juce::Time::getCurrentTime(), 1, false);
    screen->mouseDown (press);
    screen->mouseUp (press);
    // Runs queued messages so that any deferred close would have taken effect before the checks.
    qvtest::pump (20);
    ASSERT_NE (screen.getComponent(), nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (810, 315, 300, 450));

    delete screen.getComponent(); // deletes the content with it
}

TEST (Screen, KeepsAHeightlessContentsSize)
{
    qvtest::OwnedLook o;
    auto* panel = new Panel();
    panel->setSize (400, 0);
    SafeScreen screen (new Screen (panel));
    // Zero height is kept: a 400 x 0 panel is centred at x = 960 - 200 = 760, y = 540 - 0 = 540.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (760, 540, 400, 0));
    delete screen.getComponent();
}

TEST (Screen, EndsWithItsContent)
{
    qvtest::OwnedLook o;

    // Hidden content: overlay and content go.
    {
        SafeComponent panel (new Panel());
        panel->setSize (200, 100);
        juce::Component* closedWith = nullptr;
        // The second argument is a close callback, and recording its argument shows that it ran.
        SafeScreen screen (new Screen (panel.getComponent(), [&] (juce::Component* c) { closedWith = c; }));
        // Hiding the content closes at once: both pointers read null without any message pumping.
        panel->setVisible (false);
        EXPECT_EQ (screen.getComponent(), nullptr);
        EXPECT_EQ (panel.getComponent(), nullptr);
        EXPECT_NE (closedWith, nullptr);
    }

    // Removed content: only the overlay goes; the content can be shown elsewhere.
    {
        // The test owns the panel here, because after removal the overlay no longer deletes it.
        auto panel = std::make_unique<Panel>();
        panel->setSize (200, 100);
        SafeScreen screen (new Screen (panel.get()));
        screen->removeChildComponent (panel.get());
        EXPECT_EQ (screen.getComponent(), nullptr);
        EXPECT_EQ (panel->getParentComponent(), nullptr);
        juce::Component elsewhere;
        elsewhere.addAndMakeVisible (*panel);
        EXPECT_EQ (panel->getParentComponent(), &elsewhere);
        elsewhere.removeChildComponent (panel.get());
    }

    // Content deleted elsewhere: the overlay goes.
    {
        auto* panel = new Panel();
        panel->setSize (200, 100);
        SafeScreen screen (new Screen (panel));
        delete panel;
        EXPECT_EQ (screen.getComponent(), nullptr);
    }

    // No content: nothing shown, nothing deleted.
    {
        // Not shown, so the unique_ptr is what deletes it at the end of the block.
        auto screen = std::make_unique<Screen> (nullptr);
        EXPECT_FALSE (screen->isShownOnDesktop());
        EXPECT_FALSE (screen->isVisible());
        EXPECT_EQ (screen->getContent(), nullptr);
    }
}

} // namespace ScreenTestCases
