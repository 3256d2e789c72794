#pragma once

// Layout of the instrument's binary sweep frame (2016 bytes) and the decoding
// of its sample words into signed 18-bit ADC codes.
//
//   offset  size  content
//   0       12    header: STX "000B07D151" ETX (itself a command packet of id
//                 0x000B announcing 0x07D1 = 2001 binary bytes)
//   12      1     cycle id, counts up by one per sweep modulo 256
//   13      2000  1000 big-endian 16-bit words: the samples, the last of them
//                 the reference word, then "00" padding words up to word 998;
//                 the two low bits of byte 2012 (word 999) are the top bits of
//                 the reference word's 18-bit code
//   2013    2     checksum, two uppercase hex characters
//   2015    1     ETX

#include <cstddef>
#include <cstdint>

namespace SweepFrame {

constexpr size_t kFrameSize = 2016;
constexpr size_t kHeaderSize = 12;
constexpr size_t kCycleIdOffset = 12;
constexpr size_t kSamplesOffset = 13;
constexpr size_t kSampleBytes = 2000;
constexpr size_t kWordCount = 1000;
constexpr size_t kChecksumOffset = 2013;
constexpr size_t kTrailerOffset = 2015;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kPaddingByte = 0x30; // a padding word is ASCII "00"

extern const uint8_t kHeader[kHeaderSize];

// The checksum of a frame as the host computes it: the ones' complement of
// the 8-bit sum of the cycle id and the 2000 sample bytes, the rule of the
// command packets applied to the frame's binary payload.
uint8_t ComputeChecksum(const uint8_t* frame);

// Copies the 2000 bytes of the sample area.
void CopySampleArea(const uint8_t* frame, uint8_t* out);

// Reads the two trailer checksum characters; false when they are not
// uppercase hex digits.
bool ReadChecksum(const uint8_t* frame, uint8_t& value);

} // namespace SweepFrame

// Decodes the 2000-byte sample area into codes. Returns the index m of the
// reference word and writes codes 0 .. m-1; the entries m .. 999 (reference
// word, padding, word 999) are set to 0. Returns -1 when words 0 .. 998 are
// all padding; then every code is set to 0.
int DecodeSweepSamples(const uint8_t* samples, int32_t* codes);

// currents[k] = (codes[k] + 0.5) * stepPerGain + zeroPerGain as float for k < count,
// 0 for count <= k < 1000: DataConverter::ToValue over a sweep.
void ConvertSweepCodes(const int32_t* codes, int count, double stepPerGain, double zeroPerGain,
                       float* currents);
