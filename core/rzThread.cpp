#include "core/rzThread.h"

#include <chrono>
#include <new>
#include <system_error>

rzThread::~rzThread()
{
    if (IsCurrentThread()) {
        // The body destroys its own object: it cannot wait for itself.
        std::lock_guard<std::mutex> lock(state_->startMutex);
        if (thread_.joinable())
            thread_.detach();
        return;
    }
    Join();
}

bool rzThread::Start()
{
    std::lock_guard<std::mutex> lock(state_->startMutex);
    if (started_.load(std::memory_order_acquire))
        return true;
    try {
        thread_ = std::thread(&rzThread::rzThreadStartRoutine, this, state_);
    } catch (const std::system_error&) { // no thread resources
        return false;
    } catch (const std::bad_alloc&) { // no memory for the thread's start record
        return false;
    }
    started_.store(true, std::memory_order_release);
    return true;
}

int rzThread::rzThreadStartRoutine(rzThread* self, std::shared_ptr<State> state)
{
    state->threadId.store(std::this_thread::get_id(), std::memory_order_release);
    {
        // Start holds this lock until the thread object and the flag are recorded.
        std::lock_guard<std::mutex> lock(state->startMutex);
    }
    const int result = self->Entry();
    state->exitCode.store(result, std::memory_order_release);
    return result;
}

void rzThread::Join()
{
    if (IsCurrentThread())
        return;
    std::lock_guard<std::mutex> joinLock(joinMutex_);
    std::thread finishing;
    {
        std::lock_guard<std::mutex> lock(state_->startMutex);
        finishing = std::move(thread_);
    }
    if (finishing.joinable())
        finishing.join();
}

bool rzThread::IsCurrentThread() const
{
    return state_->threadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void rzThread::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
