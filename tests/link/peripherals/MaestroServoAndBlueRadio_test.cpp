// The servo controller and the Bluetooth radio module, each on a pseudo-terminal through
// a real serial connection and its asynchronous wrapper.

#include "link/connections/SerialIOConnection.h"
#include "link/peripherals/BlueRadio.h"
#include "link/peripherals/MaestroServo.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using fscv::test::PtyPair;

namespace {

class PeripheralOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        SerialIOConnectionSettings settings(pty.PortName(), 9600);
        port = std::make_unique<SerialIOConnection>(&settings);
        ASSERT_TRUE(port->IsOpen()) << port->GetErrorText();
        wrapper = std::make_unique<AsyncIOConnection>(port.get());
    }

    PtyPair pty;
    std::unique_ptr<SerialIOConnection> port;
    std::unique_ptr<AsyncIOConnection> wrapper;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

} // namespace

TEST_F(PeripheralOverPty, ServoTargetsGoOutAsCompactSetTargetCommands)
{
    MaestroServo servo;
    servo.SetConnection(wrapper.get());
    struct Case
    {
        uint8_t channel;
        uint16_t target;
        std::vector<uint8_t> wire;
    } cases[] = {
        {0, 0, Bytes({0x84, 0x00, 0x00, 0x00})},
        {0, 1500, Bytes({0x84, 0x00, 0x70, 0x2E})},
        {0, 4095, Bytes({0x84, 0x00, 0x7C, 0x7F})},
        {0, 4096, Bytes({0x84, 0x00, 0x7C, 0x7F})},  // clamped, not wrapped to 0
        {0, 65535, Bytes({0x84, 0x00, 0x7C, 0x7F})}, // clamped
        {5, 600, Bytes({0x84, 0x05, 0x60, 0x12})},
        {200, 2400, Bytes({0x84, 0x48, 0x00, 0x4B})}, // channel kept to 7 bits
    };
    for (const Case& c : cases) {
        const bool sent =
            c.channel == 0 ? servo.SetTarget(c.target) : servo.SetTarget(c.channel, c.target);
        EXPECT_TRUE(sent) << c.target;
        EXPECT_EQ(pty.Read(4), c.wire) << "channel " << int(c.channel) << " target " << c.target;
    }
    servo.SetConnection(nullptr);
}

TEST_F(PeripheralOverPty, ServoReportsWritesThatFail)
{
    MaestroServo servo;
    EXPECT_FALSE(servo.SetTarget(1500)); // no connection: nothing sent
    servo.SetConnection(wrapper.get());
    pty.CloseMaster(); // the cable is pulled
    bool sent = true;
    for (int i = 0; i < 3 && sent; ++i) // the line may take a first command before failing
        sent = servo.SetTarget(1500);
    EXPECT_FALSE(sent);
    EXPECT_FALSE(port->IsOpen());
}

TEST_F(PeripheralOverPty, RadioSendsOneCharacterPerPauseAndTheSequenceTakesOnePointFiveSeconds)
{
    BlueRadio radio;
    radio.SetConnection(wrapper.get());
    // Each character is on the line before its pause; each text ends with an empty pause
    // ('|'). A pause that expects a character waits for it (the line may be slow); one
    // that expects none looks without waiting.
    const std::string expected = "+++\r|AT\r|ATMF\r|";
    std::string arrivedPerPause;
    int pauses = 0;
    int sleptMs = 0;
    radio.SetSleepFunction([&](int ms) {
        const bool expectsCharacter =
            size_t(pauses) < expected.size() && expected[size_t(pauses)] != '|';
        ++pauses;
        sleptMs += ms;
        auto arrived = expectsCharacter ? pty.Read(1) : pty.ReadAvailable(16, 0);
        arrivedPerPause +=
            arrived.empty() ? std::string("|") : std::string(arrived.begin(), arrived.end());
    });

    EXPECT_TRUE(radio.SendSetupSequence());
    EXPECT_EQ(pauses, 15);
    EXPECT_EQ(sleptMs, 1500);
    EXPECT_EQ(arrivedPerPause, expected);
    EXPECT_TRUE(pty.ReadAvailable(16, 0).empty()) << "nothing after the last pause";
}

TEST_F(PeripheralOverPty, RadioEdgeCases)
{
    BlueRadio radio;
    int sleptMs = 0;
    radio.SetSleepFunction([&](int ms) { sleptMs += ms; });

    EXPECT_FALSE(radio.SendSetupSequence()); // no connection: at once, no pause
    EXPECT_EQ(sleptMs, 0);

    radio.SetConnection(wrapper.get());
    EXPECT_FALSE(radio.SendSlowly(nullptr));
    EXPECT_TRUE(radio.SendSlowly(""));
    EXPECT_EQ(sleptMs, 100);
    EXPECT_TRUE(pty.ReadAvailable(16, 20).empty());

    wrapper->Close(); // detached: writes fail, and the sequence stops at the first
    sleptMs = 0;
    EXPECT_FALSE(radio.SendSetupSequence());
    EXPECT_EQ(sleptMs, 0);
}

TEST(BlueRadioOwnership, AnOwnedConnectionIsDeletedWhenReplaced)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    SerialIOConnectionSettings settings(pty.PortName(), 9600);
    auto owned = std::make_unique<AsyncIOConnection>();
    owned->Open(&settings);
    ASSERT_TRUE(owned->IsOpen());

    BlueRadio radio;
    radio.SetSleepFunction([](int) {});
    radio.TakeConnection(std::move(owned));
    EXPECT_TRUE(radio.SendSlowly("AT\r"));
    EXPECT_EQ(pty.Read(3), Bytes({'A', 'T', '\r'}));
    radio.SetConnection(nullptr); // deletes `owned` and its serial connection (ASan checks)
    EXPECT_EQ(radio.GetConnection(), nullptr);
}
