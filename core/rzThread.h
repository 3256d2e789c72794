#pragma once
// rzThread: the base of every worker thread. A subclass implements Entry (the
// thread body) and starts the thread once with Start.
//
// Life of a thread object:
//   1. constructed (not started);
//   2. Start(): the thread is created; Entry runs only after Start has
//      finished recording the thread, so a subclass may call Start at the end
//      of its constructor;
//   3. Entry runs; it polls a run flag of the subclass (use std::atomic<bool>)
//      and returns when the flag is cleared;
//   4. the subclass destructor clears its run flag and calls Join() itself,
//      before its own members are destroyed (Entry may still be using them);
//   5. ~rzThread joins too, as a last resort.
//
// Thread safety: Start, Join and IsStarted may be called from any thread but the
// body's own; a body must not destroy its own thread object (if it does, the
// thread is detached instead of joined).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class rzThread
{
public:
    rzThread() = default;
    virtual ~rzThread();
    rzThread(const rzThread&) = delete;
    rzThread& operator=(const rzThread&) = delete;

    // Creates the thread, once per object. True when the thread runs (now or
    // from an earlier call); false when it could not be created (the object
    // then works without its thread).
    bool Start();
    bool IsStarted() const { return started_.load(std::memory_order_acquire); }

    // Waits without time-out for Entry to return. Safe to call repeatedly and
    // on a thread that was never started. From inside Entry it does nothing.
    void Join();
    // True when called on this object's own thread.
    bool IsCurrentThread() const;
    // Entry's result once it has returned (0 before).
    int GetExitCode() const { return state_->exitCode.load(std::memory_order_acquire); }

    // Sleep helper for polling loops.
    static void Sleep(uint32_t milliseconds);

protected:
    // The thread body, called once on the new thread.
    virtual int Entry() = 0;

private:
    // Shared with the running thread, so a body that destroys its own object
    // (detached) does not write into freed memory when it returns.
    struct State
    {
        std::mutex startMutex; // held by Start until the thread is recorded
        std::atomic<std::thread::id> threadId{};
        std::atomic<int> exitCode{0};
    };
    // The new thread's start routine: waits until Start has recorded the
    // thread, runs Entry once and returns (and keeps) its result.
    static int rzThreadStartRoutine(rzThread* self, std::shared_ptr<State> state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::mutex joinMutex_; // one Join at a time, so every caller waits for the end
    std::thread thread_;   // guarded by state_->startMutex
    std::atomic<bool> started_{false};
};
