#include <gtest/gtest.h>

#include "core/Constants.h"
#include "core/CrashLog.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    const juce::File crashLog = userDataFolder.getChildFile ("crashLog");

    [[noreturn]] void crashHere()
    {
        volatile int* nowhere = nullptr;
        *nowhere = 42;
        std::_Exit (99); // not reached
    }

    // Runs `body` in a child process and returns its wait status.
    template <typename Body>
    int inChild (Body body)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            body();
            std::_Exit (0);
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
        return status;
    }

    const char* markerPath = nullptr;

    void hostHandler (int)
    {
        const int fd = ::open (markerPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::write (fd, "host", 4);
        ::close (fd);
        std::_Exit (42);
    }
} // namespace

TEST (CrashLog, ACrashingProcessLeavesItsBacktrace)
{
    userDataFolder.createDirectory();
    ASSERT_TRUE (crashLog.replaceWithText ("an older crash"));

    const int status = inChild ([] {
        installCrashLog();
        crashHere();
    });

    // The process still dies of its fault.
    ASSERT_TRUE (WIFSIGNALED (status));
    EXPECT_EQ (WTERMSIG (status), SIGSEGV);

    ASSERT_TRUE (crashLog.existsAsFile());
    const auto text = crashLog.loadFileAsString();
    EXPECT_FALSE (text.contains ("an older crash"));
    EXPECT_TRUE (text.startsWith ("0: "));
    EXPECT_TRUE (text.contains ("\r\n1: "));
    EXPECT_TRUE (text.contains ("test_core")) << text;
    EXPECT_FALSE (text.endsWithChar ('\n'));
    // Every line feed belongs to a "\r\n".
    EXPECT_EQ (text.removeCharacters ("\r").length(), text.length() - text.retainCharacters ("\r").length());
    EXPECT_EQ (text.retainCharacters ("\r").length(), text.retainCharacters ("\n").length());
    EXPECT_FALSE (userDataFolder.getChildFile (".crashLog.partial").exists());

    crashLog.deleteFile();
}

TEST (CrashLog, AHandlerInstalledBeforeOursStillRuns)
{
    const auto marker = userDataFolder.getChildFile ("hostHandlerRan");
    marker.deleteFile();
    crashLog.deleteFile();
    const auto markerText = marker.getFullPathName().toStdString();
    markerPath = markerText.c_str();

    const int status = inChild ([] {
        std::signal (SIGSEGV, hostHandler);
        installCrashLog();
        installCrashLog(); // installing again must not chain to ourselves
        crashHere();
    });

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 42);
    EXPECT_EQ (marker.loadFileAsString(), "host");
    EXPECT_TRUE (crashLog.existsAsFile());

    marker.deleteFile();
    crashLog.deleteFile();
}

TEST (CrashLog, AnAbortIsLoggedAndStillAborts)
{
    crashLog.deleteFile();
    const int status = inChild ([] {
        installCrashLog();
        std::abort();
    });

    ASSERT_TRUE (WIFSIGNALED (status));
    EXPECT_EQ (WTERMSIG (status), SIGABRT);
    EXPECT_TRUE (crashLog.existsAsFile());
    crashLog.deleteFile();
}
