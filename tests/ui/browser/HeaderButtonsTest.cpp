// The header's buttons of the product's editor, clicked as a host delivers the mouse: the browse
// button's preset browser (window, layout, the focused result reaching the hidden properties
// box), the save button's form, the arrows stepping through the presets, "DEBUG" doing nothing,
// and the panels of two instances going each with its own processor, also when the processor is
// deleted on a thread of its own.
#include "UserPanelsFixture.h"

#include "presets/PresetFileWriter.h"
#include "presets/PresetFiles.h"
#include "support/ProductHost.h"
#include "ui/browser/PresetBrowserLayout.h"
#include "ui/browser/PresetSavePanel.h"
#include "ui/editor/AP_Editor.h"
#include "ui/editor/AutomationControl.h"
#include "ui/editor/ParameterEditor.h"
#include "ui/editor/PanelPointer.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace HeaderButtonsTestCases
{
using qvtest::pumpUntil;
using Rect = juce::Rectangle<int>;

juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

// One product instance with its editor open as a host shows it.
struct Instance
{
    Instance()
    {
        pumpUntil ([&] { return ! product().isSuspended() && product().isPresetIndexSettled(); });
        editor.reset (dynamic_cast<AP_Editor*> (product().createEditor()));
        editor->setVisible (true); // as the host shows it: pointers find its children
    }

    ~Instance()
    {
        editor.reset();
        host.reset();
    }

    MoravelProcessor& product() { return *host->processor; }
    AP_Layout& layout() { return editor->getLayout(); }

    // A press and release on one of the header's buttons.
    void click (juce::Button& button)
    {
        qvtest::pressAndRelease (layout(), button.getBounds().getCentre().toFloat(), false);
    }

    // The window in the overlay the header opened last, or null.
    SettingsWindow* lastWindow()
    {
        auto* screen = dynamic_cast<Screen*> (layout().getLastOverlay());
        return screen != nullptr ? dynamic_cast<SettingsWindow*> (screen->getContent()) : nullptr;
    }

    std::unique_ptr<qvtest::ProductHost> host = std::make_unique<qvtest::ProductHost>();
    std::unique_ptr<AP_Editor> editor;
};

struct HeaderButtons : qvtest::UserPanelsFixture
{
    void SetUp() override
    {
        UserPanelsFixture::SetUp();
        productPresets().deleteRecursively();
        first = std::make_unique<Instance>();
    }

    void TearDown() override
    {
        first.reset();
        // The host-facing editor keeps its size and colours in the product's settings child.
        auto settings = shared->getProductSettings();
        if (settings.isValid())
            shared->userData.removeChild (settings, nullptr);
        productPresets().deleteRecursively();
        UserPanelsFixture::TearDown();
    }

    // A preset file of the product's state with "Mix" at `mix` (not yet in its index: the
    // writer's temporary file is no hidden one, and a rebuild meanwhile would list it).
    juce::File seedPreset (const juce::String& name, float mix)
    {
        auto& product = first->product();
        product.mixParam.setValueQuantised (mix, true, 0.0);
        juce::MemoryBlock state;
        product.getStateInformation (state);
        return qvtest::writePreset (productPresets().getChildFile ("User/" + name + ".fx"), name,
                                    PresetFiles::encodeState (state), { { "pack", "User" } });
    }

    bool idle (InternalPlugin& p)
    {
        qvtest::pump (30);
        return pumpUntil ([&] { return ! p.isSuspended() && p.isPresetIndexSettled(); });
    }

    std::unique_ptr<Instance> first;
};

//==============================================================================
// One click: one overlay holding one "Moravel Presets" window around a 450 x 700 browser that
// shows its search panel alone; the window records the processor.
TEST_F (HeaderButtons, BrowseOpensThePresetBrowser)
{
    auto& product = first->product();
    for (const auto& file : { seedPreset ("Alpha", 0.2f), seedPreset ("Beta", 0.7f) })
        product.importPresetFile (file);
    ASSERT_TRUE (idle (product));

    auto& layout = first->layout();
    ASSERT_TRUE (layout.browseButton.isVisible());
    first->click (layout.browseButton);

    auto* window = first->lastWindow();
    ASSERT_NE (window, nullptr);
    const auto windows = getWindowsOf (&first->product());
    ASSERT_EQ (windows.size(), 1);
    EXPECT_EQ (windows[0], window);
    EXPECT_EQ (window->getParentComponent(), layout.getLastOverlay());
    EXPECT_EQ (window->getTitle(), "Moravel Presets");

    auto* browser = dynamic_cast<PresetBrowserLayout*> (window->getContent());
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->plugin, &first->product());
    EXPECT_EQ (browser->getWidth(), 450);
    EXPECT_EQ (browser->getHeight(), 700);
    EXPECT_EQ (window->getWidth(), 470);
    EXPECT_EQ (window->getHeight(), 740);
    EXPECT_EQ (browser->searchLayout.getBounds(), Rect (4, 30, 442, 666));
    EXPECT_EQ (browser->searchLayout.showModeButton, first->product().showSearchModeButton);

    std::vector<juce::Component*> visible;
    for (auto* child : browser->getChildren())
        if (child->isVisible())
            visible.push_back (child);
    EXPECT_EQ (visible, std::vector<juce::Component*> { &browser->searchLayout });
    EXPECT_FALSE (browser->propertiesBox.isVisible());
    EXPECT_FALSE (browser->loadButton.isVisible());
    EXPECT_EQ (browser->loadButton.getButtonText(), "Load");
    EXPECT_EQ (browser->getTimerInterval(), 100);

    // The local presets listed, as the user first sees the browser.
    ASSERT_TRUE (pumpUntil ([&] { return browser->searchLayout.isLocalSearchFiled(); }));
    qvtest::pump (150);
    qvtest::writeSnapshot (qvtest::paintToImage (*window), "preset-browser");
    // The browser's margin around the search panel is its base colour.
    const auto image = qvtest::paintToImage (*browser);
    const auto base = qvtest::premultiplied (browser->findColour (StyleSheet::baseColourId));
    EXPECT_TRUE (qvtest::pixelNear (image, 2, 350, base));
    EXPECT_TRUE (qvtest::pixelNear (image, 225, 698, base));

    // "X" takes window, browser and overlay away; the frame keeps nothing of them.
    juce::Component::SafePointer<PresetBrowserLayout> gone (browser);
    window->getCloseButton().triggerClick();
    qvtest::pump (50);
    EXPECT_EQ (gone.getComponent(), nullptr);
    EXPECT_EQ (layout.getLastOverlay(), nullptr);
    EXPECT_TRUE (getWindowsOf (&first->product()).isEmpty());
}

// A result focused in the search panel reaches the properties box on the next 100 ms tick, and
// only once: later ticks leave it be, so its author is asked for once.
TEST_F (HeaderButtons, AFocusedResultReachesThePropertiesBoxOnce)
{
    serveUserRecord (R"({"user": [{"id": 57, "name": "Ada"}]})");
    first->click (first->layout().browseButton);
    auto* window = first->lastWindow();
    ASSERT_NE (window, nullptr);
    auto& browser = dynamic_cast<PresetBrowserLayout&> (*window->getContent());
    auto& table = browser.searchLayout.table;

    juce::ValueTree result ("preset");
    result.setProperty ("name", "Warm Pad", nullptr);
    result.setProperty ("preset_name", "Warm Pad", nullptr);
    result.setProperty ("producer_id", 57, nullptr);
    result.setProperty ("id", 900, nullptr);
    table.selectRow (result, false);
    const auto focused = table.getFocusedItem();
    ASSERT_EQ (focused["name"].toString(), "Warm Pad");

    // The next tick takes it (100 ms apart, see the browse test); the bound leaves room for a
    // loaded machine's late timer.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntil ([&] { return browser.propertiesBox.getItem() == focused; }, 1000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 400.0);
    EXPECT_EQ (browser.preset, focused);
    EXPECT_TRUE (browser.loadButton.isEnabled());

    // The signed-in user's own record may be asked for too; only the authors' count here.
    const auto asksFor = [&] (int userId) {
        int n = 0;
        for (const auto& r : requestsAt ("registration/get_user_info/"))
            n += r.field ("user_id") == juce::String (userId) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE (pumpUntil ([&] { return asksFor (57) == 1; }, 3000));
    qvtest::pump (450); // four more ticks on the same result
    EXPECT_EQ (asksFor (57), 1);
    EXPECT_EQ (browser.propertiesBox.getItem(), focused);

    // Another result replaces it, and asks for its own author.
    juce::ValueTree next ("preset");
    next.setProperty ("name", "Bright Keys", nullptr);
    next.setProperty ("producer_id", 58, nullptr);
    table.selectRow (next, false);
    const auto nextFocused = table.getFocusedItem();
    ASSERT_TRUE (pumpUntil ([&] { return browser.propertiesBox.getItem() == nextFocused; }, 1000));
    EXPECT_TRUE (pumpUntil ([&] { return asksFor (58) == 1; }, 3000));
    EXPECT_EQ (asksFor (57), 1);
}

// The save button: the 300 x 420 form in a "Save Preset" window of its own overlay, recording
// the processor; a save that worked takes form, window and overlay away.
TEST_F (HeaderButtons, SaveOpensTheFormInItsWindow)
{
    auto& layout = first->layout();
    first->click (layout.saveButton);
    auto* window = first->lastWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTitle(), "Save Preset");
    EXPECT_EQ (window->getProcessor(), &first->product());
    auto* form = dynamic_cast<PresetSavePanel*> (window->getContent());
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->getWidth(), 300);
    EXPECT_EQ (form->getHeight(), 420);
    EXPECT_EQ (form->processor.get(), &first->product());
    EXPECT_FALSE (form->isOnDesktop()); // its window takes it in
    EXPECT_EQ (form->getParentComponent(), window);

    // A save that worked hides the form: window and overlay go with it, the file is there.
    server.setRoute ("presets/upload_preset/", LocalHttpServer::Reply::text ("{\"preset\": [{\"name\": \"Test 1\", \"id\": 991}]}"));
    juce::Component::SafePointer<SettingsWindow> saved (window);
    form->nameField.setText ("Test 1");
    qvtest::pressAndRelease (*form, form->saveButton.getBounds().getCentre().toFloat(), false);
    EXPECT_TRUE (productPresets().getChildFile ("User/Test 1.fx").existsAsFile());
    EXPECT_EQ (saved.getComponent(), nullptr);
    EXPECT_EQ (layout.getLastOverlay(), nullptr);
    EXPECT_EQ (requestsTo ("presets/upload_preset/"), 1);
    EXPECT_TRUE (getWindowsOf (&first->product()).isEmpty());
}

// ">" and "<" load the next and the previous preset of the list, whose parameters follow; at the
// ends the list wraps as the processor decides. "DEBUG" does nothing.
TEST_F (HeaderButtons, ArrowsStepBetweenPresets)
{
    auto& product = first->product();
    for (const auto& file : { seedPreset ("Alpha", 0.2f), seedPreset ("Beta", 0.7f) })
        product.importPresetFile (file);
    ASSERT_TRUE (idle (product));
    ASSERT_EQ (product.getPresetList().joinIntoString ("|"), "Alpha|Beta");

    product.loadPresetByName ("Alpha");
    ASSERT_TRUE (idle (product));
    ASSERT_EQ (product.getPresetName(), "Alpha");
    ASSERT_NEAR (product.mixParam.getValue(), 0.2f, 1e-4f);

    auto& layout = first->layout();
    const struct
    {
        juce::Button* button;
        const char* loaded;
        float mix;
    } steps[] = {
        { &layout.nextButton, "Beta", 0.7f },
        { &layout.nextButton, "Alpha", 0.2f },
        { &layout.previousButton, "Beta", 0.7f },
        { &layout.previousButton, "Alpha", 0.2f },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.button->getButtonText()) + " to " + step.loaded);
        first->click (*step.button);
        ASSERT_TRUE (pumpUntil ([&] { return product.getPresetName() == step.loaded; }));
        ASSERT_TRUE (idle (product));
        EXPECT_NEAR (product.mixParam.getValue(), step.mix, 1e-4f);
        EXPECT_EQ (layout.getLastOverlay(), nullptr);
    }

    first->host->processor->sharedData->debugView = true;
    layout.resized();
    ASSERT_TRUE (layout.debugButton.isVisible());
    first->click (layout.debugButton);
    qvtest::pump (150);
    first->host->processor->sharedData->debugView = false;
    EXPECT_EQ (product.getPresetName(), "Alpha");
    EXPECT_EQ (layout.getLastOverlay(), nullptr);
    EXPECT_TRUE (getWindowsOf (&product).isEmpty());
}

// Two instances, each with its browser and save form open (one of the first's popped out):
// the editors go first and the panels stay; destroying a processor deletes its own windows,
// panels and overlays, and not the other's.
TEST_F (HeaderButtons, EachInstancesPanelsGoWithItsProcessor)
{
    auto second = std::make_unique<Instance>();

    struct Opened
    {
        juce::Component::SafePointer<SettingsWindow> window;
        juce::Component::SafePointer<juce::Component> panel, overlay;
    };
    const auto open = [] (Instance& instance, juce::Button& button) {
        instance.click (button);
        auto* window = instance.lastWindow();
        EXPECT_NE (window, nullptr);
        return Opened { window, window != nullptr ? window->getContent() : nullptr, instance.layout().getLastOverlay() };
    };
    Opened mine[] = { open (*first, first->layout().browseButton), open (*first, first->layout().saveButton) };
    Opened theirs[] = { open (*second, second->layout().browseButton), open (*second, second->layout().saveButton) };
    EXPECT_EQ (getWindowsOf (&first->product()).size(), 2);
    EXPECT_EQ (getWindowsOf (&second->product()).size(), 2);

    mine[0].window->detachToDesktop(); // the overlay goes, the window stays on the desktop
    ASSERT_TRUE (mine[0].window->isDetached());
    EXPECT_EQ (mine[0].overlay.getComponent(), nullptr);

    // Panels outlive the frame that opened them.
    first->editor.reset();
    second->editor.reset();
    for (auto* opened : { &mine[0], &mine[1], &theirs[0], &theirs[1] })
    {
        EXPECT_NE (opened->window.getComponent(), nullptr);
        EXPECT_NE (opened->panel.getComponent(), nullptr);
    }

    first->host.reset();
    for (const auto& opened : mine)
    {
        EXPECT_EQ (opened.window.getComponent(), nullptr);
        EXPECT_EQ (opened.panel.getComponent(), nullptr);
        EXPECT_EQ (opened.overlay.getComponent(), nullptr);
    }
    for (const auto& opened : theirs)
    {
        ASSERT_NE (opened.window.getComponent(), nullptr);
        EXPECT_NE (opened.panel.getComponent(), nullptr);
        EXPECT_NE (opened.overlay.getComponent(), nullptr);
    }

    // The survivor's browser still runs: its timer ticks and it paints.
    auto& browser = dynamic_cast<PresetBrowserLayout&> (*theirs[0].panel);
    qvtest::pump (250);
    EXPECT_EQ (browser.preset, browser.searchLayout.table.getFocusedItem());
    EXPECT_TRUE (qvtest::anyPixelPainted (qvtest::paintToImage (*theirs[0].window)));

    second->host.reset();
    for (const auto& opened : theirs)
    {
        EXPECT_EQ (opened.window.getComponent(), nullptr);
        EXPECT_EQ (opened.panel.getComponent(), nullptr);
        EXPECT_EQ (opened.overlay.getComponent(), nullptr);
    }
    EXPECT_TRUE (detachedSettingsWindows.isEmpty());
}

// The save, browse, automation (showing an automator of the processor) and parameter windows of
// one instance, one of them popped out and the editor closed first, as a host does; then the
// processor is deleted on a thread of its own. Whether the message loop keeps running (painting
// the windows and running their timers meanwhile) or the message thread waits for the deleting
// thread, the deletion ends; no window touches the processor after it began to go (the
// AddressSanitizer run sees to that), and every window, panel and overlay is gone by the next
// turn of the loop, before anything posted after the deletion.
TEST_F (HeaderButtons, PanelsLetGoOfAProcessorDeletedOnAnotherThread)
{
    struct Case
    {
        const char* name;
        bool messageThreadWaits; // blocked on the deleting thread rather than running the loop
    };
    for (const auto& c : { Case { "loop running", false }, Case { "message thread waiting", true } })
    {
        SCOPED_TRACE (c.name);
        if (first == nullptr)
            first = std::make_unique<Instance>();
        auto& product = first->product();
        auto& layout = first->layout();

        first->click (layout.browseButton);
        auto* browser = first->lastWindow();
        first->click (layout.saveButton);
        auto* saver = first->lastWindow();
        auto* automation = layout.openAutomationEditor();
        ASSERT_NE (automation, nullptr);
        AutomationList::addMenuResult (5, &automation->list);
        auto* automated = product.getParamAt (4);
        ASSERT_TRUE (pumpUntil ([&] { return automation->getValueTarget() == automated; }));
        auto* parameter = ParameterEditor::openInWindow (product.getParamAt (1), &product);
        ASSERT_TRUE (browser != nullptr && saver != nullptr && parameter != nullptr);
        parameter->detachToDesktop();

        const auto windowList = getWindowsOf (&product);
        ASSERT_EQ (windowList.size(), 4);
        std::vector<juce::Component::SafePointer<juce::Component>> parts;
        for (auto* window : windowList)
            for (auto* part : { (juce::Component*) window, window->getContent(), window->getParentComponent() })
                if (part != nullptr)
                    parts.emplace_back (part);
        juce::Component::SafePointer<AutomationControl> automationPanel (automation);
        auto& searchLayout = dynamic_cast<PresetBrowserLayout&> (*browser->getContent()).searchLayout;

        first->editor.reset();
        qvtest::pump (50);

        std::atomic<bool> deleted { false };
        std::thread deleter ([&] {
            first->host.reset();
            deleted = true;
        });

        const auto paintAll = [&] {
            for (auto& part : parts)
                if (auto* window = dynamic_cast<SettingsWindow*> (part.getComponent()))
                    qvtest::paintToImage (*window);
        };
        const auto start = std::chrono::steady_clock::now();
        const auto waited = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds (20); };
        while (! deleted && ! waited())
        {
            if (c.messageThreadWaits)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                continue;
            }
            paintAll();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        if (! deleted)
        {
            deleter.detach(); // stuck: what it holds must not be freed under it
            first.release();
            FAIL() << "the deletion waited for the message thread";
        }
        deleter.join();

        // Gone, but their close not delivered yet (or just delivered): paints, timers and
        // callbacks leave the processor alone, and clicks reach nothing in them.
        paintAll();
        if (automationPanel != nullptr)
        {
            automationPanel->valueSlider.timerCallback();
            automationPanel->list.deleteKeyPressed (0);
            searchLayout.changeListenerCallback (&searchLayout.table);
            EXPECT_EQ (parameter->getComponentAt (parameter->getLocalBounds().getCentre()), nullptr);
        }

        // Posted now: the windows' close was posted before, so it has run by the time this does.
        std::atomic<bool> turned { false };
        juce::MessageManager::callAsync ([&] { turned = true; });
        ASSERT_TRUE (pumpUntil ([&] { return turned.load(); }));
        for (const auto& part : parts)
            EXPECT_EQ (part.getComponent(), nullptr);
        EXPECT_TRUE (detachedSettingsWindows.isEmpty());
        qvtest::pump (100); // timers of anything left would run now

        first.reset();
    }
}

} // namespace HeaderButtonsTestCases
