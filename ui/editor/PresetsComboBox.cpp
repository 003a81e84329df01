/*
 * Builds and shows the header's preset selector. The constructor subscribes to the processor in
 * two ways. AudioProcessorListener notices, which may arrive off the message thread, are posted to
 * rebuild later, while an InternalPlugin's change broadcasts rebuild at once. Each rebuild
 * refreshes the shown name and regenerates a popup menu with one sub-menu per pack; each row is a
 * PresetMenuItem whose item id is the preset's index in the full list plus one. A click shows the
 * menu asynchronously, and the chosen id is turned back into an index to load. Any other processor
 * type leaves the selector disabled.
 */
#include "ui/editor/PresetsComboBox.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/ReplyValues.h"

namespace presets_combo_box
{
constexpr int packIconIndex = 41;

bool isDebugView (const std::shared_ptr<MySharedData>& shared)
{
    // A missing shared-data object counts as debug view being off.
    return shared != nullptr && shared->debugView;
}
} // namespace presets_combo_box

//==============================================================================
PresetMenuItem::PresetMenuItem (juce::ValueTree entryToShow)
    : juce::PopupMenu::CustomComponent (true),
      entry (std::move (entryToShow)),
      sharedData (getSharedData())
{
}

PresetMenuItem::~PresetMenuItem() = default;

void PresetMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Fixed row size; the options built in mouseDown separately set a minimum menu width and an
    // item height.
    idealWidth = 170;
    idealHeight = 20;
}

juce::Colour PresetMenuItem::getRowColour() const
{
    const auto screen = getScreenPosition();
    auto c = findColour (StyleSheet::textColourId).withSaturation (0.1f);
    // The hue turns by a tenth of (x + y) / 1000 of the row's screen position. A row at (500, 300)
    // turns by 0.08, so rows further down and right shift gradually.
    c = c.withRotatedHue (((float) screen.x / 1000.0f + (float) screen.y / 1000.0f) / 10.0f);
    c = c.interpolatedWith (juce::Colour (0xff808080), 0.5f);

    // The price is a number (0.99 is not free); a damaged one counts as not free.
    if (entry.hasProperty ("price"))
    {
        // Only entries that carry a price are considered here. An entry without one keeps the
        // plain greyed colour, whatever its owned flag says.
        const bool owned = entry.getProperty ("owned", false);
        const double price = replyNumber (entry, "price", 1.0);
        if (owned || price == 0.0)
            c = c.interpolatedWith (juce::Colour (0xff008000), 0.25f);
    }
    return c;
}

juce::String PresetMenuItem::getRowText() const
{
    auto name = entry["name"].toString();
    // In debug view the row reads "name : product_version".
    if (presets_combo_box::isDebugView (sharedData))
        name << " : " << entry["product_version"].toString();
    return name;
}

void PresetMenuItem::paint (juce::Graphics& g)
{
    const auto c = getRowColour();
    // The background is the row colour at a fifth of its brightness, made fully opaque.
    g.fillAll (c.withBrightness (c.getBrightness() * 0.2f).withAlpha (1.0f));
    g.setColour (c);
    g.drawText (getRowText(), juce::Rectangle<int> (2, 2, getWidth() - 4, getHeight() - 4),
                juce::Justification::centredLeft, true);
}

//==============================================================================
PresetsComboBox::PresetsComboBox (juce::AudioPluginInstance* pluginToShow)
    : plugin (pluginToShow),
      sharedData (getSharedData())
{
    if (plugin != nullptr)
    {
        // The processor listener is registered for any plugin, but the change listener only for an
        // InternalPlugin. The destructor undoes both in reverse order.
        plugin->addListener (this);
        if (auto* internal = dynamic_cast<InternalPlugin*> (plugin))
            internal->addChangeListener (this);
    }
    buildPresetMenu();
}

PresetsComboBox::~PresetsComboBox()
{
    if (plugin != nullptr)
    {
        if (auto* internal = dynamic_cast<InternalPlugin*> (plugin))
            internal->removeChangeListener (this);
        plugin->removeListener (this);
    }
    sharedData.reset();
    text = {};
    menu = {};
}

void PresetsComboBox::buildPresetMenu()
{
    auto* internal = dynamic_cast<InternalPlugin*> (plugin);
    // A plugin of another type has no preset list, so the selector is disabled and its menu is
    // left untouched.
    if (internal == nullptr)
    {
        setEnabled (false);
        return;
    }

    // Clearing first keeps repeated rebuilds from stacking duplicate sub-menus.
    menu.clear();
    setEnabled (true);

    text = internal->getPresetName();
    // A modified preset shows as "*name*"; paint picks its colour from that leading asterisk.
    if (internal->isDirty())
        text = "*" + text + "*";
    if (presets_combo_box::isDebugView (sharedData))
        text << " - " << internal->getMetaTree()["product_version"].toString();

    // The flag makes the two buildPresetList calls happen only once per processor, on whichever
    // rebuild comes first.
    if (! internal->presetListBuilt)
    {
        internal->presetListBuilt = true;
        internal->buildPresetList (true);
        internal->buildPresetList (false);
    }

    const auto allNames = internal->getPresetList();

    auto packs = internal->getPackNames();
    // An empty pack name stands for presets that belong to no pack. It is appended last, so "No
    // Pack" is the final sub-menu.
    packs.add ({});

    // Loose presets are listed under "No Pack" also when no pack folder exists; a pack without
    // presets gets no sub-menu.
    for (const auto& pack : packs)
    {
        const auto names = internal->getPackPresetNames (pack);
        if (names.isEmpty())
            continue;

        juce::PopupMenu subMenu;
        for (const auto& name : names)
        {
            // Ids are index + 1 because a popup result of 0 means the menu was dismissed. A name
            // missing from the full list is dropped, and a name listed in two packs gets the same
            // id in both.
            const int j = allNames.indexOf (name); // exact match
            if (j >= 0)
                subMenu.addCustomItem (j + 1, std::make_unique<PresetMenuItem> (internal->getPresetEntry (name)),
                                       nullptr, name);
        }

        std::unique_ptr<juce::Drawable> icon;
        if (auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
            icon = style->getIcon (presets_combo_box::packIconIndex).createCopy();

        // The pack icon is attached only when the look and feel is a StyleSheet; otherwise the
        // sub-menu has no icon.
        menu.addSubMenu (pack.isEmpty() ? juce::String ("No Pack") : pack, subMenu, true, std::move (icon));
    }

    repaint();
}

void PresetsComboBox::menuResultChosen (int result)
{
    // A result of 0 (menu dismissed) loads nothing but still repaints.
    if (result > 0)
        if (auto* internal = dynamic_cast<InternalPlugin*> (plugin))
            internal->loadPresetAtIndex (result - 1);
    repaint();
}

void PresetsComboBox::mouseDown (const juce::MouseEvent&)
{
    if (plugin == nullptr)
        return;

    // The item height follows the box height, kept within 12 to 24 px, and the menu is at least as
    // wide as the box.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (juce::jlimit (12, 24, getHeight()));

    // The menu outlives this call. The weak reference turns the callback into a no-op if the
    // selector is deleted while the menu is open.
    juce::WeakReference<PresetsComboBox> self (this);
    menu.showMenuAsync (options, [self] (int result)
    {
        if (self != nullptr)
            self->menuResultChosen (result);
    });
}

void PresetsComboBox::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    updateShiftedColours();
    g.fillAll (findColour (StyleSheet::shadeColourId).withAlpha ((juce::uint8) 0xA8));

    const juce::Rectangle<int> textArea (4, 3, w - 8, h - 6);
    if (plugin != nullptr)
    {
        if (text.isEmpty())
        {
            // An empty name is replaced by the placeholder, which is stored in text and so stays
            // until the next rebuild. The italic font applies only to this paint.
            g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::italic));
            text = " presets ";
        }
        auto colour = findColour (StyleSheet::textColourId);
        // A modified preset is drawn with the text colour's hue turned by 0.3.
        if (text.startsWith ("*"))
            colour = colour.withRotatedHue (0.3f);
        g.setColour (colour);
        g.drawText (text, textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x4C));
        g.drawText (" presets ", textArea, juce::Justification::centredLeft, true);
    }

    // The arrows sit in the rightmost h-by-h square. One triangle points up with its tip at 0.25h,
    // the other points down with its tip at 0.75h, and a 0.1h gap separates their bases.
    const float o = (float) (w - h);
    const float s = (float) h;
    juce::Path arrows;
    arrows.addTriangle (o + 0.5f * s, 0.25f * s, o + 0.7f * s, 0.45f * s, o + 0.3f * s, 0.45f * s);
    arrows.addTriangle (o + 0.5f * s, 0.75f * s, o + 0.7f * s, 0.55f * s, o + 0.3f * s, 0.55f * s);
    g.setColour (findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrows);

    drawFocusFrame (g, *this);
    StyleSheet::paintHighlight (g, *this);
}

void PresetsComboBox::resized()
{
    // Height is capped at half the width: 200 x 150 becomes 200 x 100. setSize calls resized
    // again, where 100 is no longer above 100, so the recursion stops.
    if (getHeight() > getWidth() / 2.0)
        setSize (getWidth(), (int) (getWidth() * 0.5));
}

void PresetsComboBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    buildPresetMenu();
}

void PresetsComboBox::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // Only posts here; the rebuild itself runs on the message thread through rebuildCall.
    rebuildCall.post();
}
