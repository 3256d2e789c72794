#pragma once
// An AsyncIOListener for tests: records every event it receives (kind and a copy of the
// bytes) and lets the test thread wait for what it expects, with a time-out.

#include "link/connections/AsyncIOEvent.h"
#include "link/connections/AsyncIOListener.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fscv::test {

struct RecordedIOEvent
{
    AsyncIOEventType type;
    std::vector<uint8_t> data; // Data events only
};

class AsyncIOEventRecorder : public AsyncIOListener
{
public:
    void OnIOEvent(AsyncIOEvent* event) override;

    std::vector<RecordedIOEvent> Events() const;
    // Every byte of every Data event, in order.
    std::string ReceivedBytes() const;
    size_t Count(AsyncIOEventType type) const;
    // Waits until `count` events of the type came (true) or timeoutMs passed (false).
    bool WaitForCount(AsyncIOEventType type, size_t count, int timeoutMs = 10000) const;
    // Waits until the received bytes are at least `count` long.
    bool WaitForBytes(size_t count, int timeoutMs = 10000) const;
    void Clear();

    // Called on the worker thread after each event is recorded (optional).
    std::function<void(AsyncIOEvent*)> onEvent;

private:
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<RecordedIOEvent> m_events;
    std::string m_bytes;
};

const char* AsyncIOEventTypeName(AsyncIOEventType type);

} // namespace fscv::test
