#include "core/Quantisers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace QuantiserTestCases
{

namespace
{
    struct BeatCase
    {
        double in;
        int mode;
        double expected;
    };

    struct PitchCase
    {
        int root;
        int mask;
        double in;
        double expected;
    };

    // Collects (id, text, ticked) of a menu's items in order.
    struct MenuItem
    {
        int id;
        juce::String text;
        bool ticked;
    };

    std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isTicked });
        }
        return items;
    }
} // namespace

TEST (Quantisers, BeatModesSnapToTheirGrids)
{
    const BeatCase cases[] = {
        { 0.003, 3, 0.0 },         // below 1/256 becomes 0
        { -0.75, 2, -0.75 },       // sign is kept
        { 0.70, 3, 0.5 },          // straight: boundary at 2^-0.5
        { 0.72, 3, 1.0 },
        { 3.0, 3, 4.0 },
        { 0.75, 2, 0.75 },         // dotted
        { 1.0, 2, 0.75 },
        { 1.2, 2, 1.5 },
        { 0.7, 4, 2.0 / 3.0 },     // triplets
        { 1.2, 4, 4.0 / 3.0 },
        { 0.6, 5, 2.0 / 3.0 },     // common
        { 0.75, 5, 0.75 },
        { 0.9, 5, 1.0 },
        { 1.2, 5, 4.0 / 3.0 },
        { 2.5, 6, 3.0 },           // all ints: halves away from zero
        { -2.5, 9, -3.0 },
        { 3.7, 7, 4.0 },           // 3 - 1 + 2
        { 4.2, 7, 6.0 },           // 4 - 0 + 2
        { 3.7, 8, 4.0 },           // t=3, u=2: 3 - 0 + 1
        { 4.2, 8, 4.0 },           // t=4, u=3: 4 - 1 + 1
        { 2.6, 10, 3.0 },
        { 0.3, 10, 1.0 / 3.0 },    // subdivisions up to one
        { 0.0, 10, 0.0 },
        { 7.9, 11, 6.0 },          // 7 - 2 + 1
        { 1.234, 1, 1.234 },       // unknown modes leave the value alone
        { 1.234, 0, 1.234 },
        { 0.003, 12, 0.003 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (quantiseBeat (c.in, c.mode), c.expected, 1.0e-12) << "x=" << c.in << " mode=" << c.mode;
}

TEST (Quantisers, NearestPowerOfTwo)
{
    EXPECT_EQ (nearestPowerOfTwo (0.0), 0.0);
    EXPECT_EQ (nearestPowerOfTwo (3.0), 4.0);
    EXPECT_EQ (nearestPowerOfTwo (-3.0), 4.0);
    EXPECT_EQ (nearestPowerOfTwo (0.7), 0.5);
    EXPECT_EQ (nearestPowerOfTwo (1.0), 1.0);
}

TEST (Quantisers, PitchMovesUpToTheNextScaleDegree)
{
    const PitchCase cases[] = {
        { 0, 1, 61.37, 61.37 },     // root-only mask: untouched, fraction kept
        { 0, 0, 5.5, 5.5 },
        { 0, 2741, 61.7, 62.0 },    // C major: 61 -> 62
        { 0, 2741, 60.9, 60.0 },
        { 2, 1453, 13.5, 14.0 },    // D minor: 13 is a semitone below the octave -> next root
        { 0, 4095, 7.9, 7.0 },      // every semitone: truncation only
        { 0, 661, 5.0, 7.0 },       // major pentatonic skips 5 and 6
        { 0, 2741, -1.5, -1.0 },    // negative values: root moves down by octaves (B below C)
        { 0, 2741, -13.0, -13.0 },
        { 9, 2741, 0.0, 1.0 },      // A major: root lowered to -3, j = 3, next degree 4 -> C#
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (quantisePitch (c.root, c.mask, c.in), c.expected) << "root=" << c.root << " mask=" << c.mask << " x=" << c.in;
    }

    // Far below the root it still ends, on a scale degree.
    EXPECT_DOUBLE_EQ (quantisePitch (0, 2741, -1.0e6 + 0.5), -1.0e6 + 1.0);
}

TEST (Quantisers, ScaleMenuTicksOnlyTheMatchingMask)
{
    auto items = itemsOf (buildQuantiseMenu (1257, true));
    ASSERT_EQ (items.size(), 18u);
    EXPECT_EQ (items[0].text, "none");
    EXPECT_EQ (items[0].id, 40001);
    EXPECT_EQ (items[13].text, "locrian");
    EXPECT_EQ (items[13].id, 40000 + 2773);

    for (const auto& item : items)
        EXPECT_EQ (item.ticked, item.text == "min blue") << item.text;

    items = itemsOf (buildQuantiseMenu (669, true));
    for (const auto& item : items)
        EXPECT_EQ (item.ticked, item.text == "maj blue") << item.text;
}

TEST (Quantisers, BeatMenuOffersSixModes)
{
    auto items = itemsOf (buildQuantiseMenu (-3, false));
    ASSERT_EQ (items.size(), 6u);
    const int ids[] = { 50000, 50002, 50003, 50004, 50005, 50006 };
    const char* texts[] = { "none", "dotted", "straight", "triplets", "common", "all ints" };
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, ids[i]);
        EXPECT_EQ (items[i].text, texts[i]);
        EXPECT_EQ (items[i].ticked, i == 0);
    }

    items = itemsOf (buildQuantiseMenu (7, false));
    for (const auto& item : items)
        EXPECT_FALSE (item.ticked);

    items = itemsOf (buildQuantiseMenu (4, false));
    EXPECT_TRUE (items[3].ticked);
}

} // namespace QuantiserTestCases
