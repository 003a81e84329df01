/*
 * Fills a save form once from the processor's meta tree. On a signed-in click it writes the fields
 * back into the processor's meta, applies and saves it, then uploads, imports and re-lists the
 * written file before hiding the form. The processor is reached only inside a use of its shared
 * life, so save() reports busy once the processor is gone. The save button follows the sign-in
 * state at each layout and each click.
 */
#include "ui/browser/PresetSavePanel.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "presets/PresetFiles.h"
#include "presets/PresetSaveTarget.h"
#include "ui/toolkit/StyleSheet.h"

PresetSavePanel::PresetSavePanel (InternalPlugin* processorToSave)
    : processor (processorToSave),
      processorLife (processorToSave != nullptr ? processorToSave->getLife() : nullptr),
      sharedData (getSharedData())
{
    jassert (processorToSave != nullptr);
    meta = processorToSave->getMetaTree();

    // Without "userId" in the meta, the processor is asked for the preset's info, while the form
    // still fills from the meta as it stands now.
    if (! meta.hasProperty ("userId"))
        processorToSave->requestPresetInfo (true);

    // The name comes from "preset_name", then "name", then the placeholder "name", which save()
    // refuses as a missing name.
    auto name = meta["preset_name"].toString();
    if (name.isEmpty())
        name = meta.getProperty ("name", namePlaceholder).toString();
    addAndMakeVisible (nameField);
    nameField.setText (name, true);
    nameField.addListener (this);

    packSelector.setName ("pack");
    addAndMakeVisible (packSelector);
    const auto packs = processorToSave->getPackNames();
    // Empty pack names get no entry but keep their place in the numbering, so an entry's ID is its
    // pack index plus one.
    for (int i = 0; i < packs.size(); ++i)
        if (packs[i].isNotEmpty())
            packSelector.addItem (packs[i], i + 1);
    int numbered = 0;
    for (int i = 0; i < packSelector.getNumItems(); ++i)
        numbered += packSelector.getItemId (i) != 0 ? 1 : 0;
    // "User" always goes last, and the non-admin branch relies on that when it selects the last
    // index.
    packSelector.addItem ("User", numbered + 1);

    if (sharedData->isAdminUser())
    {
        packSelector.setEditableText (true);
        // Admins can type a pack. The meta's pack (default "User") is selected only if an entry
        // has exactly that text.
        const auto pack = meta.getProperty ("pack", "User").toString();
        for (int i = 0; i < packSelector.getNumItems(); ++i)
            if (packSelector.getItemText (i) == pack)
                packSelector.setSelectedItemIndex (i, juce::sendNotificationAsync);
    }
    else
    {
        packSelector.setEditableText (false);
        packSelector.setEnabled (false);
        packSelector.setSelectedItemIndex (packSelector.getNumItems() - 1, juce::sendNotificationAsync);
    }

    addAndMakeVisible (tagsField);
    // Missing tags or comments show the literal words "tags" and "comments". PropertiesBox skips
    // comments equal to that word.
    tagsField.setText (meta.getProperty ("tags", "tags").toString(), true);
    addAndMakeVisible (commentsField);
    commentsField.setText (meta.getProperty ("comments", "comments").toString(), true);
    commentsField.setMultiLine (true, true);

    addAndMakeVisible (saveButton);
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    saveButton.addListener (this);

    authorBox = std::make_unique<UserInfoBox>();
    addAndMakeVisible (*authorBox);
    authorBox->updateFields (sharedData->userData);

    // The window that shows the form takes it in; the form never goes onto the desktop itself.
    setSize (300, 420);
}

PresetSavePanel::~PresetSavePanel()
{
    saveButton.removeListener (this);
    nameField.removeListener (this);
    authorBox.reset();
}

juce::String PresetSavePanel::usablePresetName (const juce::String& typed)
{
    const auto name = juce::File::createLegalFileName (typed);
    return PresetFiles::isUsableName (name) ? name : juce::String();
}

PresetSavePanel::SaveResult PresetSavePanel::save()
{
    const auto typed = nameField.getText();
    const auto name = usablePresetName (typed);
    // The check uses both the raw text and its legal file name, so "My/Preset" is tested as
    // "MyPreset". A field left at "name" stops here with a message and nothing changed.
    if (typed == namePlaceholder || name.isEmpty())
    {
        showMessage (nameMissingText);
        return SaveResult::nameMissing;
    }

    // The use is held until save() returns, so the processor cannot go while its tree is changed,
    // saved and uploaded.
    const auto use = ProcessorLife::use (processorLife);
    auto* p = use ? processor.get() : nullptr;
    if (p == nullptr || p->isLoading() || p->isSaving())
        return SaveResult::busy;

    // The form's fields overwrite the processor's current meta. "group" is always cleared, and
    // "pack" is the selector's text, typed or chosen.
    auto current = p->getMetaTree();
    current.setProperty ("name", name, nullptr);
    current.setProperty ("preset_name", name, nullptr);
    current.setProperty ("tags", tagsField.getText(), nullptr);
    current.setProperty ("group", juce::String(), nullptr);
    current.setProperty ("comments", commentsField.getText(), nullptr);
    current.setProperty ("pack", packSelector.getText(), nullptr);
    current.setProperty ("product_name", p->getName(), nullptr);
    current.setProperty ("product_version", juce::String (8.28, 2), nullptr);

    p->applyPresetTree (current);
    // By now the fields are already applied to the processor, also when the save then fails.
    if (p->savePreset() != InternalPlugin::SaveOutcome::saved)
        return SaveResult::notSaved;

    // The file the save wrote, by the save's own rule: never another pack's copy of the name.
    const auto file = presetSaveTarget (p->getProductPresetsFolder(), current, sharedData->isAdminUser());
    if (! file.existsAsFile())
        return SaveResult::notSaved;

    // Upload, import and re-listing run in this order, only for a file that exists, and the form
    // hides only after all three.
    p->apiAdaptor.uploadPreset (current, file.getFullPathName());
    p->importPresetFile (file);
    p->buildPresetList (false);

    setVisible (false);
    return SaveResult::saved;
}

void PresetSavePanel::buttonClicked (juce::Button* button)
{
    if (button != &saveButton)
        return;

    // Signed out since the form was laid out: nothing is saved or sent.
    if (sharedData->getUserId() == -1)
    {
        // The button stays disabled until the next layout checks the sign-in state again.
        saveButton.setEnabled (false);
        return;
    }
    save();
}

void PresetSavePanel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &nameField)
        repaint();
}

void PresetSavePanel::mouseDown (const juce::MouseEvent&)
{
    toFront (true);
}

void PresetSavePanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // Fields sit 45 px apart from y = 30, leaving 15 px above each for its caption. In the 300 by
    // 420 form, the author box takes y = 316 to 416.
    nameField.setBounds (0, 30, w, 20);
    packSelector.setBounds (0, 75, w, 20);
    tagsField.setBounds (0, 120, w, 20);
    commentsField.setBounds (0, 165, w, 60);
    saveButton.setBounds (0, commentsField.getBottom() + 4, w, 30);
    authorBox->setBounds (4, h - 4 - 100, w - 8, 100);

    // Checked at every layout, so signing back in enables the button on the next layout.
    saveButton.setEnabled (sharedData->getUserId() != -1);
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::italic));
    g.setColour (findColour (StyleSheet::textColourId));

    const auto caption = [&g] (const juce::String& text, int x, int y, int width) {
        g.drawText (text, x, y, width, 15, juce::Justification::centredLeft, true);
    };
    caption ("Title ", 0, nameField.getY() - 17, nameField.getWidth());
    caption ("Pack", 0, packSelector.getY() - 15, nameField.getWidth());
    caption ("Tags", 0, tagsField.getY() - 15, nameField.getWidth());
    caption ("Comments ", 0, commentsField.getY() - 15, nameField.getWidth());
    caption ("Preset by ", 4, authorBox->getY() - 16, w - 8);

    if (w > 0)
    {
        g.setColour (findColour (StyleSheet::midtoneColourId));
        g.fillRect (0, authorBox->getY() - 1, w, 1);
    }
}
