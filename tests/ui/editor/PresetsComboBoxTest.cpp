#include <gtest/gtest.h>

#include "PanelPointer.h"
#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetFiles.h"
#include "support/LookSupport.h"
#include "support/ProductHost.h"
#include "ui/editor/PresetsComboBox.h"

#include <atomic>
#include <thread>

namespace PresetsComboBoxTestCases
{

namespace
{
    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

    // A state the product loads, taken once from a product of its own.
    const juce::String& loadableState()
    {
        static const juce::String hex = [] {
            std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
            qvtest::pumpUntil ([&] { return ! static_cast<InternalPlugin&> (*p).isSuspended(); }, 3000);
            juce::MemoryBlock state;
            p->getStateInformation (state);
            return PresetFiles::encodeState (state);
        }();
        return hex;
    }

    // The product's preset folder holds exactly the given files ("Pack/Name" or "Name").
    void writePresets (std::initializer_list<const char*> paths)
    {
        const auto& state = loadableState();
        productPresets().deleteRecursively();
        libraryFolder.deleteRecursively();
        for (const auto* path : paths)
        {
            const juce::String p (path);
            const auto name = p.fromLastOccurrenceOf ("/", false, false);
            qvtest::writePreset (productPresets().getChildFile (p + ".fx"), name, state);
        }
    }

    // The menu's sub-menus: name and, for each row, "id:title".
    struct SubMenu
    {
        juce::String name;
        juce::StringArray rows;
        std::vector<PresetMenuItem*> items;
    };

    std::vector<SubMenu> subMenusOf (const juce::PopupMenu& menu)
    {
        std::vector<SubMenu> result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            SubMenu s;
            s.name = item.text;
            if (item.subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator rows (*item.subMenu); rows.next();)
                {
                    const auto& row = rows.getItem();
                    s.rows.add (juce::String (row.itemID) + ":" + row.text);
                    s.items.push_back (dynamic_cast<PresetMenuItem*> (row.customComponent.get()));
                }
            result.push_back (s);
        }
        return result;
    }

    struct PresetSelector : ::testing::Test
    {
        void TearDown() override
        {
            productPresets().deleteRecursively();
            libraryFolder.deleteRecursively();
        }

        qvtest::OwnedLook look { true };
    };
} // namespace

// Packs in the order of the pack list, loose presets last under "No Pack", a pack without
// presets left out; each row's id is its preset's place in the full list plus one, and choosing
// a row loads that preset.
TEST_F (PresetSelector, ListsPacksThenLoosePresetsAndLoadsTheChosenRow)
{
    writePresets ({ "Keys/Epiano", "Keys/Organ", "Drums/Kick", "Drums/Snare", "Bass Line" });
    productPresets().getChildFile ("Empty").createDirectory();

    qvtest::ProductHost host;
    PresetsComboBox box (host.processor.get());
    box.setSize (100, 18);
    EXPECT_TRUE (box.isEnabled());

    const auto list = host.processor->getPresetList();
    ASSERT_EQ (list.joinIntoString ("|"), "Bass Line|Epiano|Kick|Organ|Snare");

    const auto menus = subMenusOf (box.menu);
    ASSERT_EQ (menus.size(), 3u);
    EXPECT_EQ (menus[0].name, "Drums");
    EXPECT_EQ (menus[0].rows.joinIntoString ("|"), "3:Kick|5:Snare");
    EXPECT_EQ (menus[1].name, "Keys");
    EXPECT_EQ (menus[1].rows.joinIntoString ("|"), "2:Epiano|4:Organ");
    EXPECT_EQ (menus[2].name, "No Pack");
    EXPECT_EQ (menus[2].rows.joinIntoString ("|"), "1:Bass Line");
    for (const auto& m : menus)
        for (auto* item : m.items)
        {
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->entry, host.processor->getPresetEntry (item->entry["name"].toString()));
            int w = 0, h = 0;
            item->getIdealSize (w, h);
            EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (170, 20));
        }

    // Row 5 is index 4 of the list.
    box.menuResultChosen (5);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return host.processor->getPresetName() == list[4] && ! host.processor->isSuspended(); }));
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return box.text == "Snare"; }, 3000)) << box.text;

    // A dismissed menu (result 0) loads nothing. (Popping the menu up needs a display: a press
    // is left to the real-window tests.)
    box.menuResultChosen (0);
    qvtest::pump (100);
    EXPECT_EQ (host.processor->getPresetName(), "Snare");
}

// Loose presets stay reachable when no pack folder exists; a product without presets gets an
// empty menu.
TEST_F (PresetSelector, LoosePresetsWithoutAnyPackAreListedUnderNoPack)
{
    writePresets ({ "Alpha", "Beta" });
    {
        qvtest::ProductHost host;
        PresetsComboBox box (host.processor.get());
        const auto menus = subMenusOf (box.menu);
        ASSERT_EQ (menus.size(), 1u);
        EXPECT_EQ (menus[0].name, "No Pack");
        EXPECT_EQ (menus[0].rows.joinIntoString ("|"), "1:Alpha|2:Beta");
    }

    writePresets ({});
    qvtest::ProductHost host;
    PresetsComboBox box (host.processor.get());
    EXPECT_TRUE (subMenusOf (box.menu).empty());
}

// A modified preset reads "*name*" in the text colour turned by 0.3 in hue; a clean one in the
// text colour itself. In debug mode the product version follows the name.
TEST_F (PresetSelector, ShowsTheCurrentPresetMarkedWhenModified)
{
    writePresets ({ "Keys/Epiano" });
    qvtest::ProductHost host;
    host.processor->loadPresetByName ("Epiano");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return host.processor->getPresetName() == "Epiano" && ! host.processor->isSuspended(); }));

    PresetsComboBox box (host.processor.get());
    box.setSize (160, 18);

    // Counts pixels that are fully the given colour.
    const auto pixelsOf = [] (const juce::Image& image, juce::Colour c) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += qvtest::pixelNear (image, x, y, qvtest::premultiplied (c)) ? 1 : 0;
        return n;
    };

    host.processor->setDirty (false);
    qvtest::pump (50);
    EXPECT_EQ (box.text, "Epiano");
    const auto clean = qvtest::paintToImage (box);
    const auto textColour = box.findColour (StyleSheet::textColourId);
    const auto turned = textColour.withRotatedHue (0.3f);
    EXPECT_GT (pixelsOf (clean, textColour), 0);
    EXPECT_EQ (pixelsOf (clean, turned), 0);
    qvtest::writeSnapshot (clean, "preset_selector");

    host.processor->setDirty (true);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return box.text == "*Epiano*"; }, 2000));
    const auto dirty = qvtest::paintToImage (box);
    EXPECT_GT (pixelsOf (dirty, turned), 0);
    EXPECT_EQ (pixelsOf (dirty, textColour), 0);
    qvtest::writeSnapshot (dirty, "preset_selector_modified");

    // The field's background: the shade colour at alpha 0xA8.
    EXPECT_TRUE (qvtest::pixelNear (dirty, 100, 3, qvtest::premultiplied (box.findColour (StyleSheet::shadeColourId).withAlpha ((juce::uint8) 0xA8))));

    auto shared = getSharedData();
    shared->debugView = true;
    host.processor->getMetaTree().setProperty ("product_version", "8.28", nullptr);
    box.buildPresetMenu();
    EXPECT_EQ (box.text, "*Epiano* - 8.28");
    const auto menus = subMenusOf (box.menu);
    ASSERT_EQ (menus.size(), 1u);
    ASSERT_EQ (menus[0].items.size(), 1u);
    menus[0].items[0]->entry.setProperty ("product_version", "8.27", nullptr);
    EXPECT_EQ (menus[0].items[0]->getRowText(), "Epiano : 8.27");
    shared->debugView = false;
    EXPECT_EQ (menus[0].items[0]->getRowText(), "Epiano");
}

// The field is never taller than half its width.
TEST_F (PresetSelector, KeepsItsHeightAtMostHalfItsWidth)
{
    qvtest::ProductHost host;
    PresetsComboBox box (host.processor.get());
    const struct { int w, h, expectedH; } cases[] = { { 100, 18, 18 }, { 100, 50, 50 }, { 100, 60, 50 }, { 31, 40, 15 } };
    for (const auto& c : cases)
    {
        box.setSize (c.w, c.h);
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, c.w, c.expectedH)) << c.w << " x " << c.h;
    }
}

// Without a processor the field is disabled, has no menu and shows " presets " dimmed.
TEST_F (PresetSelector, WithoutAProcessorIsDisabled)
{
    PresetsComboBox box (nullptr);
    box.setSize (100, 18);
    EXPECT_FALSE (box.isEnabled());
    EXPECT_TRUE (subMenusOf (box.menu).empty());
    box.menuResultChosen (3); // nothing to load
    const auto image = qvtest::paintToImage (box);
    EXPECT_TRUE (qvtest::anyPixelPainted (image));
}

// A row is tinted green only when its preset may be loaded: owned, or its price is the number 0.
// A price of 0.99 is not free, text or number; a damaged price counts as not free.
TEST_F (PresetSelector, RowsAreTintedFreeOnlyForOwnedOrZeroPricedPresets)
{
    const juce::var none;
    const struct
    {
        const char* what;
        juce::var price;
        juce::var owned;
        bool free;
    } cases[] = {
        { "no price", none, none, false },
        { "price 0", 0, none, true },
        { "price 0.0", 0.0, none, true },
        { "price \"0\"", "0", none, true },
        { "price 0.99", 0.99, none, false },
        { "price \"0.99\"", "0.99", none, false },
        { "price 0.4 (not 0 after rounding down)", 0.4, none, false },
        { "price 1", 1, none, false },
        { "price 5, owned", 5, true, true },
        { "price 0.99, not owned", 0.99, false, false },
        { "owned without a price", none, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree entry ("preset");
        entry.setProperty ("name", "Row", nullptr);
        if (! c.price.isVoid())
            entry.setProperty ("price", c.price, nullptr);
        if (! c.owned.isVoid())
            entry.setProperty ("owned", c.owned, nullptr);

        PresetMenuItem row (entry);
        row.setSize (170, 20);
        const auto base = row.findColour (StyleSheet::textColourId).withSaturation (0.1f).withRotatedHue (0.0f).interpolatedWith (juce::Colour (0xff808080), 0.5f);
        const auto expected = c.free ? base.interpolatedWith (juce::Colour (0xff008000), 0.25f) : base;
        EXPECT_EQ (row.getRowColour(), expected);

        const auto image = qvtest::paintToImage (row);
        EXPECT_TRUE (qvtest::pixelNear (image, 1, 1, qvtest::premultiplied (expected.withBrightness (expected.getBrightness() * 0.2f))));
        if (c.free)
            qvtest::writeSnapshot (image, "preset_menu_row_free");
    }
}

// The processor's notices may come from any thread (a host's display update): the rebuild they
// ask for runs on the message thread, and one still pending when the field goes is dropped.
TEST_F (PresetSelector, NoticesFromOtherThreadsRebuildOnTheMessageThread)
{
    writePresets ({ "Keys/Epiano", "Loose" });
    qvtest::ProductHost host;
    auto box = std::make_unique<PresetsComboBox> (host.processor.get());
    const auto details = juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true);

    // A rebuild waits for the message thread.
    box->menu.clear();
    std::thread ([&] { host.processor->updateHostDisplay (details); }).join();
    EXPECT_TRUE (subMenusOf (box->menu).empty());
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return subMenusOf (box->menu).size() == 2; }, 2000));

    // Notices keep coming while the message thread rebuilds. (They are sent to the field
    // directly: JUCE's own listener list reads its size unlocked, so a listener removed while a
    // host thread notifies is JUCE's race, not the field's.)
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    std::thread notifier ([&] {
        while (! stop.load())
        {
            box->audioProcessorChanged (host.processor.get(), details);
            ++sent;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return sent.load() > 100; }, 5000));
    qvtest::pump (50);
    stop = true;
    notifier.join();
    box.reset();
    qvtest::deliverPosted();

    // Posted, then the field goes before the message thread serves it.
    box = std::make_unique<PresetsComboBox> (host.processor.get());
    std::thread ([&] { box->audioProcessorChanged (host.processor.get(), details); }).join();
    box.reset();
    qvtest::deliverPosted();
}

} // namespace PresetsComboBoxTestCases
