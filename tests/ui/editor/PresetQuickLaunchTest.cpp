// The favourites row: how many slots fit, what a click on a slot does, what a slot shows, and
// that the slots outlive the row and the processor.
#include "ui/editor/PresetQuickLaunch.h"
#include "core/Constants.h"

#include "PanelPointer.h"
#include "support/LookSupport.h"

#include <gtest/gtest.h>


namespace favourites_row_tests
{
    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }
    juce::File productSettings() { return midiMapsFolder.getChildFile ("Moravel"); }

    // No presets and no stored favourites before and after.
    struct CleanFiles
    {
        CleanFiles() { clean(); }
        ~CleanFiles() { clean(); }
        static void clean()
        {
            productPresets().deleteRecursively();
            productSettings().deleteFile();
        }
    };

    bool waitUntilIdle (InternalPlugin& p)
    {
        qvtest::pump (30);
        return qvtest::pumpUntil ([&] { return ! p.isSuspended(); }, 3000);
    }

    // (Tests keep a CleanFiles alive around it.) The product with two presets on disk: "Warm Pad" ("Q" 0.65) and "Cold Lead" ("Q" 0.2),
    // the latter loaded.
    struct ProductWithPresets
    {
        ProductWithPresets()
        {
            EXPECT_TRUE (waitUntilIdle (*host.processor));
            saveAs ("Warm Pad", 0.65f);
            saveAs ("Cold Lead", 0.2f);
        }

        void saveAs (const juce::String& name, float q)
        {
            auto& p = *host.processor;
            p.getParamAt (MoravelProcessor::qIndex)->setValueQuantised (q, true, 0.0);
            p.getMetaTree().setProperty ("name", name, nullptr);
            EXPECT_EQ (p.savePreset(), InternalPlugin::SaveOutcome::saved) << name;
            EXPECT_TRUE (waitUntilIdle (p));
        }

        float q() { return host.param (MoravelProcessor::qIndex).getNormalisedValue(); }

        qvtest::OwnedLook look { true };
        qvtest::ProductHost host;
    };

    // Where the text of a slot shows its colour clean: below the top highlight band, right of
    // the left one, left of the "+"/"x" box. Needs a slot at least 50 px high.
    juce::Rectangle<int> cleanTextArea (const juce::Component& slot)
    {
        return { slot.getX() + 19, slot.getY() + 19, slot.getWidth() - 19 - 39, slot.getHeight() - 23 };
    }

    // Whether the most covered text pixel in `area` is `textColour` laid over `body`, ±2 per
    // channel, at a coverage of at least a third.
    ::testing::AssertionResult textDrawnIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour body,
                                            juce::Colour textColour)
    {
        const auto distance = [&] (juce::Colour p) {
            return std::abs (p.getRed() - body.getRed()) + std::abs (p.getGreen() - body.getGreen())
                 + std::abs (p.getBlue() - body.getBlue());
        };

        juce::Colour most = body;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (distance (image.getPixelAt (x, y)) > distance (most))
                    most = image.getPixelAt (x, y);

        // Coverage from the channel that moves most between body and text.
        const int dr = textColour.getRed() - body.getRed(), dg = textColour.getGreen() - body.getGreen(),
                  db = textColour.getBlue() - body.getBlue();
        float a = 0.0f;
        if (std::abs (dr) >= std::abs (dg) && std::abs (dr) >= std::abs (db) && dr != 0)
            a = (float) (most.getRed() - body.getRed()) / (float) dr;
        else if (std::abs (dg) >= std::abs (db) && dg != 0)
            a = (float) (most.getGreen() - body.getGreen()) / (float) dg;
        else if (db != 0)
            a = (float) (most.getBlue() - body.getBlue()) / (float) db;

        if (a < 0.33f)
            return ::testing::AssertionFailure() << "no text of that colour (coverage " << a << ")";

        const auto expected = body.interpolatedWith (textColour, juce::jmin (1.0f, a));
        if (std::abs (most.getRed() - expected.getRed()) > 2 || std::abs (most.getGreen() - expected.getGreen()) > 2
            || std::abs (most.getBlue() - expected.getBlue()) > 2)
            return ::testing::AssertionFailure() << "text pixel " << most.toDisplayString (true) << " is not "
                                                 << expected.toDisplayString (true);
        return ::testing::AssertionSuccess();
    }
} // namespace favourites_row_tests

TEST (PresetQuickLaunch, ShowsOneSlotPerHundredPixelsFromFourToTen)
{
    favourites_row_tests::CleanFiles files;
    qvtest::OwnedLook look { true };
    qvtest::ProductHost host;
    PresetQuickLaunch row (host.processor.get());

    const struct
    {
        int width, shown, slotWidth;
    } rows[] = { { 99, 4, 22 }, { 300, 4, 73 }, { 670, 6, 110 }, { 999, 9, 110 }, { 1200, 10, 119 }, { 3000, 10, 299 } };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.width);
        row.setSize (r.width, 35);
        const float w = (float) (r.width - 8) / (float) r.shown;
        for (int j = 0; j < PresetQuickLaunch::numSlots; ++j)
        {
            auto* slot = row.getSlot (j);
            EXPECT_EQ (slot->isVisible(), j < r.shown) << "slot " << j;
            if (j < r.shown)
                EXPECT_EQ (slot->getBounds(), juce::Rectangle<int> ((int) ((float) j * w + 4.0f), 4, r.slotWidth, 27)) << "slot " << j;
        }
    }
}

TEST (PresetQuickLaunch, PlusStoresTheCurrentPresetShownInTheAccentColour)
{
    favourites_row_tests::CleanFiles files;
    favourites_row_tests::ProductWithPresets p;
    p.host.processor->setFavouriteName (1, "Warm Pad");
    PresetQuickLaunch row (p.host.processor.get());
    row.setBounds (0, 0, 670, 70); // tall enough for text below the highlight band
    row.setVisible (true);

    auto& empty = *row.getSlot (0);
    auto& other = *row.getSlot (1);
    EXPECT_EQ (empty.presetName, "");
    EXPECT_EQ (other.presetName, "Warm Pad");

    // A click on the text of an empty slot stores too: any click does.
    qvtest::click (empty, (float) empty.getWidth() - 15.0f, (float) empty.getHeight() / 2.0f);
    EXPECT_EQ (empty.presetName, "Cold Lead");
    EXPECT_EQ (p.host.processor->getPresetName(), "Cold Lead");

    const auto image = qvtest::paintToImage (row);
    qvtest::writeSnapshot (image, "favourites-row");

    // Filled slots: the mid tone at 1.2 x brightness, the current preset's name in the accent.
    for (auto* slot : { &empty, &other })
    {
        const auto mid = slot->findColour (StyleSheet::midtoneColourId);
        const auto body = mid.withBrightness (juce::jmin (1.0f, mid.getBrightness() * 1.2f));
        EXPECT_TRUE (qvtest::pixelNear (image, slot->getRight() - 33, slot->getBottom() - 12, qvtest::premultiplied (body)));
        const bool current = slot == &empty;
        const auto text = slot->findColour (current ? StyleSheet::accentColourId : StyleSheet::textColourId);
        EXPECT_TRUE (favourites_row_tests::textDrawnIn (image, favourites_row_tests::cleanTextArea (*slot), body, text))
            << (current ? "current" : "other");
    }

    // A free slot: the plain mid tone, " - set - " in the text colour.
    auto& free = *row.getSlot (2);
    const auto freeBody = free.findColour (StyleSheet::midtoneColourId);
    EXPECT_TRUE (qvtest::pixelNear (image, free.getRight() - 33, free.getBottom() - 12, qvtest::premultiplied (freeBody)));
    EXPECT_TRUE (favourites_row_tests::textDrawnIn (image, favourites_row_tests::cleanTextArea (free), freeBody,
                                                    free.findColour (StyleSheet::textColourId)));

    // With no preset loaded a free slot is still no current one.
    for (const char* key : { "name", "preset_name", "presetName" })
        p.host.processor->getMetaTree().removeProperty (key, nullptr);
    ASSERT_EQ (p.host.processor->getPresetName(), "");
    const auto unnamed = qvtest::paintToImage (row);
    EXPECT_TRUE (favourites_row_tests::textDrawnIn (unnamed, favourites_row_tests::cleanTextArea (free), freeBody,
                                                    free.findColour (StyleSheet::textColourId)));
}

TEST (PresetQuickLaunch, XEmptiesASlotAndAClickElsewhereLoadsItsPreset)
{
    favourites_row_tests::CleanFiles files;
    favourites_row_tests::ProductWithPresets p;
    p.host.processor->setFavouriteName (0, "Warm Pad");
    p.host.processor->setFavouriteName (1, "Gone");
    PresetQuickLaunch row (p.host.processor.get());
    row.setBounds (0, 0, 670, 35);
    auto& slot = *row.getSlot (0);
    ASSERT_NEAR (p.q(), 0.2f, 1e-5f);

    qvtest::click (slot, 20.0f, 10.0f);
    ASSERT_TRUE (favourites_row_tests::waitUntilIdle (*p.host.processor));
    EXPECT_EQ (p.host.processor->getPresetName(), "Warm Pad");
    EXPECT_NEAR (p.q(), 0.65f, 1e-5f);
    EXPECT_EQ (slot.presetName, "Warm Pad");

    // Just inside the right-hand 25 px: emptied, nothing loaded.
    p.host.processor->getParamAt (MoravelProcessor::qIndex)->setValueQuantised (0.4f, true, 0.0);
    qvtest::click (slot, (float) slot.getWidth() - 24.0f, 10.0f);
    ASSERT_TRUE (favourites_row_tests::waitUntilIdle (*p.host.processor));
    EXPECT_EQ (slot.presetName, "");
    EXPECT_NEAR (p.q(), 0.4f, 1e-5f);

    // A preset that is gone loads nothing; the slot keeps its name.
    auto& gone = *row.getSlot (1);
    qvtest::click (gone, 20.0f, 10.0f);
    ASSERT_TRUE (favourites_row_tests::waitUntilIdle (*p.host.processor));
    EXPECT_EQ (gone.presetName, "Gone");
    EXPECT_EQ (p.host.processor->getPresetName(), "Warm Pad");
    EXPECT_NEAR (p.q(), 0.4f, 1e-5f);
}

TEST (PresetQuickLaunch, SlotsOutliveTheRowAndTheProcessor)
{
    favourites_row_tests::CleanFiles files;
    {
        favourites_row_tests::ProductWithPresets p;
        {
            PresetQuickLaunch row (p.host.processor.get());
            row.setBounds (0, 0, 1200, 35);
            qvtest::click (*row.getSlot (3), 20.0f, 10.0f);
            qvtest::click (*row.getSlot (9), 20.0f, 10.0f);
        }
        EXPECT_EQ (p.host.processor->getFavouriteName (3), "Cold Lead");
        EXPECT_EQ (p.host.processor->getFavouriteName (9), "Cold Lead");

        // The next row (a new editor) starts from them; its "x" on slot 9 is kept in turn.
        PresetQuickLaunch again (p.host.processor.get());
        again.setBounds (0, 0, 1200, 35);
        EXPECT_EQ (again.getSlot (3)->presetName, "Cold Lead");
        EXPECT_EQ (again.getSlot (2)->presetName, "");
        auto& last = *again.getSlot (9);
        qvtest::click (last, (float) last.getWidth() - 5.0f, 10.0f);
        EXPECT_EQ (last.presetName, "");
    }

    // A new instance reads them from its settings.
    qvtest::OwnedLook look { true };
    qvtest::ProductHost host;
    ASSERT_TRUE (favourites_row_tests::waitUntilIdle (*host.processor));
    PresetQuickLaunch row (host.processor.get());
    EXPECT_EQ (row.getSlot (3)->presetName, "Cold Lead");
    EXPECT_EQ (row.getSlot (9)->presetName, "");
    EXPECT_EQ (row.getSlot (0)->presetName, "");
}
