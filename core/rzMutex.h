#pragma once
// rzMutex: a recursive mutex with a count of the locks taken through it.
// rzMutexLocker: scoped guard that locks in its constructor and unlocks in its
// destructor.
//
// Thread safety: Lock/Unlock/TryLock may be called from any thread. Locks are
// recursive for the owning thread; each Lock is matched by one Unlock from the
// same thread. An Unlock by a thread that does not hold the mutex is ignored
// (result 0) instead of corrupting it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class rzMutex
{
public:
    rzMutex() = default;
    ~rzMutex() = default;
    rzMutex(const rzMutex&) = delete;
    rzMutex& operator=(const rzMutex&) = delete;

    // Waits without time-out, then depth + 1.
    void Lock();
    // Locks without waiting; false when another thread holds the mutex.
    bool TryLock();
    // depth - 1 and one release; 1 when released, 0 when this thread held no lock.
    int Unlock();

    // Locks currently held through this object (by its owning thread).
    int32_t GetDepth() const { return depth_.load(std::memory_order_relaxed); }
    // True when the calling thread holds the mutex.
    bool IsLockedByCurrentThread() const;

    // Releases every level the calling thread holds and returns how many
    // (0 when it holds none). Used by rzCondition to wait with the mutex free.
    int32_t ReleaseAll();
    // Takes the mutex again `levels` times (after ReleaseAll).
    void Reacquire(int32_t levels);

    // BasicLockable, so std::lock_guard / std::unique_lock work on it.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    // Lock held by the calling thread.
    void TakeOwnership();
    void Deepen(int32_t levels);
    void Release();

    // Taken once per owner; the levels are counted in depth_.
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::atomic<int32_t> depth_{0};
};

class rzMutexLocker
{
public:
    explicit rzMutexLocker(rzMutex* mutex) : mutex_(mutex)
    {
        if (mutex_)
            mutex_->Lock();
    }
    explicit rzMutexLocker(rzMutex& mutex) : rzMutexLocker(&mutex) {}
    ~rzMutexLocker()
    {
        if (mutex_)
            mutex_->Unlock();
    }
    rzMutexLocker(const rzMutexLocker&) = delete;
    rzMutexLocker& operator=(const rzMutexLocker&) = delete;

private:
    rzMutex* mutex_;
};
