#include "link/connections/AsyncIOConnection.h"

#include <algorithm>
#include <cassert>
#include <limits>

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

namespace {

int32_t SaturatingAdd(int32_t counter, int32_t step)
{
    return counter > std::numeric_limits<int32_t>::max() - step
             ? std::numeric_limits<int32_t>::max()
             : counter + step;
}

} // namespace

AsyncIOConnection::AsyncIOConnection(IOConnection* connection) : IOConnection(-1)
{
    AllocateBuffer();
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
    std::lock_guard<std::mutex> innerLock(m_innerMutex);
    m_inner.swap(replacement);
    m_innerRaw.store(m_inner ? m_inner->connection : nullptr);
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
        rzThread::Sleep(static_cast<uint32_t>(m_pollPeriod));
        m_connectionLock.Lock();
        PollOnce();
        m_connectionLock.Unlock();
    }
}

void AsyncIOConnection::PollOnce()
{
    m_silenceCounter = SaturatingAdd(m_silenceCounter, m_pollPeriod);
    m_sinceReconnectAttempt = SaturatingAdd(m_sinceReconnectAttempt, m_pollPeriod);

    InnerPtr inner = SnapshotInner();
    if (inner) {
        IOConnection* connection = inner->connection;
        bool open = connection->IsOpen();
        if (open != m_lastOpenState) {
            m_lastOpenState = connection->IsOpen();
            Deliver(m_lastOpenState ? AsyncIOEvent_Opened : AsyncIOEvent_Closed, 0);
        } else if (connection->HasError()) {
            Deliver(AsyncIOEvent_Error, 0);
            if (SnapshotInner() == inner)
                connection->ClearError();
        } else if (open) {
            ReadAvailable(inner);
        } else if (m_reconnectOnClose.load()
                   && m_sinceReconnectAttempt >= m_reconnectInterval.load()) {
            // A closed connection is not read (every read would only fail again);
            // with reconnect-on-close it is tried again once per reconnect interval.
            m_sinceReconnectAttempt = 0;
            connection->Reconnect();
            Deliver(AsyncIOEvent_Reconnected, 0);
        }
    }

    if (m_reconnectOnSilence.load() && m_silenceCounter > m_silenceTimeout.load()) {
        if (InnerPtr current = SnapshotInner()) {
            current->connection->Reconnect(); // Reconnected is reported whatever it returned
            Deliver(AsyncIOEvent_Reconnected, 0);
            m_silenceCounter = 0;
        }
    }
}

void AsyncIOConnection::ReadAvailable(const InnerPtr& inner)
{
    // More than one chunk per loop when the connection reports little at a time (a TCP
    // look-ahead of 1024 bytes), but never more than one read capacity per loop.
    IOConnection* connection = inner->connection;
    uint32_t budget = m_readCapacity;
    while (budget > 0 && m_running.load()) {
        uint32_t waiting = connection->BytesAvailable();
        if (waiting == 0)
            break;
        // Only the first read of a loop is cut to the read capacity; a later piece that
        // does not fit waits for the next loop, since a shorter read would truncate a
        // datagram (whose rest the socket then drops).
        if (waiting > budget && budget < m_readCapacity)
            break;
        uint32_t wanted = std::min(waiting, budget);
        uint32_t received = connection->Read(m_readBuffer.get(), wanted);
        if (received == 0 || received > wanted)
            break;
        m_readBuffer[received] = 0;
        m_silenceCounter = 0;
        Deliver(AsyncIOEvent_Data, received);
        budget -= received;
        if (SnapshotInner() != inner)
            break; // a listener closed or replaced the connection
    }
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
    m_reconnectOnSilence.store(on);
}

void AsyncIOConnection::DisableReconnectOnClose()
{
    m_reconnectOnClose.store(false);
}

void AsyncIOConnection::EnableReconnectOnClose()
{
    m_reconnectOnClose.store(true);
}

void AsyncIOConnection::SetSilenceTimeout(int32_t milliseconds)
{
    m_silenceTimeout.store(std::max<int32_t>(0, milliseconds));
}

int32_t AsyncIOConnection::GetSilenceTimeout()
{
    return m_silenceTimeout.load();
}

void AsyncIOConnection::SetReconnectInterval(int32_t milliseconds)
{
    m_reconnectInterval.store(std::max<int32_t>(1, milliseconds));
}
