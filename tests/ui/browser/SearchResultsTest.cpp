/*
 * Checks the free functions of SearchResults against small tables of cases: which download link a
 * result entry gives, how prices are written and read, and how packs, item lists and labels are
 * found in a results tree. Each table test builds plain ValueTrees, calls one function and
 * compares the result, tagging any failure with the case's text or value.
 */
#include <gtest/gtest.h>

#include "ui/browser/SearchResults.h"

namespace SearchResultsTestCases
{

// The download address of a result entry: the "asset" child when there is one, else the entry;
// "download_link" before "preview_link"; a link that exists but is empty ends the search.
TEST (ResultLink, TakesTheAssetsOrTheEntrysLinkInOrder)
{
    // Each case fills an entry from `entry`, adds an "asset" child filled from `asset` only when
    // hasAsset is set, and names the link expected; an empty expected string means an empty URL.
    struct Case
    {
        const char* what;
        juce::NamedValueSet entry, asset;
        bool hasAsset;
        const char* expected;
    };
    // The "asset without links" case shows that once an asset child exists, the entry's own
    // download_link is not read.
    const Case cases[] = {
        { "asset download", {}, { { "download_link", "http://h/a.fx" }, { "preview_link", "http://h/a_p.mp3" } }, true, "http://h/a.fx" },
        { "asset preview only", {}, { { "preview_link", "http://h/a_p.mp3" } }, true, "http://h/a_p.mp3" },
        { "asset empty download", {}, { { "download_link", "" }, { "preview_link", "http://h/a_p.mp3" } }, true, "" },
        { "asset without links", { { "download_link", "http://h/e.fx" } }, {}, true, "" },
        { "entry download", { { "download_link", "http://h/e.fx" }, { "preview_link", "http://h/e_p.mp3" } }, {}, false, "http://h/e.fx" },
        { "entry preview", { { "preview_link", "http://h/e_p.mp3" } }, {}, false, "http://h/e_p.mp3" },
        { "entry empty preview", { { "preview_link", "" } }, {}, false, "" },
        { "nothing", { { "name", "x" } }, {}, false, "" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree entry ("Preset");
        for (const auto& p : c.entry)
            entry.setProperty (p.name, p.value, nullptr);
        if (c.hasAsset)
        {
            juce::ValueTree asset ("asset");
            for (const auto& p : c.asset)
                asset.setProperty (p.name, p.value, nullptr);
            entry.appendChild (asset, nullptr);
        }
        const auto link = getResultLink (entry);
        EXPECT_EQ (link.toString (true), juce::String (c.expected)) << c.what;
        // Checked apart from the text so that an expected "" also means the URL itself is empty.
        EXPECT_EQ (link.isEmpty(), juce::String (c.expected).isEmpty()) << c.what;
    }
}

// Prices as the store writes them, and a record's price read as a reply number.
TEST (ResultPrices, AreWrittenWithCentsOnlyWhenTheyHaveThem)
{
    // Whole amounts drop the cents ("$5", "$2") while others keep two places, rounded: 12.345 is
    // expected as "$12.35".
    const std::pair<double, const char*> written[] = {
        { 5.0, "$5" }, { 2.5, "$2.50" }, { 0.5, "$0.50" }, { 0.99, "$0.99" }, { 2.0, "$2" }, { 12.345, "$12.35" }, { 1.0e30, "$1000000000000" },
    };
    for (const auto& [price, text] : written)
        EXPECT_EQ (SearchResults::formatPrice (price), juce::String (text)) << price;

    // A missing price, text that is not a number and NaN are all expected to read as 0, while
    // numeric text such as "2.5" is parsed.
    const std::pair<juce::var, double> read[] = {
        { juce::var(), 0.0 }, { juce::var (3), 3.0 }, { juce::var (0.5), 0.5 }, { juce::var ("2.5"), 2.5 },
        { juce::var ("abc"), 0.0 }, { juce::var (std::numeric_limits<double>::quiet_NaN()), 0.0 },
    };
    for (const auto& [value, expected] : read)
    {
        juce::ValueTree record ("pack");
        // A void value stands for a record with no price property at all.
        if (! value.isVoid())
            record.setProperty ("price", value, nullptr);
        EXPECT_EQ (SearchResults::readPrice (record), expected) << value.toString();
    }
}

// The packs and item lists of a results tree.
TEST (ResultTree, FindsPacksAndTheirItemLists)
{
    juce::ValueTree results ("results");
    // Without create, a fresh tree has no packs child; with create one is made, and later lookups
    // return that same child.
    EXPECT_FALSE (SearchResults::getPacks (results, false).isValid());
    auto packs = SearchResults::getPacks (results, true);
    ASSERT_TRUE (packs.isValid());
    EXPECT_EQ (SearchResults::getPacks (results, false), packs);

    juce::ValueTree keys ("pack"), drums ("pack"), empty ("pack");
    keys.setProperty ("name", "Keys", nullptr);
    drums.setProperty ("name", "Drums", nullptr);
    packs.appendChild (keys, nullptr);
    packs.appendChild (drums, nullptr);
    auto presets = keys.getOrCreateChildWithName ("presets", nullptr);
    auto clips = drums.getOrCreateChildWithName ("clips", nullptr);

    EXPECT_EQ (SearchResults::findPack (packs, "Drums"), drums);
    // Pack names are matched case by case: "drums" does not find "Drums".
    EXPECT_FALSE (SearchResults::findPack (packs, "drums").isValid());
    EXPECT_EQ (SearchResults::getItemList (keys), presets);
    EXPECT_EQ (SearchResults::getItemList (drums), clips);
    // A pack with neither a "presets" nor a "clips" child has no item list.
    EXPECT_FALSE (SearchResults::getItemList (empty).isValid());

    juce::ValueTree clip ("clip"), preset ("Preset");
    clip.setProperty ("title", "Loop", nullptr);
    clip.setProperty ("name", "loop.wav", nullptr);
    preset.setProperty ("name", "Lead", nullptr);
    EXPECT_TRUE (SearchResults::isClip (clip));
    // A clip is labelled by its title, not its file name; a preset by its name.
    EXPECT_EQ (SearchResults::getLabel (clip), "Loop");
    EXPECT_EQ (SearchResults::getLabel (preset), "Lead");
}

} // namespace SearchResultsTestCases
