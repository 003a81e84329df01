#include <gtest/gtest.h>

#include "core/StateChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace StateChunkTestCases
{

namespace
{
    juce::ValueTree makeSampleTree()
    {
        juce::ValueTree root ("Moravel");
        root.setProperty ("name", "Warm Pad", nullptr);
        root.setProperty ("product_version", 8.279999732971191, nullptr);
        root.setProperty ("count", 42, nullptr);
        root.setProperty ("big", (juce::int64) 1 << 40, nullptr);
        root.setProperty ("on", true, nullptr);
        root.setProperty ("off", false, nullptr);
        root.setProperty ("umlaut", juce::String (juce::CharPointer_UTF8 ("K\xc3\xa4se \xe2\x82\xac")), nullptr);

        juce::MemoryBlock blob;
        for (int i = 0; i < 300; ++i)
            blob.append (&i, 1);
        root.setProperty ("blob", blob, nullptr);

        juce::Array<juce::var> list { 1, "two", 3.5, juce::Array<juce::var> { true, 7 } };
        root.setProperty ("list", list, nullptr);

        juce::ValueTree eq ("GraphicEqualizer");
        for (int k = 0; k < 31; ++k)
        {
            juce::ValueTree band ("test" + juce::String (k));
            band.setProperty ("value", k * 0.5, nullptr);
            band.setProperty ("units", "dB", nullptr);
            eq.appendChild (band, nullptr);
        }
        root.appendChild (eq, nullptr);
        root.appendChild (juce::ValueTree ("session"), nullptr);
        return root;
    }

    juce::MemoryBlock toBytes (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
        out.flush();
        return block;
    }

    juce::MemoryBlock xmlBlock (const juce::String& text, juce::int32 lengthField)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) StateChunk::xmlMagic);
        out.writeInt (lengthField);
        out << text;
        out.flush();
        return block;
    }
} // namespace

TEST (StateChunk, ReadsWhatValueTreeWrites)
{
    const auto tree = makeSampleTree();
    const auto bytes = toBytes (tree);

    const auto read = StateChunk::readTree (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (tree));
    EXPECT_TRUE (read["big"].isInt64());
    EXPECT_TRUE (read["blob"].isBinaryData());
    EXPECT_EQ (read["blob"].getBinaryData()->getSize(), 300u);
    EXPECT_TRUE (read["list"].isArray());

    // Bytes after the tree (some hosts pad chunks) are ignored.
    auto padded = bytes;
    padded.append ("\0\0\0\0junk", 8);
    EXPECT_TRUE (StateChunk::readTree (padded.getData(), padded.getSize()).isEquivalentTo (tree));
}

TEST (StateChunk, RefusesEveryTruncation)
{
    const auto bytes = toBytes (makeSampleTree());
    for (size_t n = 0; n < bytes.getSize(); ++n)
        ASSERT_FALSE (StateChunk::readTree (bytes.getData(), n).isValid()) << "length " << n;
}

TEST (StateChunk, RefusesCorruptCountsWithoutReservingOrLooping)
{
    struct Case
    {
        const char* what;
        std::vector<juce::uint8> bytes;
    };

    const std::vector<Case> cases {
        { "huge property count", { 'a', 0, 0x04, 0xff, 0xff, 0xff, 0x7f } },
        { "negative property count", { 'a', 0, 0x81, 0x01 } },
        { "huge child count", { 'a', 0, 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f } },
        { "negative child count", { 'a', 0, 0x00, 0x81, 0x05 } },
        { "compressed int wider than four bytes", { 'a', 0, 0x05, 1, 0, 0, 0, 0, 0 } },
        { "property with an empty name", { 'a', 0, 0x01, 0, 0x01, 0x02, 0x00 } },
        { "var longer than the data", { 'a', 0, 0x01, 'p', 0, 0x04, 0xff, 0xff, 0x00, 0x00, 0x08, 0x00 } },
        { "int var with too few bytes", { 'a', 0, 0x01, 'p', 0, 0x01, 0x03, 0x01, 0x00, 0x00 } },
        { "array count larger than its payload", { 'a', 0, 0x01, 'p', 0, 0x01, 0x03, 0x07, 0x04, 0xff, 0xff, 0xff, 0x7f, 0x00 } },
        { "type without terminator", { 'a', 'b', 'c' } },
        { "empty type", { 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (StateChunk::readTree (c.bytes.data(), c.bytes.size()).isValid()) << c.what;
}

TEST (StateChunk, LimitsNesting)
{
    auto nested = [] (int levels)
    {
        juce::ValueTree root ("Moravel");
        auto node = root;
        for (int i = 1; i < levels; ++i)
        {
            juce::ValueTree child ("n");
            node.appendChild (child, nullptr);
            node = child;
        }
        return toBytes (root);
    };

    const auto ok = nested (StateChunk::maxTreeDepth);
    EXPECT_TRUE (StateChunk::readTree (ok.getData(), ok.getSize()).isValid());

    const auto tooDeep = nested (StateChunk::maxTreeDepth + 1);
    EXPECT_FALSE (StateChunk::readTree (tooDeep.getData(), tooDeep.getSize()).isValid());

    // A megabyte of nested start tags must not recurse the XML parser into the ground.
    const auto deepXml = juce::String::repeatedString ("<a>", 100000);
    const auto block = xmlBlock (deepXml, deepXml.getNumBytesAsUTF8());
    EXPECT_EQ (StateChunk::readXmlBlock (block.getData(), block.getSize()), nullptr);
    EXPECT_FALSE (StateChunk::decode (block.getData(), block.getSize()).isValid());
}

TEST (StateChunk, ReadsJuceXmlBlocks)
{
    auto tree = makeSampleTree().createCopy();
    tree.removeProperty ("blob", nullptr);
    tree.removeProperty ("list", nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);

    auto xml = StateChunk::readXmlBlock (block.getData(), block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Moravel"));

    const auto decoded = StateChunk::decode (block.getData(), block.getSize());
    EXPECT_EQ (decoded.getType().toString(), "Moravel");
    EXPECT_EQ (decoded["name"].toString(), "Warm Pad");
    EXPECT_EQ (decoded.getChildWithName ("GraphicEqualizer").getNumChildren(), 31);
}

TEST (StateChunk, XmlBlockEdgeCases)
{
    const juce::String text = "<Moravel name=\"x\"/>";
    const auto length = (juce::int32) text.getNumBytesAsUTF8();

    // A length larger than the data parses what is there.
    auto longer = xmlBlock (text, length + 1000);
    EXPECT_NE (StateChunk::readXmlBlock (longer.getData(), longer.getSize()), nullptr);

    // Length 0 or negative: not an XML block.
    auto zero = xmlBlock (text, 0);
    EXPECT_EQ (StateChunk::readXmlBlock (zero.getData(), zero.getSize()), nullptr);
    auto negative = xmlBlock (text, (juce::int32) 0x80000010);
    EXPECT_EQ (StateChunk::readXmlBlock (negative.getData(), negative.getSize()), nullptr);

    // Exactly eight bytes with the magic: read as a binary stream, where they happen to form a
    // tiny tree of another type.
    auto eight = xmlBlock ({}, 4);
    ASSERT_EQ (eight.getSize(), 8u);
    EXPECT_EQ (StateChunk::readXmlBlock (eight.getData(), eight.getSize()), nullptr);
    EXPECT_TRUE (StateChunk::decode (eight.getData(), eight.getSize()).getType().toString().startsWith ("VC2!"));

    // Text cut off anywhere does not parse as XML. (The binary reader may then find a tiny tree in
    // the magic and length bytes, never the state it was cut from.)
    const juce::String full = "<Moravel name=\"x\" pack=\"User\"><a v=\"1\"/><session/></Moravel>";
    for (int cut = 1; cut < full.length(); ++cut)
    {
        auto broken = xmlBlock (full.substring (0, cut), cut);
        EXPECT_EQ (StateChunk::readXmlBlock (broken.getData(), broken.getSize()), nullptr) << cut;
        EXPECT_NE (StateChunk::decode (broken.getData(), broken.getSize()).getType().toString(), "Moravel") << cut;
    }
    auto whole = xmlBlock (full, full.length());
    EXPECT_NE (StateChunk::readXmlBlock (whole.getData(), whole.getSize()), nullptr);

    // JUCE's parser never returns from a processing instruction followed by text inside an
    // element: only the leading declaration is taken.
    const juce::String declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + full;
    auto withDeclaration = xmlBlock (declared, (juce::int32) declared.getNumBytesAsUTF8());
    EXPECT_NE (StateChunk::readXmlBlock (withDeclaration.getData(), withDeclaration.getSize()), nullptr);
    for (const juce::String looping : { "<Moravel><a/><?x?>text</Moravel>", "<Moravel a=\"<?x?>\"/>",
                                        "<Moravel/><?x?>" })
    {
        auto block = xmlBlock (looping, (juce::int32) looping.getNumBytesAsUTF8());
        EXPECT_EQ (StateChunk::readXmlBlock (block.getData(), block.getSize()), nullptr) << looping;
    }
}

TEST (StateChunk, XmlThatJuceCannotReadInBoundedTime)
{
    // What JUCE's writer escapes reads back unchanged, the longest numeric reference and a value
    // of many references among them.
    juce::String awkward ("a & b < c > \"q\" 'x'\nline\ttab\r\x01");
    awkward << juce::String::charToString ((juce::juce_wchar) 0x10ffff)
            << juce::String::repeatedString ("&<", 2000);
    juce::XmlElement written ("Moravel");
    written.setAttribute ("name", awkward);
    written.addTextElement (awkward.replace ("\r", {}));
    auto read = StateChunk::parseXmlText (written.toString());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("name"), awkward);
    EXPECT_EQ (read->getAllSubText(), awkward.replace ("\r", {}));

    // JUCE's parser looks for an entity's ';' through the rest of the text once per '&' (half a
    // million bare ones in a text took 79 s), copies an attribute's value so far once per
    // reference in it, and expands a document type's entities by recursion. No state the product
    // writes holds any of them.
    const juce::String bare = juce::String::repeatedString ("&", 500000);
    const juce::String many = juce::String::repeatedString ("&amp;", 20000);
    const struct { const char* name; juce::String text; } refused[] = {
        { "bare ampersand in an attribute", "<Moravel a=\"&\"/>" },
        { "bare ampersands in text", "<Moravel>" + bare + "</Moravel>" },
        { "bare ampersands in an attribute", "<Moravel a=\"" + bare + "\"/>" },
        { "reference ended far away", "<Moravel a=\"&" + juce::String::repeatedString ("n", 100) + ";\"/>" },
        { "many references in an attribute", "<Moravel a=\"" + many + "\"/>" },
        { "the same, quoted the other way", "<Moravel a='\"" + juce::String::repeatedString ("&lt;\"", 20000) + "'/>" },
        { "the same after a comment that looks closed", "<r><!--><x y=\" --><a v=\"" + many + "\"/></r>" },
        { "the same after a comment in a tag", "<r><a <!-- \" --> v=\"" + many + "\"/></r>" },
        { "the same after a quote in a closing tag", "<r><c></c \"><a v=\"" + many + "\"/></r>" },
        { "the same after an unquoted value", "<r><a v=x\"><b w=\"" + many + "\"/></r>" },
        { "the same after a quote in the declaration", "<?xml \"?><r v=\"" + many + "\"/>" },
        { "document type", "<?xml version=\"1.0\"?><!DOCTYPE Moravel><Moravel/>" },
        { "document type after a quote in the declaration", "<?xml \"?><!DOCTYPE r [<!ENTITY e \"&e;\">]><r>&e;</r>" },
    };
    for (const auto& row : refused)
        EXPECT_EQ (StateChunk::parseXmlText (row.text), nullptr) << row.name;

    // Comments are skipped, wherever they stand.
    EXPECT_NE (StateChunk::parseXmlText ("<!-- x --><Moravel a=\"1\"><!-- ' \" --><a/></Moravel>"), nullptr);
}

// JUCE adds up a number's exponent in an int without a bound, wherever a text is read as a
// number. A text that is wholly a number with more than nine exponent digits is refused in both
// encodings, in an attribute, in text and inside an array; a name that only starts like one is
// kept (its readers ask numberInTextIsReadable before reading a number from it).
TEST (StateChunk, TextsWhoseNumberJuceCannotReadAreRefused)
{
    const struct { const char* text; bool readable; bool refused; } cases[] = {
        { "1e999999999", true, false },
        { "1e0000000000999999999", true, false }, // leading zeros of the exponent are skipped
        { "Take 1e12345678901", true, false },    // no leading number
        { "1e", true, false },
        { "e12345678901", true, false },
        { "1e9999999999", false, true },
        { "  -.5E+1234567890 ", false, true },
        { "+7.e-00012345678901", false, true },
        { "3e1234567890.wav", false, false },     // a file's name
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (StateChunk::numberInTextIsReadable (c.text), c.readable);
        EXPECT_EQ (StateChunk::isNumberJuceCannotRead (c.text), c.refused);

        auto inProperty = makeSampleTree();
        inProperty.getChild (0).setProperty ("value", c.text, nullptr);
        const auto propertyBytes = toBytes (inProperty);
        EXPECT_EQ (StateChunk::readTree (propertyBytes.getData(), propertyBytes.getSize()).isValid(), ! c.refused);

        auto inArray = makeSampleTree();
        inArray.setProperty ("list", juce::Array<juce::var> { 1, juce::var (c.text) }, nullptr);
        const auto arrayBytes = toBytes (inArray);
        EXPECT_EQ (StateChunk::readTree (arrayBytes.getData(), arrayBytes.getSize()).isValid(), ! c.refused);

        juce::XmlElement attribute ("Moravel");
        attribute.createNewChildElement ("Param")->setAttribute ("value", c.text);
        EXPECT_EQ (StateChunk::parseXmlText (attribute.toString()) != nullptr, ! c.refused);

        juce::XmlElement text ("Moravel");
        text.addTextElement (c.text);
        EXPECT_EQ (StateChunk::parseXmlText (text.toString()) != nullptr, ! c.refused);
    }
}

TEST (StateChunk, UntrustedUtf8NeverReadsPastItsBytes)
{
    // A lead byte of a four-byte sequence at the very end of a buffer.
    const char bytes[] = { 'a', 'b', (char) 0xf0 };
    EXPECT_EQ (StateChunk::stringFromUntrustedUtf8 (bytes, sizeof (bytes)), "ab?");

    // Well-formed text passes unchanged; stray continuation and overlong bytes become '?'.
    const juce::String euro (juce::CharPointer_UTF8 ("K\xc3\xa4se \xe2\x82\xac \xf0\x9f\x8e\xb5"));
    EXPECT_EQ (StateChunk::stringFromUntrustedUtf8 (euro.toRawUTF8(), euro.getNumBytesAsUTF8()), euro);
    const char junk[] = { (char) 0x80, 'x', (char) 0xc0, (char) 0xaf, 0, 'y' };
    EXPECT_EQ (StateChunk::stringFromUntrustedUtf8 (junk, sizeof (junk)), "?x??");
    EXPECT_EQ (StateChunk::stringFromUntrustedUtf8 (bytes, 0), juce::String());
}

TEST (StateChunk, SurvivesRandomAndMutatedInput)
{
    juce::Random random (1234);
    const auto valid = toBytes (makeSampleTree());

    for (int i = 0; i < 20000; ++i)
    {
        juce::MemoryBlock block;
        if (i % 2 == 0)
        {
            // Random bytes, sometimes starting like an XML block.
            block.setSize ((size_t) random.nextInt (300));
            random.fillBitsRandomly (block.getData(), block.getSize());
            if (i % 6 == 0 && block.getSize() >= 8)
            {
                const auto magic = juce::ByteOrder::swapIfBigEndian (StateChunk::xmlMagic);
                memcpy (block.getData(), &magic, 4);
            }
        }
        else
        {
            // A real stream with a few bytes flipped.
            block = valid;
            auto* d = static_cast<juce::uint8*> (block.getData());
            for (int k = 0; k < 1 + random.nextInt (4); ++k)
                d[random.nextInt ((int) block.getSize())] = (juce::uint8) random.nextInt (256);
        }

        // Copy into an exactly sized heap buffer so that a read past its end would be caught by
        // the sanitizers / allocator checks.
        std::unique_ptr<juce::uint8[]> exact (new juce::uint8[juce::jmax ((size_t) 1, block.getSize())]);
        memcpy (exact.get(), block.getData(), block.getSize());
        StateChunk::decode (exact.get(), block.getSize());
    }
}

} // namespace StateChunkTestCases
