/*
 * Converts between frequency in Hz and a 0...1 position on logarithmic and mel scales, snaps
 * button values, and shortens the product name and reduces names to identifier characters.
 */
#include "core/Constants.h"

#include <cmath>

float convertSpectrumNormalized (float hz)
{
    // Hz is first made linear over 20...20000 and then mapped to a log position. 20 Hz gives
    // log10(0), which the clamp below turns into 0. 20000 Hz gives (log10(10000) - 1) / 3 = 1.
    const float v = juce::jlimit (0.0f, 1.0f, (hz - 20.0f) / 19980.0f);
    const double x = (std::log10 ((double) v * 20000.0 * 0.5) - 1.0) / 3.0;
    return (float) juce::jlimit (0.0, 1.0, x);
}

float convertSpectrumFullRange (float pos)
{
    const float q = juce::jlimit (0.0f, 1.0f, pos);
    // Position 1 gives 10^4, which doubles to the full 20000 Hz. Position 0 gives 10, which gives
    // about 39.98 Hz rather than 20.
    const float y = std::pow (10.0f, (float) ((double) q * 3.0 + 1.0));
    const double c = juce::jlimit (0.0, 1.0, 2.0 * (double) y / 20000.0);
    return (float) (c * 19980.0 + 20.0);
}

float convertSpectrumNormalized_Mel (float hz)
{
    // The offset and scale are the mel values of 20 Hz (about 31.75) and of the 20...20000 Hz
    // span, so 20 Hz maps to 0 and 20000 Hz maps to 1.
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

// The three-argument forms match NormalisableRange's callback signature and ignore the range
// bounds.
float convertSpectrumNormalized (float, float, float hz) { return convertSpectrumNormalized (hz); }
float convertSpectrumFullRange (float, float, float pos) { return convertSpectrumFullRange (pos); }
float convertSpectrumNormalized_Mel (float, float, float hz) { return convertSpectrumNormalized_Mel (hz); }
float convertSpectrumFullRange_Mel (float, float, float pos) { return convertSpectrumFullRange_Mel (pos); }
float buttonSnap (float, float, float value) { return buttonSnap (value); }

juce::String getProductName()
{
    return productFullName.startsWith ("QV ") ? productFullName.substring (3) : productFullName;
}

juce::String reduceToIdentifier (const juce::String& name)
{
    return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}
