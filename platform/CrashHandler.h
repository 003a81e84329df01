#pragma once

// The process-wide handler for crashes that nothing else handles (faults, aborts).
namespace platform
{
    using CrashCallback = void (*) (void* exceptionInfo);

    // Installs the callback for unhandled crashes. On POSIX systems it catches SIGSEGV, SIGBUS,
    // SIGFPE, SIGILL, SIGABRT and SIGSYS; a handler the host had installed before stays in
    // charge: after the callback has run once, the signal goes on to that handler (or to the
    // default action). Installing again re-uses the installed hook. The callback must be safe
    // to run inside a signal handler.
    void installCrashHandler (CrashCallback callback);

    // Gives the signals back to the handlers that were there before, where ours is still
    // installed. Runs by itself when the module is unloaded.
    void uninstallCrashHandler();
} // namespace platform
