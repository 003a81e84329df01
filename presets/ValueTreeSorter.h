#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Orders a tree's children by one property in natural text order (JUCE's compareNatural,
// ignoring case), ascending or descending; with no property, by their type names. For
// ValueTree::sort. A missing property reads as empty text on either side, so a child without
// properties sorts where empty text sorts and the order stays a strict weak one.
// Used on one thread at a time (the browser's message thread).
class ValueTreeSorter
{
public:
    // Sets the property to sort by (empty: the type names) and the direction.
    void setSortProperty (const juce::String& propertyName, bool ascending);

    // Negative when first belongs before second, positive after, 0 for equals; an invalid tree
    // equals anything.
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;

    juce::String propertyName;
    bool ascending = true;
};
