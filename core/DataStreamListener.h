#pragma once
// The interface of a data-stream listener.
//
// Thread safety: OnDataStreamEvent runs on the producer's thread (for the
// instrument's sweeps the connection's worker thread) with the stream's lock
// held. A listener may add or remove listeners of the same stream from inside
// the call (the lock is recursive); it must not wait for another thread that
// needs this stream's lock, and it must not take a lock that a thread holding
// this stream's lock could be waiting for in the other order. The program's
// order is: connection listener list, data-stream lock, the main window's
// sweep-data lock; never take a stream lock while holding the sweep-data lock.
// Windows are never touched from here: post to the GUI thread instead.

class DataStreamEvent;

class DataStreamListener
{
public:
    virtual ~DataStreamListener() = default;
    virtual void OnDataStreamEvent(DataStreamEvent* event) = 0;
};
