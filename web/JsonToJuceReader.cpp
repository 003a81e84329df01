#include "web/JsonToJuceReader.h"

#include "core/StateChunk.h"

namespace
{
    juce::ValueTree appendNamedChild (const juce::Identifier& type, juce::ValueTree& parent)
    {
        parent.appendChild (juce::ValueTree (type), nullptr);
        return parent.getChild (parent.getNumChildren() - 1);
    }

    // Array scalars arrive as text: numbers in decimal, booleans as "1" or "0", null as "".
    void setTextProperty (const juce::String& name, const juce::var& element, juce::ValueTree& tree)
    {
        tree.setProperty (juce::Identifier (name), element.isBool() ? juce::var ((bool) element ? "1" : "0") : juce::var (element.toString()), nullptr);
    }
    // A string of a parsed reply may be read as a number by whoever takes it (a balance in
    // quotes, say): none may be a number whose exponent JUCE cannot add up.
    bool stringsAreReadableAsNumbers (const juce::var& value)
    {
        if (value.isString())
            return ! StateChunk::isNumberJuceCannotRead (value.toString());
        if (const auto* array = value.getArray())
        {
            for (const auto& element : *array)
                if (! stringsAreReadableAsNumbers (element))
                    return false;
        }
        else if (auto* object = value.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
                if (! stringsAreReadableAsNumbers (property.value))
                    return false;
        }
        return true;
    }

    // JUCE's parser adds up a number's integer digits in 64 bits and an exponent's in an int:
    // more would overflow. After a minus sign it takes the next character as a digit, whatever it
    // is. True when no run of digits outside strings (of either quote, as the parser reads them)
    // would overflow and every minus sign outside them comes before a digit.
    bool numbersWithinParserLimits (const juce::String& text)
    {
        static const juce::String largest ("9223372036854775807");
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0, beforePrevious = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto start = p;
            const auto c = p.getAndAdvance();
            if (quote != 0)
            {
                if (c == '\\' && ! p.isEmpty())
                    ++p;
                else if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '-')
            {
                auto next = p;
                while (! next.isEmpty() && juce::CharacterFunctions::isWhitespace (*next))
                    ++next;
                if (next.isEmpty() || *next < '0' || *next > '9')
                    return false;
            }
            else if (c >= '0' && c <= '9')
            {
                int digits = 1;
                while (! p.isEmpty() && *p >= '0' && *p <= '9')
                {
                    ++p;
                    ++digits;
                }
                const bool exponent = previous == 'e' || previous == 'E'
                                   || ((previous == '+' || previous == '-') && (beforePrevious == 'e' || beforePrevious == 'E'));
                if (exponent && digits > 9)
                    return false;
                if (! exponent && previous != '.' && digits >= 19)
                {
                    const juce::String run (start, (size_t) digits);
                    if (digits > 19 || run.compare (largest) > 0)
                        return false;
                }
                beforePrevious = previous;
                previous = '0';
                continue;
            }
            beforePrevious = previous;
            previous = c;
        }
        return true;
    }
} // namespace

JsonToJuceReader::JsonToJuceReader() : juce::Thread ("json reader thread") {}

JsonToJuceReader::~JsonToJuceReader()
{
    stopThread (-1);
}

void JsonToJuceReader::run()
{
    if (lock == nullptr)
    {
        jsonToValueTree (value, target, 0);
        return;
    }

    const juce::ScopedLock sl (*lock);
    jsonToValueTree (value, target, 0);
}

bool JsonToJuceReader::isNestingWithinLimit (const juce::String& text)
{
    // Follows the parser's reading of strings (either quote, backslash escapes), so that a
    // bracket counts exactly when the parser would open a level for it.
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;
                ++p;
            }
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{' || c == '[')
        {
            if (++depth > maxNesting)
                return false;
        }
        else if (c == '}' || c == ']')
            depth = juce::jmax (0, depth - 1);
    }
    return true;
}

bool JsonToJuceReader::parse (const juce::String& text, juce::ValueTree& tree)
{
    if (! isNestingWithinLimit (text) || ! numbersWithinParserLimits (text))
        return false;

    target = tree;

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
    {
        // JSON::parse takes only objects and arrays; a bare scalar is valid JSON too.
        parsed = juce::JSON::fromString (text);
        if (parsed.isVoid() && text.trim() != "null")
            return false;
    }
    if (! stringsAreReadableAsNumbers (parsed))
        return false;

    value = parsed;
    jsonToValueTree (value, target, 0);
    return true;
}

bool JsonToJuceReader::jsonToValueTree (const juce::var& value, juce::ValueTree tree, juce::uint16 depth)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr)
    {
        if (value.isArray())
        {
            jsonArrayToValueTree (value, tree, depth);
            return true;
        }
        return false;
    }

    const auto properties = object->getProperties();
    const auto childDepth = (juce::uint16) (depth + 1);

    for (int i = properties.size(); --i >= 0;)
    {
        const auto name = properties.getName (i);
        const auto& element = properties.getValueAt (i);

        if (element.isArray())
            jsonArrayToValueTree (element, appendNamedChild (name, tree), childDepth);
        else if (element.getDynamicObject() != nullptr)
            jsonToValueTree (element, appendNamedChild (name, tree), childDepth);
        else
            tree.setProperty (name, element, nullptr);
    }

    return true;
}

void JsonToJuceReader::jsonArrayToValueTree (const juce::var& array, juce::ValueTree tree, juce::uint16 depth)
{
    const auto* elements = array.getArray();
    if (elements == nullptr)
        return;

    const auto childDepth = (juce::uint16) (depth + 1);

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);

        if (element.getDynamicObject() != nullptr)
            jsonToValueTree (element, appendNamedChild ("object", tree), childDepth);
        else if (element.isArray())
            jsonArrayToValueTree (element, appendNamedChild ("array", tree), childDepth);
        else
            setTextProperty (juce::String (i), element, tree);
    }
}
