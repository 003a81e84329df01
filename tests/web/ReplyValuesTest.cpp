#include <gtest/gtest.h>

#include "web/JsonToJuceReader.h"
#include "web/ReplyValues.h"

#include <limits>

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
