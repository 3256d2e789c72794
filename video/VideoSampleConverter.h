#pragma once
// VideoSampleConverter: turns one camera sample into the 24-bit frame the
// filter list takes. RGB565 samples (width x height x 2 bytes) are expanded
// through three 65536-entry tables to blue, green, red bytes; any other sample
// is copied as it is. The frame buffer grows to the largest frame and is never
// shrunk, so steady capture allocates nothing per frame.
//
// Thread safety: one converter per streaming thread; the tables are built once
// per process, thread-safely, and only read afterwards.

#include <cstddef>
#include <cstdint>
#include <vector>

class VideoSampleConverter
{
public:
    struct Rgb565Tables
    {
        uint8_t blue[65536];
        uint8_t green[65536];
        uint8_t red[65536];
    };
    static const Rgb565Tables& Tables();

    // The frame made from the sample; its length is FrameLength().
    // Null for an empty sample.
    uint8_t* Convert(const uint8_t* sample, size_t length, int width, int height);

    uint8_t* Frame() { return m_frame.data(); }
    size_t FrameLength() const { return m_frameLength; }
    size_t Capacity() const { return m_frame.size(); }
    // True when the last sample was RGB565.
    bool WasRgb565() const { return m_rgb565; }

private:
    std::vector<uint8_t> m_frame;
    size_t m_frameLength = 0;
    bool m_rgb565 = false;
};
