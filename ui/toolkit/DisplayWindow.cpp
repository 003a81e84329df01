/*
 * A self-deleting popup. The constructor sizes it from its text and starts a 50 ms timer. The
 * first tick moves it onto the desktop at its current screen position and starts a two-second
 * shrink and fade. Later ticks count up for the paint's darkening and delete the popup once the
 * animation has finished. A file-wide counter tracks live popups.
 */
#include "ui/toolkit/DisplayWindow.h"

#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
    // Raised in the constructor and lowered in the destructor.
    int numAlive = 0;
}

juce::String DisplayWindow::shortened (const juce::String& t)
{
    if (t.length() <= maxCharacters)
        return t;
    // A 250-character text becomes its first 200 characters plus one "…".
    return t.substring (0, maxCharacters) + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

DisplayWindow::DisplayWindow (const juce::String& t)
    : text (shortened (t))
    , animator (std::make_unique<juce::ComponentAnimator>())
{
    ++numAlive;
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    toFront (false);
    setAlwaysOnTop (true);
    setOpaque (false);

    // A panel that adds the popup centres it on itself.
    setBounds (juce::Rectangle<int> (15 * text.length() + 80, 60).withCentre (DisplayArea::mainUserArea().getCentre()));

    setVisible (true);
    startTimer (50);
}

DisplayWindow::~DisplayWindow()
{
    // The timer is stopped and the animation cancelled before anything else, so no tick or
    // animation step reaches a half-destroyed popup.
    stopTimer();
    animator->cancelAllAnimations (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    animator.reset();
    --numAlive;
}

int DisplayWindow::getNumAlive() noexcept
{
    return numAlive;
}

void DisplayWindow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // a falls from 1 at tick 0 to 0 at tick 15 and below zero after that. Tick 7.5 gives a = 0.5,
    // a 0.1 hue turn and a centre brightness factor of 0.4. Brightness is clamped to 0 ... 1, so
    // past tick 15 the background stays black.
    const float a = 1.0f - ticks / 15.0f;
    const float shift = 0.2f * a;
    const auto times = [] (juce::Colour c, float factor) {
        return c.withBrightness (juce::jlimit (0.0f, 1.0f, c.getBrightness() * factor));
    };

    const auto midtone = findColour (StyleSheet::midtoneColourId).withRotatedHue (shift);
    const auto c1 = times (midtone, 0.8f * a);
    const auto c2 = times (midtone, 0.5f * a);
    g.setGradientFill (juce::ColourGradient (c1, (float) (w / 3), (float) (h / 3), c2, (float) w, (float) h, true));
    g.fillAll();

    const auto c3 = findColour (StyleSheet::panelContrastColourId).withRotatedHue (shift);
    const auto c4 = times (c3, 1.6f);
    g.setGradientFill (juce::ColourGradient (c3, (float) (w / 3), (float) (h / 3), c4, (float) w, (float) h, true));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (findColour (StyleSheet::textColourId).withRotatedHue (shift));
    g.setFont (juce::Font ((float) h * 0.5f, juce::Font::bold));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1, 0.1f);
}

void DisplayWindow::timerCallback()
{
    if (! onDesktop)
    {
        // A popup that a panel added leaves it for the desktop at the same screen position.
        const auto screenBounds = getScreenBounds();
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
        setBounds (screenBounds);
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        onDesktop = true;

        const auto b = getBounds();
        // The target is half the size about the same centre, with final alpha 0, reached over
        // showMilliseconds.
        animator->animateComponent (this, { b.getX() + b.getWidth() / 4, b.getY() + b.getHeight() / 4, b.getWidth() / 2, b.getHeight() / 2 },
                                    0.0f, showMilliseconds, false, 0.1, 1.0);
        return;
    }

    ticks += 1.0f;
    // The popup deletes itself once the animation ends, after about 40 ticks; nothing runs after
    // delete this.
    if (! animator->isAnimating (this))
        delete this;
}
