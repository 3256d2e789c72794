#include "voltammetry/SweepFrame.h"

#include "core/VectorClones.h"
#include "link/protocol/VornPayloadCodec.h"

#include <cstring>

namespace SweepFrame {

void CopySampleArea(const uint8_t* frame, uint8_t* out)
{
    // A plain loop: the compiler turns it into a call of the library's copy, which is
    // faster for this size than the inline string move it would emit for memcpy.
    const uint8_t* samples = frame + kSamplesOffset;
    for (size_t i = 0; i < kSampleBytes; ++i)
        out[i] = samples[i];
}

const uint8_t kHeader[kHeaderSize] = {kStx, '0', '0', '0', 'B', '0', '7', 'D', '1', '5', '1', kEtx};

template <VectorPath Path>
FSCV_VECTOR_BODY uint8_t ComputeChecksumOn(const uint8_t* frame)
{
    uint8_t sum = 0; // only the low 8 bits count, so byte lanes may wrap
    for (size_t i = kCycleIdOffset; i < kSamplesOffset + kSampleBytes; ++i)
        sum = static_cast<uint8_t>(sum + frame[i]);
    return static_cast<uint8_t>(~sum);
}

FSCV_VECTOR_PATHS(uint8_t, ComputeChecksum, (const uint8_t* frame), (frame))

bool ReadChecksum(const uint8_t* frame, uint8_t& value)
{
    const int high = VornHexDigitValue(frame[kChecksumOffset]);
    const int low = VornHexDigitValue(frame[kChecksumOffset + 1]);
    if (high < 0 || low < 0)
        return false;
    value = static_cast<uint8_t>(high * 16 + low);
    return true;
}

} // namespace SweepFrame

namespace {

// Eight 16-bit words at a time, as int32 lanes (GCC and Clang vector extensions; the
// compiler maps them onto whatever vector unit the clone is built for).
typedef int32_t WordLanes __attribute__((vector_size(32)));
typedef uint16_t RawLanes __attribute__((vector_size(16)));

// Eight big-endian words from p.
#define FSCV_LOAD_WORDS(lanes, p)                                                                  \
    do {                                                                                           \
        RawLanes raw_;                                                                             \
        std::memcpy(&raw_, (p), sizeof raw_);                                                      \
        raw_ = static_cast<RawLanes>((raw_ >> 8) | (raw_ << 8));                                   \
        (lanes) = __builtin_convertvector(raw_, WordLanes);                                        \
    } while (0)

// Lanes where the step from the later word `next` back to the earlier word `w` crosses
// between the top quarter and the bottom quarter of the 16-bit range.
#define FSCV_CROSSINGS(w, next)                                                                    \
    ((((next) >= 0xC000) & ((w) < 0x4000)) | (((w) >= 0xC000) & ((next) < 0x4000)))

inline int32_t WordAt(const uint8_t* samples, int j)
{
    return samples[2 * j] * 256 + samples[2 * j + 1];
}

} // namespace

template <VectorPath Path>
FSCV_VECTOR_BODY int DecodeSweepSamplesOn(const uint8_t* samples, int32_t* codes)
{
    using namespace SweepFrame;

    // Top two bits of the reference word's 18-bit two's-complement code.
    static const int32_t kSeed[4] = {0, 65536, -131072, -65536};
    int32_t offset = kSeed[samples[kSampleBytes - 1] & 3];

    // Skip the padding from word 998 down, four words at a time while it lasts.
    int m = static_cast<int>(kWordCount) - 2;
    static const uint64_t kPaddingWords = 0x3030303030303030ull;
    while (m >= 3) {
        uint64_t four;
        std::memcpy(&four, samples + 2 * (m - 3), sizeof four);
        if (four != kPaddingWords)
            break;
        m -= 4;
    }
    while (m >= 0 && samples[2 * m] == kPaddingByte && samples[2 * m + 1] == kPaddingByte)
        --m;
    if (m < 0) {
        std::memset(codes, 0, kWordCount * sizeof(int32_t));
        return -1;
    }

    // The words carry the low 16 bits of each code. Walking back from the reference
    // word m, a step between the top quarter (0xC000 and above) and the bottom quarter
    // (below 0x4000) is a crossing into the neighbouring 64K block: +65536 when the
    // later word is high and the earlier low, -65536 the other way round.
    auto walk = [&](int j, int32_t next) {
        const int32_t w = WordAt(samples, j);
        if (next >= 0xC000 && w < 0x4000)
            offset += 65536;
        else if (w >= 0xC000 && next < 0x4000)
            offset -= 65536;
        codes[j] = w + offset;
        return w;
    };

    // Words above the last whole block of 16 one by one; then blocks of 16 from the top
    // down. A block without a crossing (nearly all of them) takes one offset as a whole;
    // a block with one is walked word by word.
    constexpr int kBlock = 16;
    const int whole = (m / kBlock) * kBlock;
    int32_t next = WordAt(samples, m);
    for (int j = m - 1; j >= whole; --j)
        next = walk(j, next);
    for (int base = whole - kBlock; base >= 0; base -= kBlock) {
        const uint8_t* p = samples + 2 * base;
        WordLanes w0, w1, n0, n1;
        FSCV_LOAD_WORDS(w0, p);
        FSCV_LOAD_WORDS(w1, p + 16);
        FSCV_LOAD_WORDS(n0, p + 2);
        FSCV_LOAD_WORDS(n1, p + 18);
        const WordLanes crossings = FSCV_CROSSINGS(w0, n0) | FSCV_CROSSINGS(w1, n1);
        uint64_t any[4];
        std::memcpy(any, &crossings, sizeof any);
        if ((any[0] | any[1] | any[2] | any[3]) == 0) {
            w0 += offset;
            w1 += offset;
            std::memcpy(codes + base, &w0, sizeof w0);
            std::memcpy(codes + base + 8, &w1, sizeof w1);
            continue;
        }
        next = WordAt(samples, base + kBlock);
        for (int j = base + kBlock - 1; j >= base; --j)
            next = walk(j, next);
    }
    std::memset(codes + m, 0, (kWordCount - m) * sizeof(int32_t));
    return m;
}

FSCV_VECTOR_PATHS(int, DecodeSweepSamples, (const uint8_t* samples, int32_t* codes),
                  (samples, codes))

#undef FSCV_LOAD_WORDS
#undef FSCV_CROSSINGS

// As many codes as one register of the path holds in doubles.
template <int Width>
struct CodeLanes;
template <>
struct CodeLanes<2>
{
    typedef int32_t Codes __attribute__((vector_size(8)));
    typedef double Values __attribute__((vector_size(16)));
    typedef float Currents __attribute__((vector_size(8)));
};
template <>
struct CodeLanes<4>
{
    typedef int32_t Codes __attribute__((vector_size(16)));
    typedef double Values __attribute__((vector_size(32)));
    typedef float Currents __attribute__((vector_size(16)));
};
template <>
struct CodeLanes<8>
{
    typedef int32_t Codes __attribute__((vector_size(32)));
    typedef double Values __attribute__((vector_size(64)));
    typedef float Currents __attribute__((vector_size(32)));
};

// The product is rounded before the zero is added, whatever the build's contraction
// setting: a fused multiply-add rounds once, and a path built with one would give
// other currents than the others. The empty statement makes the compiler hold the
// rounded product in a register.
template <typename Value>
FSCV_LANE_INLINE void RoundHere(Value& product)
{
    asm("" : "+x"(product));
}

template <VectorPath Path>
FSCV_VECTOR_BODY void ConvertSweepCodesOn(const int32_t* codes, int count, double stepPerGain,
                                          double zeroPerGain, float* currents)
{
#if defined(__clang__)
    // Clang checks the register of the empty statement before the path's clone takes
    // this body in: pairs, which every path holds in one register.
    constexpr int width = 2;
#else
    constexpr int width = Path == VectorPath::Avx512 ? 8 : Path == VectorPath::Avx2 ? 4 : 2;
#endif
    using Lanes = CodeLanes<width>;
    int k = 0;
    for (; k + width <= count; k += width) {
        typename Lanes::Codes code;
        std::memcpy(&code, codes + k, sizeof code);
        typename Lanes::Values product =
            (__builtin_convertvector(code, typename Lanes::Values) + 0.5) * stepPerGain;
        RoundHere(product);
        const typename Lanes::Currents current =
            __builtin_convertvector(product + zeroPerGain, typename Lanes::Currents);
        std::memcpy(currents + k, &current, sizeof current);
    }
    for (; k < count; ++k) {
        double product = (codes[k] + 0.5) * stepPerGain;
        RoundHere(product);
        currents[k] = static_cast<float>(product + zeroPerGain);
    }
    for (k = count < 0 ? 0 : count; k < static_cast<int>(SweepFrame::kWordCount); ++k)
        currents[k] = 0.0f;
}

FSCV_VECTOR_PATHS(void, ConvertSweepCodes,
                  (const int32_t* codes, int count, double stepPerGain, double zeroPerGain,
                   float* currents),
                  (codes, count, stepPerGain, zeroPerGain, currents))
