/*
 * Tests StyleSheet, the look-and-feel that turns a seed colour, saturation and contrast into its
 * own colour ids (10000 upward) and from those into the framework's standard colour ids. It also
 * holds the icon set and a typeface pair shared between looks. setColourScheme rebuilds the
 * palette, the member colours and the palette-coloured icons. applyStandardColours maps the own
 * ids onto framework ids again, so overriding an own id reaches the framework ids only after that
 * call. Most tests get a fresh look from OwnedLook; one runs in a child process because the
 * default look lives until shutdown. ColorShiftingComponent and the list of detached settings
 * windows are covered too.
 */
#include <gtest/gtest.h>

#include "core/ChildTestProcess.h"
#include "core/Constants.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"

#include "support/LookSupport.h"

namespace StyleSheetTestCases
{

using qvtest::OwnedLook;

namespace
{
    // Renders an ARGB value as a fixed 8-digit hex string so that colour mismatches print
    // readably; 0 becomes "0x00000000" rather than "0x0".
    juce::String hex (juce::uint32 argb)
    {
        return "0x" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8);
    }

    // Worked out by expected_colours.py (the framework's HSB steps, independent of the look):
    // seed, sat, contrast, own ids 10000 ... 10034 (unused ones opaque black), framework ids.
    struct SchemeRow
    {
        juce::uint32 seed;
        float sat, contrast;
        // Indexed by id - 10000, so own[5] is id 10005; the 35 entries cover ids 10000 to 10034.
        juce::uint32 own[35];
        // One value per entry of frameworkIds, in the same order; the table test pairs the two
        // arrays by index, so they must stay in step.
        juce::uint32 framework[16];
    };

    // Four schemes: a black seed, the two seeds either side of brightness 0.5 that SchemeFromSeed
    // also uses, the second of them with sat 0.01 and contrast -1, and a saturated seed with sat 2
    // and contrast 1.
    const SchemeRow schemeRows[] = {
        { 0xff000000, 1.0f, 0.0f, { 0xff000000, 0xff332727, 0xffcccccc, 0xff000000, 0xff000000, 0xffb1ab40, 0xffccbebe, 0xffbfb2b2, 0xccccbebe, 0xffbeb47f, 0xffb7af5f, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff241b1b, 0xff000000, 0xff000000, 0xff664f4f, 0xff000000, 0xff000000, 0xffb4afdf, 0xffff0000, 0xff008000, 0xff0000ff, 0xff808080, 0xffffff00, 0xffadd8e6, 0xffff4500, 0xff3a3817, 0xffdbd8a8, 0xffffffff, 0xff000000 }, { 0xff664f4f, 0x66ccbebe, 0xff332827, 0xff332728, 0xffccbebe, 0xffccbebe, 0xff664f4f, 0xff423333, 0xffdad0d0, 0x80cccccc, 0xffcccccc, 0xff6d6464, 0xd9918787, 0xd9483838, 0xffb4afdf, 0x00000000 } },
        { 0xff408080, 1.0f, 0.0f, { 0xff6d8080, 0xff839a9a, 0xff000000, 0xff000000, 0xff000000, 0xffbfa136, 0xff000000, 0xffbfbfbf, 0xcc000000, 0xff5f501b, 0xff8e7828, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff5d6e6e, 0xff000000, 0xff000000, 0xffaecdcd, 0xff608080, 0xff408080, 0xff7777a7, 0xffff0000, 0xff008000, 0xff0000ff, 0xff808080, 0xffffff00, 0xffadd8e6, 0xffff4500, 0xfffff4cc, 0xff564818, 0xffffffff, 0xff788d8d }, { 0xffaecdcd, 0x66000000, 0xff83979a, 0xff839a97, 0xffcccccc, 0xffcccccc, 0xffaecdcd, 0xffaac8c8, 0xff484848, 0x80000000, 0xffaecccc, 0xffa6b6b6, 0xd9000000, 0xd97c9292, 0xff7777a7, 0x00000000 } },
        { 0xff407f7f, 0.01f, -1.0f, { 0xff797f7f, 0xff909898, 0xfff8ffff, 0xff000000, 0xff000000, 0xffbfab40, 0xffedffff, 0xffb2bfbf, 0xccedffff, 0xffd6d59f, 0xffcac070, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff666c6c, 0xff000000, 0xff000000, 0xffc2cccc, 0xff797f7f, 0xff407f7f, 0xffbdc3f3, 0xffff0000, 0xff008000, 0xff0000ff, 0xff808080, 0xffffff00, 0xffadd8e6, 0xffff4500, 0xff3f3919, 0xffe2d8a8, 0xffffffff, 0xff1e2020 }, { 0xffc2cccc, 0x66edffff, 0xff909798, 0xff909897, 0xffbecccc, 0xffbecccc, 0xffc2cccc, 0xffbbc6c6, 0xfff2ffff, 0x80f8ffff, 0xffc2cccc, 0xffafb5b5, 0xd9a9b6b6, 0xd98a9191, 0xffbdc3f3, 0x00000000 } },
        { 0xffc04020, 2.0f, 1.0f, { 0xffc0afab, 0xffccbab6, 0xff0a0909, 0xff000000, 0xff000000, 0xff7f9d40, 0xff0a0a0a, 0xffbfbfbf, 0xcc0a0a0a, 0xff445325, 0xff617732, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff918482, 0xff000000, 0xff000000, 0xffffe9e3, 0xffc09a90, 0xffc04020, 0xff7a7aaa, 0xffff0000, 0xff008000, 0xff0000ff, 0xff808080, 0xffffff00, 0xffadd8e6, 0xffff4500, 0xffddecbd, 0xff39471d, 0xffffffff, 0xffd3c0bc }, { 0xffffe9e3, 0x660a0a0a, 0xffccbdb6, 0xffccb7b6, 0xffcccccc, 0xffcccccc, 0xffffe9e3, 0xffffe8e4, 0xff505050, 0x800a0909, 0xffccbab6, 0xffdacdca, 0xd9070707, 0xd9b6a6a2, 0xff7a7aaa, 0x00000000 } },
    };

    // Sixteen framework colour ids checked by the table test; each position matches the same
    // position in SchemeRow::framework.
    const int frameworkIds[] = {
        juce::ResizableWindow::backgroundColourId, juce::TextEditor::highlightColourId, juce::TreeView::oddItemsColourId,
        juce::TreeView::evenItemsColourId, juce::DirectoryContentsDisplayComponent::textColourId,
        juce::ComboBox::textColourId, juce::ComboBox::arrowColourId, juce::TabbedButtonBar::frontOutlineColourId,
        juce::PopupMenu::headerTextColourId, juce::PopupMenu::highlightedBackgroundColourId, juce::Slider::thumbColourId,
        juce::Slider::rotarySliderFillColourId, juce::Slider::textBoxTextColourId, juce::Slider::textBoxOutlineColourId,
        juce::HyperlinkButton::textColourId, juce::ScrollBar::trackColourId,
    };
} // namespace

TEST (StyleSheet, DefaultSchemeIsDarkSkyBlue)
{
    OwnedLook o;
    auto& s = *o.look;
    // The expected seed is that colour brought down to brightness 0.1, which makes the default
    // scheme a dark one.
    const auto seed = juce::Colour (0xff87ceeb).withBrightness (0.1f);
    EXPECT_EQ (s.findColour (StyleSheet::seedColourId), seed);
    EXPECT_EQ (s.sat, 1.0f);
    EXPECT_EQ (s.contrast, 0.0f);
    // Dark scheme: near-white text over dark panels.
    EXPECT_GT (s.findColour (StyleSheet::textColourId).getBrightness(), 0.75f);
    EXPECT_LT (s.findColour (StyleSheet::panelColourId).getBrightness(), 0.25f);
    // Yellow and light blue keep fixed values whatever the seed; every table row holds the same
    // two values at own[28] and own[29].
    EXPECT_EQ (s.findColour (StyleSheet::yellowColourId), juce::Colour (0xffffff00));
    EXPECT_EQ (s.findColour (StyleSheet::lightBlueColourId), juce::Colour (0xffadd8e6));
    // The shade id mirrors the look's shade member, which setColourScheme sets.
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
    // The thumb is the overridden red at brightness 0.8, so applyStandardColours takes this one
    // from the own id.
    EXPECT_EQ (s.findColour (juce::Slider::thumbColourId), juce::Colours::red.withBrightness (0.8f));
    // The text editor background still equals the member base, not the red override.
    EXPECT_EQ (s.findColour (juce::TextEditor::backgroundColourId), schemeBase);
}

TEST (StyleSheet, IconsAndTypefaces)
{
    OwnedLook a;
    // A spread of valid indices each gives a non-empty path; -1 and numIcons fall outside the
    // range and give an empty one.
    for (const int index : { 0, 2, 29, 54, 72 })
        EXPECT_FALSE (a.look->getIcon (index).getPath().isEmpty()) << index;
    EXPECT_TRUE (a.look->getIcon (-1).getPath().isEmpty());
    // Only when QV_ICON_PNG names a file: icons 0, 2 and 29 are drawn into 80 px cells of a 240 x
    // 80 sheet and written as PNG. Icon x goes into the 60 x 60 box at (x * 80 + 10, 10), so the
    // third is at (170, 10).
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
    // The copy is a DrawablePath; a dynamic_cast to a reference throws std::bad_cast if it is not.
    EXPECT_NE (dynamic_cast<juce::DrawablePath&> (*before).getFill().colour, a.look->accent);

    // Two looks share one pair of faces; every font gets one of them.
    OwnedLook b;
    // typefaces is a shared pointer, and equal pointers show that both looks hold the same pair.
    EXPECT_EQ (a.look->typefaces, b.look->typefaces);
    ASSERT_NE (a.look->typefaces->regular, nullptr);
    ASSERT_NE (a.look->typefaces->italic, nullptr);
    // The family is ignored and bold still maps to the regular face; only an italic-like style
    // word selects the italic face.
    EXPECT_EQ (a.look->getTypefaceForFont (juce::Font ("Courier", "Bold", 12.0f)), a.look->typefaces->regular);
    EXPECT_EQ (a.look->getTypefaceForFont (juce::Font ("Courier", "Bold Italic", 12.0f)), a.look->typefaces->italic);
    EXPECT_EQ (a.look->getTypefaceForFont (juce::Font ("Any", "Oblique", 12.0f)), a.look->typefaces->italic);
}

// The child's side of the test below.
TEST (StyleSheetChild, DISABLED_PairIsRebuiltAfterTheLastLookGoes)
{
    // Skips unless started by runChildTest with the job "pair", so a normal run does not execute
    // its body even apart from the DISABLED_ prefix.
    if (qvtest::childJob() != "pair")
        GTEST_SKIP() << "runs only as a child of the pair test";

    // A weak_ptr watches the pair without keeping it alive, so it expires once the last look
    // holding the pair is gone.
    std::weak_ptr<StyleSheet::Typefaces> first;
    {
        OwnedLook a;
        first = a.look->typefaces;
    }
    // With its only look destroyed the pair has been released, so the next look must build a fresh
    // one.
    EXPECT_TRUE (first.expired());
    OwnedLook b;
    EXPECT_NE (b.look->typefaces, nullptr);
}

// In a process of its own: the default look that a settings window installs (as in the
// product) lives until shutdown and shares the pair, so no earlier test may have made one.
TEST (StyleSheet, PairIsRebuiltAfterTheLastLookGoes)
{
    // Runs the disabled test above by name in a separate process, where no default look exists
    // yet, passing "pair" as its job.
    const int status = qvtest::runChildTest ("StyleSheetChild.DISABLED_PairIsRebuiltAfterTheLastLookGoes", "pair");
    // WIFEXITED and WEXITSTATUS read the POSIX wait status: the child must end normally with exit
    // code 0, which Google Test returns when every test it ran passed.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
}

TEST (StyleSheet, EnsureStyleSheetInstallsOnlyWhenNeeded)
{
    // A plain V4 look is made the default, so the first ensureStyleSheet call has to install a
    // StyleSheet.
    juce::LookAndFeel_V4 plain;
    juce::LookAndFeel::setDefaultLookAndFeel (&plain);
    ensureStyleSheet();
    auto* installed = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (installed, nullptr);
    // A second call with a StyleSheet already the default leaves the same object in place.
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

    // Before any update the shift is 0.01.
    EXPECT_EQ (child.hueShift, 0.01f);
    child.updateShiftedColours();
    // After an update the shift is no smaller than baseHueOffset; its exact value depends on where
    // the child sits.
    EXPECT_GE (child.hueShift, child.baseHueOffset);

    const auto parentPanel = parent.findColour (StyleSheet::panelColourId);
    const auto shifted = child.findColour (StyleSheet::panelColourId);
    // The child's panel colour is the parent's panel passed through shiftColour, which also dims
    // it to about 95 % of the parent's brightness.
    EXPECT_EQ (shifted, child.shiftColour (parentPanel));
    EXPECT_NEAR (shifted.getBrightness(), parentPanel.getBrightness() * 0.95f, 0.01f);

    // A second update starts from the parent again, not from the child's own colours.
    child.updateShiftedColours();
    EXPECT_EQ (child.findColour (StyleSheet::panelColourId), shifted);

    juce::Image image (juce::Image::ARGB, 50, 40, true);
    juce::Graphics g (image);
    // Paints a gradient panel over the child's 50 x 40 bounds into the image.
    fillGradientPanel (g, child);
    EXPECT_GT (image.getPixelAt (25, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() < 255, true); // rounded corner
    // Clears the parent's look so that it no longer points at the look that o owns.
    parent.setLookAndFeel (nullptr);
}

TEST (SettingsWindowList, HideDetachedWindowsHidesEveryListedWindow)
{
    {
        SettingsWindow a, b;
        a.setVisible (true);
        b.setVisible (true);
        // The windows are added by hand; hideDetachedWindows acts on whatever the list holds.
        detachedSettingsWindows.add (&a);
        detachedSettingsWindows.add (&b);
        hideDetachedWindows();
        EXPECT_FALSE (a.isVisible());
        EXPECT_FALSE (b.isVisible());
    }
    // Destroyed windows leave the list.
    EXPECT_TRUE (detachedSettingsWindows.isEmpty());
}

TEST (StyleSheet, SchemeTableGivesEveryOwnIdAndTheStandardColours)
{
    OwnedLook o;
    auto& s = *o.look;
    for (const auto& row : schemeRows)
    {
        // SCOPED_TRACE tags every failure in this iteration with the row's seed, sat and contrast.
        SCOPED_TRACE (("seed " + hex (row.seed) + " sat " + juce::String (row.sat) + " contrast " + juce::String (row.contrast)).toStdString());
        s.setColourScheme (juce::Colour (row.seed), row.sat, row.contrast);
        EXPECT_EQ (s.sat, row.sat);
        EXPECT_EQ (s.contrast, row.contrast);

        // Own ids are 10000 + i; comparing hex strings prints both ARGB values in full on a
        // mismatch.
        for (int i = 0; i < 35; ++i)
            EXPECT_EQ (hex (s.findColour (10000 + i).getARGB()), hex (row.own[i])) << "id " << 10000 + i;
        // Framework ids are read in frameworkIds order, which matches row.framework.
        for (int i = 0; i < (int) std::size (frameworkIds); ++i)
            EXPECT_EQ (hex (s.findColour (frameworkIds[i]).getARGB()), hex (row.framework[i])) << "framework id " << frameworkIds[i];
    }
}

TEST (StyleSheet, CurrentMarkedStandardColoursFollowOverriddenOwnIds)
{
    OwnedLook o;
    auto& s = *o.look;
    s.setColourScheme (juce::Colours::black, 1.0f, 0.0f);

    // Three own ids are overridden after the scheme is built; only applyStandardColours carries
    // them into framework ids.
    s.setColour (StyleSheet::textColourId, juce::Colour (0xff00ff00));
    s.setColour (StyleSheet::midtoneColourId, juce::Colour (0xff123456));
    s.setColour (StyleSheet::linkColourId, juce::Colour (0xff654321));
    s.applyStandardColours();

    // Current: green with brightness 0.8 is 0xff00cc00; darker green is 0xff00b600.
    EXPECT_EQ (hex (s.findColour (juce::ComboBox::textColourId).getARGB()), "0xff00cc00");
    EXPECT_EQ (hex (s.findColour (juce::TabbedButtonBar::tabTextColourId).getARGB()), "0xff00ff00");
    // The slider text box text is the darker green with alpha 0xd9, the same alpha this slot has
    // in every table row.
    EXPECT_EQ (hex (s.findColour (juce::Slider::textBoxTextColourId).getARGB()), "0xd900b600");
    // The combo arrow takes the overridden mid tone unchanged, and the hyperlink text takes the
    // overridden link colour.
    EXPECT_EQ (hex (s.findColour (juce::ComboBox::arrowColourId).getARGB()), "0xff123456");
    EXPECT_EQ (hex (s.findColour (juce::HyperlinkButton::textColourId).getARGB()), "0xff654321");
    // From the palette: the scheme's text and mid tone (black row).
    EXPECT_EQ (hex (s.findColour (juce::TextEditor::textColourId).getARGB()), "0xffccbebe");
    EXPECT_EQ (hex (s.findColour (juce::ResizableWindow::backgroundColourId).getARGB()), "0xff664f4f");
}

TEST (StyleSheet, StyleNamesPickTheFaceByWholeWords)
{
    OwnedLook o;
    const auto regular = o.look->typefaces->regular;
    const auto italic = o.look->typefaces->italic;

    // Each case pairs a family and a style with the face that getTypefaceForFont should return.
    const struct
    {
        const char* family;
        const char* style;
        bool italic;
    } cases[] = {
        { "Courier", "Bold", false },         { "Courier", "Bold Italic", true },  { "Any", "Oblique", true },
        { "Any", "italic", true },            { "Any", "SemiItalic", false },      { "Any", "Italicised", false },
        { "Monospace", "Regular", false },    { "Poppins", "SemiBold", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (o.look->getTypefaceForFont (juce::Font (c.family, c.style, 12.0f)), c.italic ? italic : regular)
            << c.family << " / " << c.style;
}

TEST (StyleSheet, LabelInAMonospacedFamilyPaintsLikeTheDefaultSans)
{
    OwnedLook o (true);
    const auto paintLabel = [] (const juce::Font& font) {
        // A fresh label for each font, painted through qvtest::paintToImage, so that only the font
        // differs between the images.
        juce::Label label ({}, "Gain 12 dB");
        label.setFont (font);
        label.setBounds (0, 0, 160, 30);
        return qvtest::paintToImage (label);
    };

    const auto sans = paintLabel (juce::Font (18.0f));
    const auto mono = paintLabel (juce::Font (juce::Font::getDefaultMonospacedFontName(), 18.0f, juce::Font::plain));
    const auto serif = paintLabel (juce::Font (juce::Font::getDefaultSerifFontName(), 18.0f, juce::Font::bold));
    EXPECT_TRUE (qvtest::anyPixelPainted (sans));
    // The pixels match the default sans, so the monospaced family is drawn with the look's regular
    // face.
    EXPECT_TRUE (qvtest::samePixels (sans, mono));
    EXPECT_TRUE (qvtest::samePixels (sans, serif)); // bold is the same SemiBold face
    qvtest::writeSnapshot (mono, "label-monospaced");
}

TEST (StyleSheet, EightyThreeIconsInTwoArrays)
{
    OwnedLook o;
    auto& s = *o.look;
    // Every index below numIcons has a path with non-empty bounds.
    for (int i = 0; i < StyleSheet::numIcons; ++i)
        EXPECT_FALSE (s.getIcon (i).getPath().getBounds().isEmpty()) << "icon " << i;
    EXPECT_EQ (StyleSheet::numIcons, 83);
    // getIcon returns references into storage. Indices 0 to 18 live in icons and 19 to 82 in
    // moreIcons at index - 19, so 82 - 19 = 63; that makes 19 + 64 = 83 icons.
    EXPECT_EQ (&s.getIcon (18), &s.icons[18]);
    EXPECT_EQ (&s.getIcon (19), &s.moreIcons[0]);
    EXPECT_EQ (&s.getIcon (82), &s.moreIcons[63]);
    // 83 is one past the end and yields an empty path.
    EXPECT_TRUE (s.getIcon (83).getPath().isEmpty());
}

TEST (StyleSheet, IconsKeepTheirColourKindAcrossSchemes)
{
    OwnedLook o;
    auto& s = *o.look;
    s.setColourScheme (juce::Colours::black, 1.0f, 0.0f);

    struct Snapshot
    {
        juce::Path path;
        juce::FillType fill, stroke;
    };
    std::vector<Snapshot> before;
    // Records every icon under the black scheme, for comparison after switching to the 0xff408080
    // seed.
    for (int i = 0; i < StyleSheet::numIcons; ++i)
        before.push_back ({ s.getIcon (i).getPath(), s.getIcon (i).getFill(), s.getIcon (i).getStrokeFill() });

    // A copy of the plus sign keeps the accent of the scheme it was taken under (black row).
    std::unique_ptr<juce::Drawable> plus (s.getIcon (54).createCopy());

    s.setColourScheme (juce::Colour (0xff408080), 1.0f, 0.0f);

    // These indices keep their fill and stroke across schemes, so they are not drawn in palette
    // colours.
    for (const int fixed : { 38, 39, 40, 59, 60, 70, 71, 72 })
    {
        EXPECT_TRUE (s.getIcon (fixed).getFill() == before[(size_t) fixed].fill) << "icon " << fixed;
        EXPECT_TRUE (s.getIcon (fixed).getStrokeFill() == before[(size_t) fixed].stroke) << "icon " << fixed;
    }
    EXPECT_TRUE (s.getIcon (59).getPath() == before[59].path); // the "$" glyph

    // These palette-coloured icons change fill; icon 54's new fill equals own[5] of the 0xff408080
    // table row.
    for (const int palette : { 0, 2, 29, 37, 54 })
        EXPECT_FALSE (s.getIcon (palette).getFill() == before[(size_t) palette].fill) << "icon " << palette;
    EXPECT_EQ (hex (s.getIcon (54).getFill().colour.getARGB()), "0xffbfa136"); // light row's accent

    // The noise icon draws new values at every rebuild.
    EXPECT_FALSE (s.getIcon (69).getPath() == before[69].path);

    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        // The copy still draws the black row's accent (own[5] of that row) at its centre, and
        // nothing at (2, 2).
        plus->draw (g, 1.0f);
    }
    EXPECT_TRUE (qvtest::pixelNear (image, 10, 10, 0xffb1ab40));
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
}

TEST (StyleSheet, IconSheetSnapshots)
{
    OwnedLook o (true);
    // Two schemes, each drawn to its own sheet and written under its name suffix.
    for (const auto& scheme : { std::make_pair (juce::Colour (0xff87ceeb).withBrightness (0.1f), "dark"),
                                std::make_pair (juce::Colour (0xffe0d0a0), "light") })
    {
        o.look->setColourScheme (scheme.first, 1.0f, 0.0f);
        // 11 columns by 8 rows of 56 x 64 cells give 88 slots for the 83 icons.
        juce::Image sheet (juce::Image::ARGB, 11 * 56, 8 * 64, true);
        {
            juce::Graphics g (sheet);
            g.fillAll (o.look->findColour (StyleSheet::panelColourId));
            g.setFont (10.0f);
            for (int i = 0; i < StyleSheet::numIcons; ++i)
            {
                // Icon i goes to column i % 11 and row i / 11, so icon 82 lands at column 5, row
                // 7, in a cell starting at (280, 448).
                auto cell = juce::Rectangle<float> ((float) (i % 11) * 56.0f, (float) (i / 11) * 64.0f, 56.0f, 64.0f);
                // The icon fits in the cell less 10 px on each side and 10 more at the bottom,
                // which leaves room for the 14 px index label.
                o.look->getIcon (i).drawWithin (g, cell.reduced (10.0f).withTrimmedBottom (10.0f), juce::RectanglePlacement::centred, 1.0f);
                g.setColour (o.look->findColour (StyleSheet::translucentTextColourId));
                g.drawText (juce::String (i), cell.removeFromBottom (14.0f), juce::Justification::centred);
            }
        }
        EXPECT_TRUE (qvtest::anyPixelPainted (sheet));
        qvtest::writeSnapshot (sheet, juce::String ("icons-") + scheme.second);
    }
}

} // namespace StyleSheetTestCases
