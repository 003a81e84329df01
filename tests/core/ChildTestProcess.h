#pragma once

// Runs one test of this program in a fresh process. Forking the multi-threaded test process and
// then allocating or taking a lock in the child can deadlock (another thread may have held the
// lock at the fork), so the child is a new process made by posix_spawn: the same program with a
// filter that selects one disabled test. The child inherits the environment (its HOME, so the
// same data folder) plus QV_CHILD_JOB, which the child test checks so that it does nothing when
// disabled tests are run by hand.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvtest
{
    // The job given to this process by runChildTest, or empty.
    inline std::string childJob()
    {
        const char* job = std::getenv ("QV_CHILD_JOB");
        return job != nullptr ? job : "";
    }

    // Starts this program performing only `testName` (for example "CrashLogChild.DISABLED_Crash"),
    // with QV_CHILD_JOB=job and the extra "NAME=value" variables, and returns its wait status.
    // A child still running after timeoutMs is killed. Returns -1 when it could not be started.
    inline int runChildTest (const std::string& testName, const std::string& job,
                             const std::vector<std::string>& extraEnvironment = {}, int timeoutMs = 60000)
    {
        // The program's real path, so that the child names its own module as we do.
        char self[4096] = {};
        if (::readlink ("/proc/self/exe", self, sizeof (self) - 1) <= 0)
            return -1;

        std::vector<std::string> args { self, "--gtest_filter=" + testName, "--gtest_also_run_disabled_tests" };
        std::vector<std::string> env { "QV_CHILD_JOB=" + job };
        env.insert (env.end(), extraEnvironment.begin(), extraEnvironment.end());

        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto name = entry.substr (0, entry.find ('=') + 1);

            // A child of one gtest shard is no shard: its one selected test would run only in shard 0,
            // and elsewhere the child would end at once, reporting success.
            if (name == "GTEST_TOTAL_SHARDS=" || name == "GTEST_SHARD_INDEX=" || name == "GTEST_SHARD_STATUS_FILE=")
                continue;

            bool replaced = false;
            for (const auto& own : env)
                replaced = replaced || own.compare (0, name.size(), name) == 0;
            if (! replaced)
                env.push_back (entry);
        }

        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        // The child's test report would mix with ours; its errors still show.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

        pid_t pid = 0;
        const int started = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        if (started != 0)
            return -1;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        int status = 0;
        for (;;)
        {
            const pid_t done = ::waitpid (pid, &status, WNOHANG);
            if (done == pid)
                return status;
            if (done < 0)
                return -1;

            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << testName << " did not end in time";
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                return status;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
} // namespace qvtest
