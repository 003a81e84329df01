/*
 * Turns a mouse point in the pad's area into two normalised values, and brackets a
 * press-to-release span with begin and end gesture calls on parameters held by weak reference.
 */
#include "ui/toolkit/XYPadGestures.h"

void XYPadGestures::press (MidiParam* x, MidiParam* y, juce::Point<float> at, juce::Rectangle<int> area)
{
    if (x == nullptr || y == nullptr || area.isEmpty())
        return;

    release();
    gestureX = x;
    gestureY = y;
    x->beginGesture();
    x->setValueQuantised (juce::jlimit (0.0f, 1.0f, at.x / (float) area.getWidth()), true, 0.0);
    y->beginGesture();
    // y is flipped: with an area height of 200, a point at y 50 gives 1 - 0.25 = 0.75.
    y->setValueQuantised (juce::jlimit (0.0f, 1.0f, 1.0f - at.y / (float) area.getHeight()), true, 0.0);
}

void XYPadGestures::drag (MidiParam* x, MidiParam* y, juce::Point<float> at, juce::Rectangle<int> area)
{
    if (x == nullptr || y == nullptr || area.isEmpty())
        return;

    x->setValueQuantised (juce::jlimit (0.0f, 1.0f, at.x / (float) area.getWidth()), true, 0.0);
    y->setValueQuantised (juce::jlimit (0.0f, 1.0f, 1.0f - at.y / (float) area.getHeight()), true, 0.0);
}

void XYPadGestures::release()
{
    if (auto* x = gestureX.get())
        x->endGesture();
    if (auto* y = gestureY.get())
        y->endGesture();
    // Clearing both references makes a second release do nothing.
    gestureX = nullptr;
    gestureY = nullptr;
}
