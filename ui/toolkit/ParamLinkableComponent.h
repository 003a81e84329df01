#pragma once

#include <juce_core/juce_core.h>

class ObjectWithParamArray;

// What the parameter controls share: the processor whose parameters their menus offer as link
// targets. Panels assign the fields directly.
class ParamLinkableComponent
{
public:
    explicit ParamLinkableComponent (const juce::String& n) : name (n) {}

    ObjectWithParamArray* owner = nullptr; // not owned; null offers no link targets
    juce::String name;                     // free for panels; the controls never read it
};
