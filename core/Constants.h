#pragma once

// Process-wide folders, value ranges, file lists and shared objects. Everything here is built
// when the module is loaded (before any host call) and destroyed when it is unloaded. Nothing
// here creates a folder on disk.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

class PluginWindow;
class SettingsWindow;

//==============================================================================
// Folders. The program's own data lives in userDataFolder.
extern const juce::File commonDataFolder;   // common app data / "Application Support" / "Quenford Software"
extern const juce::File commonPresetsFolder; // commonDataFolder / "Presets"
extern const juce::File userDataFolder;     // user app data / "Application Support" / "Quenford Software"
extern const juce::File downloadsFolder;    // userDataFolder / "Downloads"
extern const juce::File mediaFolder;        // downloadsFolder / "API" / "Media"
extern const juce::File settingsFolder;     // userDataFolder / "Settings"
extern const juce::File layoutsFolder;      // userDataFolder / "Layouts"
extern const juce::File midiMapsFolder;     // userDataFolder / "Midi Maps"
extern const juce::File testsFolder;        // userDataFolder / "Tests"
extern const juce::File updatesFolder;      // userDataFolder / "Updates"
extern const juce::File libraryFolder;      // userDataFolder / "Library"
extern const juce::File userPresetsFolder;  // userDataFolder / "Presets"
extern const juce::File sampleBanksFolder;  // userDataFolder / "SampleBanks"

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

extern const juce::NormalisableRange<float> buttonRange;      // 0..1, snapped to 0 or 1
extern const juce::NormalisableRange<float> spectrumRange;    // 20..20000 Hz, logarithmic
extern const juce::NormalisableRange<float> melSpectrumRange; // 20..20000 Hz, linear in mel

//==============================================================================
// File-extension lists and names.
extern const juce::StringArray audioFileExtensions; // ".wav", ".aif", ".aiff", ".flac", ".mp3"
extern const juce::StringArray imageFileExtensions; // ".jpg", ".jpeg", ".png"
extern const juce::String makerShortName;           // "Quenford"

// The full product name, and the same without its leading "QV " ("Moravel").
extern const juce::String productFullName;
juce::String getProductName();

// A name reduced to identifier characters (a-z, A-Z, 0-9 and underscore).
juce::String reduceToIdentifier (const juce::String& name);

// The product version: 828 as an integer, 8.28 in single precision (stored in trees as that
// float widened to double).
constexpr int productVersionNumber = 828;
constexpr float productVersion = 8.28f;

// The e-mail that stands for "nobody signed in"; shared with the web service client.
extern const juce::String anonymousEmail;

//==============================================================================
// Process-wide objects.

// The preset name most recently set by any processor. Message thread.
extern juce::String processPresetName;

// Every processor points this at the shared data's user tree; the web client reads the
// signed-in user from it.
extern juce::ValueTree userDataHandle;

// Whether parameters call the host's gesture operations directly (true) or post them to the
// message thread (false, for hosts that need it).
extern std::atomic<bool> directHostGestures;

// Open hosted plug-in windows and floating panels popped out onto the desktop.
extern juce::Array<PluginWindow*> activePluginWindows;
extern juce::Array<SettingsWindow*> detachedSettingsWindows;

// Taken by the local search and the pack column of the search panels.
extern juce::CriticalSection packLock;

// Oscillator tables, filled by the first oscillator made in the process.
extern juce::Array<float> sineTable;
extern juce::Array<float> stepTable;
extern juce::Array<float> rampTable;
