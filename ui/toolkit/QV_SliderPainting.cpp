/*
 * Paints a parameter slider in one of three looks: a fallback track with a thumb, a horizontal or
 * vertical bar, or a rotary knob. Which look is used depends on style, circularDrag and the
 * slider's aspect ratio. paint first derives the fill, track and shadow colour members from the
 * style sheet's midtone and the value object's colour, then adjusts them for hover, disabled and
 * learning states. The bar and knob painters read those members. Both contrast the live value with
 * the stored value, which storedNormalised snaps and maps to 0..1 over the full range.
 */
#include "ui/toolkit/QV_Slider.h"

#include "core/MidiParam.h"
#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/NameAndValueLabel.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

namespace
{
    using juce::Colour;

    constexpr float pi = juce::MathConstants<float>::pi;

    // Scales brightness and caps it at 1, so factors below 1 darken: brightness 0.6 at 1.3 gives
    // 0.78, and 0.9 at 1.3 caps at 1.0.
    Colour brighter (Colour c, float factor) { return c.withBrightness (juce::jmin (c.getBrightness() * factor, 1.0f)); }

    bool mouseOverSelfOrChild (juce::Component& c)
    {
        // Every mouse source counts, so a touch over the slider or any child of it also marks
        // hover.
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            auto* under = source.getComponentUnderMouse();
            if (under != nullptr && (under == &c || c.isParentOf (under)))
                return true;
        }
        return false;
    }

    void fillArc (juce::Graphics& g, juce::Rectangle<float> bounds, float from, float to, float inner)
    {
        juce::Path p;
        // Angles are radians clockwise from twelve o'clock, and inner is a proportion of the
        // radius: 0 fills a pie, 0.8 leaves a thin ring.
        p.addPieSegment (bounds, from, to, inner);
        g.fillPath (p);
    }

    // How far the slider leans from the centre of its display, scaled by (fx, fy).
    juce::Point<float> parallax (juce::Component& c, float fx, float fy)
    {
        // The gap between the display's centre and the slider's centre, over half the display's
        // size, runs about -1..1 before scaling. With a 1000 px display at x 0 and the slider
        // centred at 250, (500 - 250) / 500 = 0.5, times fx -3 gives -1.5. jmax keeps a zero-size
        // area from dividing by zero.
        const auto r = c.getScreenBounds();
        const auto d = DisplayArea::userAreaFor (r);
        const float ox = fx * (float) ((d.getX() + d.getWidth() / 2) - (r.getX() + r.getWidth() / 2)) / (float) juce::jmax (1, d.getWidth() / 2);
        const float oy = fy * (float) ((d.getY() + d.getHeight() / 2) - (r.getY() + r.getHeight() / 2)) / (float) juce::jmax (1, d.getHeight() / 2);
        return { ox, oy };
    }
} // namespace

// Snaps the value object's value to a legal step of its full range, then normalises it. The value
// object must exist; paint returns before any painter runs when it is null.
float QV_Slider::storedNormalised() const
{
    auto* vo = param->getValueObject();
    const auto& full = vo->getFullRange();
    return full.convertTo0to1 (full.snapToLegalValue (vo->getValue()));
}

void QV_Slider::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const int w = getWidth(), h = getHeight();
    // Below 5 px in either direction nothing is painted and the colour members keep their previous
    // values.
    if (w < 5 || h < 5)
        return;

    const bool hover = mouseOverSelfOrChild (*this) && isEnabled();
    const auto M = findColour (StyleSheet::midtoneColourId);
    // Maps midtone brightness 0..1 onto 0.65..0.85; a midtone of brightness 0.5 gives 0.75.
    const float e = juce::jlimit (0.65f, 0.85f, M.getBrightness() * 0.2f + 0.65f);

    auto* vo = param->getValueObject();
    const auto P = vo != nullptr ? vo->getColour() : Colour (0xffffffff);
    // White, also used when there is no value object, means no parameter colour. Otherwise fill
    // moves halfway toward the parameter colour, and track a quarter of the way at half the fill
    // brightness.
    if (P != Colour (0xffffffff))
    {
        fillColour = M.interpolatedWith (P, 0.5f).withBrightness (e).withSaturation (0.75f);
        trackColour = M.interpolatedWith (P, 0.25f).withBrightness (e * 0.5f);
    }
    else
    {
        fillColour = M.withBrightness (e);
        trackColour = M.withBrightness (e * 0.5f);
    }
    shadowColour = M.withBrightness (e * 0.15f);

    // hover already requires isEnabled, so a colour is either brightened by 1.3 or set to half
    // alpha, never both.
    for (auto* c : { &fillColour, &trackColour, &shadowColour })
    {
        if (hover)
            *c = brighter (*c, 1.3f);
        if (! isEnabled())
            *c = c->withAlpha ((juce::uint8) 0x80);
    }

    // Without a value object only a half-transparent shade rectangle, inset 2 px, is drawn.
    if (vo == nullptr)
    {
        g.setColour (findColour (StyleSheet::shadeColourId).withAlpha ((juce::uint8) 0x80));
        g.fillRect (2, 2, w - 4, h - 4);
        return;
    }

    if (param->isLearning())
    {
        // While learning, all three colours move 30% toward one of two targets, chosen by whether
        // the parameter already has mappings.
        const Colour target (param->hasMappings() ? 0xffffa500 : 0xff008000);
        for (auto* c : { &fillColour, &trackColour, &shadowColour })
            *c = c->interpolatedWith (target, 0.3f);
    }

    // Any style other than 7 uses the fallback. With 7 and no circularDrag, a slider at least 1.5
    // times wider than tall gets a horizontal bar (90 x 40: 90 >= 60), and one more than 1.5 times
    // taller than wide gets a vertical bar. Anything squarer, or any slider with circularDrag,
    // gets a knob.
    if (style != 7)
        paintFallback (g);
    else if (! circularDrag && (float) w >= 1.5f * (float) h)
        paintBar (g, param->getValue(), storedNormalised(), false);
    else if (! circularDrag && (float) h > 1.5f * (float) w)
        paintBar (g, param->getValue(), storedNormalised(), true);
    else
        paintKnob (g);
}

// m is the live value and s the stored one. The saved state undoes the 180-degree rotation applied
// for invertDisplay, which makes fills start from the right or top.
void QV_Slider::paintBar (juce::Graphics& g, float m, float s, bool vertical)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Graphics::ScopedSaveState save (g);
    if (invertDisplay)
        g.addTransform (juce::AffineTransform::rotation (pi, (float) (getWidth() / 2), (float) (getHeight() / 2)));

    g.setColour (findColour (StyleSheet::shadeColourId));
    g.fillRect (getLocalBounds().toFloat());

    // The inner area (3 px in) filled from the left, or from the bottom, up to a fraction.
    const auto span = [&] (float from, float to) {
        // Horizontal with w = 100, from 0 to 0.5 gives x 3 and width 47. Vertical spans grow
        // upward from the bottom, so to = 1 reaches y 3.
        return vertical ? juce::Rectangle<float> (3.0f, 3.0f + (h - 6.0f) * (1.0f - to), w - 6.0f, (to - from) * (h - 6.0f))
                        : juce::Rectangle<float> (3.0f + from * (w - 6.0f), 3.0f, (to - from) * (w - 6.0f), h - 6.0f);
    };

    // A zero value still shows a 1% sliver. yTop places the radial gradients' centre: with h = 40
    // and t = 0.5, trunc(0.5 * 36) = 18.
    const float t = juce::jlimit (0.01f, 1.0f, m);
    const float yTop = std::trunc ((1.0f - t) * (h - 4.0f));
    const auto valueArea = span (0.0f, t);

    g.setGradientFill (juce::ColourGradient (brighter (trackColour, 0.9f), w * 0.5f, yTop, trackColour, w * 0.5f, h, true));
    g.fillRect (valueArea);
    g.setGradientFill (juce::ColourGradient (brighter (trackColour, 1.1f), w * 0.5f, yTop, brighter (trackColour, 1.3f), w * 0.5f, h, true));
    g.drawRect (valueArea, 1.0f);

    // The band between live and stored values shifts hue by a quarter of their gap: a gap of 0.4
    // shifts it by 0.1. It uses the unclamped m.
    if (m != s)
    {
        const float lo = juce::jmin (m, s), hi = juce::jmax (m, s);
        auto c = brighter (fillColour.withSaturation (0.75f), 0.75f).withAlpha ((juce::uint8) 0x73);
        c = c.withHue (c.getHue() + (hi - lo) * 0.25f);
        const auto band = span (lo, hi);
        g.setColour (c);
        g.fillRect (band);
        g.setColour (c.withAlpha ((juce::uint8) 0xE6));
        g.drawRect (band, 1.0f);
    }

    drawFocusFrame (g, *this);
}

void QV_Slider::paintKnob (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float v = param->getValue();
    // The knob needs at least 20 x 12 px and a real number. Labels take height: with h 80, label
    // 20 and w 100, r = min(30, 50) - 2 = 28 and cy = 10 + 40 + 1 = 51.
    if (h < 20.0f || w < 12.0f || std::isnan (v))
        return;

    auto* vo = param->getValueObject();
    const int lh = nameLabel != nullptr ? nameLabel->getHeight() : 0;
    const float cx = w * 0.5f;
    const float cy = (float) (lh / 2) + h * 0.5f + 1.0f;
    const float r = juce::jmin ((h - (float) lh) * 0.5f, w * 0.5f) - 2.0f;
    const float d = 2.0f * r;
    if (r <= 0.0f)
        return;

    const float X = storedNormalised();
    // Maps 0..1 onto a 270-degree sweep: 0 at lower left (1.25 pi), 0.5 at twelve o'clock (2 pi),
    // 1 at lower right (2.75 pi).
    const auto angle = [] (float x) { return 1.25f * pi + 1.5f * pi * x; };
    const float a = angle (v);
    const juce::Rectangle<float> bounds (cx - r, cy - r, d, d);
    // Shrinks by a tenth of the radius on each side.
    const auto inset = bounds.reduced (d / 20.0f);

    // A radius of 12 or more gets the detailed knob; smaller knobs take the plain ring and pointer
    // below.
    if (r >= 12.0f)
    {
        const auto S = findColour (StyleSheet::shadeColourId).withAlpha ((juce::uint8) 0xB2);
        // The body leans toward the fill as the stored value rises: it mixes 10% at X = 0 and 70%
        // at X = 1.
        const auto Q = S.interpolatedWith (fillColour, X * 0.6f + 0.1f);
        juce::ColourGradient body (Q, cx, cy, S, cx + 0.75f * r, cy + 0.75f * r, true);
        body.addColour (0.5, Q);
        g.setGradientFill (body);
        fillArc (g, bounds, 1.25f * pi, 2.75f * pi, 0.6f);

        g.setColour (fillColour.withBrightness (X * 0.5f + 0.5f));
        fillArc (g, inset, 1.25f * pi, a, 0.8f);

        const auto& full = param->getFullRange();
        const auto& current = vo->getCurrentRange();
        // A current range narrower than the full range is highlighted on the inner ring over its
        // normalised span.
        if (current.start != full.start || current.end != full.end)
        {
            g.setColour (Colour (0xffffff00).withAlpha ((juce::uint8) 0x4C));
            fillArc (g, inset, angle (full.convertTo0to1 (current.start)), angle (full.convertTo0to1 (current.end)), 0.8f);
        }

        // The automator arc runs from the live value's angle to the stored value's angle; the
        // pending arc below runs to the pending value's angle.
        if (param->isAutomatorActive())
        {
            g.setColour (fillColour.withAlpha ((juce::uint8) 0xBF));
            fillArc (g, bounds, a, angle (X), 0.6f);
        }

        if (param->hasPendingValue())
        {
            g.setColour (fillColour.withSaturation (0.5f).withBrightness (0.7f));
            fillArc (g, bounds, a, angle (param->getPendingValue()), 0.6f);
        }

        auto K = shadowColour.withAlpha ((juce::uint8) 0xFF);
        K = K.withHue (K.getHue() + 0.1f).withSaturation (1.0f);
        K = brighter (K, 0.5f);
        const float L = r / 5.0f;
        // The shadow's reach stops at the nearer of the right edge or 7.5 px above the bottom, but
        // the gradient fills the whole component.
        const float q = juce::jmin (h - 7.5f - cy - L, w - cx - L);
        g.setGradientFill (juce::ColourGradient (K.withBrightness (0.0f), cx + L, cy + L, K.withAlpha (0.0f), cx + q, cy + q, true));
        g.fillRect (getLocalBounds().toFloat());

        // The offset has the sign of the slider's distance from the display centre, so the shifted
        // cap leans outward, by up to 4.5 px at 1.5 times.
        const auto o = parallax (*this, -3.0f, -2.0f);
        const float edge = d / 6.0f;
        const juce::Rectangle<float> cap (cx - r + edge, cy - r + edge, d - 2.0f * edge, d - 2.0f * edge);

        juce::ColourGradient capFill (trackColour, 0.0f, 0.0f, shadowColour, X * w, 0.0f, false);
        // The gradient stop moves from 0.2 to 0.99 as X goes from 0 to 1.
        capFill.addColour (juce::jlimit (0.0, 1.0, (double) (X * 0.79f + 0.2f)), shadowColour);
        g.setGradientFill (capFill);
        g.fillEllipse (cap);

        const float b = trackColour.getBrightness();
        g.setGradientFill (juce::ColourGradient (trackColour.withBrightness (juce::jmin ((X * 0.4f + 0.7f) * b, 1.0f)), 0.0f, 0.0f,
                                                 trackColour.withBrightness (juce::jmin ((X * 0.7f + 0.7f) * b, 1.0f)), w, 0.0f, false));
        fillArc (g, cap, 1.25f * pi, a, 0.1f);

        const auto shifted = cap.translated (1.5f * o.x, 1.5f * o.y);
        g.setColour (trackColour);
        g.fillEllipse (shifted);

        g.setGradientFill (juce::ColourGradient (fillColour, shifted.getX(), shifted.getY(), shadowColour.withAlpha ((juce::uint8) 0x80),
                                                 w * 0.6f + o.x, h * 0.6f + o.y, true));
        fillArc (g, shifted, 0.0f, 2.0f * pi, 0.85f);

        g.setColour (fillColour.withSaturation (juce::jmin (fillColour.getSaturation() * 0.5f, 1.0f)));
        // The pointer is a short arc of plus or minus 0.09 rad around the live value's angle.
        fillArc (g, shifted, a - 0.09f, a + 0.09f, 0.5f);
        return;
    }

    // The small knob draws a shaded ring, a dark corner shade, a cap with a parallax copy and a
    // narrower pointer of plus or minus 0.05 rad.
    juce::ColourGradient body (trackColour.withAlpha ((juce::uint8) 0x80), w * 0.5f, h * 0.5f,
                               shadowColour.withAlpha ((juce::uint8) 0xCC), w * 0.85f, h * 0.85f, true);
    body.addColour (0.5, shadowColour.withAlpha ((juce::uint8) 0x80));
    g.setGradientFill (body);
    fillArc (g, bounds, 0.0f, 2.0f * pi, 0.7f);

    const auto dark = shadowColour.withBrightness (0.05f).withAlpha ((juce::uint8) 0xFF);
    g.setGradientFill (juce::ColourGradient (dark, w * 0.7f, h * 0.7f, dark.withAlpha (0.0f), w, h, true));
    fillArc (g, bounds, 0.0f, 2.0f * pi, 0.7f);

    const auto o = parallax (*this, -4.0f, -3.0f);
    const float L = d * 0.25f;
    const juce::Rectangle<float> cap (cx - r + L, cy - r + L, d - 2.0f * L, d - 2.0f * L);
    g.setGradientFill (juce::ColourGradient (shadowColour.withBrightness (0.35f), 0.0f, 0.0f, shadowColour.withBrightness (0.01f), w, h, true));
    g.fillEllipse (cap);
    const auto shifted = cap.translated (o.x, o.y);
    g.setColour (shadowColour);
    g.fillEllipse (shifted);

    g.setGradientFill (juce::ColourGradient (brighter (trackColour, 1.33f), shifted.getX(), shifted.getY(), trackColour.withAlpha (0.0f),
                                             w * 0.6f + o.x, h * 0.6f + o.y, true));
    fillArc (g, shifted, 0.0f, 2.0f * pi, 0.85f);

    g.setColour (fillColour);
    fillArc (g, shifted, a - 0.05f, a + 0.05f, 0.5f);
}

void QV_Slider::paintFallback (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto c = findColour (StyleSheet::shadeColourId);
    const auto base = findColour (StyleSheet::baseColourId);
    const auto mid = findColour (StyleSheet::midtoneColourId);
    float u = storedNormalised();

    // A slider wider than tall gets a 10 px track across its middle and a 12 px thumb; otherwise
    // the vertical layout below is used.
    if (h < w)
    {
        const juce::Rectangle<float> track (2.0f, (float) (h / 2 - 5), (float) (w - 4), 10.0f);
        g.setColour (c.withAlpha ((juce::uint8) 0xBF));
        g.fillRoundedRectangle (track, 5.0f);
        g.setGradientFill (juce::ColourGradient (base, 2.0f, (float) (h / 2 - 5), findColour (StyleSheet::panelColourId), 2.0f, (float) (h / 2 + 5), false));
        g.drawRoundedRectangle (track, 5.0f, 1.0f);

        if (param->isOrientationInverted())
            u = 1.0f - u;
        // Keeps the thumb centre 6 px inside: w = 100 and u = 0.03 gives 3, clamped to 6. jmax
        // stops the upper bound dropping below 6 when w < 12.
        const float p = juce::jlimit (6.0f, juce::jmax (6.0f, (float) w - 6.0f), (float) w * u);
        const juce::Rectangle<float> thumb (p - 6.0f, 1.0f, 12.0f, (float) h - 2.0f);
        g.setColour (base);
        g.fillRect (thumb);
        g.setGradientFill (juce::ColourGradient (mid, thumb.getX(), thumb.getY(), c, thumb.getX(), thumb.getBottom(), false));
        g.drawRoundedRectangle (thumb, 5.0f, 1.0f);
        g.setGradientFill (juce::ColourGradient (c, thumb.getX(), thumb.getY(), mid, thumb.getX(), thumb.getBottom(), false));
        g.drawRoundedRectangle ({ p - 5.0f, 2.0f, 10.0f, (float) h - 4.0f }, 4.0f, 1.0f);
        return;
    }

    // The vertical layout needs a height of at least 10.
    if (h - 4 < 6)
        return;

    const juce::Rectangle<float> track ((float) (w / 2 - 3), 2.0f, 6.0f, (float) (h - 4));
    g.setColour (c.withAlpha ((juce::uint8) 0xBF));
    g.fillRoundedRectangle (track, 5.0f);
    const float b = c.getBrightness();
    // fmod wraps brightness into 0..1: b = 0.9 gives 0.1 and 0.4.
    g.setGradientFill (juce::ColourGradient (c.withBrightness (std::fmod (b + 0.2f, 1.0f)), track.getX(), track.getY(),
                                             c.withBrightness (std::fmod (b + 0.5f, 1.0f)), track.getRight(), track.getBottom(), false));
    g.drawRoundedRectangle (track, 3.0f, 1.3f);

    // The thumb is h / 20 tall but at least 10. Uninverted, it sits up from the bottom: h = 200
    // and u = 0.25 gives y = 150, kept within 6..194.
    const float th = (float) juce::jmax (h / 20, 10);
    const float y = juce::jlimit (th / 2.0f + 1.0f, juce::jmax (th / 2.0f + 1.0f, (float) h - th / 2.0f - 1.0f),
                                  (float) h * (param->isOrientationInverted() ? u : 1.0f - u));
    const juce::Rectangle<float> thumb (1.0f, y - th / 2.0f, (float) (w - 2), th);
    g.setGradientFill (juce::ColourGradient (shadowColour.withAlpha ((juce::uint8) 0xB2), 1.0f, y, base.withAlpha ((juce::uint8) 0xB2), 1.0f, y + th, false));
    g.fillRoundedRectangle (thumb, (float) (h - 4) / 3.0f);
    g.setGradientFill (juce::ColourGradient (mid, 1.0f, thumb.getY(), c, 1.0f, thumb.getBottom(), false));
    g.drawRoundedRectangle (thumb, (float) (h - 4) / 3.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient (c, 1.0f, thumb.getY(), mid, 1.0f, thumb.getBottom(), false));
    g.drawRect (juce::Rectangle<float> (2.0f, y - th / 2.0f + 1.0f, (float) (w - 4), th - 2.0f), 1.0f);
}
