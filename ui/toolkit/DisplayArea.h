#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Every display lookup of the toolkit (colour shifting, bevel light, overlay, popup centring)
// goes through here, so views behave the same with no display at all (CI, validators): when
// JUCE lists no display, a stand-in main display with user area (0, 0, 1920, 1080) is used.
// Message thread.
namespace DisplayArea
{
    // User area (the display without task bars) of the display JUCE flags as main.
    juce::Rectangle<int> mainUserArea();

    // User area of the display that holds most of `screenBounds`; the main one when none does.
    juce::Rectangle<int> userAreaFor (juce::Rectangle<int> screenBounds);

    // User areas of every display JUCE lists, in its order (empty ones left out); the stand-in's
    // alone when it lists none. In JUCE's logical pixels: divided by the global scale factor.
    juce::Array<juce::Rectangle<int>> allUserAreas();

    // The same areas in the displays' own pixels (multiplied back by the global scale factor), so
    // a scale chosen from them does not change what they measure.
    juce::Array<juce::Rectangle<int>> allUserAreasUnscaled();

    // Whether JUCE lists a real display (the stand-in does not count).
    bool hasRealDisplay();

    // Tests: the stand-in's user area in its own pixels; like a real display it reads divided by
    // the global scale factor (reset with the default 0, 0, 1920, 1080).
    void setStandInUserArea (juce::Rectangle<int> area);
    inline const juce::Rectangle<int> defaultStandInUserArea { 0, 0, 1920, 1080 };
} // namespace DisplayArea
