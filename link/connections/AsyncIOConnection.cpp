#include "link/connections/AsyncIOConnection.h"

#include "platform/WakeSignal.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>

// The attached connection. One the wrapper made itself (or was told to delete) is
// deleted when the last user lets go: the wrapper, the worker, or a write in flight.
struct AsyncIOConnection::Inner
{
    Inner(IOConnection* attached, bool deleteOnRelease)
        : connection(attached),
          deleteOnRelease(deleteOnRelease)
    {}
    ~Inner()
    {
        if (deleteOnRelease.load())
            delete connection;
    }
    IOConnection* const connection;
    std::atomic<bool> deleteOnRelease;
};

AsyncIOConnection::AsyncIOConnection(IOConnection* connection)
    : IOConnection(-1),
      m_wake(std::make_shared<WakeSignal>())
{
    AllocateBuffer();
    RestartSilence();
    if (connection) {
        rzMutexLocker lock(m_connectionLock);
        ReplaceInner(std::make_shared<Inner>(connection, false));
        m_lastOpenState = connection->IsOpen();
    }
    Start();
}

AsyncIOConnection::~AsyncIOConnection()
{
    assert(!IsCurrentThread() && "an AsyncIOConnection must not be destroyed by its own listener");
    {
        std::lock_guard<std::mutex> lock(m_listenerLock);
        m_listeners.clear();
    }
    m_running.store(false);
    m_wake->Signal();
    Join();
    InnerPtr last = ReplaceInner(nullptr); // a connection the wrapper made goes with it
    if (last && last->deleteOnRelease.load())
        last->connection->Close();
}

void AsyncIOConnection::AllocateBuffer()
{
    m_readCapacity = kReadCapacity;
    m_readBuffer.reset(new uint8_t[m_readCapacity + 1]);
    m_event.SetData(m_readBuffer.get(), false);
}

AsyncIOConnection::InnerPtr AsyncIOConnection::SnapshotInner()
{
    std::lock_guard<std::mutex> lock(m_innerMutex);
    return m_inner;
}

AsyncIOConnection::InnerPtr AsyncIOConnection::ReplaceInner(InnerPtr replacement)
{
    // The connection lock makes the worker finish its current use of the old connection.
    rzMutexLocker lock(m_connectionLock);
    {
        std::lock_guard<std::mutex> innerLock(m_innerMutex);
        m_inner.swap(replacement);
        m_innerRaw.store(m_inner ? m_inner->connection : nullptr);
    }
    if (replacement)
        replacement->connection->SetStateWaker(nullptr);
    if (m_inner)
        m_inner->connection->SetStateWaker(m_wake);
    m_wake->Signal();
    if (replacement) {
        // The worker registers its wait under the connection lock, so it either waits on
        // the old connection now (and has just been woken) or never will again.
        std::unique_lock<std::mutex> waiting(m_waitMutex);
        m_waitEnded.wait(waiting, [&] { return m_waitingOn != replacement.get(); });
    }
    return replacement;
}

int AsyncIOConnection::Entry()
{
    Run();
    return 0;
}

void AsyncIOConnection::Run()
{
    while (m_running.load()) {
        WaitForWork();
        if (!m_running.load())
            break;
        m_connectionLock.Lock();
        PollOnce();
        m_connectionLock.Unlock();
    }
}

void AsyncIOConnection::WaitForWork()
{
    // Cleared before the state is looked at: a change made after this point leaves the
    // signal set and ends the wait below at once.
    m_wake->Clear();
    InnerPtr inner;
    int timeoutMs = -1;
    {
        rzMutexLocker lock(m_connectionLock);
        inner = SnapshotInner();
        timeoutMs = NextWaitMs(inner.get());
        if (timeoutMs == 0 || !m_running.load())
            return;
        SetWaitingOn(inner.get());
    }
    if (inner)
        inner->connection->WaitForInput(timeoutMs);
    else
        m_wake->Wait(timeoutMs);
    SetWaitingOn(nullptr);
}

int AsyncIOConnection::NextWaitMs(const Inner* inner)
{
    if (!inner)
        return -1;
    IOConnection* connection = inner->connection;
    if (m_readPending || connection->IsOpen() != m_lastOpenState || connection->HasError())
        return 0;
    int waitMs = -1;
    const auto until = [&](SteadyClock::TimePoint deadline) {
        const int ms = m_clock.RealWaitMs(deadline);
        waitMs = waitMs < 0 ? ms : std::min(waitMs, ms);
    };
    if (m_reconnectOnSilence.load()) {
        // Silence must last longer than the time-out: the first moment past it.
        const SteadyClock::TimePoint since{SteadyClock::Duration(m_silenceSince.load())};
        until(since + std::chrono::milliseconds(m_silenceTimeout.load() + 1));
    }
    if (!m_lastOpenState && m_reconnectOnClose.load()) {
        if (!m_reconnectAttempted)
            return 0;
        until(m_lastReconnectAttempt + std::chrono::milliseconds(m_reconnectInterval.load()));
    }
    return waitMs;
}

void AsyncIOConnection::SetWaitingOn(const Inner* inner)
{
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_waitingOn = inner;
    }
    if (!inner)
        m_waitEnded.notify_all();
}

void AsyncIOConnection::RestartSilence()
{
    m_silenceSince.store(m_clock.Now().time_since_epoch().count());
}

bool AsyncIOConnection::SilenceExceeded() const
{
    const SteadyClock::TimePoint since{SteadyClock::Duration(m_silenceSince.load())};
    return m_clock.Now() - since > std::chrono::milliseconds(m_silenceTimeout.load());
}

void AsyncIOConnection::PollOnce()
{
    InnerPtr inner = SnapshotInner();
    bool closedNow = false;
    if (inner) {
        IOConnection* connection = inner->connection;
        bool open = connection->IsOpen();
        if (open != m_lastOpenState) {
            m_lastOpenState = connection->IsOpen();
            closedNow = !m_lastOpenState;
            Deliver(m_lastOpenState ? AsyncIOEvent_Opened : AsyncIOEvent_Closed, 0);
        } else if (connection->HasError()) {
            Deliver(AsyncIOEvent_Error, 0);
            if (SnapshotInner() == inner)
                connection->ClearError();
        } else if (open) {
            ReadAvailable(inner);
        } else if (m_reconnectOnClose.load() && ReconnectAttemptDue()) {
            // A closed connection is not read (every read would only fail again);
            // with reconnect-on-close it is tried again once per reconnect interval.
            m_reconnectAttempted = true;
            m_lastReconnectAttempt = m_clock.Now();
            connection->Reconnect();
            Deliver(AsyncIOEvent_Reconnected, 0);
        }
    }

    // A link that closed is as silent as a link can be: its silence reconnect is
    // not left waiting for the time-out.
    if (m_reconnectOnSilence.load() && (closedNow || SilenceExceeded())) {
        if (InnerPtr current = SnapshotInner()) {
            current->connection->Reconnect(); // Reconnected is reported whatever it returned
            RestartSilence();
            Deliver(AsyncIOEvent_Reconnected, 0);
        }
    }
}

bool AsyncIOConnection::ReconnectAttemptDue() const
{
    return !m_reconnectAttempted
        || m_clock.Now() - m_lastReconnectAttempt
               >= std::chrono::milliseconds(m_reconnectInterval.load());
}

void AsyncIOConnection::ReadAvailable(const InnerPtr& inner)
{
    // More than one chunk per loop when the connection reports little at a time (a TCP
    // look-ahead of 1024 bytes), but never more than one read capacity per loop.
    IOConnection* connection = inner->connection;
    m_readPending = false;
    uint32_t budget = m_readCapacity;
    while (budget > 0 && m_running.load()) {
        uint32_t waiting = connection->BytesAvailable();
        if (waiting == 0)
            return;
        // Only the first read of a loop is cut to the read capacity; a later piece that
        // does not fit waits for the next loop, since a shorter read would truncate a
        // datagram (whose rest the socket then drops).
        if (waiting > budget && budget < m_readCapacity)
            break;
        uint32_t wanted = std::min(waiting, budget);
        uint32_t received = connection->Read(m_readBuffer.get(), wanted);
        if (received == 0 || received > wanted)
            return;
        m_readBuffer[received] = 0;
        RestartSilence();
        Deliver(AsyncIOEvent_Data, received);
        budget -= received;
        if (SnapshotInner() != inner)
            return; // a listener closed or replaced the connection
    }
    m_readPending = m_running.load(); // stopped by the loop's capacity, not by an empty line
}

void AsyncIOConnection::Deliver(AsyncIOEventType type, uint32_t length)
{
    m_event.SetData(m_readBuffer.get(), false);
    m_event.SetIOType(type);
    m_event.SetLength(length);
    m_connectionLock.Unlock();
    DispatchEvent(&m_event);
    m_connectionLock.Lock();
}

void AsyncIOConnection::DispatchEvent(AsyncIOEvent* event)
{
    std::lock_guard<std::recursive_mutex> delivering(m_deliveryLock);
    // Call from a copy of the list, so a listener may change the list; the copy lives
    // on the stack for the usual few listeners, so delivery allocates nothing.
    constexpr size_t kOnStack = 16;
    AsyncIOListener* onStack[kOnStack];
    std::vector<AsyncIOListener*> onHeap;
    AsyncIOListener** snapshot = onStack;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_listenerLock);
        count = m_listeners.size();
        if (count > kOnStack) {
            onHeap = m_listeners;
            snapshot = onHeap.data();
        } else {
            std::copy(m_listeners.begin(), m_listeners.end(), onStack);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        AsyncIOListener* listener = snapshot[i];
        bool stillListening;
        {
            std::lock_guard<std::mutex> lock(m_listenerLock);
            stillListening =
                std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
        }
        if (stillListening)
            listener->OnIOEvent(event);
    }
}

void AsyncIOConnection::AddListener(AsyncIOListener* listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_listeners.push_back(listener);
}

void AsyncIOConnection::RemoveListener(AsyncIOListener* listener)
{
    {
        std::lock_guard<std::mutex> lock(m_listenerLock);
        auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (found == m_listeners.end())
            return;
        m_listeners.erase(found);
    }
    // Wait for a delivery running on another thread, which may still be calling it.
    std::lock_guard<std::recursive_mutex> waitForDelivery(m_deliveryLock);
}

bool AsyncIOConnection::Open(const IOConnectionSettings* settings)
{
    InnerPtr previous = SnapshotInner();
    if (previous && previous->deleteOnRelease.load())
        DeleteConnection();
    else
        Close();
    previous.reset();
    if (!settings)
        return true;

    std::unique_ptr<IOConnection> created =
        CreateIOConnection(settings); // opens; may take a while (TCP)
    if (!created)
        return false;
    bool open = created->IsOpen();
    {
        rzMutexLocker lock(m_connectionLock);
        m_lastOpenState = created->IsOpen();
        ReplaceInner(std::make_shared<Inner>(created.release(), true)); // the wrapper owns it
    }
    return open;
}

bool AsyncIOConnection::IsOpen()
{
    InnerPtr inner = SnapshotInner();
    return inner && inner->connection->IsOpen();
}

bool AsyncIOConnection::IsValid()
{
    InnerPtr inner = SnapshotInner();
    return inner && inner->connection->IsValid();
}

bool AsyncIOConnection::WriteByte(uint8_t byte)
{
    InnerPtr inner = SnapshotInner();
    return inner && inner->connection->WriteByte(byte);
}

uint32_t AsyncIOConnection::Write(const void* data, uint32_t count)
{
    InnerPtr inner = SnapshotInner();
    return inner ? inner->connection->Write(data, count) : 0;
}

bool AsyncIOConnection::Close()
{
    InnerPtr detached = ReplaceInner(nullptr);
    if (!detached)
        return true;
    return detached->connection->Close(); // one the wrapper made is deleted with `detached`
}

bool AsyncIOConnection::Reconnect()
{
    InnerPtr inner = SnapshotInner();
    return inner && inner->connection->Reconnect();
}

std::string AsyncIOConnection::GetErrorText()
{
    InnerPtr inner = SnapshotInner();
    return inner ? inner->connection->GetErrorText() : std::string("NULL IO Connection");
}

void AsyncIOConnection::AttachConnection(IOConnection* connection)
{
    InnerPtr previous;
    {
        rzMutexLocker lock(m_connectionLock);
        InnerPtr current = SnapshotInner();
        bool sameConnection = current && current->connection == connection;
        bool deleteOnRelease = sameConnection && current->deleteOnRelease.exchange(false);
        previous = ReplaceInner(connection ? std::make_shared<Inner>(connection, deleteOnRelease)
                                           : nullptr);
        m_lastOpenState = connection && connection->IsOpen();
    }
    if (previous && previous->deleteOnRelease.load())
        previous->connection->Close(); // replaced: one the wrapper made is deleted
}

void AsyncIOConnection::DeleteConnection()
{
    InnerPtr detached = ReplaceInner(nullptr);
    if (!detached)
        return;
    detached->deleteOnRelease.store(true);
    // Closed now, so its port is free at once even while a write in flight still holds it.
    detached->connection->Close();
}

void AsyncIOConnection::SetReconnectOnSilence(bool on)
{
    if (on)
        RestartSilence(); // a quiet time before the switch does not count
    m_reconnectOnSilence.store(on);
    m_wake->Signal();
}

void AsyncIOConnection::DisableReconnectOnClose()
{
    m_reconnectOnClose.store(false);
    m_wake->Signal();
}

void AsyncIOConnection::EnableReconnectOnClose()
{
    m_reconnectOnClose.store(true);
    m_wake->Signal();
}

void AsyncIOConnection::SetSilenceTimeout(int32_t milliseconds)
{
    // Kept below the largest int, so that the wait past it still fits one.
    m_silenceTimeout.store(std::clamp<int32_t>(milliseconds, 0, INT32_MAX - 1));
    m_wake->Signal();
}

int32_t AsyncIOConnection::GetSilenceTimeout()
{
    return m_silenceTimeout.load();
}

void AsyncIOConnection::SetReconnectInterval(int32_t milliseconds)
{
    m_reconnectInterval.store(std::max<int32_t>(1, milliseconds));
    m_wake->Signal();
}

void AsyncIOConnection::SetClockSource(SteadyClock::Source source)
{
    m_clock.SetSource(std::move(source));
    RestartSilence(); // measured from now on the new clock
    m_wake->Signal();
}
