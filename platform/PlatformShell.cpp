#include "platform/PlatformShell.h"

#include <cerrno>
#include <thread>

#include <spawn.h>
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

        // In a session of its own, so the installer outlives the host and its terminal signals.
        const auto path = file.getFullPathName().toStdString();
        char* const argv[] = { const_cast<char*> (path.c_str()), nullptr };

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

        pid_t child = 0;
        const int result = posix_spawn (&child, path.c_str(), nullptr, &attributes, argv, environ);
        posix_spawnattr_destroy (&attributes);

        if (result != 0)
            return false;

        // Reaped by a thread of its own so the caller never waits on the installer.
        std::thread ([child] {
            int status = 0;
            while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        return true;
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
