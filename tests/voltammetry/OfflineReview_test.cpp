#include "voltammetry/OfflineReview.h"

#include "storage/files/CharSeparatedValueDataFile.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/NumberText.h"
#include "tests/support/VectorPaths.h"
#include "tests/support/ExportedTsv.h"
#include "tests/support/TempDir.h"
#include "voltammetry/SweepAveraging.h"
#include "voltammetry/SweepGaps.h"
#include "voltammetry/SweepProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using fscv::test::ExportedFields;
using fscv::test::TempDir;

namespace {

constexpr uint32_t kSweep = 400;

ComplexArray Constant(uint32_t n, double value)
{
    ComplexArray a;
    for (uint32_t k = 0; k < n; ++k)
        a.AppendReal(value);
    return a;
}

class CancelAfter : public ReviewProgress
{
public:
    explicit CancelAfter(int updates) : m_left(updates) {}
    bool Update(int, int, const wxString&) override { return m_left-- > 0; }

private:
    int m_left;
};

// A recording of `records` sweeps of 10 samples, record i holding the
// constant 10 i, half a second apart; a ring of 4 slots over the same axis.
class OfflineReviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.SetVoltages(0.0, 1.0);
        ASSERT_TRUE(processor.SetSamplesPerSweep(10));
        processor.SetSweepPeriod(0.5);
        processor.SetSweepCount(4);
        processor.SetMedianFilter(false);
        processor.SetAverageCount(1);
        review.SetFile(&file);
    }
    void Record(int records)
    {
        ASSERT_TRUE(file.Create(dir.File("run.fscv"))) << file.GetLastError();
        ASSERT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
        ASSERT_TRUE(file.SetStartTime(start));
        for (int i = 0; i < records; ++i)
            ASSERT_TRUE(file.AppendRecord(Constant(10, 10.0 * i), RecordTime(i)));
    }
    rzHighTime RecordTime(int i) const { return rzHighTime::AddSeconds(start, 0.5 * i); }
    long long RowsOf(const std::string& path)
    {
        CharSeparatedValueDataFile written;
        EXPECT_TRUE(written.Open(path)) << written.GetLastError();
        return written.GetRowCount();
    }

    TempDir dir;
    const rzHighTime start{1700000000, 0.0};
    FSCV_BinaryFile file;
    SweepProcessor processor;
    OfflineReview review{processor};
};

TEST_F(OfflineReviewTest, LoadingFillsTheRingFromTheReviewTimeAndEmptiesTheRest)
{
    EXPECT_EQ(review.LoadSweepsFromFile(), 0); // no file open yet
    Record(5);
    review.SetReviewTime(RecordTime(2));
    ASSERT_EQ(review.LoadSweepsFromFile(), 3); // records 2, 3, 4
    rzMutexLocker lock(processor.GetLock());
    const SweepRing& ring = processor.GetRing();
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(ring.Slot(s).time, RecordTime(2 + s)) << s;
        EXPECT_EQ(ring.Slot(s).secondLine.Get(9).re, 10.0 * (2 + s)) << s;
    }
    EXPECT_EQ(ring.Slot(3).samples.GetCount(), 0u);
    EXPECT_EQ(ring.Slot(3).secondLine.GetCount(), 0u);
    // The slot past the end keeps the period: the views span what the ring covers.
    EXPECT_EQ(ring.Slot(3).time, RecordTime(5));
    EXPECT_NEAR(ring.SpanSeconds(), 1.5, 1e-9);
    EXPECT_EQ(review.GetFileStartTime(), start);
}

// Records holding values that are not numbers draw everything but those values; one
// whose time is not a time keeps its place in the ring a period after the one before.
TEST_F(OfflineReviewTest, ValuesThatAreNotNumbersAreLeftOutOfTheRing)
{
    Record(5);
    file.Close();
    const std::string path = dir.File("run.fscv");
    std::string image = fscv::test::ReadFileBytes(path);
    const size_t firstRecord = 1024 + 4 * 10;
    const size_t recordBytes = 16 + 4 * 10;
    const auto put32 = [&](size_t at, float value) { std::memcpy(&image[at], &value, 4); };
    const auto put64 = [&](size_t at, double value) { std::memcpy(&image[at], &value, 8); };
    put32(firstRecord + 1 * recordBytes + 16 + 4 * 3, std::numeric_limits<float>::quiet_NaN());
    put64(firstRecord + 2 * recordBytes + 8, std::numeric_limits<double>::quiet_NaN());
    put32(firstRecord + 3 * recordBytes + 16, std::numeric_limits<float>::infinity());
    fscv::test::WriteFileBytes(path, image);
    ASSERT_TRUE(file.OpenForReading(path)) << file.GetLastError();

    review.SetReviewTime(start);
    ASSERT_EQ(review.LoadSweepsFromFile(), 4);
    rzMutexLocker lock(processor.GetLock());
    const SweepRing& ring = processor.GetRing();
    const uint32_t drawn[] = {10, 10, 0, 10};
    const int leftOut[] = {-1, 3, -1, 0}; // the one sample each draws without
    size_t traced = 0;
    for (int s = 0; s < 4; ++s) {
        const SweepLine& line = ring.Slot(s).secondLine;
        ASSERT_EQ(line.GetCount(), drawn[s]) << s;
        for (uint32_t k = 0; k < line.GetCount(); ++k)
            EXPECT_EQ(std::isfinite(line.Data()[k]), int(k) != leftOut[s]) << s << " at " << k;
        EXPECT_TRUE(std::isfinite(ring.SecondsFromStart(s))) << s;
        traced += line.GetCount() > 0 && int(processor.TraceIndex()) != leftOut[s];
    }
    EXPECT_EQ(ring.Slot(2).samples.GetCount(), 0u) << "a record without a time is left out";
    EXPECT_EQ(ring.Slot(2).time, RecordTime(2));
    EXPECT_EQ(ring.Slot(3).time, RecordTime(3));
    // The time plot has a point for each slot with a value at its index.
    EXPECT_EQ(processor.GetTraceSeconds().size(), traced);
}

// A recording stopped before its first sweep holds none: the ring is empty and
// its slots stand a period apart from the review time.
TEST_F(OfflineReviewTest, AFileWithoutRecordsLeavesTheRingEmptyOnItsTimeAxis)
{
    Record(0);
    review.SetReviewTime(start);
    EXPECT_EQ(review.LoadSweepsFromFile(), 0);
    rzMutexLocker lock(processor.GetLock());
    const SweepRing& ring = processor.GetRing();
    for (int s = 0; s < ring.GetSize(); ++s) {
        EXPECT_EQ(ring.Slot(s).samples.GetCount(), 0u) << s;
        EXPECT_EQ(ring.Slot(s).time, RecordTime(s)) << s;
    }
}

TEST_F(OfflineReviewTest, FileTraceAveragesBackwardAndSkipsBothEnds)
{
    wxString message;
    EXPECT_FALSE(review.GenerateTimeCurrentPlot(nullptr, &message));
    EXPECT_EQ(message, "Open a file first.");

    struct Case
    {
        int records, average;
        std::vector<double> times, currents;
    };
    const Case cases[] = {
        {6, 1, {0.5, 1.0, 1.5, 2.0}, {10, 20, 30, 40}},
        {7, 2, {1.0, 1.5, 2.0}, {15, 25, 35}}, // point v: mean of records v - 1, v
        {4, 2, {}, {}},                        // 2 x A records: no point
        {2, 0, {}, {}},                        // A = 0 counts as 1
    };
    for (const Case& c : cases) {
        Record(c.records);
        processor.SetAverageCount(c.average);
        ASSERT_TRUE(review.GenerateTimeCurrentPlot(nullptr, &message)) << message;
        std::vector<double> times, currents;
        for (uint32_t i = 0; i < review.GetTraceTimes().GetCount(); ++i) {
            times.push_back(review.GetTraceTimes().Get(i).re);
            currents.push_back(review.GetTraceCurrents().Get(i).re);
        }
        EXPECT_EQ(times, c.times) << c.records << " records, A " << c.average;
        EXPECT_EQ(currents, c.currents) << c.records << " records, A " << c.average;
    }
    // A cancelled progress keeps what was computed.
    Record(10);
    processor.SetAverageCount(1);
    CancelAfter cancel(3);
    EXPECT_TRUE(review.GenerateTimeCurrentPlot(&cancel, &message));
    EXPECT_EQ(review.GetTraceTimes().GetCount(), 3u);
}

TEST_F(OfflineReviewTest, ExportsWriteOneRowPerValue)
{
    Record(8);
    ASSERT_TRUE(review.GenerateTimeCurrentPlot(nullptr, nullptr));
    std::string error;
    ASSERT_TRUE(review.SaveTimeCurrentToTsv(dir.File("tvsi.tsv"), nullptr, &error)) << error;
    EXPECT_EQ(RowsOf(dir.File("tvsi.tsv")), 6);

    processor.SetSweepCount(50);
    processor.UpdateSweepTimes(start);
    for (int s = 0; s < 50; ++s)
        processor.ProcessSweep(s, Constant(10, s));
    // The time plot's export writes the points the plot draws: live, every slot.
    ASSERT_TRUE(review.SaveTimePlotToTsv(dir.File("timeplot.tsv"), nullptr, &error)) << error;
    EXPECT_EQ(RowsOf(dir.File("timeplot.tsv")), 50);
    // Reprocessed with A = 5, slots 0 .. 45 hold means of five sweeps; the last
    // four are hidden, and the export leaves them out as the plot does.
    processor.SetAverageCount(5);
    processor.ReprocessAllSweeps(false);
    ASSERT_TRUE(review.SaveTimePlotToTsv(dir.File("timeplot.tsv"), nullptr, &error)) << error;
    EXPECT_EQ(RowsOf(dir.File("timeplot.tsv")), 46);
    {
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetTraceSeconds().size(), 46u);
    }

    processor.SetTimeCursor(2.0);
    ASSERT_TRUE(review.SaveVoltammogramToTsv(dir.File("voltammogram.tsv"), nullptr, &error))
        << error;
    EXPECT_EQ(RowsOf(dir.File("voltammogram.tsv")), 10);
    // A blank slot at the cursor exports nothing.
    processor.ClearSlotLines(4);
    EXPECT_FALSE(review.SaveVoltammogramToTsv(dir.File("none.tsv"), nullptr, &error));
    EXPECT_FALSE(error.empty());
}

// The trace computed the plain way: every record read whole, the mean of the
// last A records, both filters over the whole sweep, the value at the trace
// index. A record's NaN counts as 0; a record whose NaN leaves out the whole sweep's
// point at b (its colour plot leaves it out there) counts as zeros, and the points
// whose means it takes part in are left out.
std::vector<double> WholeSweepTrace(FSCV_BinaryFile& file, uint32_t b, int average, int width,
                                    bool smooth)
{
    std::vector<double> trace;
    const int count = int(file.GetRecordCount());
    std::vector<ComplexArray> records{size_t(count)};
    std::vector<bool> holdsNaN(size_t(count), false);
    SweepGaps gaps;
    for (int r = 0; r < count; ++r) {
        ComplexArray& record = records[size_t(r)];
        EXPECT_TRUE(file.ReadRecord(uint32_t(r), record));
        if (!gaps.TakeOut(record.Data(), record.GetCount(), smooth, width))
            continue;
        holdsNaN[size_t(r)] = gaps.IsLeftOut(b);
        if (holdsNaN[size_t(r)])
            record = Constant(record.GetCount(), 0.0);
    }
    RunningMedian median;
    for (int v = average; v < count - average; ++v) {
        bool leftOut = false;
        for (int r = v - average + 1; r <= v; ++r)
            leftOut = leftOut || holdsNaN[size_t(r)];
        if (leftOut)
            continue;
        ComplexArray sum;
        for (int r = 0; r < average; ++r)
            SweepAveraging::AddInto(sum, records[size_t(r)]);
        for (int r = average; r <= v; ++r) {
            SweepAveraging::AddInto(sum, records[size_t(r)]);
            const ComplexArray& oldest = records[size_t(r - average)];
            Complex* out = sum.Data();
            for (uint32_t k = 0; k < sum.GetCount(); ++k)
                out[k] -= oldest.Get(k);
        }
        ComplexArray mean = sum / double(average);
        if (smooth) {
            ComplexArray smoothed;
            mean.MedianFilterInto(mean, width, median);
            mean.MovingAverageInto(smoothed, width);
            mean = smoothed;
        }
        trace.push_back(mean.Get(b).re);
    }
    return trace;
}

TEST_F(OfflineReviewTest, FileTraceEqualsTheWholeSweepFiltersBitForBit)
{
    // Noisy sweeps of 120 samples, two of them with a NaN sample; trace indices
    // at both ends and inside, widths from 1 to wider than the sweep.
    ASSERT_TRUE(file.Create(dir.File("noisy.fscv"))) << file.GetLastError();
    ComplexArray waveform;
    for (uint32_t k = 0; k < 120; ++k)
        waveform.AppendReal(double(std::min(k, 120 - k)) / 60.0); // 0 .. 1 V and back
    ASSERT_TRUE(file.WriteWaveform(waveform));
    ASSERT_TRUE(file.SetStartTime(start));
    std::mt19937 random(77);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int i = 0; i < 14; ++i) {
        ComplexArray sweep;
        for (uint32_t k = 0; k < 120; ++k)
            sweep.AppendReal((i == 4 || i == 10) && k == uint32_t(17 * i) % 120
                                 ? std::nan("")
                                 : 0.5 * k + noise(random));
        ASSERT_TRUE(file.AppendRecord(sweep, RecordTime(i)));
    }
    struct Case
    {
        double potential;
        int average, width;
        bool smooth;
    };
    const Case cases[] = {
        {-1.0, 3, 15, true}, {0.05, 2, 15, true}, {0.5, 3, 15, true},  {1.5, 1, 15, true},
        {0.5, 1, 1, true},   {0.5, 4, 2, true},   {0.9, 3, 30, true},  {0.5, 2, 100, true},
        {0.95, 5, 7, true},  {0.5, 3, 15, false}, {1.5, 2, 15, false},
    };
    for (const Case& c : cases) {
        processor.SetTracePotential(c.potential);
        processor.SetAverageCount(c.average);
        processor.SetMedianWidth(c.width);
        processor.SetMedianFilter(c.smooth);
        const uint32_t b = OfflineReview::TraceIndexForWaveform(waveform, c.potential);
        // The whole-sweep filters of the baseline path; the trace on every path.
        const VectorPath before = VectorPathInUse();
        UseVectorPath(VectorPath::Baseline);
        const std::vector<double> expected = WholeSweepTrace(file, b, c.average, c.width, c.smooth);
        ForEachVectorPath([&](VectorPath) {
            wxString message;
            ASSERT_TRUE(review.GenerateTimeCurrentPlot(nullptr, &message)) << message;
            ASSERT_EQ(review.GetTraceCurrents().GetCount(), uint32_t(expected.size()));
            for (uint32_t i = 0; i < expected.size(); ++i) {
                const double got = review.GetTraceCurrents().Get(i).re;
                // Bit for bit.
                EXPECT_EQ(std::memcmp(&got, &expected[i], sizeof got), 0)
                    << "point " << i << ": " << got << " against " << expected[i] << ", potential "
                    << c.potential << ", A " << c.average << ", width " << c.width;
            }
        });
        UseVectorPath(before);
    }
}

} // namespace

namespace {

// The trace the plain way in one pass: the running sum of the last A records,
// the mean, both filters over the whole sweep, the value at b.
std::vector<double> StreamedWholeSweepTrace(FSCV_BinaryFile& file, uint32_t records, uint32_t b,
                                            int average, int width)
{
    std::vector<ComplexArray> sweeps{size_t(records)};
    for (uint32_t r = 0; r < records; ++r)
        EXPECT_TRUE(file.ReadRecord(r, sweeps[r]));
    std::vector<double> trace;
    RunningMedian median;
    ComplexArray sum;
    for (int r = 0; r < average; ++r)
        SweepAveraging::AddInto(sum, sweeps[size_t(r)]);
    for (int v = average; v < int(records) - average; ++v) {
        SweepAveraging::AddInto(sum, sweeps[size_t(v)]);
        Complex* out = sum.Data();
        for (uint32_t k = 0; k < sum.GetCount(); ++k)
            out[k] -= sweeps[size_t(v - average)].Get(k);
        ComplexArray mean = sum / double(average);
        ComplexArray smoothed;
        mean.MedianFilterInto(mean, width, median);
        mean.MovingAverageInto(smoothed, width);
        trace.push_back(smoothed.Get(b).re);
    }
    return trace;
}

} // namespace

// A recording long enough to take several block reads and smoothing batches:
// the trace still equals the whole-sweep filters bit for bit, a cancel keeps
// exactly the points before it, and a file cut short after opening ends the
// trace at its first missing record with the points before it kept.
TEST_F(OfflineReviewTest, LongFileTraceMatchesAcrossBlocksCancelAndACutTail)
{
    constexpr uint32_t kSamples = 60;
    constexpr uint32_t kRecords = 1300;
    const std::string path = dir.File("long.fscv");
    ASSERT_TRUE(file.Create(path)) << file.GetLastError();
    ComplexArray waveform;
    for (uint32_t k = 0; k < kSamples; ++k)
        waveform.AppendReal(double(std::min(k, kSamples - k)) / 30.0);
    ASSERT_TRUE(file.WriteWaveform(waveform));
    ASSERT_TRUE(file.SetStartTime(start));
    std::mt19937 random(1300);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (uint32_t i = 0; i < kRecords; ++i) {
        ComplexArray sweep;
        for (uint32_t k = 0; k < kSamples; ++k)
            sweep.AppendReal(0.3 * k + std::sin(0.01 * i) + noise(random));
        ASSERT_TRUE(file.AppendRecord(sweep, RecordTime(int(i))));
    }
    const int average = 3;
    const int width = 7;
    processor.SetTracePotential(0.6);
    processor.SetAverageCount(average);
    processor.SetMedianWidth(width);
    processor.SetMedianFilter(true);
    const uint32_t b = OfflineReview::TraceIndexForWaveform(waveform, 0.6);
    const std::vector<double> expected = StreamedWholeSweepTrace(file, kRecords, b, average, width);
    const auto expectPrefix = [&](size_t points) {
        ASSERT_EQ(review.GetTraceCurrents().GetCount(), uint32_t(points));
        for (uint32_t i = 0; i < points; ++i) {
            const double got = review.GetTraceCurrents().Get(i).re;
            ASSERT_EQ(std::memcmp(&got, &expected[i], sizeof got), 0)
                << "point " << i << ": " << got << " against " << expected[i];
            ASSERT_EQ(review.GetTraceTimes().Get(i).re, 0.5 * (i + average)) << "point " << i;
        }
    };

    wxString message;
    ASSERT_TRUE(review.GenerateTimeCurrentPlot(nullptr, &message)) << message;
    expectPrefix(expected.size());

    CancelAfter cancel(1100);
    ASSERT_TRUE(review.GenerateTimeCurrentPlot(&cancel, &message)) << message;
    expectPrefix(1100);

    const uint32_t kept = 700;
    ASSERT_EQ(truncate(path.c_str(), off_t(file.GetRecordOffset() + kept * file.GetRecordSize()
                                           + file.GetRecordSize() / 2)),
              0);
    EXPECT_FALSE(review.GenerateTimeCurrentPlot(nullptr, &message));
    EXPECT_EQ(message, wxString::Format("Record %u of the file cannot be read.", kept));
    expectPrefix(kept - average);
}

// A cancelled export writes nothing under its name: the previous file stays
// and no unfinished file is left beside it.
TEST_F(OfflineReviewTest, CancelledExportsKeepThePreviousFile)
{
    Record(8);
    ASSERT_TRUE(review.GenerateTimeCurrentPlot(nullptr, nullptr));
    processor.SetAverageCount(1);
    processor.UpdateSweepTimes(start);
    for (int s = 0; s < 4; ++s)
        processor.ProcessSweep(s, Constant(10, s));
    processor.SetTimeCursor(0.0);
    using Export = bool (OfflineReview::*)(const std::string&, ReviewProgress*, std::string*);
    const struct
    {
        const char* name;
        Export write;
    } exports[] = {
        {"T vs I", &OfflineReview::SaveTimeCurrentToTsv},
        {"voltammogram", &OfflineReview::SaveVoltammogramToTsv},
        {"time plot", &OfflineReview::SaveTimePlotToTsv},
    };
    const std::string path = dir.File("export.tsv");
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        fscv::test::WriteFileBytes(path, "the previous export");
        CancelAfter cancel(2);
        std::string error = "unchanged";
        EXPECT_FALSE((review.*e.write)(path, &cancel, &error));
        EXPECT_EQ(error, "") << "a cancel is no failure to report";
        EXPECT_EQ(fscv::test::ReadFileBytes(path), "the previous export");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                std::filesystem::directory_iterator()),
                  2)
            << "only the recording and the previous export";
        CancelAfter never(1000);
        ASSERT_TRUE((review.*e.write)(path, &never, &error)) << error;
        EXPECT_GT(RowsOf(path), 0);
    }
}

// The views keep the processed lines as floats; the exports print the values
// processed exactly, as the plain way makes them from the slots' samples:
// the mean of three sweeps less the background, smoothed. A ring processed
// with a background since let go exports what it shows.
TEST_F(OfflineReviewTest, ExportsPrintTheExactlyProcessedValues)
{
    constexpr int kSlots = 12;
    constexpr int kAverage = 3;
    constexpr int kWidth = 5;
    ASSERT_TRUE(processor.SetSamplesPerSweep(int(kSweep)));
    processor.SetSweepCount(kSlots);
    processor.UpdateSweepTimes(start);
    processor.SetMedianFilter(true);
    processor.SetMedianWidth(kWidth);
    processor.SetAverageCount(kAverage);
    std::mt19937 random(17);
    std::normal_distribution<double> noise(0.0, 3.0);
    ComplexArray background;
    for (uint32_t k = 0; k < kSweep; ++k)
        background.AppendReal(10.0 * std::sin(0.05 * k) + noise(random));
    processor.SetBackground(background);
    std::vector<ComplexArray> sweeps(kSlots);
    {
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < kSlots; ++s) {
            for (uint32_t k = 0; k < kSweep; ++k)
                sweeps[size_t(s)].AppendReal(
                    double(float(100.0 + 40.0 * std::cos(0.03 * k + s) + noise(random))));
            processor.GetRing().Slot(s).samples = sweeps[size_t(s)];
        }
    }
    processor.ReprocessAllSweeps(false);
    const auto plain = [&](int slot) {
        std::vector<const ComplexArray*> window;
        for (int j = slot; j < slot + kAverage; ++j)
            window.push_back(&sweeps[size_t(j)]);
        ComplexArray mean;
        EXPECT_TRUE(SweepAveraging::MeanOf(window, mean));
        for (uint32_t k = 0; k < mean.GetCount(); ++k)
            mean.Data()[k] = mean.Get(k) - background.Get(k);
        RunningMedian median;
        ComplexArray smoothed;
        mean.MedianFilterInto(mean, kWidth, median);
        mean.MovingAverageInto(smoothed, kWidth);
        return smoothed;
    };
    const auto printed = [](double value) { return fscv::files::FormatScientific6(value); };
    std::string error;
    const int cursor = 4;
    processor.SetTimeCursor(0.5 * cursor);
    ASSERT_TRUE(review.SaveVoltammogramToTsv(dir.File("cv.tsv"), nullptr, &error)) << error;
    const std::vector<std::vector<std::string>> cv = ExportedFields(dir.File("cv.tsv"), 2);
    const ComplexArray expected = plain(cursor);
    ASSERT_EQ(cv.size(), size_t(kSweep));
    int roundedAway = 0; // values a float would print otherwise
    for (uint32_t k = 0; k < kSweep; ++k) {
        const double exact = expected.Get(k).re;
        EXPECT_EQ(cv[k][1], printed(exact)) << k;
        roundedAway += printed(double(float(exact))) != printed(exact);
    }
    EXPECT_GT(roundedAway, 0) << "the sweep tells floats from exact values";

    ASSERT_TRUE(review.SaveTimePlotToTsv(dir.File("time.tsv"), nullptr, &error)) << error;
    const std::vector<std::vector<std::string>> time = ExportedFields(dir.File("time.tsv"), 1);
    uint32_t b = 0;
    {
        rzMutexLocker lock(processor.GetLock());
        b = processor.TraceIndex();
    }
    ASSERT_EQ(time.size(), size_t(kSlots - kAverage + 1));
    for (int s = 0; s < kSlots - kAverage + 1; ++s)
        EXPECT_EQ(time[size_t(s)][0], printed(plain(s).Get(b).re)) << s;

    // "Zero Background" reprocesses nothing: the ring still shows the sweeps
    // less the old background, and so does the export.
    processor.ZeroBackground();
    ASSERT_TRUE(review.SaveVoltammogramToTsv(dir.File("cv.tsv"), nullptr, &error)) << error;
    const std::vector<std::vector<std::string>> shown = ExportedFields(dir.File("cv.tsv"), 2);
    ASSERT_EQ(shown.size(), size_t(kSweep));
    for (uint32_t k = 0; k < kSweep; ++k)
        EXPECT_EQ(shown[k][1], printed(double(float(expected.Get(k).re)))) << k;
}

// A ring larger than one block read and than the records left: every slot
// holds its record and time, the slots past the last record are emptied.
TEST_F(OfflineReviewTest, LoadingAcrossBlockReadsKeepsEveryRecordInItsSlot)
{
    Record(700);
    processor.SetSweepCount(600);
    review.SetReviewTime(RecordTime(300));
    ASSERT_EQ(review.LoadSweepsFromFile(), 400);
    rzMutexLocker lock(processor.GetLock());
    const SweepRing& ring = processor.GetRing();
    for (int s = 0; s < 600; ++s) {
        const SweepSlot& slot = ring.Slot(s);
        if (s >= 400) {
            ASSERT_EQ(slot.samples.GetCount(), 0u) << s;
            continue;
        }
        ASSERT_EQ(slot.samples.GetCount(), 10u) << s;
        ASSERT_EQ(slot.samples.Get(9).re, 10.0 * (300 + s)) << s;
        ASSERT_EQ(slot.samples.Get(9).im, 0.0) << s;
        ASSERT_EQ(slot.time, RecordTime(300 + s)) << s;
    }
}
