#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

class InternalPlugin;
class MySharedData;
class QV_Button;
class NotificationScreen;
class CPU_Monitor;
class PresetQuickLaunch;
class PresetsComboBox;
class ColorShifter;
class AutomationControl;
class PresetSavePanel;
class PresetBrowserLayout;

// The frame inside every editor window: a header row (power and live switches, preset field
// with previous and next, save, browse, favourites star, debug marker, load meter, menu), the
// favourites row under it while the star is on, and the processor's panel below. It sizes itself
// to the panel, paints the shifting background and the light, and veils the panel while the
// processor is off. Without a processor it holds the panel alone. Message thread.
class AP_Layout : public ColorShiftingComponent,
                  public juce::Button::Listener
{
public:
    // Takes the panel (may be null). processor: the editor's processor (may be null), whose
    // parameters, presets and shared data the header uses.
    explicit AP_Layout (std::unique_ptr<juce::Component> panel, InternalPlugin* processor = nullptr);
    ~AP_Layout() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void lookAndFeelChanged() override;

    void buttonClicked (juce::Button* button) override;

    juce::Component* getPanel() const noexcept { return panel.get(); }

    // The main menu, built anew for each click of the menu button: rows 1 "My Account",
    // 3 "Change Colors", 4 "Automation" and 5 "Get Updates" with the look's icons; for an admin
    // account also the "Admin" sub-menu: 6 "Show Debug" in the text colour, 7 to 11 the content
    // jobs, each 0.02 further in hue.
    juce::PopupMenu buildMainMenu();

    // Shows the main menu under the menu button without waiting for it; its result reaches
    // menuItemChosen while the frame exists.
    void showMainMenu();

    // The result callback the main menu is shown with: it holds the frame weakly.
    static juce::ModalComponentManager::Callback* makeMenuCallback (AP_Layout& frame);

    // The main menu's result: 1 the account window, 3 the colour panel, 4 the automation editor,
    // 5 the updates panel; for an admin account only, 6 the debug view and 7 to 11 the content
    // job of mode id - 7. 0 (dismissed) and other ids do nothing.
    void menuItemChosen (int itemId);
    // The same for a frame that may have gone (null) while the menu was open: then nothing.
    static void menuItemChosen (int itemId, AP_Layout* frame);

    // Shows the account window for the processor in a "My Account" window inside a new overlay
    // (the window records the processor) and returns the overlay; null without a processor.
    juce::Component* showAccountWindow();

    // Raises the debug flag through the processor, shows the extra panel it may return in a
    // "DEBUG" window inside a new overlay, and lays the header out again (the "DEBUG" marker).
    void showDebugView();

    // Shows the updates panel in a "Quenford Software Plugins" window inside a new overlay;
    // makes the shared data's updater when it has none (not started).
    void openUpdaterScreen();

    // Drops the colour panel into the top centre of the frame and gives it the keyboard focus;
    // the panel owns itself and goes once the focus leaves it.
    ColorShifter* openColourSettings();

    // Shows the automation editor for the processor in an "Automation" window inside a new
    // overlay; the window records the processor and closes with it. Null without a processor.
    AutomationControl* openAutomationEditor();

    // Shows the save form for the processor in a "Save Preset" window inside a new overlay; the
    // window records the processor and closes with it. Null without a processor.
    PresetSavePanel* openSavePanel();

    // Shows the preset browser for the processor in a "<name> Presets" window inside a new
    // overlay; the window records the processor and closes with it. Null without a processor.
    PresetBrowserLayout* openPresetBrowser();

    // The overlay last opened here, while it exists (for tests; nothing owns it here).
    juce::Component* getLastOverlay() const { return lastOverlay.getComponent(); }

    // Header height without the favourites row; the panel starts below it.
    static constexpr int headerHeight = 26;
    // The veil leaves the header row's top this tall clear.
    static constexpr int unveiledHeight = 24;

    // The controls, in the order they are made (the header ones are null without a processor).
    std::unique_ptr<juce::Component> panel;
    std::unique_ptr<NotificationScreen> notificationScreen;
    std::unique_ptr<CPU_Monitor> cpuMonitor;
    std::unique_ptr<QV_Button> enabledButton;
    std::unique_ptr<QV_Button> liveButton;
    std::unique_ptr<PresetQuickLaunch> quickLaunch;
    juce::DrawableButton favoritesButton { "favorites", juce::DrawableButton::ImageOnButtonBackground };

private:
    InternalPlugin* processor = nullptr;
    std::shared_ptr<MySharedData> sharedData;

public:
    std::unique_ptr<PresetsComboBox> presetsCombo;
    juce::TextButton nextButton { ">" };
    juce::TextButton previousButton { "<" };
    juce::DrawableButton menuButton { "menu", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton saveButton { "save program", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton browseButton { "browse presets", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton debugButton { "DEBUG" };

private:
    void buildHeader();
    void setIcons();
    // Centre of the window on the screen minus the frame's centre inside the window.
    juce::Point<float> windowOffset() const;
    juce::Point<float> centreInParent() const;
    // Shows content in a new window titled title inside a new overlay (the last one); the window
    // records the processor and closes with it.
    void showInWindow (const juce::String& title, juce::Component* content);

    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Component::SafePointer<juce::Component> lastOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Layout)
};

// The editor every processor returns: the frame, scaled to the window, with the frame's aspect
// ratio and limits (two thirds to twice its size). It restores its width from the user data (the
// child named after the processor), repaints when its window moves on the screen, draws the
// version box, and in live mode holds the processor on while the mouse is pressed anywhere in it.
// For the host-facing processor it applies the colour scheme stored in the product settings
// ("UISeedColor", "sat", "contrast"), attaches an OpenGL context unless "useGL" is stored false
// or no context can be made here (then it draws in software), and offers the "openGL" switch
// (the choice, kept even where no context can be made) in debug mode. Closing stores the size, the scheme and "useGL"; the host-facing editor makes the
// product settings child when it is missing, so they persist. Message thread.
class AP_Editor : public juce::AudioProcessorEditor,
                  private juce::Timer
{
public:
    AP_Editor (std::unique_ptr<juce::Component> panel, InternalPlugin* processor);
    ~AP_Editor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    AP_Layout& getLayout() noexcept { return layout; }
    juce::TextButton& getOpenGLButton() noexcept { return openGLButton; }
    // Whether the OpenGL context is attached to the editor (JUCE makes the context itself once
    // the window shows).
    bool isOpenGLAttached() const { return openGLContext.getTargetComponent() == this; }

    // "8.28": the product version the box shows.
    static juce::String getVersionText();

    // One 100 ms tick (tests call it in place of waiting).
    void timerCallback() override;

private:
    // Clears each GL frame to black; the components are drawn over it.
    struct CustomOpenGlRenderer : juce::OpenGLRenderer
    {
        void newOpenGLContextCreated() override {}
        void renderOpenGL() override;
        void openGLContextClosing() override {}
    };

    void applyStoredSettings();
    void applyStoredColourScheme (const juce::ValueTree& settings);
    void setOpenGLEnabled (bool on);
    void storeSettings();

    AP_Layout layout;
    juce::OpenGLContext openGLContext;
    InternalPlugin& owner;
    CustomOpenGlRenderer renderer;
    std::shared_ptr<MySharedData> sharedData;
    juce::TextButton openGLButton { "openGL" };
    int lastScreenX = 0, lastScreenY = 0;
    bool openGLWanted = false; // the stored or switched choice ("useGL")

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};

// Whether an OpenGL context can be made on this process's display: false without a display, on
// a display without GLX, without a fitting frame-buffer configuration or refusing a context, and
// where the renderer draws in software (unless QV_SOFTWARE_OPENGL=1). Tried once per process;
// message thread.
bool canMakeOpenGLContext();
