#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "core/ReplyValues.h"

// The store's availability rule on a preset's "meta" tree: free and unchanged, a "Core" preset,
// owned, or made by the signed-in user (a signed-in user has an id above 0).
inline bool isPresetAvailable (const juce::ValueTree& meta, int userId)
{
    const bool dirty = meta.getProperty ("dirty", true);
    const double price = meta.getProperty ("price", 1);
    const bool owned = meta.getProperty ("owned", false);
    const auto asset = meta.getChildWithName ("asset");
    const bool assetOwned = asset.getProperty ("owned", false);
    const int producer = replyInt (asset, "producer_id", -11);

    return (! dirty && (price == 0.0 || meta["pack"].toString() == "Core")) || owned || assetOwned || (userId > 0 && producer == userId);
}
