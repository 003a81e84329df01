#include "platform/PlatformShell.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{
    namespace
    {
        struct Overrides
        {
            juce::SpinLock lock;
            juce::File temp, module;
        };

        Overrides& overrides()
        {
            static Overrides o;
            return o;
        }

        bool isExecutableRegularFile (const juce::File& file)
        {
            struct stat info {};
            const auto path = file.getFullPathName();
            return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
                   && ::access (path.toRawUTF8(), X_OK) == 0;
        }
    } // namespace

    namespace
    {
        // Starts argv[0] (a full path) with these arguments as a process the system adopts: an
        // intermediate child forks it and exits at once, so nothing of the module waits for it,
        // and no thread of the module is left to return into unloaded code when the host unloads
        // the module before it ends. In a session of its own, so it outlives the host and its
        // terminal signals. No shell. The exec's failure comes back through a pipe that a
        // successful exec closes. True once it runs.
        bool startDetached (const std::vector<std::string>& args)
        {
            if (args.empty() || args.front().empty())
                return false;

            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back (const_cast<char*> (a.c_str()));
            argv.push_back (nullptr);

            int report[2] = { -1, -1 };
            if (::pipe2 (report, O_CLOEXEC) != 0)
                return false;

            // Between fork and exec only async-signal-safe calls: the host has other threads.
            const pid_t intermediate = ::fork();
            if (intermediate == 0)
            {
                ::close (report[0]);
                const pid_t started = ::fork();
                if (started == 0)
                {
                    ::setsid();
                    ::execve (argv[0], argv.data(), environ);
                    const int error = errno;
                    [[maybe_unused]] const auto written = ::write (report[1], &error, sizeof (error));
                    ::_exit (127);
                }
                if (started < 0)
                {
                    const int error = errno;
                    [[maybe_unused]] const auto written = ::write (report[1], &error, sizeof (error));
                }
                ::_exit (0);
            }

            ::close (report[1]);

            if (intermediate < 0)
            {
                ::close (report[0]);
                return false;
            }

            // Ends as soon as the exec has succeeded or failed.
            int error = 0;
            ssize_t got = 0;
            while ((got = ::read (report[0], &error, sizeof (error))) < 0 && errno == EINTR) {}
            ::close (report[0]);

            // A host that ignores SIGCHLD has its children reaped for it (ECHILD): the pipe tells.
            int status = 0;
            pid_t reaped = -1;
            while ((reaped = ::waitpid (intermediate, &status, 0)) < 0 && errno == EINTR) {}
            if (reaped == intermediate && ! (WIFEXITED (status) && WEXITSTATUS (status) == 0))
                return false;

            return got == 0;
        }

        // The first executable regular file of that name in a folder of PATH; empty when none.
        juce::File findOnPath (const juce::String& name)
        {
            const auto* path = std::getenv ("PATH");
            for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", {}))
                if (juce::File::isAbsolutePath (folder))
                    if (const auto candidate = juce::File (folder).getChildFile (name); isExecutableRegularFile (candidate))
                        return candidate;
            return {};
        }

        struct BrowserOpener
        {
            std::mutex lock;
            std::function<void (const juce::URL&)> opener;
        };

        BrowserOpener& browserOpener()
        {
            static BrowserOpener b;
            return b;
        }
    } // namespace

    bool startInstaller (const juce::File& file)
    {
        if (! isExecutableRegularFile (file))
            return false;

        return startDetached ({ file.getFullPathName().toStdString() });
    }

    bool isWebPageAddress (const juce::URL& url)
    {
        const auto scheme = url.getScheme().toLowerCase();
        if ((scheme != "http" && scheme != "https") || url.getDomain().isEmpty())
            return false;

        // The address goes to another program as one argument; blanks and control characters
        // have no place in it (a reply could hide a second address or an option behind them).
        const auto text = url.toString (true);
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p <= ' ' || *p == 0x7f)
                return false;

        return text.startsWithIgnoreCase (scheme + "://");
    }

    bool openInBrowser (const juce::URL& url)
    {
        if (! isWebPageAddress (url))
            return false;

        {
            auto& b = browserOpener();
            std::function<void (const juce::URL&)> opener;
            {
                const std::lock_guard<std::mutex> sl (b.lock);
                opener = b.opener;
            }
            if (opener)
            {
                opener (url);
                return true;
            }
        }

        // JUCE's launchInDefaultBrowser hands the address to /bin/sh inside double quotes, where
        // "$(...)" in an address from a server would run: the opener is started directly.
        for (const auto* name : { "xdg-open", "x-www-browser", "sensible-browser" })
            if (const auto program = findOnPath (name); program != juce::File())
                if (startDetached ({ program.getFullPathName().toStdString(), url.toString (true).toStdString() }))
                    return true;

        return false;
    }

    void setBrowserOpener (std::function<void (const juce::URL&)> opener)
    {
        auto& b = browserOpener();
        const std::lock_guard<std::mutex> sl (b.lock);
        b.opener = std::move (opener);
    }

    juce::File runningModuleFile()
    {
        {
            auto& o = overrides();
            const juce::SpinLock::ScopedLockType sl (o.lock);
            if (o.module != juce::File())
                return o.module;
        }
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    }

    bool moveModuleAside (const juce::File& file)
    {
        if (! file.existsAsFile())
            return false;

        const auto target = tempFolder().getChildFile (file.getFileName());
        if (target == file)
            return true;

        // A folder in the way is left alone; across file systems JUCE copies and deletes.
        return ! target.isDirectory() && file.moveFileTo (target);
    }

    juce::File tempFolder()
    {
        {
            auto& o = overrides();
            const juce::SpinLock::ScopedLockType sl (o.lock);
            if (o.temp != juce::File())
                return o.temp;
        }
        return juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    void setTempFolder (const juce::File& folder)
    {
        auto& o = overrides();
        const juce::SpinLock::ScopedLockType sl (o.lock);
        o.temp = folder;
    }

    void setRunningModuleFile (const juce::File& file)
    {
        auto& o = overrides();
        const juce::SpinLock::ScopedLockType sl (o.lock);
        o.module = file;
    }
} // namespace platform
