#include "voltammetry/InstrumentReplyMonitor.h"

#include "tests/support/InstrumentSimulator.h"

#include <gtest/gtest.h>

#include <string>

using fscv::test::InstrumentSimulator;
using Verdict = InstrumentReplyMonitor::Verdict;

namespace {

void Feed(InstrumentReplyMonitor& monitor, const std::string& bytes)
{
    monitor.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(InstrumentReplyMonitor, AckAnswersAndNackRefuses)
{
    InstrumentReplyMonitor monitor;
    monitor.Arm();
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Waiting);
    Feed(monitor, InstrumentSimulator::BuildPacket(0, ""));
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Answered);
    EXPECT_TRUE(monitor.SawReplyPacket());

    monitor.Arm();
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Waiting);
    Feed(monitor, InstrumentSimulator::BuildPacket(1, ""));
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Refused);
}

// A Nack split over two reads must not be taken for an answer after its first byte.
TEST(InstrumentReplyMonitor, SplitNackWaitsForItsEnd)
{
    const std::string nack = InstrumentSimulator::BuildPacket(1, "");
    for (size_t split = 1; split < nack.size(); ++split) {
        InstrumentReplyMonitor monitor;
        monitor.Arm();
        Feed(monitor, nack.substr(0, split));
        EXPECT_EQ(monitor.GetVerdict(), Verdict::Waiting) << split;
        EXPECT_TRUE(monitor.SawBytes());
        Feed(monitor, nack.substr(split));
        EXPECT_EQ(monitor.GetVerdict(), Verdict::Refused) << split;
    }
}

// Sweep-frame bytes answer (the instrument's reply format allows no more), but what
// the samples happen to contain never reads as a refusal.
TEST(InstrumentReplyMonitor, SweepBytesAnswerAndAreNeverParsedAsReplies)
{
    std::vector<uint8_t> frame = InstrumentSimulator::BuildFrame(1, 818);
    const std::string nack = InstrumentSimulator::BuildPacket(1, "");
    std::copy(nack.begin(), nack.end(), frame.begin() + 500);
    InstrumentReplyMonitor monitor;
    monitor.Arm();
    monitor.Feed(frame.data(), frame.size());
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Answered);
    EXPECT_FALSE(monitor.SawReplyPacket());

    monitor.Arm();
    monitor.Feed(frame.data() + 100, 50); // binary without a header
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Answered);
}

TEST(InstrumentReplyMonitor, ArmForgetsEarlierAnswers)
{
    InstrumentReplyMonitor monitor;
    monitor.Arm();
    Feed(monitor, InstrumentSimulator::BuildPacket(1, ""));
    monitor.Arm();
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Waiting);
    EXPECT_FALSE(monitor.SawBytes());
    Feed(monitor, "x");
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Answered);
}

// A sweep frame cut off by a reconnect: its missing body is not skipped over, so the
// refusal that arrives first on the new link is seen.
TEST(InstrumentReplyMonitor, RestartForgetsACutFrame)
{
    const std::vector<uint8_t> frame = InstrumentSimulator::BuildFrame(1, 818);
    InstrumentReplyMonitor monitor;
    monitor.Feed(frame.data(), 100);
    monitor.Restart();
    monitor.Arm();
    Feed(monitor, InstrumentSimulator::BuildPacket(1, ""));
    EXPECT_EQ(monitor.GetVerdict(), Verdict::Refused);
}

} // namespace
