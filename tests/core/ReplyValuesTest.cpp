#include <gtest/gtest.h>

#include "web/JsonToJuceReader.h"
#include "core/ReplyValues.h"

#include <limits>

namespace ReplyValuesTestCases
{

// Integers read from replies: what JSON can carry beyond int's range is clamped, never
// converted out of range.
TEST (ReplyValues, IntegersStayInRange)
{
    const auto maxInt = std::numeric_limits<int>::max();
    const auto minInt = std::numeric_limits<int>::min();

    const struct
    {
        const char* json;
        int expected;
    } cases[] = {
        { R"({"id": 12})", 12 },
        { R"({"id": "12"})", 12 },
        { R"({"id": 7.9})", 7 },
        { R"({"id": 1e300})", maxInt },
        { R"({"id": -1e300})", minInt },
        { R"({"id":002e99901})", maxInt }, // parsed as an infinity
        { R"({"other": 1})", -5 },
        // Integers beyond 32 bits arrive as 64-bit values, and ids may come as strings: none wraps.
        { R"({"id": 4294967308})", maxInt },
        { R"({"id": 9223372036854775807})", maxInt },
        { R"({"id": -4294967308})", minInt },
        { R"({"id": "4294967308"})", maxInt },
        { R"({"id": "-99999999999999999999"})", minInt },
        { R"({"id": "2147483647"})", maxInt },
        { R"({"id": "-2147483648"})", minInt },
        // A string gives its leading integer, whatever follows it.
        { R"({"id": "1e999999999"})", 1 },
        { R"({"id": "5e9"})", 5 },
        { R"({"id": " -7.9"})", -7 },
        { R"({"id": "inf"})", 0 },
        { R"({"id": "2147483646.99999999"})", 2147483646 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("response");
        ASSERT_TRUE (JsonToJuceReader().parse (c.json, tree)) << c.json;
        EXPECT_EQ (replyInt (tree, "id", -5), c.expected) << c.json;
    }

    EXPECT_EQ (replyInt (juce::var (std::numeric_limits<double>::quiet_NaN()), -5), -5);
    EXPECT_EQ (replyInt (juce::var(), -5), -5);
}

// Numbers for doubles and floats: a text JUCE cannot read as one gives the fallback, and a float
// is held at its range.
TEST (ReplyValues, NumbersStayReadableAndInRange)
{
    const auto maxFloat = std::numeric_limits<float>::max();
    const struct { const char* what; juce::var value; double asDouble; float asFloat; } cases[] = {
        { "nothing", juce::var(), -5.0, -5.0f },
        { "a number text", "2.5", 2.5, 2.5f },
        { "a text whose exponent JUCE cannot add up", "1e12345678901x", -5.0, -5.0f },
        { "a huge double", 1e300, 1e300, maxFloat },
        { "a huge negative double", -1e300, -1e300, -maxFloat },
        { "a 64-bit integer", (juce::int64) 1 << 40, 1099511627776.0, 1099511627776.0f },
        { "a bool", true, 1.0, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (replyDouble (c.value, -5.0), c.asDouble);
        EXPECT_EQ (replyFloat (c.value, -5.0f), c.asFloat);
    }
    EXPECT_EQ (replyFloat (std::numeric_limits<double>::quiet_NaN(), -5.0f), -5.0f);
}

} // namespace ReplyValuesTestCases
