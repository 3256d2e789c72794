/*
 * Manages who frees the bytes an event points at: the event borrows them or, when told to own
 * them, releases them with delete[]. A clone gets bytes of its own.
 */
#include "link/connections/AsyncIOEvent.h"

#include <cstring>

AsyncIOEvent::AsyncIOEvent() : wxEvent(0, wxEVT_NULL) {}

AsyncIOEvent::AsyncIOEvent(uint8_t* data, uint32_t length, AsyncIOEventType type, bool ownsData)
    : wxEvent(0, wxEVT_NULL),
      m_data(data),
      m_length(length),
      m_ioType(type),
      m_ownsData(ownsData)
{}

AsyncIOEvent::AsyncIOEvent(const AsyncIOEvent& other)
    : wxEvent(other),
      m_length(other.m_length),
      m_ioType(other.m_ioType),
      m_ownsData(true)
{
    m_data = new uint8_t[other.m_length > 0 ? other.m_length : 1];
    if (other.m_length > 0 && other.m_data)
        std::memcpy(m_data, other.m_data, other.m_length);
}

AsyncIOEvent::~AsyncIOEvent()
{
    if (m_ownsData)
        delete[] m_data;
}

wxEvent* AsyncIOEvent::Clone() const
{
    return new AsyncIOEvent(*this);
}

void AsyncIOEvent::SetData(uint8_t* data, bool ownsData)
{
    // Passing the pointer already held changes only the ownership flag; freeing it here would
    // leave m_data dangling.
    if (m_ownsData && m_data != data)
        delete[] m_data;
    m_data = data;
    m_ownsData = ownsData;
}
