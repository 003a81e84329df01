#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's look and feel. JUCE deletes every StyleSheet at its shutdown; nothing else owns
// one. The palette is derived from one seed colour (setColourScheme) and stored under the
// program's own colour ids; applyStandardColours copies it onto JUCE's widget colour ids.
// Message thread, apart from getTypefaces.
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    // The program's own colour ids; views read them with Component::findColour. Ids not
    // listed (10003, 10004, 10011-10016, 10018, 10019) are never set and read opaque black.
    enum ColourIds
    {
        baseColourId = 10000,            // darkest fill
        panelColourId = 10001,           // panel background
        panelContrastColourId = 10002,   // high-contrast counterpart of the panel (outlines)
        accentColourId = 10005,          // curves, markers, highlighted text (always near gold)
        textColourId = 10006,            // text and icons
        dimTextColourId = 10007,         // text at brightness 0.75
        translucentTextColourId = 10008, // text at alpha 0xCC
        textAccentMidColourId = 10009,   // text mixed half toward the accent
        textAccentColourId = 10010,      // text mixed 3/4 toward the accent
        panelShadowColourId = 10017,     // panel, darker
        midtoneColourId = 10020,         // slider bodies, frames, bevels
        tintColourId = 10021,            // icon strokes and meters; brightness >= 0.5 means a light scheme
        seedColourId = 10022,            // the scheme's seed (saved by the editor)
        linkColourId = 10023,            // hyperlinks
        redColourId = 10024,
        greenColourId = 10025,
        blueColourId = 10026,
        greyColourId = 10027,
        yellowColourId = 10028,
        lightBlueColourId = 10029,
        orangeRedColourId = 10030,
        accentShadeColourId = 10031,     // accent re-toned for the scheme
        accentContrastColourId = 10032,  // accent mixed toward black (light) or white (dark)
        whiteColourId = 10033,
        shadeColourId = 10034            // background of combo boxes, graphs, plain sliders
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

    // Numbered icons 0 ... 82 (0 power, 2 live, 29 mute, 37 window, 54 plus, 59 "$", 72 gear, ...).
    // Users draw copies (Drawable::createCopy); a copy does not follow later scheme changes.
    // Unknown indexes give an empty icon. Message thread.
    static constexpr int numIcons = 83;
    const juce::DrawablePath& getIcon (int index) const;

    // The shape of icon `index` of the default look and feel (made a StyleSheet first).
    static juce::Path getDefaultIconPath (int index);

    //==============================================================================
    // Control painters shared with the program's own controls; each paints over the
    // component's whole local bounds. Message thread.

    // The body of a button-like control (nothing below 10 x 10). The component properties
    // "alwaysOn" (present: lit) and "square" (true: square corners) steer it.
    static void paintControlBackground (juce::Graphics&, juce::Component&, bool isHighlighted, bool isDown, bool isOn);
    // The up and down triangles of a combo box, in the right-hand square.
    static void paintUpDownArrows (juce::Graphics&, juce::Component&);
    // The translucent highlight band along the top and left edges of a combo box or row.
    static void paintHighlight (juce::Graphics&, juce::Component&);

    // The first character upper-cased, the rest kept.
    static juce::String capitaliseFirst (const juce::String& text);

    //==============================================================================
    // The framework's widgets in the program's style (message thread).
    int getDefaultScrollbarWidth() override { return 10; }
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId,
                                int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

    float contrast = 0.0f;
    float sat = 0.0f;
    std::shared_ptr<Typefaces> typefaces;
    // The icon table is two arrays: index 19 is moreIcons[0]. Use getIcon.
    juce::DrawablePath icons[19];
    juce::DrawablePath moreIcons[numIcons - 19];

    juce::Colour seed, base, shade, panel, midtone, panelContrast, accent, text, translucentText,
        textAccentMid, textAccent;

private:
    juce::DrawablePath& iconAt (int index);
    juce::Random noiseRandom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};

// Makes a StyleSheet the default look and feel unless the default already is one.
void ensureStyleSheet();
