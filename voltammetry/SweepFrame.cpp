#include "voltammetry/SweepFrame.h"

#include <cstring>

namespace SweepFrame
{

const uint8_t kHeader[kHeaderSize] = {kStx, '0', '0', '0', 'B', '0', '7', 'D', '1', '5', '1', kEtx};

uint8_t ComputeChecksum(const uint8_t* frame)
{
    unsigned sum = 0;
    for (size_t i = kCycleIdOffset; i < kSamplesOffset + kSampleBytes; ++i)
        sum += frame[i];
    return static_cast<uint8_t>(~sum);
}

namespace
{

int HexDigitValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ReadChecksum(const uint8_t* frame, uint8_t& value)
{
    const int high = HexDigitValue(frame[kChecksumOffset]);
    const int low = HexDigitValue(frame[kChecksumOffset + 1]);
    if (high < 0 || low < 0)
        return false;
    value = static_cast<uint8_t>(high * 16 + low);
    return true;
}

} // namespace SweepFrame

bool CheckSweepFrameHeader(const uint8_t* frame)
{
    return std::memcmp(frame, SweepFrame::kHeader, SweepFrame::kHeaderSize) == 0 &&
           frame[SweepFrame::kTrailerOffset] == SweepFrame::kEtx;
}

int DecodeSweepSamples(const uint8_t* samples, int32_t* codes)
{
    using namespace SweepFrame;

    // Top two bits of the reference word's 18-bit two's-complement code.
    static const int32_t kSeed[4] = {0, 65536, -131072, -65536};
    int32_t offset = kSeed[samples[kSampleBytes - 1] & 3];

    int m = static_cast<int>(kWordCount) - 2;
    while (m >= 0 && samples[2 * m] == kPaddingByte && samples[2 * m + 1] == kPaddingByte)
        --m;
    if (m < 0) {
        std::memset(codes, 0, kWordCount * sizeof(int32_t));
        return -1;
    }

    // Walk back from the reference word: the words carry the low 16 bits, and
    // a step between the top quarter and the bottom quarter of the 16-bit
    // range is a crossing into the neighbouring 64K block.
    int32_t prev = samples[2 * m] * 256 + samples[2 * m + 1];
    for (int j = m - 1; j >= 0; --j) {
        const int32_t w = samples[2 * j] * 256 + samples[2 * j + 1];
        if (prev >= 0xC000 && w < 0x4000)
            offset += 65536;
        else if (w >= 0xC000 && prev < 0x4000)
            offset -= 65536;
        codes[j] = w + offset;
        prev = w;
    }
    std::memset(codes + m, 0, (kWordCount - m) * sizeof(int32_t));
    return m;
}
