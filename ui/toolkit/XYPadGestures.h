#pragma once

#include "core/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The two parameters a graph that doubles as an XY pad sets from the mouse: x from left to right,
// y from bottom to top, each clamped to 0..1 over the pad's area. A press begins one change
// gesture on each (ending any a press before left open) and a release ends them, also when the
// pad's parameters were changed in between (and only while they still exist). Message thread.
class XYPadGestures
{
public:
    // Begins both gestures and sets both values; nothing with a parameter missing or an empty area.
    void press (MidiParam* x, MidiParam* y, juce::Point<float> at, juce::Rectangle<int> area);
    // Sets both values, without gestures; nothing with a parameter missing or an empty area.
    static void drag (MidiParam* x, MidiParam* y, juce::Point<float> at, juce::Rectangle<int> area);
    // Ends the gestures the last press began, once.
    void release();

private:
    juce::WeakReference<MidiParam> gestureX, gestureY;
};
