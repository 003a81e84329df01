#include <gtest/gtest.h>

#include "core/Constants.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
    // Looks are normally deleted by JUCE at shutdown; tests own theirs.
    struct OwnedLook
    {
        OwnedLook() : look (new StyleSheet()) {}
        ~OwnedLook()
        {
            if (&juce::LookAndFeel::getDefaultLookAndFeel() == look)
                juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            delete look;
        }
        StyleSheet* look;
    };
} // namespace

TEST (StyleSheet, DefaultSchemeIsDarkSkyBlue)
{
    OwnedLook o;
    auto& s = *o.look;
    const auto seed = juce::Colour (0xff87ceeb).withBrightness (0.1f);
    EXPECT_EQ (s.findColour (StyleSheet::seedColourId), seed);
    EXPECT_EQ (s.sat, 1.0f);
    EXPECT_EQ (s.contrast, 0.0f);
    // Dark scheme: near-white text over dark panels.
    EXPECT_GT (s.findColour (StyleSheet::textColourId).getBrightness(), 0.75f);
    EXPECT_LT (s.findColour (StyleSheet::panelColourId).getBrightness(), 0.25f);
    EXPECT_EQ (s.findColour (StyleSheet::yellowColourId), juce::Colour (0xffffff00));
    EXPECT_EQ (s.findColour (StyleSheet::lightBlueColourId), juce::Colour (0xffadd8e6));
    EXPECT_EQ (s.findColour (StyleSheet::shadeColourId), s.shade);
}

TEST (StyleSheet, SchemeFromSeed)
{
    OwnedLook o;
    auto& s = *o.look;

    // Black seed: B = 0.1, dark: base 0, panel 0.2, midtone 0.4, text 0.8 with saturation 0.07.
    s.setColourScheme (juce::Colours::black, 1.0f, 0.0f);
    EXPECT_NEAR (s.findColour (StyleSheet::baseColourId).getBrightness(), 0.0f, 0.005f);
    EXPECT_NEAR (s.findColour (StyleSheet::panelColourId).getBrightness(), 0.2f, 0.005f);
    EXPECT_NEAR (s.findColour (StyleSheet::midtoneColourId).getBrightness(), 0.4f, 0.005f);
    EXPECT_NEAR (s.findColour (StyleSheet::textColourId).getBrightness(), 0.8f, 0.005f);

    // Brightness 0.5 is a light scheme (dark text), just below is a dark one.
    // (0x80 / 255 is just above a half, 0x7f just below.)
    s.setColourScheme (juce::Colour (0xff408080), 1.0f, 0.0f);
    EXPECT_LT (s.findColour (StyleSheet::textColourId).getBrightness(), 0.1f);
    s.setColourScheme (juce::Colour (0xff407f7f), 1.0f, 0.0f);
    EXPECT_GT (s.findColour (StyleSheet::textColourId).getBrightness(), 0.7f);

    // Overriding an own id and re-applying: the slider thumb follows, the text editor does not.
    const auto schemeBase = s.base;
    s.setColour (StyleSheet::baseColourId, juce::Colours::red);
    s.applyStandardColours();
    EXPECT_EQ (s.findColour (juce::Slider::thumbColourId), juce::Colours::red.withBrightness (0.8f));
    EXPECT_EQ (s.findColour (juce::TextEditor::backgroundColourId), schemeBase);
}

TEST (StyleSheet, IconsAndTypefaces)
{
    OwnedLook a;
    for (const int index : { 0, 2, 29, 54, 72 })
        EXPECT_FALSE (a.look->getIcon (index).getPath().isEmpty()) << index;
    EXPECT_TRUE (a.look->getIcon (-1).getPath().isEmpty());
    if (auto* out = std::getenv ("QV_ICON_PNG"))
    {
        juce::Image sheet (juce::Image::ARGB, 240, 80, true);
        juce::Graphics g (sheet);
        g.fillAll (a.look->findColour (StyleSheet::panelColourId));
        int x = 0;
        for (const int index : { 0, 2, 29 })
            a.look->getIcon (index).drawWithin (g, juce::Rectangle<float> ((float) x++ * 80.0f + 10.0f, 10.0f, 60.0f, 60.0f), juce::RectanglePlacement::centred, 1.0f);
        juce::FileOutputStream os { juce::File (out) };
        juce::PNGImageFormat().writeImageToStream (sheet, os);
    }
    EXPECT_TRUE (a.look->getIcon (StyleSheet::numIcons).getPath().isEmpty());

    // Palette-coloured icons follow the scheme; copies taken earlier keep the old colour.
    std::unique_ptr<juce::Drawable> before (a.look->getIcon (54).createCopy());
    a.look->setColourScheme (juce::Colour (0xff20c040), 1.0f, 1.0f);
    EXPECT_EQ (a.look->getIcon (54).getFill().colour, a.look->accent);
    EXPECT_NE (dynamic_cast<juce::DrawablePath&> (*before).getFill().colour, a.look->accent);

    // Two looks share one pair of faces; every font gets one of them.
    OwnedLook b;
    EXPECT_EQ (a.look->typefaces, b.look->typefaces);
    ASSERT_NE (a.look->typefaces->regular, nullptr);
    ASSERT_NE (a.look->typefaces->italic, nullptr);
    EXPECT_EQ (a.look->getTypefaceForFont (juce::Font ("Courier", "Bold", 12.0f)), a.look->typefaces->regular);
    EXPECT_EQ (a.look->getTypefaceForFont (juce::Font ("Courier", "Bold Italic", 12.0f)), a.look->typefaces->italic);
    EXPECT_EQ (a.look->getTypefaceForFont (juce::Font ("Any", "Oblique", 12.0f)), a.look->typefaces->italic);
}

TEST (StyleSheet, PairIsRebuiltAfterTheLastLookGoes)
{
    std::weak_ptr<StyleSheet::Typefaces> first;
    {
        OwnedLook a;
        first = a.look->typefaces;
    }
    EXPECT_TRUE (first.expired());
    OwnedLook b;
    EXPECT_NE (b.look->typefaces, nullptr);
}

TEST (StyleSheet, EnsureStyleSheetInstallsOnlyWhenNeeded)
{
    juce::LookAndFeel_V4 plain;
    juce::LookAndFeel::setDefaultLookAndFeel (&plain);
    ensureStyleSheet();
    auto* installed = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (installed, nullptr);
    ensureStyleSheet();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed);
    // Left to JUCE's shutdown list, as in the program.
}

TEST (ColorShifting, ShiftsParentColoursAndPaintsPanels)
{
    OwnedLook o;
    juce::Component parent;
    parent.setLookAndFeel (o.look);
    ColorShiftingComponent child;
    parent.setBounds (0, 0, 200, 100);
    parent.addAndMakeVisible (child);
    child.setBounds (10, 10, 50, 40);

    EXPECT_EQ (child.hueShift, 0.01f);
    child.updateShiftedColours();
    EXPECT_GE (child.hueShift, child.baseHueOffset);

    const auto parentPanel = parent.findColour (StyleSheet::panelColourId);
    const auto shifted = child.findColour (StyleSheet::panelColourId);
    EXPECT_EQ (shifted, child.shiftColour (parentPanel));
    EXPECT_NEAR (shifted.getBrightness(), parentPanel.getBrightness() * 0.95f, 0.01f);

    // A second update starts from the parent again, not from the child's own colours.
    child.updateShiftedColours();
    EXPECT_EQ (child.findColour (StyleSheet::panelColourId), shifted);

    juce::Image image (juce::Image::ARGB, 50, 40, true);
    juce::Graphics g (image);
    fillGradientPanel (g, child);
    EXPECT_GT (image.getPixelAt (25, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() < 255, true); // rounded corner
    parent.setLookAndFeel (nullptr);
}

TEST (SettingsWindowList, HideDetachedWindowsHidesEveryListedWindow)
{
    {
        SettingsWindow a, b;
        a.setVisible (true);
        b.setVisible (true);
        detachedSettingsWindows.add (&a);
        detachedSettingsWindows.add (&b);
        hideDetachedWindows();
        EXPECT_FALSE (a.isVisible());
        EXPECT_FALSE (b.isVisible());
    }
    // Destroyed windows leave the list.
    EXPECT_TRUE (detachedSettingsWindows.isEmpty());
}
