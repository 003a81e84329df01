#include "ui/toolkit/DisplayArea.h"

namespace
{
    juce::Rectangle<int>& standInArea()
    {
        static juce::Rectangle<int> area = DisplayArea::defaultStandInUserArea;
        return area;
    }

    // The stand-in as JUCE would list it: in logical pixels.
    juce::Rectangle<int> standIn()
    {
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        // Scale 1 needs no division, and a non-positive scale would divide by zero or flip the
        // area, so both return the area unchanged. At scale 2 the default reads as 960 x 540.
        if (scale == 1.0f || scale <= 0.0f)
            return standInArea();
        return (standInArea().toFloat() / scale).toNearestInt();
    }
} // namespace

namespace DisplayArea
{
    bool hasRealDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    juce::Rectangle<int> mainUserArea()
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->userArea;
        return standIn();
    }

    juce::Rectangle<int> userAreaFor (juce::Rectangle<int> screenBounds)
    {
        if (hasRealDisplay())
            if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds))
                return display->userArea;
        return mainUserArea();
    }

    juce::Array<juce::Rectangle<int>> allUserAreas()
    {
        juce::Array<juce::Rectangle<int>> areas;
        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            if (! display.userArea.isEmpty())
                areas.add (display.userArea);
        if (areas.isEmpty())
            areas.add (standIn());
        return areas;
    }

    juce::Array<juce::Rectangle<int>> allUserAreasUnscaled()
    {
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        auto areas = allUserAreas();
        for (auto& area : areas)
            area = (area.toFloat() * scale).toNearestInt();
        return areas;
    }

    void setStandInUserArea (juce::Rectangle<int> area)
    {
        standInArea() = area;
    }
} // namespace DisplayArea
