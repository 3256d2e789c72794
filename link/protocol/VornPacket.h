#pragma once
// VornPacket: one packet of the Vorn device family and of the 6230 instrument: a
// command code and its payload. For every packet but the family's binary data packet the
// payload is uppercase ASCII hex text, NUL-terminated when the encoder built it.
//
// Thread safety: a plain value; its owner guards it.

#include <cstddef>
#include <cstdint>

struct VornPacket
{
    static constexpr uint16_t kNoCommand = 0xFFFF;
    static constexpr size_t kDataSize = 2050;
    // The most payload characters an encoder writes (room is left for the NUL).
    static constexpr size_t kMaxPayload = 2048;

    uint16_t command = kNoCommand;
    char data[kDataSize] = {};
    uint16_t length = 0; // payload characters (bytes for a binary data packet)
    uint8_t checksum = 0;

    // Command 0xFFFF, length 0, empty payload.
    void Reset();
};

// The packet checksum: the ones' complement of the 8-bit sum of the character codes of
// the code written as "%04X" followed by `length` payload characters.
uint8_t VornChecksum(uint16_t code, const char* payload, size_t length);
