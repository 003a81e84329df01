#include "core/StateChunk.h"

namespace StateChunk
{
    namespace
    {
        // Markers of var::writeToStream.
        enum : juce::uint8
        {
            markerInt = 1,
            markerBoolTrue = 2,
            markerBoolFalse = 3,
            markerDouble = 4,
            markerString = 5,
            markerInt64 = 6,
            markerArray = 7,
            markerBinary = 8,
        };

        // A bounded cursor: every read checks what is left and fails instead of reading past it.
        class Reader
        {
        public:
            Reader (const juce::uint8* d, size_t n) : data (d), size (n) {}

            size_t remaining() const { return size - pos; }
            bool failed() const { return failure; }

            bool fail()
            {
                failure = true;
                return false;
            }

            bool readByte (juce::uint8& out)
            {
                if (failure || remaining() < 1)
                    return fail();
                out = data[pos++];
                return true;
            }

            bool readBytes (void* dest, size_t n)
            {
                if (failure || remaining() < n)
                    return fail();
                if (n == 0)
                    return true;
                memcpy (dest, data + pos, n);
                pos += n;
                return true;
            }

            // Same encoding as OutputStream::writeCompressedInt.
            bool readCompressedInt (int& out)
            {
                juce::uint8 sizeByte = 0;
                if (! readByte (sizeByte))
                    return false;

                if (sizeByte == 0)
                {
                    out = 0;
                    return true;
                }

                const auto numBytes = (size_t) (sizeByte & 0x7f);
                if (numBytes > 4)
                    return fail();

                juce::uint8 bytes[4] = {};
                if (! readBytes (bytes, numBytes))
                    return false;

                const auto value = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8)
                                 | ((juce::uint32) bytes[2] << 16) | ((juce::uint32) bytes[3] << 24);
                if (value > (juce::uint32) std::numeric_limits<int>::max())
                    return fail();

                out = (sizeByte & 0x80) != 0 ? -(int) value : (int) value;
                return true;
            }

            // A zero-terminated UTF-8 string; the terminator must lie within the data.
            bool readTerminatedString (juce::String& out)
            {
                if (failure)
                    return false;

                const auto* start = data + pos;
                const auto* end = static_cast<const juce::uint8*> (memchr (start, 0, remaining()));
                if (end == nullptr)
                    return fail();

                const auto length = (size_t) (end - start);
                out = stringFromUntrustedUtf8 (reinterpret_cast<const char*> (start), length);
                pos += length + 1;
                return true;
            }

            // Splits off the next n bytes as a reader of their own.
            bool take (size_t n, Reader& sub)
            {
                if (failure || remaining() < n)
                    return fail();
                sub = Reader (data + pos, n);
                pos += n;
                return true;
            }

        private:
            const juce::uint8* data;
            size_t size;
            size_t pos = 0;
            bool failure = false;
        };

        bool readVar (Reader& in, juce::var& out, int arrayDepth);

        bool readVarPayload (juce::uint8 marker, Reader& payload, juce::var& out, int arrayDepth)
        {
            switch (marker)
            {
                case markerInt:
                {
                    juce::uint8 b[4];
                    if (! payload.readBytes (b, 4))
                        return false;
                    out = (int) juce::ByteOrder::littleEndianInt (b);
                    return true;
                }
                case markerInt64:
                {
                    juce::uint8 b[8];
                    if (! payload.readBytes (b, 8))
                        return false;
                    out = (juce::int64) juce::ByteOrder::littleEndianInt64 (b);
                    return true;
                }
                case markerBoolTrue:
                    out = true;
                    return true;
                case markerBoolFalse:
                    out = false;
                    return true;
                case markerDouble:
                {
                    juce::uint8 b[8];
                    if (! payload.readBytes (b, 8))
                        return false;
                    const auto bits = juce::ByteOrder::littleEndianInt64 (b);
                    double d;
                    memcpy (&d, &bits, sizeof (d));
                    out = d;
                    return true;
                }
                case markerString:
                {
                    // The payload holds the text and normally its terminator.
                    const auto n = payload.remaining();
                    juce::HeapBlock<char> text (n);
                    if (! payload.readBytes (text.get(), n))
                        return false;
                    const auto* nul = static_cast<const char*> (memchr (text.get(), 0, n));
                    out = stringFromUntrustedUtf8 (text.get(), nul != nullptr ? (size_t) (nul - text.get()) : n);
                    return ! isNumberJuceCannotRead (out.toString());
                }
                case markerBinary:
                {
                    juce::MemoryBlock block (payload.remaining());
                    if (! payload.readBytes (block.getData(), block.getSize()))
                        return false;
                    out = std::move (block);
                    return true;
                }
                case markerArray:
                {
                    if (arrayDepth >= maxArrayDepth)
                        return payload.fail();

                    int count = 0;
                    if (! payload.readCompressedInt (count) || count < 0 || (size_t) count > payload.remaining())
                        return payload.fail();

                    juce::Array<juce::var> items;
                    for (int i = 0; i < count; ++i)
                    {
                        juce::var item;
                        if (! readVar (payload, item, arrayDepth + 1))
                            return false;
                        items.add (std::move (item));
                    }
                    out = std::move (items);
                    return true;
                }
                default:
                    // Unknown or undefined marker: the writer gave its size, so it is skipped.
                    out = juce::var();
                    return true;
            }
        }

        bool readVar (Reader& in, juce::var& out, int arrayDepth)
        {
            int numBytes = 0;
            if (! in.readCompressedInt (numBytes) || numBytes < 0)
                return in.fail();

            if (numBytes == 0)
            {
                out = juce::var();
                return true;
            }

            Reader body (nullptr, 0);
            if (! in.take ((size_t) numBytes, body))
                return false;

            juce::uint8 marker = 0;
            body.readByte (marker);

            Reader payload (nullptr, 0);
            body.take (body.remaining(), payload);

            if (! readVarPayload (marker, payload, out, arrayDepth))
                return in.fail();

            return true;
        }

        juce::ValueTree readTreeAt (Reader& in, int depth)
        {
            if (depth >= maxTreeDepth)
            {
                in.fail();
                return {};
            }

            juce::String type;
            if (! in.readTerminatedString (type) || type.isEmpty())
            {
                in.fail();
                return {};
            }

            juce::ValueTree tree { juce::Identifier (type) };

            // Every property takes at least three bytes, every child at least four: counts that
            // the remaining bytes cannot hold are corrupt.
            int numProps = 0;
            if (! in.readCompressedInt (numProps) || numProps < 0 || (size_t) numProps > in.remaining() / 3)
            {
                in.fail();
                return {};
            }

            for (int i = 0; i < numProps; ++i)
            {
                juce::String name;
                juce::var value;
                if (! in.readTerminatedString (name) || name.isEmpty() || ! readVar (in, value, 0))
                {
                    in.fail();
                    return {};
                }
                tree.setProperty (juce::Identifier (name), value, nullptr);
            }

            int numChildren = 0;
            if (! in.readCompressedInt (numChildren) || numChildren < 0 || (size_t) numChildren > in.remaining() / 4)
            {
                in.fail();
                return {};
            }

            for (int i = 0; i < numChildren; ++i)
            {
                auto child = readTreeAt (in, depth + 1);
                if (! child.isValid())
                {
                    in.fail();
                    return {};
                }
                tree.appendChild (child, nullptr);
            }

            return tree;
        }

        // Nesting of the elements of an XML text, counted roughly: start tags open, end tags and
        // empty-element tags close. Comments and declarations are skipped.
        int estimateXmlDepth (const juce::String& text)
        {
            int depth = 0, deepest = 0;
            auto p = text.getCharPointer();

            while (! p.isEmpty())
            {
                if (*p != '<')
                {
                    ++p;
                    continue;
                }

                ++p;
                const auto c = *p;
                if (c == '/')
                {
                    depth = juce::jmax (0, depth - 1);
                    continue;
                }
                if (c == '!' || c == '?')
                    continue;

                ++depth;
                deepest = juce::jmax (deepest, depth);

                // An empty-element tag ("<a/>" or "<a x='1'/>") closes itself.
                auto q = p;
                juce::juce_wchar previous = 0;
                while (! q.isEmpty() && *q != '>' && *q != '<')
                    previous = q.getAndAdvance();
                if (! q.isEmpty() && *q == '>' && previous == '/')
                    --depth;
                p = q;
            }
            return deepest;
        }

        // Whether JUCE's parser reads the markup in bounded time and stack:
        // - it looks for an entity's ';' through the rest of the text once per '&', so bare ones
        //   take quadratic time: every '&' must start a reference that ends within a few
        //   characters ("&amp;", "&#13;", "&#x10FFFF;");
        // - it reads a document type's entities by recursion; no state holds a declaration but
        //   comments, so any other "<!" is refused wherever it stands;
        // - it copies an attribute's value read so far once per reference in it, so a value of
        //   many references takes quadratic time. A value starts at its quote, so charging each
        //   '&' back to the farther of the last '"' and the last '\'' bounds that copying
        //   without following the parser's idea of where values are.
        bool markupIsCheapToParse (const juce::String& text)
        {
            constexpr int longestReference = 16; // characters after the '&', its ';' included
            constexpr juce::int64 copyBudget = 100'000'000; // characters
            juce::int64 charged = 0, lastDouble = -1, lastSingle = -1, i = 0;

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++i)
            {
                const auto c = p.getAndAdvance();
                if (c == '<' && *p == '!' && p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) != 0)
                    return false;
                if (c == '"')
                    lastDouble = i;
                else if (c == '\'')
                    lastSingle = i;
                else if (c == '&')
                {
                    auto end = p;
                    for (int n = 0; n < longestReference && ! end.isEmpty() && *end != ';'; ++n)
                        ++end;
                    if (*end != ';' || (charged += i - juce::jmin (lastDouble, lastSingle)) > copyBudget)
                        return false;
                }
            }
            return true;
        }
    } // namespace

    juce::String stringFromUntrustedUtf8 (const char* data, size_t numBytes)
    {
        if (data == nullptr || numBytes == 0)
            return {};

        // JUCE's string code walks UTF-8 without checking continuation bytes, so a malformed
        // sequence could carry it past the terminator. Keep only well-formed sequences (stopping
        // at a zero byte) and put '?' for every byte that does not start one.
        const auto* in = reinterpret_cast<const juce::uint8*> (data);
        juce::HeapBlock<char> out (numBytes + 1);
        size_t o = 0;

        auto isContinuation = [&] (size_t i, juce::uint8 lo = 0x80, juce::uint8 hi = 0xbf)
        { return i < numBytes && in[i] >= lo && in[i] <= hi; };

        for (size_t i = 0; i < numBytes;)
        {
            const auto b = in[i];
            if (b == 0)
                break;

            size_t length = 0;
            if (b < 0x80)
                length = 1;
            else if (b >= 0xc2 && b <= 0xdf)
                length = isContinuation (i + 1) ? 2 : 0;
            else if (b >= 0xe0 && b <= 0xef)
            {
                const auto lo = b == 0xe0 ? (juce::uint8) 0xa0 : (juce::uint8) 0x80;
                const auto hi = b == 0xed ? (juce::uint8) 0x9f : (juce::uint8) 0xbf;
                length = isContinuation (i + 1, lo, hi) && isContinuation (i + 2) ? 3 : 0;
            }
            else if (b >= 0xf0 && b <= 0xf4)
            {
                const auto lo = b == 0xf0 ? (juce::uint8) 0x90 : (juce::uint8) 0x80;
                const auto hi = b == 0xf4 ? (juce::uint8) 0x8f : (juce::uint8) 0xbf;
                length = isContinuation (i + 1, lo, hi) && isContinuation (i + 2) && isContinuation (i + 3) ? 4 : 0;
            }

            if (length == 0)
            {
                out[o++] = '?';
                ++i;
                continue;
            }

            memcpy (out.get() + o, in + i, length);
            o += length;
            i += length;
        }

        return juce::String::fromUTF8 (out.get(), (int) o);
    }

    namespace
    {
        // The leading number JUCE's double reader walks (white space, a sign, digits with one
        // point, then 'e' or 'E', a sign and the exponent, whose leading zeros it skips): whether
        // its exponent fits in nine digits, and whether nothing but white space follows it.
        struct LeadingNumber
        {
            bool readable = true;
            bool whole = false;
        };

        LeadingNumber leadingNumber (const juce::String& text)
        {
            auto p = text.getCharPointer().findEndOfWhitespace();
            if (*p == '-' || *p == '+')
                ++p;
            bool digits = false, point = false;
            for (;; ++p)
            {
                if (p.isDigit())
                    digits = true;
                else if (*p == '.' && ! point)
                    point = true;
                else
                    break;
            }
            if (! digits || (*p != 'e' && *p != 'E'))
                return {};

            ++p;
            if (*p == '-' || *p == '+')
                ++p;
            while (*p == '0')
                ++p;
            int exponentDigits = 0;
            for (; p.isDigit(); ++p)
                ++exponentDigits;
            return { exponentDigits <= 9, p.findEndOfWhitespace().isEmpty() };
        }
    } // namespace

    bool numberInTextIsReadable (const juce::String& text)
    {
        return leadingNumber (text).readable;
    }

    bool isNumberJuceCannotRead (const juce::String& text)
    {
        const auto number = leadingNumber (text);
        return number.whole && ! number.readable;
    }

    juce::ValueTree readTree (const void* data, size_t numBytes)
    {
        if (data == nullptr || numBytes == 0)
            return {};

        Reader in (static_cast<const juce::uint8*> (data), numBytes);
        auto tree = readTreeAt (in, 0);
        return in.failed() ? juce::ValueTree() : tree;
    }

    // Every attribute and text of the element and all below it.
    static bool numbersAreReadable (const juce::XmlElement& element)
    {
        if (element.isTextElement())
            return ! isNumberJuceCannotRead (element.getText());
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (isNumberJuceCannotRead (element.getAttributeValue (i)))
                return false;
        for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (! numbersAreReadable (*child))
                return false;
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
    {
        if (text.isEmpty() || estimateXmlDepth (text) > maxXmlDepth || ! markupIsCheapToParse (text))
            return {};

        // JUCE's parser forgives a document cut off inside its start tag and returns what it
        // read; a truncated chunk must not pass for a complete one.
        if (! text.trimEnd().endsWithChar ('>'))
            return {};

        // JUCE's parser loops for ever on a processing instruction followed by text inside an
        // element. A state holds none but the leading declaration.
        const auto body = text.trimStart();
        if (body.indexOf (body.startsWith ("<?") ? 2 : 0, "<?") >= 0)
            return {};

        juce::XmlDocument doc (text);
        auto element = doc.getDocumentElement();
        if (element == nullptr || doc.getLastParseError().isNotEmpty() || ! numbersAreReadable (*element))
            return {};
        return element;
    }

    std::unique_ptr<juce::XmlElement> readXmlBlock (const void* data, size_t numBytes)
    {
        if (data == nullptr || numBytes <= 8)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != xmlMagic)
            return {};

        const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (length <= 0)
            return {};

        const auto textBytes = juce::jmin ((size_t) length, numBytes - 8);
        return parseXmlText (stringFromUntrustedUtf8 (bytes + 8, textBytes));
    }

    juce::ValueTree decode (const void* data, size_t numBytes)
    {
        if (auto xml = readXmlBlock (data, numBytes))
            return juce::ValueTree::fromXml (*xml);

        return readTree (data, numBytes);
    }
} // namespace StateChunk
