#pragma once
// AsyncIOListener: the receiver of an asynchronous connection's events.
//
// Thread safety: OnIOEvent is always called on the worker thread of the wrapper that
// delivers the event, with no lock of that wrapper held, so it may call Open, Close,
// Write, AddListener, RemoveListener or DeleteConnection on it. The event belongs to
// the wrapper and is valid only during the call (Clone it to keep it).

class AsyncIOEvent;

class AsyncIOListener
{
public:
    virtual ~AsyncIOListener() = default;
    virtual void OnIOEvent(AsyncIOEvent* event) = 0;
};
