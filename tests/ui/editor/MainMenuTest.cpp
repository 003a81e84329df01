// The header's main menu: its rows for a user and for an admin account, what each choice opens,
// the debug view across editors, and results that come when nothing should happen (dismissed,
// not an admin, the frame gone).
#include "core/InternalPlugin.h"
#include "ui/browser/AccountUI.h"
#include "ui/editor/AutomationControl.h"
#include "ui/editor/ColorShifter.h"
#include "ui/editor/NotificationScreen.h"
#include "ui/toolkit/CustomMenuItem.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"

#include "ProductEditorRig.h"

#include <gtest/gtest.h>

namespace MainMenuTestCases
{
namespace
{
    using Rect = juce::Rectangle<int>;

    // Signs a developer account in (or everybody out) for the scope; the earlier e-mail comes back.
    struct SignedIn
    {
        SignedIn (MySharedData& shared, bool admin)
            : userData (shared.getUserData()), old (userData.getProperty ("email"))
        {
            if (admin)
                userData.setProperty ("email", "dev@quenford.example", nullptr);
            else
                userData.removeProperty ("email", nullptr);
        }
        ~SignedIn()
        {
            if (old.isVoid())
                userData.removeProperty ("email", nullptr);
            else
                userData.setProperty ("email", old, nullptr);
        }
        juce::ValueTree userData;
        juce::var old;
    };

    // A processor that has an extra panel for the debug view.
    struct ExtraPanelProcessor : InternalPlugin
    {
        ExtraPanelProcessor()
            : InternalPlugin (BusesProperties()
                                  .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
        {
            params.add (new MidiParam ("Drive", { 0.0f, 1.0f }));
            postConstruct();
        }
        ~ExtraPanelProcessor() override { stopThreadsBeforeDestruction(); }
        void prepare (double, int) override {}
        void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        std::unique_ptr<juce::Component> createProcessorPanel() override
        {
            auto panel = std::make_unique<juce::Component>();
            panel->setSize (300, 200);
            return panel;
        }
        std::unique_ptr<juce::Component> createExtraPanel() override
        {
            InternalPlugin::createExtraPanel(); // raises the flag
            auto extra = std::make_unique<juce::Component> ("extra");
            extra->setSize (200, 100);
            return extra;
        }
    };

    SettingsWindow* windowOf (juce::Component* overlay)
    {
        auto* screen = dynamic_cast<Screen*> (overlay);
        return screen != nullptr ? dynamic_cast<SettingsWindow*> (screen->getContent()) : nullptr;
    }

    struct Row
    {
        int id;
        juce::String text;
        const juce::PopupMenu::Item* item;
    };

    std::vector<Row> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<Row> rows;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            auto* custom = dynamic_cast<CustomMenuItem*> (item.customComponent.get());
            rows.push_back ({ item.itemID, custom != nullptr ? custom->text : item.text, &item });
        }
        return rows;
    }

    // The rows as the menus draw them: the main menu on the left, the admin sub-menu beside it.
    juce::Image paintRows (const juce::PopupMenu& menu, StyleSheet& look)
    {
        constexpr int rowW = 200, rowH = 25;
        const auto rows = rowsOf (menu);
        const juce::PopupMenu* sub = nullptr;
        for (const auto& r : rows)
            if (r.item->subMenu != nullptr)
                sub = r.item->subMenu.get();
        const auto subRows = sub != nullptr ? rowsOf (*sub) : std::vector<Row>();

        const int height = rowH * (int) juce::jmax (rows.size(), subRows.size());
        juce::Image image (juce::Image::ARGB, 2 * rowW, height, true);
        juce::Graphics g (image);
        for (int column = 0; column < 2; ++column)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (column * rowW, 0);
            look.drawPopupMenuBackground (g, rowW, height);
        }

        int y = 0;
        for (const auto& r : rows)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, y);
            if (auto* custom = dynamic_cast<CustomMenuItem*> (r.item->customComponent.get()))
            {
                custom->setSize (rowW, rowH);
                custom->paintEntireComponent (g, true);
            }
            else
            {
                look.drawPopupMenuItem (g, { 0, 0, rowW, rowH }, false, true, false, false, r.item->subMenu != nullptr,
                                        r.text, {}, r.item->image.get(), nullptr);
            }
            y += rowH;
        }

        y = 0;
        for (const auto& r : subRows)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (rowW, y);
            look.drawPopupMenuItem (g, { 0, 0, rowW, rowH }, false, true, false, false, false, r.text, {}, nullptr,
                                    &r.item->colour);
            y += rowH;
        }
        return image;
    }
} // namespace

TEST (MainMenu, RowsForAUserAndForAnAdminAccount)
{
    qvtest::ProductEditorRig rig;
    rig.open();
    auto& layout = rig.layout();
    auto& look = dynamic_cast<StyleSheet&> (layout.getLookAndFeel());

    struct Expected
    {
        int id, icon;
        const char* text;
    };
    // No "Audio & Midi" (id 2): the product has no stand-alone build.
    const Expected common[] = { { 1, 48, "My Account" }, { 3, 71, "Change Colors" }, { 4, 70, "Automation" }, { 5, 16, "Get Updates" } };
    const char* const adminTexts[] = { "Show Debug", "Refresh Current Preset", "Refresh All Presets",
                                       "Download All Pack Presets", "Export Current", "Export All Packs" };

    for (const bool admin : { false, true })
    {
        SCOPED_TRACE (admin ? "admin" : "user");
        SignedIn account (rig.shared(), admin);
        const auto menu = layout.buildMainMenu();
        const auto rows = rowsOf (menu);
        ASSERT_EQ (rows.size(), admin ? 5u : 4u);

        for (size_t i = 0; i < 4; ++i)
        {
            const auto& row = rows[i];
            EXPECT_EQ (row.id, common[i].id);
            auto* custom = dynamic_cast<CustomMenuItem*> (row.item->customComponent.get());
            ASSERT_NE (custom, nullptr) << common[i].text;
            EXPECT_EQ (custom->text, common[i].text);
            EXPECT_FALSE (custom->ticked);
            EXPECT_FALSE (custom->icon.getPath().isEmpty());
            EXPECT_TRUE (custom->icon.getPath() == look.getIcon (common[i].icon).getPath()) << common[i].text;
            EXPECT_EQ (row.item->subMenu, nullptr);
        }
        EXPECT_EQ (rows[0].item->text, "Account"); // the row's title

        if (! admin)
            continue;

        const auto& adminRow = rows[4];
        EXPECT_EQ (adminRow.id, 0);
        EXPECT_EQ (adminRow.text, "Admin");
        EXPECT_TRUE (adminRow.item->isEnabled);
        auto* icon = dynamic_cast<juce::DrawablePath*> (adminRow.item->image.get());
        ASSERT_NE (icon, nullptr);
        EXPECT_TRUE (icon->getPath() == look.getIcon (68).getPath());
        ASSERT_NE (adminRow.item->subMenu, nullptr);

        const auto subRows = rowsOf (*adminRow.item->subMenu);
        ASSERT_EQ (subRows.size(), 6u);
        auto colour = layout.findColour (StyleSheet::textColourId);
        for (size_t i = 0; i < subRows.size(); ++i)
        {
            EXPECT_EQ (subRows[i].id, 6 + (int) i);
            EXPECT_EQ (subRows[i].text, adminTexts[i]);
            EXPECT_EQ (subRows[i].item->subMenu, nullptr);
            EXPECT_EQ (subRows[i].item->colour, colour) << adminTexts[i];
            colour = colour.withRotatedHue (0.02f);
        }
        qvtest::writeSnapshot (paintRows (menu, look), "main_menu_rows");
    }
}

TEST (MainMenu, AdminColoursClimbInHueFromTheTextColour)
{
    // A scheme whose text colour is far from grey, so that its hue is measurable.
    qvtest::ProductEditorRig rig;
    rig.open();
    auto& layout = rig.layout();
    SignedIn account (rig.shared(), true);
    layout.setColour (StyleSheet::textColourId, juce::Colour::fromHSV (0.3f, 0.8f, 0.9f, 1.0f));

    const auto menu = layout.buildMainMenu();
    const auto subRows = rowsOf (*rowsOf (menu).back().item->subMenu);
    ASSERT_EQ (subRows.size(), 6u);
    EXPECT_EQ (subRows[0].item->colour, layout.findColour (StyleSheet::textColourId));
    for (size_t i = 1; i < subRows.size(); ++i)
    {
        const auto& previous = subRows[i - 1].item->colour;
        const auto& colour = subRows[i].item->colour;
        EXPECT_NEAR (colour.getHue() - previous.getHue(), 0.02f, 0.006f) << subRows[i].text;
        EXPECT_NEAR (colour.getSaturation(), previous.getSaturation(), 0.02f);
        EXPECT_NEAR (colour.getBrightness(), previous.getBrightness(), 0.01f);
    }
}

TEST (MainMenu, ChoicesOpenTheirPanels)
{
    qvtest::ProductEditorRig rig;
    rig.open();
    auto& layout = rig.layout();
    const auto* processor = rig.host.processor.get();

    // 1: the account window in its own window over the editor.
    layout.menuItemChosen (1);
    auto* accountWindow = windowOf (layout.getLastOverlay());
    ASSERT_NE (accountWindow, nullptr);
    EXPECT_EQ (accountWindow->getTitle(), "My Account");
    EXPECT_EQ (accountWindow->getProcessor(), processor);
    auto* account = dynamic_cast<AccountUI*> (accountWindow->getContent());
    ASSERT_NE (account, nullptr);
    EXPECT_EQ (account->processor, processor);
    qvtest::writeSnapshot (qvtest::paintToImage (*accountWindow), "main_menu_account_window");
    accountWindow->getCloseButton().triggerClick();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return layout.getLastOverlay() == nullptr; }, 2000));

    // 4: the automation editor in its own window over the editor.
    layout.menuItemChosen (4);
    auto* window = windowOf (layout.getLastOverlay());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTitle(), "Automation");
    EXPECT_EQ (window->getProcessor(), processor);
    auto* automation = dynamic_cast<AutomationControl*> (window->getContent());
    ASSERT_NE (automation, nullptr);
    EXPECT_EQ (automation->getBounds().withPosition (0, 0), Rect (0, 0, 620, 320));
    window->getCloseButton().triggerClick();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return layout.getLastOverlay() == nullptr; }, 2000));

    // 3: the colour panel at the frame's top centre; with the focus elsewhere it goes by itself.
    const auto children = layout.getNumChildComponents();
    layout.menuItemChosen (3);
    ASSERT_EQ (layout.getNumChildComponents(), children + 1);
    juce::Component::SafePointer<ColorShifter> shifter;
    for (auto* child : layout.getChildren())
        if (auto* c = dynamic_cast<ColorShifter*> (child))
            shifter = c;
    ASSERT_NE (shifter, nullptr);
    EXPECT_EQ (shifter->getBounds(), Rect (264, 0, 150, 150));
    EXPECT_TRUE (shifter->isVisible());
    EXPECT_EQ (layout.getLastOverlay(), nullptr);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return shifter == nullptr; }, 2000));
}

TEST (MainMenu, ShowDebugMarksThisEditorAtOnceAndAnotherAtItsNextLayout)
{
    qvtest::ProductEditorRig rig;
    rig.open();
    auto& layout = rig.layout();
    ASSERT_EQ (layout.getWidth(), 678);

    qvtest::ProductHost otherHost;
    std::unique_ptr<AP_Editor> other (dynamic_cast<AP_Editor*> (otherHost.processor->createEditor()));
    ASSERT_NE (other, nullptr);
    auto& otherLayout = other->getLayout();

    SignedIn account (rig.shared(), true);
    ASSERT_FALSE (rig.shared().debugView);
    ASSERT_EQ (layout.debugButton.getParentComponent(), nullptr);

    layout.menuItemChosen (6);
    EXPECT_TRUE (rig.shared().debugView);
    EXPECT_TRUE (otherHost.processor->sharedData->debugView); // one flag per process
    EXPECT_EQ (layout.getLastOverlay(), nullptr);             // the product has no extra panel
    EXPECT_EQ (layout.debugButton.getParentComponent(), &layout);
    EXPECT_TRUE (layout.debugButton.isVisible());
    EXPECT_EQ (layout.debugButton.getBounds(), Rect (567, 4, 35, 18)); // left of the load meter
    EXPECT_EQ (layout.debugButton.getRight(), layout.cpuMonitor->getX());

    EXPECT_EQ (otherLayout.debugButton.getParentComponent(), nullptr);
    other->setSize (other->getWidth() + 60, other->getHeight() + 30); // its next layout
    EXPECT_EQ (otherLayout.debugButton.getParentComponent(), &otherLayout);
    EXPECT_TRUE (otherLayout.debugButton.isVisible());
    EXPECT_EQ (otherLayout.debugButton.getBounds(), Rect (567, 4, 35, 18));

    // The flag stays up; choosing it again changes nothing.
    layout.menuItemChosen (6);
    EXPECT_TRUE (rig.shared().debugView);
    EXPECT_EQ (layout.debugButton.getBounds(), Rect (567, 4, 35, 18));
    other.reset();
}

TEST (MainMenu, AProcessorsExtraPanelShowsInADebugWindowThatGoesWithIt)
{
    qvtest::OwnedLook look { true };
    auto processor = std::make_unique<ExtraPanelProcessor>();
    auto shared = processor->sharedData;
    SignedIn account (*shared, true);
    auto layout = std::make_unique<AP_Layout> (processor->createProcessorPanel(), processor.get());
    layout->menuItemChosen (6);
    EXPECT_TRUE (shared->debugView);
    EXPECT_EQ (layout->debugButton.getParentComponent(), layout.get());

    juce::Component::SafePointer<SettingsWindow> window (windowOf (layout->getLastOverlay()));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTitle(), "DEBUG");
    EXPECT_EQ (window->getProcessor(), processor.get());
    ASSERT_NE (window->getContent(), nullptr);
    EXPECT_EQ (window->getContent()->getName(), "extra");

    // The window outlives the frame, not the processor.
    layout.reset();
    EXPECT_NE (window, nullptr);
    processor.reset();
    EXPECT_EQ (window, nullptr);
    shared->debugView = false;
}

// Each choice below must leave nothing behind; the tests check every effect a choice could have:
// an overlay, a new child of the frame, the debug flag, preset scanners, or windows tied to the
// processor.
TEST (MainMenu, DismissedStrayAndLateResultsDoNothing)
{
    qvtest::ProductEditorRig rig;
    rig.open();
    auto& layout = rig.layout();
    auto& processor = *rig.host.processor;
    const auto children = layout.getNumChildComponents();
    const auto nothingOpened = [&] {
        return layout.getLastOverlay() == nullptr && layout.getNumChildComponents() == children && ! rig.shared().debugView
               && processor.getNumPresetScanners() == 0 && getWindowsOf (&processor).isEmpty();
    };

    // Dismissed, an id no row has, and the admin rows for a user who is no admin.
    {
        SignedIn account (rig.shared(), false);
        for (int id : { 0, 2, -1, 12, 6, 7, 8, 9, 10, 11 })
        {
            layout.menuItemChosen (id);
            EXPECT_TRUE (nothingOpened()) << id;
        }
    }

    // A result that comes after the editor closed reaches no frame.
    SignedIn account (rig.shared(), true);
    std::unique_ptr<juce::ModalComponentManager::Callback> lateDebug (AP_Layout::makeMenuCallback (layout));
    std::unique_ptr<juce::ModalComponentManager::Callback> lateAutomation (AP_Layout::makeMenuCallback (layout));
    rig.editor.reset();
    lateDebug->modalStateFinished (6);
    lateAutomation->modalStateFinished (4);
    EXPECT_FALSE (rig.shared().debugView);
    EXPECT_TRUE (getWindowsOf (&processor).isEmpty());
}

} // namespace MainMenuTestCases
