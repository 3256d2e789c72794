#include "core/rzCondition.h"

#include <chrono>

#include "core/rzMutex.h"

void rzCondition::Wait()
{
    WaitUntilSignalled(-1);
}

bool rzCondition::Wait(int32_t timeoutMs)
{
    return WaitUntilSignalled(timeoutMs);
}

bool rzCondition::WaitUntilSignalled(int32_t timeoutMs)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock<std::mutex> state(stateMutex_);
    // The caller's mutex is released while the state lock is held, so a Signal
    // from a thread that needs the caller's mutex cannot slip in unseen.
    const int32_t levels = mutex_ ? mutex_->ReleaseAll() : 0;
    const uint64_t signalsBefore = signalCount_;
    auto woken = [&] { return signalled_ || signalCount_ != signalsBefore; };
    bool signalled;
    if (timeoutMs < 0) {
        changed_.wait(state, woken);
        signalled = true;
    } else {
        signalled = changed_.wait_until(state, deadline, woken);
    }
    if (signalled)
        signalled_ = false; // manual-reset event: the waiter resets it
    state.unlock();
    if (mutex_)
        mutex_->Reacquire(levels);
    return signalled;
}

void rzCondition::Signal()
{
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        signalled_ = true;
        ++signalCount_;
    }
    changed_.notify_all();
}

void rzCondition::Reset()
{
    std::lock_guard<std::mutex> state(stateMutex_);
    signalled_ = false;
}

bool rzCondition::IsSignalled() const
{
    std::lock_guard<std::mutex> state(stateMutex_);
    return signalled_;
}
