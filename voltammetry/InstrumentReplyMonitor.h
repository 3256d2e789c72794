#pragma once
// Watches the bytes the instrument sends after a command went out and tells the sending
// thread whether the command was answered.
//
// Any byte counts as an answer, as the instrument's replies are not documented beyond
// its Ack and Nack packets, with two refinements: a Nack packet (STX "00013E" ETX)
// means the command was refused, and while a short packet is still arriving the
// verdict waits for its end, so a Nack split over two reads is not taken for an Ack.
// The binary body of a sweep frame is skipped, so sample bytes never pass for a packet.
//
// Threads: Feed runs on the receiving thread only; Arm and GetVerdict on the sending
// thread. The verdict flags are atomic; the parse state belongs to the receiver.

#include <atomic>
#include <cstddef>
#include <cstdint>

class InstrumentReplyMonitor
{
public:
    enum class Verdict
    {
        Waiting,
        Answered,
        Refused
    };

    // Sending thread, before the command is written: forget earlier answers.
    void Arm();
    // Receiving thread: the next received bytes.
    void Feed(const uint8_t* data, size_t count);
    // Receiving thread: the stream starts afresh (after a reconnect), so a packet or
    // sweep frame cut off by it is forgotten rather than skipped over.
    void Restart();
    // Sending thread.
    Verdict GetVerdict() const;
    // True when any byte came since Arm.
    bool SawBytes() const { return m_Bytes.load(std::memory_order_acquire); }
    // True when a reply packet (not only sweep-frame bytes) came since Arm.
    bool SawReplyPacket() const { return m_ReplyPacket.load(std::memory_order_acquire); }

private:
    void Classify();

    static constexpr size_t kMaxReply = 24;
    // Receiver state.
    uint8_t m_Packet[kMaxReply] = {};
    size_t m_Length = 0;
    bool m_Collecting = false;
    size_t m_Skip = 0;
    bool m_NackSeen = false;
    bool m_ReplySeen = false;
    // Shared verdict.
    std::atomic<bool> m_Bytes{false};
    std::atomic<bool> m_Refused{false};
    std::atomic<bool> m_ReplyPacket{false};
    std::atomic<bool> m_MidPacket{false};
};
