#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// Turns JSON replies of the web service into ValueTrees:
// - a key with a scalar becomes a property of that name, keeping its type (null: void);
// - a key with an object or an array becomes a child whose type is the key;
// - inside an array, objects become "object" children, arrays "array" children, and scalars
//   text properties named by their position ("0", "1", ... counting every element).
// Properties and named children of an object appear in reverse key order; array elements in
// array order. A top-level array is converted straight into the given tree.
//
// Every user converts on its own thread with parse, on a reader of its own stack. The thread
// base ("json reader thread") is never started by the program; its run converts the held value
// into the target again, under the lock when one is set.
class JsonToJuceReader : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    // Text nested deeper than this is refused before the (recursive) JSON parser sees it.
    static constexpr int maxNesting = 64;

    JsonToJuceReader();
    ~JsonToJuceReader() override;

    // False (tree unchanged) when the text is not JSON, nests deeper than maxNesting or holds a
    // number JUCE's parser would overflow on; true otherwise, also for a bare scalar, which
    // converts to nothing. The reader's thread.
    bool parse (const juce::String& text, juce::ValueTree& tree);

    // The lock run holds while it converts; null for none. Set before the thread starts.
    void setLock (juce::CriticalSection* newLock) noexcept { lock = newLock; }

    // Converts an object or array into tree; false for any other value. Any thread.
    static bool jsonToValueTree (const juce::var& value, juce::ValueTree tree, juce::uint16 depth);

    // Converts the elements of an array into tree. Any thread.
    static void jsonArrayToValueTree (const juce::var& array, juce::ValueTree tree, juce::uint16 depth);

    // Whether the text's objects and arrays nest no deeper than maxNesting. Any thread.
    static bool isNestingWithinLimit (const juce::String& text);

private:
    void run() override;

    juce::CriticalSection* lock = nullptr;
    juce::ValueTree target;
    juce::var value;

    JUCE_DECLARE_NON_COPYABLE (JsonToJuceReader)
};
