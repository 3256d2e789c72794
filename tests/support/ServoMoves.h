#pragma once
// What a servo controller reads from its line: compact-protocol "set target" moves.

#include "tests/support/PtyPair.h"

#include <cstdint>
#include <vector>

namespace fscv::test {

// The four bytes of a move to `target` (quarter microseconds on the wire).
inline std::vector<uint8_t> ServoBytes(uint16_t target)
{
    const uint16_t v = static_cast<uint16_t>(target * 4);
    return {0x84, 0x00, static_cast<uint8_t>(v & 0x7F), static_cast<uint8_t>((v >> 7) & 0x7F)};
}

// Every whole 4-byte move the servo was sent: at least `atLeast` of them (waited for),
// then whatever comes until the line goes quiet.
inline std::vector<std::vector<uint8_t>> ServoMoves(PtyPair& servo, size_t atLeast = 0)
{
    std::vector<uint8_t> bytes = servo.Read(atLeast * 4);
    for (std::vector<uint8_t> more = servo.ReadAvailable(65536, 500); !more.empty();
         more = servo.ReadAvailable(65536, 500))
        bytes.insert(bytes.end(), more.begin(), more.end());
    std::vector<std::vector<uint8_t>> moves;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        moves.emplace_back(bytes.begin() + long(i), bytes.begin() + long(i + 4));
    return moves;
}

} // namespace fscv::test
