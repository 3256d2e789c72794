/*
 * Checks how a command record turns named arguments into the hex text of a request packet, and the
 * text of a reply back into named fields. A test builds a record from two layout strings, sets
 * arguments through pointers to values of the field's type, encodes into a packet and compares the
 * payload; for replies it wraps given text in a packet, decodes it and reads the fields. A record
 * keeps its field values between calls, so several tests depend on the order of their steps.
 */
#include "link/protocol/VornCommand.h"
#include "link/protocol/VornPayloadCodec.h"

#include "core/CoreString.h"
#include "core/CoreVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::string Payload(const VornPacket& packet)
{
    return std::string(packet.data, packet.length);
}

// T must have the size of the field's stored value, because memcpy takes sizeof(T) bytes from it
// whatever its type. A missing field records a test failure and yields zero, so the null pointer
// is not read.
template <typename T>
T ValueOf(const CoreParameters& set, const char* name)
{
    const CoreVariable* variable = set.Find(name);
    EXPECT_NE(variable, nullptr) << name;
    T value{};
    if (variable)
        std::memcpy(&value, variable->GetData(), sizeof value);
    return value;
}

// A string field is set through a pointer to a CoreString, not to its characters. The string is
// freed before the caller encodes, so the expected payloads require a command that no longer
// depends on it.
void SetString(VornCommand& command, const char* field, const char* text)
{
    CoreString value = CoreString::Create();
    CoreString::Assign(&value, text);
    EXPECT_TRUE(command.SetArgument(field, &value));
    CoreString::Free(&value);
}

// The command 0x1234 matches none of the records decoded here, so a test can see the decoder
// replace it. The text must hold no zero byte, since strcpy and strlen stop there; the checksum is
// not filled in.
VornPacket ReplyPacket(const char* payload)
{
    VornPacket packet;
    packet.command = 0x1234;
    std::strcpy(packet.data, payload);
    packet.length = static_cast<uint16_t>(std::strlen(payload));
    return packet;
}

TEST(VornCommand, CommandsWithoutArgumentsCarryOnlyTheCodeChecksum)
{
    // The checksum is the complement of the low byte of the sum of the code's four hex characters:
    // "0002" adds up to 0xC2, which gives 0x3D, and "0084" to 0xCC, which gives 0x33.
    struct Case
    {
        uint16_t code;
        uint8_t checksum;
    } cases[] = {{2, 0x3D}, {0x84, 0x33}};
    for (const Case& c : cases) {
        VornCommand command("Ping", c.code, "", "");
        VornPacket packet;
        EXPECT_EQ(command.EncodeRequest(packet), VornCodec_Ok);
        EXPECT_EQ(packet.command, c.code);
        EXPECT_EQ(packet.length, 0);
        EXPECT_EQ(packet.data[0], '\0');
        EXPECT_EQ(packet.checksum, c.checksum);
    }
}

TEST(VornCommand, ArgumentsEncodeBigEndianInLayoutOrder)
{
    VornCommand value("Set", 0x80, "uint16 value", "");
    const uint16_t thousand = 1000;
    ASSERT_TRUE(value.SetArgument("value", &thousand));
    VornPacket packet;
    ASSERT_EQ(value.EncodeRequest(packet), VornCodec_Ok);
    // 1000 is 0x03E8, high byte first. The checksum covers code and payload: "0080" adds up to
    // 0xC8 and "03E8" to 0xE0, together 0x1A8, and the complement of 0xA8 is 0x57.
    EXPECT_EQ(Payload(packet), "03E8");
    EXPECT_EQ(packet.checksum, 0x57);

    VornCommand negative("Neg", 1, "sint16 v", "");
    const int16_t minusTwo = -2;
    ASSERT_TRUE(negative.SetArgument("v", &minusTwo));
    negative.EncodeRequest(packet);
    EXPECT_EQ(Payload(packet), "FFFE");

    VornCommand pair("Pair", 1, "uint8 channel;uint16 value", "");
    const uint8_t three = 3;
    const uint16_t fiveTwelve = 512;
    ASSERT_TRUE(pair.SetArgument("channel", &three));
    ASSERT_TRUE(pair.SetArgument("value", &fiveTwelve));
    pair.EncodeRequest(packet);
    EXPECT_EQ(Payload(packet), "030200");
    EXPECT_EQ(packet.data[6], '\0');
}

TEST(VornCommand, StringArgumentsCarryTheirLength)
{
    VornCommand command("Name", 9, "string text", "");
    VornPacket packet;
    SetString(command, "text", "AB");
    command.EncodeRequest(packet);
    // Two digits of length come first, then two per character: 02, then 41 and 42.
    EXPECT_EQ(Payload(packet), "024142");
    SetString(command, "text", "");
    command.EncodeRequest(packet);
    EXPECT_EQ(Payload(packet), "00");
}

TEST(VornCommand, SetArgumentOfAnUnknownFieldChangesNothing)
{
    VornCommand command("Cycle", 102, "uint8 count", "");
    const uint8_t value = 5;
    EXPECT_FALSE(command.SetArgument("Count", &value));
    VornPacket packet;
    command.EncodeRequest(packet);
    EXPECT_EQ(Payload(packet), "00");
}

TEST(VornCommand, RepliesDecodeInLayoutOrder)
{
    VornCommand version("Version", 7, "", "uint8 major;uint8 minor;uint16 build");
    VornPacket packet = ReplyPacket("0102000A");
    EXPECT_EQ(version.DecodeReply(packet), VornCodec_Ok);
    EXPECT_EQ(ValueOf<uint8_t>(version.GetReply(), "major"), 1);
    EXPECT_EQ(ValueOf<uint8_t>(version.GetReply(), "minor"), 2);
    EXPECT_EQ(ValueOf<uint16_t>(version.GetReply(), "build"), 10);
    EXPECT_EQ(packet.length, 8);
    EXPECT_EQ(packet.command, 7); // the record's code replaces the one it came with
    // The checksum is computed with the record's own code, not with the 0x1234 the packet arrived
    // with.
    EXPECT_EQ(packet.checksum, VornChecksum(7, "0102000A", 8));

    VornCommand id("Id", 8, "", "uint16 id");
    packet = ReplyPacket("04D2");
    id.DecodeReply(packet);
    EXPECT_EQ(ValueOf<uint16_t>(id.GetReply(), "id"), 1234);
}

// Every type of the registry: encode as a request, decode the payload as a reply
// of the same layout, and get the same value back.
TEST(VornCommand, EveryTypeRoundTrips)
{
    const char* layout =
        "bool b;uint8 u8;sint8 s8;uint16 u16;sint16 s16;uint32 u32;sint32 s32;float f;double d;"
        "string s;void v";
    VornCommand command("All", 0x0042, layout, layout);
    ASSERT_TRUE(command.IsValid());
    // "void *" has a blank in its name, so no layout can name it: add it by hand.
    command.GetArguments().Add(new CoreVariable("p", "void *"));
    command.GetReply().Add(new CoreVariable("p", "void *"));
    // The integers after b sit at a limit of their type, so a wrong width or a lost sign would
    // change the payload or the value read back.
    const uint8_t b = 1, u8 = 255;
    const int8_t s8 = -128;
    const uint16_t u16 = 65535;
    const int16_t s16 = -32768;
    const uint32_t u32 = 4294967295u;
    const int32_t s32 = std::numeric_limits<int32_t>::min();
    const float f = -1.5f;
    const double d = 3.141592653589793;
    const uintptr_t p = 0xDEADBEEF;
    ASSERT_TRUE(command.SetArgument("b", &b));
    ASSERT_TRUE(command.SetArgument("u8", &u8));
    ASSERT_TRUE(command.SetArgument("s8", &s8));
    ASSERT_TRUE(command.SetArgument("u16", &u16));
    ASSERT_TRUE(command.SetArgument("s16", &s16));
    ASSERT_TRUE(command.SetArgument("u32", &u32));
    ASSERT_TRUE(command.SetArgument("s32", &s32));
    ASSERT_TRUE(command.SetArgument("f", &f));
    ASSERT_TRUE(command.SetArgument("d", &d));
    ASSERT_TRUE(command.SetArgument("p", &p));
    SetString(command, "s", "Vorn 6230");

    VornPacket packet;
    ASSERT_EQ(command.EncodeRequest(packet), VornCodec_Ok);
    // The fields add up to 82 characters. -1.5f is BFC00000 in IEEE 754 form, the string is 09
    // followed by its nine characters in hex, and the void field contributes nothing between the
    // string and the pointer.
    EXPECT_EQ(Payload(packet), "01"
                               "FF"
                               "80"
                               "FFFF"
                               "8000"
                               "FFFFFFFF"
                               "80000000"
                               "BFC00000"
                               "400921FB54442D18"
                               "09566F726E2036323330"
                               "DEADBEEF");
    // DecodeReply rewrites packet.length with the number of characters it used, so the encoded
    // length is saved first to show that the whole payload was read.
    const uint16_t length = packet.length;

    ASSERT_EQ(command.DecodeReply(packet), VornCodec_Ok);
    EXPECT_EQ(packet.length, length);
    const CoreParameters& reply = command.GetReply();
    EXPECT_EQ(ValueOf<uint8_t>(reply, "b"), b);
    EXPECT_EQ(ValueOf<uint8_t>(reply, "u8"), u8);
    EXPECT_EQ(ValueOf<int8_t>(reply, "s8"), s8);
    EXPECT_EQ(ValueOf<uint16_t>(reply, "u16"), u16);
    EXPECT_EQ(ValueOf<int16_t>(reply, "s16"), s16);
    EXPECT_EQ(ValueOf<uint32_t>(reply, "u32"), u32);
    EXPECT_EQ(ValueOf<int32_t>(reply, "s32"), s32);
    EXPECT_EQ(ValueOf<float>(reply, "f"), f);
    EXPECT_EQ(ValueOf<double>(reply, "d"), d);
    EXPECT_EQ(ValueOf<uintptr_t>(reply, "p"), p);
    EXPECT_EQ(reply.Find("s")->ToString(), "Vorn 6230");
}

TEST(VornCommand, CopiesAreIndependent)
{
    VornCommand original("Cycle", 102, "uint8 count", "");
    const uint8_t two = 2, nine = 9;
    original.SetArgument("count", &two);
    VornCommand copy = original;
    copy.SetArgument("count", &nine);
    VornPacket packet;
    copy.EncodeRequest(packet);
    EXPECT_EQ(Payload(packet), "09");
    original.EncodeRequest(packet);
    EXPECT_EQ(Payload(packet), "02");

    VornCommand assigned("Other", 1, "", "");
    assigned = original;
    // This record was built without arguments, so count exists in it just because the assignment
    // brought the layout along with the code.
    assigned.SetArgument("count", &nine);
    original.EncodeRequest(packet);
    EXPECT_EQ(Payload(packet), "02");
    EXPECT_EQ(assigned.GetCode(), 102);
}

// Payloads the packet cannot hold are refused and leave the packet empty, so a
// half-built packet is never sent.
TEST(VornCommand, OversizedPayloadsAreRefused)
{
    std::string layout;
    for (int i = 0; i < 129; ++i) // 129 doubles: 2064 characters
        layout += "double d" + std::to_string(i) + ";";
    VornCommand big("Big", 1, layout, "");
    VornPacket packet;
    EXPECT_EQ(big.EncodeRequest(packet), VornCodec_PayloadTooLong);
    EXPECT_EQ(packet.command, VornPacket::kNoCommand);
    EXPECT_EQ(packet.length, 0);

    VornCommand text("Text", 1, "string s", "");
    // The length of a string travels in two hex digits, so 255 (FF) is the longest that can be
    // written; 256 would need a third digit.
    SetString(text, "s", std::string(256, 'x').c_str());
    EXPECT_EQ(text.EncodeRequest(packet), VornCodec_BadField);
    EXPECT_EQ(packet.length, 0);
    SetString(text, "s", std::string(255, 'x').c_str());
    EXPECT_EQ(text.EncodeRequest(packet), VornCodec_Ok);
    EXPECT_EQ(packet.length, 2 + 2 * 255);
}

// Reading stops at the end of the received payload and at the first character
// that is not an uppercase hex digit; the fields it did not reach keep their values.
TEST(VornCommand, ShortOrDamagedRepliesStopReading)
{
    VornCommand command("Two", 1, "", "uint16 first;uint16 second");
    VornPacket packet = ReplyPacket("00070009");
    ASSERT_EQ(command.DecodeReply(packet), VornCodec_Ok);

    // The rows run in order on one record, so each starts from the values the row before left.
    // "0001" sets first to 1 and leaves second at 9; "Z0050006" fails on its first character, so
    // first is still the 4 of the preceding row. The length is the number of characters taken by
    // completely read fields: "000200" gives 4, as its last two digits are too few for a uint16.
    struct Case
    {
        const char* payload;
        VornCodecResult result;
        uint16_t first, second;
        uint16_t length;
    } cases[] = {
        {"0001", VornCodec_ShortPayload, 1, 9, 4},
        {"000200", VornCodec_ShortPayload, 2, 9, 4},
        {"0003000G", VornCodec_NotHex, 3, 9, 4},
        {"0004000a", VornCodec_NotHex, 4, 9, 4}, // lowercase is not a digit here
        {"Z0050006", VornCodec_NotHex, 4, 9, 0},
    };
    for (const Case& c : cases) {
        packet = ReplyPacket(c.payload);
        EXPECT_EQ(command.DecodeReply(packet), c.result) << c.payload;
        EXPECT_EQ(ValueOf<uint16_t>(command.GetReply(), "first"), c.first) << c.payload;
        EXPECT_EQ(ValueOf<uint16_t>(command.GetReply(), "second"), c.second) << c.payload;
        EXPECT_EQ(packet.length, c.length) << c.payload;
    }

    // The declared length bounds the read even when the buffer holds more.
    packet = ReplyPacket("00110012");
    // Six characters cover "0011" and half of the second field, so second keeps its 9 although
    // "12" lies in the buffer.
    packet.length = 6;
    EXPECT_EQ(command.DecodeReply(packet), VornCodec_ShortPayload);
    EXPECT_EQ(ValueOf<uint16_t>(command.GetReply(), "first"), 0x11);
    EXPECT_EQ(ValueOf<uint16_t>(command.GetReply(), "second"), 9);

    VornCommand text("Text", 1, "", "string s");
    packet = ReplyPacket("0541");
    EXPECT_EQ(text.DecodeReply(packet), VornCodec_ShortPayload);
}

TEST(VornCommand, MalformedLayoutsMakeAnInvalidRecord)
{
    // int is not a type name the layouts know, so the record is invalid and has no argument
    // fields.
    VornCommand unknownType("Bad", 1, "int x", "");
    EXPECT_FALSE(unknownType.IsValid());
    EXPECT_EQ(unknownType.GetArguments().GetCount(), 0u);
    // The trailing semicolon ends the one field and does not start an empty second one.
    VornCommand fine("Good", 1, "uint8 a;", "uint8 b");
    EXPECT_TRUE(fine.IsValid());
    EXPECT_EQ(fine.GetArguments().GetCount(), 1u);
}

} // namespace
