/*
 * Implements the shared part of a connection: its error and open flags, a private copy of its
 * settings, and a blocking wait for input. A worker sleeps in WaitForInput, and SetError and
 * SetOpenState signal its waker from other threads. Closing a descriptor needs a handshake:
 * ReleaseInputWaiter signals the waiter and blocks until WaitForInput clears its flag.
 */
#include "link/connections/IOConnection.h"

#include "platform/WakeSignal.h"

#include <algorithm>
#include <chrono>
#include <thread>

IOConnection::IOConnection(intptr_t noHandle) : m_handle(noHandle) {}

IOConnection::~IOConnection() = default;

std::unique_ptr<IOConnectionSettings> IOConnection::CopySettings()
{
    rzMutexLocker lock(m_lock);
    return m_settingsClone ? m_settingsClone->Clone() : nullptr;
}

void IOConnection::SetError(int32_t code)
{
    // The code goes in before the flag, and the signal comes last, so a woken thread finds both
    // set.
    m_lastError.store(code);
    m_error.store(true);
    SignalStateWaker();
}

void IOConnection::SetOpenState(bool open)
{
    if (m_open.exchange(open) != open)
        SignalStateWaker();
}

void IOConnection::SetStateWaker(std::shared_ptr<WakeSignal> waker)
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_stateWaker = std::move(waker);
}

void IOConnection::SignalStateWaker()
{
    // The copy keeps the waker alive if SetStateWaker replaces it before Signal runs outside the
    // mutex.
    std::shared_ptr<WakeSignal> waker;
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        waker = m_stateWaker;
    }
    if (waker)
        waker->Signal();
}

int IOConnection::InputDescriptor()
{
    return IsOpen() ? kPolledInput : kNoInput;
}

void IOConnection::WaitForInput(int timeoutMs)
{
    std::shared_ptr<WakeSignal> waker;
    int fd = kNoInput;
    {
        // Under the connection's lock, so that the descriptor cannot be closed between
        // being chosen and being waited on: a closer takes this lock first and then
        // waits in ReleaseInputWaiter until the wait has ended.
        rzMutexLocker lock(m_lock);
        fd = InputDescriptor();
        std::lock_guard<std::mutex> waitLock(m_waitMutex);
        waker = m_stateWaker;
        if (fd >= 0 && waker && waker->IsValid()) {
            m_waitingOnDescriptor = true;
            m_descriptorWaker = waker;
        }
    }
    if (!waker) {
        // Nobody could wake this wait: it only sleeps one poll period.
        std::this_thread::sleep_for(std::chrono::milliseconds(
            timeoutMs < 0 ? kPollPeriodMs : std::min(timeoutMs, kPollPeriodMs)));
        return;
    }
    // Tested before the general negative case because kPolledInput is -2: taken for no input, it
    // would wait the full time-out. A timeoutMs of 50 or -1 becomes 1 ms here, and 0 stays 0.
    if (fd == kPolledInput) {
        waker->Wait(timeoutMs < 0 ? kPollPeriodMs : std::min(timeoutMs, kPollPeriodMs));
        return;
    }
    if (fd < 0) {
        waker->Wait(timeoutMs);
        return;
    }
    // No lock is held during this wait, so other threads can write or start closing.
    waker->WaitReadable(fd, timeoutMs);
    {
        std::lock_guard<std::mutex> waitLock(m_waitMutex);
        m_waitingOnDescriptor = false;
        m_descriptorWaker.reset();
    }
    m_waitEnded.notify_all();
}

void IOConnection::ReleaseInputWaiter()
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    if (!m_waitingOnDescriptor)
        return;
    m_descriptorWaker->Signal();
    // Waiting gives up m_waitMutex, which WaitForInput needs to clear the flag; it needs no m_lock
    // for that, so the caller may go on holding it.
    m_waitEnded.wait(lock, [this] { return !m_waitingOnDescriptor; });
}

void IOConnection::StoreSettingsClone(const IOConnectionSettings* settings)
{
    std::unique_ptr<IOConnectionSettings> clone = settings ? settings->Clone() : nullptr;
    rzMutexLocker lock(m_lock);
    m_settingsClone = std::move(clone);
}

void IOConnection::ReleaseSettingsClone()
{
    rzMutexLocker lock(m_lock);
    m_settingsClone.reset();
}
