#include "app/mainwindow/LatestTimeRelay.h"

#include <wx/event.h>

#include <utility>

LatestTimeRelay::LatestTimeRelay(wxEvtHandler& target, Consumer consumer)
    : m_Target(target),
      m_Consumer(std::move(consumer))
{}

void LatestTimeRelay::Post(const rzHighTime& time)
{
    {
        std::lock_guard<std::mutex> lock(m_LatestLock);
        m_Latest = time;
    }
    if (!m_Pending.exchange(true))
        m_Target.CallAfter([this] { Deliver(); });
}

void LatestTimeRelay::Deliver()
{
    // Cleared first: a time posted from here on queues a new call.
    m_Pending.store(false);
    rzHighTime time;
    {
        std::lock_guard<std::mutex> lock(m_LatestLock);
        time = m_Latest;
    }
    if (m_Consumer)
        m_Consumer(time);
}
