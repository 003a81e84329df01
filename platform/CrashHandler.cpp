#include "platform/CrashHandler.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS

namespace platform
{
    void installCrashHandler (CrashCallback callback)
    {
        juce::SystemStats::setApplicationCrashHandler (callback);
    }

    void uninstallCrashHandler() {}
} // namespace platform

#else

    #include <atomic>
    #include <cerrno>
    #include <csignal>
    #include <execinfo.h>

namespace platform
{
    namespace
    {
        constexpr int caughtSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS };
        constexpr int numCaught = (int) (sizeof (caughtSignals) / sizeof (caughtSignals[0]));

        std::atomic<CrashCallback> crashCallback { nullptr };
        std::atomic<bool> crashReported { false };
        struct sigaction previousActions[numCaught];

        void onCrashSignal (int sig, siginfo_t* info, void*)
        {
            const int savedErrno = errno;

            // Only the first crash of the process is reported, whichever thread it hits.
            if (! crashReported.exchange (true))
                if (auto callback = crashCallback.load())
                    callback ((void*) (juce::pointer_sized_int) sig);

            // Hand the signal on to whoever had it before us. A fault re-executes and now reaches
            // that handler (or the default action); a signal that was sent (kill, raise, abort)
            // is sent again.
            for (int i = 0; i < numCaught; ++i)
            {
                if (caughtSignals[i] == sig)
                {
                    ::sigaction (sig, &previousActions[i], nullptr);
                    break;
                }
            }

            if (info == nullptr || info->si_code <= 0)
                ::raise (sig);

            errno = savedErrno;
        }

        bool isOurs (const struct sigaction& action)
        {
            return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onCrashSignal;
        }

        struct UninstallAtUnload
        {
            ~UninstallAtUnload() { uninstallCrashHandler(); }
        };

        UninstallAtUnload uninstallAtUnload;
    } // namespace

    void installCrashHandler (CrashCallback callback)
    {
        // backtrace() loads its unwinder on first use; do that now, not inside a crash.
        void* frames[4];
        ::backtrace (frames, 4);

        crashCallback.store (callback);

        for (int i = 0; i < numCaught; ++i)
        {
            struct sigaction current {};
            ::sigaction (caughtSignals[i], nullptr, &current);

            if (isOurs (current))
                continue;

            struct sigaction ours {};
            ours.sa_sigaction = onCrashSignal;
            ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset (&ours.sa_mask);
            ::sigaction (caughtSignals[i], &ours, &previousActions[i]);
        }
    }

    void uninstallCrashHandler()
    {
        for (int i = 0; i < numCaught; ++i)
        {
            struct sigaction current {};
            ::sigaction (caughtSignals[i], nullptr, &current);

            if (isOurs (current))
                ::sigaction (caughtSignals[i], &previousActions[i], nullptr);
        }

        crashCallback.store (nullptr);
    }
} // namespace platform

#endif
