#include "ui/toolkit/DisplayArea.h"

namespace
{
    juce::Rectangle<int>& standIn()
    {
        static juce::Rectangle<int> area = DisplayArea::defaultStandInUserArea;
        return area;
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

    void setStandInUserArea (juce::Rectangle<int> area)
    {
        standIn() = area;
    }
} // namespace DisplayArea
