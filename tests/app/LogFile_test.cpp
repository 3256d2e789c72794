/*
 * Runs LogFile against real files in a temporary folder and reads the bytes back to check what was
 * written. The fixture gives each test its own folder and log; a test opens the log, writes lines
 * with explicit or current times, and compares the file with the expected entries. Tests that
 * depend on the file name first install a fixed wall clock, because the name comes from the time
 * at which the log is opened. The last test closes the log while several threads are writing to
 * it.
 */
#include "app/LogFile.h"

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using fscv::test::Lines;
using fscv::test::ReadFileBytes;
using fscv::test::TempDir;

namespace {

// 2026-03-04 05:06:07 UTC: a time whose local rendering has no ambiguous fields.
constexpr int64_t kFixedSeconds = 1772600767;

rzWallClockReading FixedClock()
{
    return {kFixedSeconds, 0};
}

// "%x %X" of the C locale: mm/dd/yy HH:MM:SS.
const std::regex kLinePattern(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d: (.*)$)");

class LogFileTest : public ::testing::Test
{
protected:
    // The wall clock override is process-wide, so a test that installed FixedClock would otherwise
    // leave time frozen for the tests after it.
    void TearDown() override { rzHighTime::SetWallClock(nullptr); }

    // Declared before the log so that it is destroyed after it: the folder still exists while the
    // log's destructor runs.
    TempDir m_dir;
    LogFile m_log;
};

TEST_F(LogFileTest, ALineIsLocalDateBlankTimeColonTextAndTheFractionIsIgnored)
{
    ASSERT_TRUE(m_log.Open(m_dir.Path(), "run"));
    EXPECT_TRUE(m_log.WriteLine("sweep gap", rzHighTime(kFixedSeconds, 0.0)));
    // Rounding 0.999 would show second 08; both entries must show 07.
    EXPECT_TRUE(m_log.WriteLine("sweep gap", rzHighTime(kFixedSeconds, 0.999)));

    // The expected stamp goes through the machine's own time zone, so the test holds wherever it
    // runs.
    const time_t seconds = kFixedSeconds;
    struct tm local
    {};
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    char expected[64];
    strftime(expected, sizeof expected, "%m/%d/%y %H:%M:%S: sweep gap", &local);

    const auto lines = Lines(ReadFileBytes(m_log.GetPath().ToStdString()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[1], expected);
}

TEST_F(LogFileTest, EveryLineOfAMessageIsAnEntryWithItsOwnTimeStamp)
{
    // LF, CRLF and a lone CR each count as one break. A break at the end adds no entry, while an
    // empty line or an empty message still gives one stamped entry with no text, so these five
    // messages make 2 + 3 + 1 + 3 + 1 = 10 entries.
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"Serial I/O Error: first\nsecond", {"Serial I/O Error: first", "second"}},
        {"crlf\r\nand cr\ralone", {"crlf", "and cr", "alone"}},
        {"a break at the end\n", {"a break at the end"}},
        {"an empty line\n\nbetween", {"an empty line", "", "between"}},
        {"", {""}},
    };
    ASSERT_TRUE(m_log.Open(m_dir.Path(), "run"));
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_TRUE(m_log.WriteLine(c.text, rzHighTime(kFixedSeconds, 0.0)));
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    }
    std::vector<std::string> texts;
    for (const std::string& line : Lines(ReadFileBytes(m_log.GetPath().ToStdString()))) {
        std::smatch match;
        // The dot in the pattern does not match a carriage return, so a CR left in an entry fails
        // here too.
        ASSERT_TRUE(std::regex_match(line, match, kLinePattern)) << "no time stamp: " << line;
        texts.push_back(match[1]);
    }
    EXPECT_EQ(texts, expected);
}

TEST_F(LogFileTest, ATimeWithNoLocalFormReadsErrorAndTheLineIsStillWritten)
{
    ASSERT_TRUE(m_log.Open(m_dir.Path(), "run"));
    // The year of this time does not fit the int in struct tm, so localtime_r cannot convert it.
    EXPECT_TRUE(m_log.WriteLine("far away", rzHighTime(INT64_MAX, 0.0)));
    EXPECT_EQ(ReadFileBytes(m_log.GetPath().ToStdString()), "Error: far away\n");
}

TEST_F(LogFileTest, TheFileIsNamedAfterTheNameAndTheLocalStartTime)
{
    rzHighTime::SetWallClock(&FixedClock);
    ASSERT_TRUE(m_log.Open(m_dir.Path(), "fscv"));
    const std::string path = m_log.GetPath().ToStdString();
    EXPECT_TRUE(std::regex_match(
        path, std::regex(m_dir.Path() + R"(/fscv_\d{4}_\d\d_\d\d__\d\d_\d\d_\d\d\.log)")))
        << path;
    // The pattern above checks only the shape of the name; this ties it to the very second the
    // clock returned.
    EXPECT_EQ(path, m_dir.Path() + "/fscv_"
                        + LogFile::FormatFileTime(rzHighTime(kFixedSeconds, 0)).ToStdString()
                        + ".log");
}

// Two runs started within one second share the file name: the second must not wipe the
// first run's lines.
TEST_F(LogFileTest, ASecondRunInTheSameSecondKeepsTheFirstRunsLines)
{
    rzHighTime::SetWallClock(&FixedClock);
    ASSERT_TRUE(m_log.Open(m_dir.Path(), "run"));
    m_log.WriteLine("first run", rzHighTime::Now());
    m_log.Close();

    LogFile second;
    ASSERT_TRUE(second.Open(m_dir.Path(), "run"));
    // Without equal paths the two runs would not share a file and the check below would prove
    // nothing.
    ASSERT_EQ(second.GetPath(), m_log.GetPath());
    second.WriteLine("second run", rzHighTime::Now());
    second.Close();

    const auto lines = Lines(ReadFileBytes(second.GetPath().ToStdString()));
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, kLinePattern)) << line;
        texts.push_back(match[1]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first run", "Stopped Logging", "second run",
                                               "Stopped Logging"}));
}

TEST_F(LogFileTest, AfterCloseWritesFailAndTheFileIsNotReopened)
{
    ASSERT_TRUE(m_log.Open(m_dir.Path(), "run"));
    m_log.WriteLine("event", rzHighTime::Now());
    m_log.Close();
    // Taken after the first close, so it already holds the closing line; the late write and the
    // second close must leave these bytes unchanged.
    const std::string closed = ReadFileBytes(m_log.GetPath().ToStdString());

    EXPECT_FALSE(m_log.IsOpen());
    EXPECT_FALSE(m_log.WriteLine("late", rzHighTime::Now()));
    m_log.Close(); // a second close writes nothing more
    EXPECT_EQ(ReadFileBytes(m_log.GetPath().ToStdString()), closed);
    const auto lines = Lines(closed);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines.back().find(": Stopped Logging"), std::string::npos);
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedLeavesTheLogClosed)
{
    EXPECT_FALSE(m_log.Open(m_dir.File("missing/folder"), "run"));
    EXPECT_FALSE(m_log.IsOpen());
    EXPECT_FALSE(m_log.WriteLine("lost", rzHighTime::Now()));
    m_log.Close();
}

TEST_F(LogFileTest, TheProcessLogRefusesWritesWhileClosed)
{
    // The process log is shared by the whole test program, so it is closed first in case something
    // else left it open.
    CloseLogFile();
    EXPECT_FALSE(LogMessage("nothing", rzHighTime::Now()));
    EXPECT_FALSE(WriteLogLine("nothing", rzHighTime::Now()));
}

// Writers on several threads while the log is closed under them: every line is whole,
// each accepted write is in the file exactly once, and "Stopped Logging" is the last line.
TEST_F(LogFileTest, ConcurrentWritersAndACloseProduceWholeLinesOnly)
{
    ASSERT_TRUE(m_log.Open(m_dir.Path(), "threads"));
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 400;
    std::atomic<int> accepted{0};
    std::atomic<int> started{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The writer number is captured by value because the loop goes on changing t while the
        // threads run.
        writers.emplace_back([&, t] {
            ++started;
            for (int i = 0; i < kLinesPerThread; ++i) {
                const std::string text =
                    "writer " + std::to_string(t) + " line " + std::to_string(i);
                if (m_log.WriteLine(text.c_str(), rzHighTime::Now()))
                    ++accepted;
            }
        });
    }
    // Asked without a pause, so the log closes while the writers are still writing.
    constexpr std::chrono::milliseconds kNoPause{0};
    // These waits use EXPECT, not ASSERT: returning early would destroy threads that are still
    // joinable, which ends the process through std::terminate.
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return started.load() == kThreads; },
                                      fscv::test::kGenerousWait, kNoPause))
        << started.load() << " writers started";
    // Half of 4 x 400 is 800 accepted lines, which leaves up to 800 more attempts to meet the
    // close.
    EXPECT_TRUE(
        fscv::test::WaitUntil([&] { return accepted.load() >= kThreads * kLinesPerThread / 2; },
                              fscv::test::kGenerousWait, kNoPause))
        << accepted.load() << " lines accepted";
    m_log.Close();
    // Joined before the count is read: a writer may have its line accepted but not yet have added
    // it to the count.
    for (auto& writer : writers)
        writer.join();

    const auto lines = Lines(ReadFileBytes(m_log.GetPath().ToStdString()));
    // One more than the accepted writes, for the closing line: 1000 accepted writes must give 1001
    // lines. A lost or doubled line changes the total.
    ASSERT_EQ(static_cast<int>(lines.size()), accepted.load() + 1);
    const std::regex writerText(R"(writer [0-3] line \d+)");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, kLinePattern)) << lines[i];
        // The whole text must match, so two lines run together fail. The range 0-3 has to follow
        // kThreads.
        EXPECT_TRUE(std::regex_match(std::string(match[1]), writerText)) << lines[i];
    }
    std::smatch last;
    ASSERT_TRUE(std::regex_match(lines.back(), last, kLinePattern));
    EXPECT_EQ(last[1], "Stopped Logging");
}

} // namespace
