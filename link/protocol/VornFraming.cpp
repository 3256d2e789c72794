/*
 * Writes packets as text or binary frames and cuts packets back out of received bytes. The writers
 * finish their checks before they touch the caller's buffer. The parser is one forward scan: it
 * marks an STX, reads the header, walks to an ETX and calls the sink if the checksum agrees. No
 * state survives a scan; the returned count tells the caller which bytes to keep, so an unfinished
 * frame is read again from its STX.
 */
#include "link/protocol/VornFraming.h"

#include <cstring>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Pads with zeros and drops higher digits: 11 in four digits gives "000B", but 0x1FF in two gives
// "FF", so callers must limit the value first.
void WriteHex(uint8_t* out, unsigned value, size_t digits)
{
    for (size_t k = 0; k < digits; ++k)
        out[k] = static_cast<uint8_t>(kHexDigits[(value >> (4 * (digits - 1 - k))) & 0xF]);
}

bool HoldsControlByte(const char* payload, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        const uint8_t c = static_cast<uint8_t>(payload[k]);
        if (c == VornFrame::kSTX || c == VornFrame::kETX)
            return true;
    }
    return false;
}

const char* AsText(const uint8_t* bytes)
{
    return reinterpret_cast<const char*>(bytes);
}

// Reads the header after the STX at `frame`; false when it is not made of hex digits.
bool ReadHeader(const uint8_t* frame, VornProtocolVariant variant, uint16_t* command)
{
    // The caller must have four characters after the STX. STX and ETX are not hex digits, so
    // either one inside the header makes it invalid.
    bool valid = false;
    if (variant == VornProtocol_Sensor) {
        bool lengthValid = false;
        *command = static_cast<uint16_t>(ParseHexDigits(AsText(frame + 1), 2, &valid));
        ParseHexDigits(AsText(frame + 3), 2, &lengthValid); // the length is taken from the ETX
        return valid && lengthValid;
    }
    *command = static_cast<uint16_t>(ParseHexDigits(AsText(frame + 1), 4, &valid));
    return valid;
}

} // namespace

uint8_t VornChecksum(const uint8_t* bytes, uint16_t count)
{
    // For the characters "0002" the sum is 0xC2 and the result 0x3D. No bytes at all give 0xFF.
    unsigned sum = 0;
    for (uint16_t k = 0; k < count; ++k)
        sum += bytes[k];
    return static_cast<uint8_t>(~sum);
}

unsigned ParseHexDigits(const char* text, size_t count, bool* valid)
{
    unsigned value = 0;
    bool allDigits = true;
    for (size_t k = 0; k < count; ++k) {
        const char c = text[k];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            allDigits = false;
            // Keeps the loop going with some value, which proves nothing: 'a' gives 97 - 55 = 42,
            // low four bits 10, yet `valid` becomes false, so lowercase digits count as damage.
            digit = static_cast<unsigned>(static_cast<unsigned char>(c) - 55) & 0xF;
        }
        value = (value << 4) | digit;
    }
    if (valid)
        *valid = allDigits;
    return value;
}

size_t FormatVornFrame(const VornPacket& packet, VornProtocolVariant variant, uint8_t* buffer,
                       size_t room)
{
    const size_t n = packet.length;
    if (n > VornFrame::kMaxWrittenPayload || room < n + VornFrame::kOverhead || buffer == nullptr)
        return 0;
    // Payloads are not escaped: an STX inside one would restart framing at the receiver, and an
    // ETX would end the frame early.
    if (HoldsControlByte(packet.data, n))
        return 0;
    if (variant == VornProtocol_Sensor) {
        if (packet.command > VornFrame::kMaxSensorCommand || n > VornFrame::kMaxSensorPayload)
            return 0;
        WriteHex(buffer + 1, packet.command, 2);
        WriteHex(buffer + 3, static_cast<unsigned>(n), 2);
    } else {
        WriteHex(buffer + 1, packet.command, 4);
    }
    buffer[0] = VornFrame::kSTX;
    std::memcpy(buffer + 5, packet.data, n);
    // Reads the header and payload back from the buffer, so both must be in place by now. Code 2
    // with no payload becomes STX, "0002", "3D", ETX: 8 bytes.
    WriteHex(buffer + 5 + n, VornChecksum(buffer + 1, static_cast<uint16_t>(n + 4)), 2);
    buffer[7 + n] = VornFrame::kETX;
    return n + VornFrame::kOverhead;
}

size_t FormatVornBinaryFrame(const uint8_t* raw, size_t count, uint8_t* buffer, size_t room)
{
    const size_t size = VornFrame::kBinaryHeaderSize + count + VornFrame::kBinaryTrailerSize;
    // The count is tested first, so a huge count that made `size` wrap is still refused.
    if (count >= VornFrame::kMaxBinaryBytes || room < size || buffer == nullptr
        || (raw == nullptr && count))
        return 0;
    buffer[0] = VornFrame::kSTX;
    WriteHex(buffer + 1, VornFrame::kBinaryCommand, 4);
    WriteHex(buffer + 5, static_cast<unsigned>(count), 4);
    // Covers just the eight header digits; the raw bytes get their own checksum behind them.
    WriteHex(buffer + 9, VornChecksum(buffer + 1, 8), 2);
    buffer[11] = VornFrame::kETX;
    // memcpy must not be given a null pointer even for zero bytes, and `raw` may be null when
    // count is 0.
    if (count)
        std::memcpy(buffer + VornFrame::kBinaryHeaderSize, raw, count);
    WriteHex(buffer + VornFrame::kBinaryHeaderSize + count,
             VornChecksum(raw, static_cast<uint16_t>(count)), 2);
    buffer[size - 1] = VornFrame::kETX;
    return size;
}

namespace {

// One scan over the received bytes; see ParseVornFrames.
class FrameScanner
{
public:
    FrameScanner(const uint8_t* bytes, size_t count, VornProtocolVariant variant,
                 const VornPacketSink& sink)
        : m_bytes(bytes),
          m_count(count),
          m_variant(variant),
          m_sink(sink)
    {}

    size_t Run()
    {
        // Each turn moves m_i forward or returns, which is what ends the loop.
        while (m_i < m_count) {
            const uint8_t byte = m_bytes[m_i];
            if (byte == VornFrame::kSTX) {
                if (!StartFrame())
                    return m_start; // header incomplete: keep the frame from its STX
                continue;
            }
            if (!m_inside) {
                ++m_i;
                continue;
            }
            // Without this limit a frame that lost its ETX would stay unfinished and hold back the
            // caller's bytes for good. A distance of exactly 2048 still passes.
            if (m_i - m_start > VornFrame::kMaxFrameSpan) {
                Abandon();
                continue;
            }
            if (byte != VornFrame::kETX) {
                ++m_i;
                continue;
            }
            // For Sensor, code 11 is an ordinary text frame.
            if (m_variant == VornProtocol_Generic && m_command == VornFrame::kBinaryCommand) {
                if (!EndBinaryFrame())
                    return m_start; // raw bytes still to come
            } else {
                EndTextFrame();
            }
        }
        // Bytes outside any frame are of no use to a later scan.
        return m_inside ? m_start : m_count;
    }

private:
    // False when fewer than four characters follow the STX.
    bool StartFrame()
    {
        m_start = m_i;
        m_inside = true;
        // m_i is below m_count here, so the subtraction cannot wrap.
        if (m_count - m_i - 1 < 4)
            return false;
        if (!ReadHeader(m_bytes + m_i, m_variant, &m_command)) {
            // Not a header (a second STX, a damaged byte): look again from the next byte.
            m_inside = false;
            ++m_i;
            return true;
        }
        // Steps over the STX and four header characters to the first payload byte, or the checksum
        // if the payload is empty.
        m_i += 5;
        return true;
    }

    void Abandon()
    {
        m_inside = false;
        m_start = m_i;
        // Run has already ruled out an STX at this byte, so skipping it loses no frame start.
        ++m_i;
    }

    // Drops the frame up to and including the ETX at m_i.
    void DropThroughEtx()
    {
        m_inside = false;
        ++m_i;
        m_start = m_i;
    }

    void EndTextFrame()
    {
        const size_t span = m_i - m_start;
        // The smallest frame has its ETX 7 bytes after the STX. An ETX at distance 12 means a
        // payload of 12 - 7 = 5.
        if (span < VornFrame::kOverhead - 1) {
            DropThroughEtx();
            return;
        }
        const size_t n = span - (VornFrame::kOverhead - 1);
        if (n >= VornFrame::kMaxReceivedPayload) {
            DropThroughEtx();
            return;
        }
        bool digitsValid = false;
        const unsigned checksum = ParseHexDigits(AsText(m_bytes + m_i - 2), 2, &digitsValid);
        // The digit test is needed because a damaged character still yields a number, which could
        // match by chance.
        if (digitsValid
            && VornChecksum(m_bytes + m_start + 1, static_cast<uint16_t>(n + 4)) == checksum) {
            VornPacket packet;
            packet.command = m_command;
            std::memcpy(packet.data, m_bytes + m_start + 5, n);
            packet.data[n] = '\0';
            packet.length = static_cast<uint16_t>(n);
            packet.checksum = static_cast<uint8_t>(checksum);
            // The packet is a local, so a sink that wants to keep it must copy it.
            m_sink(packet);
        }
        DropThroughEtx();
    }

    // False when the raw bytes and their trailer have not all arrived yet.
    bool EndBinaryFrame()
    {
        // The length digits sit at offsets 5 to 8, so an ETX before offset 9 would cut into them.
        if (m_i - m_start < 9) { // the length field lies before the ETX
            DropThroughEtx();
            return true;
        }
        bool lengthValid = false;
        const size_t rawCount = ParseHexDigits(AsText(m_bytes + m_start + 5), 4, &lengthValid);
        // Checked before waiting for the raw bytes: a bad length must not hold back
        // the frames behind it.
        if (!lengthValid || rawCount >= VornFrame::kMaxBinaryBytes) {
            DropThroughEtx();
            return true;
        }
        const size_t rawStart = m_i + 1;
        // A length of 16 needs 19 bytes after the ETX. Until they arrive the frame is kept from
        // its STX and scanned again.
        if (m_count - rawStart < rawCount + VornFrame::kBinaryTrailerSize)
            return false;
        bool digitsValid = false;
        const uint8_t* raw = m_bytes + rawStart;
        const unsigned checksum = ParseHexDigits(AsText(raw + rawCount), 2, &digitsValid);
        if (digitsValid && VornChecksum(raw, static_cast<uint16_t>(rawCount)) == checksum) {
            VornPacket packet;
            packet.command = VornFrame::kBinaryCommand;
            std::memcpy(packet.data, raw, rawCount);
            packet.data[rawCount] = '\0';
            packet.length = static_cast<uint16_t>(rawCount);
            packet.checksum = static_cast<uint8_t>(checksum);
            m_sink(packet);
        }
        // The raw bytes may hold STX and ETX: the scan goes on after the closing byte.
        m_inside = false;
        // Also reached after a bad checksum, so damaged raw bytes are not searched for frames.
        m_i = rawStart + rawCount + VornFrame::kBinaryTrailerSize;
        m_start = m_i;
        return true;
    }

    const uint8_t* m_bytes;
    size_t m_count;
    VornProtocolVariant m_variant;
    // Held by reference, so the scanner must not outlive the caller's sink.
    const VornPacketSink& m_sink;
    size_t m_i = 0;
    // Position of the current frame's STX while m_inside is true; Run returns it as the number of
    // bytes used up.
    size_t m_start = 0;
    bool m_inside = false;
    uint16_t m_command = 0;
};

} // namespace

size_t ParseVornFrames(const uint8_t* bytes, size_t count, VornProtocolVariant variant,
                       const VornPacketSink& sink)
{
    // Without a sink the bytes still count as used, so the caller's buffer does not fill up.
    if (bytes == nullptr || count == 0 || !sink)
        return count;
    return FrameScanner(bytes, count, variant, sink).Run();
}
