/*
 * Tests the settings file reader and writer. A nested ValueTree is written, read back and
 * replaced, with no temporary file left beside it. A write cut short by a file size limit in a
 * forked child must report failure and leave the previous file unchanged. A folder in the file's
 * place must never be overwritten, and empty or truncated files must read as an invalid tree. Each
 * test works inside its own TempFolder, and most place the file under a "Midi Maps" folder that
 * the first write has to create.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/ProcessorSettingsFile.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProcessorSettingsFileTestCases
{

namespace
{
    // Has an unrecognised key and a "Mix" child nested inside another "Mix", so equivalence checks
    // cover nested children of the same type as well as root properties.
    juce::ValueTree sampleSettings()
    {
        juce::ValueTree settings ("settings");
        settings.setProperty ("pluginName", "Moravel", nullptr);
        settings.setProperty ("favorite3", "Warm Pad", nullptr);
        settings.setProperty ("unknownKey", 17, nullptr);
        juce::ValueTree mix ("Mix");
        mix.setProperty ("inverted", false, nullptr);
        juce::ValueTree map ("midiMap");
        juce::ValueTree entry ("mapEntry");
        entry.setProperty ("type", "Control", nullptr);
        entry.setProperty ("number", 7, nullptr);
        map.appendChild (entry, nullptr);
        juce::ValueTree inner ("Mix");
        inner.appendChild (map, nullptr);
        mix.appendChild (inner, nullptr);
        settings.appendChild (mix, nullptr);
        return settings;
    }
} // namespace

TEST (ProcessorSettingsFile, RoundTripsAndReplacesAtomically)
{
    qvtest::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Midi Maps").getChildFile ("Moravel");

    // Nothing has been written yet, so reading a missing file gives an invalid tree.
    EXPECT_FALSE (ProcessorSettingsFile::read (file).isValid());

    const auto settings = sampleSettings();
    ASSERT_TRUE (ProcessorSettingsFile::write (file, settings)); // creates "Midi Maps"
    EXPECT_TRUE (ProcessorSettingsFile::read (file).isEquivalentTo (settings));

    auto changed = settings.createCopy();
    changed.setProperty ("favorite0", "Bass", nullptr);
    ASSERT_TRUE (ProcessorSettingsFile::write (file, changed));
    EXPECT_TRUE (ProcessorSettingsFile::read (file).isEquivalentTo (changed));

    // Only the target is left behind: no temporary files.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                    | juce::File::ignoreHiddenFiles, "*"),
               1);
    // The pattern ".*" with hidden files counted finds a hidden leftover that the first count,
    // which skips hidden files, would miss.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

// A write that the file size limit stops part-way reports the failure and leaves the previous file
// as it was, with no partial file beside it.
TEST (ProcessorSettingsFile, AWriteThatFailsPartWayKeepsThePreviousFile)
{
    qvtest::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Midi Maps").getChildFile ("Moravel");
    ASSERT_TRUE (ProcessorSettingsFile::write (file, sampleSettings()));
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    // The size limit is set only in a forked child so it does not bind the test process; the
    // child's exit code carries whether write returned false.
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        auto big = sampleSettings();
        big.setProperty ("big", juce::String::repeatedString ("x", 200000), nullptr);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child, so the failure reaches write's return value.
        std::signal (SIGXFSZ, SIG_IGN);
        // The 200000-character property alone guarantees the new file would run past this
        // 50000-byte limit.
        struct rlimit limit { 50000, 50000 };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        const bool reported = ! ProcessorSettingsFile::write (file, big);
        // _Exit leaves without unwinding, so no destructor of the objects copied into the child
        // runs there.
        std::_Exit (reported ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the failure was not reported";
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    // A whole-file byte comparison shows the earlier file was neither rewritten nor truncated.
    EXPECT_EQ (after, before);
    EXPECT_TRUE (ProcessorSettingsFile::read (file).isEquivalentTo (sampleSettings()));
    // Hidden files are counted here, so a partial file of any name would raise the count above 1.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (ProcessorSettingsFile, NeverDeletesAFolderInItsPlace)
{
    qvtest::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Midi Maps").getChildFile ("Moravel");

    // An empty folder (which a plain rename would replace) and one with content.
    ASSERT_TRUE (file.createDirectory().wasOk());
    // An empty directory sits at the target path; the write must fail rather than replace it.
    EXPECT_FALSE (ProcessorSettingsFile::write (file, sampleSettings()));
    EXPECT_TRUE (file.isDirectory());

    ASSERT_TRUE (file.getChildFile ("mine.txt").replaceWithText ("keep me"));
    EXPECT_FALSE (ProcessorSettingsFile::write (file, sampleSettings()));
    EXPECT_EQ (file.getChildFile ("mine.txt").loadFileAsString(), "keep me");
    // Reading a path that is a directory gives an invalid tree.
    EXPECT_FALSE (ProcessorSettingsFile::read (file).isValid());

    // "Midi Maps" itself being a file: nothing is written and the file stays.
    qvtest::TempFolder other;
    const auto blocker = other.folder.getChildFile ("Midi Maps");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // The parent path is a regular file, so the folder cannot be created and the write fails.
    EXPECT_FALSE (ProcessorSettingsFile::write (blocker.getChildFile ("Moravel"), sampleSettings()));
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

TEST (ProcessorSettingsFile, CorruptOrTruncatedFilesReadAsNothing)
{
    qvtest::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Moravel");
    ASSERT_TRUE (ProcessorSettingsFile::write (file, sampleSettings()));

    juce::MemoryBlock whole;
    ASSERT_TRUE (file.loadFileAsData (whole));

    // The cuts are an empty file, a single byte, half the file, and all but its last byte.
    for (size_t cut : { (size_t) 0, (size_t) 1, whole.getSize() / 2, whole.getSize() - 1 })
    {
        ASSERT_TRUE (file.replaceWithData (whole.getData(), cut));
        EXPECT_FALSE (ProcessorSettingsFile::read (file).isValid()) << cut;
        EXPECT_EQ (file.getSize(), (juce::int64) cut); // reading leaves the file alone
    }
}

} // namespace ProcessorSettingsFileTestCases
