#pragma once

// Programs that load the product (tests, benchmarks) never run with the real user's HOME: the
// process-wide folders are fixed when the program's statics are built, so a program started by
// hand re-runs itself under a fresh HOME in /tmp before anything else happens.

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace qvtest
{
    // Returns only when QV_TEST_HOME is set (by ctest or by the re-run); otherwise re-runs.
    inline void ensurePrivateHome (char** argv)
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
} // namespace qvtest
