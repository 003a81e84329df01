/*
 * Holds the key that compareElements reads; an invalid tree on either side compares equal, and
 * descending negates the natural comparison, so "a2" before "a10" becomes after.
 */
#include "presets/ValueTreeSorter.h"

void ValueTreeSorter::setSortProperty (const juce::String& newPropertyName, bool newAscending)
{
    propertyName = newPropertyName;
    ascending = newAscending;
}

int ValueTreeSorter::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (! first.isValid() || ! second.isValid())
        return 0;

    int r = 0;
    if (propertyName.isEmpty())
        r = first.getType().toString().compareNatural (second.getType().toString(), false);
    else
    {
        const juce::Identifier key (propertyName);
        r = first[key].toString().compareNatural (second[key].toString(), false);
    }

    return ascending ? r : -r;
}
