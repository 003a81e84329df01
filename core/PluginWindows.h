#pragma once

// Windows for hosting other plug-ins: the known-plug-in list, a hosted plug-in's editor window
// and a framed panel. All of them live on the message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class AudioProcessor;
class PluginListComponent;
} // namespace juce

class MySharedData;

//==============================================================================
// "Available Plugins": shows and edits the shared data's known-plug-in list. It puts itself on the
// desktop when made and deletes itself when its close button is pressed; nobody else owns it.
// It keeps the shared data alive while it is open.
class PluginListWindow : public juce::DocumentWindow
{
public:
    PluginListWindow();
    ~PluginListWindow() override;

    void closeButtonPressed() override;

    juce::PluginListComponent* getListComponent() const;

    // JUCE's dead-man's-pedal file: a plug-in named there crashed while it was being scanned.
    // Opening the window blacklists those plug-ins and removes the file.
    static juce::File getCrashFile(); // settingsFolder / "RecentlyCrashedPluginsList"

private:
    std::shared_ptr<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListWindow)
};

//==============================================================================
// The desktop window of a hosted plug-in's editor (JUCE's generic editor when the plug-in has
// none). Lists itself in activePluginWindows while it exists and deletes itself when its close
// button is pressed. The processor must outlive the window.
class PluginWindow : public juce::DocumentWindow
{
public:
    explicit PluginWindow (juce::AudioProcessor& processor);
    ~PluginWindow() override;

    void closeButtonPressed() override;

    juce::AudioProcessor& ownerProcessor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};

// Deletes every open PluginWindow, the last one first. Message thread.
void closeAllPluginWindows();

//==============================================================================
// A panel that frames one content component (not owned) with a 10 px border and a resize corner
// that resizes the frame.
class ContentFrame : public juce::Component
{
public:
    explicit ContentFrame (juce::Component* contentToShow = nullptr);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Component* content = nullptr;
    std::unique_ptr<juce::Component> resizeCorner;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentFrame)
};
