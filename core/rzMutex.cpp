#include "core/rzMutex.h"

void rzMutex::TakeOwnership()
{
    if (depth_.load(std::memory_order_relaxed) == 0)
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_.fetch_add(1, std::memory_order_relaxed);
}

void rzMutex::Lock()
{
    mutex_.lock();
    TakeOwnership();
}

bool rzMutex::TryLock()
{
    if (!mutex_.try_lock())
        return false;
    TakeOwnership();
    return true;
}

bool rzMutex::IsLockedByCurrentThread() const
{
    // owner_ is only ever set to the calling thread's id by that thread while it
    // holds the mutex, so a match cannot be stale.
    return depth_.load(std::memory_order_relaxed) > 0
        && owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int rzMutex::Unlock()
{
    // Releasing a mutex this thread does not hold would be undefined behaviour.
    if (!IsLockedByCurrentThread())
        return 0;
    if (depth_.fetch_sub(1, std::memory_order_relaxed) == 1)
        owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
    return 1;
}

int32_t rzMutex::ReleaseAll()
{
    if (!IsLockedByCurrentThread())
        return 0;
    const int32_t levels = depth_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < levels; ++i)
        Unlock();
    return levels;
}

void rzMutex::Reacquire(int32_t levels)
{
    for (int32_t i = 0; i < levels; ++i)
        Lock();
}
