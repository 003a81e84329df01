// A test program started by hand (not through ctest) re-runs itself under a private HOME in /tmp,
// since the process-wide folders are fixed before main runs. Call first thing in main.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace qvtest
{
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
