/*
 * Checks QV_Slider::buildContextMenu's top-level layout, which is built from the parameter's value
 * object and the slider's owner. It also checks QV_Slider::menuResult, which acts on the chosen ID
 * by range. The ranges are 11 for invert, 12 for the editor, 221/222 for learning, 30000+ for
 * linking, 40000+ for the pitch mask, 50000+ for the beat mode, 60000+ for the root key and 70000+
 * for the mappings. The helpers flatten a menu's items into Rows and find a submenu by its title.
 */
#include "ui/toolkit/CustomMenuItem.h"
#include "ui/toolkit/QV_Slider.h"

#include "support/LookSupport.h"
#include "support/ProductHost.h"

#include <gtest/gtest.h>

namespace SliderMenuTestCases
{

namespace
{
    // custom points at a component owned by the menu item, so a Row is usable only while its menu
    // lives.
    struct Row
    {
        int id;
        juce::String text;
        bool hasImage, hasSubMenu, ticked;
        CustomMenuItem* custom;
    };

    // Without the recursive flag, MenuItemIterator walks only the menu's own items and does not
    // descend into submenus.
    std::vector<Row> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<Row> rows;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.push_back ({ item.itemID, item.text, item.image != nullptr, item.subMenu != nullptr, item.isTicked,
                              dynamic_cast<CustomMenuItem*> (item.customComponent.get()) });
        }
        return rows;
    }

    juce::StringArray titlesOf (const juce::PopupMenu& menu)
    {
        juce::StringArray titles;
        for (const auto& r : rowsOf (menu))
            titles.add (r.text);
        return titles;
    }

    // Returns nullptr when no title matches, and the callers dereference the result directly.
    const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& title)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == title)
                return it.getItem().subMenu.get();
        return nullptr;
    }
} // namespace

TEST (SliderMenu, BuiltFromTheParameterWithIconsAndTitles)
{
    qvtest::OwnedLook look (true);
    qvtest::ProductHost host;
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    auto* vo = p.getValueObject();
    vo->beatSet.defined = true;
    vo->pitchSet.defined = true;
    vo->pitchSet.rootMenu = true;
    vo->setPitchRoot (3);

    QV_Slider slider (&p);
    slider.owner = host.processor.get();
    auto menu = slider.buildContextMenu();
    // With both quantisations defined, each gets its own titled entry; rootMenu adds "Base Key",
    // and the owner adds "Parameter".
    EXPECT_EQ (titlesOf (menu), juce::StringArray ({ "Parameter", "Midi Learn", "Parameter Editor", "Beat Quantization", "Pitch Quantization", "Base Key", "Invert" }));

    const auto rows = rowsOf (menu);
    // Rows 0, 1, 3 and 4 are icon submenus; "Parameter Editor" is a plain item with ID 12, "Base
    // Key" has no image, and "Invert" is a custom item with ID 11, unticked.
    for (int i : { 0, 1, 3, 4 })
        EXPECT_TRUE (rows[(size_t) i].hasImage && rows[(size_t) i].hasSubMenu) << rows[(size_t) i].text;
    EXPECT_EQ (rows[2].id, 12);
    EXPECT_FALSE (rows[2].hasSubMenu);
    EXPECT_FALSE (rows[5].hasImage);
    EXPECT_EQ (rows[6].id, 11);
    ASSERT_NE (rows[6].custom, nullptr);
    EXPECT_EQ (rows[6].custom->text, "Invert");
    EXPECT_FALSE (rows[6].custom->ticked);

    const auto keys = rowsOf (*subMenu (menu, "Base Key"));
    ASSERT_EQ (keys.size(), 12u);
    // Key IDs are 60000 plus the key index, and setPitchRoot(3) ticks index 3.
    EXPECT_EQ (keys[8].id, 60008);
    EXPECT_EQ (keys[8].text, "Ab");
    EXPECT_TRUE (keys[3].ticked);
    // The IDs in the Parameter submenu start at 30000.
    EXPECT_EQ (rowsOf (*subMenu (menu, "Parameter")).front().id, 30000);

    // One quantisation is titled plainly; without an owner there is no "Parameter".
    vo->pitchSet.defined = false;
    slider.owner = nullptr;
    // When only one quantisation is defined, whether beat or pitch, its entry is titled
    // "Quantization".
    EXPECT_EQ (titlesOf (slider.buildContextMenu()), juce::StringArray ({ "Midi Learn", "Parameter Editor", "Quantization", "Invert" }));
    vo->beatSet.defined = false;
    vo->pitchSet.defined = true;
    vo->pitchSet.rootMenu = false;
    EXPECT_EQ (titlesOf (slider.buildContextMenu()), juce::StringArray ({ "Midi Learn", "Parameter Editor", "Quantization", "Invert" }));

    // "Crossfade" in any case gets the plain item; a longer name the icon row.
    p.setInverted (true);
    // The name is set through juce::Component.
    slider.juce::Component::setName ("CROSSFADE");
    auto crossfadeMenu = slider.buildContextMenu(); // the rows point into their menu
    auto last = rowsOf (crossfadeMenu).back();
    // The inverted "Crossfade" gets a plain item, with a different title, that is ticked.
    EXPECT_EQ (last.text, "Hamster Style (inverted)");
    EXPECT_EQ (last.custom, nullptr);
    EXPECT_TRUE (last.ticked);
    slider.juce::Component::setName ("Crossfade 2");
    const auto longerMenu = slider.buildContextMenu();
    last = rowsOf (longerMenu).back();
    ASSERT_NE (last.custom, nullptr);
    EXPECT_TRUE (last.custom->ticked);
}

TEST (SliderMenu, TenMappingsListLastFirstUnderIdsOfTheirOwnThatDoNothing)
{
    qvtest::OwnedLook look (true);
    MidiParam p ("Gain", { 0.0f, 1.0f });
    // Adds ten controller mappings on channel 1, for controllers 20 to 29.
    for (int cc = 0; cc < 10; ++cc)
        p.addMapping (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20 + cc, 1)));
    ASSERT_EQ (p.getNumMappings(), 10);

    QV_Slider slider (&p);
    const auto menu = slider.buildContextMenu();
    const auto learn = rowsOf (*subMenu (menu, "Midi Learn"));
    std::vector<int> mappingIds;
    for (const auto& r : learn)
        if (r.id >= 70000)
            mappingIds.push_back (r.id);
    // Mapping i gets ID 70000 + i, and the entries are listed from the newest down, starting at
    // 70009.
    EXPECT_EQ (mappingIds, (std::vector<int> { 70009, 70008, 70007, 70006, 70005, 70004, 70003, 70002, 70001, 70000 }));
    EXPECT_EQ (learn[0].id, 221);
    EXPECT_EQ (learn[1].id, 222);

    // Mapping IDs and the unused ID 3 leave both the mappings and the inversion unchanged.
    for (int id : { 70000, 70009, 3 })
    {
        QV_Slider::menuResult (id, &slider);
        EXPECT_EQ (p.getNumMappings(), 10) << id;
        EXPECT_FALSE (p.isInverted()) << id;
    }

    // ID 11 flips the inversion each time it is chosen.
    QV_Slider::menuResult (11, &slider);
    EXPECT_TRUE (p.isInverted());
    QV_Slider::menuResult (11, &slider);
    EXPECT_FALSE (p.isInverted());

    // A null slider is ignored, then 222 clears every mapping and 221 starts learning.
    QV_Slider::menuResult (11, nullptr); // the slider went while its menu was open
    QV_Slider::menuResult (222, &slider);
    EXPECT_EQ (p.getNumMappings(), 0);
    QV_Slider::menuResult (221, &slider);
    EXPECT_TRUE (p.isLearning());
}

TEST (SliderMenu, ResultsLinkQuantiseAndSetTheKey)
{
    qvtest::OwnedLook look (true);
    qvtest::ProductHost host;
    auto& mix = host.param (1);

    MidiParam plain ("mod depth", { 0.0f, 1.0f });
    MidiParam modulated ("Mod Depth", { 0.0f, 1.0f });
    {
        QV_Slider a (&plain), b (&modulated);
        a.owner = b.owner = host.processor.get();
        // ID 30001 links each parameter to host parameter 1, "Mix"; the "mod depth" one takes the
        // name "Mix", while "Mod Depth" keeps its own name.
        QV_Slider::menuResult (30001, &a);
        QV_Slider::menuResult (30001, &b);
        EXPECT_EQ (plain.getValueObject(), mix.getValueObject());
        EXPECT_EQ (modulated.getValueObject(), mix.getValueObject());
        EXPECT_EQ (plain.getName (100), "Mix");
        EXPECT_EQ (modulated.getName (100), "Mod Depth");
        EXPECT_EQ (a.getName(), "Mix");
    }
    // Unlinked only after both sliders have left scope.
    plain.linkToParameter (nullptr, false);
    modulated.linkToParameter (nullptr, false);

    MidiParam q ("Rate", { 0.0f, 1.0f });
    q.getValueObject()->beatSet.defined = true;
    q.getValueObject()->pitchSet.defined = true;
    QV_Slider s (&q);
    // The value encoded in each ID sets the setting: 50003 sets beat mode 3, 40000 + 0x91 sets
    // pitch mask 0x91, and 60008 sets root key 8.
    QV_Slider::menuResult (50003, &s);
    EXPECT_EQ (q.getValueObject()->getBeatMode(), 3);
    QV_Slider::menuResult (40000 + 0x91, &s);
    EXPECT_EQ (q.getValueObject()->getPitchMask(), 0x91);
    QV_Slider::menuResult (60008, &s);
    EXPECT_EQ (q.getValueObject()->getPitchRoot(), 8);
}

} // namespace SliderMenuTestCases
