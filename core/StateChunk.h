#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Decoding of state chunks handed in by a host or read from a file.
//
// JUCE's own ValueTree::readFromStream trusts its input: a corrupt count makes it reserve
// gigabytes or loop for billions of steps, and a truncated stream yields half a tree. Host
// chunks and preset files are untrusted, so they are read here with a strict reader that never
// looks past the given bytes and accepts a tree only when it is complete.
namespace StateChunk
{
    // The first four bytes of JUCE's XML-in-binary block: "VC2!" read as a little-endian number.
    constexpr juce::uint32 xmlMagic = 0x21324356;

    // Nesting limits. Real state trees are a handful of levels deep.
    constexpr int maxTreeDepth = 64;
    constexpr int maxArrayDepth = 16;
    constexpr int maxXmlDepth = 256;

    // Reads one tree in ValueTree::writeToStream format from the start of the bytes. Bytes after
    // the tree are ignored. Returns an invalid tree unless the whole tree is there and well formed.
    juce::ValueTree readTree (const void* data, size_t numBytes);

    // Reads an XML-in-binary block ("VC2!", little-endian length, UTF-8 text). Returns null when
    // the bytes are not such a block or the text does not parse. A length larger than the data
    // parses what is there.
    std::unique_ptr<juce::XmlElement> readXmlBlock (const void* data, size_t numBytes);

    // What a restore makes of a chunk: the XML block when it is one and parses, else the binary
    // stream. Invalid when neither gives a tree.
    juce::ValueTree decode (const void* data, size_t numBytes);

    // Parses XML text, refusing what JUCE's parser cannot read in bounded time and stack: documents
    // nested deeper than maxXmlDepth, an "&" that starts no short reference, a document type, and
    // attribute values of very many references.
    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

    // Whether JUCE can read the text as a number without undefined behaviour: it adds up an
    // exponent in an int without a bound, so a leading number whose exponent has more than nine
    // significant digits ("1e9999999999") overflows wherever the text is read as a double.
    // Whoever reads a number from a text from outside asks this first (replyDouble).
    bool numberInTextIsReadable (const juce::String& text);

    // A text that is wholly such a number, which no state or reply the product writes holds
    // where a number belongs: both readers here and the JSON reader refuse it. A name that only
    // starts like one ("3e1234567890.wav") is kept.
    bool isNumberJuceCannotRead (const juce::String& text);

    // Makes a String from UTF-8 bytes that need not be valid or terminated, reading none past
    // numBytes.
    juce::String stringFromUntrustedUtf8 (const char* data, size_t numBytes);
} // namespace StateChunk
