/*
 * Runs a pump by question and answer over a borrowed connection. A command clears the reply state,
 * writes the framed text and blocks; meanwhile the connection's worker puts incoming bytes into a
 * ring and signals when an end-of-text byte arrives. The waiting thread then moves the ring into a
 * linear reply buffer, checks it and picks out a number, unit or direction. The ring is shared
 * under m_lock, while the reply buffer and error text belong to the commanding thread.
 */
#include "link/peripherals/SyringePump.h"

#include "link/connections/AsyncIOEvent.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kStartOfText = 0x02;
constexpr uint8_t kEndOfText = 0x03;
constexpr int kDataStart = 4; // STX, two address digits, the status letter

// "%4.3f" in the C locale, whatever the process locale; false for inf and NaN.
bool FormatThreeDecimals(float value, std::string& text)
{
    if (!std::isfinite(value))
        return false;
    // Large enough for any finite float: a sign, 39 digits, the point and three decimals make 44
    // characters.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                std::chars_format::fixed, 3);
    if (result.ec != std::errc())
        return false;
    text.assign(buffer, result.ptr);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), ' ');
    return true;
}

// The decimal number at the start of the text, in the C locale; false when there is none.
bool LeadingNumber(const char* begin, const char* end, float& value)
{
    value = 0.0f;
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (begin < end && *begin == '+')
        ++begin;
    double number = 0.0;
    // Parsing stops at the first character that cannot belong to the number, so text after it does
    // no harm.
    auto result = std::from_chars(begin, end, number, std::chars_format::fixed);
    if (result.ec != std::errc() || !std::isfinite(number))
        return false;
    value = static_cast<float>(number);
    return true;
}

const char* DirectionWord(SyringePumpDirection direction)
{
    switch (direction) {
    case SyringePumpDirection_Infuse:
        return "INF";
    case SyringePumpDirection_Withdraw:
        return "WDR";
    case SyringePumpDirection_Reverse:
        return "REV";
    default:
        return "";
    }
}

} // namespace

SyringePump::SyringePump()
{
    std::snprintf(m_addressPrefix, sizeof m_addressPrefix, "%d ", 0);
    m_addressPrefixLength = static_cast<int32_t>(std::strlen(m_addressPrefix));
    m_command[0] = '\0';
    std::memset(m_ring, 0, sizeof m_ring);
    std::memset(m_reply, 0, sizeof m_reply);
}

SyringePump::~SyringePump()
{
    if (m_connection)
        m_connection->RemoveListener(this);
}

void SyringePump::SetConnection(AsyncIOConnection* connection)
{
    if (m_connection)
        m_connection->RemoveListener(this);
    m_connection = connection;
    if (m_connection)
        m_connection->AddListener(this);
}

void SyringePump::OnIOEvent(AsyncIOEvent* event)
{
    if (!event || event->GetIOType() != AsyncIOEvent_Data)
        return;
    const uint8_t* data = event->GetData();
    const uint32_t length = data ? event->GetLength() : 0;
    bool ended = false;
    {
        rzMutexLocker lock(m_lock);
        for (uint32_t i = 0; i < length; ++i) {
            // When the ring is full, new bytes are dropped and the older ones stay. The write
            // index wraps from 255 to 0.
            if (m_ringCount < kReplyCapacity) {
                m_ring[m_ringWrite] = data[i];
                m_ringWrite = (m_ringWrite + 1) % kReplyCapacity;
                ++m_ringCount;
            }
            if (data[i] == kEndOfText) // stored or dropped, the reply has ended
                m_replyComplete = ended = true;
        }
    }
    if (ended) {
        {
            // Taken and released, so that a waiter between its look and its wait
            // cannot miss the notification.
            std::lock_guard<std::mutex> wait(m_waitMutex);
        }
        m_replyEnded.notify_all();
    }
}

void SyringePump::ClearReply()
{
    rzMutexLocker lock(m_lock);
    // Indices, count and flag change under one lock, so the worker cannot store a byte into a
    // half-cleared ring.
    m_ringCount = m_ringRead = m_ringWrite = 0;
    std::memset(m_ring, 0, sizeof m_ring);
    m_replyComplete = false;
}

bool SyringePump::IsReplyComplete()
{
    rzMutexLocker lock(m_lock);
    return m_replyComplete;
}

bool SyringePump::DrainRing()
{
    rzMutexLocker lock(m_lock);
    // An unfinished reply stays in the ring, so the reply buffer is filled only once an
    // end-of-text byte has been seen.
    if (!m_replyComplete)
        return false;
    while (m_ringCount > 0) {
        const uint8_t byte = m_ring[m_ringRead];
        m_ringRead = (m_ringRead + 1) % kReplyCapacity;
        --m_ringCount;
        // A start-of-text byte restarts the reply, which discards line noise or remains before it
        // and puts the data at the fixed offset 4.
        if (byte == kStartOfText)
            m_replyLength = 0;
        m_reply[m_replyLength++] = byte;
        // Bytes behind the first end-of-text byte stay in the ring until the next ClearReply.
        if (byte == kEndOfText)
            return true;
        // Starting over at 256 bytes keeps the next store inside the buffer.
        if (m_replyLength == kReplyCapacity)
            m_replyLength = 0;
    }
    return false;
}

std::string SyringePump::ReplyProblem() const
{
    // Five bytes are the shortest valid reply: STX, two digits, the status letter and ETX. This
    // also guarantees that byte 4 exists for the test below.
    if (m_replyLength < 5 || m_reply[0] != kStartOfText)
        return "garbled reply";
    // The text runs from the question mark up to but not including ETX: a reply of 8 bytes gives 8
    // - 4 - 1 = 3 characters.
    if (m_reply[kDataStart] == '?')
        return "refused ("
             + std::string(reinterpret_cast<const char*>(m_reply) + kDataStart,
                           static_cast<size_t>(m_replyLength - kDataStart - 1))
             + ")";
    return {};
}

bool SyringePump::WaitForReply()
{
    m_replyLength = 0;
    const SteadyClock::TimePoint deadline =
        m_clock.Now() + std::chrono::milliseconds(kReplyTimeoutMs);
    // Held from the look at the ring until wait_for releases it. OnIOEvent lets go of m_lock
    // before it takes this mutex, so the two threads never take the locks in opposite order.
    std::unique_lock<std::mutex> wait(m_waitMutex);
    for (;;) {
        // Looking before waiting finds a reply that came during the send, and the loop looks once
        // more after the last wait. An early wake-up merely repeats the look.
        if (DrainRing())
            return ReplyProblem().empty();
        const int waitMs = m_clock.RealWaitMs(deadline);
        if (waitMs == 0)
            break;
        m_replyEnded.wait_for(wait, std::chrono::milliseconds(waitMs));
    }
    // Zero length tells Transact that nothing came in time, as opposed to a reply that was refused
    // or garbled.
    m_replyLength = 0;
    return false;
}

std::string SyringePump::LastReply() const
{
    return std::string(reinterpret_cast<const char*>(m_reply), static_cast<size_t>(m_replyLength));
}

bool SyringePump::Send(const std::string& command)
{
    // Must come before the first write: cleared later, a quick reply could be lost.
    ClearReply();
    if (!m_connection) {
        m_lastError = "Syringe Pump: no connection";
        return false;
    }
    const int length = std::snprintf(m_command, sizeof m_command, "%s", command.c_str());
    // snprintf returns the length it wanted, not what it stored: for a command of 2000 characters
    // it returns 2000, but 1023 are in the buffer.
    m_commandLength = length < 0 ? 0 : std::min<int>(length, sizeof m_command - 1);
    const uint32_t prefixLength = static_cast<uint32_t>(m_addressPrefixLength);
    const uint32_t commandLength = static_cast<uint32_t>(m_commandLength);
    // The chain stops at the first short write, so CR and LF follow only a complete prefix and
    // command.
    const bool sent = m_connection->Write(m_addressPrefix, prefixLength) == prefixLength
                   && m_connection->Write(m_command, commandLength) == commandLength
                   && m_connection->WriteByte(13) && m_connection->WriteByte(10);
    if (!sent)
        m_lastError =
            "Syringe Pump: could not send \"" + command + "\": " + m_connection->GetErrorText();
    return sent;
}

bool SyringePump::Transact(const std::string& command)
{
    if (!Send(command))
        return false;
    if (!WaitForReply()) {
        const std::string problem = m_replyLength == 0 ? "no reply within 2000 ms" : ReplyProblem();
        m_lastError = "Syringe Pump: \"" + command + "\": " + problem;
        return false;
    }
    m_lastError = "No Error";
    return true;
}

bool SyringePump::ReplyNumber(int cut, float& value)
{
    value = 0.0f;
    // With STX, "00S", "5.000", "ML" and ETX the length is 12; a cut of 3 gives end 9, and bytes 4
    // to 8 hold "5.000".
    const int end = m_replyLength - cut;
    const char* text = reinterpret_cast<const char*>(m_reply);
    if (end <= kDataStart || !LeadingNumber(text + kDataStart, text + end, value)) {
        m_lastError = "Syringe Pump: reply without a value";
        return false;
    }
    return true;
}

float SyringePump::GetDiameter()
{
    // A result of 0 can also mean failure; GetLastErrorText tells the two apart.
    float value = 0.0f;
    if (!Transact("DIA") || !ReplyNumber(1, value)) // cut the end-of-text byte
        return 0.0f;
    return value;
}

bool SyringePump::SetRate(float rate)
{
    std::string number;
    // Checked before anything is sent, so a bad rate never reaches the pump. A rate of 1.5 becomes
    // "1.500".
    if (!FormatThreeDecimals(rate, number)) {
        m_lastError = "Syringe Pump: the rate is not a number";
        return false;
    }
    // "RAT %s %4.3f %s" with both unit words left empty
    return Transact("RAT  " + number + " ");
}

float SyringePump::GetRate()
{
    float value = 0.0f;
    if (!Transact("RAT") || !ReplyNumber(3, value)) // cut two unit letters and ETX
        return 0.0f;
    return value;
}

bool SyringePump::SetVolume(float volume)
{
    std::string number;
    if (!FormatThreeDecimals(volume, number)) {
        m_lastError = "Syringe Pump: the volume is not a number";
        return false;
    }
    return Transact("VOL " + number);
}

float SyringePump::GetVolume()
{
    float value = 0.0f;
    if (!Transact("VOL") || !ReplyNumber(3, value))
        return 0.0f;
    return value;
}

SyringePumpUnits SyringePump::GetVolumeUnits()
{
    // Seven bytes are needed for the four-byte head, two unit letters and ETX; the letters start
    // three bytes from the end.
    if (!Transact("VOL") || m_replyLength < kDataStart + 3)
        return SyringePumpUnits_Unknown;
    const std::string letters(reinterpret_cast<const char*>(m_reply) + m_replyLength - 3, 2);
    static const std::pair<const char*, SyringePumpUnits> kUnits[] = {
        {"UM", SyringePumpUnits_UM}, {"MM", SyringePumpUnits_MM}, {"UH", SyringePumpUnits_UH},
        {"MH", SyringePumpUnits_MH}, {"ML", SyringePumpUnits_ML}, {"UL", SyringePumpUnits_UL},
    };
    for (const auto& [text, units] : kUnits)
        if (letters == text)
            return units;
    return SyringePumpUnits_Unknown;
}

bool SyringePump::SetDirection(SyringePumpDirection direction)
{
    return Transact(std::string("DIR ") + DirectionWord(direction));
}

SyringePumpDirection SyringePump::GetDirection()
{
    if (!Transact("DIR"))
        return SyringePumpDirection_None;
    switch (m_reply[kDataStart]) {
    case 'I':
        return SyringePumpDirection_Infuse;
    case 'W':
        return SyringePumpDirection_Withdraw;
    default:
        return SyringePumpDirection_None;
    }
}

bool SyringePump::Run()
{
    // True means that the pump answered without refusing, not that it is still running.
    return Transact("RUN");
}

bool SyringePump::Stop()
{
    return Transact("STP");
}
