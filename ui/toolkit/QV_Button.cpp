/*
 * Implements the switch control over one MidiParam. Construction or setMidiParam goes through
 * bind, which moves the change listener to the new parameter, rebuilds the ParameterAttachment so
 * that value changes repaint, and then runs changeListenerCallback once so the glow and colours
 * match the parameter at once. A left press either holds a momentary parameter at 1 until release
 * or toggles it between 0 and 1; the press opens a gesture and the release closes it. paint looks
 * up the mouse sources itself to choose the highlighted and pressed looks.
 */
#include "ui/toolkit/QV_Button.h"

#include "core/MidiParam.h"
#include "ui/toolkit/RealtimeModifiers.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
    // Scales only the alpha byte and clamps it at 255: alpha 200 with factor 0.5 gives 100, and
    // with factor 2 gives 255.
    juce::Colour scaledAlpha (juce::Colour c, float factor)
    {
        return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor)));
    }

    // True when a dragging source is over the component, or over one of its children when
    // includeChildren is set; this drives the pressed look.
    bool anySourcePressedOver (juce::Component& c, bool includeChildren)
    {
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            auto* under = source.getComponentUnderMouse();
            const bool over = under == &c || (includeChildren && under != nullptr && c.isParentOf (under));
            if (over && source.isDragging())
                return true;
        }
        return false;
    }

    // Mouse and pen sources count as hovering, but a touch counts only while it drags, since a
    // resting finger leaves no hover position.
    bool anySourceOverNonTouch (juce::Component& c)
    {
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            auto* under = source.getComponentUnderMouse();
            if (under != nullptr && (under == &c || c.isParentOf (under)) && (source.isDragging() || ! source.isTouch()))
                return true;
        }
        return false;
    }
} // namespace

QV_Button::QV_Button (MidiParam* p)
    : ParamLinkableComponent ("noname")
{
    // With no parameter supplied, the button still binds to a parameter of its own, so `param` is
    // never null after construction.
    if (p == nullptr)
    {
        placeholder = std::make_unique<MidiParam> ("button", juce::NormalisableRange<float> (0.0f, 1.0f));
        p = placeholder.get();
    }

    bind (p);
}

// The listener and attachment are released while `param` (which may be the placeholder) is still
// alive. The effect is cleared so the component stops pointing at the `glow` member.
QV_Button::~QV_Button()
{
    param->removeChangeListener (this);
    attachment.reset();
    setComponentEffect (nullptr);
}

// bind can run again on a live button: the old listener goes, and assigning `attachment` destroys
// the previous one.
void QV_Button::bind (MidiParam* p)
{
    if (param != nullptr)
        param->removeChangeListener (this);

    param = p;

    if (auto* vo = param->getValueObject())
    {
        // The name and the on/off tints are taken from the value object. The on colour keeps half
        // of its alpha and the off colour keeps 15%.
        juce::Component::setName (param->getName (10));
        const auto colour = vo->getColour();
        setColour (juce::TextButton::buttonOnColourId, scaledAlpha (colour, 0.5f));
        setColour (juce::TextButton::buttonColourId, scaledAlpha (colour, 0.15f));
    }

    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float) { repaint(); }, nullptr);
    attachment->sendInitialUpdate();

    setRepaintsOnMouseActivity (true);
    param->addChangeListener (this);
    // Calling the change callback once sets the glow, colours and name from the new parameter's
    // current state.
    changeListenerCallback (nullptr);
}

MidiParam* QV_Button::getMidiParam()
{
    return param;
}

void QV_Button::setMidiParam (MidiParam* newParam)
{
    if (newParam != nullptr && newParam != param)
        bind (newParam);
}

void QV_Button::setSquare()
{
    if (style != 3)
    {
        style = 3;
        repaint();
    }
    // The property is set on every call, even when the style was already 3.
    getProperties().set ("square", true);
}

bool QV_Button::isMomentary() const
{
    return param->buttonMode == MidiParam::momentaryMode;
}

void QV_Button::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* vo = param->getValueObject();
    if (vo == nullptr)
        return;

    // Learning glows with radius 3, in a colour that depends on whether mappings exist. An active
    // automator also glows, with the contrast colour blended halfway. Otherwise the radius is 0,
    // which shows no glow.
    if (param->isLearning())
        glow.setGlowProperties (3.0f, juce::Colour (param->hasMappings() ? 0xffffa500 : 0xff008000));
    else if (param->isAutomatorActive())
        glow.setGlowProperties (3.0f, findColour (StyleSheet::panelContrastColourId).interpolatedWith (juce::Colour (0xff0000ff), 0.5f));
    else
        glow.setGlowProperties (0.0f, juce::Colour (0xff0000ff));
    if (getComponentEffect() != &glow)
        setComponentEffect (&glow);

    setColour (juce::TextButton::buttonColourId, vo->getColour());
    setColour (StyleSheet::midtoneColourId, vo->getColour());

    // The name follows the parameter only once a panel has set `owner`.
    if (owner != nullptr)
        juce::Component::setName (param->getName (10));

    repaint();
}

void QV_Button::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    if (qv::realtimeModifiers().isRightButtonDown())
    {
        MidiLearner::buildButtonLearnMenu (param, this);
        return;
    }

    auto* vo = param->getValueObject();
    // A momentary parameter at 0 is pressed to 1. A momentary parameter that is already non-zero
    // falls through to the toggle below and is set to 0.
    if (isMomentary() && (vo == nullptr || param->getPlainValue() == 0.0f))
    {
        param->beginGesture();
        param->setValueQuantised (1.0f, false, 0.0);
        return;
    }

    const auto& full = param->getFullRange();
    // The snapped normalised position decides the toggle: any non-zero position counts as on and
    // writes 0. For example, 0.3 on a 0...1 range writes 0, and only exactly 0 writes 1.
    const float s = full.convertTo0to1 (full.snapToLegalValue (param->getPlainValue()));
    param->beginGesture();
    param->setValueQuantised (s == 0.0f ? 1.0f : 0.0f, false, 0.0);
    repaint();
}

void QV_Button::mouseUp (const juce::MouseEvent&)
{
    if (qv::realtimeModifiers().isRightButtonDown())
    {
        MidiLearner::buildButtonLearnMenu (param, this);
        return;
    }

    // Only a momentary parameter is released back to 0. A toggled one keeps the value its press
    // wrote.
    if (isMomentary() && param->getPlainValue() != 0.0f)
        param->setValueQuantised (0.0f, true, 0.0);

    // Every release closes the gesture its press opened, momentary or not.
    param->endGesture();
    repaint();
}

void QV_Button::paint (juce::Graphics& g)
{
    auto* vo = param->getValueObject();
    if (vo == nullptr)
        return;

    updateShiftedColours();
    const bool on = vo->getValue() > 0.0f;
    const int w = getWidth(), h = getHeight();

    juce::DrawablePath icon;
    // Shape B and fills 2 and 3 are used only while on and only when shape B exists; otherwise
    // shape A uses fills 0 and 1.
    const bool useB = on && ! vo->shapeB.isEmpty();
    icon.setPath (useB ? vo->shapeB : vo->shapeA);
    icon.setFill (vo->fills[useB ? 2 : 0]);
    icon.setStrokeFill (vo->fills[useB ? 3 : 1]);
    icon.setStrokeType (juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    const bool hasIcon = ! icon.getPath().isEmpty();

    const bool pressed = anySourcePressedOver (*this, false);
    const bool highlighted = anySourceOverNonTouch (*this);
    StyleSheet::paintControlBackground (g, *this, highlighted, pressed, on);

    const auto outline = icon.getStrokeFill().colour;
    auto K = vo->getColour();
    // A fully transparent value colour is replaced by the icon outline, or by the text colour when
    // there is no icon.
    if (K.getAlpha() == 0)
        K = hasIcon ? outline : findColour (StyleSheet::textColourId);

    const float b = K.getBrightness();
    const bool light = findColour (StyleSheet::tintColourId).getBrightness() >= 0.5f;
    // The brightness is pushed away from the tint: a light tint caps it at 0.25 and a dark tint
    // raises it to at least 0.75. For example, 0.6 becomes 0.25 or 0.75.
    K = K.withBrightness (light ? juce::jmax (0.0f, juce::jmin (b, 0.25f)) : juce::jmin (1.0f, juce::jmax (b, 0.75f)));
    if (! hasIcon && K.getSaturation() > 0.25f)
        K = K.withSaturation (0.25f);
    // On doubles the saturation and off halves it, capped at 1. For example, 0.4 becomes 0.8 or
    // 0.2. A text-only button is first capped at 0.25.
    K = K.withSaturation (juce::jmin (K.getSaturation() * (on ? 2.0f : 0.5f), 1.0f));
    if (! on && param->altColour)
        K = K.withHue (K.getHue() + 0.1f).withBrightness (0.8f);

    // The margin is a fifth of the shorter side. For example, a 50x30 button gets m = 6 and the
    // icon fits a 38x18 box inside it.
    const int m = juce::jmin (h / 5, w / 5);

    if (hasIcon)
    {
        icon.setStrokeFill (K.interpolatedWith (outline, 0.5f));
        icon.setFill (K.interpolatedWith (icon.getFill().colour, 0.5f).withAlpha ((juce::uint8) 0x4C));
        icon.drawWithin (g, juce::Rectangle<int> (m, m, w - 2 * m, h - 2 * m).toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    else if (w > 9 && h > 9)
    {
        // The name is drawn only when both sides exceed 9 px; a smaller button without an icon
        // shows nothing.
        g.setColour (K.withBrightness (findColour (StyleSheet::textColourId).getBrightness()));
        g.setFont (juce::Font (10.0f));
        g.drawFittedText (param->getName (10), m / 2, m / 2, w - m, h - m, juce::Justification::centred, 1);
    }
}
