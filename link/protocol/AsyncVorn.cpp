/*
 * Exchanges Vorn packets over an asynchronous connection and matches replies to handlers by code.
 * The connection's worker appends received bytes to a buffer; the link thread cuts them into
 * packets, queues them, calls the handlers and then resends or gives up on overdue requests.
 * SendAndWait builds a blocking call on this by registering OnSyncReply and sleeping until it
 * stores a result. Locks are taken in a fixed order: the table lock before the write, queue or
 * reply lock, and the receive lock before the queue lock.
 */
#include "link/protocol/AsyncVorn.h"

#include "core/DataStores.h"

#include <algorithm>
#include <chrono>
#include <cstring>

AsyncVorn::AsyncVorn()
    : m_receiveBuffer(DataStoreKinds::NewByteBuffer()),
      m_packetQueue(DataStoreKinds::NewVornPacketQueue(sizeof(VornPacket)))
{
    DataStoreOps::Grow(m_receiveBuffer, kInitialBufferReserve);
    // Started last, because the thread works on the buffer and queue at once.
    Start();
}

AsyncVorn::~AsyncVorn()
{
    // Detaching first stops new events. The running flag must then be false before the wake-ups,
    // or the link thread would go back to waiting and Join would not return.
    SetConnection(nullptr);
    m_running.store(false);
    WakeWaiter(VornStatus_NotConnected);
    WakeLinkThread();
    Join();
    {
        // A synchronous caller on another thread has left once its lock is free.
        rzMutexLocker caller(m_callerLock);
    }
    {
        rzMutexLocker table(m_tableLock);
        m_handlers.clear();
    }
    DataStoreOps::Free(m_receiveBuffer);
    DataStoreOps::Free(m_packetQueue);
}

int64_t AsyncVorn::NowMs()
{
    // Steady time: deadlines must not jump with the wall clock.
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int AsyncVorn::Entry()
{
    Run();
    return 0;
}

void AsyncVorn::Run()
{
    while (m_running.load()) {
        WaitForCycle();
        // The wake-up may have come from the destructor, so the flag is looked at again before any
        // work.
        if (!m_running.load())
            break;
        // The order matters: a reply that has already arrived is delivered, and its request
        // removed, before deadlines are checked, so it is not counted as late.
        ParseFrames();
        DispatchPackets();
        CheckTimeouts();
    }
}

bool AsyncVorn::HasWork()
{
    // Each lock is taken and released in turn. An unfinished frame or a pending deadline also
    // counts as work, which keeps the thread on timed cycles instead of an open-ended sleep.
    if (GetBufferedByteCount() > 0 || GetQueuedPacketCount() > 0)
        return true;
    rzMutexLocker table(m_tableLock);
    for (const auto& list : m_handlers)
        for (const RecordPtr& record : list.second)
            if (!record->removed && record->deadline != 0)
                return true;
    return false;
}

void AsyncVorn::WaitForCycle()
{
    // Looked at before the wait's lock is taken (the other locks come before it); a
    // wake-up given meanwhile is kept by the flag. Bytes end even a busy wait, so that
    // a reply is handed on when it comes, not up to a cycle later.
    const bool busy = HasWork();
    std::unique_lock<std::mutex> lock(m_cycleMutex);
    const auto woken = [this] { return m_wakeRequested || !m_running.load(); };
    if (busy)
        m_cycleWake.wait_for(lock, std::chrono::milliseconds(kCyclePeriodMs), woken);
    else
        m_cycleWake.wait(lock, woken);
    // Cleared under the mutex before the work starts, so a wake-up during the work makes the next
    // wait return at once.
    m_wakeRequested = false;
}

void AsyncVorn::WakeLinkThread()
{
    {
        std::lock_guard<std::mutex> lock(m_cycleMutex);
        m_wakeRequested = true;
    }
    m_cycleWake.notify_all();
}

void AsyncVorn::SetConnection(AsyncIOConnection* connection)
{
    AsyncIOConnection* previous;
    {
        // Both pointers change under one lock, so a writer sees either the old connection or the
        // new one, never a mixture.
        rzMutexLocker write(m_writeLock);
        previous = m_source;
        m_source = connection;
        m_writer = connection;
    }
    if (previous == connection)
        return;
    // Outside the write lock: RemoveListener waits for a delivery in progress, and that
    // delivery may be a callback that writes.
    if (previous)
        previous->RemoveListener(this);
    if (connection)
        connection->AddListener(this);
    // A blocked caller sent its request on the previous connection, so it is released even when a
    // new connection takes over.
    WakeWaiter(VornStatus_NotConnected);
}

bool AsyncVorn::IsConnected()
{
    rzMutexLocker write(m_writeLock);
    return m_writer && m_source && m_source->IsOpen();
}

bool AsyncVorn::AddCatchAllHandler(VornCallback callback, void* userData, uint32_t timeoutMs)
{
    return AddLastingHandler(kCatchAll, callback, userData, timeoutMs);
}

bool AsyncVorn::AddHandler(int32_t id, VornCallback callback, void* userData)
{
    return AddLastingHandler(id, callback, userData, 0);
}

bool AsyncVorn::AddLastingHandler(int32_t id, VornCallback callback, void* userData,
                                  uint32_t timeoutMs)
{
    if (!callback)
        return false;
    auto record = std::make_shared<VornPendingRequest>();
    record->id = id;
    record->callback = callback;
    record->userData = userData;
    record->sent = NowMs();
    // Zero means no deadline. Registered at 5000 with a time-out of 250, the record is due after
    // 5250.
    record->deadline = timeoutMs ? record->sent + timeoutMs : 0;
    {
        rzMutexLocker table(m_tableLock);
        m_handlers[id].push_back(record);
    }
    // The link thread may be asleep without a time limit and has to start its timed cycles for
    // this deadline.
    if (record->deadline != 0)
        WakeLinkThread();
    return true;
}

bool AsyncVorn::RemoveHandler(int32_t id, VornCallback callback, void* userData)
{
    if (!callback)
        return false;
    rzMutexLocker table(m_tableLock);
    auto list = m_handlers.find(id);
    if (list == m_handlers.end())
        return false;
    for (const RecordPtr& record : list->second) {
        // Callback and user data must both match. Only the first match goes; a handler registered
        // twice has to be removed twice.
        if (record->callback == callback && record->userData == userData) {
            // The copy is needed because the loop variable refers into the vector that
            // RemoveRecord erases from.
            RemoveRecord(RecordPtr(record));
            return true;
        }
    }
    return false;
}

void AsyncVorn::RemoveRecord(const RecordPtr& record)
{
    // The caller holds the table lock. The mark reaches the copied lists that a delivery or
    // time-out pass may still be walking, so they skip this record.
    record->removed = true;
    auto list = m_handlers.find(record->id);
    if (list == m_handlers.end())
        return;
    auto& records = list->second;
    records.erase(std::remove(records.begin(), records.end(), record), records.end());
    if (records.empty())
        m_handlers.erase(list);
}

bool AsyncVorn::WritePacket(const VornPacket& packet)
{
    uint8_t frame[VornFrame::kMaxFrameSize];
    // The frame is built before the write lock is taken. A size of zero means there is nothing to
    // send.
    const size_t size = FormatVornFrame(packet, m_variant.load(), frame, sizeof frame);
    if (size == 0)
        return false;
    rzMutexLocker write(m_writeLock);
    if (!m_writer)
        return false;
    // A partly written frame counts as a failure.
    return m_writer->Write(frame, static_cast<uint32_t>(size)) == size;
}

bool AsyncVorn::SendRequest(const VornPacket& request, VornCallback callback, void* userData,
                            int32_t extraTimeoutMs, int32_t replyCode)
{
    if (!callback)
        return false;
    auto record = std::make_shared<VornPendingRequest>();
    // A negative reply code means that the answer carries the request's own command code.
    record->id = replyCode >= 0 ? replyCode : request.command;
    record->callback = callback;
    record->userData = userData;
    record->oneShot = true;
    record->request = request;
    record->extraTimeoutMs = static_cast<uint32_t>(std::max<int32_t>(0, extraTimeoutMs));
    record->sent = NowMs();
    // Sent at 10000 with a time-out of 2000 and 500 extra, the request is due after 12500.
    record->deadline = record->sent + m_timeoutMs.load() + record->extraTimeoutMs;
    bool written = false;
    {
        // The record is stored before the write, so even an immediate reply finds its handler, and
        // dispatching waits for the table lock until the write is over.
        rzMutexLocker table(m_tableLock);
        m_handlers[record->id].push_back(record);
        written = WritePacket(request);
    }
    WakeLinkThread();
    // False tells only that the first write failed. The record stays registered, and the link
    // thread goes on to retry it and report the outcome.
    return written;
}

VornStatus AsyncVorn::SendAndWait(const VornPacket& request, VornPacket& reply,
                                  int32_t extraTimeoutMs, int32_t replyCode)
{
    // This thread delivers the replies, so it would wait for itself. The same holds for the
    // connection's worker below, which brings the bytes.
    if (IsCurrentThread())
        return VornStatus_OnLinkThread;
    {
        rzMutexLocker write(m_writeLock);
        if (m_source && m_source->IsCurrentThread())
            return VornStatus_OnLinkThread;
    }
    if (!m_running.load() || !IsConnected())
        return VornStatus_NotConnected;

    // There is a single reply target, so blocking callers take turns.
    rzMutexLocker caller(m_callerLock);
    const int32_t id = replyCode >= 0 ? replyCode : request.command;
    const int64_t attempt = int64_t(m_timeoutMs.load()) + std::max<int32_t>(0, extraTimeoutMs);
    // Covers all attempts and one second more, so that the link thread normally reports the
    // time-out first. With three retries of 2000 ms this is 4 x 2000 + 1000 = 9000 ms.
    const int64_t waitUntil = NowMs() + int64_t(kRetries + 1) * attempt + 1000;

    {
        rzMutexLocker replyLock(m_replyLock);
        m_replyTarget = &reply;
        m_replyStatus = VornStatus_TimedOut;
        m_replyDone = false;
        m_replyCondition.Reset();
    }
    // A detach or destruction that came before the target was set had no waiter to
    // wake; one that comes after this check finds the target and wakes the wait below.
    if (!m_running.load() || !IsConnected()) {
        rzMutexLocker replyLock(m_replyLock);
        m_replyTarget = nullptr;
        return VornStatus_NotConnected;
    }
    // Registered and sent without the reply lock: the link thread takes the reply lock
    // inside the table lock (OnSyncReply), so the reply lock is always the innermost.
    // A reply that comes before the wait below is kept by the done flag.
    Flush();
    SendRequest(request, &AsyncVorn::OnSyncReply, this, extraTimeoutMs, id);
    m_replyLock.Lock();
    // The flag, not the wake-up, decides, and the remaining time is worked out anew on each pass,
    // so early wake-ups do not lengthen the wait.
    while (!m_replyDone) {
        const int64_t remaining = waitUntil - NowMs();
        if (remaining <= 0)
            break;
        m_replyCondition.Wait(static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX)));
    }
    m_replyLock.Unlock();

    // The reply lock is free here, so the link thread can finish an OnSyncReply.
    RemoveHandler(id, &AsyncVorn::OnSyncReply, this);

    rzMutexLocker replyLock(m_replyLock);
    // The flag is read again because a reply may have come between the end of the wait and the
    // removal of the handler; it still counts.
    const VornStatus status = m_replyDone ? m_replyStatus : VornStatus_TimedOut;
    // The reply belongs to the caller, so nothing may write to it once this returns.
    m_replyTarget = nullptr;
    m_replyDone = false;
    return status;
}

void AsyncVorn::OnSyncReply(VornEvent* event)
{
    auto* self = static_cast<AsyncVorn*>(event->userData);
    rzMutexLocker reply(self->m_replyLock);
    // The first final result wins; later replies and those without a waiting caller are ignored.
    if (!self->m_replyTarget || self->m_replyDone)
        return;
    // A retry is noted, but the caller goes on waiting.
    if (event->status == VornStatus_Retrying) {
        self->m_replyStatus = VornStatus_Retrying;
        return;
    }
    if (event->status == VornStatus_Ok) {
        if (!event->packet)
            return;
        *self->m_replyTarget = *event->packet;
    } else if (event->status >= 0) {
        // Of the remaining statuses, only negative ones end the wait as failures.
        return;
    }
    self->m_replyStatus = event->status;
    self->m_replyDone = true;
    self->m_replyCondition.Signal();
}

void AsyncVorn::WakeWaiter(VornStatus status)
{
    rzMutexLocker reply(m_replyLock);
    if (!m_replyTarget || m_replyDone)
        return;
    m_replyStatus = status;
    m_replyDone = true;
    m_replyCondition.Signal();
}

void AsyncVorn::Flush()
{
    // Bytes and packets go together, so an old reply cannot answer the next request. ParseFrames
    // takes these two locks in the same order.
    rzMutexLocker receive(m_receiveLock);
    rzMutexLocker queue(m_queueLock);
    DataStoreOps::Clear(m_packetQueue);
    DataStoreOps::Clear(m_receiveBuffer);
}

void AsyncVorn::OnIOEvent(AsyncIOEvent* event)
{
    if (!event)
        return;
    if (event->GetIOType() == AsyncIOEvent_Data) {
        if (event->GetData() && event->GetLength() > 0) {
            {
                rzMutexLocker receive(m_receiveLock);
                AppendReceived(event->GetData(), event->GetLength());
            }
            WakeLinkThread();
        }
    } else if (event->GetIOType() == AsyncIOEvent_Reconnected) {
        // A packet made up here tells the catch-all handlers of the lost link, on the thread that
        // delivers the event. Handlers for single codes are not called, and pending requests keep
        // their deadlines.
        VornPacket linkReset;
        linkReset.Reset();
        linkReset.command = kLinkResetCommand;
        VornEvent lost(kLinkResetCommand, &linkReset, VornStatus_LinkLost);
        rzMutexLocker table(m_tableLock);
        DeliverToList(kCatchAll, lost);
    }
}

void AsyncVorn::AppendReceived(const uint8_t* bytes, uint32_t count)
{
    DataStore_base* buffer = m_receiveBuffer;
    if (!buffer)
        return;
    // Past the limit the whole backlog is dropped before the new chunk goes in.
    if (buffer->count > kBufferLimit)
        DataStoreOps::Clear(buffer);
    // Added in 64 bits, because in 32 bits 4294967290 + 10 would wrap to 4 and pass the check.
    const uint64_t wanted = uint64_t(buffer->count) + count + 1;
    if (wanted > UINT32_MAX || DataStoreOps::Grow(buffer, static_cast<uint32_t>(wanted)) != DS_OK)
        return; // out of memory: this chunk is lost, like bytes of a damaged frame
    // Moves the content to the front, so that the free space follows it in one piece and the copy
    // can start at the count.
    DataStoreOps::Linearize(buffer);
    std::memcpy(buffer->data + buffer->count, bytes, count);
    buffer->count += count;
    buffer->tail = buffer->count;
}

void AsyncVorn::QueuePacket(const VornPacket& packet)
{
    rzMutexLocker queue(m_queueLock);
    // A queue over its limit loses all older packets, while the new one is still added.
    if (m_packetQueue->count > kQueueLimit)
        DataStoreOps::Clear(m_packetQueue);
    DataStoreOps::Append(m_packetQueue, &packet);
}

void AsyncVorn::ParseFrames()
{
    rzMutexLocker receive(m_receiveLock);
    DataStore_base* buffer = m_receiveBuffer;
    if (!buffer || buffer->count == 0)
        return;
    DataStoreOps::Linearize(buffer);
    // Returns how many bytes are finished with; the start of an incomplete frame stays for the
    // next chunk. If 20 of 30 bytes are used, the head moves to 20 and 10 remain.
    const size_t used = ParseVornFrames(buffer->data, buffer->count, m_variant.load(),
                                        [this](const VornPacket& packet) { QueuePacket(packet); });
    // The buffer is linear: dropping bytes from the front only moves its head.
    if (used >= buffer->count) {
        DataStoreOps::Clear(buffer);
    } else {
        buffer->head = static_cast<uint32_t>(used);
        buffer->count -= static_cast<uint32_t>(used);
    }
}

void AsyncVorn::DeliverToList(int32_t id, VornEvent& event)
{
    if (event.command == VornPacket::kNoCommand)
        return;
    auto list = m_handlers.find(id);
    if (list == m_handlers.end())
        return;
    // A copy, so a callback may add or remove handlers of this list.
    const std::vector<RecordPtr> records = list->second;
    for (const RecordPtr& record : records) {
        // An earlier callback in this pass may have removed it.
        if (record->removed)
            continue;
        event.userData = record->userData;
        record->callback(&event);
        // The callback may have removed its own record already, so the mark is tested again.
        if (record->oneShot && !record->removed)
            RemoveRecord(record);
    }
}

void AsyncVorn::DispatchPackets()
{
    rzMutexLocker table(m_tableLock);
    VornPacket packet;
    for (;;) {
        {
            rzMutexLocker queue(m_queueLock);
            // The queue lock is held just for the pop, so callbacks run without it.
            if (DataStoreOps::PopFront(m_packetQueue, &packet) != DS_OK)
                break;
        }
        VornEvent event(packet.command, &packet, VornStatus_Ok);
        // Handlers for the packet's own code come first, then the catch-all ones.
        DeliverToList(packet.command, event);
        DeliverToList(kCatchAll, event);
    }
}

std::vector<AsyncVorn::RecordPtr> AsyncVorn::SnapshotAll()
{
    // Needed because callbacks may change the table during the walk; the shared pointers keep
    // removed records alive. The caller holds the table lock.
    std::vector<RecordPtr> all;
    for (const auto& list : m_handlers)
        all.insert(all.end(), list.second.begin(), list.second.end());
    return all;
}

void AsyncVorn::CheckTimeouts()
{
    rzMutexLocker table(m_tableLock);
    const int64_t now = NowMs();
    for (const RecordPtr& record : SnapshotAll()) {
        // A record is due only after its deadline has passed, not in the same millisecond.
        if (record->removed || record->deadline == 0 || record->deadline >= now)
            continue;
        ++record->attempts;
        VornEvent event(static_cast<uint16_t>(record->id), nullptr, VornStatus_TimedOut,
                        record->userData);
        if (record->request.command == VornPacket::kNoCommand) {
            record->callback(&event); // a waiter without request: TimedOut until removed
        } else if (record->attempts > kRetries) {
            record->callback(&event);
            if (record->oneShot && !record->removed)
                RemoveRecord(record);
        } else {
            event.status = VornStatus_Retrying;
            record->callback(&event);
            // The callback hears of the retry before the resend, so by removing its handler it can
            // cancel it.
            if (record->removed)
                continue;
            WritePacket(record->request);
            // Counted from the old deadline, not from now, so a late check does not shift the
            // schedule: with 2500 per attempt, 12500 is followed by 15000 even when checked at
            // 12530.
            record->deadline += m_timeoutMs.load() + record->extraTimeoutMs;
        }
    }
}

uint32_t AsyncVorn::GetBufferedByteCount()
{
    rzMutexLocker receive(m_receiveLock);
    return m_receiveBuffer ? m_receiveBuffer->count : 0;
}

uint32_t AsyncVorn::GetQueuedPacketCount()
{
    rzMutexLocker queue(m_queueLock);
    return m_packetQueue ? m_packetQueue->count : 0;
}

size_t AsyncVorn::GetHandlerCount(int32_t id)
{
    rzMutexLocker table(m_tableLock);
    auto list = m_handlers.find(id);
    // Lists that become empty are erased from the table, so a missing list simply counts as zero.
    return list == m_handlers.end() ? 0 : list->second.size();
}
