#pragma once

// Counts the mutexes the calling thread locks (pthread_mutex_lock and pthread_mutex_trylock, which
// JUCE's CriticalSection and std::mutex use), so that a test can show a path takes no lock.
namespace qvtest
{
    class ScopedLockCount
    {
    public:
        ScopedLockCount();
        ~ScopedLockCount();
        int count() const;

        ScopedLockCount (const ScopedLockCount&) = delete;
        ScopedLockCount& operator= (const ScopedLockCount&) = delete;
    };
} // namespace qvtest
