#include "core/Constants.h"

#include "platform/SpecialFolders.h"

#include <cmath>

// Definitions in one unit, so they are built in this order at load and destroyed in reverse.

const juce::File commonDataFolder = platform::getCommonAppDataFolder().getChildFile ("Application Support").getChildFile ("Quenford Software");
const juce::File commonPresetsFolder = commonDataFolder.getChildFile ("Presets");
const juce::File userDataFolder = platform::getUserAppDataFolder().getChildFile ("Application Support").getChildFile ("Quenford Software");
const juce::File downloadsFolder = userDataFolder.getChildFile ("Downloads");
const juce::File mediaFolder = downloadsFolder.getChildFile ("API").getChildFile ("Media");
const juce::File settingsFolder = userDataFolder.getChildFile ("Settings");
const juce::File layoutsFolder = userDataFolder.getChildFile ("Layouts");
const juce::File midiMapsFolder = userDataFolder.getChildFile ("Midi Maps");
const juce::File testsFolder = userDataFolder.getChildFile ("Tests");
const juce::File updatesFolder = userDataFolder.getChildFile ("Updates");
const juce::File libraryFolder = userDataFolder.getChildFile ("Library");
const juce::File userPresetsFolder = userDataFolder.getChildFile ("Presets");
const juce::File sampleBanksFolder = userDataFolder.getChildFile ("SampleBanks");

//==============================================================================
float convertSpectrumNormalized (float hz)
{
    const float v = juce::jlimit (0.0f, 1.0f, (hz - 20.0f) / 19980.0f);
    const double x = (std::log10 ((double) v * 20000.0 * 0.5) - 1.0) / 3.0;
    return (float) juce::jlimit (0.0, 1.0, x);
}

float convertSpectrumFullRange (float pos)
{
    const float q = juce::jlimit (0.0f, 1.0f, pos);
    const float y = std::pow (10.0f, (float) ((double) q * 3.0 + 1.0));
    const double c = juce::jlimit (0.0, 1.0, 2.0 * (double) y / 20000.0);
    return (float) (c * 19980.0 + 20.0);
}

float convertSpectrumNormalized_Mel (float hz)
{
    return (2595.0f * std::log10 (hz / 700.0f + 1.0f) - 31.748415f) / 3785.165f;
}

float convertSpectrumFullRange_Mel (float pos)
{
    return 700.0f * (std::pow (10.0f, (pos * 3785.165f + 31.748415f) / 2595.0f) - 1.0f);
}

float buttonSnap (float value)
{
    return value >= 0.5f ? 1.0f : 0.0f;
}

float convertSpectrumNormalized (float, float, float hz) { return convertSpectrumNormalized (hz); }
float convertSpectrumFullRange (float, float, float pos) { return convertSpectrumFullRange (pos); }
float convertSpectrumNormalized_Mel (float, float, float hz) { return convertSpectrumNormalized_Mel (hz); }
float convertSpectrumFullRange_Mel (float, float, float pos) { return convertSpectrumFullRange_Mel (pos); }
float buttonSnap (float, float, float value) { return buttonSnap (value); }

namespace
{
    using Remap = float (*) (float, float, float);

    juce::NormalisableRange<float> makeRange (float start, float end, Remap fromNormalised, Remap toNormalised, Remap snap)
    {
        return { start, end, fromNormalised, toNormalised, snap };
    }

    float linearFrom (float start, float end, float v) { return start + (end - start) * v; }
    float linearTo (float start, float end, float v) { return (v - start) / (end - start); }
} // namespace

const juce::NormalisableRange<float> buttonRange = makeRange (0.0f, 1.0f, linearFrom, linearTo, static_cast<Remap> (buttonSnap));
const juce::NormalisableRange<float> spectrumRange = makeRange (20.0f, 20000.0f, static_cast<Remap> (convertSpectrumFullRange), static_cast<Remap> (convertSpectrumNormalized), nullptr);
const juce::NormalisableRange<float> melSpectrumRange = makeRange (20.0f, 20000.0f, static_cast<Remap> (convertSpectrumFullRange_Mel), static_cast<Remap> (convertSpectrumNormalized_Mel), nullptr);

//==============================================================================
const juce::StringArray audioFileExtensions { ".wav", ".aif", ".aiff", ".flac", ".mp3" };
const juce::StringArray imageFileExtensions { ".jpg", ".jpeg", ".png" };
const juce::String makerShortName { "Quenford" };

const juce::String productFullName { QV_PRODUCT_NAME };
const juce::String anonymousEmail { "anonymous@quenford.example" };

juce::String getProductName()
{
    return productFullName.startsWith ("QV ") ? productFullName.substring (3) : productFullName;
}

juce::String reduceToIdentifier (const juce::String& name)
{
    return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

//==============================================================================
juce::String processPresetName;
juce::ValueTree userDataHandle { "userData" };
std::atomic<bool> directHostGestures { true };
juce::Array<PluginWindow*> activePluginWindows;
juce::Array<SettingsWindow*> detachedSettingsWindows;
juce::CriticalSection packLock;
juce::Array<float> sineTable;
juce::Array<float> stepTable;
juce::Array<float> rampTable;
