#include <gtest/gtest.h>

#include "web/JsonToJuceReader.h"
#include "web/SearchParams.h"

namespace JsonToJuceReaderTestCases
{

namespace
{
    juce::StringArray propertyNames (const juce::ValueTree& t)
    {
        juce::StringArray names;
        for (int i = 0; i < t.getNumProperties(); ++i)
            names.add (t.getPropertyName (i).toString());
        return names;
    }

    juce::StringArray childTypes (const juce::ValueTree& t)
    {
        juce::StringArray types;
        for (const auto& child : t)
            types.add (child.getType().toString());
        return types;
    }

    // A tree written out in full: type, properties in order with their var kind, children.
    juce::String describe (const juce::ValueTree& t)
    {
        juce::String s = t.getType().toString() + "{";
        for (int i = 0; i < t.getNumProperties(); ++i)
        {
            const auto key = t.getPropertyName (i);
            const auto& v = t[key];
            const char* kind = v.isVoid() ? "void" : v.isString() ? "text" : v.isBool() ? "bool" : v.isInt() ? "int" : v.isInt64() ? "int64" : v.isDouble() ? "double" : "other";
            s << key.toString() << "=" << kind << ":" << v.toString() << ";";
        }
        for (const auto& child : t)
            s << describe (child);
        return s + "}";
    }

    juce::String nested (int levels)
    {
        return juce::String::repeatedString ("[", levels) + "1" + juce::String::repeatedString ("]", levels);
    }
} // namespace

// The conversion rules owners rely on, each text with the whole tree it gives.
TEST (JsonToJuceReader, ConvertsEveryShapeByTheReplyRules)
{
    struct Case
    {
        const char* json;
        const char* tree;
    };

    const Case cases[] = {
        // The worked example: properties f then a, children d then b.
        { R"({"a": 1, "b": {"c": 2}, "d": [3, {"e": 4}, [5]], "f": "x"})",
          "R{f=text:x;a=int:1;d{0=text:3;object{e=int:4;}array{0=text:5;}}b{c=int:2;}}" },
        { "{}", "R{}" },
        { "[]", "R{}" },
        { R"({"list": [{"n": 1}, {"n": 2}]})", "R{list{object{n=int:1;}object{n=int:2;}}}" },
        { R"({"ids": [7, 8]})", "R{ids{0=text:7;1=text:8;}}" },
        { R"({"x": null})", "R{x=void:;}" },
        { R"({"a": 1, "b": 2})", "R{b=int:2;a=int:1;}" },
        { R"([1, {"k": true}, 3])", "R{0=text:1;2=text:3;object{k=bool:1;}}" },
        // Array scalars as text (booleans "1"/"0", null empty); object scalars keep their kind.
        { R"({"v": [true, false, null, 1.5, "s"], "d": 2.5, "big": 5000000000, "t": false})",
          "R{t=bool:0;big=int64:5000000000;d=double:2.5;v{0=text:1;1=text:0;2=text:;3=text:1.5;4=text:s;}}" },
        { R"({"e": {}, "m": [[], {}]})", "R{m{array{}object{}}e{}}" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree r ("R");
        EXPECT_TRUE (JsonToJuceReader().parse (c.json, r)) << c.json;
        EXPECT_EQ (describe (r), c.tree) << c.json;
    }

    // The worked example's order, read the way owners read it.
    juce::ValueTree r ("response");
    ASSERT_TRUE (JsonToJuceReader().parse (cases[0].json, r));
    EXPECT_EQ (propertyNames (r), juce::StringArray ({ "f", "a" }));
    EXPECT_EQ (childTypes (r), juce::StringArray ({ "d", "b" }));
}

// What is not JSON, or nests too deep, leaves the tree as it was.
TEST (JsonToJuceReader, RefusedTextLeavesTheTreeAlone)
{
    struct Case
    {
        juce::String text;
        bool accepted;
    };

    const Case cases[] = {
        { "{broken", false },
        { "[1, 2", false },
        { "{\"a\": }", false },
        { "nonsense", false },
        { nested (64), true },
        { nested (65), false },
        { nested (100000), false },
        { juce::String::repeatedString ("{\"a\":", 65) + "1" + juce::String::repeatedString ("}", 65), false },
        { juce::String::repeatedString ("{\"a\":", 64) + "1" + juce::String::repeatedString ("}", 64), true },
        // Brackets inside strings open no level.
        { "[\"" + juce::String::repeatedString ("[{", 200) + "\", '" + juce::String::repeatedString ("[", 100) + "\\'']", true },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("response");
        tree.setProperty ("kept", 1, nullptr);
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_EQ (JsonToJuceReader().parse (c.text, tree), c.accepted) << c.text.substring (0, 40);
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
        if (! c.accepted)
            EXPECT_EQ (describe (tree), "response{kept=int:1;}") << c.text.substring (0, 40);
    }

    // A bare scalar is JSON: true, nothing converted.
    for (auto scalar : { "42", "\"text\"", "true", "null" })
    {
        juce::ValueTree tree ("response");
        EXPECT_TRUE (JsonToJuceReader().parse (scalar, tree)) << scalar;
        EXPECT_EQ (describe (tree), "response{}") << scalar;
    }

    // 64 levels arrive whole.
    juce::ValueTree deep ("response");
    ASSERT_TRUE (JsonToJuceReader().parse (nested (64), deep));
    int depth = 0;
    for (auto t = deep; t.getNumChildren() > 0; t = t.getChild (0))
        ++depth;
    EXPECT_EQ (depth, 63); // the top level array converts into the given tree
}

TEST (JsonToJuceReader, IsAThreadNobodyStarts)
{
    JsonToJuceReader reader;
    EXPECT_EQ (reader.getThreadName(), "json reader thread");
    EXPECT_FALSE (reader.isThreadRunning());
}

TEST (SearchParams, DefaultsAndCopies)
{
    const SearchParams defaults;
    EXPECT_TRUE (defaults.query.isEmpty());
    EXPECT_TRUE (defaults.productName.isEmpty());
    EXPECT_EQ (defaults.artistId, -1);
    EXPECT_EQ (defaults.packId, -1);
    EXPECT_EQ (defaults.bpmLow, 0.0f);
    EXPECT_EQ (defaults.bpmHigh, 0.0f);
    EXPECT_FALSE (defaults.ownedOnly);
    EXPECT_EQ (defaults.page, 1);
    EXPECT_EQ (defaults.pageCount, 1);
    EXPECT_EQ (defaults.mode, SearchParams::clips);

    SearchParams source;
    source.artistId = 7;
    source.type = "loop";
    source.query = "pad";
    source.page = 3;
    source.mode = SearchParams::presetPacks;

    SearchParams target;
    target = source;
    EXPECT_EQ (target.artistId, 7);
    EXPECT_EQ (target.type, "loop");
    EXPECT_EQ (target.query, "pad");
    EXPECT_EQ (target.page, 3);
    EXPECT_EQ (target.mode, SearchParams::presetPacks);
    EXPECT_EQ (source.artistId, 7); // the source keeps its own
}

namespace
{
    int depthOf (const juce::ValueTree& tree)
    {
        int deepest = 0;
        for (const auto& child : tree)
            deepest = juce::jmax (deepest, 1 + depthOf (child));
        return deepest;
    }

    juce::String nested (const juce::String& open, const juce::String& inner, const juce::String& close, int levels)
    {
        return open.repeatedString (open, levels) + inner + close.repeatedString (close, levels);
    }
} // namespace

// JUCE's parser recurses once per level and adds numbers up in fixed-width integers: text that
// would overflow either is refused before it gets there, and the tree stays as it was.
TEST (JsonToJuceReader, NestingAndNumbersStayWithinTheParsersLimits)
{
    struct Case
    {
        juce::String text;
        bool accepted;
        int depth;
    };
    const auto limit = JsonToJuceReader::maxNesting;
    const Case cases[] = {
        { nested ("[", "1", "]", limit), true, limit - 1 },
        { nested ("{\"a\":", "1", "}", limit), true, limit - 1 },
        { nested ("[", "1", "]", limit + 1), false, 0 },
        { nested ("{\"a\":", "1", "}", limit + 1), false, 0 },
        { juce::String::repeatedString ("[", 200000), false, 0 },
        // Brackets inside strings do not count.
        { "{\"a\":\"" + juce::String::repeatedString ("[", 1000) + "\"}", true, 0 },
        { "{\"a\":\"\\\"" + juce::String::repeatedString ("{", 1000) + "\"}", true, 0 },
        { "{\"id\":9223372036854775807}", true, 0 },
        { "{\"id\":9223372036854775808}", false, 0 },
        { "[123456789012345678901.5]", false, 0 },
        { "[0.123456789012345678901]", true, 0 },
        { "[1e999999999]", true, 0 },
        { "[1e-9999999999]", false, 0 },
        { "[-12345678901]", true, 0 },
        { "[- 12, 1e-5]", true, 0 },
        // After a minus sign the parser takes any character as a digit.
        { "[-\"9223372036854775808", false, 0 },
        { "[-x]", false, 0 },
        // Digits in a single-quoted string are text; a double quote there opens no string.
        { "['123456789012345678901']", true, 0 },
        { "['\"', 99999999999999999999]", false, 0 },
        // A string may be read as a number later (a balance in quotes): JUCE adds up its
        // exponent in an int too, so one that is wholly such a number is refused.
        { "{\"balance\":\"1e9999999999\"}", false, 0 },
        { "[[\"1e\\u00399999999999\"]]", false, 0 }, // the escape is a digit too
        { "{\"balance\":\"1e999999999\"}", true, 0 },
        { "{\"title\":\"3e1234567890.wav\"}", true, 0 }, // a name that only starts like one
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("response");
        tree.setProperty ("kept", 1, nullptr);
        const auto before = tree.createCopy();

        EXPECT_EQ (JsonToJuceReader().parse (c.text, tree), c.accepted) << c.text.substring (0, 40);
        if (c.accepted)
            EXPECT_EQ (depthOf (tree), c.depth) << c.text.substring (0, 40);
        else
            EXPECT_TRUE (tree.isEquivalentTo (before));
    }
}

} // namespace JsonToJuceReaderTestCases
