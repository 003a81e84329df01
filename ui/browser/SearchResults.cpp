/*
 * Helpers over the results tree: finding or creating the packs list, finding packs by name,
 * choosing a pack's item list, labelling items, reading and formatting prices, and picking an
 * entry's download address.
 */
#include "ui/browser/SearchResults.h"

#include "core/ReplyValues.h"

#include <cmath>

juce::ValueTree SearchResults::getPacks (juce::ValueTree results, bool create)
{
    if (! results.isValid())
        return {};
    if (create)
        return results.getOrCreateChildWithName (Ids::packs, nullptr);
    return results.getChildWithName (Ids::packs);
}

juce::ValueTree SearchResults::findPack (const juce::ValueTree& packs, const juce::String& name)
{
    // The first pack with the name wins, so a later pack with the same name is never returned.
    for (const auto& pack : packs)
        if (pack[Ids::name].toString() == name)
            return pack;
    return {};
}

juce::ValueTree SearchResults::getItemList (const juce::ValueTree& pack)
{
    auto list = pack.getChildWithName (Ids::presets);
    return list.isValid() ? list : pack.getChildWithName (Ids::clips);
}

bool SearchResults::isClip (const juce::ValueTree& item)
{
    return item.hasProperty (Ids::title);
}

juce::String SearchResults::getLabel (const juce::ValueTree& item)
{
    return isClip (item) ? item[Ids::title].toString() : item[Ids::name].toString();
}

double SearchResults::readPrice (const juce::ValueTree& record)
{
    const auto price = replyDouble (record[Ids::price], 0.0);
    // NaN and infinities also read as 0.
    return std::isfinite (price) ? price : 0.0;
}

juce::String SearchResults::formatPrice (double price)
{
    // Far beyond any store price, but keeps the conversion below defined.
    const auto cents = std::round (juce::jlimit (-1.0e12, 1.0e12, price) * 100.0);
    // Whole dollars print without decimals: 5.0 is 500 cents, remainder 0, giving "$5". 2.499
    // rounds to 250 cents, giving "$2.50".
    if (std::fmod (cents, 100.0) == 0.0)
        return "$" + juce::String ((juce::int64) (cents / 100.0));
    return "$" + juce::String (cents / 100.0, 2);
}

juce::URL getResultLink (const juce::ValueTree& entry)
{
    using namespace SearchResults;
    const auto asset = entry.getChildWithName (Ids::asset);
    // When an asset child exists it alone is read, even if it has neither link, and the result is
    // then empty.
    const auto& source = asset.isValid() ? asset : entry;

    if (source.hasProperty (Ids::downloadLink))
        return juce::URL (source[Ids::downloadLink].toString());
    if (source.hasProperty (Ids::previewLink))
        return juce::URL (source[Ids::previewLink].toString());
    return {};
}
