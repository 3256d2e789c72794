/*
 * Turns a camera sample into a frame in a reused buffer, expanding RGB565 through lookup tables
 * and copying anything else unchanged.
 */
#include "video/VideoSampleConverter.h"

#include <cstring>
#include <memory>

const VideoSampleConverter::Rgb565Tables& VideoSampleConverter::Tables()
{
    static const std::unique_ptr<Rgb565Tables> tables = [] {
        auto built = std::make_unique<Rgb565Tables>();
        // The low bits stay zero rather than being filled: white, 0xFFFF, becomes blue 248, green
        // 252, red 248.
        for (uint32_t i = 0; i < 65536; ++i) {
            built->blue[i] = uint8_t((i << 3) & 0xFF);
            built->green[i] = uint8_t((i >> 3) & 0xFC);
            built->red[i] = uint8_t((i >> 8) & 0xF8);
        }
        return built;
    }();
    return *tables;
}

uint8_t* VideoSampleConverter::Convert(const uint8_t* sample, size_t length, int width, int height)
{
    if (sample == nullptr || length == 0)
        return nullptr;
    // The format is recognised by length alone: at 320x240, 153600 bytes count as RGB565 and
    // expand to 230400.
    m_rgb565 = width > 0 && height > 0 && length == size_t(width) * size_t(height) * 2u;
    const size_t outputLength = m_rgb565 ? length / 2u * 3u : length;
    // The buffer may be longer than the frame, so m_frameLength holds the valid size.
    if (m_frame.size() < outputLength)
        m_frame.resize(outputLength);
    m_frameLength = outputLength;
    if (!m_rgb565) {
        std::memcpy(m_frame.data(), sample, length);
        return m_frame.data();
    }
    const Rgb565Tables& tables = Tables();
    uint8_t* out = m_frame.data();
    for (size_t i = 0; i + 1 < length; i += 2, out += 3) {
        const uint16_t pixel = uint16_t(sample[i] | (sample[i + 1] << 8));
        out[0] = tables.blue[pixel];
        out[1] = tables.green[pixel];
        out[2] = tables.red[pixel];
    }
    return m_frame.data();
}
