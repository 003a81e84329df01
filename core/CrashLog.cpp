/*
 * Writes a stack backtrace to the "crashLog" file in the user data folder when the process
 * crashes. installCrashLog must run first: it stores the log and temporary paths in fixed buffers
 * and registers writeCrashLog with the platform handler. On Windows the handler builds the text
 * with JUCE and replaces the log through a temporary file. Elsewhere it formats the frames into a
 * static buffer, then writes and renames with raw system calls.
 */
#include "core/CrashLog.h"

#include "core/Constants.h"
#include "platform/CrashHandler.h"

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
    #include <cerrno>
    #include <cstring>
    #include <dlfcn.h>
    #include <execinfo.h>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace
{
    // Everything the handler needs is made here in advance: a crash may come with the heap
    // broken or its lock held, so the handler allocates nothing.
    constexpr size_t maxPath = 4096;
    char logPath[maxPath] = {};
    char tempPath[maxPath] = {};

    constexpr size_t textSize = 32768;
    // Holds the formatted trace; text past its size is cut off.
    char logText[textSize];

    bool copyPath (char* dest, const juce::String& path)
    {
        const auto utf8 = path.toStdString();
        // An empty path or one that does not fit with its terminator is refused, and the buffer is
        // left as it was.
        if (utf8.empty() || utf8.size() >= maxPath)
            return false;
        std::memcpy (dest, utf8.c_str(), utf8.size() + 1);
        return true;
    }

#if ! JUCE_WINDOWS
    struct TextBuilder
    {
        size_t length = 0;

        void add (const char* s)
        {
            // Stops one byte short of the buffer's end, so a long trace is cut off rather than
            // overrunning.
            while (s != nullptr && *s != 0 && length < textSize - 1)
                logText[length++] = *s++;
        }

        void addNumber (unsigned long long value, unsigned base)
        {
            char digits[32];
            int n = 0;
            // Digits come out lowest first and are copied back in reverse; a do-loop gives "0" for
            // zero.
            do
            {
                digits[n++] = "0123456789abcdef"[value % base];
                value /= base;
            } while (value != 0 && n < 32);

            while (n > 0 && length < textSize - 1)
                logText[length++] = digits[--n];
        }
    };

    const char* baseName (const char* path)
    {
        if (path == nullptr)
            return "?";
        const char* last = std::strrchr (path, '/');
        return last != nullptr ? last + 1 : path;
    }

    void makeParentFolders (const char* path)
    {
        char folder[maxPath];
        std::memcpy (folder, path, maxPath);

        // Starts past the first character so a leading "/" is not cut to an empty name. Each
        // ancestor folder is made in turn, and a failure (such as a folder that already exists) is
        // ignored.
        for (char* p = folder + 1; *p != 0; ++p)
        {
            if (*p == '/')
            {
                *p = 0;
                ::mkdir (folder, 0755);
                *p = '/';
            }
        }
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);
            // A write interrupted by a signal is retried. A write of zero bytes or an error gives
            // up.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= (size_t) written;
        }
        return true;
    }
#endif
} // namespace

void writeCrashLog (void*)
{
#if JUCE_WINDOWS
    const auto trace = juce::SystemStats::getStackBacktrace().trim();
    if (trace.isEmpty())
        return;

    const auto file = userDataFolder.getChildFile ("crashLog");
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return;
        out.writeText (trace.replace ("\r\n", "\n").replace ("\n", "\r\n"), false, false, nullptr);
    }
    temp.overwriteTargetFileWithTemporary();
#else
    // An empty path means installCrashLog could not store its paths, so nothing is written.
    if (logPath[0] == 0)
        return;

    void* frames[128];
    const int numFrames = ::backtrace (frames, 128);
    if (numFrames <= 0)
        return;

    // One line per frame: number, module, symbol and offset; lines end in "\r\n" and the last
    // one has no line end.
    TextBuilder text;
    for (int i = 0; i < numFrames; ++i)
    {
        if (i > 0)
            text.add ("\r\n");

        text.addNumber ((unsigned) i, 10);
        text.add (": ");

        Dl_info info {};
        const auto address = (unsigned long long) (juce::pointer_sized_uint) frames[i];
        if (::dladdr (frames[i], &info) != 0)
        {
            text.add (baseName (info.dli_fname));
            text.add (": ");
            // The offset is taken from the nearest symbol when dladdr names one, otherwise from
            // the module's load address, and the absolute address is used when no module is found.
            if (info.dli_sname != nullptr && info.dli_saddr != nullptr)
            {
                text.add (info.dli_sname);
                text.add (" + 0x");
                text.addNumber (address - (unsigned long long) (juce::pointer_sized_uint) info.dli_saddr, 16);
            }
            else
            {
                text.add ("0x");
                text.addNumber (address - (unsigned long long) (juce::pointer_sized_uint) info.dli_fbase, 16);
            }
        }
        else
        {
            text.add ("? 0x");
            text.addNumber (address, 16);
        }
    }

    // Written beside the log and renamed over it, so an older log is only replaced by a whole one.
    makeParentFolders (tempPath);
    const int fd = ::open (tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    const bool ok = writeAll (fd, logText, text.length);
    ::close (fd);

    // A failed write removes the partial file, so the previous log survives.
    if (ok)
        ::rename (tempPath, logPath);
    else
        ::unlink (tempPath);
#endif
}

void installCrashLog()
{
    const auto file = userDataFolder.getChildFile ("crashLog");
    // Both paths must fit, otherwise the log path is cleared and the handler writes nothing on the
    // non-Windows path.
    if (! (copyPath (logPath, file.getFullPathName())
           && copyPath (tempPath, file.getSiblingFile (".crashLog.partial").getFullPathName())))
        logPath[0] = 0;

    platform::installCrashHandler (writeCrashLog);
}
