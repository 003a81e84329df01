// The automation editor: opened from the product's editor frame, its layout while empty,
// automating a parameter from the add menu (the row, the value slider, the scope and the
// waveform), removing it, rows of parameters whose cut names agree, and the window going with
// its processor.
#include "ui/editor/AutomationControl.h"
#include "core/InternalPlugin.h"
#include "core/ParameterAutomator.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"

#include "ProductEditorRig.h"

#include <gtest/gtest.h>

namespace AutomationControlTestCases
{
namespace
{
    using Rect = juce::Rectangle<int>;

    // A processor whose two band gains agree in their first 10 characters, in two named groups.
    struct TwinBandsProcessor : InternalPlugin
    {
        TwinBandsProcessor()
            : InternalPlugin (BusesProperties()
                                  .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
        {
            for (const char* name : { "Drive", "Band Gain 1", "Band Gain 2", "Tone Low", "Tone High" })
                params.add (new MidiParam (name, { 0.0f, 1.0f }));
            groups.add ({ 1, 2, "Bands" });
            groups.add ({ 3, 4, "Tone" });
            postConstruct();
        }
        ~TwinBandsProcessor() override { stopThreadsBeforeDestruction(); }
        void prepare (double, int) override {}
        void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        std::unique_ptr<juce::Component> createProcessorPanel() override { return std::make_unique<juce::Component>(); }
    };

    // The panel on its own (not in a window) for a processor, as the frame sets it up.
    struct BarePanel
    {
        explicit BarePanel (InternalPlugin& processor)
        {
            panel.list.setTargetProcessor (&processor);
            panel.showSelectedAutomator();
            panel.setVisible (true); // pointers find its children
        }

        qvtest::OwnedLook look { true };
        AutomationControl panel;
    };

    SettingsWindow* windowOf (AP_Layout& layout)
    {
        auto* screen = dynamic_cast<Screen*> (layout.getLastOverlay());
        return screen != nullptr ? dynamic_cast<SettingsWindow*> (screen->getContent()) : nullptr;
    }

    // Waits for the list's change message to reach the panel.
    bool showsAutomatorOf (AutomationControl& panel, MidiParam& p)
    {
        return qvtest::pumpUntil ([&] { return panel.getValueTarget() == &p; }, 2000);
    }

    // Whether the menu holds, in order, exactly these items: {id, text} or a section header {0, name}.
    std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, juce::String>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back ({ it.getItem().itemID, it.getItem().text });
        return items;
    }
} // namespace

TEST (AutomationEditor, OpensEmptyForAProductWithoutAutomators)
{
    qvtest::ProductEditorRig rig;
    rig.open();
    auto* panel = rig.layout().openAutomationEditor();
    ASSERT_NE (panel, nullptr);

    auto* window = windowOf (rig.layout());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTitle(), "Automation");
    EXPECT_EQ (window->getContent(), panel);
    EXPECT_EQ (window->getProcessor(), rig.host.processor.get());
    EXPECT_FALSE (panel->drawBackground);
    EXPECT_EQ (panel->getName(), "Automation");
    EXPECT_EQ (panel->getTooltip(), "Automation Control\nAutomate this parameter");

    EXPECT_EQ (panel->getBounds().withPosition (0, 0), Rect (0, 0, 620, 320));
    EXPECT_EQ (panel->graph.getBounds(), Rect (17, 4, 288, 192));
    EXPECT_EQ (panel->rateSlider.getBounds(), Rect (17, 196, 288, 14)); // 13 asked, a bar's least is 14
    EXPECT_EQ (panel->depthSlider.getBounds(), Rect (4, 4, 13, 192));
    EXPECT_EQ (panel->valueSlider.getBounds(), Rect (4, 213, 302, 52));
    EXPECT_EQ (panel->skewSlider.getBounds(), Rect (4, 265, 151, 52));
    EXPECT_EQ (panel->phaseSlider.getBounds(), Rect (155, 265, 151, 52));
    EXPECT_EQ (panel->list.getBounds(), Rect (309, 4, 303, 312));

    // Nothing listed: the add button over the centred "Add Automation".
    EXPECT_EQ (panel->list.getNumRows(), 0);
    EXPECT_EQ (panel->list.addButton.getBounds(), Rect (303 / 2 - 7, 312 / 2 - 23, 15, 15));
    EXPECT_TRUE (panel->list.addButton.isVisible());
    EXPECT_TRUE (panel->list.addButton.getToggleState());
    EXPECT_FALSE (panel->list.addButton.getWantsKeyboardFocus());
    const auto listImage = qvtest::paintToImage (panel->list);
    const auto background = listImage.getPixelAt (150, 250).getPixelARGB().getNativeARGB();
    int textPixels = 0;
    for (int y = 150; y < 166; ++y)
        for (int x = 100; x < 200; ++x)
            textPixels += qvtest::pixelNear (listImage, x, y, background, 20) ? 0 : 1;
    EXPECT_GT (textPixels, 40);

    // The controls edit the panel's own parameters; the pad has none.
    EXPECT_EQ (panel->getValueTarget(), &panel->baseParam);
    EXPECT_EQ (panel->valueSlider.getMidiParam(), &panel->baseParam);
    EXPECT_EQ (panel->graph.source, nullptr);
    EXPECT_EQ (panel->graph.xParam, nullptr);
    EXPECT_EQ (panel->graph.yParam, nullptr);
    EXPECT_TRUE (panel->graph.waveBox.isVisible());
    EXPECT_EQ (panel->depthParam.getName (100), "Spectrum");
    EXPECT_EQ (panel->depthParam.getValueObject()->getColour(), juce::Colours::blue);
    EXPECT_FLOAT_EQ (panel->depthParam.getFullRange().end, 100.0f);
    EXPECT_FLOAT_EQ (panel->skewParam.getFullRange().start, -100.0f);
    EXPECT_FLOAT_EQ (panel->phaseParam.getFullRange().end, 180.0f);
    EXPECT_FLOAT_EQ (panel->skewParam.getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (panel->phaseParam.getPlainValue(), 0.0f);
    EXPECT_EQ (panel->rateParam.getUnits(), "meas"); // beats: 1/64 to 4 measures, 0.5 in the middle
    EXPECT_NEAR (panel->rateParam.getFullRange().convertFrom0to1 (0.5f), 0.5f, 1.0e-4);
    EXPECT_FLOAT_EQ (panel->rateParam.getFullRange().start, 1.0f / 64.0f);
    EXPECT_EQ (panel->valueSlider.getName(), "Value");
    EXPECT_EQ (panel->depthSlider.getName(), "%");
    EXPECT_EQ (panel->rateSlider.getName(), "Freq");

    // The product names no groups: one plain item per parameter, id = index + 1.
    auto& processor = *rig.host.processor;
    const auto items = itemsOf (panel->list.buildAddMenu());
    ASSERT_EQ ((int) items.size(), processor.getNumParams());
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        EXPECT_EQ (items[(size_t) i].first, i + 1);
        EXPECT_EQ (items[(size_t) i].second, processor.getParamAt (i)->getName (100).substring (0, 10));
    }
    EXPECT_EQ (items[4].second, "Filter"); // "Filter Mix" shows its display name

    window->getCloseButton().triggerClick();
    qvtest::pump (30);
}

TEST (AutomationEditor, AutomatingFilterMixRunsItsScopeAndTakesTheWaveform)
{
    qvtest::ProductEditorRig rig;
    rig.startPlaying();
    rig.open();
    auto* panel = rig.layout().openAutomationEditor();
    ASSERT_NE (panel, nullptr);
    auto& filterMix = rig.host.param (4); // "Filter Mix", shown as "Filter"
    ASSERT_EQ (filterMix.getName (100), "Filter");
    ASSERT_FALSE (filterMix.isAutomatorActive());

    AutomationList::addMenuResult (5, &panel->list);
    ASSERT_TRUE (showsAutomatorOf (*panel, filterMix));
    auto* automator = filterMix.getExistingAutomator();
    ASSERT_NE (automator, nullptr);
    EXPECT_TRUE (filterMix.isAutomatorActive());
    EXPECT_EQ (panel->list.getRowParameters(), juce::Array<int> ({ 4 }));
    EXPECT_EQ (panel->list.getRowText (0), "Filter");
    EXPECT_EQ (panel->list.getSelectedIndex(), 0);
    EXPECT_TRUE (panel->list.isRowSelected (0));
    EXPECT_EQ (panel->list.getCurrentAutomator(), automator);
    EXPECT_EQ (panel->list.addButton.getBounds(), Rect (303 - 19, panel->list.getRowHeight() + 4, 15, 15));

    // The value slider edits the parameter; the others and the pad the automator's settings.
    EXPECT_EQ (panel->valueSlider.getMidiParam(), &filterMix);
    EXPECT_EQ (panel->valueSlider.getName(), "Filter");
    EXPECT_EQ (panel->depthParam.getValueObject(), automator->getDepth());
    EXPECT_EQ (panel->rateParam.getValueObject(), automator->getRate());
    EXPECT_EQ (panel->skewParam.getValueObject(), automator->getSkew());
    EXPECT_EQ (panel->phaseParam.getValueObject(), automator->getPhase());
    EXPECT_EQ (panel->graph.source, &automator->oscillator);
    EXPECT_EQ (panel->graph.xParam, &panel->rateParam);
    EXPECT_EQ (panel->graph.yParam, &panel->depthParam);

    // The fastest rate at full depth, as the pad's top-left corner sets them.
    panel->rateParam.setValueQuantised (0.0f, true, 0.0);
    panel->depthParam.setValueQuantised (1.0f, true, 0.0);
    EXPECT_FLOAT_EQ (automator->getDepth()->getValue(), 100.0f);
    EXPECT_FLOAT_EQ (automator->getRate()->getValue(), 1.0f / 64.0f);

    // Rendered blocks move the automator's oscillator: its scope scrolls.
    rig.render (4);
    const auto before = qvtest::paintToImage (*panel);
    rig.render (24);
    qvtest::pump (100); // the sliders show their values
    auto* window = windowOf (rig.layout());
    ASSERT_NE (window, nullptr);
    const auto after = qvtest::paintToImage (*window);
    qvtest::writeSnapshot (after, "automation_panel_scope");
    EXPECT_FALSE (qvtest::samePixels (before, qvtest::paintToImage (*panel)));
    rig.render (24);
    EXPECT_FALSE (qvtest::samePixels (after, qvtest::paintToImage (*window)));
    EXPECT_EQ (automator->oscillator.scopeRing.getNumReady(), 0);

    // A waveform chosen in the graph reaches the oscillator.
    panel->graph.waveBox.menuResult (4);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return automator->oscillator.waveType.load() == BlepOscillator::triangle; }, 2000));

    // Delete: the automator is off and the row gone; the panel still shows it.
    EXPECT_TRUE (panel->list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (filterMix.isAutomatorActive());
    EXPECT_EQ (panel->list.getNumRows(), 0);
    qvtest::pump (50);
    EXPECT_EQ (panel->valueSlider.getMidiParam(), &filterMix);
    EXPECT_EQ (panel->graph.source, &automator->oscillator);
    EXPECT_EQ (panel->list.addButton.getBounds(), Rect (303 / 2 - 7, 312 / 2 - 23, 15, 15));

    window->getCloseButton().triggerClick();
    qvtest::pump (30);
}

TEST (AutomationEditor, ParametersWithTheSameCutNameGetARowEach)
{
    TwinBandsProcessor processor;
    BarePanel bare (processor);
    auto& panel = bare.panel;
    auto& gain1 = *processor.getParamAt (1);
    auto& gain2 = *processor.getParamAt (2);

    // The menu: "Drive" plain, then each group under its header, tinted per group.
    const auto menu = panel.list.buildAddMenu();
    const std::vector<std::pair<int, juce::String>> expected { { 1, "Drive" },
                                                               { 0, "Bands" }, { 2, "Band Gain " }, { 3, "Band Gain " },
                                                               { 0, "Tone" }, { 4, "Tone Low" }, { 5, "Tone High" } };
    EXPECT_EQ (itemsOf (menu), expected);
    const auto text = panel.list.findColour (StyleSheet::textColourId);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const float k = item.itemID == 2 || item.itemID == 3 ? 1.0f : item.itemID >= 4 ? 2.0f : 0.0f;
        if (item.itemID >= 2)
            EXPECT_EQ (item.colour, text.withSaturation (0.5f).withRotatedHue (k / 10.0f)) << item.itemID;
        else if (item.itemID == 1)
            EXPECT_EQ (item.colour, juce::Colour()) << "plain";
    }

    AutomationList::addMenuResult (2, &panel.list);
    ASSERT_TRUE (showsAutomatorOf (panel, gain1));
    AutomationList::addMenuResult (3, &panel.list);
    ASSERT_TRUE (showsAutomatorOf (panel, gain2));
    EXPECT_EQ (panel.list.getRowParameters(), juce::Array<int> ({ 1, 2 }));
    EXPECT_EQ (panel.list.getRowText (0), "Band Gain ");
    EXPECT_EQ (panel.list.getRowText (1), "Band Gain ");

    // A click on each row edits that row's own parameter.
    const int rowHeight = panel.list.getRowHeight();
    for (int row : { 0, 1, 0 })
    {
        auto& p = row == 0 ? gain1 : gain2;
        qvtest::pressAndRelease (panel, { 400.0f, 4.0f + (float) rowHeight * ((float) row + 0.5f) }, false);
        ASSERT_TRUE (showsAutomatorOf (panel, p)) << "row " << row;
        EXPECT_EQ (panel.valueSlider.getMidiParam(), &p);
        EXPECT_EQ (panel.rateParam.getValueObject(), p.getExistingAutomator()->getRate());
        EXPECT_EQ (panel.list.getCurrentAutomator(), p.getExistingAutomator());
    }
    EXPECT_NE (gain1.getExistingAutomator(), gain2.getExistingAutomator());

    // The pad edits the shown automator: its top-left corner is the fastest rate at full depth.
    {
        qvtest::PanelPointer corner (panel, { 17.0f, 4.0f }, false);
        ASSERT_EQ (corner.target, &panel.graph);
        corner.release();
    }
    EXPECT_FLOAT_EQ (gain1.getExistingAutomator()->getDepth()->getValue(), 100.0f);
    EXPECT_FLOAT_EQ (gain1.getExistingAutomator()->getRate()->getValue(), 1.0f / 64.0f);
    EXPECT_FLOAT_EQ (gain2.getExistingAutomator()->getDepth()->getValue(), 50.0f);

    // Removing the first leaves the second listed, automated and reachable.
    EXPECT_TRUE (panel.list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (gain1.isAutomatorActive());
    EXPECT_TRUE (gain2.isAutomatorActive());
    EXPECT_EQ (panel.list.getRowParameters(), juce::Array<int> ({ 2 }));
    qvtest::pressAndRelease (panel, { 400.0f, 4.0f + (float) rowHeight * 0.5f }, false);
    EXPECT_TRUE (showsAutomatorOf (panel, gain2));

    // The processor's change message lists anew: an automator switched off elsewhere loses its
    // row, and one switched on gets one.
    gain2.getAutomator()->setEnabled (false);
    processor.getParamAt (4)->getAutomator()->setEnabled (true);
    processor.sendChangeMessage();
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return panel.list.getRowParameters() == juce::Array<int> ({ 4 }); }, 2000));

    // Taller than 0.66 of its width: cut back at once.
    panel.setSize (620, 500);
    EXPECT_EQ (panel.getBounds().withPosition (0, 0), Rect (0, 0, 620, 409));
    EXPECT_EQ (panel.list.getBounds(), Rect (309, 4, 303, 401));
}

TEST (AutomationEditor, WithoutATargetThePanelLetsGoOfTheAutomator)
{
    TwinBandsProcessor processor;
    BarePanel bare (processor);
    auto& panel = bare.panel;
    auto& drive = *processor.getParamAt (0);
    AutomationList::addMenuResult (1, &panel.list);
    ASSERT_TRUE (showsAutomatorOf (panel, drive));

    panel.list.setTargetProcessor (nullptr);
    ASSERT_TRUE (showsAutomatorOf (panel, panel.baseParam));
    EXPECT_EQ (panel.list.getNumRows(), 0);
    EXPECT_EQ (panel.list.getCurrentAutomator(), nullptr);
    EXPECT_EQ (panel.valueSlider.getMidiParam(), &panel.baseParam);
    EXPECT_EQ (panel.valueSlider.getName(), "Value");
    EXPECT_EQ (panel.graph.source, nullptr);
    EXPECT_EQ (panel.graph.xParam, nullptr);
    for (auto* p : { &panel.rateParam, &panel.skewParam, &panel.phaseParam, &panel.depthParam })
        for (auto* object : { drive.getAutomator()->getRate(), drive.getAutomator()->getSkew(),
                              drive.getAutomator()->getPhase(), drive.getAutomator()->getDepth() })
            EXPECT_NE (p->getValueObject(), object);
    EXPECT_TRUE (panel.list.buildAddMenu().getNumItems() == 0);
    EXPECT_TRUE (drive.isAutomatorActive()); // the automator keeps running in its parameter
}

TEST (AutomationEditor, DeletingTheProcessorClosesTheWindowShowingItsAutomator)
{
    qvtest::OwnedLook look (true);
    LocalHttpServer server;
    const auto oldUrl = API_Adaptor::getBaseUrl();
    API_Adaptor::setBaseUrl (server.getBaseUrl());
    qvtest::RunningTransport playHead;

    std::unique_ptr<InternalPlugin> product (static_cast<InternalPlugin*> (createPluginFilter()));
    product->setPlayConfigDetails (2, 2, 44100.0, 256);
    product->prepareToPlay (44100.0, 256);
    qvtest::waitUntilRunning (*product);
    product->setPlayHead (&playHead);

    std::unique_ptr<juce::AudioProcessorEditor> editor (product->createEditor());
    auto& layout = dynamic_cast<AP_Editor&> (*editor).getLayout();
    auto* panel = layout.openAutomationEditor();
    ASSERT_NE (panel, nullptr);
    juce::Component::SafePointer<SettingsWindow> window (windowOf (layout));
    ASSERT_NE (window, nullptr);

    auto& filterMix = *product->getParamAt (4);
    AutomationList::addMenuResult (5, &panel->list);
    ASSERT_TRUE (showsAutomatorOf (*panel, filterMix));
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int b = 0; b < 8; ++b)
    {
        buffer.clear();
        product->processBlock (buffer, midi);
    }
    qvtest::paintToImage (*window);

    // The host closes the editor, then deletes the processor: the window goes with it.
    editor.reset();
    qvtest::pump (60);
    ASSERT_NE (window, nullptr);
    product->setPlayHead (nullptr);
    product->releaseResources();
    product.reset();
    EXPECT_EQ (window, nullptr);
    qvtest::pump (200); // timers of anything left would run now

    API_Adaptor::setBaseUrl (oldUrl);
}

} // namespace AutomationControlTestCases
