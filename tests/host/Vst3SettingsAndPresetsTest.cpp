/*
 * Exercises the built module's settings file, its learned MIDI controllers, program-change
 * stepping through preset files and the library's preset index. Helpers build or read ValueTrees
 * and write preset files into the user presets folder. Each test loads an instance in an inner
 * scope, pumps the message loop and only inspects files after the instance is destroyed, because
 * the settings file is expected to appear at teardown. The preset-index test runs the module in
 * child processes with their own HOME, first seeding preset files and then running again after one
 * is deleted.
 */
#include "HostTestSupport.h"

#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "presets/PresetFiles.h"
#include "web/LocalHttpServer.h"

#include <sys/wait.h>

// Declared here so the seed job can build this program's own processor directly, without going
// through the host.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace Vst3SettingsAndPresetsTestCases
{

namespace
{
    juce::File settingsFile() { return hosttest::settingsFile(); }

    // A settings file whose "Mix" parameter is mapped to controller 7 on channel 1.
    juce::ValueTree settingsWithMixOnController7()
    {
        // The learned entry is channel 1, controller 7; the test sends exactly that pair and
        // checks that controller 8 and channel 2 are ignored.
        juce::ValueTree entry ("mapEntry");
        entry.setProperty ("device", "", nullptr);
        entry.setProperty ("type", "Control", nullptr);
        entry.setProperty ("channel", 1, nullptr);
        entry.setProperty ("number", 7, nullptr);
        entry.setProperty ("midiValueNormalized", 0.0, nullptr);
        entry.setProperty ("deviceMode", 0, nullptr);
        entry.setProperty ("fine", false, nullptr);
        entry.setProperty ("controllerNumber", 7, nullptr);
        entry.setProperty ("controllerValue", 0, nullptr);

        // The nesting goes settings, then "Mix", then "Mix", then "midiMap", then "mapEntry". The
        // read-back at the end of the learned-controller test walks the same path, so both must
        // change together.
        juce::ValueTree map ("midiMap");
        map.appendChild (entry, nullptr);
        juce::ValueTree learner ("Mix");
        learner.appendChild (map, nullptr);
        juce::ValueTree node ("Mix");
        node.setProperty ("inverted", false, nullptr);
        node.appendChild (learner, nullptr);

        // The "favorite3" and "somethingElse" values are checked again after the instance rewrites
        // the file.
        juce::ValueTree settings ("settings");
        settings.setProperty ("pluginName", "Moravel", nullptr);
        settings.setProperty ("favorite3", "Warm Pad", nullptr);
        settings.setProperty ("somethingElse", 12, nullptr);
        settings.appendChild (node, nullptr);
        return settings;
    }

    void writeTree (const juce::File& file, const juce::ValueTree& tree)
    {
        file.getParentDirectory().createDirectory();
        // A FileOutputStream on an existing file starts at its end, so the position is reset and
        // the file truncated to replace any old bytes. The result of createDirectory is not
        // checked.
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        tree.writeToStream (out);
    }

    juce::ValueTree readTree (const juce::File& file)
    {
        juce::MemoryBlock data;
        // A missing file loads no bytes, and readFromData then gives an invalid tree, so later
        // property checks fail instead of reading stale data.
        file.loadFileAsData (data);
        return juce::ValueTree::readFromData (data.getData(), data.getSize());
    }

    void runBlock (juce::AudioPluginInstance& instance, juce::MidiBuffer& midi)
    {
        // One silent stereo block of 256 samples exists only to deliver the MIDI events;
        // processBlock may change the passed MidiBuffer.
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        instance.processBlock (buffer, midi);
    }
} // namespace

TEST (Vst3Settings, FileIsWrittenWhenTheInstanceGoes)
{
    {
        auto instance = hosttest::load();
        ASSERT_NE (instance, nullptr);
        // Deleted after load, so any file found after the scope closes must have been written by
        // the instance's teardown.
        settingsFile().deleteFile();
        qvtest::pump (50);
        EXPECT_FALSE (settingsFile().exists()); // written only when the instance goes
    }
    // Gives the message loop time to finish teardown work before the file is read.
    qvtest::pump (50);

    ASSERT_TRUE (settingsFile().existsAsFile());
    const auto tree = readTree (settingsFile());
    EXPECT_EQ (tree.getType().toString(), "settings");
    EXPECT_EQ (tree["pluginName"].toString(), "Moravel");
    EXPECT_TRUE (tree.hasProperty ("favorite9"));
    EXPECT_TRUE (tree.getChildWithName ("live").isValid());
    EXPECT_TRUE (tree.getChildWithName ("test30").isValid());
    settingsFile().deleteFile();
}

TEST (Vst3Settings, LearnedControllerDrivesMixAndUnknownKeysSurvive)
{
    // Written before load so the instance starts with the mapping.
    writeTree (settingsFile(), settingsWithMixOnController7());
    {
        auto instance = hosttest::load (44100.0, 512, true, true);
        ASSERT_NE (instance, nullptr);
        auto* mix = hosttest::parameterNamed (*instance, "Mix");
        ASSERT_NE (mix, nullptr);
        // Mix starts at 1.0, so a move to the mapped value is visible.
        EXPECT_NEAR (mix->getValue(), 1.0f, 1e-6f);

        juce::MidiBuffer midi;
        // Value 64 on channel 1 at sample 5 should map Mix to 64/127, about 0.5039.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 5);
        runBlock (*instance, midi);
        // Polls for up to 3000 ms because the new value need not be visible as soon as
        // processBlock returns.
        EXPECT_TRUE (qvtest::pumpUntil ([&] { return std::abs (mix->getValue() - 64.0f / 127.0f) < 1e-4f; }, 3000))
            << mix->getValue();

        // Another controller or channel does nothing.
        juce::MidiBuffer other;
        // Both events carry 127, which would push Mix to 1.0 if either one matched the mapping.
        other.addEvent (juce::MidiMessage::controllerEvent (1, 8, 127), 0);
        other.addEvent (juce::MidiMessage::controllerEvent (2, 7, 127), 1);
        runBlock (*instance, other);
        qvtest::pump (100);
        EXPECT_NEAR (mix->getValue(), 64.0f / 127.0f, 1e-4f);
    }
    qvtest::pump (50);

    const auto saved = readTree (settingsFile());
    EXPECT_EQ (saved["somethingElse"].toString(), "12");
    EXPECT_EQ (saved["favorite3"].toString(), "Warm Pad");
    // Exactly one learned entry survives the rewrite, so it was neither dropped nor duplicated.
    EXPECT_EQ (saved.getChildWithName ("Mix").getChildWithName ("Mix").getChildWithName ("midiMap").getNumChildren(), 1);
    settingsFile().deleteFile();
}

TEST (Vst3Settings, AFolderInThePlaceOfTheFileIsKept)
{
    settingsFile().deleteRecursively();
    // A folder now stands where the settings file belongs, holding a user file that must still
    // exist after teardown.
    ASSERT_TRUE (settingsFile().getChildFile ("mine.txt").create().wasOk());
    {
        auto instance = hosttest::load (44100.0, 512, true, true);
        ASSERT_NE (instance, nullptr);
    }
    qvtest::pump (50);
    EXPECT_TRUE (settingsFile().getChildFile ("mine.txt").existsAsFile());
    settingsFile().deleteRecursively();
}

//==============================================================================
namespace
{
    // Writes a preset file of the product in that pack folder.
    void writePresetFile (const juce::String& name, const juce::String& pack, const juce::MemoryBlock& chunk)
    {
        juce::ValueTree preset ("Preset");
        preset.setProperty ("name", name, nullptr);
        preset.setProperty ("product_name", "Moravel", nullptr);
        preset.setProperty ("product_version", "8.28", nullptr);
        // The state is the raw chunk run through PresetFiles::encodeState. The file lands at
        // pack/name.fx, which is the path the index test expects.
        preset.setProperty ("state", PresetFiles::encodeState (chunk), nullptr);
        preset.setProperty ("preset_name", name, nullptr);
        preset.appendChild (juce::ValueTree ("asset"), nullptr);

        const auto file = userPresetsFolder.getChildFile ("Moravel").getChildFile (pack).getChildFile (name + ".fx");
        file.getParentDirectory().createDirectory();
        preset.createXml()->writeTo (file);
    }

    // Writes a preset file holding the instance's current state.
    void savePresetFrom (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& pack)
    {
        writePresetFile (name, pack, hosttest::pluginChunk (instance));
    }

    void sendProgramChange (juce::AudioPluginInstance& instance, int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        // Program change on channel 1 at sample 0.
        runBlock (instance, midi);
    }
} // namespace

TEST (Vst3Presets, ProgramChangesStepThroughThePresetFiles)
{
    // Cleared so that only Alpha and Beta exist to step through.
    userPresetsFolder.getChildFile ("Moravel").deleteRecursively();
    {
        auto maker = hosttest::load();
        ASSERT_NE (maker, nullptr);
        auto* mix = hosttest::parameterNamed (*maker, "Mix");
        auto* enabled = hosttest::parameterNamed (*maker, "Enabled");
        // Enabled is turned on in the saved state; the final check shows that loading a preset
        // does not turn it on.
        hosttest::setParameter (*enabled, 1.0f);
        hosttest::setParameter (*mix, 0.2f);
        qvtest::pump (50);
        savePresetFrom (*maker, "Alpha", "User");
        hosttest::setParameter (*mix, 0.8f);
        qvtest::pump (50);
        savePresetFrom (*maker, "Beta", "Core");
    }

    auto instance = hosttest::load();
    ASSERT_NE (instance, nullptr);
    auto* mix = hosttest::parameterNamed (*instance, "Mix");
    auto* enabled = hosttest::parameterNamed (*instance, "Enabled");
    // True once Mix is within 1e-4 of v, polling for up to 3000 ms.
    auto mixBecomes = [&] (float v) { return qvtest::pumpUntil ([&] { return std::abs (mix->getValue() - v) < 1e-4f; }, 3000); };

    // The one program is named after the processor until a preset is loaded, then after it.
    EXPECT_EQ (hosttest::programNames (*instance), juce::StringArray ("Moravel"));

    // The first number only sets the reference, so Mix stays at its default of 1.0.
    sendProgramChange (*instance, 5); // only recorded
    qvtest::pump (100);
    EXPECT_NEAR (mix->getValue(), 1.0f, 1e-6f);

    // 6 is one above the recorded 5, so the step goes forward; the test expects Alpha first.
    sendProgramChange (*instance, 6); // next: the first preset, as none is current
    EXPECT_TRUE (mixBecomes (0.2f)) << mix->getValue();

    EXPECT_EQ (hosttest::programNames (*instance), juce::StringArray ("Alpha"));

    sendProgramChange (*instance, 7); // next: Beta
    EXPECT_TRUE (mixBecomes (0.8f)) << mix->getValue();
    EXPECT_EQ (hosttest::programNames (*instance), juce::StringArray ("Beta"));

    // 20 is 13 above 7, so nothing loads, yet the test relies on 20 becoming the new reference.
    sendProgramChange (*instance, 20); // more than ten away: nothing
    qvtest::pump (100);
    EXPECT_NEAR (mix->getValue(), 0.8f, 1e-4f);

    // 12 compared with 20 is a step back; compared with 7 it would have been a step forward. This
    // shows the ignored 20 was recorded.
    sendProgramChange (*instance, 12); // eight below: previous, Alpha
    EXPECT_TRUE (mixBecomes (0.2f)) << mix->getValue();

    sendProgramChange (*instance, 12); // the same number: nothing
    // 11 is one below 12 and Alpha is current, so stepping back wraps around to Beta.
    sendProgramChange (*instance, 11); // previous from the first: wraps to Beta
    EXPECT_TRUE (mixBecomes (0.8f)) << mix->getValue();

    // A preset's state carries no session: the host-facing "Enabled" stays off.
    EXPECT_EQ (enabled->getValue(), 0.0f);

    userPresetsFolder.getChildFile ("Moravel").deleteRecursively();
}

//==============================================================================
// The library's preset index, written when the module's last instance goes, in a HOME of its own:
// the module lists the user's preset files when it starts, each with its path and pack.
TEST (Vst3PresetIndexChild, DISABLED_Job)
{
    // An empty job means a normal test run, so the test skips. "seed" writes presets before
    // loading, and any other job, such as "again", only loads.
    const auto job = qvtest::childJob();
    if (job.empty())
        GTEST_SKIP() << "runs only as a child of the preset index host tests";

    if (job == "seed")
    {
        // "Saved" by the product's own saving code (this program's copy of it), into "User".
        juce::MemoryBlock state;
        {
            std::unique_ptr<MoravelProcessor> saver (static_cast<MoravelProcessor*> (createPluginFilter()));
            // Waits up to 3000 ms for the processor to leave its suspended state before it saves.
            qvtest::pumpUntil ([&] { return ! saver->isSuspended(); }, 3000);
            saver->getMetaTree().setProperty ("name", "Saved", nullptr);
            // Exit code 3 tells the parent that the product's own save failed; the saved state is
            // then reused for the two hand-written presets.
            if (saver->savePreset() != InternalPlugin::SaveOutcome::saved)
                std::_Exit (3);
            saver->getStateInformation (state);
        }
        qvtest::pump (100);

        // Only what the module stores is looked at.
        libraryFolder.deleteRecursively();
        writePresetFile ("Lead", "User", state);
        // Lead in "User" and Bass in "Keys" test that each entry records its pack.
        writePresetFile ("Bass", "Keys", state);
    }

    {
        auto instance = hosttest::load();
        // Exit code 2 means the module failed to load.
        if (instance == nullptr)
            std::_Exit (2);
        // The module shows nothing of its index from outside until it writes it at the end:
        // time enough for the library's read and the walk of a few files on a loaded machine.
        qvtest::pump (3000);
    }
    qvtest::pump (200);
    // std::_Exit ends the process without atexit handlers or static destructors; the parent reads
    // only this status.
    std::_Exit (0);
}

TEST (Vst3PresetIndex, ListsTheUsersFilesWithPathAndPackAndDropsADeletedOne)
{
    LocalHttpServer server;
    // The child gets a HOME of its own that points at the local server and runs the named disabled
    // test.
    hosttest::ChildHome home (server.getBaseUrl(), "Vst3PresetIndexChild.DISABLED_Job");
    const auto presets = home.dataFolder().getChildFile ("Presets/Moravel");

    const auto productIndex = [&] {
        // Reads the stored library index and takes the product's child from it.
        return readTreeFromFile (home.dataFolder().getChildFile ("Library/Presets")).getChildWithName ("Moravel");
    };
    const auto expectListed = [&] (const juce::ValueTree& index, const char* name, const char* pack) {
        const auto entry = index.getChildWithProperty ("name", name);
        ASSERT_TRUE (entry.isValid()) << name << "\n" << index.toXmlString();
        EXPECT_EQ (entry["path"].toString(), presets.getChildFile (juce::String (pack) + "/" + name + ".fx").getFullPathName()) << name;
        EXPECT_EQ (entry["pack"].toString(), pack) << name;
    };

    auto status = home.run ("seed");
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    auto index = productIndex();
    expectListed (index, "Lead", "User");
    expectListed (index, "Bass", "Keys");
    // "Saved" went through the product's own save code into "User".
    expectListed (index, "Saved", "User");

    // Deleted between two runs: the next start drops its stored entry.
    ASSERT_TRUE (presets.getChildFile ("Keys/Bass.fx").deleteFile());
    // Any job other than "seed" skips seeding, so this run only starts and stops the module.
    status = home.run ("again");
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    index = productIndex();
    EXPECT_FALSE (index.getChildWithProperty ("name", "Bass").isValid()) << index.toXmlString();
    expectListed (index, "Lead", "User");
    expectListed (index, "Saved", "User");
}

} // namespace Vst3SettingsAndPresetsTestCases
