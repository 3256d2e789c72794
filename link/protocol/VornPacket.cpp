/*
 * Resets a packet to empty and sums the characters of its code and payload into a checksum.
 */
#include "link/protocol/VornPacket.h"

void VornPacket::Reset()
{
    command = kNoCommand;
    data[0] = '\0';
    length = 0;
    checksum = 0;
}

uint8_t VornChecksum(uint16_t code, const char* payload, size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    unsigned sum = 0;
    for (int shift = 12; shift >= 0; shift -= 4)
        sum += static_cast<unsigned char>(kHex[(code >> shift) & 0xF]);
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(payload[i]);
    // Code 2 without payload: "0002" sums to 0xC2, inverted to 0x3D.
    return static_cast<uint8_t>(~sum);
}
