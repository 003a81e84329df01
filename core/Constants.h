#pragma once

// Process-wide folders, value ranges, file lists and shared objects. Everything here is built
// when the module is loaded (before any host call) and destroyed when it is unloaded. Nothing
// here creates a folder on disk.
//
// They are inline variables so that any static object of another file that includes this
// header and is defined after the include is built after them (no start-up order trap).

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "platform/PlatformFolders.h"

#include <atomic>

class PluginWindow;
class SettingsWindow;

//==============================================================================
// Folders. The program's own data lives in userDataFolder.
inline const juce::File commonDataFolder = platform::getCommonAppDataFolder().getChildFile ("Application Support").getChildFile ("Quenford Software");
inline const juce::File commonPresetsFolder = commonDataFolder.getChildFile ("Presets");
inline const juce::File userDataFolder = platform::getUserAppDataFolder().getChildFile ("Application Support").getChildFile ("Quenford Software");
inline const juce::File downloadsFolder = userDataFolder.getChildFile ("Downloads");
inline const juce::File mediaFolder = downloadsFolder.getChildFile ("API").getChildFile ("Media");
inline const juce::File settingsFolder = userDataFolder.getChildFile ("Settings");
inline const juce::File layoutsFolder = userDataFolder.getChildFile ("Layouts");
inline const juce::File midiMapsFolder = userDataFolder.getChildFile ("Midi Maps");
inline const juce::File testsFolder = userDataFolder.getChildFile ("Tests");
inline const juce::File updatesFolder = userDataFolder.getChildFile ("Updates");
inline const juce::File libraryFolder = userDataFolder.getChildFile ("Library");
inline const juce::File userPresetsFolder = userDataFolder.getChildFile ("Presets");
inline const juce::File sampleBanksFolder = userDataFolder.getChildFile ("SampleBanks");

//==============================================================================
// Value ranges. Each conversion receives the range's start, end and a value, and uses only the
// value; the one-argument forms are the same conversions.
float convertSpectrumNormalized (float start, float end, float hz);     // Hz -> 0..1 (log)
float convertSpectrumFullRange (float start, float end, float pos);     // 0..1 -> Hz (log)
float convertSpectrumNormalized_Mel (float start, float end, float hz); // Hz -> 0..1 (mel)
float convertSpectrumFullRange_Mel (float start, float end, float pos); // 0..1 -> Hz (mel)
float buttonSnap (float start, float end, float value);                 // 1 from 0.5 up, else 0

float convertSpectrumNormalized (float hz);
float convertSpectrumFullRange (float pos);
float convertSpectrumNormalized_Mel (float hz);
float convertSpectrumFullRange_Mel (float pos);
float buttonSnap (float value);

namespace constants_detail
{
    using Remap = float (*) (float, float, float);
    inline float linearFrom (float start, float end, float v) { return start + (end - start) * v; }
    inline float linearTo (float start, float end, float v) { return (v - start) / (end - start); }
} // namespace constants_detail

// 0..1, snapped to 0 or 1.
inline const juce::NormalisableRange<float> buttonRange { 0.0f, 1.0f, constants_detail::linearFrom, constants_detail::linearTo, static_cast<constants_detail::Remap> (buttonSnap) };
// 20..20000 Hz, logarithmic.
inline const juce::NormalisableRange<float> spectrumRange { 20.0f, 20000.0f, static_cast<constants_detail::Remap> (convertSpectrumFullRange), static_cast<constants_detail::Remap> (convertSpectrumNormalized), nullptr };
// 20..20000 Hz, linear in mel (the auto filter's frequency).
inline const juce::NormalisableRange<float> melSpectrumRange { 20.0f, 20000.0f, static_cast<constants_detail::Remap> (convertSpectrumFullRange_Mel), static_cast<constants_detail::Remap> (convertSpectrumNormalized_Mel), nullptr };

//==============================================================================
// File-extension lists and names.
inline const juce::StringArray audioFileExtensions { ".wav", ".aif", ".aiff", ".flac", ".mp3" };
inline const juce::StringArray imageFileExtensions { ".jpg", ".jpeg", ".png" };
inline const juce::String makerShortName { "Quenford" };

// The full product name; getProductName() gives it without its leading "QV " ("Moravel").
inline const juce::String productFullName { QV_PRODUCT_NAME };
juce::String getProductName();

// A name reduced to identifier characters (a-z, A-Z, 0-9 and underscore).
juce::String reduceToIdentifier (const juce::String& name);

// The product version: 828 as an integer, 8.28 in single precision (stored in trees as that
// float widened to double).
constexpr int productVersionNumber = 828;
constexpr float productVersion = 8.28f;

// The e-mail that stands for "nobody signed in"; shared with the web service client.
inline const juce::String anonymousEmail { "anonymous@quenford.example" };

//==============================================================================
// Process-wide objects.

// The preset name most recently set by any processor. Message thread.
inline juce::String processPresetName;

// Every processor points this at the shared data's user tree; the web client reads the
// signed-in user from it.
inline juce::ValueTree userDataHandle { "userData" };

// Whether parameters call the host's gesture operations directly (true) or post them to the
// message thread (false, for hosts that need it).
inline std::atomic<bool> directHostGestures { true };

// Open hosted plug-in windows and floating panels popped out onto the desktop. Message thread.
inline juce::Array<PluginWindow*> activePluginWindows;
inline juce::Array<SettingsWindow*> detachedSettingsWindows;

// Oscillator tables, filled by the first oscillator made in the process.
inline juce::Array<float> sineTable;
inline juce::Array<float> stepTable;
inline juce::Array<float> rampTable;
