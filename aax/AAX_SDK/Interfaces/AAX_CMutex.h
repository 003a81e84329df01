// The packet dispatcher's lock: re-entrant for its owning thread without counting, so only the
// outermost scope that took it releases it.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class AAX_CThreadMutex
{
public:
    AAX_CThreadMutex() = default;

    bool Lock();    // true when this call took the mutex; false when the caller already held it
    void Unlock();  // releases only when the calling thread holds it

    // Locks for a scope; releases on exit only when it took the mutex.
    class ScopedLock
    {
    public:
        explicit ScopedLock (AAX_CThreadMutex& mutex) : mMutex (mutex), mTook (mutex.Lock()) {}
        ~ScopedLock() { if (mTook) mMutex.Unlock(); }
        ScopedLock (const ScopedLock&) = delete;
        ScopedLock& operator= (const ScopedLock&) = delete;

    private:
        AAX_CThreadMutex& mMutex;
        bool mTook;
    };

private:
    std::mutex mMutex;
    std::atomic<std::thread::id> mOwner {};

    AAX_CThreadMutex (const AAX_CThreadMutex&) = delete;
    AAX_CThreadMutex& operator= (const AAX_CThreadMutex&) = delete;
};
