#pragma once
// How a VornPacket travels over a byte connection: the two frame variants of the Vorn
// family, the binary data packet, the frame writer and the parser that cuts packets out
// of the received bytes and resynchronises after damage.
//
// Generic frame  STX, code (4 hex), payload (n), checksum (2 hex), ETX       n + 8 bytes
// Sensor frame   STX, code (2 hex), n (2 hex), payload (n), checksum, ETX    n + 8 bytes
// The checksum covers the four header characters and the payload as they stand in the
// frame. The binary data packet (Generic, code 000B) is
//   STX, "000B", L (4 hex), 2 characters, ETX, L raw bytes, checksum of the raw bytes
//   (2 hex), one closing byte.
//
// Thread safety: everything here is a pure function of its arguments.

#include "link/protocol/VornPacket.h"

#include <cstddef>
#include <cstdint>
#include <functional>

enum VornProtocolVariant : uint8_t
{
    VornProtocol_Generic = 0,
    VornProtocol_Sensor = 1,
};

namespace VornFrame {
constexpr uint8_t kSTX = 0x02;
constexpr uint8_t kETX = 0x03;
constexpr uint16_t kBinaryCommand = 11;
// Frame characters around the payload.
constexpr size_t kOverhead = 8;
// The most payload characters the writer puts in one frame (2047 frame characters).
constexpr size_t kMaxWrittenPayload = 2039;
constexpr size_t kMaxFrameSize = kMaxWrittenPayload + kOverhead;
// Sensor header fields have two digits.
constexpr size_t kMaxSensorPayload = 255;
constexpr uint16_t kMaxSensorCommand = 0xFF;
// A received text payload must be shorter than this.
constexpr size_t kMaxReceivedPayload = 1024;
// A binary data packet must carry fewer raw bytes than this.
constexpr size_t kMaxBinaryBytes = 2048;
// A frame whose ETX lies further than this past its STX is abandoned.
constexpr size_t kMaxFrameSpan = 2048;
// Binary packet layout: raw bytes start after the ETX at offset 11; two checksum digits
// and one closing byte follow them.
constexpr size_t kBinaryHeaderSize = 12;
constexpr size_t kBinaryTrailerSize = 3;
} // namespace VornFrame

// The ones' complement of the 8-bit sum of `count` bytes.
uint8_t VornChecksum(const uint8_t* bytes, uint16_t count);

// The value of `count` uppercase hex digits, most significant first. With `valid`, it
// tells whether every character was a digit "0"-"9" or "A"-"F" (the value of a bad
// character is then meaningless).
unsigned ParseHexDigits(const char* text, size_t count, bool* valid = nullptr);

// Writes the frame of `packet` in the variant into `buffer` and returns its size
// (payload length + 8), or 0 when the packet does not fit the variant's frame: a
// payload over 2039 characters, for Sensor a payload over 255 characters or a code
// over 0xFF, a payload holding STX or ETX, or a room below the frame size. The checksum
// is computed from the frame's own characters.
size_t FormatVornFrame(const VornPacket& packet, VornProtocolVariant variant, uint8_t* buffer,
                       size_t room);

// Writes a binary data packet of `count` raw bytes (fewer than 2048) into `buffer`;
// returns its size (count + 15), or 0 when it does not fit.
size_t FormatVornBinaryFrame(const uint8_t* raw, size_t count, uint8_t* buffer, size_t room);

// Receives each good packet the parser cuts out.
using VornPacketSink = std::function<void(const VornPacket&)>;

// Scans `count` received bytes for frames of the variant, hands each good packet to
// `sink` in order, and returns how many bytes from the front are used up: everything
// but an unfinished frame, which stays from its STX so that the next scan, with more
// bytes behind it, parses it whole. Damaged frames (bad checksum, bad header digits,
// an ETX too early, a payload of 1024 or more characters, a binary length of 2048 or
// more, no ETX within 2048 bytes of the STX) are dropped silently; an STX anywhere
// restarts framing there.
size_t ParseVornFrames(const uint8_t* bytes, size_t count, VornProtocolVariant variant,
                       const VornPacketSink& sink);
