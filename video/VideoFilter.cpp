/*
 * Keeps an ordered list of filters, each with its user data pointer, and runs it in place over a
 * frame, so a filter sees the output of those before it. Each access to the list takes
 * m_filterListMutex, and ApplyFilters holds it throughout; once RemoveVideoFilter returns on
 * another thread, no frame is still inside that filter.
 */
#include "video/VideoFilter.h"

void VideoFilterController::AddVideoFilter(VideoFilter* filter, void* userData)
{
    if (filter == nullptr)
        return;
    rzMutexLocker lock(m_filterListMutex);
    m_filters.Append(video_filter_user_data_t{filter, userData});
}

int VideoFilterController::RemoveVideoFilter(VideoFilter* filter)
{
    rzMutexLocker lock(m_filterListMutex);
    int removed = 0;
    // Going backwards, a removal shifts only entries already visited, so adjacent duplicates are
    // not skipped.
    for (uint32_t i = m_filters.GetCount(); i-- > 0;) {
        if (m_filters.Get(i).filter == filter) {
            m_filters.RemoveAt(i);
            ++removed;
        }
    }
    return removed;
}

void VideoFilterController::ClearVideoFilters()
{
    rzMutexLocker lock(m_filterListMutex);
    m_filters.Clear();
}

uint32_t VideoFilterController::GetFilterCount()
{
    rzMutexLocker lock(m_filterListMutex);
    return m_filters.GetCount();
}

VideoFilter* VideoFilterController::GetFilter(uint32_t index)
{
    rzMutexLocker lock(m_filterListMutex);
    return static_cast<VideoFilter*>(m_filters.Get(index).filter);
}

int VideoFilterController::ApplyFilters(uint8_t* frame, size_t length, int width, int height)
{
    // The upper bound exists because Filter takes 16-bit dimensions; a larger value would be cut
    // by the casts below.
    if (frame == nullptr || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    if (length != size_t(width) * size_t(height) * 3u)
        return 0;
    rzMutexLocker lock(m_filterListMutex);
    int calls = 0;
    // The count is read again after every call: a filter may change the list.
    for (uint32_t i = 0; i < m_filters.GetCount(); ++i) {
        const video_filter_user_data_t entry = m_filters.Get(i);
        auto* filter = static_cast<VideoFilter*>(entry.filter);
        if (filter == nullptr)
            continue;
        filter->Filter(frame, length, uint16_t(width), uint16_t(height), entry.userData);
        ++calls;
    }
    return calls;
}
