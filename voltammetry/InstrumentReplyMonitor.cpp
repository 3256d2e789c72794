/*
 * Parses the received bytes one at a time and turns them into a verdict for another thread. Feed
 * collects a packet from STX to ETX, across calls if need be, and Classify checks it and notes its
 * kind. Feed publishes the result through the atomics once its whole chunk is parsed, and
 * GetVerdict reads them.
 */
#include "voltammetry/InstrumentReplyMonitor.h"

#include "link/protocol/VornPacket.h"
#include "link/protocol/VornPayloadCodec.h"
#include "voltammetry/SweepFrame.h"

#include <cstring>

namespace {

bool ParseHex(const uint8_t* text, size_t digits, unsigned& value)
{
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        // Most significant digit first: "3E" gives 3 * 16 + 14 = 62.
        const int digit = VornHexDigitValue(text[i]);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

constexpr uint16_t kNackCode = 1;

} // namespace

void InstrumentReplyMonitor::Arm()
{
    m_Refused.store(false, std::memory_order_relaxed);
    m_ReplyPacket.store(false, std::memory_order_relaxed);
    m_Bytes.store(false, std::memory_order_release);
}

void InstrumentReplyMonitor::Feed(const uint8_t* data, size_t count)
{
    if (count == 0)
        return;
    m_NackSeen = false;
    m_ReplySeen = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = data[i];
        // Tested before STX, so a body byte equal to STX starts no packet. The count carries over
        // to the next call.
        if (m_Skip > 0) {
            --m_Skip;
            continue;
        }
        if (b == SweepFrame::kStx) {
            m_Collecting = true;
            m_Packet[0] = b;
            m_Length = 1;
            continue;
        }
        if (!m_Collecting)
            continue;
        // Checked before the store, so a packet of exactly 24 bytes still fits and a 25th byte
        // never lands past the array.
        if (m_Length == kMaxReply) {
            m_Collecting = false; // too long for a reply: binary data
            continue;
        }
        m_Packet[m_Length++] = b;
        if (b == SweepFrame::kEtx) {
            m_Collecting = false;
            Classify();
        }
    }
    m_MidPacket.store(m_Collecting, std::memory_order_relaxed);
    if (m_NackSeen)
        m_Refused.store(true, std::memory_order_relaxed);
    if (m_ReplySeen)
        m_ReplyPacket.store(true, std::memory_order_relaxed);
    // Stored last with release: a reader that sees it set also sees the flags stored above.
    m_Bytes.store(true, std::memory_order_release);
}

void InstrumentReplyMonitor::Restart()
{
    m_Collecting = false;
    m_Length = 0;
    m_Skip = 0;
    m_MidPacket.store(false, std::memory_order_relaxed);
}

void InstrumentReplyMonitor::Classify()
{
    using namespace SweepFrame;
    if (m_Length == kHeaderSize && std::memcmp(m_Packet, kHeader, kHeaderSize) == 0) {
        m_Skip = kFrameSize - kHeaderSize; // the frame's binary body and trailer
        return;
    }
    // STX, four id digits, payload, two checksum digits, ETX.
    if (m_Length < 8)
        return;
    unsigned id = 0, checksum = 0;
    if (!ParseHex(m_Packet + 1, 4, id) || !ParseHex(m_Packet + m_Length - 3, 2, checksum))
        return;
    // STX "00013E" ETX has length 8: the id is at 1 to 4, the checksum at 5 and 6, and the payload
    // is empty.
    const size_t payloadLength = m_Length - 8;
    const char* payload = reinterpret_cast<const char*>(m_Packet + 5);
    if (VornChecksum(static_cast<uint16_t>(id), payload, payloadLength) != checksum)
        return;
    if (id == kNackCode)
        m_NackSeen = true;
    else
        m_ReplySeen = true;
}

InstrumentReplyMonitor::Verdict InstrumentReplyMonitor::GetVerdict() const
{
    if (!m_Bytes.load(std::memory_order_acquire))
        return Verdict::Waiting;
    // Comes before the mid-packet test, so a refusal already seen stands even while another packet
    // is arriving.
    if (m_Refused.load(std::memory_order_relaxed))
        return Verdict::Refused;
    if (m_MidPacket.load(std::memory_order_relaxed))
        return Verdict::Waiting;
    return Verdict::Answered;
}
