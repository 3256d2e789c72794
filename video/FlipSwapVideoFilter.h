#pragma once
// FlipSwapVideoFilter: turns a bottom-up BGR frame into a top-down RGB one (and
// back: applying it twice restores the frame). Rows j and height - 1 - j trade
// places with the first and third byte of every pixel exchanged; the middle row
// of an odd height stays in place, swapped too.
//
// Thread safety: Filter holds the filter mutex (one frame at a time).

#include "video/VideoFilter.h"

#include <vector>

class FlipSwapVideoFilter : public VideoFilter
{
public:
    FlipSwapVideoFilter() = default;
    void Filter(uint8_t* frame, size_t length, uint16_t width, uint16_t height,
                void* userData) override;

private:
    std::vector<uint8_t> m_rowBuffer; // 3 x width bytes
};
