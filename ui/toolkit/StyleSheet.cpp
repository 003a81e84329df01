/*
 * Builds the program's look and feel: one set of embedded typefaces shared process-wide, a palette
 * derived from a seed colour, and the icon table. getTypefaces keeps the typefaces behind a weak
 * pointer, so every StyleSheet alive at once holds the same pair, and the pair is freed with the
 * last of them. setColourScheme computes the palette into member fields and the program's own
 * colour ids. It then rebuilds the icons and calls applyStandardColours, which copies the palette
 * onto the framework's widget ids. ensureStyleSheet and getDefaultIconPath let code without a
 * StyleSheet reach the default one.
 */
#include "ui/toolkit/StyleSheet.h"

#include "QVFonts.h"

namespace
{
    // Process-wide slot for the shared typefaces; the lock guards only the check-and-create in
    // getTypefaces.
    struct TypefaceHolder
    {
        juce::SpinLock lock;
        // Weak, so the holder never keeps the faces alive; the StyleSheets' shared pointers own
        // them.
        std::weak_ptr<StyleSheet::Typefaces> current;
    };

    TypefaceHolder& getTypefaceHolder()
    {
        // Function-local static, so it is built on first use whatever the order of static
        // initialisation.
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

// Releases both faces, italic first.
StyleSheet::Typefaces::~Typefaces()
{
    italic = nullptr;
    regular = nullptr;
}

std::shared_ptr<StyleSheet::Typefaces> StyleSheet::getTypefaces()
{
    auto& holder = getTypefaceHolder();
    const juce::SpinLock::ScopedLockType sl (holder.lock);

    // A pair still held by a live StyleSheet is reused; once the last holder is gone the lock
    // fails and a fresh pair is loaded.
    if (auto live = holder.current.lock())
        return live;

    // Made while the spin lock is held, so two threads arriving together get one pair rather than
    // two.
    auto made = std::make_shared<Typefaces>();
    holder.current = made;
    return made;
}

//==============================================================================
StyleSheet::StyleSheet()
    : typefaces (getTypefaces())
{
    // Saturation 1.0 is clamped to 0.25 inside setColourScheme, and contrast 0 leaves the accent
    // saturation at L.
    setColourScheme (juce::Colour (0xff87ceeb).withBrightness (0.1f), 1.0f, 0.0f);
    buildIcons();
    // Fonts that reach the framework without going through getTypefaceForFont still resolve to the
    // regular embedded face.
    setDefaultSansSerifTypeface (typefaces->regular);
}

// JUCE's default look is held weakly, so a deleted look simply stops being the default.
StyleSheet::~StyleSheet() = default;

juce::Typeface::Ptr StyleSheet::getTypefaceForFont (const juce::Font& font)
{
    // Only the italic flag matters; weight, name and size never select a different face.
    return font.isItalic() ? typefaces->italic : typefaces->regular;
}

const juce::DrawablePath& StyleSheet::getIcon (int index) const
{
    // Shared, never-modified empty icon returned for any index outside 0 ... numIcons-1, so
    // callers need no range check.
    static const juce::DrawablePath empty;
    if (! juce::isPositiveAndBelow (index, numIcons))
        return empty;
    // The two arrays are one table: index 54, for example, is moreIcons[35].
    return index < 19 ? icons[index] : moreIcons[index - 19];
}

juce::DrawablePath& StyleSheet::iconAt (int index)
{
    // Writable counterpart of getIcon; an out-of-range index is caught only by this debug
    // assertion.
    jassert (juce::isPositiveAndBelow (index, numIcons));
    return index < 19 ? icons[index] : moreIcons[index - 19];
}

//==============================================================================
void StyleSheet::setColourScheme (juce::Colour seedColour, float saturation, float newContrast)
{
    sat = saturation;
    contrast = newContrast;

    // Light or dark is decided from the unclamped brightness, while B is kept in 0.1 ... 0.7 so
    // that B + 0.1 and B + 0.3 below stay within range.
    const bool light = seedColour.getBrightness() >= 0.5f;
    const float B = juce::jlimit (0.1f, 0.7f, seedColour.getBrightness());

    seed = seedColour;
    setColour (seedColourId, seed);

    // The saturation argument feeds the tint only after clamping to 0.05 ... 0.25, and it also
    // caps L below.
    const float S = juce::jlimit (0.05f, 0.25f, saturation);
    setColour (tintColourId, seed.withSaturation (S));

    // L falls as the seed brightens: B = 0.1 gives 0.23 and B = 0.7 gives 0.11, each capped at S.
    const float L = juce::jmin (0.25f - 0.2f * B, S);
    base = seed.withSaturation (L);
    // Light schemes get a shade slightly brighter than the base (x1.1, capped at 1); dark schemes
    // get a quarter of its brightness.
    shade = base.withBrightness (juce::jmin (base.getBrightness() * (light ? 1.1f : 0.25f), 1.0f));
    panel = seed.withBrightness (B + 0.1f).withSaturation (L);
    midtone = seed.withBrightness (B + 0.3f).withSaturation (L);

    // A light seed has B in 0.5 ... 0.7, so V lands in 0 ... 0.04 (near-black text); a dark seed
    // has B in 0.1 ... 0.5, so V lands in 0.8 ... 1.0. The constructor's seed (B = 0.1) gives V =
    // 0.8.
    const float V = light ? juce::jlimit (0.0f, 0.5f, B - 0.66f) : juce::jlimit (0.7f, 1.0f, B + 0.7f);
    const auto T = seed.withBrightness (V);
    panelContrast = T.withSaturation (juce::jmin (1.1f * L * T.getSaturation(), 1.0f));
    text = T.withSaturation (light ? 0.05f : 0.07f);
    translucentText = text.withAlpha ((juce::uint8) 0xCC);

    // The contrast argument only raises the accent's saturation: with L = 0.23 and contrast 0, A
    // is 0.23. The accent is then mixed half-way with one fixed colour, which keeps its family
    // stable across schemes.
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

    // Reads back the accent just stored under accentColourId.
    const auto currentAccent = findColour (accentColourId);
    // Light schemes lift the accent's brightness by 1.5 (capped) and mute it to saturation 0.2;
    // dark schemes take a third of its brightness at saturation 0.6.
    if (light)
        setColour (accentShadeColourId, currentAccent.withBrightness (juce::jmin (currentAccent.getBrightness() * 1.5f, 1.0f)).withSaturation (0.2f));
    else
        setColour (accentShadeColourId, currentAccent.withBrightness (juce::jmin (currentAccent.getBrightness() * 0.33f, 1.0f)).withSaturation (0.6f));

    setColour (accentContrastColourId, currentAccent.interpolatedWith (juce::Colour (light ? 0xff000000 : 0xffffffff), 0.55f));
    setColour (panelShadowColourId, panel.darker());

    // Must come after every own id above is set, because applyStandardColours reads several of
    // them back through findColour.
    buildIcons();
    applyStandardColours();
}

void StyleSheet::applyStandardColours()
{
    using namespace juce;

    // Reads an own id as setColourScheme last stored it. For text, base and midtone this equals
    // the member field.
    const auto current = [this] (int id) { return findColour (id); };
    // The alpha is a 0 ... 255 byte, so 0x80 is about half opacity.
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
    // Odd and even rows are turned 0.02 of the hue circle apart in opposite directions, which
    // stripes the tree without a second colour.
    setColour (TreeView::oddItemsColourId, panel.withRotatedHue (0.02f));
    setColour (TreeView::evenItemsColourId, panel.withRotatedHue (-0.02f));
    setColour (TreeView::selectedItemBackgroundColourId, midtone);
    setColour (DirectoryContentsDisplayComponent::highlightColourId, panel);
    setColour (DirectoryContentsDisplayComponent::textColourId, text.withBrightness (0.8f));
    // Because the track id is set here, drawScrollbar finds it specified and uses this transparent
    // track instead of its thumb-derived shading.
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
    // Transparent because drawPopupMenuBackground paints its own gradient and rounded outline.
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
    // These two ids are the starting colours of paintControlBackground, which clamps their alpha
    // to 0.6 and halves it for buttons that are off.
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

    // Set as plain ints, so the ids need no header from that module.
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
void ensureStyleSheet()
{
    // The new look is deleted at shutdown through DeletedAtShutdown; the default slot does not own
    // it.
    if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());
}

juce::Path StyleSheet::getDefaultIconPath (int index)
{
    // After this the default is a StyleSheet, so the cast below is expected to succeed; the empty
    // path is returned only if it fails.
    ensureStyleSheet();
    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return sheet->getIcon (index).getPath();
    return {};
}
