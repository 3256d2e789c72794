#pragma once
// Explicit byte-order encoding of the numbers in the binary data files.
// Every field is assembled byte by byte, so the files read the same on any host
// and no field depends on struct layout or alignment.

#include <cstdint>
#include <cstring>

namespace fscv::files {

inline void PutU16LE(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void PutU64LE(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void PutI64LE(uint8_t* p, int64_t v)
{
    PutU64LE(p, uint64_t(v));
}
inline void PutF32LE(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32LE(p, bits);
}
inline void PutF64LE(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU64LE(p, bits);
}

inline uint16_t GetU16LE(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetU32LE(const uint8_t* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
inline uint64_t GetU64LE(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
inline int64_t GetI64LE(const uint8_t* p)
{
    return int64_t(GetU64LE(p));
}
inline float GetF32LE(const uint8_t* p)
{
    uint32_t bits = GetU32LE(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
inline double GetF64LE(const uint8_t* p)
{
    uint64_t bits = GetU64LE(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

inline void PutU16BE(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void PutU32BE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}
inline void PutU64BE(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (56 - 8 * i));
}
inline void PutI16BE(uint8_t* p, int16_t v)
{
    PutU16BE(p, uint16_t(v));
}
inline void PutI32BE(uint8_t* p, int32_t v)
{
    PutU32BE(p, uint32_t(v));
}
inline void PutF32BE(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32BE(p, bits);
}
inline void PutF64BE(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU64BE(p, bits);
}

inline uint16_t GetU16BE(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t GetU32BE(const uint8_t* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | p[i];
    return v;
}
inline uint64_t GetU64BE(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}
inline int16_t GetI16BE(const uint8_t* p)
{
    return int16_t(GetU16BE(p));
}
inline int32_t GetI32BE(const uint8_t* p)
{
    return int32_t(GetU32BE(p));
}
inline float GetF32BE(const uint8_t* p)
{
    uint32_t bits = GetU32BE(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
inline double GetF64BE(const uint8_t* p)
{
    uint64_t bits = GetU64BE(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Bulk float32 conversion for the sweep samples. On a little-endian host the
// file bytes already are the values; elsewhere each value is assembled.
inline void DecodeF32LEArray(const uint8_t* in, float* out, size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, in, count * 4);
#else
    for (size_t i = 0; i < count; ++i)
        out[i] = GetF32LE(in + 4 * i);
#endif
}
inline void EncodeF32LEArray(const float* in, uint8_t* out, size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, in, count * 4);
#else
    for (size_t i = 0; i < count; ++i)
        PutF32LE(out + 4 * i, in[i]);
#endif
}

} // namespace fscv::files
