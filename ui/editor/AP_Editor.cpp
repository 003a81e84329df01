#include "ui/editor/AP_Editor.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/AutoUpdaterUI.h"
#include "web/ReplyValues.h"

#include <cmath>

namespace
{
    float storedNumber (const juce::ValueTree& settings, const char* key)
    {
        const auto v = replyDouble (settings.getProperty (key), 0.0);
        return std::isfinite (v) ? (float) v : 0.0f;
    }
} // namespace

AP_Layout::AP_Layout (std::unique_ptr<juce::Component> p, InternalPlugin* processorToUse)
    : panel (std::move (p)), processor (processorToUse)
{
    if (panel != nullptr)
        addAndMakeVisible (*panel);
}

AP_Layout::~AP_Layout() = default;

void AP_Layout::resized()
{
    if (panel != nullptr)
        panel->setBounds (getLocalBounds());
}

void AP_Layout::menuItemChosen (int itemId)
{
    if (itemId == 5)
    {
        openUpdaterScreen();
        return;
    }

    // The admin items are offered only to the developer accounts; a stray result of them for
    // anyone else does nothing.
    if (itemId >= 7 && itemId <= 11 && processor != nullptr && processor->sharedData->isAdminUser())
        processor->startPresetScanner (itemId - 7);
}

void AP_Layout::openUpdaterScreen()
{
    const auto shared = processor != nullptr ? processor->sharedData : getSharedData();
    auto* updater = shared->getAutoUpdater();
    auto userData = shared->getUserData();

    auto* window = new SettingsWindow ("Quenford Software Plugins", new AutoUpdaterUI (updater, userData));
    lastOverlay = new Screen (window, [] (juce::Component*) {});
}

AP_Editor::AP_Editor (std::unique_ptr<juce::Component> panel, InternalPlugin* processor)
    : juce::AudioProcessorEditor (processor), owner (*processor), layout (std::move (panel), processor)
{
    addAndMakeVisible (layout);
    setResizable (true, true);

    if (owner.isHostFacing())
        applyStoredColourScheme();

    auto bounds = owner.sharedData->restoreWindowSize (owner.getName());
    if (bounds.getWidth() < 200 || bounds.getHeight() < 150)
        bounds = { defaultWidth, defaultHeight };
    setSize (bounds.getWidth(), bounds.getHeight());
}

void AP_Editor::applyStoredColourScheme()
{
    // The scheme the user chose is kept in the product's settings of the "user" file; without
    // one (or with a damaged one) the look stays as the processor set it.
    const auto settings = owner.sharedData->getProductSettings();
    if (! settings.isValid())
        return;

    auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    if (sheet == nullptr)
        return;

    const auto seedText = settings.getProperty ("UISeedColor").toString().trim();
    if (seedText.isEmpty() || seedText.length() > 8 || ! seedText.containsOnly ("0123456789abcdefABCDEF"))
        return;

    const juce::Colour seed ((juce::uint32) seedText.getHexValue32());
    sheet->setColourScheme (seed, storedNumber (settings, "sat"), storedNumber (settings, "contrast"));
    sheet->applyStandardColours();
    sendLookAndFeelChange();
}

AP_Editor::~AP_Editor()
{
    owner.sharedData->storeWindowSize (owner.getName(), getLocalBounds());
}

void AP_Editor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void AP_Editor::resized()
{
    layout.setBounds (getLocalBounds());
}
