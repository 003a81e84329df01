#include "ui/editor/AutomationControl.h"

#include "core/InternalPlugin.h"
#include "core/ParameterAutomator.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>

namespace automation_control
{
    // Lists a processor's automated parameters and edits the selected one's automator.
    // AutomationList keeps rowParams (the parameter indices shown as rows), selectedIndex and
    // currentAutomator. It adds rows from the add button's menu, removes them on delete, rebuilds
    // them whenever the processor broadcasts a change, and sends a change message when the
    // automator to show may have changed. AutomationControl listens to that list and points its
    // rate, depth, skew and phase parameters at the automator's own value objects, so its sliders
    // and graph edit the automator directly; when nothing is selected, it points them back at its
    // own objects. Callbacks reach the processor only while useTarget() grants it.
    constexpr int plusIcon = 54;

    juce::String cutName (MidiParam& p)
    {
        // Names are requested at 10 characters and cut to 10 again, so rows and labels never run
        // longer.
        return p.getName (10).substring (0, 10);
    }

    bool isLightScheme (juce::Component& c)
    {
        // A tint with brightness 0.5 or more counts as a light scheme, which dims row text and
        // changes the placeholder colour.
        return c.getLookAndFeel().findColour (StyleSheet::tintColourId).getBrightness() >= 0.5f;
    }

    void share (MidiParam& param, ParameterValueObject* object)
    {
        // Points the parameter at another value object, so its slider edits that object; a null
        // object, or one already shared, changes nothing.
        if (object != nullptr && param.getValueObject() != object)
            param.setValueObject (object);
    }
} // namespace automation_control

//==================================================================================================
AutomationList::AutomationList()
    : juce::ListBox ({}, nullptr)
{
    // The list is its own model: row count, painting, clicks and the delete key all come back to
    // this class.
    setModel (this);

    setAddIcon();
    addButton.setColour (juce::TextButton::buttonColourId, juce::Colours::yellow);
    addButton.setColour (StyleSheet::midtoneColourId, juce::Colours::yellow);
    addButton.setWantsKeyboardFocus (false);
    // The button is toggled on and never takes focus, so clicking it leaves the keyboard focus
    // where it was.
    addButton.setToggleState (true, juce::dontSendNotification);
    addButton.addListener (this);
    addAndMakeVisible (addButton);

    setColour (juce::ListBox::outlineColourId, findColour (StyleSheet::panelContrastColourId));
    setOutlineThickness (1);
}

AutomationList::~AutomationList()
{
    addButton.removeListener (this);
    // The old target is reached only through a granted useTarget().
    if (const auto use = useTarget())
        if (auto* t = target.get())
            t->removeChangeListener (this);
    currentAutomator = nullptr;
    setModel (nullptr);
}

void AutomationList::setAddIcon()
{
    // Only the StyleSheet look has the icon; any other look leaves the button's images as they
    // are.
    if (auto* look = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        addButton.setImages (&look->getIcon (automation_control::plusIcon));
}

void AutomationList::lookAndFeelChanged()
{
    // The icon is a copy: a new scheme draws it anew.
    setAddIcon();
}

InternalPlugin* AutomationList::getTargetProcessor() const
{
    return target.get();
}

ParameterAutomator* AutomationList::getCurrentAutomator() const
{
    return currentAutomator.get();
}

void AutomationList::setTargetProcessor (InternalPlugin* processor)
{
    // A MessageManagerLock blocks until the message thread is held, so the target can be swapped
    // from another thread without a callback seeing it half set.
    const juce::MessageManagerLock lock;

    if (const auto use = useTarget())
        if (auto* old = target.get())
            old->removeChangeListener (this);

    target = processor;
    // What getLife() returns is kept with the pointer, and it is cleared for a null processor.
    targetLife = processor != nullptr ? processor->getLife() : nullptr;

    if (processor != nullptr)
        processor->addChangeListener (this);

    // Rows are rebuilt at once from the new processor's active automators.
    rebuildRows();
}

void AutomationList::rebuildRows()
{
    auto* t = getTargetProcessor();
    // With no processor, the list is emptied through the -1 case.
    if (t == nullptr)
    {
        setAutomationEnabled (-1, false);
        return;
    }

    // Each parameter passes its automator's active state, so active ones are added and inactive
    // ones removed; each enabled parameter sends its own change message.
    for (int i = 0; i < t->getNumParams(); ++i)
        if (auto* p = t->getParamAt (i))
            setAutomationEnabled (i, p->isAutomatorActive());
}

void AutomationList::setAutomationEnabled (int index, bool on)
{
    auto* t = getTargetProcessor();

    if (t == nullptr || index == -1)
    {
        // Nothing to list: the panel is told, so that it lets go of what it showed.
        const bool hadSomething = currentAutomator != nullptr || ! rowParams.isEmpty();
        currentAutomator = nullptr;
        rowParams.clear();
        selectedIndex = -1;
        if (hadSomething)
            sendChangeMessage();
        refresh();
        return;
    }

    auto* p = t->getParamAt (index);
    if (p == nullptr)
        return;

    if (on)
    {
        auto* automator = p->getAutomator();
        // The automator is switched on even when its row already exists.
        automator->setEnabled (true);
        if (! rowParams.contains (index))
            rowParams.add (index);

        // The first row added while nothing is current becomes the selection; later additions keep
        // the current one.
        if (currentAutomator == nullptr)
        {
            selectedIndex = rowParams.indexOf (index);
            currentAutomator = automator;
        }
        // Sent on every enable, even for an existing row, so the panel refreshes its view of the
        // current automator.
        sendChangeMessage();
    }
    else
    {
        const int row = rowParams.indexOf (index);
        if (row >= 0)
        {
            rowParams.remove (row);
            if (selectedIndex == row)
                selectedIndex = -1;
            else if (selectedIndex > row)
                --selectedIndex;
        }
        // The automator is switched off even when the parameter had no row.
        p->getAutomator()->setEnabled (false);
    }

    refresh();
}

void AutomationList::refresh()
{
    // updateContent and the selection calls can report selection changes; selectingQuietly stops
    // selectedRowsChanged from treating them as a choice.
    selectingQuietly = true;
    updateContent();
    showSelection();
    selectingQuietly = false;
    // resized moves the add button to just under the new last row.
    resized();
    repaint();
}

void AutomationList::showSelection()
{
    // The scoped setter keeps this quiet even when it is called on its own, and afterwards
    // restores the earlier value.
    const juce::ScopedValueSetter<bool> quiet (selectingQuietly, true);
    // The row is selected without scrolling and every other row is deselected; an index outside
    // the rows clears the selection.
    if (juce::isPositiveAndBelow (selectedIndex, rowParams.size()))
        selectRow (selectedIndex, true, true);
    else
        deselectAllRows();
}

juce::String AutomationList::getRowText (int row) const
{
    auto* t = getTargetProcessor();
    if (t == nullptr || ! juce::isPositiveAndBelow (row, rowParams.size()))
        return {};

    // Rows map to parameter indices through rowParams; with rowParams [2, 5], row 0 names
    // parameter 2.
    auto* p = t->getParamAt (rowParams[row]);
    return p != nullptr ? automation_control::cutName (*p) : juce::String();
}

void AutomationList::chooseRow (int row)
{
    if (! juce::isPositiveAndBelow (row, rowParams.size()))
    {
        selectedIndex = -1; // the panel keeps showing what it shows
        return;
    }

    selectedIndex = row;
    auto* t = getTargetProcessor();
    auto* p = t != nullptr ? t->getParamAt (rowParams[row]) : nullptr;
    if (p == nullptr)
        return;

    // A choice always notifies, even for the row already chosen, so the panel shows that automator
    // again.
    currentAutomator = p->getAutomator();
    sendChangeMessage();
}

//==================================================================================================
juce::PopupMenu AutomationList::buildAddMenu()
{
    juce::PopupMenu menu;
    auto* t = getTargetProcessor();
    if (t == nullptr)
        return menu;

    const auto text = findColour (StyleSheet::textColourId);
    juce::String lastGroup;
    // k counts the group headers so far and sets the hue shift of that group's items.
    int k = 0;

    for (int i = 0; i < t->getNumParams(); ++i)
    {
        auto* p = t->getParamAt (i);
        if (p == nullptr)
            continue;

        const auto group = t->getGroupName (i);
        // Ungrouped parameters become plain items and do not end the current group.
        if (group.isEmpty())
        {
            // Item ids are the parameter index + 1, so 0 stays the dismissed result.
            menu.addItem (i + 1, automation_control::cutName (*p));
            continue;
        }

        // A header appears whenever the group differs from the previous grouped item, so a group
        // split by another one gets a second header and a new hue.
        if (group != lastGroup)
        {
            menu.addSectionHeader (group);
            lastGroup = group;
            ++k;
        }
        // Group k is rotated k / 10 of a turn in hue, at half saturation: the first group by 0.1,
        // the second by 0.2.
        menu.addColouredItem (i + 1, automation_control::cutName (*p),
                              text.withSaturation (0.5f).withRotatedHue ((float) k / 10.0f));
    }

    return menu;
}

void AutomationList::addMenuResult (int result, AutomationList* list)
{
    // list is null once the list was deleted while the menu was open, and 0 is a dismissed menu.
    if (list == nullptr || result <= 0)
        return;
    const auto use = list->useTarget();
    if (! use || list->getTargetProcessor() == nullptr)
        return;

    // Result 4, for example, enables the automator of parameter 3.
    const int index = result - 1;
    list->setAutomationEnabled (index, true);

    const int row = list->rowParams.indexOf (index);
    if (row < 0)
        return;

    // The row is selected quietly and then chosen, so the panel shows this automator even when
    // another one was current.
    list->selectedIndex = row;
    list->showSelection();
    list->chooseRow (row);
}

void AutomationList::buttonClicked (juce::Button* button)
{
    const auto use = useTarget();
    if (! use)
        return;

    if (button != &addButton || getTargetProcessor() == nullptr)
        return;

    // The menu runs asynchronously; the SafePointer turns null if the list goes before a result
    // arrives.
    juce::Component::SafePointer<AutomationList> safe (this);
    buildAddMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                                  [safe] (int result) { addMenuResult (result, safe.getComponent()); });
}

void AutomationList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto use = useTarget();
    if (! use)
        return;

    // Only broadcasts from the target itself rebuild the rows.
    if (source != nullptr && source == static_cast<juce::ChangeBroadcaster*> (target.get()))
        rebuildRows();
}

//==================================================================================================
int AutomationList::getNumRows()
{
    return rowParams.size();
}

void AutomationList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows past the end of rowParams draw nothing.
    if (row >= rowParams.size())
        return;

    const auto a = findColour (StyleSheet::textColourId);
    const auto b = findColour (StyleSheet::accentColourId);
    // Selected rows are filled with the half-way mix of text and accent at brightness 0.2, and
    // their text uses that mix at 0.8. On a light scheme, any row's text is set to brightness
    // 0.66.
    const auto mix = a.interpolatedWith (b, 0.5f);

    auto textColour = a;
    if (selected)
    {
        g.fillAll (mix.withBrightness (0.2f));
        textColour = mix.withBrightness (0.8f);
    }
    if (automation_control::isLightScheme (*this))
        textColour = textColour.withBrightness (0.66f);

    g.setColour (textColour);
    g.drawText (getRowText (row), 10, 0, width - 20, height, juce::Justification::centredLeft, false);
}

void AutomationList::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    const auto use = useTarget();
    if (! use)
        return;

    chooseRow (row);
    // Focus lets the ListBox pass the delete key on to deleteKeyPressed.
    grabKeyboardFocus();
}

void AutomationList::selectedRowsChanged (int lastRowSelected)
{
    const auto use = useTarget();
    if (! use)
        return;

    // Selections made by refresh or showSelection are ignored; only other selection changes choose
    // a row.
    if (! selectingQuietly)
        chooseRow (lastRowSelected);
}

void AutomationList::deleteKeyPressed (int row)
{
    const auto use = useTarget();
    if (! use)
        return;

    if (! juce::isPositiveAndBelow (row, rowParams.size()))
        return;

    // The selection is dropped, while currentAutomator is left as it is.
    selectedIndex = -1;
    if (auto* t = getTargetProcessor())
    {
        if (auto* p = t->getParamAt (rowParams[row]))
        {
            p->getAutomator()->setEnabled (false);
            // The parameter's change message tells its listeners that the automator went off.
            p->sendChangeMessage();
        }
    }
    rowParams.remove (row);
    refresh();
}

void AutomationList::paint (juce::Graphics& g)
{
    // The outline colour is read again on each paint, so it follows the current scheme.
    setColour (juce::ListBox::outlineColourId, findColour (StyleSheet::panelContrastColourId));
    // Under 50 px wide, the list body is not painted; the overlays in paintOverChildren still are.
    if (getWidth() >= 50)
        juce::ListBox::paint (g);
}

void AutomationList::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);
    StyleSheet::paintHighlight (g, *this);
    drawBevelFrame (g, *this, juce::Colours::transparentBlack);

    // The placeholder text shows only while there are no rows.
    if (! rowParams.isEmpty())
        return;

    g.setFont (juce::Font (14.0f, juce::Font::italic));
    g.setColour (automation_control::isLightScheme (*this) ? findColour (StyleSheet::midtoneColourId)
                                                           : findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0xB2));
    g.drawText ("Add Automation", 5, 4, getWidth() - 10, getHeight() - 4, juce::Justification::centred, true);
}

void AutomationList::resized()
{
    juce::ListBox::resized();

    // With no rows, the button sits centred and 23 px above the middle. Otherwise it sits at the
    // right edge just under the last row; for three rows of height 22, y = 3 * 22 + 4 = 70.
    if (rowParams.isEmpty())
        addButton.setBounds (getWidth() / 2 - 7, getHeight() / 2 - 15 - 8, 15, 15);
    else
        addButton.setBounds (getWidth() - 19, rowParams.size() * getRowHeight() + 4, 15, 15);
    // Kept above the rows so that clicks reach it.
    addButton.toFront (false);
}

//==================================================================================================
AutomationControl::AutomationControl()
{
    // Until an automator is selected, valueTarget uses the panel's own Base parameter.
    valueTarget = &baseParam;
    list.setName ({});

    setName ("Automation");
    copyAllExplicitColoursTo (graph);
    graph.waveBox.setVisible (true);

    addAndMakeVisible (depthSlider);
    depthSlider.setName ("%");
    depthParam.setName ("Spectrum");
    depthParam.setRange (0.0f, 100.0f);
    depthParam.getValueObject()->setColour (juce::Colours::blue);

    addAndMakeVisible (rateSlider);
    rateSlider.setName ("Freq");
    rateParam.setName ("Freq");
    rateParam.setRange (0.1f, 10.0f);
    rateParam.setUnits ("Hz");
    // Beats: 1/64 to 4 measures with 0.5 measure at the middle of the control.
    const double middle = (0.5 - 1.0 / 64.0) / (4.0 - 1.0 / 64.0);
    // The skew puts 0.5 measure at the middle of the control: middle = 0.484375 / 3.984375 ≈
    // 0.1216, and skew = log 0.5 / log 0.1216 ≈ 0.33, so 0.1216 raised to 0.33 is 0.5.
    rateParam.setRangeFor (ParameterValueObject::beatKind,
                           juce::NormalisableRange<float> (1.0f / 64.0f, 4.0f, 0.0f, (float) (std::log (0.5) / std::log (middle))));
    rateParam.setBeatQuantisation (5);

    addAndMakeVisible (valueSlider);
    valueSlider.setName ("Value");
    baseParam.setName ("Base");

    addAndMakeVisible (skewSlider);
    skewSlider.setValueInRange (0.0);
    skewParam.setName ("Skew");
    skewParam.setRange (-100.0f, 100.0f);
    skewParam.setUnits ("%");

    addAndMakeVisible (phaseSlider);
    phaseSlider.setValueInRange (0.0);
    phaseParam.setName ("Phase");
    phaseParam.setRange (-180.0f, 180.0f);
    phaseParam.setUnits (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));

    // The panel's own value objects are kept so that letGo can point the four parameters back at
    // them after they shared an automator's objects.
    ownRate = rateParam.getValueObject();
    ownSkew = skewParam.getValueObject();
    ownPhase = phaseParam.getValueObject();
    ownDepth = depthParam.getValueObject();

    addAndMakeVisible (list);
    addAndMakeVisible (graph);
    // The graph's pad moves rate across and depth upwards.
    graph.xParam = &rateParam;
    graph.yParam = &depthParam;

    list.addChangeListener (this);
    graph.waveBox.addChangeListener (this);

    setShiftParameters (-0.1f, 1.05f);
    // 620 x 320 is under the height limit in resized (0.66 * 620 ≈ 409), so it is kept.
    setSize (620, 320);
}

AutomationControl::~AutomationControl()
{
    graph.waveBox.removeChangeListener (this);
    list.removeChangeListener (this);
    // letGo runs only while useTarget() grants the target.
    if (const auto use = list.useTarget())
        letGo();
    else
        graph.source = nullptr; // its processor is gone; the sliders leave its parameter alone
}

void AutomationControl::letGo()
{
    // These are cleared first, so the graph reads no oscillator or parameter while they are
    // swapped back.
    graph.source = nullptr;
    graph.xParam = nullptr;
    graph.yParam = nullptr;

    automation_control::share (rateParam, ownRate.get());
    automation_control::share (skewParam, ownSkew.get());
    automation_control::share (phaseParam, ownPhase.get());
    automation_control::share (depthParam, ownDepth.get());

    // Only while the automated parameter lives can the slider stop listening to it.
    if (boundParam != nullptr)
    {
        valueSlider.setMidiParam (&baseParam);
        valueSlider.setName ("Value");
    }
    // valueTarget returns to Base in every case, so later edits go to the panel's own parameter.
    boundParam = nullptr;
    valueTarget = &baseParam;
}

void AutomationControl::showSelectedAutomator()
{
    auto* automator = list.getCurrentAutomator();
    auto* p = automator != nullptr ? automator->getTarget() : nullptr;

    // No automator, or an automator without a target, resets the panel to its own parameters.
    if (p == nullptr)
    {
        letGo();
        return;
    }

    valueTarget = p;
    // The slider is rebound only when the parameter changes; boundParam records it so letGo knows
    // to unbind.
    if (valueSlider.getMidiParam() != p)
    {
        valueSlider.setMidiParam (p);
        boundParam = p;
    }
    valueSlider.setName (automation_control::cutName (*p));
    valueSlider.repaint();

    // The four sliders now edit the automator's own value objects; letGo reverses this.
    automation_control::share (depthParam, automator->getDepth());
    automation_control::share (rateParam, automator->getRate());
    automation_control::share (skewParam, automator->getSkew());
    automation_control::share (phaseParam, automator->getPhase());

    graph.source = &automator->oscillator;
    // Set silently, so showing the automator's waveform sends no change back into
    // changeListenerCallback.
    graph.waveBox.setSelectedIndexSilently (automator->oscillator.waveType.load());
    graph.xParam = &rateParam;
    graph.yParam = &depthParam;

    resized();
}

void AutomationControl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto use = list.useTarget();
    if (! use)
        return;

    if (source == &graph.waveBox)
    {
        // A wave choice is written to the current automator's oscillator; with no automator
        // current, it is dropped.
        if (auto* automator = list.getCurrentAutomator())
            automator->oscillator.setWaveType (graph.waveBox.selectedIndex);
    }
    else if (source == &list)
    {
        showSelectedAutomator();
    }
}

void AutomationControl::resized()
{
    const int w = getWidth(), h = getHeight();

    // Height is capped at 0.66 of the width: 620 x 500 becomes 620 x 409, and the setSize call
    // runs the layout again.
    if ((float) h > (float) w * 0.66f)
    {
        setSize (w, (int) ((float) w * 0.66f));
        return;
    }

    const int m = juce::jmin (h - 8, w - 8);
    const int d = w / 2 - 4;
    // If the shorter side or half the width falls below 30 px, the layout is left as it was.
    if (m < 30 || d < 30)
        return;

    // At 620 x 320: d = 306 and m = 312. The graph is 288 x 192 at (17, 4), and the value slider
    // sits at y 213, 52 high. Skew and phase are 151 wide side by side at y 265, and the list
    // fills x 309 to 612.
    graph.setBounds (17, 4, d - 18, 2 * h / 3 - 21);
    // A bar is at least 14 high (the slider sees to that); the rows below keep their places.
    const int rateBottom = graph.getBottom() + 13;
    rateSlider.setBounds (graph.getX(), graph.getBottom(), graph.getWidth(), 13);
    depthSlider.setBounds (graph.getX() - 13, graph.getY(), 13, graph.getHeight());
    valueSlider.setBounds (4, rateBottom + 4, d - 4, m / 6);
    skewSlider.setBounds (4, valueSlider.getBottom(), (int) ((float) (d - 4) * 0.5f), m / 6);
    phaseSlider.setBounds (skewSlider.getRight(), skewSlider.getY(), skewSlider.getWidth(), skewSlider.getHeight());
    const int g = graph.getRight() + 4;
    list.setBounds (g, 4, w - g - 8, h - 8);
}

void AutomationControl::paint (juce::Graphics& g)
{
    updateShiftedColours();
    // The list takes this panel's shifted colours on each paint, so both change together.
    copyAllExplicitColoursTo (list);
    // With drawBackground off, nothing is filled behind the children.
    if (drawBackground)
        fillPanel (g, getLocalBounds().toFloat(), findColour (StyleSheet::panelColourId));
}

juce::String AutomationControl::getTooltip()
{
    return "Automation Control\nAutomate this parameter";
}
