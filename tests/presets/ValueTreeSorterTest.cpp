/*
 * Tests ValueTreeSorter the way ValueTree::sort uses it: a sorter is configured with
 * setSortProperty (property, ascending), then its compareElements orders the children. The first
 * test runs a table of cases covering natural, case-insensitive name order, ordering by type when
 * the property is empty, and rows that lack the property. It then calls compareElements directly
 * on rows without properties and on invalid trees. The second test builds 1000 random mixed rows,
 * checks sampled triples against the rules of a strict weak ordering, and checks that a full sort
 * leaves neighbours in order.
 */
#include <gtest/gtest.h>

#include "presets/ValueTreeSorter.h"

namespace ValueTreeSorterTestCases
{

namespace
{
    // An empty name still sets the property, so such a row counts as having one, unlike a bare
    // "row".
    juce::ValueTree rowsNamed (std::initializer_list<const char*> names)
    {
        juce::ValueTree list ("list");
        for (auto name : names)
        {
            juce::ValueTree row ("row");
            row.setProperty ("name", name, nullptr);
            list.appendChild (row, nullptr);
        }
        return list;
    }

    juce::StringArray column (const juce::ValueTree& list, const juce::Identifier& key)
    {
        juce::StringArray values;
        for (const auto& row : list)
            values.add (row.hasProperty (key) ? row[key].toString() : (row.getNumProperties() == 0 ? "<none>" : "<missing>"));
        return values;
    }

    // Reduces any comparator result to -1, 0 or 1 (sign (-7) is -1), so antisymmetry can be
    // checked by negation even when magnitudes differ.
    int sign (int x) { return (x > 0) - (x < 0); }
} // namespace

TEST (ValueTreeSorter, OrdersNaturallyIgnoringCaseEitherWay)
{
    struct Case
    {
        juce::String property;
        bool ascending;
        juce::ValueTree list;
        juce::StringArray expected; // the property's values, or the types when it is empty
    };

    juce::ValueTree types ("list");
    for (auto type : { "Preset", "Pack", "clip" })
        types.appendChild (juce::ValueTree (type), nullptr);

    auto withMissing = rowsNamed ({ "b", "a" });
    juce::ValueTree other ("row");
    other.setProperty ("size", 3, nullptr);
    withMissing.appendChild (other, nullptr);

    auto withPropertyless = rowsNamed ({ "b", "", "a" });
    withPropertyless.addChild (juce::ValueTree ("row"), 0, nullptr);

    // Example: "track10", "track2", "Track1" ascending becomes Track1, track2, track10, because
    // digit runs compare as numbers (2 before 10) and case is ignored. Rows missing the property
    // sort first when ascending and last when descending.
    const Case cases[] = {
        { "name", true, rowsNamed ({ "track10", "track2", "Track1" }), { "Track1", "track2", "track10" } },
        { "name", false, rowsNamed ({ "track10", "Track1", "track2" }), { "track10", "track2", "Track1" } },
        { "", true, types, { "clip", "Pack", "Preset" } },
        { "", false, types, { "Preset", "Pack", "clip" } },
        { "name", true, withMissing, { "<missing>", "a", "b" } },
        { "name", false, withMissing, { "b", "a", "<missing>" } },
    };

    for (const auto& c : cases)
    {
        ValueTreeSorter sorter;
        sorter.setSortProperty (c.property, c.ascending);
        // The copy is deep, so sorting never reorders the shared types or withMissing trees
        // between their ascending and descending cases.
        auto list = c.list.createCopy();
        // With false the sort need not keep equal items in their original order, so each expected
        // order here has no ties.
        list.sort (sorter, nullptr, false);

        if (c.property.isEmpty())
        {
            juce::StringArray order;
            for (const auto& child : list)
                order.add (child.getType().toString());
            EXPECT_EQ (order.joinIntoString (","), c.expected.joinIntoString (","));
        }
        else
            EXPECT_EQ (column (list, c.property).joinIntoString (","), c.expected.joinIntoString (",")) << c.property << " " << (int) c.ascending;
    }

    // A row without properties sorts where empty text sorts, from either side.
    ValueTreeSorter sorter;
    sorter.setSortProperty ("name", true);
    const juce::ValueTree none ("row");
    const auto a = rowsNamed ({ "a" }).getChild (0);
    const auto empty = rowsNamed ({ "" }).getChild (0);
    EXPECT_LT (sorter.compareElements (none, a), 0);
    EXPECT_GT (sorter.compareElements (a, none), 0);
    EXPECT_EQ (sorter.compareElements (none, empty), 0);
    // An invalid tree compares equal to any row, from either side.
    EXPECT_EQ (sorter.compareElements (juce::ValueTree(), a), 0);
    EXPECT_EQ (sorter.compareElements (a, juce::ValueTree()), 0);
}

// std::sort inside ValueTree::sort needs a strict weak ordering: irreflexive, antisymmetric,
// transitive, with equivalence transitive too.
TEST (ValueTreeSorter, IsAStrictWeakOrderingOverMixedRows)
{
    // The fixed seed makes the rows and the sampled triples the same on every run, so a failure
    // reproduces.
    juce::Random random (1234);
    const char* words[] = { "Pad", "pad", "Bass", "bass 2", "Bass10", "lead", "Lead", "" };

    juce::ValueTree list ("list");
    for (int i = 0; i < 1000; ++i)
    {
        juce::ValueTree row ("row");
        switch (random.nextInt (6))
        {
            case 0: break; // no properties at all
            case 1: row.setProperty ("other", i, nullptr); break; // the property missing
            case 2: row.setProperty ("name", "", nullptr); break;
            case 3: row.setProperty ("name", random.nextInt (500), nullptr); break;
            // Gives integers from -100 to 199, so negative numbers mix with text and with empty
            // values.
            case 4: row.setProperty ("name", random.nextInt (300) - 100, nullptr); break;
            default: row.setProperty ("name", juce::String (words[random.nextInt (8)]) + juce::String (random.nextInt (20)), nullptr); break;
        }
        list.appendChild (row, nullptr);
    }

    for (bool ascending : { true, false })
    {
        SCOPED_TRACE (ascending ? "ascending" : "descending");
        ValueTreeSorter sorter;
        sorter.setSortProperty ("name", ascending);
        const auto less = [&] (int i, int j) { return sorter.compareElements (list.getChild (i), list.getChild (j)) < 0; };
        const auto cmp = [&] (int i, int j) { return sign (sorter.compareElements (list.getChild (i), list.getChild (j))); };

        int failures = 0;
        // Stops after five failures so that a broken ordering reports a few triples rather than
        // thousands.
        for (int n = 0; n < 20000 && failures < 5; ++n)
        {
            const auto i = random.nextInt (1000), j = random.nextInt (1000), k = random.nextInt (1000);
            bool ok = ! less (i, i) && cmp (i, j) == -cmp (j, i);
            if (less (i, j) && less (j, k))
                ok = ok && less (i, k);
            // Empty, missing and property-less rows all tie, so this check covers that tie class
            // alongside equal names.
            if (cmp (i, j) == 0 && cmp (j, k) == 0)
                ok = ok && cmp (i, k) == 0;
            if (! ok)
            {
                ++failures;
                ADD_FAILURE() << column (list, "name")[i] << " | " << column (list, "name")[j] << " | " << column (list, "name")[k];
            }
        }

        auto sorted = list.createCopy();
        sorted.sort (sorter, nullptr, false);
        ASSERT_EQ (sorted.getNumChildren(), 1000);
        // Adjacent rows must not compare as greater. This holds in both directions because the
        // sorter itself reverses for descending.
        for (int i = 1; i < sorted.getNumChildren(); ++i)
            EXPECT_LE (sorter.compareElements (sorted.getChild (i - 1), sorted.getChild (i)), 0) << i;
    }
}

} // namespace ValueTreeSorterTestCases
