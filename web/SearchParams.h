#pragma once

#include <juce_core/juce_core.h>

// One online search of the store: query, filters, page and the kind of result. A plain value;
// each web client holds one, read and written on the message thread only (no lock). The names
// in brackets are the form fields the searches send.
struct SearchParams
{
    enum Mode
    {
        clips = 0,
        clipPacks = 1,
        presets = 2,
        presetPacks = 3
    };

    juce::String query;       // the search text ("search")
    juce::String productName; // product whose presets or packs are searched ("product_name")
    juce::String artistName;  // artist by name, used while artistId is -1 ("artist")
    juce::int32 artistId = -1; // artist by identifier; -1 for none ("artist")
    juce::String genre;       // ("genre")
    juce::int32 packId = -1;  // one pack only; -1 for none ("pack_id" or "pack")
    float bpmLow = 0.0f;      // ("bpm_low")
    float bpmHigh = 0.0f;     // ("bpm_high")
    juce::String type;        // ("type")
    bool ownedOnly = false;   // only what the user owns ("owned_only")
    juce::int32 page = 1;     // the page to ask for, from 1 ("page")
    juce::int32 pageCount = 1; // pages the server reported (not sent)
    juce::int32 mode = clips; // the kind of result, a Mode (not sent)
};
