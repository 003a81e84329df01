#include "FuzzSupport.h"

#include "core/InternalPlugin.h"
#include "core/MoravelProcessor.h"
#include "core/PostedWork.h"
#include "web/API_Adaptor.h"
#include "../tests/support/Headless.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <chrono>
#include <climits>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace juce
{
    // JUCE's own: delivers one queued message, or returns false at once when none is.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace qvfuzz
{
    namespace
    {
        // The process-wide folders follow HOME and are fixed before main: a run that was not
        // given a private HOME starts itself again under one. A HOME made for another process
        // (the fuzzer's parent, when it runs workers) is not shared: each worker makes its own.
        // They go below QV_FUZZ_TMP, else in /dev/shm where there is one: the readers sync what
        // they write, which on a disk costs more than the input.
        void ensurePrivateHome (char** argv)
        {
            const char* fuzzHome = std::getenv ("QV_FUZZ_HOME");
            const char* home = std::getenv ("HOME");
            const char* owner = std::getenv ("QV_FUZZ_HOME_PID");
            const auto pid = std::to_string (getpid());
            if (fuzzHome != nullptr && home != nullptr && std::string (fuzzHome) == home
                && (owner == nullptr || pid == owner))
                return;

            std::string base = "/tmp";
            if (const char* given = std::getenv ("QV_FUZZ_TMP"))
                base = given;
            else if (access ("/dev/shm", W_OK) == 0)
                base = "/dev/shm";

            std::string templ = base + "/qv-fuzz-home-XXXXXX";
            const char* dir = mkdtemp (templ.data());
            if (dir == nullptr)
                std::abort();

            const std::string h (dir);
            setenv ("QV_FUZZ_HOME", h.c_str(), 1);
            setenv ("QV_FUZZ_HOME_PID", pid.c_str(), 1); // execve keeps the process id
            setenv ("HOME", h.c_str(), 1);
            setenv ("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
            setenv ("XDG_DATA_HOME", (h + "/.local/share").c_str(), 1);
            setenv ("XDG_CACHE_HOME", (h + "/.cache").c_str(), 1);
            execve ("/proc/self/exe", argv, environ);
            std::abort();
        }

        // Millions of inputs: the readers' log lines would drown the fuzzer's.
        struct SilentLogger : juce::Logger
        {
            void logMessage (const juce::String&) override {}
        };

        // FNV-1a of the file's bytes, then ":" and its size.
        juce::String contentHash (const std::string& path)
        {
            juce::uint64 h = 14695981039346656037ull;
            juce::int64 size = 0;
            const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                return "unreadable";
            unsigned char buffer[16384];
            for (;;)
            {
                const auto n = ::read (fd, buffer, sizeof (buffer));
                if (n <= 0)
                    break;
                for (ssize_t i = 0; i < n; ++i)
                    h = (h ^ buffer[i]) * 1099511628211ull;
                size += n;
            }
            ::close (fd);
            return juce::String::toHexString ((juce::int64) h) + ":" + juce::String (size);
        }

        // Kept out of the walk's frames: an archive can make a folder some thousands deep.
        juce::String linkTarget (const std::string& path)
        {
            std::vector<char> target (PATH_MAX);
            const auto n = ::readlink (path.c_str(), target.data(), target.size());
            return juce::String::fromUTF8 (target.data(), (int) juce::jmax ((ssize_t) 0, n));
        }

        // Calls fn (path, name, info) for each entry of the folder but "." and "..", with what
        // lstat said of it (links are never followed); info is null when lstat failed.
        template <typename Fn>
        void forEachEntry (const std::string& folder, Fn&& fn)
        {
            DIR* dir = ::opendir (folder.c_str());
            if (dir == nullptr)
                return;

            while (const auto* entry = ::readdir (dir))
            {
                const std::string name (entry->d_name);
                if (name == "." || name == "..")
                    continue;

                const auto path = folder + "/" + name;
                struct stat info;
                fn (path, name, ::lstat (path.c_str(), &info) == 0 ? &info : nullptr);
            }
            ::closedir (dir);
        }

        // Plain system calls rather than JUCE's file classes: the walk runs several times per
        // input (through JUCE it took a third of the zip target's time), and the judge should
        // not lean on the code it judges.
        void hashInto (const std::string& folder, const juce::String& prefix, std::map<juce::String, juce::String>& hashes)
        {
            forEachEntry (folder, [&] (const std::string& path, const std::string& name, const struct stat* info)
            {
                const auto key = prefix + juce::String::fromUTF8 (name.c_str());
                if (info == nullptr)
                {
                    hashes[key] = "unreadable";
                }
                else if (S_ISLNK (info->st_mode))
                {
                    hashes[key] = "link -> " + linkTarget (path);
                }
                else if (S_ISDIR (info->st_mode))
                {
                    hashes[key] = "folder";
                    hashInto (path, key + "/", hashes);
                }
                else
                {
                    hashes[key] = contentHash (path);
                }
            });
        }

        // Removes everything below the folder; links are removed, never followed.
        void removeInside (const std::string& folder)
        {
            forEachEntry (folder, [] (const std::string& path, const std::string&, const struct stat* info)
            {
                if (info != nullptr && S_ISDIR (info->st_mode))
                {
                    removeInside (path);
                    ::rmdir (path.c_str());
                }
                else
                {
                    ::unlink (path.c_str());
                }
            });
        }

        struct Shared
        {
            std::unique_ptr<MoravelProcessor> processor;
            juce::MemoryBlock baseline;
        };

        // Never destroyed: a fuzzer ends the process with exit() at any point, and the objects
        // must not be taken apart after JUCE's statics.
        Shared& shared()
        {
            static auto* s = new Shared();
            return *s;
        }
    } // namespace

    void initialise (char** argv)
    {
        ensurePrivateHome (argv);
        // No X server either: the product's shared data reaches JUCE's desktop, which connects
        // to the one DISPLAY names (or ":0.0").
        qvtest::keepOffRealDisplays();
        static auto* juceKept = new juce::ScopedJuceInitialiser_GUI(); // kept for the process, like the statics above
        juce::ignoreUnused (juceKept);
        juce::Logger::setCurrentLogger (new SilentLogger());
        // Requests the readers start fail at once, as with no network, without a connection
        // attempt (through curl that took longer than the input itself).
        API_Adaptor::setBaseUrl ("offline://qv.invalid/");
    }

    MoravelProcessor& product()
    {
        auto& s = shared();
        if (s.processor == nullptr)
        {
            s.processor.reset (static_cast<MoravelProcessor*> (createPluginFilter()));
            settle (*s.processor);
            // Restored once, as after any input: a fresh product and its modules report no
            // "dirty" flag, a restored one "0", so the first input would otherwise be judged
            // against another product than the rest.
            restore (*s.processor, stateOf (*s.processor));
            s.baseline = stateOf (*s.processor);
        }
        return *s.processor;
    }

    const juce::MemoryBlock& baselineState()
    {
        product();
        return shared().baseline;
    }

    void pause()
    {
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    void settle (juce::AudioProcessor& processor)
    {
        auto& p = dynamic_cast<InternalPlugin&> (processor);

        // The product restores its modules, which run state jobs of their own.
        juce::Array<InternalPlugin*> all { &p };
        if (auto* product = dynamic_cast<MoravelProcessor*> (&p))
        {
            all.add (&product->equaliser);
            all.add (&product->compressor);
        }

        auto busy = [&]
        {
            for (auto* q : all)
            {
                // The change message that starts a state job, delivered now.
                q->applyStateBroadcaster.dispatchPendingMessages();
                if (q->isSuspended())
                    return true;
            }
            return false;
        };

        const auto end = juce::Time::getMillisecondCounter() + 5000;
        for (;;)
        {
            PostedWork::flush();
            if (! busy())
                break;
            // A job may wait for the message thread (a MessageManagerLock): what is queued is
            // delivered now, without the dispatch loop's sleep when nothing is.
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            pause();
            if (juce::Time::getMillisecondCounter() > end)
                fail ("a state job did not finish within 5 s");
        }

        for (auto* q : all)
            q->dispatchPendingMessages();
        PostedWork::flush();
    }

    juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& chunk)
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        settle (processor);
    }

    bool parametersSane (juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto v = parameter->getValue();
            if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
                return false;

            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto& range = ranged->getNormalisableRange();
                const auto plain = range.convertFrom0to1 (v);
                if (! std::isfinite (plain) || plain < juce::jmin (range.start, range.end) || plain > juce::jmax (range.start, range.end))
                    return false;
            }
        }
        return true;
    }

    void emptyFolder (const juce::File& folder)
    {
        removeInside (folder.getFullPathName().toStdString());
    }

    std::map<juce::String, juce::String> hashTree (const juce::File& folder)
    {
        std::map<juce::String, juce::String> hashes;
        hashInto (folder.getFullPathName().toStdString(), {}, hashes);
        return hashes;
    }

    juce::int64 sizeInHash (const juce::String& hash)
    {
        if (! hash.containsChar (':') || hash.startsWith ("link -> "))
            return 0;
        return hash.fromLastOccurrenceOf (":", false, false).getLargeIntValue();
    }

    void writeBytes (const juce::File& file, const uint8_t* data, size_t size)
    {
        // Plainly, without JUCE's sync on flush: the file only has to be there for this input.
        file.getParentDirectory().createDirectory();
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            fail ("cannot write " + file.getFullPathName());
        for (size_t done = 0; done < size;)
        {
            const auto n = ::write (fd, data + done, size - done);
            if (n <= 0)
                fail ("cannot write " + file.getFullPathName());
            done += (size_t) n;
        }
        ::close (fd);
    }

    void fail (const juce::String& what)
    {
        std::fprintf (stderr, "==qvfuzz== FAILED: %s\n", what.toRawUTF8());
        std::fflush (stderr);
        std::abort();
    }

    const char* replyAddressFor (const juce::String& text)
    {
        static const char* const addresses[] = { "registration/get_user_info/", "presets/get_pack/", "presets/get_preset/",
                                                 "audioclip/get_audio_info/", "presets/purchase/", "clips/purchase",
                                                 "presets/update/", "presets/upload_preset/", "pack/get_pack_info/",
                                                 "presets/list_packs/" };
        return addresses[(size_t) juce::DefaultHashFunctions::generateHash (text, 1 << 20) % std::size (addresses)];
    }
} // namespace qvfuzz
