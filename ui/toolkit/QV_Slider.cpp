/*
 * Implements the continuous control over one MidiParam, which is either supplied or a placeholder
 * owned by the slider. Value changes reach it through a ParameterAttachment that repaints,
 * parameter changes reach it through the change listener that runs changed(), and a 33 ms timer
 * repaints while an automator runs. A press opens a gesture and records the start value, each drag
 * writes through dragTo, and the release closes the gesture. Every event handler first takes
 * ProcessorLife::use on `paramOwner` and returns if that fails, so a deleted owning processor
 * leaves the slider inert. The NameAndValueLabel child is created on first need.
 */
#include "ui/toolkit/QV_Slider.h"

#include "core/MidiParam.h"
#include "core/ParameterAutomator.h"
#include "ui/toolkit/NameAndValueLabel.h"
#include "ui/toolkit/RealtimeModifiers.h"

#include <cmath>
#include <cstdio>

namespace
{
    // Optional "-", digits, at most one ".", and at least one digit.
    bool isPlainNumber (const juce::String& text)
    {
        // Examples: "-1.5" and "3." pass, while "." (no digit), "1.2.3", "1e3" and "" fail.
        auto t = text.getCharPointer();
        if (*t == '-')
            ++t;

        int digits = 0, points = 0;
        for (; ! t.isEmpty(); ++t)
        {
            if (*t >= '0' && *t <= '9')
                ++digits;
            else if (*t == '.' && ++points <= 1)
                continue;
            else
                return false;
        }
        return digits > 0;
    }

    // Only the slider itself counts, not its children.
    bool pressedOver (juce::Component& c)
    {
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.isDragging() && source.getComponentUnderMouse() == &c)
                return true;
        return false;
    }
} // namespace

QV_Slider::QV_Slider (MidiParam* p)
    : ParamLinkableComponent ("noname")
{
    if (p == nullptr)
    {
        placeholder = std::make_unique<MidiParam> ("none", juce::NormalisableRange<float> (0.0f, 1.0f));
        p = placeholder.get();
    }

    // The parameter's name is fetched with a 10-character limit; changed() renames the slider the
    // same way once `owner` is set.
    juce::Component::setName (p->getName (10));
    param = p;
    paramOwner = ProcessorLife::of (p->getOwningProcessor());
    setRepaintsOnMouseActivity (true);
    glow.setGlowProperties (0.0f, juce::Colour (0xffadd8e6));
    setComponentEffect (&glow);
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setFocusContainerType (juce::Component::FocusContainerType::none);

    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float) { repaint(); }, nullptr);
    attachment->sendInitialUpdate();

    param->addChangeListener (this);
    // A 33 ms period gives roughly 30 repaints a second, which timerCallback spends only on
    // automated parameters.
    startTimer (33);

    if (param->getValueObject() != nullptr)
        changed();
}

QV_Slider::~QV_Slider()
{
    // The listener is removed only while the owning processor is alive; otherwise `param` may
    // already be gone.
    if (const auto use = ProcessorLife::use (paramOwner))
        param->removeChangeListener (this);
    nameLabel.reset();
    attachment.reset();
    stopTimer();
    setComponentEffect (nullptr);
}

//==============================================================================
void QV_Slider::setName (const juce::String& newName)
{
    juce::Component::setName (newName);
    updateNameLabel();
}

void QV_Slider::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    if (shouldBeVisible)
        updateNameLabel();
    else
        hideNameLabel();
}

void QV_Slider::hideNameLabel()
{
    if (nameLabel != nullptr)
        nameLabel->setVisible (false);
}

void QV_Slider::updateNameLabel()
{
    const auto text = getName();

    // The label is created once and registers the slider as its listener, so that committed typed
    // text reaches labelTextChanged.
    if (nameLabel == nullptr)
    {
        nameLabel = std::make_unique<NameAndValueLabel> (this, "SliderName-nameLabel", text);
        addAndMakeVisible (*nameLabel);
        nameLabel->addListener (this);
    }

    if (nameLabel->getJustificationType() != juce::Justification::centred)
    {
        nameLabel->setJustificationType (juce::Justification::centred);
        nameLabel->repaint();
    }
    nameLabel->setVisible (true);
    nameLabel->setWantsKeyboardFocus (false);

    nameLabel->setName (text);
    // The rest name is always stored. The visible text is replaced only when no value is showing,
    // so a rename does not cut short the one-second value display.
    if (! nameLabel->isShowingValue())
        nameLabel->setText (text, juce::dontSendNotification);

    copyAllExplicitColoursTo (*nameLabel);
    nameLabel->setVisible (true);
    resized();
}

void QV_Slider::setValueObject (ParameterValueObject* value)
{
    // A null value object does not change the enabled state; it only renames the slider to "none".
    if (value != nullptr)
    {
        param->setValueObject (value);
        changed();
        setEnabled (true);
    }
    else
    {
        juce::Component::setName ("none");
        updateNameLabel();
    }
}

void QV_Slider::setMidiParam (MidiParam* newParam)
{
    if (newParam == nullptr || newParam == param)
        return;

    // The old listener is removed only if the old owner is still alive. `paramOwner` is then taken
    // from the new parameter, so later guards check the right processor.
    if (const auto use = ProcessorLife::use (paramOwner))
        param->removeChangeListener (this);
    param = newParam;
    paramOwner = ProcessorLife::of (param->getOwningProcessor());
    param->addChangeListener (this);

    if (auto* vo = param->getValueObject())
    {
        param->setValueObject (vo);
        changed();
        setEnabled (true);
    }
    else
    {
        juce::Component::setName ("none");
        updateNameLabel();
    }
    // changed() runs again whichever branch was taken; it returns early when there is no value
    // object.
    changed();
}

juce::String QV_Slider::getUnits() const
{
    auto* vo = param->getValueObject();
    return vo != nullptr ? vo->getUnits() : juce::String();
}

juce::String QV_Slider::getLabel() const
{
    return param->getValueObject() != nullptr ? param->getParamLabel() : juce::String();
}

void QV_Slider::setSkew (double skew)
{
    if (auto* vo = param->getValueObject())
        vo->setSkew (skew);
}

void QV_Slider::setValueInRange (double x)
{
    // The value object holds units: the value goes in as it is, within the full range.
    if (auto* vo = param->getValueObject())
    {
        const auto& full = vo->getFullRange();
        // Taking jmin and jmax keeps the clamp valid for a reversed range. For example, with a
        // range of 20...20000, 50000 is stored as 20000.
        vo->storeSilently ((float) juce::jlimit ((double) juce::jmin (full.start, full.end),
                                                 (double) juce::jmax (full.start, full.end), x));
    }
}

//==============================================================================
bool QV_Slider::isHorizontalBar() const noexcept
{
    // A horizontal bar must be at least 1.5 times as wide as it is tall. For example, 60x20 is a
    // horizontal bar, while 40x30 and any square are knobs.
    return style == 7 && ! circularDrag && (float) getWidth() >= 1.5f * (float) getHeight();
}

bool QV_Slider::isVerticalBar() const noexcept
{
    return style == 7 && ! circularDrag && (float) getHeight() >= 1.5f * (float) getWidth();
}

void QV_Slider::mouseDown (const juce::MouseEvent& e)
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    // Presses re-enable a slider that changed() disabled for not being engaged; mouseUp disables
    // it again if it is still not engaged.
    if (! isEnabled())
        setEnabled (true);

    if (param->getValueObject() == nullptr || ! isEnabled())
        return;

    if (e.mods.isCtrlDown() && nameLabel != nullptr && nameLabel->isShowing())
    {
        char text[32];
        // %g prints at most six significant digits into the 32-byte buffer. Editing commits
        // through labelTextChanged.
        std::snprintf (text, sizeof (text), "%g", (double) param->getPlainValue());
        nameLabel->setText (text, juce::dontSendNotification);
        nameLabel->showEditor();
        return;
    }

    if (e.mods.isRightButtonDown() || qv::realtimeModifiers().isRightButtonDown())
    {
        // The menu is shown asynchronously, so the callback holds a weak reference; menuResult
        // then receives null if the slider has been destroyed.
        juce::WeakReference<QV_Slider> self (this);
        buildContextMenu().showMenuAsync (juce::PopupMenu::Options(),
                                          [self] (int result) { menuResult (result, self.get()); });
        return;
    }

    if (param->isLearning())
    {
        param->startLearning();
        return;
    }

    param->beginGesture();
    // The drag is relative to the automator's base value, or to a pending value, before falling
    // back to the current normalised value.
    if (param->isAutomatorActive())
        dragStartValue = param->getExistingAutomator()->baseValue.load();
    else if (param->hasPendingValue())
        dragStartValue = param->getPendingValue();
    else
        dragStartValue = param->getNormalisedValue();

    // The first write happens on the press itself, so a click on a bar jumps straight to the
    // clicked position.
    dragTo (e);
}

void QV_Slider::dragTo (const juce::MouseEvent& e)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    float v;

    // Bars map position absolutely. For example, a vertical bar with h = 100 and y = 25 gives
    // 0.75.
    if (style == 1 || isVerticalBar())
        v = (h - (float) e.y) / h;
    else if (isHorizontalBar())
        v = (float) e.x / w;
    else
    {
        // A knob moves 300 px per full range, with right or up increasing. For example, starting
        // at 0.5, a move of 60 px right and 30 px up gives 0.5 + 90/300 = 0.8.
        const auto dx = std::nearbyint (e.position.x - e.mouseDownPosition.x);
        const auto dy = std::nearbyint (e.position.y - e.mouseDownPosition.y);
        v = (float) (dx - dy) / 300.0f + dragStartValue;
    }

    v = juce::jlimit (0.0f, 1.0f, v);
    if (invertDisplay)
        v = 1.0f - v;

    const auto mods = qv::realtimeModifiers();
    // Any modifier divides the distance from the start value by 10. For example, 0.8 from a start
    // of 0.5 becomes 0.53.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        v = (v - dragStartValue) / 10.0f + dragStartValue;

    param->setValueQuantised (v, true, 0.0);
    repaint();
}

void QV_Slider::mouseDrag (const juce::MouseEvent& e)
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    if (param->getValueObject() != nullptr && isEnabled())
        dragTo (e);
}

void QV_Slider::mouseUp (const juce::MouseEvent&)
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    // The release disables the slider again if the parameter is not engaged, undoing the press's
    // re-enable.
    if (! param->isEngaged())
        setEnabled (false);
    param->endGesture();
}

void QV_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    if (! isEnabled())
        return;

    // The default is already the normalised position of the default plain value.
    const float v = param->getDefaultValue();
    // The reset is wrapped in its own gesture, so it is a single begin/set/end.
    param->beginGesture();
    param->setValueQuantised (v, true, 0.0);
    param->endGesture();
    repaint();
}

void QV_Slider::lookAndFeelChanged()
{
    if (nameLabel != nullptr)
        copyAllExplicitColoursTo (*nameLabel);
    repaint();
}

void QV_Slider::focusLost (FocusChangeType)
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    // Losing focus closes any gesture a press left open.
    param->endGesture();
}

void QV_Slider::resized()
{
    const int w = getWidth(), h = getHeight();

    if (style == 7)
    {
        // setBounds raises the height to 14 and triggers resized again, so the return skips laying
        // out at the old size.
        if (h < 14)
        {
            setBounds (getX(), getY(), w, 14);
            return;
        }

        if (nameLabel != nullptr)
        {
            if (isHorizontalBar() || isVerticalBar())
                nameLabel->setBounds (0, 0, w, h);
            else
            {
                // The knob's name sits above the circle. For example, with w = 40 and h = 60, r =
                // min(22, 20) - 2 = 18, and the label top is 30 + 7.5 - 18 - 12 = 7.5, truncated
                // to 7.
                const double r = (double) (juce::jmin ((h - 15) / 2, w / 2) - 2);
                nameLabel->setBounds (0, (int) (0.5 * h + 7.5 - r - 12.0), w, 12);
            }
        }
    }
    else if (nameLabel != nullptr)
        nameLabel->setBounds (0, 0, w, 12);

    colourChanged();
}

void QV_Slider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    changed();
}

void QV_Slider::changed()
{
    if (param->getValueObject() == nullptr)
        return;

    if (param->isLearning())
        glow.setGlowProperties (3.0f, juce::Colour (param->hasMappings() ? 0xffffa500 : 0xff008000));
    else
        glow.setGlowProperties (0.0f, juce::Colour (0xff0000ff));
    if (getComponentEffect() != &glow)
        setComponentEffect (&glow);

    if (owner != nullptr)
        setName (param->getName (10));

    // The enabled state is left alone during a press, so that a drag in progress is not disabled.
    if (! pressedOver (*this))
        setEnabled (param->isEngaged());

    repaint();
}

void QV_Slider::timerCallback()
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    if (param->getValueObject() != nullptr && param->isAutomatorActive())
        repaint();
}

void QV_Slider::labelTextChanged (juce::Label* label)
{
    const auto use = ProcessorLife::use (paramOwner);
    if (! use)
        return;

    const auto text = label->getText();
    if (! isPlainNumber (text))
        return;

    double x = text.getDoubleValue();
    // A ":1" parameter takes its typed value as x:1 and stores 1 - 1/x. For example, 4 stores
    // 0.75, while 0 gives -inf and is dropped by the isfinite check.
    if (param->getParamLabel() == ":1")
        x = 1.0 - 1.0 / x;

    if (std::isfinite (x))
        param->setPlainValue ((float) x);
}
