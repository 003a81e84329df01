#include "ui/editor/AP_Editor.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"

AP_Layout::AP_Layout (std::unique_ptr<juce::Component> p) : panel (std::move (p))
{
    if (panel != nullptr)
        addAndMakeVisible (*panel);
}

AP_Layout::~AP_Layout() = default;

void AP_Layout::resized()
{
    if (panel != nullptr)
        panel->setBounds (getLocalBounds());
}

AP_Editor::AP_Editor (std::unique_ptr<juce::Component> panel, InternalPlugin* processor)
    : juce::AudioProcessorEditor (processor), owner (*processor), layout (std::move (panel))
{
    addAndMakeVisible (layout);
    setResizable (true, true);

    auto bounds = owner.sharedData->restoreWindowSize (owner.getName());
    if (bounds.getWidth() < 200 || bounds.getHeight() < 150)
        bounds = { defaultWidth, defaultHeight };
    setSize (bounds.getWidth(), bounds.getHeight());
}

AP_Editor::~AP_Editor()
{
    owner.sharedData->storeWindowSize (owner.getName(), getLocalBounds());
}

void AP_Editor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void AP_Editor::resized()
{
    layout.setBounds (getLocalBounds());
}
