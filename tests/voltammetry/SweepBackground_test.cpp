/*
 * Checks the background that SweepProcessor subtracts from sweeps, whether it is taken from a
 * range of ring slots, loaded from a table file or zeroed. The fixture fills the ring with
 * constant slots, so an expected mean or difference follows from slot numbers. Where a request
 * should be refused, a recognisable background is set first, because the refusal must leave it in
 * place. Results are read from GetBackground() or, where the subtraction itself matters, from a
 * slot's secondLine.
 */
#include "voltammetry/SweepProcessor.h"

#include "storage/files/FSCV_TSV_File.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using fscv::test::TempDir;

namespace {

ComplexArray RealArray(const std::vector<double>& values)
{
    ComplexArray a;
    for (double v : values)
        a.AppendReal(v);
    return a;
}

std::vector<double> Reals(const ComplexArray& a)
{
    std::vector<double> values;
    for (uint32_t k = 0; k < a.GetCount(); ++k)
        values.push_back(a.Get(k).re);
    return values;
}

// A ring of 50 slots of 4 samples; slot i holds the constant i.
class BackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.SetVoltages(0.0, 1.0);
        ASSERT_TRUE(processor.SetSamplesPerSweep(4));
        processor.SetSweepCount(50);
        processor.SetMedianFilter(false);
        processor.SetAverageCount(1);
        for (int i = 0; i < 50; ++i)
            processor.GetRing().Slot(i).samples = RealArray(std::vector<double>(4, double(i)));
    }
    // Each sweep needs three values, one per point of the axis written below. The write is checked
    // with EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    std::string WriteTable(const std::string& name, const std::vector<std::vector<double>>& sweeps)
    {
        FSCV_TSV_File file;
        std::vector<ComplexArray> columns;
        for (const auto& sweep : sweeps)
            columns.push_back(RealArray(sweep));
        const std::string path = dir.File(name);
        EXPECT_TRUE(file.Write(path, RealArray({0.1, 0.2, 0.3}), columns)) << file.GetLastError();
        return path;
    }

    TempDir dir;
    SweepProcessor processor;
};

TEST_F(BackgroundTest, SelectionTakesTheMeanOfTheSlotsBeforeTheEndMarker)
{
    struct Case
    {
        double start, end;
        bool changed;
        double mean; // every sample of the background
    };
    // The range excludes the upper marker: 10 and 12 give (10 + 11) / 2 = 10.5. For 60 and 70 the
    // expected 48.0 is the value of slot 48 alone, as markers 48 and 49 would give.
    const Case cases[] = {
        {10.0, 12.0, true, 10.5}, // slots 10 and 11
        {12.0, 10.0, true, 10.5}, // swapped
        {10.7, 12.9, true, 10.5}, // markers are truncated
        {-3.0, 2.0, true, 0.5},   // before the ring: from slot 0
        {60.0, 70.0, true, 48.0}, // both past the end: the last two slots
        {5.0, 5.0, false, 0.0},   // same position
        {49.0, 60.0, false, 0.0}, // clamps to one position: nothing to average
    };
    for (const Case& c : cases) {
        // Slots hold 0 to 49, so no mean can be -1; finding it afterwards shows that nothing was
        // written.
        processor.SetBackground(RealArray({-1, -1, -1, -1}));
        EXPECT_EQ(processor.SetBackgroundFromSelection(c.start, c.end), c.changed)
            << c.start << " " << c.end;
        const std::vector<double> expected =
            c.changed ? std::vector<double>(4, c.mean) : std::vector<double>{-1, -1, -1, -1};
        EXPECT_EQ(Reals(processor.GetBackground()), expected) << c.start << " " << c.end;
        // The remembered markers are the caller's, truncated but neither swapped nor clamped, and
        // they are updated on a refusal too: 12.0 and 10.0 stay 12 and 10.
        EXPECT_EQ(processor.GetLastBackgroundStart(), int(c.start));
        EXPECT_EQ(processor.GetLastBackgroundEnd(), int(c.end));
    }
    // A ring of one slot has no range to take.
    processor.SetSweepCount(1);
    EXPECT_FALSE(processor.SetBackgroundFromSelection(0.0, 1.0));
}

TEST_F(BackgroundTest, FileGivesTheMeanOfItsSweeps)
{
    // Means run across the sweeps, sample by sample: (1 + 3 + 5) / 3 = 3, (2 + 4 + 9) / 3 = 5, (3
    // + 5 + 1) / 3 = 3. The file sets the background's length, here three against the ring's four
    // samples.
    const std::string path = WriteTable("backgrounds.tsv", {{1, 2, 3}, {3, 4, 5}, {5, 9, 1}});
    std::string error;
    ASSERT_TRUE(processor.LoadBackgroundFile(path, &error)) << error;
    const std::vector<double> background = Reals(processor.GetBackground());
    ASSERT_EQ(background.size(), 3u);
    EXPECT_NEAR(background[0], 3.0, 1e-6);
    EXPECT_NEAR(background[1], 5.0, 1e-6);
    EXPECT_NEAR(background[2], 3.0, 1e-6);
    // The ring was reprocessed with it (slot 7 = 7 - mean).
    EXPECT_NEAR(processor.GetRing().Slot(7).secondLine.Get(1).re, 2.0, 1e-6);
}

TEST_F(BackgroundTest, AFileThatFailsKeepsTheBackgroundInUse)
{
    processor.SetBackground(RealArray({7, 7, 7, 7}));
    fscv::test::WriteFileBytes(dir.File("empty.tsv"), "0\t0\n");
    fscv::test::WriteFileBytes(dir.File("short.tsv"), "2\t3\n0.1\t1\t2\n0.2\t1\n");
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", dir.File("nothing-here.tsv")},
        {"no sweeps", dir.File("empty.tsv")},
        {"short table", dir.File("short.tsv")},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that one failure's message cannot pass for the next one's.
        std::string error;
        EXPECT_FALSE(processor.LoadBackgroundFile(c.path, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(Reals(processor.GetBackground()), (std::vector<double>{7, 7, 7, 7})) << c.name;
    }
    // An empty name is no request at all.
    std::string error;
    EXPECT_FALSE(processor.LoadBackgroundFile("", &error));
    EXPECT_TRUE(error.empty());
}

TEST_F(BackgroundTest, ZeroBackgroundLeavesTheNextSweepUnsubtracted)
{
    processor.SetBackground(RealArray({1, 1, 1, 1}));
    processor.ProcessSweep(0, RealArray({5, 5, 5, 5}));
    EXPECT_EQ(Reals(processor.GetRing().Slot(0).secondLine), (std::vector<double>{4, 4, 4, 4}));
    processor.ZeroBackground();
    // Zeroing leaves an empty array, not four zeros.
    EXPECT_EQ(processor.GetBackground().GetCount(), 0u);
    processor.ProcessSweep(0, RealArray({5, 5, 5, 5}));
    EXPECT_EQ(Reals(processor.GetRing().Slot(0).secondLine), (std::vector<double>{5, 5, 5, 5}));
}

} // namespace
