/*
 * Reads the time from the system's steady clock or from an installed source, and turns a deadline
 * into a blocking time in whole milliseconds.
 */
#include "core/SteadyClock.h"

#include <algorithm>
#include <cstdint>
#include <limits>

SteadyClock::TimePoint SteadyClock::Now() const
{
    {
        // The source runs with the mutex held, so it must not call back into this clock:
        // std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_source)
            return m_source();
    }
    return std::chrono::steady_clock::now();
}

void SteadyClock::SetSource(Source source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = std::move(source);
}

bool SteadyClock::HasTestSource() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_source);
}

int SteadyClock::RealWaitMs(TimePoint deadline) const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now()).count();
    if (left <= 0)
        return 0;
    // A wait past the int range, about 24.8 days, is cut to the largest int.
    const int64_t capped = std::min<int64_t>(left, std::numeric_limits<int>::max());
    return HasTestSource() ? std::min<int>(static_cast<int>(capped), kTestSourceWaitMs)
                           : static_cast<int>(capped);
}
