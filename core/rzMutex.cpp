#include "core/rzMutex.h"

void rzMutex::TakeOwnership()
{
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_.store(1, std::memory_order_relaxed);
}

void rzMutex::Deepen(int32_t levels)
{
    // Only the owner writes the depth, and it holds the mutex while it does.
    depth_.store(depth_.load(std::memory_order_relaxed) + levels, std::memory_order_relaxed);
}

void rzMutex::Lock()
{
    // A thread that holds the mutex only counts the level: the inner calls of
    // a locked scope cost no atomic read-modify-write.
    if (IsLockedByCurrentThread()) {
        Deepen(1);
        return;
    }
    mutex_.lock();
    TakeOwnership();
}

bool rzMutex::TryLock()
{
    if (IsLockedByCurrentThread()) {
        Deepen(1);
        return true;
    }
    if (!mutex_.try_lock())
        return false;
    TakeOwnership();
    return true;
}

bool rzMutex::IsLockedByCurrentThread() const
{
    // owner_ holds a thread's id only while that thread holds the mutex (the
    // thread sets it after locking and clears it before unlocking), so a
    // thread that reads its own id there cannot be reading a stale value.
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void rzMutex::Release()
{
    depth_.store(0, std::memory_order_relaxed);
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
}

int rzMutex::Unlock()
{
    // Releasing a mutex this thread does not hold would be undefined behaviour.
    if (!IsLockedByCurrentThread())
        return 0;
    if (depth_.load(std::memory_order_relaxed) > 1)
        Deepen(-1);
    else
        Release();
    return 1;
}

int32_t rzMutex::ReleaseAll()
{
    if (!IsLockedByCurrentThread())
        return 0;
    const int32_t levels = depth_.load(std::memory_order_relaxed);
    Release();
    return levels;
}

void rzMutex::Reacquire(int32_t levels)
{
    if (levels <= 0)
        return;
    Lock();
    Deepen(levels - 1);
}
