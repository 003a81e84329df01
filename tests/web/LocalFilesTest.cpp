/*
 * Tests how download addresses map to local files and which names are refused. The fixture
 * supplies the downloads, user presets and sample banks folders plus a local server.
 * localFileForUrl sends preset download addresses to a folder chosen by product and mirrors any
 * other address's decoded path under the downloads folder. Addresses that would leave their root
 * give an empty File, and API_Adaptor then sends nothing, which the server's request log confirms.
 * normalisePath and isPlainPathElement are checked on their own against tables of inputs.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebFixture.h"
#include "core/Constants.h"
#include "web/API_Adaptor.h"
#include "web/LocalFiles.h"

namespace LocalFilesTestCases
{

namespace
{
    using LocalFiles = qvtest::ServerFixture;

    // Builds the preset download address on API_Adaptor's endpoint base with the two parameters
    // localFileForUrl reads.
    juce::URL presetAddress (const juce::String& product, const juce::String& name)
    {
        return API_Adaptor::endpoint ("presets/download_preset/").withParameter ("preset_name", name).withParameter ("product_name", product);
    }
} // namespace

// Pairs collapse left to right without overlap, so four backslashes become two and three become
// two as well; a leading slash gains "C:", while an empty path stays empty.
TEST (NormalisePath, CollapsesDoubledBackslashesAndGivesALeadingSlashADrive)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "a\\\\b", "a\\b" },
        { "a\\\\\\b", "a\\\\b" }, // three become two: no overlap
        { "a\\\\\\\\b", "a\\\\b" },
        { "/tmp/x", "C:/tmp/x" },
        { "//x", "C://x" },
        { "a/b", "a/b" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (normalisePath (c.in), juce::String (c.out)) << c.in;
}

TEST_F (LocalFiles, AddressesMapToTheirPlaces)
{
    const auto clip = juce::URL ("https://cdn.dodiv-aruzod.example/media/clips/loop1_p.mp3");
    // This clip address lands under API/media/clips of the downloads folder, unlike the
    // cdn.example paths below.
    const auto clipFolder = downloadsFolder.getChildFile ("API").getChildFile ("media").getChildFile ("clips");

    EXPECT_EQ (localFileForUrl (presetAddress ("Moravel", "Warm Pad")), userPresetsFolder.getChildFile ("Moravel").getChildFile ("Warm Pad.fx"));
    // The product "sfz" goes to the sample banks folder under the bare name, with no ".fx" added.
    EXPECT_EQ (localFileForUrl (presetAddress ("sfz", "Warm Pad")), sampleBanksFolder.getChildFile ("Warm Pad"));
    // Percent escapes and '+' decode to spaces, and the query string plays no part in the path.
    EXPECT_EQ (localFileForUrl (juce::URL ("https://cdn.example/media/my%20clip.wav")), downloadsFolder.getChildFile ("media").getChildFile ("my clip.wav"));
    EXPECT_EQ (localFileForUrl (juce::URL ("https://cdn.example/a/b+c.wav?x=1")), downloadsFolder.getChildFile ("a").getChildFile ("b c.wav"));

    // The preset address is recognised only with exactly the base address.
    EXPECT_EQ (localFileForUrl (juce::URL ("https://other.example/presets/download_preset/").withParameter ("preset_name", "x")),
               downloadsFolder.getChildFile ("presets").getChildFile ("download_preset"));

    // A preview stands in for nothing until a full clip is there; the first extension wins.
    clipFolder.deleteRecursively();
    // With no full clip on disk, the preview address maps to its own file name.
    EXPECT_EQ (localFileForUrl (clip), clipFolder.getChildFile ("loop1_p.mp3"));
    ASSERT_TRUE (clipFolder.createDirectory());
    ASSERT_TRUE (clipFolder.getChildFile ("loop1.flac").create());
    ASSERT_TRUE (clipFolder.getChildFile ("loop1.aif").create());
    // Extension preference decides, not creation order: with flac and aif present, aif wins; once
    // wav exists, wav wins.
    EXPECT_EQ (localFileForUrl (clip), clipFolder.getChildFile ("loop1.aif"));
    ASSERT_TRUE (clipFolder.getChildFile ("loop1.wav").create());
    EXPECT_EQ (localFileForUrl (clip), clipFolder.getChildFile ("loop1.wav"));
    clipFolder.deleteRecursively();
}

TEST_F (LocalFiles, PathsThatLeaveTheirRootGiveNoFileAndReachNoServer)
{
    // Covers traversal, separators, drive prefixes, reserved and control characters and empty
    // names in either parameter, plus percent-encoded dots, slashes and backslashes that only show
    // up after decoding.
    const juce::URL addresses[] = {
        presetAddress ("Moravel", "../../../.bashrc"),
        presetAddress ("Moravel", ".."),
        presetAddress ("Moravel", "a/b"),
        presetAddress ("Moravel", "a\\b"),
        presetAddress ("Moravel", "C:x"),
        presetAddress ("Moravel", "what?"),
        presetAddress ("Moravel", "tab\there"),
        presetAddress ("Moravel", ""),
        presetAddress ("..", "Warm Pad"),
        presetAddress ("", "Warm Pad"),
        presetAddress ("Mo/../..", "Warm Pad"),
        presetAddress ("sfz", "../x"),
        juce::URL ("https://cdn.example/a/%2e%2e/%2e%2e/%2e%2e/x"),
        juce::URL ("https://cdn.example/a%2F..%2F..%2F..%2Fx"),
        juce::URL ("https://cdn.example/a/..%5c..%5c..%5cx"),
        juce::URL ("https://cdn.example//etc/passwd"),
        juce::URL ("https://cdn.example/C:/x"),
        juce::URL ("https://cdn.example/a/./b"),
        juce::URL ("https://cdn.example/"),
        juce::URL (server.getBaseUrl() + "media/%2e%2e/%2e%2e/%2e%2e/%2e%2e/x"),
    };

    API_Adaptor client;
    for (const auto& url : addresses)
    {
        EXPECT_EQ (localFileForUrl (url), juce::File()) << url.toString (true);
        client.downloadToCache (url);
    }

    client.downloadPreset ("../../x", "Moravel");
    client.downloadPreset ("Warm Pad", "../..");
    client.downloadPreset ("a\\b", "QV Moravel");
    client.downloadToCache ({});

    // Gives any queued download time to reach the server before both request logs are checked as
    // empty.
    qvtest::pump (300);
    EXPECT_TRUE (server.getRequests().empty());
    EXPECT_EQ (client.requests.size(), 0);
}

TEST (PlainPathElement, FollowsTheNameRule)
{
    // "..." and non-ASCII names pass; only exactly "." or ".." count as traversal.
    for (const auto* good : { "Warm Pad", "a.b", "...", "Ü ber" })
        EXPECT_TRUE (isPlainPathElement (juce::CharPointer_UTF8 (good))) << good;

    for (const auto* bad : { "", ".", "..", "a/b", "a\\b", "C:", "a*", "a?", "a\"b", "<a", "a>", "a|b", "a\nb", "\x7f" })
        EXPECT_FALSE (isPlainPathElement (bad)) << bad;
}

} // namespace LocalFilesTestCases
