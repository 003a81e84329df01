/*
 * Checks the spectrum and button conversion helpers and ranges from Constants against values
 * worked out in the test. It then checks the data folder paths, the file-extension lists and the
 * name helpers. All conversion cases sit in one table that a single loop runs.
 */
#include <gtest/gtest.h>

#include "core/Constants.h"

namespace ConstantsTestCases
{

namespace
{
    // One table row: the converter under test, its input, the expected output and the allowed
    // error, where a tolerance of 0 demands an exact result.
    struct Conversion
    {
        const char* name;
        float (*fn) (float);
        float input;
        float expected;
        float tolerance;
    };

    // The 2000 Hz row spells out the log mapping: (f-20)/19980*10000 goes through log10 onto 1..4,
    // then onto 0..1, and is clamped. At 39.98 Hz that product is exactly 10, hence 0, so 20 Hz
    // and 39 Hz both clamp to 0 and full range at 0 gives 39.98. The mel normaliser has no clamp,
    // so 40000 Hz lands above 1.
    const Conversion conversions[] = {
        { "log normalise 20000", convertSpectrumNormalized, 20000.0f, 1.0f, 1.0e-6f },
        { "log normalise 20", convertSpectrumNormalized, 20.0f, 0.0f, 0.0f },
        { "log normalise 39", convertSpectrumNormalized, 39.0f, 0.0f, 0.0f },
        { "log normalise below range", convertSpectrumNormalized, 5.0f, 0.0f, 0.0f },
        { "log normalise above range", convertSpectrumNormalized, 30000.0f, 1.0f, 0.0f },
        { "log normalise 2000", convertSpectrumNormalized, 2000.0f, (float) ((std::log10 ((1980.0 / 19980.0) * 10000.0) - 1.0) / 3.0), 1.0e-5f },
        { "log full range 1", convertSpectrumFullRange, 1.0f, 20000.0f, 0.01f },
        { "log full range 0", convertSpectrumFullRange, 0.0f, 39.98f, 0.001f },
        { "log full range clamps below", convertSpectrumFullRange, -1.0f, 39.98f, 0.001f },
        { "log full range clamps above", convertSpectrumFullRange, 2.0f, 20000.0f, 0.01f },
        { "mel full range 0", convertSpectrumFullRange_Mel, 0.0f, 20.0f, 0.001f },
        { "mel full range 1", convertSpectrumFullRange_Mel, 1.0f, 20000.0f, 0.05f },
        { "mel normalise 20", convertSpectrumNormalized_Mel, 20.0f, 0.0f, 1.0e-6f },
        { "mel normalise 20000", convertSpectrumNormalized_Mel, 20000.0f, 1.0f, 1.0e-6f },
        // 1000 Hz is 999.9855 mel.
        { "mel normalise 1000", convertSpectrumNormalized_Mel, 1000.0f, (float) ((2595.0 * std::log10 (1000.0 / 700.0 + 1.0) - 31.748415) / 3785.165), 1.0e-6f },
        { "mel is not clamped", convertSpectrumNormalized_Mel, 40000.0f, (float) ((2595.0 * std::log10 (40000.0 / 700.0 + 1.0) - 31.748415) / 3785.165), 1.0e-5f },
        { "button snap 0.5", buttonSnap, 0.5f, 1.0f, 0.0f },
        { "button snap 0.49", buttonSnap, 0.49f, 0.0f, 0.0f },
    };
} // namespace

TEST (Constants, RangeConversionsAtTheirEnds)
{
    // All cases share one assertion, so each failure is reported with the case's name.
    for (const auto& c : conversions)
        EXPECT_NEAR (c.fn (c.input), c.expected, c.tolerance) << c.name;
}

TEST (Constants, RangesRoundTripWithinTheirSpans)
{
    for (float hz : { 40.0f, 100.0f, 1000.0f, 5000.0f, 19999.0f })
    {
        // The tolerance is relative, one part in 10000 of the frequency, so high frequencies get a
        // wider absolute margin.
        EXPECT_NEAR (spectrumRange.convertFrom0to1 (spectrumRange.convertTo0to1 (hz)), hz, hz * 1.0e-4f) << hz;
        EXPECT_NEAR (melSpectrumRange.convertFrom0to1 (melSpectrumRange.convertTo0to1 (hz)), hz, hz * 1.0e-4f) << hz;
    }

    EXPECT_EQ (melSpectrumRange.start, 20.0f);
    EXPECT_EQ (melSpectrumRange.end, 20000.0f);
    // buttonRange snaps to 0 or 1 only, like buttonSnap, which rounds 0.5 up and 0.49 down.
    EXPECT_EQ (buttonRange.snapToLegalValue (0.7f), 1.0f);
    EXPECT_EQ (buttonRange.snapToLegalValue (0.2f), 0.0f);
    // No snapping on the spectrum ranges.
    EXPECT_EQ (melSpectrumRange.snapToLegalValue (123.4f), 123.4f);
}

TEST (Constants, FoldersAndLists)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (userDataFolder, appData.getChildFile ("Application Support/Quenford Software"));
    // The user data folder must lie under the test home given in QV_TEST_HOME, so test runs write
    // only beneath that folder.
    EXPECT_TRUE (userDataFolder.isAChildOf (juce::File (std::getenv ("QV_TEST_HOME"))));
    EXPECT_EQ (settingsFolder, userDataFolder.getChildFile ("Settings"));
    EXPECT_EQ (midiMapsFolder, userDataFolder.getChildFile ("Midi Maps"));
    EXPECT_EQ (mediaFolder, userDataFolder.getChildFile ("Downloads/API/Media"));
    EXPECT_EQ (commonPresetsFolder, commonDataFolder.getChildFile ("Presets"));

    EXPECT_EQ (audioFileExtensions.joinIntoString (" "), ".wav .aif .aiff .flac .mp3");
    EXPECT_EQ (imageFileExtensions.joinIntoString (" "), ".jpg .jpeg .png");
    EXPECT_EQ (getProductName(), "Moravel");
    // reduceToIdentifier keeps the letters, digits and underscore and drops the space, the hyphen
    // and the '!'.
    EXPECT_EQ (reduceToIdentifier ("QV Moravel-2_x!"), "QVMoravel2_x");
    EXPECT_TRUE (userDataHandle.hasType ("userData"));
}

} // namespace ConstantsTestCases
