// The copy of a recording with a straight baseline taken out, on real files.

#include "voltammetry/BaselineRewrite.h"

#include "core/ComplexArray.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using fscv::test::ReadFileBytes;
using fscv::test::TempDir;
using fscv::test::WriteFileBytes;

constexpr int kSamples = 16;

// Record 23 gets second 1700000002 and fraction 0.3. The whole seconds are split off as integers,
// and the 0.1 s steps agree with the sweep period that WriteRecording() sets.
rzHighTime TimeOf(int r)
{
    return rzHighTime(1700000000 + r / 10, 0.1 * (r % 10));
}

// A recording of `count` records whose sample k of record v is value(v, k).
void WriteRecording(const std::string& path, int count,
                    const std::function<double(int, int)>& value)
{
    // The file object ends with this function, so callers can open the finished recording by its
    // path. A failed ASSERT here leaves only the helper: the test goes on with an incomplete file,
    // already marked as failed.
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    ComplexArray waveform;
    for (int k = 0; k < kSamples; ++k)
        waveform.AppendReal(-0.4 + 0.1 * k);
    ASSERT_TRUE(file.WriteWaveform(waveform));
    ASSERT_TRUE(file.SetScanRate(400.0f));
    ASSERT_TRUE(file.SetLowPotential(-0.4f));
    ASSERT_TRUE(file.SetHighPotential(1.3f));
    ASSERT_TRUE(file.SetSweepPeriod(0.1));
    for (int v = 0; v < count; ++v) {
        ComplexArray sweep;
        for (int k = 0; k < kSamples; ++k)
            sweep.AppendReal(value(v, k));
        ASSERT_TRUE(file.AppendRecord(sweep, TimeOf(v)));
    }
}

// A drift that grows evenly with the record index, and a response in records 30-32.
double Drift(int v, int k)
{
    return 50.0 + 3.0 * k + (0.25 + 0.01 * k) * v;
}

// Sits in the middle of the 60 records. The test expects it back at full size, which holds only if
// these records have no part in fitting the line.
double Response(int v, int k)
{
    return (v >= 30 && v <= 32) ? 10.0 * (k + 1) : 0.0;
}

TEST(BaselineRewrite, AnEvenDriftIsRemovedAndTheResponseStays)
{
    TempDir dir;
    const std::string source = dir.File("run.fscv");
    const std::string copy = dir.File("output.fscv");
    const int count = 60;
    WriteRecording(source, count, [](int v, int k) { return Drift(v, k) + Response(v, k); });
    FSCV_BinaryFile in;
    ASSERT_TRUE(in.Open(source));
    std::string error;
    ASSERT_TRUE(RewriteWithoutLinearBaseline(in, copy, &error)) << error;

    FSCV_BinaryFile out;
    ASSERT_TRUE(out.Open(copy)) << out.GetLastError();
    ASSERT_EQ(out.GetRecordCount(), uint32_t(count));
    ASSERT_EQ(out.GetSamplesPerSweep(), uint32_t(kSamples));
    EXPECT_EQ(out.GetScanRate(), 400.0f);
    EXPECT_EQ(out.GetLowPotential(), -0.4f);
    EXPECT_EQ(out.GetHighPotential(), 1.3f);
    EXPECT_NEAR(out.GetSweepPeriod(), 0.1, 1e-6);
    std::vector<float> waveform;
    ASSERT_TRUE(out.ReadWaveformSamples(waveform));
    ASSERT_EQ(waveform.size(), size_t(kSamples));
    // The waveform starts at -0.4 and rises by 0.1, so sample 3 is -0.1.
    EXPECT_FLOAT_EQ(waveform[3], -0.1f);
    std::vector<float> record(kSamples);
    for (int v = 0; v < count; ++v) {
        rzHighTime time;
        ASSERT_TRUE(out.ReadRecordSamples(uint32_t(v), record.data(), &time)) << v;
        EXPECT_EQ(time, TimeOf(v)) << v;
        // Samples are read back as floats, hence a tolerance instead of equality. Outside records
        // 30 to 32 the expected value is 0.
        for (int k = 0; k < kSamples; ++k)
            EXPECT_NEAR(record[size_t(k)], Response(v, k), 1e-3) << v << ", " << k;
    }
}

TEST(BaselineRewrite, TwentyRecordsGiveOneFlatBaselineAtTheirMean)
{
    TempDir dir;
    const std::string source = dir.File("run.fscv");
    // A step instead of a drift. The baseline at sample 5 is 205, so record 0 becomes 105 - 205 =
    // -100 and record 19 becomes 0; a line fitted through the first ten records would give other
    // values.
    WriteRecording(source, 20, [](int v, int k) { return v < 10 ? 100.0 + k : 200.0 + k; });
    FSCV_BinaryFile in;
    ASSERT_TRUE(in.Open(source));
    ASSERT_TRUE(RewriteWithoutLinearBaseline(in, dir.File("output.fscv")));
    FSCV_BinaryFile out;
    ASSERT_TRUE(out.Open(dir.File("output.fscv")));
    std::vector<float> record(kSamples);
    // Records 10-19 are both windows: the line is flat at their mean, 200 + k.
    ASSERT_TRUE(out.ReadRecordSamples(0, record.data()));
    EXPECT_NEAR(record[5], -100.0, 1e-3);
    ASSERT_TRUE(out.ReadRecordSamples(19, record.data()));
    EXPECT_NEAR(record[5], 0.0, 1e-3);
}

TEST(BaselineRewrite, RefusedSourcesWriteNothing)
{
    TempDir dir;
    const std::string shortRun = dir.File("short.fscv");
    // One record short of the 20 that a rewrite needs.
    WriteRecording(shortRun, 19, Drift);
    struct Case
    {
        const char* what;
        // Empty means that no file is opened before the call.
        std::string source;
        std::string target;
        const char* reason;
        // Set where the target exists beforehand because it is the source itself; the bytes
        // compared after the loop then show that it was left alone.
        bool targetIsSource;
    } cases[] = {
        {"too few records", shortRun, dir.File("a.fscv"), "at least 20 records", false},
        {"no file open", std::string(), dir.File("b.fscv"), "no file is open", false},
        {"copy over itself", dir.File("long.fscv"), dir.File("long.fscv"), "cannot replace", true},
        {"itself by another spelling", dir.File("long.fscv"), dir.Path() + "/./long.fscv",
         "cannot replace", true},
        {"itself by a hard link", dir.File("long.fscv"), dir.File("linked.fscv"), "cannot replace",
         true},
    };
    WriteRecording(dir.File("long.fscv"), 30, Drift);
    // A hard link is a second name for the same file, so comparing paths, even resolved ones,
    // could not reveal that the copy would replace its own source.
    ASSERT_EQ(link(dir.File("long.fscv").c_str(), dir.File("linked.fscv").c_str()), 0);
    const std::string longBytes = ReadFileBytes(dir.File("long.fscv"));
    for (const Case& c : cases) {
        FSCV_BinaryFile in;
        if (!c.source.empty()) {
            ASSERT_TRUE(in.Open(c.source)) << c.what;
        }
        std::string error;
        EXPECT_FALSE(RewriteWithoutLinearBaseline(in, c.target, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        if (!c.targetIsSource) {
            EXPECT_NE(access(c.target.c_str(), F_OK), 0) << c.what;
        }
    }
    EXPECT_EQ(ReadFileBytes(dir.File("long.fscv")), longBytes);
    // No half-written copy stays beside the source under the .partial name either.
    EXPECT_NE(access((dir.File("long.fscv") + ".partial").c_str(), F_OK), 0);
}

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // Copied at once, because the next readdir() may overwrite the entry.
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir() promises no order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A copy that cannot be completed (the disk fills up) or put in place (a
// folder has the name) leaves what had the name as it was and nothing beside
// it; a complete one replaces the previous copy.
TEST(BaselineRewrite, OnlyACompleteCopyReplacesThePreviousOne)
{
    enum class Trouble
    {
        None,
        DiskFull,
        FolderAtTheName
    };
    struct Case
    {
        const char* what;
        Trouble trouble;
    };
    for (const Case& c : {Case{"complete", Trouble::None}, Case{"disk full", Trouble::DiskFull},
                          Case{"a folder at the name", Trouble::FolderAtTheName}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string source = dir.File("run.fscv");
        const std::string target = dir.File("output.fscv");
        WriteRecording(source, 40, Drift);
        const std::string previous = "an earlier copy";
        if (c.trouble == Trouble::FolderAtTheName)
            ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
        else
            WriteFileBytes(target, previous);
        const size_t sourceSize = ReadFileBytes(source).size();
        FSCV_BinaryFile in;
        ASSERT_TRUE(in.Open(source));

        std::string error;
        bool written;
        if (c.trouble == Trouble::DiskFull) {
            // Half the source's size makes writing fail partway through the copy. The limit object
            // lives only in this block, so the checks afterwards run without it.
            fscv::test::FileSizeLimit full(
                rlim_t(sourceSize / 2)); // the copy is as long as its source
            ASSERT_TRUE(full.IsSet());
            written = RewriteWithoutLinearBaseline(in, target, &error);
        } else {
            written = RewriteWithoutLinearBaseline(in, target, &error);
        }

        // Holds in all three cases: a temporary file left behind would show up as a third name.
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"output.fscv", "run.fscv"}));
        if (c.trouble == Trouble::None) {
            ASSERT_TRUE(written) << error;
            FSCV_BinaryFile out;
            ASSERT_TRUE(out.Open(target)) << out.GetLastError();
            EXPECT_EQ(out.GetRecordCount(), 40u);
        } else {
            EXPECT_FALSE(written);
            // Each failure has to give a reason as well as return false.
            EXPECT_FALSE(error.empty());
            if (c.trouble == Trouble::FolderAtTheName)
                EXPECT_TRUE(FolderNames(target).empty());
            else
                EXPECT_EQ(ReadFileBytes(target), previous);
        }
    }
}

} // namespace
