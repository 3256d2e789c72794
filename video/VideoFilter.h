#pragma once
// VideoFilter: an in-place filter over one frame of 24-bit pixels.
// VideoFilterController: the ordered list of filters every captured frame
// passes through.
//
// Thread safety: ApplyFilters runs on the capture thread and holds the list
// mutex for the whole frame; AddVideoFilter / RemoveVideoFilter / ClearVideoFilters take the
// same mutex, so the list may be changed from any thread while frames arrive
// (the change waits for the frame in flight). A filter's setters and its
// Filter hold the filter's own mutex. Lock order: list mutex, then a filter's
// mutex, then (inside a recording) the block store's mutex.

#include "core/DataStores.h"
#include "core/rzMutex.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

// One entry of the video frame-filter chain.
struct video_filter_user_data_t
{
    void* filter;
    void* userData;
};

FSCV_DECLARE_STORE(VideoFilterUserDataStore, video_filter_user_data_t,
                   "VideoFilterUserDataStore_base", "video_filter_user_data_t")

class VideoFilter
{
public:
    VideoFilter() = default;
    virtual ~VideoFilter() = default;
    VideoFilter(const VideoFilter&) = delete;
    VideoFilter& operator=(const VideoFilter&) = delete;

    // frame: length bytes = width x height x 3 (checked by the controller).
    virtual void Filter(uint8_t* frame, size_t length, uint16_t width, uint16_t height,
                        void* userData) = 0;

protected:
    std::mutex m_filterMutex; // not recursive: never re-entered by one thread
};

class VideoFilterController
{
public:
    VideoFilterController() = default;
    virtual ~VideoFilterController() = default;
    VideoFilterController(const VideoFilterController&) = delete;
    VideoFilterController& operator=(const VideoFilterController&) = delete;

    // Appends a filter (not owned); the same filter may appear more than once.
    void AddVideoFilter(VideoFilter* filter, void* userData = nullptr);
    // Removes every entry of the filter; the number removed.
    int RemoveVideoFilter(VideoFilter* filter);
    void ClearVideoFilters();
    uint32_t GetFilterCount();
    VideoFilter* GetFilter(uint32_t index);

    // Runs the list on one frame; a frame whose length is not width x height x 3
    // reaches no filter. Result: the number of filter calls made.
    int ApplyFilters(uint8_t* frame, size_t length, int width, int height);

    rzMutex& GetFilterListMutex() { return m_filterListMutex; }

protected:
    VideoFilterUserDataStore m_filters;
    rzMutex m_filterListMutex;
};
