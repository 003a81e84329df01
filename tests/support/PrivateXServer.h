#pragma once

// A private X server for the few tests that need a real window: Xvfb on a free display number,
// reachable only through its local socket and with a cookie of its own in an auth file of its
// own, stopped when this goes. Tests hand environment() to a child process, so that DISPLAY
// (process-wide) never reaches the other tests of the program. No JUCE.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Headless.h"

extern char** environ;

namespace qvtest
{
    class PrivateXServer
    {
    public:
        // The full path of an executable on PATH (or the standard folders), or empty.
        static std::string findProgram (const std::string& name)
        {
            std::string path = "/usr/bin:/usr/local/bin:/bin";
            if (const char* p = std::getenv ("PATH"))
                path = std::string (p) + ":" + path;

            for (size_t start = 0; start <= path.size();)
            {
                const auto end = std::min (path.find (':', start), path.size());
                const auto candidate = path.substr (start, end - start) + "/" + name;
                if (end > start && ::access (candidate.c_str(), X_OK) == 0)
                    return candidate;
                start = end + 1;
            }
            return {};
        }

        // Starts Xvfb with one screen of the given size (24 bits), with or without GLX (without
        // it no OpenGL context can be made); see isRunning and lastError.
        // With onlyNumber >= 0 the server starts on that display number or not at all.
        explicit PrivateXServer (bool withGlx = true, int width = 1280, int height = 1024, int onlyNumber = -1) : glx (withGlx)
        {
            const auto xvfb = findProgram ("Xvfb");
            if (xvfb.empty())
            {
                error = "no Xvfb on PATH";
                return;
            }

            char folderTemplate[] = "/tmp/qv-xvfb-XXXXXX";
            if (::mkdtemp (folderTemplate) == nullptr)
            {
                error = "no temporary folder";
                return;
            }
            folder = folderTemplate;

            if (onlyNumber >= 0)
            {
                if (isFree (onlyNumber))
                    start (xvfb, onlyNumber, width, height);
                else
                    error = ":" + std::to_string (onlyNumber) + " is taken";
                return;
            }

            // A display number another server may take between our look and its start: then
            // Xvfb ends at once and the next free number is tried.
            int number = 100 + (int) (::getpid() % 400);
            for (int attempt = 0; attempt < 8 && pid <= 0; ++attempt, ++number)
            {
                number = nextFreeNumber (number);
                start (xvfb, number, width, height);
            }
        }

        ~PrivateXServer()
        {
            if (pid > 0)
            {
                ::kill (pid, SIGTERM);
                if (! waitForEnd (3000))
                {
                    ::kill (pid, SIGKILL);
                    ::waitpid (pid, nullptr, 0);
                }
            }
            if (! folder.empty())
            {
                ::unlink ((folder + "/auth").c_str());
                ::unlink ((folder + "/log").c_str());
                ::rmdir (folder.c_str());
            }
        }

        bool isRunning() const { return pid > 0; }

        // Whether only holders of the server's own cookie (environment()) may connect.
        bool needsItsCookie() const { return hasAuth; }

        // Whether no server holds display `number` (no lock file, no socket).
        static bool isFree (int number)
        {
            return ! exists ("/tmp/.X" + std::to_string (number) + "-lock") && ! exists ("/tmp/.X11-unix/X" + std::to_string (number));
        }

        // ":N" while running.
        const std::string& display() const { return displayName; }

        // Why the server is not running (with the last lines it wrote), or empty.
        const std::string& lastError() const { return error; }

        // DISPLAY and XAUTHORITY for a client process; a test program's child keeps this DISPLAY
        // (support/Headless.h).
        std::vector<std::string> environment() const
        {
            std::vector<std::string> env { "DISPLAY=" + displayName, std::string (privateDisplayVariable) + "=" + displayName };
            env.push_back ("XAUTHORITY=" + (hasAuth ? folder + "/auth" : std::string ("/dev/null")));
            return env;
        }

        PrivateXServer (const PrivateXServer&) = delete;
        PrivateXServer& operator= (const PrivateXServer&) = delete;

    private:
        static bool exists (const std::string& path)
        {
            struct stat info;
            return ::lstat (path.c_str(), &info) == 0;
        }

        static int nextFreeNumber (int from)
        {
            for (int n = from; n < from + 1000; ++n)
                if (isFree (n))
                    return n;
            return from;
        }

        static pid_t spawn (const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions)
        {
            std::vector<char*> argv;
            for (const auto& a : arguments)
                argv.push_back (const_cast<char*> (a.c_str()));
            argv.push_back (nullptr);
            pid_t child = 0;
            return ::posix_spawn (&child, argv[0], actions, nullptr, argv.data(), environ) == 0 ? child : -1;
        }

        // A fresh cookie for display `number` in the auth file, through xauth; false without it.
        bool writeCookie (int number)
        {
            const auto xauth = findProgram ("xauth");
            if (xauth.empty())
                return false;

            unsigned char bytes[16] = {};
            const int random = ::open ("/dev/urandom", O_RDONLY | O_CLOEXEC);
            const bool filled = random >= 0 && ::read (random, bytes, sizeof (bytes)) == (ssize_t) sizeof (bytes);
            if (random >= 0)
                ::close (random);
            if (! filled)
                return false;

            std::string cookie;
            char hex[3];
            for (auto b : bytes)
            {
                std::snprintf (hex, sizeof (hex), "%02x", b);
                cookie += hex;
            }

            const auto authFile = folder + "/auth";
            ::unlink (authFile.c_str());
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            const auto child = spawn ({ xauth, "-q", "-f", authFile, "add", ":" + std::to_string (number), ".", cookie }, &actions);
            posix_spawn_file_actions_destroy (&actions);
            int status = 0;
            return child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
        }

        // Starts the server on `number` and waits until it reports itself ready on a pipe
        // (-displayfd), or ends. The server also ends by itself once its last client has gone, so
        // that a test process killed meanwhile leaves no server behind.
        void start (const std::string& xvfb, int number, int width, int height)
        {
            hasAuth = writeCookie (number);

            int fds[2];
            if (::pipe2 (fds, O_CLOEXEC) != 0)
            {
                error = "no pipe";
                return;
            }
            const int readyFd = fds[1] == 3 ? 4 : 3;

            std::vector<std::string> args { xvfb, ":" + std::to_string (number), "-displayfd", std::to_string (readyFd),
                                            "-screen", "0", std::to_string (width) + "x" + std::to_string (height) + "x24",
                                            "-nolisten", "tcp", "-terminate" };
            if (! glx)
            {
                args.push_back ("-extension");
                args.push_back ("GLX");
            }
            if (hasAuth)
            {
                args.push_back ("-auth");
                args.push_back (folder + "/auth");
            }

            const auto log = folder + "/log";
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_adddup2 (&actions, fds[1], readyFd);
            posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
            pid = spawn (args, &actions);
            posix_spawn_file_actions_destroy (&actions);
            ::close (fds[1]);

            std::string reply;
            if (pid > 0)
            {
                // Ready once the number arrives; an end of the pipe first means the server ended.
                for (int waited = 0; waited < 10000 && reply.find ('\n') == std::string::npos; waited += 100)
                {
                    pollfd p { fds[0], POLLIN, 0 };
                    if (::poll (&p, 1, 100) <= 0)
                        continue;
                    char buffer[32];
                    const auto n = ::read (fds[0], buffer, sizeof (buffer));
                    if (n <= 0)
                        break;
                    reply.append (buffer, (size_t) n);
                }
            }
            ::close (fds[0]);

            if (pid > 0 && reply.find ('\n') != std::string::npos && std::atoi (reply.c_str()) == number)
            {
                displayName = ":" + std::to_string (number);
                error.clear();
                return;
            }

            error = "Xvfb did not start on :" + std::to_string (number) + ": " + readLog();
            if (pid > 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }
            pid = -1;
        }

        bool waitForEnd (int timeoutMs)
        {
            for (int waited = 0; waited <= timeoutMs; waited += 10)
            {
                const auto done = ::waitpid (pid, nullptr, WNOHANG);
                if (done == pid || done < 0)
                    return true;
                ::usleep (10000);
            }
            return false;
        }

        std::string readLog() const
        {
            std::string text;
            if (auto* f = std::fopen ((folder + "/log").c_str(), "r"))
            {
                char buffer[512];
                size_t n = 0;
                while ((n = std::fread (buffer, 1, sizeof (buffer), f)) > 0)
                    text.append (buffer, n);
                std::fclose (f);
            }
            return text.size() > 600 ? text.substr (text.size() - 600) : text;
        }

        std::string folder, displayName, error;
        pid_t pid = -1;
        bool hasAuth = false, glx = true;
    };
} // namespace qvtest
