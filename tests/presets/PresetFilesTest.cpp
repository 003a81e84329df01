/*
 * Tests the static helpers of PresetFiles against real files in a temporary folder. They cover
 * looking a preset up by name across the product folder and its pack subfolders, parsing a saved
 * preset, listing names, checking that a name can be a file name, and the hex text form of a
 * state. Each test builds its files with writePreset and sets modification times where the
 * newest-copy rule matters. It then checks both the returned value and which files remain on disk,
 * because the lookup deletes older duplicates as a side effect.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "PresetFileWriter.h"
#include "presets/PresetFiles.h"

namespace PresetFilesTestCases
{

namespace
{
    using qvtest::writePreset;

    // Backdates a file's modification time so tests can order copies: a larger secondsAgo makes an
    // older copy.
    void setTime (const juce::File& f, int secondsAgo)
    {
        f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo));
    }
} // namespace

TEST (PresetFiles, FindsTheNewestCopyAndRemovesOlderOnes)
{
    qvtest::TempFolder temp;
    const auto product = temp.folder.getChildFile ("Moravel");
    const auto user = writePreset (product.getChildFile ("User/Warm Pad.fx"), "Warm Pad", "00");
    const auto core = writePreset (product.getChildFile ("Core/Warm Pad.fx"), "Warm Pad", "01");
    const auto loose = writePreset (product.getChildFile ("Warm Pad.fx"), "Warm Pad", "02");
    const auto other = writePreset (product.getChildFile ("Core/Bass.fx"), "Bass", "03");
    // The times make core (10 s ago) the newest, loose (50 s) the middle and user (100 s) the
    // oldest. So core must be returned and both others deleted, whether a copy sits in another
    // pack or loose at the product root.
    setTime (user, 100);
    setTime (core, 10);
    setTime (loose, 50);

    EXPECT_EQ (PresetFiles::findPresetFile (product, "Warm Pad"), core);
    EXPECT_FALSE (user.exists());
    EXPECT_FALSE (loose.exists());
    EXPECT_TRUE (core.existsAsFile());
    // A preset with a different name in the same pack is untouched by the lookup.
    EXPECT_TRUE (other.existsAsFile());

    // Equally new copies: one is returned and the other removed.
    const auto first = writePreset (product.getChildFile ("User/Twin.fx"), "Twin", "00");
    const auto second = writePreset (product.getChildFile ("Core/Twin.fx"), "Twin", "01");
    // Both copies get one identical time, so no order between them is defined, and the checks
    // accept either file as the result.
    const auto sameTime = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (30);
    first.setLastModificationTime (sameTime);
    second.setLastModificationTime (sameTime);
    const auto twin = PresetFiles::findPresetFile (product, "Twin");
    EXPECT_TRUE (twin == first || twin == second);
    EXPECT_TRUE (twin.existsAsFile());
    // Exactly one of the two files survives: their existence must differ.
    EXPECT_NE (first.existsAsFile(), second.existsAsFile());

    // A name with no file and a product folder that doesn't exist both give a default-constructed
    // File.
    EXPECT_EQ (PresetFiles::findPresetFile (product, "Missing"), juce::File());
    EXPECT_EQ (PresetFiles::findPresetFile (temp.folder.getChildFile ("NoSuchProduct"), "Bass"), juce::File());
}

TEST (PresetFiles, NamesAreNeverPatternsOrPaths)
{
    qvtest::TempFolder temp;
    const auto product = temp.folder.getChildFile ("Moravel");
    const auto a = writePreset (product.getChildFile ("User/A.fx"), "A", "00");
    const auto b = writePreset (product.getChildFile ("Core/B.fx"), "B", "00");
    // This preset lives beside the product folder, which is where the relative name "../Outside"
    // would lead.
    const auto outside = writePreset (temp.folder.getChildFile ("Outside.fx"), "Outside", "00");
    // A is made older so that if a wildcard treated A and B as copies of one name, A would be
    // deleted and the checks below would catch it.
    setTime (a, 100);

    // A wildcard name must not match (and so delete) every preset.
    for (auto name : { "*", "?", "*.fx", "../Outside", "/etc/passwd", "..", "" })
        EXPECT_EQ (PresetFiles::findPresetFile (product, name), juce::File()) << name;

    // Every file survives, which shows that none of the names above reached the deletion of older
    // copies.
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_TRUE (b.existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
}

TEST (PresetFiles, ParsesSavedFilesAndLeavesBadOnesAlone)
{
    qvtest::TempFolder temp;
    // The state is written as lowercase hex pairs, the format encodeState produces at the end of
    // this file.
    const auto good = writePreset (temp.folder.getChildFile ("Good.fx"), "Good", "00 a1 ff");

    const auto tree = PresetFiles::parsePresetFile (good);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "Preset");
    EXPECT_EQ (tree["name"].toString(), "Good");
    EXPECT_EQ (tree["product_version"].toString(), "8.28");
    // The child element survives the round trip, not only the root's attributes.
    EXPECT_EQ ((int) tree.getChildWithName ("asset")["id"], 12);

    struct Case
    {
        const char* fileName;
        const char* text;
    };
    // These are four ways a file can fail to be a preset: truncated XML, zero length, a root with
    // no attributes, and bytes that are not XML. Each must parse to an invalid tree.
    for (auto c : { Case { "Broken.fx", "<Preset name=\"x\" state=\"00" },
                    Case { "Empty.fx", "" },
                    Case { "NoAttributes.fx", "<Preset><asset/></Preset>" },
                    Case { "Garbage.fx", "\x01\x02\xff\xfe" } })
    {
        const auto f = temp.folder.getChildFile (c.fileName);
        ASSERT_TRUE (f.replaceWithText (c.text));
        EXPECT_FALSE (PresetFiles::parsePresetFile (f).isValid()) << c.fileName;
        EXPECT_TRUE (f.existsAsFile()) << c.fileName; // a failed read deletes nothing
    }
}

TEST (PresetFiles, ListsEveryNameOnceSortedIgnoringCase)
{
    qvtest::TempFolder temp;
    const auto product = temp.folder.getChildFile ("Moravel");
    // "c" exists in two packs and must be listed once, and the mixed case of A and b requires a
    // case-insensitive sort.
    writePreset (product.getChildFile ("Pack 1/b.fx"), "b", "00");
    writePreset (product.getChildFile ("Pack 2/A.fx"), "A", "00");
    writePreset (product.getChildFile ("Pack 2/c.fx"), "c", "00");
    writePreset (product.getChildFile ("Pack 1/c.fx"), "c", "00");
    writePreset (product.getChildFile ("loose.fx"), "loose", "00");
    // A file without the .fx extension in a pack must not be listed.
    product.getChildFile ("Pack 1/readme.txt").replaceWithText ("not a preset");

    EXPECT_EQ (PresetFiles::listPresetNames (product), juce::StringArray ({ "A", "b", "c", "loose" }));
    EXPECT_TRUE (PresetFiles::listPresetNames (temp.folder.getChildFile ("None")).isEmpty());

    // A walk asked to stop returns what it found so far (the searcher's walk when its processor
    // goes).
    int asked = 0;
    // The callback first answers true on its third call (asked becomes 3), so the walk may collect
    // at most two names.
    EXPECT_LE (PresetFiles::listPresetNames (product, [&] { return ++asked > 2; }).size(), 2);
    // A callback that is true from the start gives an empty list.
    EXPECT_TRUE (PresetFiles::listPresetNames (product, [] { return true; }).isEmpty());

    // A link from a pack back to the product folder lists nothing twice and ends.
    if (product.getChildFile ("Pack 1/Up").exists() || product.createSymbolicLink (product.getChildFile ("Pack 1/Up"), true))
    {
        // The same four names are expected, although following the link would reach every preset
        // again, endlessly.
        EXPECT_EQ (PresetFiles::listPresetNames (product), juce::StringArray ({ "A", "b", "c", "loose" }));
        EXPECT_TRUE (PresetFiles::findPresetFile (product, "A").existsAsFile());
    }
}

// The one rule for names that become paths (presets, packs, products).
TEST (PresetFiles, UsableNamesAreOneLegalFileName)
{
    // Accepted names include a leading space, a run of three dots and non-ASCII letters. The
    // CharPointer_UTF8 wrapper makes the String read the literal as UTF-8.
    for (auto name : { "Warm Pad", "Bass 1", "a.b", "...", "Ünïcode ✓", "x-y_z (2)", " lead" })
        EXPECT_TRUE (PresetFiles::isUsableName (juce::CharPointer_UTF8 (name))) << name;

    // Rejected names: empty, "." and "..", either path separator, a drive-style colon, the
    // characters reserved in Windows file names, and the control characters tab, newline and DEL.
    for (auto name : { "", ".", "..", "a/b", "a\\b", "C:x", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "tab\tname", "nl\nx", "del\x7f" })
        EXPECT_FALSE (PresetFiles::isUsableName (name)) << name;
}

TEST (PresetFiles, StateTextIsLowerCaseHexPairs)
{
    const juce::uint8 bytes[] = { 0x00, 0xa1, 0xff };
    const juce::MemoryBlock block (bytes, sizeof (bytes));
    // encodeState writes two lowercase hex digits per byte, separated by single spaces.
    EXPECT_EQ (PresetFiles::encodeState (block), "00 a1 ff");
    EXPECT_EQ (PresetFiles::decodeState ("00 a1 ff"), block);
    // decodeState also takes uppercase pairs written with no spaces, and empty text gives an empty
    // block.
    EXPECT_EQ (PresetFiles::decodeState ("00A1FF"), block);
    EXPECT_EQ (PresetFiles::decodeState ("").getSize(), 0u);
}

} // namespace PresetFilesTestCases
