#include "ui/toolkit/DisplayWindow.h"

namespace
{
    int numAlive = 0;
}

DisplayWindow::DisplayWindow (const juce::String& t)
    : text (t)
{
    ++numAlive;
    setOpaque (false);
    setSize (15 * text.length() + 80, 60);
    startTimer (50);
}

DisplayWindow::~DisplayWindow()
{
    --numAlive;
}

int DisplayWindow::getNumAlive() noexcept
{
    return numAlive;
}

void DisplayWindow::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId).withAlpha (0.9f));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (juce::Font (22.0f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

void DisplayWindow::timerCallback()
{
    if (! onDesktop)
    {
        onDesktop = true;
        shownAt = juce::Time::getMillisecondCounter();

        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            setCentrePosition (display->userArea.getCentre());

        setAlwaysOnTop (true);
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible (true);
        return;
    }

    const auto elapsed = juce::Time::getMillisecondCounter() - shownAt;

    if (elapsed >= (juce::uint32) showMilliseconds)
    {
        stopTimer();
        delete this;
        return;
    }

    // Fade out over the last third.
    const float fadeStart = showMilliseconds * 2.0f / 3.0f;
    if ((float) elapsed > fadeStart)
        setAlpha (1.0f - ((float) elapsed - fadeStart) / (showMilliseconds - fadeStart));
}
