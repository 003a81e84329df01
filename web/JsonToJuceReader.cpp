#include "web/JsonToJuceReader.h"

namespace
{
    juce::ValueTree appendNamedChild (const juce::Identifier& type, juce::ValueTree& parent)
    {
        parent.appendChild (juce::ValueTree (type), nullptr);
        return parent.getChild (parent.getNumChildren() - 1);
    }

    // Whether JUCE's parser can take the text safely: brackets outside strings nest no deeper
    // than maxLevels (it recurses once per level), no integer part of a number overflows its
    // 64-bit accumulator (a run of digits not after a '.') and no exponent its int.
    bool withinParserLimits (const juce::String& text, int maxLevels)
    {
        static const juce::String largest ("9223372036854775807");
        int depth = 0;
        bool inString = false;
        juce::juce_wchar previous = 0, beforePrevious = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto start = p;
            const auto c = p.getAndAdvance();
            if (inString)
            {
                if (c == '\\' && ! p.isEmpty())
                    ++p;
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
            {
                if (++depth > maxLevels)
                    return false;
            }
            else if (c == ']' || c == '}')
                depth = juce::jmax (0, depth - 1);
            else if (c >= '0' && c <= '9')
            {
                int digits = 1;
                while (! p.isEmpty() && *p >= '0' && *p <= '9')
                {
                    ++p;
                    ++digits;
                }
                // An exponent is added up in an int.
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

bool JsonToJuceReader::parse (const juce::String& text, juce::ValueTree& tree)
{
    // The top level is the tree itself; each level below it one generation of children.
    if (! withinParserLimits (text, maxDepth + 1))
        return false;

    juce::var value;
    if (juce::JSON::parse (text, value).failed())
    {
        // JSON::parse takes only objects and arrays; a bare scalar is valid JSON too.
        value = juce::JSON::fromString (text);
        if (value.isVoid() && text.trim() != "null")
            return false;
    }

    jsonToValueTree (value, tree, 0);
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
            tree.setProperty (juce::Identifier (juce::String (i)), element.isBool() ? juce::var ((bool) element ? "1" : "0") : juce::var (element.toString()), nullptr);
    }
}
