#pragma once

#include "ui/browser/LoginLayout.h"
#include "ui/toolkit/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InternalPlugin;
class MySharedData;

// The account window (640 x 422): the login form while nobody is signed in; otherwise a tab
// strip of three pages, "NEWS" (NewsList), "MY ACCOUNT" (UserProfileLayout) and
// "LATEST PRESETS" (the processor's SearchLayout), all built at once. Who is signed in is read
// from the shared user data at every layout; the form's and the profile's change messages lay the
// window out again. It keeps its processor for the search page: whoever shows it records that
// processor on its SettingsWindow, so the window closes with it. Its window owns it, so it is no
// DeletedAtShutdown of its own (JUCE would delete it under a popped-out window). Message thread only.
class AccountUI : public ColorShiftingComponent,
                  public juce::ChangeListener
{
public:
    // The vertical tab strip: a press picks the tab of its third (the last rows of a height
    // not divisible by three give 3: no tab).
    class SectionSelector : public juce::Component,
                            public juce::ChangeBroadcaster
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        int selectedIndex = 0;
        static const char* const captions[3];
    };

    explicit AccountUI (InternalPlugin* processor);
    ~AccountUI() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int windowWidth = 640, windowHeight = 422;

    juce::OwnedArray<juce::Component> pages; // news, profile, search
    juce::Viewport pageView { "" };
    SectionSelector tabs;
    LoginLayout loginForm;
    std::shared_ptr<MySharedData> sharedData;
    InternalPlugin* processor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountUI)
};
