#include "LockCounter.h"

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
    thread_local bool counting = false;
    thread_local int locks = 0;

    using LockFunction = int (*) (pthread_mutex_t*);

    // Resolved on first use (static initialisers elsewhere may lock before this file's would run);
    // the pointers are zero before any initialiser runs.
    std::atomic<LockFunction> realLock { nullptr }, realTryLock { nullptr };

    LockFunction resolve (std::atomic<LockFunction>& slot, const char* name)
    {
        auto f = slot.load (std::memory_order_acquire);
        if (f == nullptr)
        {
            f = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
            slot.store (f, std::memory_order_release);
        }
        return f;
    }
} // namespace

// The program's own calls (JUCE and ours are linked in statically) resolve to these.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++locks;
    return resolve (realLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (counting)
        ++locks;
    return resolve (realTryLock, "pthread_mutex_trylock") (mutex);
}

namespace qvtest
{
    ScopedLockCount::ScopedLockCount()
    {
        locks = 0;
        counting = true;
    }

    ScopedLockCount::~ScopedLockCount() { counting = false; }

    int ScopedLockCount::count() const { return locks; }
} // namespace qvtest
