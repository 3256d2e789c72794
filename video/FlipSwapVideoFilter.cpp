/*
 * Mirrors a packed 3-byte-per-pixel frame in place, working through row pairs from the outer edges
 * inward, with a mutex-guarded member buffer holding one row at a time.
 */
#include "video/FlipSwapVideoFilter.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies one row of pixels with their first and third bytes exchanged.
void CopySwapped(uint8_t* target, const uint8_t* source, size_t pixels)
{
    for (size_t p = 0; p < pixels; ++p, target += 3, source += 3) {
        const uint8_t first = source[0];
        target[0] = source[2];
        target[1] = source[1];
        target[2] = first;
    }
}

} // namespace

void FlipSwapVideoFilter::Filter(uint8_t* frame, size_t length, uint16_t width, uint16_t height,
                                 void* /*userData*/)
{
    if (frame == nullptr || length == 0)
        return;
    std::lock_guard<std::mutex> lock(m_filterMutex);
    // At width 2, height 4 and length 20, a row is 6 bytes, so 3 rows are flipped and the last 2
    // bytes stay untouched.
    const size_t row = size_t(width) * 3u;
    // Never touch bytes beyond the frame, whatever the caller claims.
    const size_t rows = std::min<size_t>(height, row == 0 ? 0 : length / row);
    if (m_rowBuffer.size() != row)
        m_rowBuffer.assign(row, 0);
    for (size_t j = 0; j < rows / 2; ++j) {
        uint8_t* top = frame + j * row;
        uint8_t* bottom = frame + (rows - 1 - j) * row;
        // Saved first, because the next call overwrites the top row that the bottom one is built
        // from.
        std::memcpy(m_rowBuffer.data(), top, row);
        CopySwapped(top, bottom, width);
        CopySwapped(bottom, m_rowBuffer.data(), width);
    }
    if (rows % 2 == 1) {
        // With 5 rows the loop pairs 0 with 4 and 1 with 3, leaving row 2.
        uint8_t* middle = frame + (rows / 2) * row;
        std::memcpy(m_rowBuffer.data(), middle, row);
        CopySwapped(middle, m_rowBuffer.data(), width);
    }
}
