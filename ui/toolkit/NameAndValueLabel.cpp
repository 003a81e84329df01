/*
 * A slider's caption that shows the parameter's formatted value for one second after each change,
 * then returns to its rest name. The parameter attachment drives formatValue, which formats
 * through formatPlainValue and restarts the timer. The timer restores the name unless the label is
 * being edited. Painting turns the text a quarter turn in tall narrow slots and dims it when the
 * label or its slider is disabled.
 */
#include "ui/toolkit/NameAndValueLabel.h"

#include "core/MidiParam.h"
#include "ui/toolkit/QV_Slider.h"

#include <cmath>

namespace
{
    double nearest (double x) { return std::round (x); } // halves away from zero

    bool isPowerOfTwoAboveOne (double x)
    {
        // Values above 1e9 are rejected before the int64 cast. 8 gives true; 6, 1 and 0.5 give
        // false.
        if (x <= 1.0 || x > 1.0e9)
            return false;
        const auto n = (juce::int64) x;
        return (n & (n - 1)) == 0;
    }

    bool disabledHere (const juce::Component& c)
    {
        return ! c.isEnabled();
    }
} // namespace

NameAndValueLabel::NameAndValueLabel (QV_Slider* s, const juce::String& componentName, const juce::String& text)
    : juce::Label (componentName, text)
    , slider (s)
    , restName (text)
{
    setJustificationType (juce::Justification::centred);
    setInterceptsMouseClicks (false, false);
    setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));

    auto typeface = juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (juce::Font (12.0f));
    setFont (typeface != nullptr ? juce::Font (typeface).withHeight (14.0f) : juce::Font (14.0f));

    setColour (juce::Label::textWhenEditingColourId, findColour (juce::Label::textWhenEditingColourId));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    setWantsKeyboardFocus (false);

    // The rest text ends up as the component name, replacing the text given to the base class.
    restName = componentName;
    juce::Label::setName (componentName);
    setSize (50, 10);

    // The callback runs on each parameter change and skips NaN. sendInitialUpdate runs it once
    // now, so the label starts on the value and returns to the name after a second.
    attachment = std::make_unique<juce::ParameterAttachment> (
        *slider->getMidiParam(),
        [this] (float v) {
            if (! std::isnan (v))
                formatValue();
        },
        nullptr);
    attachment->sendInitialUpdate();
}

NameAndValueLabel::~NameAndValueLabel()
{
    // The attachment is released first, so no parameter callback arrives while the timer is being
    // stopped.
    attachment.reset();
    stopTimer();
}

void NameAndValueLabel::setName (const juce::String& newName)
{
    restName = newName;
    juce::Label::setName (newName);
}

juce::String NameAndValueLabel::formatPlainValue (float plain) const
{
    auto* p = slider->getMidiParam();
    auto* vo = p->getValueObject();
    if (vo == nullptr)
        return {};

    double f = plain;
    juce::String prefix = p->getParamLabel();
    juce::String units = vo->getUnits();
    const int mode = vo->getBeatMode();

    // Beat mode 6 rounds to whole steps.
    if (mode == 6)
        f = nearest (f);

    // For units "meas", the prefix becomes "1/" in every beat mode except 0, and empty in mode 0.
    if (units == "meas")
        prefix = mode != 0 ? "1/" : "";

    bool ratio = false;
    if (prefix == "1/" || prefix == "1:")
    {
        if (f < 0.0)
        {
            prefix = "-" + prefix;
            f = -f;
        }

        // Values near 0, or at or above 0.9999, keep an empty prefix and show as plain numbers.
        if (f < 0.0001 || f + 0.0001 > 1.0)
            prefix = {};
        else
        {
            units = {};
            f = 1.0 / f;
            // Triplet: f = 1/12 gives 12, and 12/3 = 4, so it shows 8 "trip". Dotted is checked
            // afterwards on the new f: f = 0.375 gives 2.67, and 3·2.67 = 8, so it shows 4 "dot".
            if (isPowerOfTwoAboveOne (nearest (f / 3.0)))
            {
                f = nearest (2.0 * f / 3.0);
                units = "trip";
            }
            if (isPowerOfTwoAboveOne (nearest (3.0 * f)))
            {
                f = nearest (3.0 * f / 2.0);
                units = "dot";
            }
        }
    }
    else if (prefix == ":1")
    {
        // f = 0.5 gives w = 2 and shows "2.0:1". f = 1 makes w infinite, and the fixed sign string
        // is used instead.
        const double w = 1.0 / (1.0 - f);
        prefix = (std::isfinite (w) ? juce::String (w, 1) : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))) + ":";
        f = 1.0;
        ratio = true;
    }

    if (! ratio && f >= 1000.0)
    {
        // 1500 ms becomes 1.5 s. Any other unit gets a "k": 2000 Hz becomes 2 kHz.
        units = units == "ms" ? juce::String ("s") : "k" + units;
        f /= 1000.0;
    }

    const auto& full = vo->getFullRange();
    // Semitone parameters whose range starts at or above 0 and ends above 24 show note names, with
    // middle C in octave 4: 60 gives "C4". Values outside 0 ... 127 show nothing.
    if (units == "semis" && full.start >= 0.0f && full.end > 24.0f)
    {
        const int note = (int) f;
        return juce::isPositiveAndBelow (note, 128) ? juce::MidiMessage::getMidiNoteName (note, false, true, 4) : juce::String();
    }

    const auto n = (juce::int64) f;
    // Whole numbers and values beyond ±10 show truncated toward zero (12.7 gives "12"). Values
    // above 1 get one decimal (2.34 gives "2.3"), others two (0.5 gives "0.50").
    if (f == (double) n || std::abs (f) > 10.0)
        return prefix + juce::String (n) + " " + units;
    if (std::abs (f) > 1.0)
        return prefix + juce::String (f, 1) + " " + units;
    return prefix + juce::String (f, 2) + " " + units;
}

void NameAndValueLabel::formatValue()
{
    auto* p = slider->getMidiParam();
    if (p->getValueObject() == nullptr)
        return;

    setText (formatPlainValue (p->getPlainValue()), juce::dontSendNotification);
    // Each change restarts the one-second timer, so the name returns one second after the last
    // change.
    startTimer (1000);
}

void NameAndValueLabel::timerCallback()
{
    // While the label is being edited, the timer keeps running and retries each second.
    if (isBeingEdited())
        return;

    // Back to the name without notification: the slider reads notified texts as typed values.
    setText (restName, juce::dontSendNotification);
    stopTimer();
}

void NameAndValueLabel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const bool disabled = disabledHere (*this) || disabledHere (*slider);

    // Tall slots (height at least 1.5 × width, e.g. 20 x 60) draw the text turned a quarter turn
    // counter-clockwise about a point near the bottom. This is skipped when the slider drags
    // circularly or keeps its name upright.
    if ((float) h >= 1.5f * (float) w && ! slider->circularDrag && ! slider->keepNameUpright)
    {
        const float s = (float) juce::jmin (15, w);
        auto colour = findColour (juce::Label::textColourId);
        if (disabled)
            colour = colour.withSaturation (juce::jmin (colour.getSaturation() * 0.5f, 1.0f)).withAlpha ((juce::uint8) 0x66);

        g.setColour (colour);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, (float) (w / 2), (float) h - s * 0.5f));
        g.setFont (juce::Font (s));
        g.drawText (getText(), juce::Rectangle<float> ((float) (w / 2) - s / 2.0f, (float) h - s, (float) h - 3.0f, s),
                    juce::Justification::centred, false);
        return;
    }

    // Labels narrower than 10 px and labels being edited draw nothing here.
    if (w < 10 || isBeingEdited())
        return;

    auto colour = findColour (juce::Label::textColourId);
    if (disabled)
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.25f)));

    g.setColour (colour);
    g.setFont (getFont());

    auto text = getText();
    // Names containing "password" mask the text with one "*" per character, unless the text itself
    // contains "password".
    if (getName().contains ("password") && ! text.contains ("password"))
        text = juce::String::repeatedString ("*", text.length());

    g.drawFittedText (text, 3, 3, w - 6, h - 6, getJustificationType(), juce::jmax (1, h - 6), getMinimumHorizontalScale());
}
