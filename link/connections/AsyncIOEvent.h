#pragma once
// AsyncIOEvent: what an asynchronous connection hands to its listeners: received bytes,
// an error of the inner connection, or an open, close or reconnect notice.
//
// Its wx event type is the null type: it never travels through the wx event system,
// it is only passed to AsyncIOListener::OnIOEvent by direct call on the worker thread.
// The wrapper reuses one event object for every delivery; a listener that needs the
// event after OnIOEvent returns keeps a Clone.

#include <wx/event.h>

#include <cstdint>

enum AsyncIOEventType : int32_t
{
    AsyncIOEvent_Data = 0,        // bytes were read from the inner connection
    AsyncIOEvent_Error = 1,       // the inner connection's error flag was found set
    AsyncIOEvent_Opened = 2,      // the inner connection's IsOpen changed to true
    AsyncIOEvent_Closed = 3,      // the inner connection's IsOpen changed to false
    AsyncIOEvent_Reconnected = 4, // the worker called the inner connection's Reconnect
};

class AsyncIOEvent : public wxEvent
{
public:
    // The event kinds by their short names: AsyncIOEvent::Data, AsyncIOEvent::Error ...
    static constexpr AsyncIOEventType Data = AsyncIOEvent_Data;
    static constexpr AsyncIOEventType Error = AsyncIOEvent_Error;
    static constexpr AsyncIOEventType Opened = AsyncIOEvent_Opened;
    static constexpr AsyncIOEventType Closed = AsyncIOEvent_Closed;
    static constexpr AsyncIOEventType Reconnected = AsyncIOEvent_Reconnected;

    AsyncIOEvent();
    // An event over `length` bytes at `data`; with ownsData it frees them (delete[]).
    AsyncIOEvent(uint8_t* data, uint32_t length, AsyncIOEventType type, bool ownsData);
    ~AsyncIOEvent() override;
    AsyncIOEvent& operator=(const AsyncIOEvent&) = delete;

    // A heap copy owning a private copy of the `length` data bytes (no NUL added).
    wxEvent* Clone() const override;

    // Received bytes of a Data event. In the wrapper's own event a NUL byte follows them.
    uint8_t* GetData() const { return m_data; }
    // Bytes received; 0 for Reconnected; not meaningful for Opened, Closed and Error.
    uint32_t GetLength() const { return m_length; }
    AsyncIOEventType GetIOType() const { return m_ioType; }
    bool OwnsData() const { return m_ownsData; }

    void SetData(uint8_t* data, bool ownsData);
    void SetLength(uint32_t length) { m_length = length; }
    void SetIOType(AsyncIOEventType type) { m_ioType = type; }

private:
    AsyncIOEvent(const AsyncIOEvent& other); // deep copy, for Clone

    uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    AsyncIOEventType m_ioType = AsyncIOEvent_Data;
    bool m_ownsData = false;
};
