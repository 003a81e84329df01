#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's look and feel. JUCE deletes every StyleSheet at its shutdown; nothing else owns
// one. The palette is derived from one seed colour (setColourScheme) and stored under the
// program's own colour ids; applyStandardColours copies it onto JUCE's widget colour ids.
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    enum ColourIds
    {
        baseColourId = 10000,
        panelColourId = 10001,
        panelContrastColourId = 10002,
        accentColourId = 10005,
        textColourId = 10006,
        dimTextColourId = 10007,
        translucentTextColourId = 10008,
        textAccentMidColourId = 10009,
        textAccentColourId = 10010,
        panelShadowColourId = 10017,
        midtoneColourId = 10020,
        tintColourId = 10021,
        seedColourId = 10022,
        linkColourId = 10023,
        redColourId = 10024,
        greenColourId = 10025,
        blueColourId = 10026,
        greyColourId = 10027,
        yellowColourId = 10028,
        lightBlueColourId = 10029,
        orangeRedColourId = 10030,
        accentShadeColourId = 10031,
        accentContrastColourId = 10032,
        whiteColourId = 10033,
        shadeColourId = 10034
    };

    // The embedded Poppins pair, shared by every live StyleSheet of the process.
    struct Typefaces
    {
        Typefaces();
        ~Typefaces();

        juce::Typeface::Ptr regular;
        juce::Typeface::Ptr italic;
    };

    // The live pair, made when none is alive. Any thread.
    static std::shared_ptr<Typefaces> getTypefaces();

    StyleSheet();
    ~StyleSheet() override;

    // Derives the palette from the seed, sets the own ids, rebuilds the icons and applies the
    // standard colours.
    void setColourScheme (juce::Colour seed, float saturation, float contrast);

    // Copies the palette (and a few current own ids) onto JUCE's standard colour ids.
    void applyStandardColours();

    // (Re)builds every icon in place from the current palette.
    void buildIcons();

    // Every font is drawn with one of the two embedded faces.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Numbered icons: 0 power, 2 live, 29 mute, ... Unknown indexes give an empty icon.
    static constexpr int numIcons = 83;
    const juce::DrawablePath& getIcon (int index) const;

    // The shape of icon `index` of the default look and feel (made a StyleSheet first).
    static juce::Path getDefaultIconPath (int index);

    float contrast = 0.0f;
    float sat = 0.0f;
    std::shared_ptr<Typefaces> typefaces;
    juce::DrawablePath icons[numIcons];

    juce::Colour seed, base, shade, panel, midtone, panelContrast, accent, text, translucentText,
        textAccentMid, textAccent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};

// Makes a StyleSheet the default look and feel unless the default already is one.
void ensureStyleSheet();
