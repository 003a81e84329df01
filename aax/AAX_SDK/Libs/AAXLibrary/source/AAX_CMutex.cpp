/*
 * Records the owning thread, so a repeated Lock by the owner returns false rather than
 * deadlocking, and Unlock from any other thread does nothing.
 */
#include "AAX_CMutex.h"

bool AAX_CThreadMutex::Lock()
{
    const std::thread::id self = std::this_thread::get_id();
    if (mOwner.load() == self)
        return false;
    mMutex.lock();
    mOwner.store (self);
    return true;
}

void AAX_CThreadMutex::Unlock()
{
    if (mOwner.load() != std::this_thread::get_id())
        return;
    mOwner.store (std::thread::id {});
    mMutex.unlock();
}
