/*
 * Each event is copied under one mutex into a list, and a Data event's bytes also go onto one
 * running string; the lock is then released, waiters are woken and the optional callback runs. The
 * getters return copies made under the same mutex, and the waits test those two members each time
 * they are woken. Clear empties both, so later counts start again from zero.
 */
#include "tests/support/AsyncIOEventRecorder.h"

#include <chrono>

namespace fscv::test {

void AsyncIOEventRecorder::OnIOEvent(AsyncIOEvent* event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        RecordedIOEvent recorded{event->GetIOType(), {}};
        if (event->GetIOType() == AsyncIOEvent_Data && event->GetData()) {
            recorded.data.assign(event->GetData(), event->GetData() + event->GetLength());
            m_bytes.append(reinterpret_cast<const char*>(event->GetData()), event->GetLength());
        }
        m_events.push_back(std::move(recorded));
    }
    m_changed.notify_all();
    // Runs after the lock is released, so the callback may call Events or Count. A waiting thread
    // may already have resumed by the time it runs.
    if (onEvent)
        onEvent(event);
}

std::vector<RecordedIOEvent> AsyncIOEventRecorder::Events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

std::string AsyncIOEventRecorder::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

size_t AsyncIOEventRecorder::Count(AsyncIOEventType type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const auto& event : m_events)
        count += event.type == type;
    return count;
}

bool AsyncIOEventRecorder::WaitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

bool AsyncIOEventRecorder::WaitForCount(AsyncIOEventType type, size_t count, int timeoutMs) const
{
    // The predicate runs with m_mutex held, so it counts for itself: calling Count here would lock
    // the same mutex a second time.
    return WaitUntil(
        [&] {
            size_t seen = 0;
            for (const auto& event : m_events)
                seen += event.type == type;
            return seen >= count;
        },
        timeoutMs);
}

bool AsyncIOEventRecorder::WaitForBytes(size_t count, int timeoutMs) const
{
    return WaitUntil([&] { return m_bytes.size() >= count; }, timeoutMs);
}

void AsyncIOEventRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    m_bytes.clear();
}

const char* AsyncIOEventTypeName(AsyncIOEventType type)
{
    switch (type) {
    case AsyncIOEvent_Data:
        return "Data";
    case AsyncIOEvent_Error:
        return "Error";
    case AsyncIOEvent_Opened:
        return "Opened";
    case AsyncIOEvent_Closed:
        return "Closed";
    case AsyncIOEvent_Reconnected:
        return "Reconnected";
    }
    return "?";
}

} // namespace fscv::test
