#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/PlatformFolders.h"
#include "platform/ModulePin.h"
#include "platform/PlatformShell.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace PlatformShellTestCases
{

namespace
{
    juce::File writeScript (const juce::File& file, const juce::File& marker, bool executable)
    {
        file.replaceWithText ("#!/bin/sh\necho \"$#\" > '" + marker.getFullPathName() + "'\n", false, false, "\n");
        file.setExecutePermission (executable);
        return file;
    }
} // namespace

TEST (PlatformShell, StartsOnlyAnExecutableRegularFileWithoutArguments)
{
    qvtest::TempFolder temp;
    const auto marker = temp.folder.getChildFile ("marker");

    const auto script = writeScript (temp.folder.getChildFile ("Setup Tool.exe"), marker, true);
    ASSERT_TRUE (platform::startInstaller (script));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return marker.loadFileAsString().trim().isNotEmpty(); }));
    EXPECT_EQ (marker.loadFileAsString().trim(), "0"); // no arguments
    marker.deleteFile();

    const auto plain = writeScript (temp.folder.getChildFile ("plain.exe"), marker, false);
    const auto folder = temp.folder.getChildFile ("folder.exe");
    folder.createDirectory();
    folder.setExecutePermission (true);

    // Executable files the system cannot run: reported as not started.
    const auto noInterpreter = temp.folder.getChildFile ("nointerpreter.exe");
    noInterpreter.replaceWithText ("#!/nonexistent/interpreter\n");
    noInterpreter.setExecutePermission (true);
    const auto notAProgram = temp.folder.getChildFile ("notaprogram.exe");
    const char notAProgramBytes[] = "\x01\x02\x03\x04 not a program";
    notAProgram.replaceWithData (notAProgramBytes, sizeof (notAProgramBytes) - 1);
    notAProgram.setExecutePermission (true);

    for (const auto& file : { plain, folder, temp.folder.getChildFile ("missing.exe"), juce::File(), noInterpreter, notAProgram })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_FALSE (platform::startInstaller (file));
    }
    qvtest::pump (200);
    EXPECT_FALSE (marker.exists());
}

// The host may unload the module while the installer still runs: nothing of the module may be
// left waiting for it, so the installer is no child of this process and no thread was added.
TEST (PlatformShell, TheInstallerIsAdoptedByTheSystemAndNoThreadWaitsForIt)
{
    qvtest::TempFolder temp;
    const auto marker = temp.folder.getChildFile ("pid");
    const auto script = temp.folder.getChildFile ("Installer.exe");
    script.replaceWithText ("#!/bin/sh\necho $$ > '" + marker.getFullPathName() + ".part'\nmv '" + marker.getFullPathName() + ".part' '"
                            + marker.getFullPathName() + "'\nsleep 2\n", false, false, "\n");
    script.setExecutePermission (true);

    const int threadsBefore = qvtest::threadsOfThisProcess();
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (platform::startInstaller (script));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u); // not waiting for the installer
    EXPECT_LE (qvtest::threadsOfThisProcess(), threadsBefore); // no thread of ours waits for it

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return marker.existsAsFile(); }));
    const auto pid = (pid_t) marker.loadFileAsString().trim().getIntValue();
    ASSERT_GT (pid, 0);

    int status = 0;
    errno = 0;
    EXPECT_EQ (::waitpid (pid, &status, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD); // not this process's child
    EXPECT_EQ (::getsid (pid), pid); // a session of its own

    EXPECT_EQ (::kill (pid, 0), 0); // still running after the call returned
}

TEST (PlatformShell, MovesTheModuleIntoTheTemporaryFolderReplacingAFileButNoFolder)
{
    qvtest::TempFolder temp;
    const auto tempFolder = temp.folder.getChildFile ("tmp");
    tempFolder.createDirectory();
    platform::setTempFolder (tempFolder);
    EXPECT_EQ (platform::tempFolder(), tempFolder);

    const auto module = temp.folder.getChildFile ("QV Moravel.so");
    module.replaceWithText ("new");
    tempFolder.getChildFile ("QV Moravel.so").replaceWithText ("old");
    platform::setRunningModuleFile (module);
    EXPECT_EQ (platform::runningModuleFile(), module);

    EXPECT_TRUE (platform::moveModuleAside (module));
    EXPECT_FALSE (module.exists());
    EXPECT_EQ (tempFolder.getChildFile ("QV Moravel.so").loadFileAsString(), "new");

    // A folder of that name in the temporary folder is left alone, and so is the module.
    const auto other = temp.folder.getChildFile ("Other.so");
    other.replaceWithText ("other");
    tempFolder.getChildFile ("Other.so").getChildFile ("inside").create();
    EXPECT_FALSE (platform::moveModuleAside (other));
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_TRUE (tempFolder.getChildFile ("Other.so").getChildFile ("inside").existsAsFile());
    EXPECT_FALSE (platform::moveModuleAside (temp.folder.getChildFile ("missing.so")));

    platform::setTempFolder ({});
    platform::setRunningModuleFile ({});
    EXPECT_EQ (platform::tempFolder(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (platform::runningModuleFile(), juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

TEST (PlatformShell, TheDesktopFollowsHomeAndIsNotCreated)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (platform::getDesktopFolder().isAChildOf (home));
}

// The unload rule runs only in a loaded module: in a program (these tests, a stand-alone build)
// the last shared data's release must not stop the program's own jobs, and nothing is pinned.
// Only web pages reach the browser: http or https with a host, nothing that could carry a second
// argument. The test opener stands in for the browser (no test starts one).
TEST (PlatformShell, OnlyWebPagesAreHandedToTheBrowser)
{
    juce::StringArray opened;
    platform::setBrowserOpener ([&] (const juce::URL& url) { opened.add (url.toString (true)); });

    const struct
    {
        const char* address;
        bool opens;
    } cases[] = {
        { "https://maker.example/news", true },
        { "http://maker.example/a?b=c", true },
        { "HTTPS://maker.example/", true },
        { "https://maker.example/$(id)`id`\"", true }, // one argument, no shell
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://maker.example/x", false },
        { "https://", false },
        { "https:maker.example", false },
        { "https://maker.example/a b", false },
        { "https://maker.example/a\nb", false },
        { "mailto:x@maker.example", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        opened.clear();
        const juce::URL url (c.address);
        EXPECT_EQ (platform::isWebPageAddress (url), c.opens);
        EXPECT_EQ (platform::openInBrowser (url), c.opens);
        EXPECT_EQ (opened, c.opens ? juce::StringArray (url.toString (true)) : juce::StringArray());
    }

    platform::setBrowserOpener (nullptr);
    EXPECT_FALSE (platform::openInBrowser (juce::URL ("file:///etc/passwd")));
}

TEST (ModulePin, AProgramIsNoLoadableModuleAndIsNeverPinned)
{
    EXPECT_FALSE (isInLoadableModule());
    EXPECT_FALSE (pinThisModule());
}

} // namespace PlatformShellTestCases
