/*
 * Checks that the crash log writes a backtrace when a process dies, by running the disabled
 * CrashLogChild test in a fresh child process through runChildTest. The parent then inspects the
 * child's wait status and the crashLog file it leaves in the user data folder. Depending on its
 * job, the child installs the log and then faults or aborts, or it first installs a host-style
 * SIGSEGV handler.
 */
#include <gtest/gtest.h>

#include "ChildTestProcess.h"
#include "core/Constants.h"
#include "core/CrashLog.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace CrashLogTestCases
{

namespace
{
    const juce::File crashLog = userDataFolder.getChildFile ("crashLog");

    // Writing through a volatile null pointer raises SIGSEGV; volatile keeps the store from being
    // dropped.
    [[noreturn]] void crashHere()
    {
        volatile int* nowhere = nullptr;
        *nowhere = 42;
        std::_Exit (99); // not reached
    }

    // A plain pointer set before the crash, because the handler sticks to async-signal-safe calls
    // such as open, write and _Exit.
    const char* markerPath = nullptr;

    void hostHandler (int)
    {
        const int fd = ::open (markerPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::write (fd, "host", 4);
        ::close (fd);
        // Exit code 42 tells the parent that this handler was reached.
        std::_Exit (42);
    }

    int crashInChild (const std::string& job, const std::vector<std::string>& environment = {})
    {
        return qvtest::runChildTest ("CrashLogChild.DISABLED_Crash", job, environment);
    }
} // namespace

// The child's side: a fresh process that installs the log (after a host's handler, for
// "hostFirst") and then faults or aborts.
TEST (CrashLogChild, DISABLED_Crash)
{
    const auto job = qvtest::childJob();
    if (job.empty())
        GTEST_SKIP() << "runs only as a child of the crash-log tests";

    // Static, so the c_str handed to the handler stays valid for the life of the process.
    static std::string marker;
    if (job == "hostFirst")
    {
        marker = std::getenv ("QV_MARKER");
        markerPath = marker.c_str();
        std::signal (SIGSEGV, hostHandler);
        installCrashLog();
        installCrashLog(); // installing again must not chain to ourselves
        crashHere();
    }

    installCrashLog();
    if (job == "abort")
        std::abort();
    crashHere();
}

TEST (CrashLog, ACrashingProcessLeavesItsBacktrace)
{
    userDataFolder.createDirectory();
    ASSERT_TRUE (crashLog.replaceWithText ("an older crash"));

    // The child starts with an older log present, which must be replaced rather than appended to.
    const int status = crashInChild ("fault");

    // The process still dies of its fault.
    ASSERT_TRUE (WIFSIGNALED (status)) << status;
    EXPECT_EQ (WTERMSIG (status), SIGSEGV);

    ASSERT_TRUE (crashLog.existsAsFile());
    const auto text = crashLog.loadFileAsString();
    EXPECT_FALSE (text.contains ("an older crash"));
    // Frames are numbered from "0: " and separated by "\r\n", with no line break after the last
    // one.
    EXPECT_TRUE (text.startsWith ("0: "));
    EXPECT_TRUE (text.contains ("\r\n1: "));
    // The backtrace should name the test program's own module.
    EXPECT_TRUE (text.contains ("test_core")) << text;
    EXPECT_FALSE (text.endsWithChar ('\n'));
    // Every line feed belongs to a "\r\n".
    EXPECT_EQ (text.removeCharacters ("\r").length(), text.length() - text.retainCharacters ("\r").length());
    // Each carriage return pairs with a line feed.
    EXPECT_EQ (text.retainCharacters ("\r").length(), text.retainCharacters ("\n").length());
    // No partial file is left beside the finished log.
    EXPECT_FALSE (userDataFolder.getChildFile (".crashLog.partial").exists());

    crashLog.deleteFile();
}

TEST (CrashLog, AHandlerInstalledBeforeOursStillRuns)
{
    const auto marker = userDataFolder.getChildFile ("hostHandlerRan");
    marker.deleteFile();
    crashLog.deleteFile();

    const int status = crashInChild ("hostFirst", { "QV_MARKER=" + marker.getFullPathName().toStdString() });

    ASSERT_TRUE (WIFEXITED (status)) << status;
    // Status 42 comes from hostHandler, so the earlier handler was reached and the log was still
    // written.
    EXPECT_EQ (WEXITSTATUS (status), 42);
    EXPECT_EQ (marker.loadFileAsString(), "host");
    EXPECT_TRUE (crashLog.existsAsFile());

    marker.deleteFile();
    crashLog.deleteFile();
}

TEST (CrashLog, AnAbortIsLoggedAndStillAborts)
{
    crashLog.deleteFile();
    const int status = crashInChild ("abort");

    ASSERT_TRUE (WIFSIGNALED (status)) << status;
    // The abort is logged, yet the process still ends by SIGABRT.
    EXPECT_EQ (WTERMSIG (status), SIGABRT);
    EXPECT_TRUE (crashLog.existsAsFile());
    crashLog.deleteFile();
}

} // namespace CrashLogTestCases
