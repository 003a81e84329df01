/*
 * Builds the slider's right-click menu and decodes the chosen result. Each kind of item uses its
 * own id range: single ids for invert and the editor, and blocks starting at 30000, 40000, 50000,
 * 60000 and 70000 for link targets, pitch scales, beat modes, base keys and renumbered mapping
 * rows. menuResult tests each range in turn. The learn menu's mapping rows are moved into the last
 * block so that they can never collide with the others.
 */
#include "ui/toolkit/QV_Slider.h"

#include "core/MidiParam.h"
#include "core/Quantisers.h"
#include "ui/editor/ParameterEditor.h"
#include "ui/toolkit/CustomMenuItem.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
    enum MenuIds
    {
        invertId = 11,
        parameterEditorId = 12,
        firstParameterId = 30000,
        firstPitchScaleId = 40000,
        firstBeatModeId = 50000,
        firstBaseKeyId = 60000,
        firstMappingRowId = 70000 // mapping rows: no action, clear of every other id
    };

    const char* const keyNames[] = { "C ", "C#", "D ", "Eb", "E ", "F ", "F#", "G ", "Ab", "A ", "Bb", "B " };

    std::unique_ptr<juce::Drawable> iconCopy (int index)
    {
        // Returns null when the default look-and-feel is not a StyleSheet, and callers then show
        // the item without an icon.
        ensureStyleSheet();
        if (auto* look = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            return look->getIcon (index).createCopy();
        return {};
    }

    // The learn menu with its mapping rows moved to ids of their own: the learner numbers them
    // 3 + i, which from the ninth mapping on would meet this menu's own ids.
    juce::PopupMenu renumberMappingRows (const juce::PopupMenu& learn)
    {
        juce::PopupMenu result;
        bool mappingRows = false;
        // Rows after the first section header that have an id of 3 or more are moved, so that id 5
        // becomes 70002. Earlier items and ids below 3 keep their ids.
        for (juce::PopupMenu::MenuItemIterator it (learn); it.next();)
        {
            auto item = it.getItem();
            if (item.isSectionHeader)
                mappingRows = true;
            else if (mappingRows && item.itemID >= 3)
                item.itemID = firstMappingRowId + (item.itemID - 3);
            result.addItem (std::move (item));
        }
        return result;
    }

    bool hasItems (const juce::PopupMenu& menu)
    {
        // A menu of only separators counts as empty, which leaves the Parameter submenu out.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                return true;
        return false;
    }
} // namespace

juce::PopupMenu QV_Slider::buildContextMenu()
{
    juce::PopupMenu menu;
    auto* p = param;
    auto* vo = p->getValueObject();
    if (vo == nullptr)
        return menu;

    const auto learn = renumberMappingRows (p->buildLearnMenu());

    auto parameters = buildParameterMenu (owner, p);
    if (hasItems (parameters))
        menu.addSubMenu ("Parameter", parameters, true, iconCopy (72));

    menu.addSubMenu ("Midi Learn", learn, true, iconCopy (51));
    menu.addItem (parameterEditorId, "Parameter Editor");

    const bool beat = vo->beatSet.defined;
    const bool pitch = vo->pitchSet.defined;

    // Each quantisation submenu gets a qualified title only when both beat and pitch sets exist.
    if (beat)
        menu.addSubMenu (pitch ? "Beat Quantization" : "Quantization", buildQuantiseMenu (vo->getBeatMode(), false), true, iconCopy (53));

    if (pitch)
    {
        menu.addSubMenu (beat ? "Pitch Quantization" : "Quantization", buildQuantiseMenu (vo->getPitchMask(), true), true, iconCopy (53));

        if (vo->pitchSet.rootMenu)
        {
            juce::PopupMenu keys;
            const juce::Colour blue (0xffadd8e6);
            // The keys are coloured in hue steps of 0.02, and the current root is ticked.
            for (int k = 0; k < 12; ++k)
                keys.addColouredItem (firstBaseKeyId + k, keyNames[k], blue.withHue (blue.getHue() + 0.02f * (float) k), true,
                                      k == vo->getPitchRoot());
            menu.addSubMenu ("Base Key", keys, true);
        }
    }

    const bool inverted = p->isOrientationInverted();
    // A slider named "Crossfade", in any case, gets a plain ticked item; every other slider gets
    // the custom item with an icon.
    if (getName().equalsIgnoreCase ("Crossfade"))
        menu.addItem (invertId, "Hamster Style (inverted)", true, inverted);
    else
    {
        juce::DrawablePath icon;
        // Without a StyleSheet icon, the invert item keeps an empty path.
        if (auto copy = iconCopy (32))
            if (auto* path = dynamic_cast<juce::DrawablePath*> (copy.get()))
                icon.setPath (path->getPath()), icon.setFill (path->getFill()), icon.setStrokeFill (path->getStrokeFill());
        menu.addCustomItem (invertId, std::make_unique<CustomMenuItem> (icon, "Invert", inverted), nullptr, "Invert");
    }

    return menu;
}

void QV_Slider::menuResult (int result, QV_Slider* slider)
{
    // A result of 0 or less means the menu was dismissed; a null slider means it was destroyed
    // while the menu was open.
    if (result <= 0 || slider == nullptr || slider->param == nullptr)
        return;

    auto* p = slider->param;

    // The learner's own ids are checked before the ranges, so they take precedence.
    if (result == MidiLearner::addTriggerId)
        p->startLearning();
    else if (result == MidiLearner::clearShortcutsId)
        p->clearMappings();
    else if (result >= firstParameterId && result < firstPitchScaleId)
    {
        if (slider->owner == nullptr)
            return;
        auto* target = slider->owner->getParam (result - firstParameterId);
        // The result's offset from 30000 indexes the owner's parameters. The second argument is
        // false only for a parameter whose name starts with "Mod".
        p->linkToParameter (target, ! p->getName (1024).startsWith ("Mod"));
        slider->changed();
    }
    else if (result >= firstBeatModeId && result < firstBaseKeyId)
    {
        if (auto* vo = p->getValueObject())
            vo->setBeatQuantisation (result - firstBeatModeId);
        slider->changed();
    }
    else if (result >= firstPitchScaleId && result < firstBeatModeId)
    {
        p->setPitchScale (result - firstPitchScaleId);
        slider->changed();
    }
    else if (result >= firstBaseKeyId && result < firstMappingRowId)
    {
        // The modulo keeps the root within 0...11. Unlike the other branches, this one does not
        // call changed().
        if (auto* vo = p->getValueObject())
            vo->setPitchRoot ((result - firstBaseKeyId) % 12);
    }
    else if (result == invertId)
    {
        p->setInverted (! p->isInverted());
        slider->repaint();
    }
    else if (result == parameterEditorId)
    {
        // The editor keeps the parameter: its window goes with the processor that owns it.
        ParameterEditor::openInWindow (p, p->getOwningProcessor());
    }
}
