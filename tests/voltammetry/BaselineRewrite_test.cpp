// The copy of a recording with a straight baseline taken out, on real files.

#include "voltammetry/BaselineRewrite.h"

#include "core/ComplexArray.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using fscv::test::TempDir;

constexpr int kSamples = 16;

rzHighTime TimeOf(int r)
{
    return rzHighTime(1700000000 + r / 10, 0.1 * (r % 10));
}

// A recording of `count` records whose sample k of record v is value(v, k).
void WriteRecording(const std::string& path, int count,
                    const std::function<double(int, int)>& value)
{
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
    EXPECT_FLOAT_EQ(waveform[3], -0.1f);
    std::vector<float> record(kSamples);
    for (int v = 0; v < count; ++v) {
        rzHighTime time;
        ASSERT_TRUE(out.ReadRecordSamples(uint32_t(v), record.data(), &time)) << v;
        EXPECT_EQ(time, TimeOf(v)) << v;
        for (int k = 0; k < kSamples; ++k)
            EXPECT_NEAR(record[size_t(k)], Response(v, k), 1e-3) << v << ", " << k;
    }
}

TEST(BaselineRewrite, TwentyRecordsGiveOneFlatBaselineAtTheirMean)
{
    TempDir dir;
    const std::string source = dir.File("run.fscv");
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
    WriteRecording(shortRun, 19, Drift);
    struct Case
    {
        const char* what;
        std::string source;
        std::string target;
        const char* reason;
    } cases[] = {
        {"too few records", shortRun, dir.File("a.fscv"), "at least 20 records"},
        {"no file open", std::string(), dir.File("b.fscv"), "no file is open"},
        {"copy over itself", dir.File("long.fscv"), dir.File("long.fscv"), "cannot replace"},
    };
    WriteRecording(dir.File("long.fscv"), 30, Drift);
    for (const Case& c : cases) {
        FSCV_BinaryFile in;
        if (!c.source.empty()) {
            ASSERT_TRUE(in.Open(c.source)) << c.what;
        }
        std::string error;
        EXPECT_FALSE(RewriteWithoutLinearBaseline(in, c.target, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        if (c.target != c.source) {
            EXPECT_NE(access(c.target.c_str(), F_OK), 0) << c.what;
        }
    }
    FSCV_BinaryFile stillWhole;
    ASSERT_TRUE(stillWhole.Open(dir.File("long.fscv")));
    EXPECT_EQ(stillWhole.GetRecordCount(), 30u);
}

} // namespace
