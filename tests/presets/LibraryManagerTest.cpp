#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "presets/LibraryManager.h"
#include "web/LocalHttpServer.h"

namespace
{
    struct LibraryFixture : ::testing::Test
    {
        void SetUp() override
        {
            libraryFolder.deleteRecursively();
            API_Adaptor::setBaseUrl (server.getBaseUrl());
        }
        void TearDown() override { API_Adaptor::setBaseUrl ("https://api.quenford.example/"); }

        static std::unique_ptr<LibraryManager> makeLoaded()
        {
            auto manager = std::make_unique<LibraryManager>();
            EXPECT_TRUE (qvtest::pumpUntil ([&] { return manager->isLoaded(); }));
            return manager;
        }

        LocalHttpServer server;
    };

    using Library = LibraryFixture;
} // namespace

TEST_F (Library, FirstStartThenClipsSurviveARestart)
{
    {
        auto manager = makeLoaded();
        EXPECT_TRUE (libraryFolder.getChildFile ("Settings").existsAsFile());
        EXPECT_TRUE (userDataFolder.getChildFile ("Samples/Downloads").isDirectory());

        const juce::StringArray order { "Packs", "Presets", "Samples", "Tracks" };
        for (int i = 0; i < order.size(); ++i)
            EXPECT_EQ (manager->libraryTree.getChild (i).getType().toString(), order[i]);

        // An unknown clip gets a placeholder and one request for its record.
        auto clip = manager->getClip (12);
        EXPECT_TRUE (clip.hasType ("clip"));
        EXPECT_EQ ((int) clip.getProperty ("id"), 12);
        EXPECT_FALSE (manager->isClipOwned (12));
        EXPECT_EQ (manager->samplesTree.getNumChildren(), 1);
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("/audioclip/get_audio_info/") == 1; }));
        qvtest::pump (200);
        EXPECT_EQ (server.countRequestsTo ("/audioclip/get_audio_info/"), 1);

        clip.setProperty ("owned", 1, nullptr);
        EXPECT_TRUE (manager->isClipOwned (12));

        // Items are found by "UID" too, in samples and then tracks.
        juce::ValueTree track ("Track");
        track.setProperty ("UID", 10007, nullptr);
        manager->tracksTree.appendChild (track, nullptr);
        EXPECT_EQ (manager->getClip (10007), track);

        manager->nextUid = 10500;
        manager->getPresetIndex ("Moravel").setProperty ("x", 1, nullptr);
        EXPECT_EQ (manager->getPresetIndex ("Moravel"), manager->presetsTree.getChild (0));
    }

    for (const auto* name : { "Samples", "Tracks", "Presets", "Packs", "Settings" })
        EXPECT_TRUE (libraryFolder.getChildFile (name).existsAsFile()) << name;

    const auto settings = readTreeFromFile (libraryFolder.getChildFile ("Settings"));
    ASSERT_TRUE (settings.hasType ("settings"));
    EXPECT_EQ (settings.getChild (0).getType().toString(), "Library");
    EXPECT_EQ (settings.getChild (1).getType().toString(), "PathList");

    auto again = makeLoaded();
    EXPECT_TRUE (again->isClipOwned (12));
    EXPECT_EQ (again->nextUid, 10500);
    EXPECT_EQ ((int) again->getPresetIndex ("Moravel").getProperty ("x"), 1);
    EXPECT_EQ (server.countRequestsTo ("/audioclip/get_audio_info/"), 1);
}

TEST_F (Library, SearchFoldersAreLoadedOnceAndMissingOnesDropped)
{
    const auto folderA = userDataFolder.getChildFile ("FolderA");
    folderA.createDirectory();

    juce::ValueTree settings ("settings");
    settings.appendChild (juce::ValueTree ("Library"), nullptr);
    juce::ValueTree paths ("PathList");
    for (const auto& path : { folderA.getFullPathName(), folderA.getFullPathName(), userDataFolder.getChildFile ("Gone").getFullPathName() })
    {
        juce::ValueTree entry ("pathType");
        entry.setProperty ("path", path, nullptr);
        paths.appendChild (entry, nullptr);
    }
    settings.appendChild (paths, nullptr);
    ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile ("Settings"), settings).wasOk());

    auto manager = makeLoaded();
    ASSERT_EQ (manager->searchPaths.size(), 1);
    EXPECT_EQ (manager->searchPaths[0], folderA);
}

TEST_F (Library, ACorruptIndexFileLeavesItsTreeAndTheOthersLoad)
{
    libraryFolder.createDirectory();
    libraryFolder.getChildFile ("Samples").replaceWithText ("not a tree");
    juce::ValueTree tracks ("Tracks");
    tracks.appendChild (juce::ValueTree ("Track"), nullptr);
    ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile ("Tracks"), tracks).wasOk());

    auto manager = makeLoaded();
    EXPECT_EQ (manager->samplesTree.getNumChildren(), 0);
    EXPECT_EQ (manager->tracksTree.getNumChildren(), 1);
    EXPECT_EQ (manager->nextUid, 10000);
}
