#pragma once
// The event a data stream delivers to its listeners.
//
// A producer fills one event and calls DataStream::Notify; a stream also sends
// events of its own (name, rate, configured, destroyed) with context and source
// set to the stream and stamped = 1.

#include "core/rzHighTime.h"

#include <cstdint>

enum DataStreamEventType : int32_t
{
    DSE_DATA = 0, // a data record from the producer
    DSE_NAME_CHANGED = 1,
    DSE_RATE_CHANGED = 2,
    DSE_CONFIGURED = 3,
    DSE_DESTROYED = 5, // the stream is going: drop every reference to it
};

class DataStreamEvent
{
public:
    explicit DataStreamEvent(const rzHighTime& eventTime = rzHighTime()) : time(eventTime) {}

    // 0 asks DataStream::Notify to stamp the event with its pacer's time (when
    // pacing is on); non-zero means the time is already set.
    int32_t stamped = 0;
    rzHighTime time;
    void* data = nullptr;    // the producer's payload
    void* context = nullptr; // the stream in its own events
    int32_t index = -1;      // -1 when unused; a sweep's cycle id
    void* source = nullptr;  // who sent it: the stream, or the producer
    int32_t type = DSE_DATA; // a DataStreamEventType
};
