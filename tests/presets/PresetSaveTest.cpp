#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/ChildTestProcess.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/MySharedData.h"
#include "presets/PresetFiles.h"
#include "support/FolderSnapshot.h"

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace PresetSaveTestCases
{

namespace
{
    using Outcome = InternalPlugin::SaveOutcome;

    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }
    juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    std::unique_ptr<MoravelProcessor> makeProduct()
    {
        return std::unique_ptr<MoravelProcessor> (static_cast<MoravelProcessor*> (createPluginFilter()));
    }

    // No job runs and no rebuild of the preset index (the start's, a save's) is under way.
    bool waitUntilIdle (InternalPlugin& p, int ms = 3000)
    {
        qvtest::pump (30);
        return qvtest::pumpUntil ([&] { return ! p.isSuspended() && p.isPresetIndexSettled(); }, ms);
    }

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    void setAdmin (InternalPlugin& p, bool admin)
    {
        auto userData = p.sharedData->getUserData();
        if (admin)
            userData.setProperty ("email", "dev@quenford.example", nullptr);
        else
            userData.removeProperty ("email", nullptr);
        ASSERT_EQ (p.sharedData->isAdminUser(), admin);
    }

    // "meta" holds only what a case gives it, and an empty "asset" child unless told otherwise.
    using Properties = std::vector<std::pair<const char*, juce::var>>;

    void setMeta (InternalPlugin& p, const Properties& properties, bool withAsset = true)
    {
        auto meta = p.getMetaTree();
        meta.removeAllProperties (nullptr);
        meta.removeAllChildren (nullptr);
        if (withAsset)
            meta.appendChild (juce::ValueTree ("asset"), nullptr);
        for (const auto& [key, value] : properties)
            meta.setProperty (key, value, nullptr);
    }

    juce::File writeCopy (const juce::String& relativePath)
    {
        const auto f = productPresets().getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<Preset name=\"copy\" state=\"00\"/>");
        return f;
    }

    std::unique_ptr<juce::XmlElement> readXml (const juce::File& f)
    {
        juce::XmlDocument doc (f);
        auto xml = doc.getDocumentElement();
        EXPECT_TRUE (doc.getLastParseError().isEmpty()) << doc.getLastParseError();
        return xml;
    }

    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }

    juce::StringArray propertyNames (const juce::ValueTree& t)
    {
        juce::StringArray names;
        for (int i = 0; i < t.getNumProperties(); ++i)
            names.add (t.getPropertyName (i).toString());
        return names;
    }

    // Changed or added paths, and removed ones, between two snapshots.
    std::pair<std::set<juce::String>, std::set<juce::String>> differences (const std::map<juce::String, juce::String>& before,
                                                                           const std::map<juce::String, juce::String>& after)
    {
        std::set<juce::String> changed, removed;
        for (const auto& [path, hash] : after)
            if (auto it = before.find (path); it == before.end() || it->second != hash)
                changed.insert (path);
        for (const auto& [path, hash] : before)
            if (after.count (path) == 0)
                removed.insert (path);
        return { changed, removed };
    }

    struct SaveFixture : ::testing::Test
    {
        void SetUp() override
        {
            productPresets().deleteRecursively();
            product = makeProduct();
            ASSERT_TRUE (waitUntilIdle (*product));
            // The "user" file may name a developer account, whose saves land elsewhere.
            setAdmin (*product, false);
            product->addChangeListener (&changes);
        }

        void TearDown() override
        {
            product->removeChangeListener (&changes);
            setAdmin (*product, false);
            product.reset();
            productPresets().deleteRecursively();
        }

        // Saves, and tells whether a change message followed.
        Outcome save (bool& changeSent)
        {
            qvtest::pump (20);
            changes.count = 0;
            const auto outcome = product->savePreset();
            qvtest::pump (60);
            changeSent = changes.count > 0;
            return outcome;
        }

        std::unique_ptr<MoravelProcessor> product;
        ChangeCounter changes;
    };

    using PresetSave = SaveFixture;
} // namespace

// Where a save lands, what it returns, and which other copies go: nothing else below HOME
// changes.
TEST_F (PresetSave, LandsInItsPackAndReplacesOtherCopies)
{
    struct Case
    {
        const char* label;
        bool admin;
        Properties meta;
        Outcome outcome;
        juce::String target; // below the product folder; empty: no file
        std::vector<const char*> removed;
    };

    const Case cases[] = {
        { "user", false, { { "name", "Warm Pad" }, { "pack", "Drums" } }, Outcome::saved, "User/Warm Pad.fx", { "Core/Warm Pad.fx", "Warm Pad.fx" } },
        { "admin with pack", true, { { "name", "Warm Pad" }, { "pack", "Drums" } }, Outcome::saved, "Drums/Warm Pad.fx", { "Core/Warm Pad.fx", "Warm Pad.fx" } },
        { "admin without pack", true, { { "name", "Warm Pad" } }, Outcome::saved, "Core/Warm Pad.fx", { "Warm Pad.fx" } },
        { "preset_name only", false, { { "name", "" }, { "preset_name", "Bass 1" } }, Outcome::saved, "User/Bass 1.fx", {} },
        { "no name", false, { { "author", "me" } }, Outcome::noNameOrState, "", {} },
        { "admin pack outside", true, { { "name", "Warm Pad" }, { "pack", "../../Settings" } }, Outcome::saved, "User/Warm Pad.fx", { "Core/Warm Pad.fx", "Warm Pad.fx" } },
    };

    const auto prefix = productPresets().getRelativePathFrom (home()) + "/";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        productPresets().deleteRecursively();
        writeCopy ("Core/Warm Pad.fx");
        writeCopy ("Warm Pad.fx");
        writeCopy ("Core/warm pad.fx"); // another preset: file names compare as the file system does
        writeCopy ("Core/Bass.fx");

        setAdmin (*product, c.admin);
        setMeta (*product, c.meta);

        const auto before = qvtest::folderSnapshot (home());
        bool changeSent = false;
        EXPECT_EQ (save (changeSent), c.outcome);
        const auto after = qvtest::folderSnapshot (home());
        EXPECT_EQ (changeSent, c.outcome == Outcome::saved);

        std::set<juce::String> expectChanged, expectRemoved;
        if (c.target.isNotEmpty())
        {
            expectChanged.insert (prefix + c.target);
            const auto folder = prefix + c.target.upToFirstOccurrenceOf ("/", false, false);
            if (before.count (folder) == 0)
                expectChanged.insert (folder);
        }
        for (auto r : c.removed)
            expectRemoved.insert (prefix + r);

        const auto [changed, removed] = differences (before, after);
        EXPECT_EQ (changed, expectChanged);
        EXPECT_EQ (removed, expectRemoved);

        // "meta" is stamped whether or not a file was written.
        EXPECT_EQ (product->getMetaTree()["product_name"].toString(), "Moravel");
        EXPECT_EQ (product->getMetaTree()["product_version"].toString(), "8.28");

        if (c.target.isNotEmpty())
        {
            const auto record = PresetFiles::parsePresetFile (productPresets().getChildFile (c.target));
            EXPECT_EQ (record["preset_name"].toString(), juce::File (c.target).getFileNameWithoutExtension());
        }
    }
}

// Names that are no single legal file name write nothing anywhere and change nothing.
TEST_F (PresetSave, RefusesNamesThatAreNoFileName)
{
    writeCopy ("User/x.fx");
    writeCopy ("x.fx");

    for (auto name : { "..", "../x", "a/b", "C:x", "a*b", "tab\tname", "/", "a\\b", "a?b", "a|b", "<a>", "a\"b", "." })
    {
        SCOPED_TRACE (name);
        setMeta (*product, { { "name", name } });
        const auto before = qvtest::folderSnapshot (home());
        bool changeSent = false;
        EXPECT_EQ (save (changeSent), Outcome::nameRefused);
        EXPECT_FALSE (changeSent);
        EXPECT_EQ (qvtest::folderSnapshot (home()), before);
    }
}

// The file: root "Preset", meta's properties in meta's order with "state" and "preset_name" last,
// one "asset" element, and a state that restores every parameter in another processor.
TEST_F (PresetSave, WritesMetaStateAndAssetThatReadBack)
{
    setMeta (*product, { { "name", "Warm Pad" }, { "author", "Ann" }, { "pack", "Keys" }, { "id", 12 }, { "owned", true } }, false);

    juce::Random random (7);
    for (auto* p : product->params)
        p->setValueQuantised (0.1f + 0.8f * random.nextFloat(), true, 0.0);
    qvtest::deliverPosted();

    bool changeSent = false;
    ASSERT_EQ (save (changeSent), Outcome::saved);
    EXPECT_TRUE (changeSent);

    const auto file = productPresets().getChildFile ("User/Warm Pad.fx");
    const auto xml = readXml (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Preset");

    auto expected = propertyNames (product->getMetaTree());
    expected.addArray ({ "state", "preset_name" });
    EXPECT_EQ (attributeNames (*xml).joinIntoString (","), expected.joinIntoString (","));
    EXPECT_EQ (xml->getStringAttribute ("product_version"), "8.28");
    EXPECT_EQ (xml->getStringAttribute ("owned"), "1");
    EXPECT_EQ (xml->getStringAttribute ("preset_name"), "Warm Pad");

    // No asset data: one empty "asset" element, and "meta" keeps its empty child.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "asset");
    EXPECT_EQ (xml->getChildElement (0)->getNumAttributes(), 0);
    EXPECT_TRUE (product->getMetaTree().getChildWithName ("asset").isValid());

    juce::MemoryBlock now;
    product->getStateInformation (now);
    const auto saved = PresetFiles::decodeState (xml->getStringAttribute ("state"));
    EXPECT_TRUE (saved == now) << saved.getSize() << " bytes saved, " << now.getSize() << " now";
    EXPECT_TRUE (xml->getStringAttribute ("state") == juce::String::toHexString (now.getData(), (int) now.getSize(), 1));

    auto second = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*second));
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (waitUntilIdle (*second));
    qvtest::deliverPosted();

    ASSERT_EQ (second->params.size(), product->params.size());
    for (int i = 0; i < product->params.size(); ++i)
        EXPECT_NEAR (second->params[i]->getValue(), product->params[i]->getValue(), 1e-6f) << product->params[i]->getName (100);
}

// Web records bring any key into "meta" and "asset": what XML cannot name is left out of the
// file at every level, so the file always reads back; "meta" itself keeps it.
TEST_F (PresetSave, LeavesOutKeysThatAreNoXmlNames)
{
    setMeta (*product, { { "name", "Odd Keys" }, { "bad key", "v" }, { "good", "g" } });
    auto asset = product->getAssetTree();
    asset.setProperty ("1x", 1, nullptr);
    asset.setProperty ("id", 5, nullptr);
    juce::ValueTree inner ("links");
    inner.setProperty ("no good", "x", nullptr);
    inner.setProperty ("ok", "y", nullptr);
    inner.appendChild (juce::ValueTree ("9bad"), nullptr);
    asset.appendChild (inner, nullptr);
    asset.appendChild (juce::ValueTree ("a b"), nullptr);

    bool changeSent = false;
    ASSERT_EQ (save (changeSent), Outcome::saved);

    const auto file = productPresets().getChildFile ("User/Odd Keys.fx");
    const auto xml = readXml (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("bad key"));
    EXPECT_EQ (xml->getStringAttribute ("good"), "g");

    const auto* writtenAsset = xml->getChildByName ("asset");
    ASSERT_NE (writtenAsset, nullptr);
    EXPECT_EQ (attributeNames (*writtenAsset), juce::StringArray ({ "id" }));
    ASSERT_EQ (writtenAsset->getNumChildElements(), 1);
    const auto* links = writtenAsset->getChildByName ("links");
    ASSERT_NE (links, nullptr);
    EXPECT_EQ (attributeNames (*links), juce::StringArray ({ "ok" }));
    EXPECT_EQ (links->getNumChildElements(), 0);

    const auto record = PresetFiles::parsePresetFile (file);
    ASSERT_TRUE (record.isValid());
    EXPECT_EQ ((int) record.getChildWithName ("asset")["id"], 5);
    EXPECT_EQ (product->getMetaTree()["bad key"].toString(), "v");
}

// While a state job runs the save returns at once, without waiting for the job's lock, and
// changes nothing.
TEST_F (PresetSave, ReturnsAtOnceWhileAStateJobRuns)
{
    setMeta (*product, { { "name", "Warm Pad" } });
    bool changeSent = false;
    ASSERT_EQ (save (changeSent), Outcome::saved);
    const auto file = productPresets().getChildFile ("User/Warm Pad.fx");
    juce::MemoryBlock oldBytes;
    ASSERT_TRUE (file.loadFileAsData (oldBytes));

    juce::MemoryBlock state;
    product->getStateInformation (state);

    // The job blocks on the processor's lock, which another thread holds for a while.
    juce::WaitableEvent held, release;
    std::thread holder ([&] {
        const juce::ScopedLock sl (product->processorLock);
        held.signal();
        release.wait (10000);
    });
    held.wait();

    product->params[MoravelProcessor::qIndex]->setValueQuantised (0.3f, true, 0.0);
    product->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return product->isLoading(); }, 3000));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (product->savePreset(), Outcome::skippedWhileLoading);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);

    release.signal();
    holder.join();
    ASSERT_TRUE (waitUntilIdle (*product));

    juce::MemoryBlock newBytes;
    ASSERT_TRUE (file.loadFileAsData (newBytes));
    EXPECT_EQ (newBytes, oldBytes);
}

// Two saves of one name leave one file, with the second's state and time.
TEST_F (PresetSave, ASecondSaveReplacesTheFirst)
{
    setMeta (*product, { { "name", "Warm Pad" } });
    bool changeSent = false;
    ASSERT_EQ (save (changeSent), Outcome::saved);
    const auto file = productPresets().getChildFile ("User/Warm Pad.fx");
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    product->params[MoravelProcessor::qIndex]->setValueQuantised (0.77f, true, 0.0);
    qvtest::deliverPosted();
    const auto secondSave = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
    ASSERT_EQ (save (changeSent), Outcome::saved);

    int copies = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (productPresets(), true, "*", juce::File::findFiles))
        copies += entry.getFile().getFileName() == "Warm Pad.fx" ? 1 : 0;
    EXPECT_EQ (copies, 1);
    EXPECT_GE (file.getLastModificationTime(), secondSave);

    juce::MemoryBlock now;
    product->getStateInformation (now);
    EXPECT_EQ (PresetFiles::decodeState (PresetFiles::parsePresetFile (file)["state"].toString()), now);
}

//==============================================================================
// A write that stops part-way (here a file-size limit; CI runs as root, so permissions would not
// stop it) reports "write failed", sends no change message and leaves every copy as it was. The
// save runs in a process of its own, since the limit is process-wide.
TEST (PresetSaveChild, DISABLED_SaveUnderAFileSizeLimit)
{
    if (qvtest::childJob() != "save under limit")
        return;

    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    setMeta (*product, { { "name", "Warm Pad" } });
    product->params[MoravelProcessor::qIndex]->setValueQuantised (0.42f, true, 0.0);
    qvtest::deliverPosted();

    ChangeCounter changes;
    product->addChangeListener (&changes);
    qvtest::pump (50);
    changes.count = 0;

    const auto limit = (rlim_t) juce::String (std::getenv ("QV_FILE_SIZE_LIMIT")).getLargeIntValue();
    ASSERT_GT (limit, 0u);
    std::signal (SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
    rlimit fileSize { limit, limit };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &fileSize), 0);

    EXPECT_EQ (product->savePreset(), Outcome::writeFailed);
    qvtest::pump (100);
    EXPECT_EQ (changes.count, 0);
    product->removeChangeListener (&changes);
}

TEST_F (PresetSave, AWriteThatFailsPartWayKeepsEveryCopy)
{
    setMeta (*product, { { "name", "Warm Pad" } });
    bool changeSent = false;
    ASSERT_EQ (save (changeSent), Outcome::saved);
    writeCopy ("Core/Warm Pad.fx");
    writeCopy ("Warm Pad.fx");

    const auto file = productPresets().getChildFile ("User/Warm Pad.fx");
    ASSERT_GT (file.getSize(), 256);
    const auto before = qvtest::folderSnapshot (productPresets());

    // Stopped in the middle, and stopped in the last buffered bytes (a short final write that
    // the stream's status does not show).
    for (auto limit : { file.getSize() / 2, file.getSize() - 10 })
    {
        SCOPED_TRACE (limit);
        const auto status = qvtest::runChildTest ("PresetSaveChild.DISABLED_SaveUnderAFileSizeLimit", "save under limit",
                                                  { "QV_FILE_SIZE_LIMIT=" + std::to_string (limit) });
        ASSERT_TRUE (WIFEXITED (status)) << status;
        EXPECT_EQ (WEXITSTATUS (status), 0);
        EXPECT_EQ (qvtest::folderSnapshot (productPresets()), before);
    }
}

} // namespace PresetSaveTestCases
