#pragma once

// Programs that load the product (tests, benchmarks) never run with the real user's HOME: the
// process-wide folders are fixed when the program's statics are built, so a program started by
// hand re-runs itself under a fresh HOME in /tmp before anything else happens, and removes that
// HOME when the re-run ends. QV_TEST_HOME names a HOME of one's own (tools/test-home.sh).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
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
        std::fprintf (stderr, "(running with HOME %s, removed at the end; QV_TEST_HOME chooses one)\n", dir);
        setenv ("QV_TEST_HOME", home.c_str(), 1);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);

        const pid_t child = fork();
        if (child < 0)
            std::abort();
        if (child == 0)
        {
            execve ("/proc/self/exe", argv, environ);
            _exit (127);
        }

        // A Ctrl-C reaches the re-run too; this process waits for it either way.
        std::signal (SIGINT, SIG_IGN);
        std::signal (SIGTERM, SIG_IGN);
        int status = 0;
        while (waitpid (child, &status, 0) < 0)
        {
        }

        nftw (dir, [] (const char* path, const struct stat*, int, struct FTW*) { return ::remove (path); }, 16, FTW_DEPTH | FTW_PHYS);

        if (WIFSIGNALED (status))
        {
            std::signal (WTERMSIG (status), SIG_DFL);
            raise (WTERMSIG (status));
        }
        std::exit (WIFEXITED (status) ? WEXITSTATUS (status) : 1);
    }
} // namespace qvtest
