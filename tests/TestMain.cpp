// Test entry point: the main thread is JUCE's message thread, and the process never runs with
// the real user's HOME (process-wide folders are fixed when the program's statics are built).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // Started directly (not through ctest)? Re-run under a private HOME in /tmp.
    void ensurePrivateHome (char** argv)
    {
        if (std::getenv ("QV_TEST_HOME") != nullptr)
            return;

        char templ[] = "/tmp/qv-test-home-XXXXXX";
        const char* dir = mkdtemp (templ);
        if (dir == nullptr)
            std::abort();

        const std::string home (dir);
        setenv ("QV_TEST_HOME", home.c_str(), 1);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        execve ("/proc/self/exe", argv, environ);
        std::abort();
    }
} // namespace

int main (int argc, char** argv)
{
    ensurePrivateHome (argv);
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
