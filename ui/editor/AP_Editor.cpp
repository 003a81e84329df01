/*
 * Builds the plug-in's editor from two layers. AP_Layout is an unscaled frame: a header row of
 * preset, menu and monitor controls sits above the processor's panel, and the frame sizes itself
 * to fit that panel. AP_Editor holds one AP_Layout and scales it by a transform so it fills the
 * window's width at a fixed aspect ratio. Dialogs open as SettingsWindows inside Screen overlays,
 * and the main menu runs asynchronously. The host-facing editor restores its colour scheme and
 * OpenGL choice from the product's settings on construction and writes them back on destruction,
 * and both gradients follow the window's screen position, which a timer polls.
 */
#include "ui/editor/AP_Editor.h"

#include "core/Constants.h"
#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "ui/browser/AccountUI.h"
#include "ui/browser/PresetBrowserLayout.h"
#include "ui/browser/PresetSavePanel.h"
#include "ui/editor/AutomationControl.h"
#include "ui/editor/ColorShifter.h"
#include "ui/editor/NotificationScreen.h"
#include "ui/editor/PresetQuickLaunch.h"
#include "ui/editor/PresetsComboBox.h"
#include "ui/toolkit/CustomMenuItem.h"
#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/QV_Button.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/AutoUpdaterUI.h"
#include "core/ReplyValues.h"

#include <cmath>

namespace ap_editor
{
    // Reads a numeric setting through replyDouble with 0 as the fallback, and turns NaN or
    // infinity into 0, so a damaged entry never reaches sat or contrast as a non-finite float.
    float storedNumber (const juce::ValueTree& settings, const char* key)
    {
        const auto v = replyDouble (settings.getProperty (key), 0.0);
        return std::isfinite (v) ? (float) v : 0.0f;
    }

    StyleSheet* styleSheetOf (juce::Component& c)
    {
        // Null whenever the current look is not a StyleSheet; every caller checks for that before
        // using icons or scheme fields.
        return dynamic_cast<StyleSheet*> (&c.getLookAndFeel());
    }

    // A copy of one of the look's icons for a button, or an empty image without a StyleSheet.
    void setIcon (juce::DrawableButton& button, int index)
    {
        // Without a StyleSheet the button keeps whatever images it had; lookAndFeelChanged calls
        // this again when the look changes.
        if (auto* sheet = styleSheetOf (button))
            button.setImages (&sheet->getIcon (index));
    }

    // Indices passed to StyleSheet::getIcon.
    constexpr int plusIcon = 54, menuIcon = 40, magnifierIcon = 10;
} // namespace ap_editor

//==============================================================================
AP_Layout::AP_Layout (std::unique_ptr<juce::Component> p, InternalPlugin* processorToUse)
    : panel (std::move (p)), processor (processorToUse)
{
    // buildHeader runs only with a processor, so sharedData, the header buttons, cpuMonitor and
    // quickLaunch exist exactly when processor is set, and resized dereferences them only under
    // that same test.
    if (processor != nullptr)
        buildHeader();

    setOpaque (true);
    setRepaintsOnMouseActivity (true);

    // The panel is added after the header's children, so it sits in front of them; resized lifts
    // menuButton back to the front.
    if (panel != nullptr)
        addAndMakeVisible (*panel);

    if (processor != nullptr)
    {
        presetsCombo = std::make_unique<PresetsComboBox> (processor);
        addAndMakeVisible (*presetsCombo);

        // Both arrows use a transparent midtone and start toggled on, as saveButton and
        // browseButton do below.
        for (auto* button : { &nextButton, &previousButton })
        {
            addAndMakeVisible (*button);
            button->addListener (this);
            button->setColour (StyleSheet::midtoneColourId, juce::Colours::transparentBlack);
            button->setToggleState (true, juce::dontSendNotification);
        }
        nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
        nextButton.setTooltip ("Next Preset");
        previousButton.setConnectedEdges (juce::Button::ConnectedOnRight);
        previousButton.setTooltip ("Previous Preset");

        addAndMakeVisible (saveButton);
        saveButton.addListener (this);
        saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        saveButton.setTooltip ("Save preset");
        saveButton.setColour (StyleSheet::midtoneColourId, juce::Colours::transparentBlack);
        saveButton.setToggleState (true, juce::dontSendNotification);

        addAndMakeVisible (menuButton);
        menuButton.addListener (this);
        // The menu is driven by onClick; buttonClicked has no branch for menuButton, so the
        // listener call falls through.
        menuButton.onClick = [this] { showMainMenu(); };
        menuButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        menuButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        menuButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        menuButton.setToggleState (true, juce::dontSendNotification);

        addChildComponent (browseButton);
        browseButton.addListener (this);
        browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        browseButton.setTooltip ("Browse presets");
        browseButton.setColour (StyleSheet::midtoneColourId, juce::Colours::transparentBlack);
        browseButton.setToggleState (true, juce::dontSendNotification);

        // debugButton is only configured here; resized adds and shows it once
        // sharedData->debugView is set.
        debugButton.addListener (this);
        debugButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffa500));
        debugButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffa500));

        // browseButton was added hidden; this loop shows it together with the rest of the preset
        // row.
        for (auto* c : std::initializer_list<juce::Component*> { presetsCombo.get(), &nextButton, &previousButton,
                                                                 &browseButton, &saveButton, &favoritesButton })
            c->setVisible (true);

        setIcons();
    }

    // The explicit resized() call is needed because setSize calls resized only when the size
    // changes. It lays out the header and then grows the frame to the panel plus its margins.
    if (panel != nullptr)
        setSize (panel->getWidth(), panel->getHeight());
    resized();
}

void AP_Layout::buildHeader()
{
    // Falls back to the global shared data when the processor has none, so resized and
    // buildMainMenu can read it either way.
    sharedData = processor->sharedData != nullptr ? processor->sharedData : getSharedData();

    notificationScreen = std::make_unique<NotificationScreen> (processor);
    addChildComponent (*notificationScreen);

    enabledButton = std::make_unique<QV_Button> (&processor->enabledParam);
    addAndMakeVisible (*enabledButton);
    liveButton = std::make_unique<QV_Button> (&processor->liveParam);
    addAndMakeVisible (*liveButton);

    cpuMonitor = std::make_unique<CPU_Monitor> (processor);
    addAndMakeVisible (*cpuMonitor);

    // With no parent component the tooltip window lives on the desktop and serves tooltips for as
    // long as this frame owns it.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr);
    tooltipWindow->setOpaque (false);

    // A five-pointed star centred at (10, 10), with inner radius 5 and outer radius 10, fills a 20
    // × 20 box, slightly larger than the 18 px header button.
    juce::Path star;
    star.addStar ({ 10.0f, 10.0f }, 5, 5.0f, 10.0f, 0.0f);
    juce::DrawablePath starImage;
    starImage.setPath (star);
    starImage.setFill (juce::Colour (0xffffff00));
    starImage.setStrokeFill (juce::Colour (0x00000000));
    starImage.setStrokeThickness (2.0f);
    // DrawableButton copies the drawable it is given, so the local starImage may go out of scope.
    favoritesButton.setImages (&starImage);
    favoritesButton.setClickingTogglesState (true);
    // Toggling favourites re-runs resized, which shows or hides quickLaunch and moves the panel
    // below or above that row.
    favoritesButton.onClick = [this] { resized(); };
    addAndMakeVisible (favoritesButton);

    quickLaunch = std::make_unique<PresetQuickLaunch> (processor);
    // Starts hidden; resized makes its visibility follow favoritesButton's toggle state.
    addChildComponent (*quickLaunch);
}

void AP_Layout::setIcons()
{
    ap_editor::setIcon (saveButton, ap_editor::plusIcon);
    ap_editor::setIcon (menuButton, ap_editor::menuIcon);
    ap_editor::setIcon (browseButton, ap_editor::magnifierIcon);
}

void AP_Layout::lookAndFeelChanged()
{
    // The icons are copies: a new scheme draws them anew.
    if (processor != nullptr)
        setIcons();
}

AP_Layout::~AP_Layout() = default;

juce::Point<float> AP_Layout::windowOffset() const
{
    // getTopLevelComponent returns this when there is no parent, so top is never null.
    auto* top = getTopLevelComponent();
    // The offset is the window's position on screen. For example, a 400 × 300 frame at (0, 0) in a
    // window at (300, 200) has centres (200, 150) in the window and (500, 350) on screen, giving
    // (300, 200).
    const auto inWindow = top->getLocalArea (this, getLocalBounds()).toFloat().getCentre();
    return getScreenBounds().toFloat().getCentre() - inWindow;
}

juce::Point<float> AP_Layout::centreInParent() const
{
    return getBounds().toFloat().getCentre();
}

void AP_Layout::paint (juce::Graphics& g)
{
    // The colours are refreshed before anything reads them in this paint pass.
    updateShiftedColours();
    // The base fill keeps the setOpaque promise even where the gradient colours below are
    // translucent.
    g.fillAll (findColour (StyleSheet::baseColourId));

    const auto a = findColour (StyleSheet::panelColourId);
    // The hue turns with the width: a 600 px frame rotates it by 0.04 of a turn.
    const auto b = a.withMultipliedBrightness (0.75f).withRotatedHue ((float) getWidth() / 15000.0f);
    const auto d = windowOffset();
    const auto c = centreInParent();

    // This is a radial gradient centred on the frame's centre shifted by the window offset,
    // reaching colour b at the offset point itself. Moving the window therefore moves the light;
    // AP_Editor's timer repaints when that happens.
    juce::ColourGradient gradient (a, c + d, b, d, true);
    gradient.addColour (0.66, b.withMultipliedBrightness (1.2f));
    g.setGradientFill (gradient);
    g.fillAll();
}

void AP_Layout::paintOverChildren (juce::Graphics& g)
{
    const auto base = findColour (StyleSheet::baseColourId);

    // A disabled processor is veiled below unveiledHeight. The veil is lighter in live mode, where
    // holding the mouse down enables it (0x59 is about 35 % alpha against 0xBF at about 75 %).
    if (processor != nullptr && processor->enabledParam.getValue() == 0.0f)
    {
        const bool live = processor->liveParam.getValue() != 0.0f;
        g.setColour (base.withAlpha ((juce::uint8) (live ? 0x59 : 0xBF)));
        g.fillRect (getLocalBounds().withTrimmedTop (unveiledHeight));
    }

    const auto c = centreInParent();
    // A faint white highlight sits halfway between the frame's centre and the window offset. It
    // fades through a transparent, hue-turned stop at 0.3 to a 70 % base tint at a radius equal to
    // the centre's distance.
    const auto light = c + windowOffset() / 2.0f;
    juce::ColourGradient gradient (juce::Colours::white.withAlpha ((juce::uint8) 0x1A), light,
                                   base.withAlpha ((juce::uint8) 0xB2), light + c, true);
    gradient.addColour (0.3, base.withRotatedHue (0.25f).withAlpha (0.0f));
    g.setGradientFill (gradient);
    g.fillAll();
}

void AP_Layout::resized()
{
    const int w = getWidth();

    if (processor != nullptr)
    {
        // The menu button sits 4 px from the right edge; the CPU monitor sits 54 px left of it,
        // with a 4 px gap. For w = 600 that gives menu x 578 and monitor x 524.
        menuButton.setBounds (w - 22, 4, 18, 18);
        menuButton.setVisible (true);
        menuButton.toFront (false);
        cpuMonitor->setBounds (menuButton.getX() - 54, 4, 50, 18);

        // Instruments and the stand-alone program play whenever they run: no power switches.
        int x0 = 4;
        juce::PluginDescription description;
        processor->fillInPluginDescription (description);
        // For instruments and the stand-alone program, the power and live buttons keep their
        // initial empty bounds and x0 stays at 4.
        if (! description.isInstrument && processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        {
            enabledButton->setBounds (4, 4, 18, 18);
            liveButton->setBounds (22, 4, 18, 18);
            x0 = liveButton->getRight() + 4;
        }

        // The preset row runs previous (18 px), combo (100), next (18), a 4 px gap, then save,
        // browse and favourites (18 each). With x0 = 44 that gives combo 62–162, next 162–180 and
        // save at 184.
        if (presetsCombo->isVisible())
        {
            previousButton.setBounds (x0, 4, 18, 18);
            presetsCombo->setBounds (previousButton.getRight(), 4, 100, 18);
            nextButton.setBounds (presetsCombo->getRight(), 4, 18, 18);
            saveButton.setVisible (true);
            saveButton.setBounds (nextButton.getRight() + 4, 4, 18, 18);
            browseButton.setBounds (saveButton.getRight(), 4, 18, 18);
            favoritesButton.setBounds (browseButton.getRight(), 4, 18, 18);
        }

        // Repeating addAndMakeVisible on an existing child only shows it again. The panel is
        // re-laid out so it can follow the debug mode.
        if (sharedData->debugView)
        {
            addAndMakeVisible (debugButton);
            debugButton.setBounds (cpuMonitor->getX() - 35, 4, 35, 18);
            if (panel != nullptr)
                panel->resized();
        }

        // The quick-launch row spans y 25 to 60 with 4 px side margins, so the panel below it
        // starts at y 64.
        quickLaunch->setVisible (favoritesButton.getToggleState());
        if (quickLaunch->isVisible())
            quickLaunch->setBounds (4, 25, w - 8, 35);
    }

    // Without a panel the frame keeps the size its header layout gave it.
    if (panel == nullptr)
        return;

    const bool rowShown = quickLaunch != nullptr && quickLaunch->isVisible();
    // Without a processor, quickLaunch is null and the panel starts at headerHeight.
    panel->setTopLeftPosition (4, rowShown ? quickLaunch->getBottom() + 4 : headerHeight);

    // The frame is the panel plus a 4 px margin on every side. Moving the panel re-enters resized
    // through childBoundsChanged, and setSize only reruns it on a change, so both loops stop once
    // the values repeat.
    const int newWidth = panel->getWidth() + 8, newHeight = panel->getBottom() + 8;
    if (getWidth() != newWidth || getHeight() != newHeight)
        setSize (newWidth, newHeight);
}

void AP_Layout::childBoundsChanged (juce::Component* child)
{
    // Only the panel and the quick-launch row can change the frame's size; the header children are
    // placed by resized itself and are ignored here to avoid loops.
    if (child != nullptr && (child == panel.get() || child == quickLaunch.get()))
        resized();
}

void AP_Layout::showInWindow (const juce::String& title, juce::Component* content)
{
    // The window goes with the processor whose panel it shows (popped out or in its overlay).
    auto* window = new SettingsWindow (title, content);
    // setProcessor is called before the Screen is made, so the window knows its processor when the
    // overlay shows it.
    window->setProcessor (processor);
    // lastOverlay is only replaced by each newer overlay; showAccountWindow hands it back to its
    // caller.
    lastOverlay = new Screen (window, [] (juce::Component*) {});
}

void AP_Layout::buttonClicked (juce::Button* button)
{
    // The main menu is built elsewhere; "DEBUG" only marks the mode.
    if (processor == nullptr)
        return;

    // Only next, previous, save and browse act here; debugButton and menuButton fall through.
    if (button == &nextButton)
        processor->nextPreset();
    else if (button == &previousButton)
        processor->previousPreset();
    else if (button == &saveButton)
    {
        openSavePanel();
        // Re-laid out after the save window opens.
        resized();
    }
    else if (button == &browseButton)
        openPresetBrowser();
}

PresetSavePanel* AP_Layout::openSavePanel()
{
    if (processor == nullptr)
        return nullptr;

    // The overlay owns the window and the window the form; nothing here keeps either.
    auto* form = new PresetSavePanel (processor);
    // Returns a pointer the caller may use but must not delete; null without a processor.
    showInWindow ("Save Preset", form);
    return form;
}

PresetBrowserLayout* AP_Layout::openPresetBrowser()
{
    if (processor == nullptr)
        return nullptr;

    auto* browser = new PresetBrowserLayout (processor);
    // The window is titled with the processor's name followed by " Presets".
    showInWindow (processor->getName() + " Presets", browser);
    return browser;
}

namespace ap_main_menu
{
    // Icon indices for the StyleSheet, as in ap_editor.
    constexpr int houseIcon = 48, colourSquareIcon = 71, sineIcon = 70, updatesIcon = 16, fadersIcon = 68;

    // The admin sub-menu from id 6 on.
    const char* const adminItems[] = { "Show Debug", "Refresh Current Preset", "Refresh All Presets",
                                       "Download All Pack Presets", "Export Current", "Export All Packs" };
} // namespace ap_main_menu

juce::PopupMenu AP_Layout::buildMainMenu()
{
    using namespace ap_main_menu;

    // An empty path stands in for every icon when the look is not a StyleSheet.
    const juce::DrawablePath noIcon;
    auto* sheet = ap_editor::styleSheetOf (*this);
    auto iconAt = [&] (int index) -> const juce::DrawablePath& { return sheet != nullptr ? sheet->getIcon (index) : noIcon; };

    juce::PopupMenu menu;
    auto addRow = [&] (int id, int icon, const juce::String& text, const juce::String& title) {
        // Ids 1, 3, 4 and 5 are the ones menuItemChosen switches on.
        menu.addCustomItem (id, std::make_unique<CustomMenuItem> (iconAt (icon), text, false), nullptr, title);
    };
    addRow (1, houseIcon, "My Account", "Account");
    addRow (3, colourSquareIcon, "Change Colors", "Change Colors");
    addRow (4, sineIcon, "Automation", "Automation");
    addRow (5, updatesIcon, "Get Updates", "Get Updates");

    if (processor != nullptr && processor->sharedData->isAdminUser())
    {
        juce::PopupMenu admin;
        auto colour = findColour (StyleSheet::textColourId);
        int id = 6;
        // Ids run from 6 to 11, and each item's colour turns 0.02 of a hue turn from the last, so
        // the six items span 0.1 of a turn.
        for (const auto* text : adminItems)
        {
            admin.addColouredItem (id++, text, colour);
            colour = colour.withRotatedHue (0.02f);
        }
        // The sub-menu gets its own copy of the icon.
        menu.addSubMenu ("Admin", admin, true, iconAt (fadersIcon).createCopy());
    }

    return menu;
}

void AP_Layout::showMainMenu()
{
    // The menu is asynchronous: the choice arrives later through the callback, by which time this
    // frame may be gone.
    buildMainMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton), makeMenuCallback (*this));
}

juce::ModalComponentManager::Callback* AP_Layout::makeMenuCallback (AP_Layout& frame)
{
    // The editor may close while the menu is open: the callback then gets no frame.
    void (*chosen) (int, AP_Layout*) = &AP_Layout::menuItemChosen;
    return juce::ModalCallbackFunction::forComponent (chosen, &frame);
}

void AP_Layout::menuItemChosen (int itemId, AP_Layout* frame)
{
    // The static forwarder drops the choice when the frame has been deleted.
    if (frame != nullptr)
        frame->menuItemChosen (itemId);
}

void AP_Layout::menuItemChosen (int itemId)
{
    // Dismissing the menu gives 0, which falls to default and then stops at the range test below.
    switch (itemId)
    {
        case 1: showAccountWindow(); return;
        case 3: openColourSettings(); return;
        case 4: openAutomationEditor(); return;
        case 5: openUpdaterScreen(); return;
        default: break;
    }

    // The admin items are offered only to the developer accounts; a stray result of them for
    // anyone else does nothing.
    if (itemId < 6 || itemId > 11 || processor == nullptr || ! processor->sharedData->isAdminUser())
        return;

    // Ids 7 to 11 map to scanner modes 0 to 4, in the order of adminItems after "Show Debug";
    // "Export All Packs" (id 11), for example, becomes mode 4.
    if (itemId == 6)
        showDebugView();
    else
        processor->startPresetScanner (itemId - 7);
}

juce::Component* AP_Layout::showAccountWindow()
{
    if (processor == nullptr)
        return nullptr;

    // Its latest-presets page keeps the processor: the window goes with it.
    showInWindow ("My Account", new AccountUI (processor));
    // Returns the new Screen overlay, or null without a processor.
    return lastOverlay.getComponent();
}

void AP_Layout::showDebugView()
{
    if (processor == nullptr)
        return;

    // The flag is raised whether or not the processor has a panel to show.
    if (auto extra = processor->createExtraPanel())
        showInWindow ("DEBUG", extra.release()); // such a panel belongs to its processor
    // Re-laid out so the debug button is placed when debugView is set.
    resized();
}

void AP_Layout::openUpdaterScreen()
{
    // The updater works without a processor through the global shared data. Its window is not tied
    // to any processor.
    const auto shared = processor != nullptr ? processor->sharedData : getSharedData();
    auto* updater = shared->getAutoUpdater();
    auto userData = shared->getUserData();

    auto* window = new SettingsWindow ("Quenford Software Plugins", new AutoUpdaterUI (updater, userData));
    lastOverlay = new Screen (window, [] (juce::Component*) {});
}

ColorShifter* AP_Layout::openColourSettings()
{
    // The colour picker is seeded with the look's current tint.
    auto* shifter = new ColorShifter (getLookAndFeel().findColour (StyleSheet::tintColourId));
    addAndMakeVisible (shifter);
    // It is shown directly inside the frame, not in a window: a 150 × 150 square centred
    // horizontally at the top (x 225 for a 600 px frame).
    shifter->setBounds (getWidth() / 2 - 75, 0, 150, 150);
    // It takes keyboard focus so key presses go to it.
    shifter->grabKeyboardFocus();
    return shifter;
}

AutomationControl* AP_Layout::openAutomationEditor()
{
    if (processor == nullptr)
        return nullptr;

    auto* panel = new AutomationControl();
    // The list is pointed at the processor before showSelectedAutomator reads its selection.
    panel->list.setTargetProcessor (processor);
    panel->showSelectedAutomator();
    panel->drawBackground = false; // the window paints its own

    showInWindow ("Automation", panel);
    return panel;
}

//==============================================================================
void AP_Editor::CustomOpenGlRenderer::renderOpenGL()
{
    // Each GL frame starts from opaque black; the components attached to the context are painted
    // over it.
    if (juce::OpenGLHelpers::isContextActive())
        juce::OpenGLHelpers::clear (juce::Colour (0xff000000));
}

// processor must not be null: owner and sharedData are taken from it before any check.
AP_Editor::AP_Editor (std::unique_ptr<juce::Component> panel, InternalPlugin* processor)
    : juce::AudioProcessorEditor (processor),
      layout (std::move (panel), processor),
      owner (*processor),
      sharedData (processor->sharedData != nullptr ? processor->sharedData : getSharedData())
{
    // The renderer is set before setOpenGLEnabled can attach the context in applyStoredSettings.
    openGLContext.setRenderer (&renderer);
    addAndMakeVisible (layout);

    // Only the host-facing editor restores the stored look and GL choice. Other editors never add
    // openGLButton.
    if (owner.isHostFacing())
        applyStoredSettings();

    // The whole interface scales down on displays narrower than 1280 px (measured in their own
    // pixels: JUCE's logical ones already follow the scale chosen by an earlier editor).
    int narrowest = 1280;
    // Empty areas are skipped. A 1024 px display gives a scale of 0.8, while displays 1280 px or
    // wider keep 1.0.
    for (const auto& area : DisplayArea::allUserAreasUnscaled())
        if (! area.isEmpty())
            narrowest = juce::jmin (narrowest, area.getWidth());
    const float scale = (float) narrowest / 1280.0f;
    // The factor is global to every window of the process, so it is only set when it differs.
    if (juce::Desktop::getInstance().getGlobalScaleFactor() != scale)
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);

    const int w = layout.getWidth(), h = layout.getHeight();
    // The editor may shrink to two thirds or grow to twice the frame's size. A 600 × 400 frame
    // allows 400 × 266 up to 1200 × 800, at a ratio of 1.5 (0 when the height is 0).
    setResizeLimits (2 * w / 3, 2 * h / 3, 2 * w, 2 * h);
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (h > 0 ? juce::jmax (0.0, (double) w / (double) h) : 0.0);

    // Only the stored width counts; the frame's aspect ratio gives the height.
    const auto stored = sharedData->restoreWindowSize (owner.getName());
    // A frame with no size gets a 100 × 100 editor; with nothing stored, the editor takes the
    // frame's own size.
    if (w < 1 || h < 1)
        setSize (100, 100);
    else if (stored.getWidth() < 1)
        setSize (w, h);
    else
    {
        const float ratio = (float) w / (float) h;
        // A stored width of 900 with a 600 × 400 frame gives 900 × 600.
        setSize (stored.getWidth(), (int) ((float) stored.getWidth() / ratio));

        int tallest = 0;
        for (const auto& area : DisplayArea::allUserAreas())
            tallest = juce::jmax (tallest, area.getHeight());
        // Too tall for every display: for a tallest area of 500, the editor becomes 95 % of it,
        // 712 × 475 at a ratio of 1.5.
        if (tallest > 0 && tallest < getHeight())
            setSize ((int) (ratio * 0.95f * (float) tallest), (int) ((float) tallest * 0.95f));
    }

    // With nested events, mouse presses on any child reach mouseDown and mouseUp here, as live
    // mode needs.
    addMouseListener (this, true);
    // Every 100 ms the window position is polled for timerCallback.
    startTimer (100);
}

void AP_Editor::applyStoredSettings()
{
    // The editor settings live in the product's child of the user data; a first editor makes it,
    // so what it stores on closing is there for the next one and the next start.
    auto settings = sharedData->getProductSettings();
    // The child is named after the product, reduced to an identifier, and created without undo.
    if (! settings.isValid())
        settings = sharedData->userData.getOrCreateChildWithName (reduceToIdentifier (MySharedData::getProductName()), nullptr);

    applyStoredColourScheme (settings);

    // GL defaults to on when "useGL" was never stored.
    setOpenGLEnabled ((bool) settings.getProperty ("useGL", true));
    // The look change reaches the whole window, so AP_Layout re-copies its icons from the new
    // scheme.
    if (auto* top = getTopLevelComponent())
        top->sendLookAndFeelChange();

    addChildComponent (openGLButton);
    openGLButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff006400));
    openGLButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008000));
    openGLButton.setColour (StyleSheet::midtoneColourId, juce::Colour (0xff008000));
    openGLButton.setClickingTogglesState (true);
    // openGLWanted was already set by setOpenGLEnabled above, so the button starts in step with
    // it.
    openGLButton.setToggleState (openGLWanted, juce::dontSendNotification);
    openGLButton.onClick = [this] { setOpenGLEnabled (openGLButton.getToggleState()); };
}

void AP_Editor::applyStoredColourScheme (const juce::ValueTree& settings)
{
    // Without a stored scheme (or with a damaged one) the look stays as the processor set it.
    auto* sheet = ap_editor::styleSheetOf (*this);
    if (sheet == nullptr)
        return;

    const auto seedText = settings.getProperty ("UISeedColor").toString().trim();
    // Only one to eight hex digits are accepted, which matches the hex text storeSettings writes;
    // "ff336699" becomes ARGB 0xff336699.
    if (seedText.isEmpty() || seedText.length() > 8 || ! seedText.containsOnly ("0123456789abcdefABCDEF"))
        return;

    const juce::Colour seed ((juce::uint32) seedText.getHexValue32());
    // A missing sat or contrast reads as 0.
    const auto sat = ap_editor::storedNumber (settings, "sat");
    const auto contrast = ap_editor::storedNumber (settings, "contrast");

    // The scheme already in use (the processor's own, stored by the last editor) stays as the
    // processor tuned it; deriving it again from its seed would drop those touches.
    if (sheet->findColour (StyleSheet::seedColourId) == seed && sheet->sat == sat && sheet->contrast == contrast)
        return;

    // The scheme is set first, then the standard colours are derived from it.
    sheet->setColourScheme (seed, sat, contrast);
    sheet->applyStandardColours();
}

void AP_Editor::setOpenGLEnabled (bool on)
{
    // The choice is kept even where no context can be made, for a display that can.
    openGLWanted = on;
    // Attaches only when wanted, not yet attached and a context can be made; detaches only when
    // attached.
    if (on && ! isOpenGLAttached() && canMakeOpenGLContext())
        openGLContext.attachTo (*this);
    else if (! on && isOpenGLAttached())
        openGLContext.detach();

    // Keeps the button in step when this is called from somewhere other than its click.
    openGLButton.setToggleState (openGLWanted, juce::dontSendNotification);
}

AP_Editor::~AP_Editor()
{
    // The timer and mouse listener are removed first, so no callback runs during teardown.
    stopTimer();
    removeMouseListener (this);

    // Every editor stores its bounds under the processor's name, though only the width is read
    // back.
    sharedData->storeWindowSize (owner.getName(), getLocalBounds());
    if (owner.isHostFacing())
        storeSettings();

    // Detached last, so the render thread stops calling renderer before the members go.
    openGLContext.detach();
}

void AP_Editor::storeSettings()
{
    // Only the host-facing editor reads these; another one (with no context of its own) would
    // store "useGL" false for it.
    auto settings = sharedData->getProductSettings();
    auto* sheet = ap_editor::styleSheetOf (*this);
    // Writes nothing when the settings child was never made or the look is not a StyleSheet.
    if (! settings.isValid() || sheet == nullptr)
        return;

    // The seed is stored as hex of its ARGB value, which applyStoredColourScheme parses back.
    settings.setProperty ("UISeedColor", juce::String::toHexString ((int) sheet->findColour (StyleSheet::seedColourId).getARGB()), nullptr);
    settings.setProperty ("contrast", sheet->contrast, nullptr);
    settings.setProperty ("sat", sheet->sat, nullptr);
    settings.setProperty ("useGL", openGLWanted, nullptr);
}

juce::String AP_Editor::getVersionText()
{
    const int version = InternalPlugin::getProductVersionNumber();
    // The last two digits are the minor number, padded with zeros: 123 gives "1.23", 105 gives
    // "1.05" and 1000 gives "10.00".
    return juce::String (version / 100) + "." + juce::String (version % 100).paddedLeft ('0', 2);
}

void AP_Editor::mouseDown (const juce::MouseEvent&)
{
    // Live mode: the processor plays while a mouse button is held anywhere in the editor.
    if (owner.liveParam.getValue() != 0.0f)
        owner.enabledParam.setValue (1.0f);
}

void AP_Editor::mouseUp (const juce::MouseEvent&)
{
    // Releasing the mouse in live mode disables the processor again.
    if (owner.liveParam.getValue() != 0.0f)
        owner.enabledParam.setValue (0.0f);
}

void AP_Editor::paintOverChildren (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (findColour (StyleSheet::baseColourId).withAlpha ((juce::uint8) 0x66));
    // A version badge sits in a translucent 40 × 12 box, 12 px from the right edge and 8 px from
    // the bottom; for an 800 × 600 editor it starts at (748, 580).
    g.fillRect (w - 52, h - 20, 40, 12);

    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0xB2));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", 14.0f));
    g.drawText (getVersionText(), w - 52, h - 20, 40, 14, juce::Justification::centred, true);
}

void AP_Editor::resized()
{
    const int w = layout.getWidth(), h = layout.getHeight();
    if (w < 1 || h < 1)
        return;

    // The frame keeps its own size and is scaled as a whole: a 600 × 400 frame in a 900 px editor
    // gets scale 1.5 and a height of 600.
    const float scale = (float) getWidth() / (float) w;
    layout.setTransform (juce::AffineTransform::scale (scale));
    layout.setBounds (0, 0, w, h);

    // setSize with an unchanged size does not call resized again, so a fractional target such as
    // 599.4 settles at 599.
    if ((float) getHeight() != (float) h * scale)
        setSize (getWidth(), (int) ((float) h * scale));

    if (sharedData->debugView)
    {
        // The GL switch is shown only in debug view and only on the host-facing editor, the one
        // that creates and stores it.
        openGLButton.setVisible (owner.isHostFacing());
        openGLButton.setBounds (getWidth() / 2 - 50, 30, 60, 20);
        layout.resized();
    }
}

void AP_Editor::childBoundsChanged (juce::Component*)
{
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (layout.getHeight() > 0 ? juce::jmax (0.0, (double) layout.getWidth() / (double) layout.getHeight()) : 0.0);
    resized();
}

void AP_Editor::timerCallback()
{
    // The look's colours follow the window's place on the screen.
    const auto position = getTopLevelComponent()->getScreenPosition();
    // Only a real move repaints, since both gradients depend on the window's screen position.
    if (position.x != lastScreenX || position.y != lastScreenY)
    {
        lastScreenX = position.x;
        lastScreenY = position.y;
        repaint();
    }
}
