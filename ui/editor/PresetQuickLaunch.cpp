/*
 * Runs the favourites row. The row builds one button per slot, registers each with the processor
 * as a listener and fills it from the processor's favourite names; when the row is destroyed it
 * writes every slot's name back. A click on a button does one of three things: it captures the
 * processor's current preset name, clears the slot, or asks the processor to load the stored name.
 * A processor notice posts a repaint, so the current-preset highlight follows loads made
 * elsewhere. The row's resized works out how many slots fit and hides the rest.
 */
#include "ui/editor/PresetQuickLaunch.h"

#include "core/InternalPlugin.h"
#include "ui/toolkit/StyleSheet.h"

//==============================================================================
PresetQuickLaunch::PresetButton::PresetButton (InternalPlugin* p) : plugin (p)
{
}

// The button never adds itself as a listener; the row registers it. This removal stops processor
// notices from reaching a destroyed button.
PresetQuickLaunch::PresetButton::~PresetButton()
{
    if (plugin != nullptr)
        plugin->removeListener (this);
}

void PresetQuickLaunch::PresetButton::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    repaintCall.post();
}

void PresetQuickLaunch::PresetButton::paint (juce::Graphics& g)
{
    // Refreshes the shifted colour set before any findColour call below reads it.
    updateShiftedColours();

    const int W = getWidth(), H = getHeight();
    const bool over = isMouseOver();
    const bool filled = presetName.isNotEmpty();

    // The brightness multipliers stack and cap at 1: a body brightness of 0.5 becomes 0.75 under
    // the mouse, and 0.9 if the slot is also filled.
    auto body = findColour (StyleSheet::midtoneColourId);
    if (over)
        body = body.withBrightness (juce::jmin (1.0f, body.getBrightness() * 1.5f));
    if (filled)
        body = body.withBrightness (juce::jmin (1.0f, body.getBrightness() * 1.2f));
    g.setColour (body);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) (W - 4), (float) (H - 4), (float) (H / 4));

    // A free slot is never the current preset, also while no preset is loaded.
    const bool current = filled && plugin != nullptr && presetName == plugin->getPresetName();
    g.setColour (findColour (current ? StyleSheet::accentColourId : StyleSheet::textColourId));
    // The text box stops 39 px short of the right edge, leaving room for the "x" or "+" glyph
    // drawn at W - 23.
    g.drawText (filled ? presetName : juce::String (" - set - "), 10, 4, W - 39, H - 8,
                juce::Justification::centredLeft, true);

    g.setFont (juce::Font (15.0f));
    // The close zone is the rightmost closeZoneWidth (25) px. The glyph turns dark red only when a
    // filled slot is hovered there, and mouseMove repaints so the colour follows the pointer.
    const bool overClose = over && getMouseXYRelative().x > W - closeZoneWidth;
    g.setColour (filled && overClose ? juce::Colour (0xff8b0000) : juce::Colour (0xffd3d3d3));
    g.drawText (filled ? "x" : "+", W - 23, (int) ((float) H / 2.0f - 7.5f), 15, 15, juce::Justification::centred, false);

    StyleSheet::paintHighlight (g, *this);
}

void PresetQuickLaunch::PresetButton::mouseDown (const juce::MouseEvent& e)
{
    if (plugin == nullptr)
        return;

    // A free slot captures whatever name the processor reports now; if that name is empty, the
    // slot stays free.
    if (presetName.isEmpty())
    {
        plugin->getPresetList(); // builds the list on first use
        presetName = plugin->getPresetName();
    }
    else if (e.x > getWidth() - closeZoneWidth)
    {
        presetName.clear();
    }
    else
    {
        // Clicks left of the close zone on a filled slot hand its stored name back to the
        // processor to load.
        plugin->loadPresetByName (presetName);
    }

    repaint();
}

//==============================================================================
PresetQuickLaunch::PresetQuickLaunch (InternalPlugin* p) : plugin (p)
{
    for (int i = 0; i < numSlots; ++i)
    {
        // Each slot shares the row's plugin pointer. Index i pairs slot i with favourite i,
        // including slots that resized later hides.
        auto* slot = buttons.add (new PresetButton (plugin));
        if (plugin != nullptr)
        {
            plugin->addListener (slot);
            slot->presetName = plugin->getFavouriteName (i);
        }
        addAndMakeVisible (slot);
    }
}

PresetQuickLaunch::~PresetQuickLaunch()
{
    // This runs before buttons.clear(), which destroys the names. Every slot is written back,
    // hidden or empty ones included.
    if (plugin != nullptr)
        for (int i = 0; i < buttons.size(); ++i)
            plugin->setFavouriteName (i, buttons[i]->presetName);

    buttons.clear();
}

int PresetQuickLaunch::getNumVisibleSlots (int width) noexcept
{
    // For example, 350 px gives 3, raised to 4; 808 px gives 8; 1234 px gives 12, cut to 10.
    return juce::jlimit (4, numSlots, width / 100);
}

void PresetQuickLaunch::resized()
{
    const int n = getNumVisibleSlots (getWidth());
    // Leaves a 4 px margin on each side. At 808 px wide, 8 slots of 100 px each start at x = 4,
    // 104, 204 and so on.
    const float w = (float) (getWidth() - 8) / (float) n;

    for (int j = 0; j < buttons.size(); ++j)
    {
        auto* slot = buttons[j];
        slot->setVisible (j < n);
        if (j < n)
            slot->setBounds ((int) ((float) j * w + 4.0f), 4, (int) w, getHeight() - 8);
    }
}

void PresetQuickLaunch::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (StyleSheet::panelColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (StyleSheet::midtoneColourId));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}
