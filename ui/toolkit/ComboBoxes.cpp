/*
 * Three selectors: a text combo box with a caption label, a box that shows one vector icon from a
 * list and pops the list up as icon rows, and a waveform variant that draws its icons from
 * oscillator curves. A press builds the menu from the stored icons and shows it asynchronously.
 * The chosen row id is turned back into an index, which is set and announced by change message.
 * Colour changes re-stroke the stored icons. The waveform box builds its icons the first time it
 * has a non-zero size.
 */
#include "ui/toolkit/ComboBoxes.h"

#include "ui/toolkit/CustomMenuItem.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

//==============================================================================
QV_ComboBox::QV_ComboBox (const juce::String& text)
    : juce::ComboBox (text)
    , nameLabel ("SliderName-nameLabel", text)
{
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", 11.0f));
    nameLabel.setColour (juce::Label::textColourId, findColour (StyleSheet::textColourId));
    nameLabel.setBounds (nameLabel.getX(), nameLabel.getY(), getWidth(), 10);
    nameLabel.setVisible (false);
    nameLabel.setName ("namelabel");
    setName ("LT combobox");
}

QV_ComboBox::~QV_ComboBox() = default;

void QV_ComboBox::colourChanged()
{
    // The base handling runs first. Then each child gets every colour set explicitly on the box,
    // so children follow the box's colours.
    juce::ComboBox::colourChanged();
    for (auto* child : getChildren())
        copyAllExplicitColoursTo (*child);
}

//==============================================================================
QV_IconComboBox::QV_IconComboBox (const juce::String& name)
{
    setName (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QV_IconComboBox::~QV_IconComboBox()
{
    icons.clear();
}

void QV_IconComboBox::addIcon (const juce::DrawablePath& icon)
{
    // The copy is owned by icons, and its position there is its index; menu rows use that index +
    // 1.
    auto* copy = icons.add (new juce::DrawablePath());
    copy->setPath (icon.getPath());
    copy->setFill (icon.getFill());
    copy->setStrokeFill (icon.getStrokeFill());
    copy->setStrokeThickness (2.0f);

    // The stroke takes the tint colour's hue, saturation and alpha at brightness 0.8. The fill is
    // made transparent, so only the outline shows.
    const auto tint = findColour (StyleSheet::tintColourId);
    copy->setStrokeFill (juce::Colour::fromHSV (tint.getHue(), tint.getSaturation(), 0.8f, tint.getFloatAlpha()));
    copy->setFill (juce::Colour (0x00000000));
}

void QV_IconComboBox::setSelectedIndex (int index)
{
    // An equal index returns early, so re-selecting the shown icon neither repaints nor notifies
    // listeners.
    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();
    sendChangeMessage();
}

void QV_IconComboBox::setSelectedIndexSilently (int index)
{
    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();
}

juce::PopupMenu QV_IconComboBox::buildMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because a dismissed menu answers 0. The empty text makes CustomMenuItem
    // stretch the icon across the whole row.
    for (int i = 0; i < icons.size(); ++i)
        menu.addCustomItem (i + 1, std::make_unique<CustomMenuItem> (*icons[i], juce::String(), false), nullptr, "title");
    return menu;
}

juce::PopupMenu::Options QV_IconComboBox::menuOptions()
{
    // Row height follows the box height, kept within 12 ... 24 px; a 40 px high box gives 24 px
    // rows.
    return juce::PopupMenu::Options()
        .withTargetComponent (this)
        .withMinimumWidth (getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (juce::jlimit (12, 24, getHeight()));
}

void QV_IconComboBox::mouseDown (const juce::MouseEvent&)
{
    // The menu answers after mouseDown has returned. The weak reference turns the answer into a
    // no-op if the box was deleted meanwhile.
    juce::WeakReference<QV_IconComboBox> self (this);
    buildMenu().showMenuAsync (menuOptions(), [self] (int result) {
        if (self != nullptr)
            self->menuResult (result);
    });
}

void QV_IconComboBox::menuResult (int result)
{
    // Row id 3 selects index 2 and notifies listeners through setSelectedIndex.
    if (result != 0)
        setSelectedIndex (result - 1);
}

void QV_IconComboBox::limitHeight()
{
    // Keeps the height at most half the width: an 80 x 60 box becomes 80 x 40. setBounds calls
    // resized again, but the height is then no longer above half, so it stops.
    if (getHeight() > getWidth() / 2.0)
        setBounds (getX(), getY(), getWidth(), (int) (getWidth() * 0.5));
}

void QV_IconComboBox::resized()
{
    limitHeight();
}

void QV_IconComboBox::colourChanged()
{
    // Restrokes with the text colour at brightness 0.8, touching only icons whose stroke differs,
    // so an unchanged colour repaints nothing.
    const auto c = findColour (StyleSheet::textColourId);
    const auto stroke = juce::Colour::fromHSV (c.getHue(), c.getSaturation(), 0.8f, c.getFloatAlpha());
    for (auto* icon : icons)
        if (icon->getStrokeFill() != juce::FillType (stroke))
        {
            icon->setStrokeFill (stroke);
            icon->repaint();
        }
}

void QV_IconComboBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Under 10 px in either direction nothing is drawn.
    if (w < 10 || h < 10)
        return;

    const auto shade = findColour (StyleSheet::shadeColourId);
    g.setColour (shade);
    g.fillRect (2, 2, w - 4, h - 4);

    // With no icons, under 15 px wide, or an index outside the list (such as -1 from
    // setSelectedIndexSilently), only the shaded background shows.
    if (icons.isEmpty() || w < 15 || ! juce::isPositiveAndBelow (selectedIndex, icons.size()))
        return;

    // The icon is stretched into the box inset 10 px at the sides and 6 px at top and bottom.
    icons[selectedIndex]->drawWithin (g, { 10.0f, 6.0f, (float) juce::jmax (w - 20, 0), (float) juce::jmax (h - 12, 0) },
                                      juce::RectanglePlacement::stretchToFit, 1.0f);

    // A radial gradient runs from transparent at the centre to the shade at the right edge. It is
    // painted over the icon so the icon fades toward the rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), (float) (w / 2), (float) (h / 2), shade, (float) w, (float) (h / 2), true));
    g.fillRect (2, 2, w - 4, h - 4);

    drawFocusFrame (g, *this);
    StyleSheet::paintHighlight (g, *this);
}

//==============================================================================
WaveformComboBox::WaveformComboBox (const juce::String& name)
    : QV_IconComboBox (name)
{
    // While the box has zero width or height this builds nothing; resized builds the icons once
    // the box has a size.
    makeWaveformIcons();
}

WaveformComboBox::~WaveformComboBox() = default;

void WaveformComboBox::resized()
{
    limitHeight();
    // Only the first resize with a size builds icons; later size changes keep the existing ones.
    if (icons.isEmpty())
        makeWaveformIcons();
    repaint();
}

void WaveformComboBox::makeWaveformIcons()
{
    const int W = getWidth(), H = getHeight();
    if (W == 0 || H == 0)
        return;

    icons.clear();

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;
    // r is the frequency ratio for the tone offset in semitones: 12 semitones give 2, so the curve
    // runs twice as fast.
    const float r = std::pow (2.0f, oscillator.getToneOffset() / 12.0f);
    const float m = oscillator.skew;
    const float o = oscillator.phaseOffset.getTargetValue(); // "phaseAngleTarget"

    juce::Path curves[5];
    for (int x = 0; x < W; ++x)
    {
        // Four periods span the width, shifted by the phase offset; with o = 0, x = W/8 gives n =
        // π.
        const float n = std::fmod ((float) x / (float) W * 4.0f * twoPi + o, twoPi);
        float p = std::fmod (n * r, twoPi);
        if (m != 0.0f)
        {
            // Skew bends the phase by m·cos p. Up to two added turns bring a negative result back
            // into 0 ... 2π.
            p = std::fmod (p + m * std::cos (p), twoPi);
            for (int i = 0; i < 2 && p < 0.0f; ++i)
                p += twoPi;
        }
        else
        {
            // Without skew the phase offset is added a second time.
            p += o;
            if (p < 0.0f)
                p += twoPi;
        }
        if (p > twoPi)
            p -= twoPi;

        const float s = BlepOscillator::sineFromTable (p);
        // e rises from 0 at p = 0 to almost 1 just before π, then jumps to -1 and climbs back; p =
        // π/2 gives 0.5.
        const float e = std::fmod (p + pi, twoPi) / pi - 1.0f;
        const float t = BlepOscillator::triangleWave (p);
        const float q = p < pi ? 1.0f : -1.0f;

        // Screen y grows downward, so values are negated to draw positive ones up. e is used with
        // both signs to give a rising and a falling ramp. q is 1 on the first half-turn and -1 on
        // the second.
        const float ys[] = { -(float) H * s, (float) H * e, -(float) H * e, -(float) H * t, -(float) H * q };
        for (int c = 0; c < 5; ++c)
        {
            if (x == 0)
                curves[c].startNewSubPath ((float) x, ys[c]);
            else
                curves[c].lineTo ((float) x, ys[c]);
        }
    }

    if (oscillator.stereo)
    {
        // Each curve gets a mirrored copy below it, at y' = d - y. The sine spans about -H ... H,
        // so d ≈ 2.4H puts its copy at 1.4H ... 3.4H, leaving a 0.4H gap. All copies except the
        // first and the last are also moved 0.1 px right and down.
        const float d = 1.2f * curves[0].getBounds().getHeight();
        for (int c = 0; c < 5; ++c)
        {
            auto copy = curves[c];
            const bool plain = c == 0 || c == 4;
            copy.applyTransform (juce::AffineTransform (1.0f, 0.0f, plain ? 0.0f : 0.1f, 0.0f, -1.0f, plain ? d : d + 0.1f));
            curves[c].addPath (copy);
        }
    }

    for (auto& curve : curves)
    {
        juce::DrawablePath icon;
        icon.setPath (curve);
        icon.setStrokeThickness (3.0f);
        addIcon (icon);
    }

    ensureStyleSheet();
    // The sixth icon is the style sheet's icon 69. It is added only when the default look and feel
    // is a StyleSheet.
    if (auto* look = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        addIcon (look->getIcon (69));

    repaint();
}
