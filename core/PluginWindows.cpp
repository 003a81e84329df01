#include "core/PluginWindows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
juce::Colour defaultWindowBackground()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
}

// Without a display (a headless host or validator) there is no main monitor to centre on.
void centreOnMainDisplay (juce::Component& window)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        window.centreWithSize (window.getWidth(), window.getHeight());
}
} // namespace

//==============================================================================
PluginListWindow::PluginListWindow()
    : juce::DocumentWindow ("Available Plugins", defaultWindowBackground(), minimiseButton | closeButton, true)
    , sharedData (getSharedData())
{
    // The list component writes the pedal file while it scans; its folder must exist or the
    // record of a crashing plug-in is silently lost.
    const auto crashFile = getCrashFile();
    crashFile.getParentDirectory().createDirectory();

    setContentOwned (new juce::PluginListComponent (*sharedData->formatManager, *sharedData->knownPluginList, crashFile, nullptr), true);

    setVisible (true);
    setAlwaysOnTop (true);
    centreOnMainDisplay (*this);

    setTitleBarHeight (20);
    setTitleBarButtonsRequired (closeButton, false);

    auto& lf = getLookAndFeel();
    setColour (juce::ResizableWindow::backgroundColourId, lf.findColour (StyleSheet::baseColourId));
    setColour (juce::DocumentWindow::textColourId, lf.findColour (StyleSheet::accentColourId));
}

PluginListWindow::~PluginListWindow()
{
    // The list component refers to the shared data's list: delete it while the data is held.
    clearContentComponent();
    sharedData.reset();
}

void PluginListWindow::closeButtonPressed()
{
    delete this;
}

juce::PluginListComponent* PluginListWindow::getListComponent() const
{
    return dynamic_cast<juce::PluginListComponent*> (getContentComponent());
}

juce::File PluginListWindow::getCrashFile()
{
    return settingsFolder.getChildFile ("RecentlyCrashedPluginsList");
}

//==============================================================================
PluginWindow::PluginWindow (juce::AudioProcessor& processor)
    : juce::DocumentWindow (processor.getName(), defaultWindowBackground(), minimiseButton | closeButton, true)
    , ownerProcessor (processor)
{
    // An editor that is already showing belongs to another window; taking it as well would
    // delete it twice. Such a window shows the generic editor instead.
    juce::AudioProcessorEditor* editor = nullptr;

    if (processor.getActiveEditor() == nullptr)
        editor = processor.createEditorIfNeeded();

    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (processor);

    setContentOwned (editor, true);
    setVisible (true);
    centreOnMainDisplay (*this);

    activePluginWindows.add (this);
}

PluginWindow::~PluginWindow()
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        ownerProcessor.editorBeingDeleted (editor);

    activePluginWindows.removeFirstMatchingValue (this);
    clearContentComponent();
}

void PluginWindow::closeButtonPressed()
{
    delete this;
}

void closeAllPluginWindows()
{
    // Each window takes itself off the list as it goes.
    while (!activePluginWindows.isEmpty())
        delete activePluginWindows.getLast();
}

//==============================================================================
ContentFrame::ContentFrame (juce::Component* contentToShow)
    : content (contentToShow)
    , resizeCorner (std::make_unique<juce::ResizableCornerComponent> (this, nullptr))
{
    if (content != nullptr)
        addAndMakeVisible (content);

    addAndMakeVisible (*resizeCorner);
}

void ContentFrame::paint (juce::Graphics& g)
{
    fillGradientPanel (g, *this);
}

void ContentFrame::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    if (content != nullptr)
        content->setBounds (10, 10, w - 20, h - 20);

    resizeCorner->setBounds (w - 20, h - 20, 20, 20);
}
