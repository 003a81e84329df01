#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/Constants.h"
#include "modules/compressor/CompressorProcessor.h"

#include "support/LookSupport.h"
#include "support/ProductHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

TEST (SettingsWindow, WindowsThatRecordAProcessorCloseWithItAndNoOtherInstance)
{
    qvtest::OwnedLook look (true);
    auto host = std::make_unique<qvtest::ProductHost>();
    auto other = std::make_unique<qvtest::ProductHost>();
    auto module = std::make_unique<CompressorProcessor>(); // embedded kind: not host-facing

    SafeComponent panel (panelOf (100, 100));
    SafeWindow ofHost (new SettingsWindow ("A", panel));
    SafeScreen overlay (new Screen (ofHost));
    ofHost->setProcessor (host->processor.get());

    SafeWindow ofOther (new SettingsWindow ("B", panelOf (100, 100)));
    new Screen (ofOther);
    ofOther->setProcessor (other->processor.get());
    ofOther->detachToDesktop();

    SafeWindow ofModule (new SettingsWindow ("C", panelOf (100, 100)));
    new Screen (ofModule);
    ofModule->setProcessor (module.get());
    ofModule->detachToDesktop();

    SafeWindow plain (new SettingsWindow ("D", panelOf (100, 100)));
    new Screen (plain);
    plain->detachToDesktop();

    // Recorded once, unrecorded again, then deleted by its "X": never closed twice.
    SafeWindow closedEarly (new SettingsWindow ("E", panelOf (100, 100)));
    new Screen (closedEarly);
    closedEarly->setProcessor (host->processor.get());
    closedEarly->setProcessor (other->processor.get());
    EXPECT_EQ (getWindowsOf (host->processor.get()), juce::Array<SettingsWindow*> (ofHost.getComponent()));
    EXPECT_EQ (getWindowsOf (other->processor.get()).size(), 2);
    closedEarly->getCloseButton().onClick();
    EXPECT_EQ (getWindowsOf (other->processor.get()).size(), 1);

    // The module goes: its window alone.
    module.reset();
    EXPECT_TRUE (ofModule == nullptr);
    EXPECT_TRUE (ofHost != nullptr && ofOther != nullptr && plain != nullptr);
    EXPECT_EQ (detachedSettingsWindows.size(), 2);

    // The host-facing processor goes: its window in the overlay, with the overlay and the panel,
    // and the popped-out window that records none; the other instance's stays popped out.
    host.reset();
    EXPECT_TRUE (ofHost == nullptr);
    EXPECT_TRUE (overlay == nullptr);
    EXPECT_TRUE (panel == nullptr);
    EXPECT_TRUE (plain == nullptr);
    ASSERT_TRUE (ofOther != nullptr);
    EXPECT_EQ (detachedSettingsWindows, juce::Array<SettingsWindow*> (ofOther.getComponent()));

    other.reset();
    EXPECT_TRUE (ofOther == nullptr);
    EXPECT_TRUE (detachedSettingsWindows.isEmpty());
}

// A window's content is painted only inside a use of its processor's life: a processor that
// begins to go on another thread waits for a paint in progress, and from then on the window paints
// nothing of its content and takes no clicks; it stays until the processor is gone.
TEST (SettingsWindow, PaintsItsContentOnlyWhileItsProcessorLives)
{
    struct Panel : juce::Component
    {
        void paint (juce::Graphics&) override
        {
            ++paints;
            if (auto during = std::exchange (whilePainting, nullptr))
                during();
        }
        int paints = 0;
        std::function<void()> whilePainting;
    };

    qvtest::OwnedLook look (true);
    auto host = std::make_unique<qvtest::ProductHost>();
    auto* panel = new Panel();
    panel->setSize (100, 100);
    SafeWindow window (new SettingsWindow ("A", panel));
    new Screen (window);
    window->setProcessor (host->processor.get());
    const auto life = host->processor->getLife();
    ASSERT_EQ (window->getProcessorLife(), life);

    std::atomic<bool> ended { false };
    std::thread ender;
    panel->whilePainting = [&] {
        ender = std::thread ([&] {
            life->end();
            ended = true;
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_FALSE (ended.load()); // held by this paint
    };
    qvtest::paintToImage (*window);
    ender.join();
    EXPECT_TRUE (ended.load());
    EXPECT_EQ (panel->paints, 1);

    EXPECT_FALSE (life->use());
    qvtest::paintToImage (*window);
    EXPECT_EQ (panel->paints, 1);
    EXPECT_FALSE (window->hitTest (50, 50));
    qvtest::pump (50);
    ASSERT_TRUE (window != nullptr);

    host.reset();
    EXPECT_TRUE (window == nullptr);
}

} // namespace SettingsWindowTestCases
