#include "platform/PlatformShell.h"

#include <cerrno>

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

    bool startInstaller (const juce::File& file)
    {
        if (! isExecutableRegularFile (file))
            return false;

        // The installer is started by an intermediate child that exits at once, so the system
        // adopts it: nothing of the module waits for it, and no thread of the module is left to
        // return into unloaded code when the host unloads the module before the installer ends.
        // In a session of its own, so it outlives the host and its terminal signals. The exec's
        // failure comes back through a pipe that a successful exec closes.
        const auto path = file.getFullPathName().toStdString();
        char* const argv[] = { const_cast<char*> (path.c_str()), nullptr };

        int report[2] = { -1, -1 };
        if (::pipe2 (report, O_CLOEXEC) != 0)
            return false;

        // Between fork and exec only async-signal-safe calls: the host has other threads.
        const pid_t intermediate = ::fork();
        if (intermediate == 0)
        {
            ::close (report[0]);
            const pid_t installer = ::fork();
            if (installer == 0)
            {
                ::setsid();
                ::execve (path.c_str(), argv, environ);
                const int error = errno;
                [[maybe_unused]] const auto written = ::write (report[1], &error, sizeof (error));
                ::_exit (127);
            }
            if (installer < 0)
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

        // Ends as soon as the installer's exec has succeeded or failed.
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
