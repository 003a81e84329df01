#include "ui/toolkit/StyleSheet.h"

#include "QVFonts.h"

namespace
{
    struct TypefaceHolder
    {
        juce::SpinLock lock;
        std::weak_ptr<StyleSheet::Typefaces> current;
    };

    TypefaceHolder& getTypefaceHolder()
    {
        static TypefaceHolder holder;
        return holder;
    }

    const juce::Colour transparent { 0x00000000 };
} // namespace

//==============================================================================
StyleSheet::Typefaces::Typefaces()
    : regular (juce::Typeface::createSystemTypefaceFor (QVFonts::Poppins_600SemiBold_ttf, (size_t) QVFonts::Poppins_600SemiBold_ttfSize))
    , italic (juce::Typeface::createSystemTypefaceFor (QVFonts::Poppins_600SemiBold_Italic_ttf, (size_t) QVFonts::Poppins_600SemiBold_Italic_ttfSize))
{
}

StyleSheet::Typefaces::~Typefaces()
{
    italic = nullptr;
    regular = nullptr;
}

std::shared_ptr<StyleSheet::Typefaces> StyleSheet::getTypefaces()
{
    auto& holder = getTypefaceHolder();
    const juce::SpinLock::ScopedLockType sl (holder.lock);

    if (auto live = holder.current.lock())
        return live;

    auto made = std::make_shared<Typefaces>();
    holder.current = made;
    return made;
}

//==============================================================================
StyleSheet::StyleSheet()
    : typefaces (getTypefaces())
{
    setColourScheme (juce::Colour (0xff87ceeb).withBrightness (0.1f), 1.0f, 0.0f);
    buildIcons();
    setDefaultSansSerifTypeface (typefaces->regular);
}

// JUCE's default look is held weakly, so a deleted look simply stops being the default.
StyleSheet::~StyleSheet() = default;

juce::Typeface::Ptr StyleSheet::getTypefaceForFont (const juce::Font& font)
{
    return font.isItalic() ? typefaces->italic : typefaces->regular;
}

const juce::DrawablePath& StyleSheet::getIcon (int index) const
{
    static const juce::DrawablePath empty;
    return juce::isPositiveAndBelow (index, numIcons) ? icons[index] : empty;
}

//==============================================================================
void StyleSheet::setColourScheme (juce::Colour seedColour, float saturation, float newContrast)
{
    sat = saturation;
    contrast = newContrast;

    const bool light = seedColour.getBrightness() >= 0.5f;
    const float B = juce::jlimit (0.1f, 0.7f, seedColour.getBrightness());

    seed = seedColour;
    setColour (seedColourId, seed);

    const float S = juce::jlimit (0.05f, 0.25f, saturation);
    setColour (tintColourId, seed.withSaturation (S));

    const float L = juce::jmin (0.25f - 0.2f * B, S);
    base = seed.withSaturation (L);
    shade = base.withBrightness (juce::jmin (base.getBrightness() * (light ? 1.1f : 0.25f), 1.0f));
    panel = seed.withBrightness (B + 0.1f).withSaturation (L);
    midtone = seed.withBrightness (B + 0.3f).withSaturation (L);

    const float V = light ? juce::jlimit (0.0f, 0.5f, B - 0.66f) : juce::jlimit (0.7f, 1.0f, B + 0.7f);
    const auto T = seed.withBrightness (V);
    panelContrast = T.withSaturation (juce::jmin (1.1f * L * T.getSaturation(), 1.0f));
    text = T.withSaturation (light ? 0.05f : 0.07f);
    translucentText = text.withAlpha ((juce::uint8) 0xCC);

    const float A = juce::jlimit (0.0f, 1.0f, L + newContrast);
    accent = midtone.withRotatedHue (0.5f).withSaturation (A).withBrightness (0.5f).interpolatedWith (juce::Colour (0xffffd700), 0.5f);
    textAccentMid = text.interpolatedWith (accent, 0.5f);
    textAccent = text.interpolatedWith (accent, 0.75f);

    setColour (baseColourId, base);
    setColour (panelColourId, panel);
    setColour (midtoneColourId, midtone);
    setColour (panelContrastColourId, panelContrast);
    setColour (accentColourId, accent);
    setColour (textColourId, text);
    setColour (dimTextColourId, text.withBrightness (0.75f));
    setColour (translucentTextColourId, translucentText);
    setColour (textAccentMidColourId, textAccentMid);
    setColour (textAccentColourId, textAccent);
    setColour (whiteColourId, juce::Colour (0xffffffff));
    setColour (linkColourId, juce::Colour (0xffaaaaee).interpolatedWith (text, 0.3f));
    setColour (shadeColourId, shade);
    setColour (redColourId, juce::Colour (0xffff0000));
    setColour (orangeRedColourId, juce::Colour (0xffff4500));
    setColour (greenColourId, juce::Colour (0xff008000));
    setColour (blueColourId, juce::Colour (0xff0000ff));
    setColour (greyColourId, juce::Colour (0xff808080));
    setColour (yellowColourId, juce::Colour (0xffffff00));
    setColour (lightBlueColourId, juce::Colour (0xffadd8e6));

    const auto currentAccent = findColour (accentColourId);
    if (light)
        setColour (accentShadeColourId, currentAccent.withBrightness (juce::jmin (currentAccent.getBrightness() * 1.5f, 1.0f)).withSaturation (0.2f));
    else
        setColour (accentShadeColourId, currentAccent.withBrightness (juce::jmin (currentAccent.getBrightness() * 0.33f, 1.0f)).withSaturation (0.6f));

    setColour (accentContrastColourId, currentAccent.interpolatedWith (juce::Colour (light ? 0xff000000 : 0xffffffff), 0.55f));
    setColour (panelShadowColourId, panel.darker());

    buildIcons();
    applyStandardColours();
}

void StyleSheet::applyStandardColours()
{
    using namespace juce;

    const auto current = [this] (int id) { return findColour (id); };
    const auto alpha = [] (Colour c, int a) { return c.withAlpha ((uint8) a); };

    setColour (FileSearchPathListComponent::backgroundColourId, midtone);
    setColour (ResizableWindow::backgroundColourId, midtone);
    setColour (DocumentWindow::textColourId, text);
    setColour (AlertWindow::backgroundColourId, base);
    setColour (AlertWindow::textColourId, text);
    setColour (AlertWindow::outlineColourId, midtone);
    setColour (ProgressBar::backgroundColourId, base);
    setColour (CaretComponent::caretColourId, text);
    setColour (TextEditor::backgroundColourId, base);
    setColour (TextEditor::textColourId, text);
    setColour (TextEditor::highlightColourId, alpha (text, 0x66));
    setColour (TextEditor::highlightedTextColourId, text);
    setColour (TextEditor::outlineColourId, midtone);
    setColour (TextEditor::focusedOutlineColourId, panelContrast);
    setColour (ListBox::backgroundColourId, shade);
    setColour (ListBox::outlineColourId, panelContrast);
    setColour (ListBox::textColourId, text);
    setColour (FileChooserDialogBox::titleTextColourId, text);
    setColour (TreeView::backgroundColourId, panel);
    setColour (TreeView::oddItemsColourId, panel.withRotatedHue (0.02f));
    setColour (TreeView::evenItemsColourId, panel.withRotatedHue (-0.02f));
    setColour (TreeView::selectedItemBackgroundColourId, midtone);
    setColour (DirectoryContentsDisplayComponent::highlightColourId, panel);
    setColour (DirectoryContentsDisplayComponent::textColourId, text.withBrightness (0.8f));
    setColour (ScrollBar::backgroundColourId, transparent);
    setColour (ScrollBar::thumbColourId, midtone);
    setColour (ScrollBar::trackColourId, transparent);
    setColour (ComboBox::backgroundColourId, shade);
    setColour (ComboBox::textColourId, current (textColourId).withBrightness (0.8f));
    setColour (ComboBox::outlineColourId, panelContrast);
    setColour (ComboBox::buttonColourId, panelContrast);
    setColour (ComboBox::arrowColourId, current (midtoneColourId));
    setColour (TabbedButtonBar::tabOutlineColourId, panel);
    setColour (TabbedButtonBar::tabTextColourId, current (textColourId));
    setColour (TabbedButtonBar::frontOutlineColourId, panel.withMultipliedBrightness (1.3f));
    setColour (TabbedButtonBar::frontTextColourId, current (accentColourId));
    setColour (TabbedComponent::backgroundColourId, transparent);
    setColour (TabbedComponent::outlineColourId, transparent);
    setColour (Label::backgroundColourId, base);
    setColour (Label::textColourId, text);
    setColour (Label::outlineColourId, transparent);
    setColour (PopupMenu::backgroundColourId, transparent);
    setColour (PopupMenu::textColourId, text);
    setColour (PopupMenu::headerTextColourId, text.brighter());
    setColour (PopupMenu::highlightedBackgroundColourId, alpha (panelContrast, 0x80));
    setColour (PopupMenu::highlightedTextColourId, text.brighter());
    setColour (Slider::thumbColourId, current (baseColourId).withBrightness (0.8f));
    setColour (Slider::trackColourId, current (baseColourId).withBrightness (0.66f));
    setColour (Slider::rotarySliderFillColourId, panel.brighter());
    setColour (Slider::rotarySliderOutlineColourId, panel.brighter());
    setColour (Slider::textBoxTextColourId, alpha (current (textColourId).darker(), 0xD9));
    setColour (Slider::textBoxBackgroundColourId, alpha (current (baseColourId).darker(), 0xD9));
    setColour (Slider::textBoxHighlightColourId, alpha (current (textColourId).darker(), 0xD9));
    setColour (Slider::textBoxOutlineColourId, alpha (current (midtoneColourId).darker(), 0xD9));
    setColour (TextButton::buttonColourId, alpha (midtone, 0x54));
    setColour (TextButton::buttonOnColourId, alpha (midtone, 0xA8));
    setColour (TextButton::textColourOffId, text);
    setColour (TextButton::textColourOnId, text);
    // The keyboard ids of juce_audio_utils, which this program does not compile.
    enum KeyboardIds
    {
        whiteNoteColourId = 0x1005000,
        blackNoteColourId = 0x1005001,
        keySeparatorLineColourId = 0x1005002,
        mouseOverKeyOverlayColourId = 0x1005003,
        keyDownOverlayColourId = 0x1005004,
        keyShadowColourId = 0x1005006,
        upDownButtonBackgroundColourId = 0x1004000,
        upDownButtonArrowColourId = 0x1004001
    };

    setColour (whiteNoteColourId, midtone.withBrightness (0.75f));
    setColour (blackNoteColourId, midtone.withBrightness (0.1f));
    setColour (keySeparatorLineColourId, alpha (shade, 0x80));
    setColour (mouseOverKeyOverlayColourId, alpha (accent, 0xA8));
    setColour (keyDownOverlayColourId, accent);
    setColour (keyShadowColourId, alpha (shade, 0x80));
    setColour (upDownButtonBackgroundColourId, panel);
    setColour (upDownButtonArrowColourId, text);
    setColour (TooltipWindow::backgroundColourId, base);
    setColour (TooltipWindow::textColourId, text);
    setColour (TooltipWindow::outlineColourId, text);
    setColour (HyperlinkButton::textColourId, current (linkColourId));
}

//==============================================================================
namespace
{
    void setIcon (juce::DrawablePath& icon, const juce::Path& path, juce::FillType fill, juce::FillType stroke, float thickness)
    {
        icon.setStrokeThickness (thickness);
        icon.setFill (fill);
        icon.setStrokeFill (stroke);
        icon.setPath (path);
    }

    // Empty sub-paths that pin a path's bounds to its icon box.
    void pinBox (juce::Path& p, float w, float h)
    {
        p.startNewSubPath (0.0f, 0.0f);
        p.startNewSubPath (w, h);
    }

    void addLine (juce::Path& p, float x1, float y1, float x2, float y2, float thickness)
    {
        p.addLineSegment ({ x1, y1, x2, y2 }, thickness);
    }
} // namespace

void StyleSheet::buildIcons()
{
    using juce::Colour;
    using juce::Path;
    constexpr float pi = juce::MathConstants<float>::pi;

    Path p;

    // 0: power switch: an open ring with a bar through the gap.
    p.clear();
    p.addCentredArc (10.0f, 11.0f, 8.0f, 8.0f, 0.0f, 0.2f * pi, 1.8f * pi, true);
    {
        Path ring;
        juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (ring, p);
        p = ring;
    }
    addLine (p, 10.0f, 0.0f, 10.0f, 10.0f, 2.5f);
    pinBox (p, 20.0f, 20.0f);
    setIcon (icons[0], p, text, transparent, 0.0f);

    // 1: play triangle.
    p.clear();
    p.addTriangle (3.0f, 0.0f, 3.0f, 20.0f, 19.0f, 10.0f);
    setIcon (icons[1], p, text, transparent, 0.0f);

    // 2: live: a dot with two pairs of radiating arcs.
    p.clear();
    p.addEllipse (7.5f, 7.5f, 5.0f, 5.0f);
    for (const float r : { 5.5f, 9.0f })
    {
        Path arcs;
        arcs.addCentredArc (10.0f, 10.0f, r, r, 0.0f, 0.3f * pi, 0.7f * pi, true);
        arcs.addCentredArc (10.0f, 10.0f, r, r, 0.0f, 1.3f * pi, 1.7f * pi, true);
        Path stroked;
        juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, arcs);
        p.addPath (stroked);
    }
    pinBox (p, 20.0f, 20.0f);
    setIcon (icons[2], p, text, transparent, 0.0f);

    // 29: mute: a speaker with a cross.
    p.clear();
    p.addRectangle (0.0f, 7.0f, 4.0f, 6.0f);
    p.startNewSubPath (4.0f, 7.0f);
    p.lineTo (10.0f, 2.0f);
    p.lineTo (10.0f, 18.0f);
    p.lineTo (4.0f, 13.0f);
    p.closeSubPath();
    addLine (p, 13.0f, 7.0f, 19.0f, 13.0f, 1.5f);
    addLine (p, 13.0f, 13.0f, 19.0f, 7.0f, 1.5f);
    pinBox (p, 20.0f, 20.0f);
    setIcon (icons[29], p, text, transparent, 0.0f);

    // 37: window frame.
    p.clear();
    p.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    p.addRectangle (5.0f, 5.0f, 10.0f, 10.0f);
    p.setUsingNonZeroWinding (false);
    setIcon (icons[37], p, text, transparent, 1.0f);

    // 40: menu lines.
    p.clear();
    for (const float y : { 0.0f, 10.0f, 20.0f })
        addLine (p, 0.0f, y, 25.0f, y, 4.0f);
    setIcon (icons[40], p, Colour (0xffadd8e6), transparent, 1.5f);

    // 54: plus sign.
    p.clear();
    addLine (p, 10.0f, 5.0f, 10.0f, 15.0f, 2.0f);
    addLine (p, 5.0f, 10.0f, 15.0f, 10.0f, 2.0f);
    pinBox (p, 20.0f, 20.0f);
    setIcon (icons[54], p, accent, accent.withAlpha (0.0f), 0.0f);

    // 60: tick.
    p.clear();
    addLine (p, 0.0f, 5.0f, 5.0f, 10.0f, 2.0f);
    addLine (p, 5.0f, 10.0f, 10.0f, 0.0f, 2.0f);
    setIcon (icons[60], p, Colour (0xff008000), Colour (0xff008000), 1.0f);

    // 72: gear.
    p.clear();
    for (int i = 0; i < 10; ++i)
    {
        const float r = (i % 2 == 0) ? 10.0f : 7.0f;
        const float a0 = (float) i * 2.0f * pi / 10.0f;
        p.addCentredArc (10.0f, 10.0f, r, r, 0.0f, a0, a0 + 2.0f * pi / 10.0f, i == 0);
    }
    p.closeSubPath();
    p.addEllipse (7.5f, 7.5f, 5.0f, 5.0f);
    p.setUsingNonZeroWinding (false);
    setIcon (icons[72], p, Colour (0xff808080), Colour (0xff808080).withAlpha (0.6f), 1.2f);
}

//==============================================================================
void ensureStyleSheet()
{
    if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());
}

juce::Path StyleSheet::getDefaultIconPath (int index)
{
    ensureStyleSheet();
    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return sheet->getIcon (index).getPath();
    return {};
}
