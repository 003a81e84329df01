#include "UserPanelsFixture.h"

#include "core/ChildTestProcess.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetFiles.h"
#include "support/FolderSnapshot.h"
#include "support/ProductHost.h"
#include "ui/browser/PresetSavePanel.h"
#include "ui/editor/PanelPointer.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/SettingsWindow.h"

#include <sys/resource.h>

namespace PresetSavePanelTestCases
{
using qvtest::pumpUntil;

juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

struct SavePanel : qvtest::UserPanelsFixture
{
    void SetUp() override
    {
        UserPanelsFixture::SetUp();
        productPresets().deleteRecursively();
        // The store's answer to an upload: the record it keeps.
        server.setRoute ("presets/upload_preset/", LocalHttpServer::Reply::text ("{\"preset\": [{\"name\": \"Test 1\", \"id\": 991}]}"));
        host = std::make_unique<qvtest::ProductHost>();
        ASSERT_TRUE (pumpUntil ([&] { return ! product().isLoading() && ! product().isSaving(); }));
    }

    void TearDown() override
    {
        delete screen.getComponent();
        host.reset();
        productPresets().deleteRecursively();
        UserPanelsFixture::TearDown();
    }

    MoravelProcessor& product() { return *host->processor; }

    // A preset file of the product's own state in a pack folder.
    juce::File seedPreset (const juce::String& pack, const juce::String& name)
    {
        juce::MemoryBlock state;
        product().getStateInformation (state);
        return qvtest::writePreset (productPresets().getChildFile (pack).getChildFile (name + ".fx"), name,
                                    PresetFiles::encodeState (state), { { "pack", pack } });
    }

    // The form in its "Save Preset" window inside an overlay, as the header shows it.
    PresetSavePanel& openForm()
    {
        panel = new PresetSavePanel (&product());
        window = new SettingsWindow ("Save Preset", panel.getComponent());
        window->setProcessor (&product()); // the form keeps the processor: its window goes with it
        screen = new Screen (window.getComponent());
        return *panel;
    }

    void clickSave() { qvtest::pressAndRelease (*panel, panel->saveButton.getBounds().getCentre().toFloat(), false); }

    std::unique_ptr<qvtest::ProductHost> host;
    juce::Component::SafePointer<PresetSavePanel> panel;
    juce::Component::SafePointer<SettingsWindow> window;
    juce::Component::SafePointer<Screen> screen;
};

//==============================================================================
// "Test 1" is written into the user's pack (its copy in another pack goes), uploaded with the
// file's own bytes, announced by the store's record and listed under "User"; the form, its
// window and overlay are gone.
TEST_F (SavePanel, SavesUploadsAndListsThePreset)
{
    const auto elsewhere = seedPreset ("Keys", "Test 1");
    auto& form = openForm();
    EXPECT_EQ (form.getWidth(), 300);
    EXPECT_EQ (form.getHeight(), 420);
    EXPECT_EQ (form.packSelector.getText(), "User");
    EXPECT_FALSE (form.packSelector.isEnabled());
    EXPECT_TRUE (form.saveButton.isEnabled());
    qvtest::writeSnapshot (qvtest::paintToImage (form), "save-form");

    form.nameField.setText ("Test 1");
    form.tagsField.setText ("lead \"warm pad\"");
    form.commentsField.setText ("Soft attack");
    clickSave();

    const auto file = productPresets().getChildFile ("User/Test 1.fx");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (elsewhere.exists());
    EXPECT_EQ (panel.getComponent(), nullptr);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (screen.getComponent(), nullptr);

    const auto saved = PresetFiles::parsePresetFile (file);
    EXPECT_EQ (saved["tags"].toString(), "lead \"warm pad\"");
    EXPECT_EQ (saved["comments"].toString(), "Soft attack");
    EXPECT_EQ (saved["pack"].toString(), "User");

    ASSERT_EQ (requestsTo ("presets/upload_preset/"), 1);
    const auto upload = requestsAt ("presets/upload_preset/").front();
    EXPECT_EQ (upload.field ("product_version"), "8.28");
    EXPECT_EQ (upload.field ("name"), "Test 1");
    EXPECT_EQ (upload.field ("user_email"), "maker@example.com");
    juce::MemoryBlock fileBytes;
    file.loadFileAsData (fileBytes);
    bool sentFile = false;
    for (const auto& part : upload.parts)
        sentFile = sentFile || (part.name == "preset_file" && part.bytes == fileBytes);
    EXPECT_TRUE (sentFile);

    ASSERT_TRUE (pumpUntil ([&] { return shown.contains ("Preset Saved"); }));
    EXPECT_FALSE (shown.contains (PresetSavePanel::nameMissingText));

    const auto listed = [&] {
        for (const auto& entry : product().presetsTree)
            if (entry["name"].toString() == "Test 1")
                return entry["pack"].toString() == "User" && juce::File (entry["path"].toString()) == file;
        return false;
    };
    ASSERT_TRUE (pumpUntil ([&] { return listed() && product().isPresetIndexSettled(); }));
    EXPECT_TRUE (listed());
    EXPECT_TRUE (product().getPackPresetNames ("User").contains ("Test 1"));
    EXPECT_TRUE (product().getPresetList().contains ("Test 1"));
}

// A name that is no usable file name (after the legal-name step), or the placeholder, is
// refused: "You must name the preset", no file, nothing merged or sent, the form stays.
TEST_F (SavePanel, RefusesNamesThatNameNoFile)
{
    seedPreset ("Keys", "Bass");
    product().getMetaTree().removeAllProperties (nullptr);
    auto& form = openForm();
    EXPECT_EQ (form.nameField.getText(), "name"); // a meta without names shows the placeholder

    const auto before = qvtest::folderSnapshot (productPresets());
    for (const auto* typed : { "name", "", "///", "..", "\"" })
    {
        SCOPED_TRACE (typed);
        shown.clear();
        form.nameField.setText (typed);
        clickSave();
        ASSERT_NE (panel.getComponent(), nullptr);
        EXPECT_TRUE (form.isVisible());
        EXPECT_EQ (shown, juce::StringArray (PresetSavePanel::nameMissingText));
        EXPECT_EQ (qvtest::folderSnapshot (productPresets()), before);
        EXPECT_FALSE (product().getMetaTree().hasProperty ("name"));
    }
    qvtest::pump (200);
    EXPECT_EQ (server.countRequestsTo ("presets/upload_preset/"), 0);
    EXPECT_EQ (PresetSavePanel::usablePresetName ("Pad: \"Warm\"?"), "Pad Warm");
}

// Signed out, "save" is disabled and a click does nothing.
TEST_F (SavePanel, SignedOutTheSaveButtonIsDisabled)
{
    signOut();
    auto& form = openForm();
    form.nameField.setText ("Test 1");
    EXPECT_FALSE (form.saveButton.isEnabled());
    clickSave();
    qvtest::pump (200);
    EXPECT_NE (panel.getComponent(), nullptr);
    EXPECT_FALSE (productPresets().getChildFile ("User/Test 1.fx").exists());
    EXPECT_EQ (server.countRequestsTo ("presets/upload_preset/"), 0);

    // Signed out while the form is open: its button (still enabled) saves and sends nothing.
    signIn (12, "dev@quenford.example");
    form.resized();
    ASSERT_TRUE (form.saveButton.isEnabled());
    signOut();
    form.saveButton.triggerClick();
    qvtest::pump (200);
    EXPECT_FALSE (form.saveButton.isEnabled());
    EXPECT_FALSE (productPresets().getChildFile ("User/Test 1.fx").exists());
    EXPECT_EQ (server.countRequestsTo ("presets/upload_preset/"), 0);
}

// A user's presets go to "User" (the selector is locked there); an admin picks the pack: the
// selector is editable and shows meta "pack", and the file goes into that pack.
TEST_F (SavePanel, AnAdminChoosesThePack)
{
    seedPreset ("Keys", "Bass");
    product().getMetaTree().setProperty ("pack", "Keys", nullptr);
    signIn (12, "dev@quenford.example");

    auto& form = openForm();
    EXPECT_TRUE (form.packSelector.isEnabled());
    EXPECT_TRUE (form.packSelector.isTextEditable());
    EXPECT_EQ (form.packSelector.getText(), "Keys");
    EXPECT_EQ (form.packSelector.getNumItems(), 2); // "Keys", "User"

    form.nameField.setText ("Test 1");
    clickSave();
    EXPECT_TRUE (productPresets().getChildFile ("Keys/Test 1.fx").existsAsFile());
    EXPECT_FALSE (productPresets().getChildFile ("User/Test 1.fx").exists());
    ASSERT_EQ (requestsTo ("presets/upload_preset/"), 1);
    EXPECT_EQ (requestsAt ("presets/upload_preset/").front().field ("pack"), "Keys");
}

// The form's window goes with its processor, popped out or in its overlay; another instance's
// form stays until its own processor goes.
TEST_F (SavePanel, TheFormGoesWithItsProcessorOnly)
{
    openForm();
    std::unique_ptr<juce::AudioProcessor> other (createPluginFilter());
    juce::Component::SafePointer<SettingsWindow> otherWindow (new SettingsWindow ("Save Preset", new PresetSavePanel (static_cast<InternalPlugin*> (other.get()))));
    otherWindow->setProcessor (other.get());
    juce::Component::SafePointer<Screen> otherScreen (new Screen (otherWindow.getComponent()));
    window->detachToDesktop();
    ASSERT_TRUE (window->isDetached());

    host.reset();
    EXPECT_EQ (panel.getComponent(), nullptr);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (screen.getComponent(), nullptr);
    ASSERT_NE (otherWindow.getComponent(), nullptr);
    EXPECT_NE (otherScreen.getComponent(), nullptr);

    other.reset();
    EXPECT_EQ (otherWindow.getComponent(), nullptr);
    EXPECT_EQ (otherScreen.getComponent(), nullptr);
}

// A save whose write fails (a file-size limit, in a process of its own since the limit is
// process-wide) keeps the form open, raises no popup and sends nothing: not even the copy of
// the name another pack holds.
TEST_F (SavePanel, DISABLED_SaveUnderAFileSizeLimit)
{
    if (qvtest::childJob() != "save form under limit")
        return;

    seedPreset ("Keys", "Test 1"); // another pack's copy of the name, which must not be sent instead
    auto& form = openForm();
    form.nameField.setText ("Test 1");
    qvtest::pump (200);
    shown.clear();

    std::signal (SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
    rlimit fileSize { 1024, 1024 };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &fileSize), 0);

    ASSERT_TRUE (form.saveButton.isEnabled());
    clickSave();
    qvtest::pump (300);
    ASSERT_NE (panel.getComponent(), nullptr);
    EXPECT_EQ (product().savePreset(), InternalPlugin::SaveOutcome::writeFailed); // the limit, nothing else
    EXPECT_TRUE (form.isVisible());
    EXPECT_NE (screen.getComponent(), nullptr);
    EXPECT_TRUE (shown.isEmpty());
    EXPECT_EQ (server.countRequestsTo ("presets/upload_preset/"), 0);
    EXPECT_FALSE (productPresets().getChildFile ("User/Test 1.fx").exists());
    EXPECT_TRUE (productPresets().getChildFile ("Keys/Test 1.fx").existsAsFile());
}

TEST_F (SavePanel, AFailedWriteKeepsTheFormAndSendsNothing)
{
    const auto status = qvtest::runChildTest ("SavePanel.DISABLED_SaveUnderAFileSizeLimit", "save form under limit");
    ASSERT_TRUE (WIFEXITED (status)) << status;
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_FALSE (productPresets().getChildFile ("User/Test 1.fx").exists());
}

} // namespace PresetSavePanelTestCases
