/*
 * Post stores the newest time and queues Deliver if none is pending; Deliver copies it out, so the
 * consumer runs without the lock.
 */
#include "app/mainwindow/LatestTimeRelay.h"

#include <utility>

LatestTimeRelay::LatestTimeRelay(Poster poster, Consumer consumer)
    : m_Poster(std::move(poster)),
      m_Consumer(std::move(consumer))
{}

void LatestTimeRelay::Post(const rzHighTime& time)
{
    {
        std::lock_guard<std::mutex> lock(m_LatestLock);
        m_Latest = time;
    }
    // The time is stored first, so a call still pending will read it.
    if (!m_Pending.exchange(true))
        m_Poster([this] { Deliver(); });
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
