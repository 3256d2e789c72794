/*
 * Checks both directions of the frame layer: writing a packet as bytes between STX and ETX, and
 * finding packets again in a byte stream that may be cut anywhere, damaged or mixed with garbage.
 * The helpers build frames with their own checksum, so the parser is not tested against its own
 * writer. Receiver keeps the unread bytes between chunks and collects the packets found, which the
 * tests compare by number, order and content. Generic frames, sensor frames and binary packets,
 * whose raw bytes follow a header, have different rules for length and checksum.
 */
#include "link/protocol/VornFraming.h"

#include "link/protocol/VornCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// STX and ETX are separate strings because a hex escape in a literal goes on as long as hex digits
// follow: "\x020002" would be read as one character.
const std::string STX(1, '\x02');
const std::string ETX(1, '\x03');

// A checksum worked out independently of the code under test.
std::string ChecksumDigits(const std::string& covered)
{
    // The sum runs over unsigned characters, so bytes from 0x80 up add their value and not a
    // negative number. "0002" gives 0xC2, whose complement is 3D.
    unsigned sum = 0;
    for (unsigned char c : covered)
        sum += c;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", (~sum) & 0xFF);
    return digits;
}

// The checksum covers code and payload but neither STX nor ETX. With four code characters and two
// checksum digits, the frame is eight bytes longer than its payload.
std::string GenericFrame(const std::string& code, const std::string& payload)
{
    return STX + code + payload + ChecksumDigits(code + payload) + ETX;
}

// The header carries the raw length in four hex digits and closes with its own ETX; the raw bytes
// follow with a checksum that covers just them. The header's checksum place is filled with "00",
// and the parser tests expect the packet all the same.
std::string BinaryFrame(const Bytes& raw, bool goodChecksum = true)
{
    char length[5];
    std::snprintf(length, sizeof length, "%04X", static_cast<unsigned>(raw.size()));
    std::string rawText(raw.begin(), raw.end());
    std::string sum = ChecksumDigits(rawText);
    // Putting in "00", or "01" when the right sum is already "00", keeps the digits valid, so the
    // frame fails on the comparison alone.
    if (!goodChecksum)
        sum = sum == "00" ? "01" : "00";
    return STX + "000B" + length + "00" + ETX + rawText + sum + ETX;
}

struct Parsed
{
    uint16_t command;
    std::string data;
};

// Plays the link: appends each chunk to a buffer, scans, drops what was used.
class Receiver
{
public:
    explicit Receiver(VornProtocolVariant variant = VornProtocol_Generic) : m_variant(variant) {}

    // The parser reports how many bytes it is done with; the rest, an unfinished frame, stays in
    // front of the next chunk. Each packet is copied by its length inside the callback, which
    // keeps zero bytes in raw data and does not rely on the packet after the call.
    void Feed(const std::string& chunk)
    {
        m_buffer.insert(m_buffer.end(), chunk.begin(), chunk.end());
        const size_t used = ParseVornFrames(
            m_buffer.data(), m_buffer.size(), m_variant, [this](const VornPacket& p) {
                packets.push_back({p.command, std::string(p.data, p.length)});
            });
        ASSERT_LE(used, m_buffer.size());
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(used));
    }
    size_t Buffered() const { return m_buffer.size(); }

    std::vector<Parsed> packets;

private:
    VornProtocolVariant m_variant;
    Bytes m_buffer;
};

std::string FrameOf(const VornPacket& packet, VornProtocolVariant variant = VornProtocol_Generic)
{
    // The spare 16 bytes make a refusal come from the frame's own limit and not from lack of room.
    // A refused packet gives size 0 and thus an empty string.
    uint8_t buffer[VornFrame::kMaxFrameSize + 16];
    const size_t size = FormatVornFrame(packet, variant, buffer, sizeof buffer);
    return std::string(reinterpret_cast<char*>(buffer), size);
}

// The payload must fit in packet.data, since memcpy copies its full size with no check here.
VornPacket PacketOf(uint16_t command, const std::string& payload)
{
    VornPacket packet;
    packet.Reset();
    packet.command = command;
    std::memcpy(packet.data, payload.data(), payload.size());
    packet.length = static_cast<uint16_t>(payload.size());
    return packet;
}

} // namespace

TEST(VornFrameWriter, WritesTheExactBytesOfKnownCommands)
{
    EXPECT_EQ(FrameOf(PacketOf(2, "")), STX + "0002" + "3D" + ETX);    // Ping
    EXPECT_EQ(FrameOf(PacketOf(0x84, "")), STX + "0084" + "33" + ETX); // Do Stim

    VornCommand setupStim("Setup Stim", 0x82,
                          "uint16 interval;uint16 width;uint16 num_pulses;uint8 biphasic", "");
    const uint16_t interval = 100, width = 2, pulses = 10;
    const uint8_t biphasic = 1;
    setupStim.SetArgument("interval", &interval);
    setupStim.SetArgument("width", &width);
    setupStim.SetArgument("num_pulses", &pulses);
    setupStim.SetArgument("biphasic", &biphasic);
    VornPacket packet;
    ASSERT_EQ(setupStim.EncodeRequest(packet), VornCodec_Ok);
    EXPECT_EQ(FrameOf(packet), STX + "0082" + "00640002000A01" + "77" + ETX);

    // Sensor: two code digits, then the payload length.
    EXPECT_EQ(FrameOf(PacketOf(2, ""), VornProtocol_Sensor), STX + "0200" + "3D" + ETX);
    EXPECT_EQ(FrameOf(PacketOf(9, "030200"), VornProtocol_Sensor),
              STX + "0906030200" + ChecksumDigits("0906030200") + ETX);
}

TEST(VornFrameWriter, RefusesPacketsTheFrameHasNoRoomFor)
{
    struct Case
    {
        const char* what;
        VornProtocolVariant variant;
        uint16_t command;
        size_t payloadLength;
        bool written;
    };
    // A generic frame may reach 2047 bytes, 2039 of payload plus 8, and one more is refused. A
    // sensor frame gives two hex digits each to code and length, so neither can exceed 0xFF.
    const Case cases[] = {
        {"largest generic payload", VornProtocol_Generic, 0x80, 2039, true},
        {"generic payload over 2039", VornProtocol_Generic, 0x80, 2040, false},
        {"largest sensor payload", VornProtocol_Sensor, 0xFF, 255, true},
        {"sensor payload over 255", VornProtocol_Sensor, 0x09, 256, false},
        {"sensor code over 0xFF", VornProtocol_Sensor, 0x100, 0, false},
    };
    for (const Case& c : cases) {
        VornPacket packet = PacketOf(c.command, std::string(c.payloadLength, 'A'));
        uint8_t buffer[VornFrame::kMaxFrameSize + 16];
        const size_t size = FormatVornFrame(packet, c.variant, buffer, sizeof buffer);
        EXPECT_EQ(size, c.written ? c.payloadLength + 8 : 0u) << c.what;
    }
    uint8_t small[8];
    EXPECT_EQ(FormatVornFrame(PacketOf(2, "00"), VornProtocol_Generic, small, sizeof small), 0u)
        << "room";
    EXPECT_EQ(FrameOf(PacketOf(2, "0\x03"
                                  "0")),
              "")
        << "ETX in the payload would end the frame early";
}

TEST(VornFrameParser, SplitAnywhereGivesTheSamePackets)
{
    const std::string stream = "junk" + GenericFrame("0002", "")
                             + GenericFrame("0082", "00640002000A01")
                             + BinaryFrame({0x02, 0x03, 0x10}) + GenericFrame("000C", "0102000A");
    // Two cuts make three chunks, some of them empty. The first cut tries each position and the
    // second moves on in steps of three, so cuts fall inside headers, raw bytes and checksums.
    for (size_t first = 0; first <= stream.size(); ++first) {
        for (size_t second = first; second <= stream.size(); second += 3) {
            Receiver receiver;
            receiver.Feed(stream.substr(0, first));
            receiver.Feed(stream.substr(first, second - first));
            receiver.Feed(stream.substr(second));
            ASSERT_EQ(receiver.packets.size(), 4u) << "split at " << first << ", " << second;
            EXPECT_EQ(receiver.packets[0].command, 2);
            EXPECT_EQ(receiver.packets[1].data, "00640002000A01");
            EXPECT_EQ(receiver.packets[2].command, 11);
            EXPECT_EQ(receiver.packets[2].data, std::string("\x02\x03\x10", 3));
            EXPECT_EQ(receiver.packets[3].data, "0102000A");
            EXPECT_EQ(receiver.Buffered(), 0u);
        }
    }
}

TEST(VornFrameParser, KeepsAnUnfinishedFrameFromItsStx)
{
    Receiver receiver;
    receiver.Feed("xx" + STX + "00"); // inside the header
    EXPECT_TRUE(receiver.packets.empty());
    EXPECT_EQ(receiver.Buffered(), 3u) << "garbage dropped, the frame kept from its STX";
    receiver.Feed("843");
    EXPECT_EQ(receiver.Buffered(), 6u);
    receiver.Feed("3" + ETX + "tail without frame");
    ASSERT_EQ(receiver.packets.size(), 1u);
    EXPECT_EQ(receiver.packets[0].command, 0x84);
    EXPECT_EQ(receiver.Buffered(), 0u) << "unframed trailing bytes are not kept";
}

TEST(VornFrameParser, DropsDamagedFramesAndKeepsTheirNeighbours)
{
    std::string altered = GenericFrame("0082", "00640002000A01");
    // Index 8 is the fourth payload character, after STX and four code digits; changing its 4 to 7
    // raises the sum by 3 and leaves the checksum wrong.
    altered[8] = '7';
    struct Case
    {
        const char* what;
        std::string damaged;
    };
    // The lowercase header and the payload of 1024 characters carry correct checksums, so they can
    // be refused just for their digits and their size.
    const Case cases[] = {
        {"one payload character altered", altered},
        {"bad checksum digits", STX + "0002" + "ZZ" + ETX},
        {"ETX right after the header", STX + "0002" + ETX},
        {"ETX inside the header", STX + "00" + ETX + "2"},
        {"lowercase header", STX + "00a2" + ChecksumDigits("00a2") + ETX},
        {"payload of 1024 characters", GenericFrame("0080", std::string(1024, '0'))},
        {"binary length before the ETX missing", STX + "000B" + "12" + ETX},
        {"binary raw checksum wrong", BinaryFrame({1, 2, 3}, false)},
        {"no ETX within 2048 bytes", STX + "0002" + std::string(3000, 'A')},
    };
    for (const Case& c : cases) {
        Receiver receiver;
        receiver.Feed(GenericFrame("0002", "") + c.damaged + GenericFrame("0084", ""));
        ASSERT_EQ(receiver.packets.size(), 2u) << c.what;
        EXPECT_EQ(receiver.packets[0].command, 2) << c.what;
        EXPECT_EQ(receiver.packets[1].command, 0x84) << c.what;
        EXPECT_EQ(receiver.Buffered(), 0u) << c.what;
    }
    Receiver largest;
    // The reader's limit of 1023 lies below the 2039 characters the writer accepts.
    largest.Feed(GenericFrame("0080", std::string(1023, '0')));
    ASSERT_EQ(largest.packets.size(), 1u) << "1023 payload characters are accepted";
    EXPECT_EQ(largest.packets[0].data.size(), 1023u);
}

TEST(VornFrameParser, AnStxRestartsTheFrame)
{
    Receiver receiver;
    // substr(1) drops the frame's own STX, so exactly two STX bytes precede the code.
    receiver.Feed(STX + STX + GenericFrame("0002", "").substr(1));         // double STX
    receiver.Feed(STX + "0084" + "12" + GenericFrame("000C", "0102000A")); // STX inside a frame
    ASSERT_EQ(receiver.packets.size(), 2u);
    EXPECT_EQ(receiver.packets[0].command, 2);
    EXPECT_EQ(receiver.packets[1].command, 12);
    EXPECT_EQ(receiver.packets[1].data, "0102000A");
}

TEST(VornFrameParser, BinaryPacketsCarryRawControlBytes)
{
    // STX and ETX occur inside the data, so the parser has to go by the length in the header and
    // not by the next ETX.
    const Bytes raw = {0x02, 0x03, 0x41, 0x03, 0x02, 0xFF, 0x00, 0x02};
    Receiver receiver;
    receiver.Feed(BinaryFrame(raw) + GenericFrame("0002", ""));
    ASSERT_EQ(receiver.packets.size(), 2u) << "no phantom frames out of the raw bytes";
    EXPECT_EQ(receiver.packets[0].command, 11);
    EXPECT_EQ(receiver.packets[0].data, std::string(raw.begin(), raw.end()));
    EXPECT_EQ(receiver.packets[1].command, 2);

    Bytes biggest(2047, 0x03);
    Receiver large;
    large.Feed(BinaryFrame(biggest));
    ASSERT_EQ(large.packets.size(), 1u);
    EXPECT_EQ(large.packets[0].data.size(), 2047u);

    uint8_t frame[2100];
    // The writer puts a real checksum over "000B0008" where BinaryFrame has "00", so the expected
    // text is its first 9 bytes, that checksum, and the rest from the ETX at index 11.
    const size_t size = FormatVornBinaryFrame(raw.data(), raw.size(), frame, sizeof frame);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), size), BinaryFrame(raw).substr(0, 9)
                                                                     + ChecksumDigits("000B0008")
                                                                     + BinaryFrame(raw).substr(11));
    // With its framing, 2048 raw bytes would take 2063 of the 2100 available, so the length limit
    // alone causes the refusal.
    EXPECT_EQ(FormatVornBinaryFrame(biggest.data(), 2048, frame, sizeof frame), 0u);
}

TEST(VornFrameParser, AHugeBinaryLengthDoesNotHoldBackLaterFrames)
{
    Receiver receiver;
    receiver.Feed(STX + "000B" + "FFFF" + "00" + ETX + GenericFrame("0002", ""));
    ASSERT_EQ(receiver.packets.size(), 1u) << "the good frame is parsed at once, not after 65 KB";
    EXPECT_EQ(receiver.packets[0].command, 2);
    EXPECT_EQ(receiver.Buffered(), 0u);
}

TEST(VornFrameParser, SensorLengthIsTakenFromTheEtx)
{
    Receiver receiver(VornProtocol_Sensor);
    // The checksum is right and the ETX closes six payload characters; that number counts, not the
    // FF in the length field.
    const std::string covered = "09FF030200"; // the length field says 255
    receiver.Feed(STX + covered + ChecksumDigits(covered) + ETX);
    ASSERT_EQ(receiver.packets.size(), 1u);
    EXPECT_EQ(receiver.packets[0].command, 9);
    EXPECT_EQ(receiver.packets[0].data, "030200");
}

TEST(VornFraming, HexDigitsAndChecksum)
{
    bool valid = false;
    EXPECT_EQ(ParseHexDigits("04D2", 4, &valid), 1234u);
    EXPECT_TRUE(valid);
    ParseHexDigits("0g", 2, &valid);
    EXPECT_FALSE(valid);
    const uint8_t ping[] = {'0', '0', '0', '2'};
    EXPECT_EQ(VornChecksum(ping, 4), 0x3D);
}

TEST(VornFrameParser, ResynchronisesAfterRandomGarbage)
{
    // Garbage of any bytes but "B" (so it never starts a binary packet that would
    // swallow the next frame) between good frames, in random chunks: every good frame
    // comes out, in order.
    std::mt19937 random(20261215);
    for (int round = 0; round < 200; ++round) {
        std::string stream;
        std::vector<std::string> expected;
        for (int frame = 0; frame < 5; ++frame) {
            const size_t garbage = random() % 40;
            for (size_t k = 0; k < garbage; ++k) {
                char c = static_cast<char>(random() % 256);
                stream += c == 'B' ? 'A' : c;
            }
            char payload[16];
            // The last two digits number the frame within its round, so a lost or reordered frame
            // changes the list.
            std::snprintf(payload, sizeof payload, "%04X%02X",
                          static_cast<unsigned>(random() % 65536), static_cast<unsigned>(frame));
            expected.push_back(payload);
            stream += GenericFrame("0080", payload);
        }
        Receiver receiver;
        for (size_t at = 0; at < stream.size();) {
            const size_t chunk = 1 + random() % 17;
            receiver.Feed(stream.substr(at, chunk));
            at += chunk;
        }
        std::vector<std::string> found;
        for (const Parsed& packet : receiver.packets) {
            // Garbage can by chance form a frame of its own, so just packets with the code of the
            // good frames are compared.
            if (packet.command == 0x80)
                found.push_back(packet.data);
        }
        ASSERT_EQ(found, expected) << "round " << round;
    }
}
