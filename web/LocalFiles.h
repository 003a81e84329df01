#pragma once

#include <juce_core/juce_core.h>

// Where downloaded web resources live on disk. A preset download lands in the user presets
// folder (Presets / product / name.fx; SampleBanks / name for the "SFZ" product); anything
// else in the download cache below Downloads, at the address's decoded sub path. A preview clip
// ("..._p.mp3") is stood in for by its full-length clip when that is already there.
//
// A path that would leave its root (a "." or ".." element, a drive or an absolute form, a
// preset or product name that is not one plain name) gives the empty File: nothing is stored
// or fetched for it. Pure computation apart from file-existence tests; creates nothing.

// The local file of a download address, or File() when the address names none. Any thread.
juce::File localFileForUrl (const juce::URL& url);

// Collapses each doubled backslash to one and turns a leading "/" into "C:/". Pure.
juce::String normalisePath (const juce::String& path);

// One plain path element: not empty, not "." or "..", no separator, drive colon, wildcard,
// quote, angle bracket, bar or control character. Pure.
bool isPlainPathElement (const juce::String& element);
