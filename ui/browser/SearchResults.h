#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The results of one search: a tree both searches file their items into and every result view
// reads.
//
//   "results" (or "Results" after a reset)
//     "packs"
//       "pack" name "All", id -1      "presets": a copy of every item found
//       "pack" name <pack>, ...       "presets": copies of that pack's items (clips included)
//
// An item is a preset-index "Preset", a library "Sample" or a server record: "id", "name",
// "pack", "title" (clips only), "owned", and a child "asset" with "download_link" and
// "preview_link". The tree is written on the message thread only; a walk off that thread fills a
// tree of its own that the message thread then files in, so no lock guards it.
namespace SearchResults
{
    namespace Ids
    {
        inline const juce::Identifier results { "results" }, resetResults { "Results" }, packs { "packs" },
            pack { "pack" }, presets { "presets" }, clips { "clips" }, asset { "asset" }, id { "id" }, name { "name" },
            packName { "pack" }, title { "title" }, owned { "owned" }, path { "path" }, downloadLink { "download_link" },
            previewLink { "preview_link" }, price { "price" };
    } // namespace Ids

    // The name of the pseudo-pack that lists every item, and of the one that takes pack-less items.
    inline const juce::String allPackName { "All" }, userPackName { "User" };

    // The "packs" child of `results`; created when missing and `create` is set (invalid otherwise).
    juce::ValueTree getPacks (juce::ValueTree results, bool create);

    // The child of `packs` whose "name" is `name` (as text), or an invalid tree.
    juce::ValueTree findPack (const juce::ValueTree& packs, const juce::String& name);

    // The item list of a pack: its "presets" child, or its "clips" child when it has no
    // "presets"; invalid when it has neither.
    juce::ValueTree getItemList (const juce::ValueTree& pack);

    // Whether an item is a clip (it carries a "title").
    bool isClip (const juce::ValueTree& item);

    // The text an item is shown by: its "title" when it has one, else its "name".
    juce::String getLabel (const juce::ValueTree& item);

    // A record's "price" as a number; 0 when it is missing or no number.
    double readPrice (const juce::ValueTree& record);

    // A price as the store writes it: "$" and the whole number (5 gives "$5"), or with two
    // decimals when it has a fraction (2.5 gives "$2.50").
    juce::String formatPrice (double price);
} // namespace SearchResults

// The download address of a result entry: taken from its "asset" child when it has one, else
// from the entry; that tree's "download_link" when the property exists, else its "preview_link"
// when that exists, else an empty address. A property that exists with an empty value gives an
// empty address (the search stops there). Any thread, on a tree no other thread writes.
juce::URL getResultLink (const juce::ValueTree& entry);
