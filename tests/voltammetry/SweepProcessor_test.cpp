#include "voltammetry/SweepProcessor.h"

#include "tests/support/VectorPaths.h"
#include "voltammetry/SweepAveraging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

std::vector<double> Reals(const SweepLineValues& line)
{
    std::vector<double> values;
    for (uint32_t k = 0; k < line.count; ++k)
        values.push_back(line.floats != nullptr ? double(line.floats[k]) : line.doubles[k]);
    return values;
}

// The values as a processed line keeps them: floats.
std::vector<double> AsFloats(std::vector<double> values)
{
    for (double& v : values)
        v = double(float(v));
    return values;
}

ComplexArray Constant(uint32_t n, double value)
{
    return RealArray(std::vector<double>(n, value));
}

// A ring of `slots` slots of 10 samples over 0 .. 1 V (axis step 0.2 V),
// half a second apart, smoothing off.
class SweepProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { Configure(4); }
    void Configure(int slots)
    {
        processor.SetVoltages(0.0, 1.0);
        ASSERT_TRUE(processor.SetSamplesPerSweep(10));
        processor.SetSweepPeriod(0.5);
        processor.SetSweepCount(slots);
        processor.UpdateSweepTimes(rzHighTime(1000, 0.0));
        processor.SetMedianFilter(false);
    }
    SweepSlot& Slot(int i) { return processor.GetRing().Slot(i); }

    SweepProcessor processor;
};

TEST_F(SweepProcessorTest, PotentialAxesUnfoldAndFoldTheTriangle)
{
    const std::vector<double> unfolded = Reals(processor.GetUnfoldedAxis());
    const std::vector<double> triangle = Reals(processor.GetTriangleAxis());
    ASSERT_EQ(unfolded.size(), 10u);
    ASSERT_EQ(triangle.size(), 10u);
    const double expectedTriangle[10] = {0, 0.2, 0.4, 0.6, 0.8, 1.0, 0.8, 0.6, 0.4, 0.2};
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(unfolded[size_t(k)], 0.2 * k, 1e-12) << k;
        EXPECT_NEAR(triangle[size_t(k)], expectedTriangle[k], 1e-12) << k;
    }
    // Fewer than two samples cannot make an axis: nothing changes.
    EXPECT_FALSE(processor.SetSamplesPerSweep(1));
    EXPECT_FALSE(processor.SetSamplesPerSweep(0));
    EXPECT_EQ(processor.GetSamplesPerSweep(), 10);
}

TEST_F(SweepProcessorTest, BackgroundIsSubtractedOverTheSweepOnly)
{
    const ComplexArray samples = RealArray({5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    struct Case
    {
        const char* name;
        std::vector<double> background;
        bool remove;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"no background", {}, true, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"equal length", {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}, true, {4, 5, 6, 7, 8, 8, 9, 10, 11, 12}},
        {"switched off",
         {1, 1, 1, 1, 1, 2, 2, 2, 2, 2},
         false,
         {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        // Missing background samples count as 0.
        {"shorter", {5, 5}, true, {0, 1, 7, 8, 9, 10, 11, 12, 13, 14}},
        // Extra background samples are ignored: the sweep keeps its n values.
        {"longer", std::vector<double>(15, 1.0), true, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    Slot(1).samples = samples;
    for (const Case& c : cases) {
        processor.SetBackground(RealArray(c.background));
        processor.SetRemoveBackground(c.remove);
        processor.ProcessSweep(1, Slot(1).samples);
        EXPECT_EQ(Reals(Slot(1).secondLine), c.expected) << c.name;
        // The first line shows the samples unless "Remove Background?" is on,
        // read where the slot keeps them.
        EXPECT_EQ(Reals(processor.FirstLineOf(1)), Reals(samples)) << c.name;
        EXPECT_EQ(processor.FirstLineOf(1).floats, Slot(1).samples.Floats()) << c.name;
        EXPECT_TRUE(processor.FirstLineOf(1).lasting) << c.name;
    }
    EXPECT_EQ(processor.GetBackgroundLengthMismatches(), 2u);

    processor.SetShowProcessedInFirstLine(true);
    processor.ProcessSweep(1, Slot(1).samples);
    EXPECT_EQ(Reals(processor.FirstLineOf(1)), Reals(Slot(1).secondLine));
    EXPECT_EQ(processor.FirstLineOf(1).floats, Slot(1).secondLine.Data());
    EXPECT_TRUE(processor.FirstLineOf(1).rounded);
    // A slot without a processed sweep shows nothing.
    processor.ClearSlotLines(1);
    EXPECT_EQ(processor.FirstLineOf(1).count, 0u);
}

// How a sweep reaches the processor: as doubles (an average of slots), as a
// slot's float samples (live, a recorded file), as a slot's samples that a
// float does not hold (a text file's column).
enum class Given
{
    Doubles,
    SlotFloats,
    SlotDoubles
};

// The first line each slot was last shown with.
struct FirstLines : SweepDisplay
{
    void OnSlotLinesChanged(int slot, const ComplexArray& /*axis*/, const SweepLineValues& first,
                            const SweepLine& /*second*/) override
    {
        shown[size_t(slot)] = Reals(first);
    }
    std::vector<double> shown[2];
};

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class SweepSubtractionOnEveryPath : public VectorPathTest
{
protected:
    void SetUp() override
    {
        VectorPathTest::SetUp();
        processor.SetDisplay(&display);
    }
    void TearDown() override
    {
        processor.SetDisplay(nullptr);
        VectorPathTest::TearDown();
    }

    // The sweep processed into the slot; its first line shows the values given.
    void Process(int slot, const std::vector<double>& values, Given given)
    {
        ProcessAs(slot, values, given);
        EXPECT_TRUE(SameBits(display.shown[size_t(slot)], values)) << "first line";
    }
    void ProcessAs(int slot, const std::vector<double>& values, Given given)
    {
        if (given == Given::Doubles) {
            SweepValues sweep;
            sweep = RealArray(values);
            processor.ProcessSweep(slot, sweep);
            return;
        }
        SweepSamples& sweep = processor.GetRing().Slot(slot).samples;
        sweep = RealArray(values);
        processor.ProcessSweep(slot, sweep);
    }

    SweepProcessor processor;
    FirstLines display;
};

// Sweeps shorter and longer than the lanes of a path, against backgrounds of
// every kind of length, however they are given: the differences as a plain
// loop makes them, the first line the values given, and a value that is not
// a number, anywhere, leaves out its own point.
TEST_P(SweepSubtractionOnEveryPath, DifferencesAndLeftOutSweepsAtEveryLength)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    processor.SetVoltages(0.0, 1.0);
    ASSERT_TRUE(processor.SetSamplesPerSweep(10));
    processor.SetSweepCount(2);
    for (const Given given : {Given::Doubles, Given::SlotFloats, Given::SlotDoubles})
        for (uint32_t n : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 13u}) {
            SCOPED_TRACE(testing::Message() << "given as " << int(given));
            std::vector<double> samples;
            for (uint32_t k = 0; k < n; ++k) {
                const double value = 0.37 * k - 1.1;
                samples.push_back(given == Given::SlotFloats ? double(float(value)) : value);
            }
            for (uint32_t b : {0u, 3u, n, n + 2}) {
                std::vector<double> background;
                for (uint32_t k = 0; k < b; ++k)
                    background.push_back(0.11 * k * k + 0.05);
                SCOPED_TRACE(testing::Message() << n << " samples, background of " << b);
                processor.SetBackground(RealArray(background));
                processor.SetMedianFilter(false);
                Process(0, samples, given);
                std::vector<double> expected = samples;
                for (uint32_t k = 0; k < std::min(n, b); ++k)
                    expected[k] = samples[k] - background[k];
                EXPECT_EQ(Reals(processor.GetRing().Slot(0).secondLine), AsFloats(expected));
                // Computed again exactly from the slot's samples; values handed
                // over give the line as it is kept.
                EXPECT_EQ(processor.ExactProcessedLineOf(0),
                          given == Given::Doubles ? AsFloats(expected) : expected);
                for (bool smoothing : {false, true}) {
                    processor.SetMedianFilter(smoothing);
                    for (uint32_t at = 0; at < n; ++at) {
                        for (double odd : {nan, inf, -inf}) {
                            std::vector<double> spoilt = samples;
                            spoilt[at] = odd;
                            Process(1, spoilt, given);
                            // The point is left out, and unsmoothed only that point.
                            const std::vector<double> line =
                                Reals(processor.GetRing().Slot(1).secondLine);
                            ASSERT_EQ(line.size(), n);
                            EXPECT_TRUE(std::isnan(line[at]))
                                << odd << " at " << at << (smoothing ? ", smoothed" : "");
                            const std::vector<double> exact = processor.ExactProcessedLineOf(1);
                            for (uint32_t k = 0; k < n && !smoothing; ++k) {
                                if (k != at) {
                                    EXPECT_EQ(line[k], double(float(expected[k])))
                                        << odd << " at " << at << ", " << k;
                                    if (given != Given::Doubles) {
                                        EXPECT_EQ(exact[k], expected[k])
                                            << odd << " at " << at << ", " << k;
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    // A background that holds one leaves out that point of every sweep it meets.
    processor.SetMedianFilter(false);
    processor.SetBackground(RealArray({1, 2, nan}));
    SweepValues sweep;
    sweep = Constant(5, 1.0);
    processor.ProcessSweep(0, sweep);
    const std::vector<double> line = Reals(processor.GetRing().Slot(0).secondLine);
    ASSERT_EQ(line.size(), 5u);
    EXPECT_EQ(line[0], 0.0);
    EXPECT_EQ(line[1], -1.0);
    EXPECT_TRUE(std::isnan(line[2]));
    EXPECT_EQ(line[3], 1.0);
    EXPECT_EQ(line[4], 1.0);
}

FSCV_ON_EVERY_VECTOR_PATH(SweepSubtractionOnEveryPath);

TEST_F(SweepProcessorTest, MedianThenMovingAverageKeepsARampInPlace)
{
    // Each filter alone shifts by one sample for odd widths; the pipeline runs
    // both with the same width so that a ramp comes out where it went in.
    processor.SetVoltages(0.0, 1.0);
    ASSERT_TRUE(processor.SetSamplesPerSweep(40));
    std::vector<double> ramp;
    for (int k = 0; k < 40; ++k)
        ramp.push_back(3.0 * k);
    for (int width : {3, 5, 7}) {
        processor.SetMedianFilter(true);
        processor.SetMedianWidth(width);
        processor.ProcessSweep(0, RealArray(ramp));
        const std::vector<double> out = Reals(Slot(0).secondLine);
        ASSERT_EQ(out.size(), 40u);
        for (int k = width + 1; k < 40 - width - 1; ++k)
            EXPECT_NEAR(out[size_t(k)], ramp[size_t(k)], 1e-9) << "width " << width << " k " << k;
    }
    // A spike shorter than the median window disappears entirely.
    std::vector<double> spiked(40, 2.0);
    spiked[20] = 500.0;
    processor.SetMedianWidth(5);
    processor.ProcessSweep(0, RealArray(spiked));
    for (double v : Reals(Slot(0).secondLine))
        EXPECT_NEAR(v, 2.0, 1e-9);

    // With the switch off nothing smooths, whatever the width.
    processor.SetMedianFilter(false);
    processor.SetMedianWidth(7);
    processor.ProcessSweep(0, RealArray(spiked));
    EXPECT_EQ(Reals(Slot(0).secondLine), spiked);
}

// One sample that is not a number leaves out that point and the outputs of the filters
// whose windows take it in (2w - 1 of them in the middle of the sweep), and no other
// point depends on it: whatever number stood there, they come out the same.
TEST_F(SweepProcessorTest, ASampleThatIsNotANumberLeavesOutOnlyWhatTheFiltersTakeFromIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        bool smooth;
        int width;
        uint32_t at;
        double value;
        int leftOut; // points left out (-1: at most 2 width - 1)
    };
    const Case cases[] = {
        {true, 5, 100, nan, 9}, {true, 4, 100, HUGE_VAL, 7}, {true, 15, 60, -HUGE_VAL, 29},
        {true, 5, 1, nan, -1},  {true, 5, 198, nan, -1},     {false, 5, 100, nan, 1},
    };
    ASSERT_TRUE(processor.SetSamplesPerSweep(200));
    std::vector<double> sweep(200);
    for (size_t k = 0; k < sweep.size(); ++k)
        sweep[k] = double((k * 37) % 23) - 11.0; // whole numbers: the sums are exact
    const auto processed = [&](double value, const Case& c) {
        std::vector<double> x = sweep;
        x[c.at] = value;
        processor.ProcessSweep(0, RealArray(x));
        return Reals(Slot(0).secondLine);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " at " << c.at);
        processor.SetMedianFilter(c.smooth);
        processor.SetMedianWidth(c.width);
        const std::vector<double> gaps = processed(c.value, c);
        const std::vector<double> low = processed(-40.0, c);
        const std::vector<double> high = processed(1000.0, c);
        ASSERT_EQ(gaps.size(), sweep.size());
        int leftOut = 0;
        for (size_t k = 0; k < gaps.size(); ++k) {
            if (std::isnan(gaps[k])) {
                ++leftOut;
                continue;
            }
            EXPECT_EQ(gaps[k], low[k]) << "at " << k;
            EXPECT_EQ(gaps[k], high[k]) << "at " << k;
        }
        EXPECT_TRUE(std::isnan(gaps[c.at]));
        if (c.leftOut >= 0)
            EXPECT_EQ(leftOut, c.leftOut);
        else
            EXPECT_LE(leftOut, 2 * c.width - 1);
    }
}

TEST_F(SweepProcessorTest, ReprocessingAveragesForwardAndHidesWhatTheAverageCannotFill)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        int count;
        int emptySlot;             // a slot that holds no sweep (-1: none)
        int nanSlot;               // a slot whose sweep holds a NaN (-1: none)
        std::vector<double> shows; // the value each slot ends with; NaN for a blank slot
        int shown;                 // slots 0 .. shown - 1 are shown, the rest hidden
        double span;               // the views' time span (slot shown - 1)
    };
    // Slot i holds the constant i + 1; slot i draws the mean of slots i .. i + A - 1.
    const Case cases[] = {
        {1, -1, -1, {1, 2, 3, 4}, 4, 1.5},
        {2, -1, -1, {1.5, 2.5, 3.5, nan}, 3, 1.0},
        {4, -1, -1, {2.5, nan, nan, nan}, 1, 0.0},
        {9, -1, -1, {2.5, nan, nan, nan}, 1, 0.0}, // more than the ring: capped at the ring size
        {0, -1, -1, {1, 2, 3, 4}, 4, 1.5},         // no average is the sweep itself
        // A mean the ring cannot fill is not drawn; one that meets a NaN leaves out
        // that sample alone.
        {2, 2, -1, {1.5, nan, nan, nan}, 3, 1.0},
        {1, 3, -1, {1, 2, 3, nan}, 4, 1.5},
        {1, -1, 1, {1, 2, 3, 4}, 4, 1.5},
        {2, -1, 0, {1.5, 2.5, 3.5, nan}, 3, 1.0},
    };
    struct SpanHost : SweepViewHost
    {
        void SetTimeRanges(double lastSeconds) override { spans.push_back(lastSeconds); }
        std::vector<double> spans;
    } host;
    processor.SetHost(&host);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.count << ", empty slot " << c.emptySlot
                                        << ", NaN in slot " << c.nanSlot);
        for (int i = 0; i < 4; ++i)
            Slot(i).samples = Constant(10, i + 1.0);
        if (c.emptySlot >= 0)
            Slot(c.emptySlot).samples.Clear();
        if (c.nanSlot >= 0)
            Slot(c.nanSlot).samples.Floats()[4] = float(nan);
        processor.SetAverageCount(c.count);
        processor.ReprocessAllSweeps(false);
        const int averaged = std::max(c.count, 1);
        size_t traced = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Slot(i).shown, i < c.shown) << "slot " << i;
            const double value = c.shows[size_t(i)];
            std::vector<double> expected =
                std::isnan(value) ? std::vector<double>() : std::vector<double>(10, value);
            if (!expected.empty() && c.nanSlot >= i && c.nanSlot < i + averaged)
                expected[4] = nan;
            const std::vector<double> drawn = Reals(Slot(i).secondLine);
            ASSERT_EQ(drawn.size(), expected.size()) << "slot " << i;
            for (size_t k = 0; k < drawn.size(); ++k) {
                if (std::isnan(expected[k]))
                    EXPECT_TRUE(std::isnan(drawn[k])) << "slot " << i << " sample " << k;
                else
                    EXPECT_EQ(drawn[k], expected[k]) << "slot " << i << " sample " << k;
            }
            traced +=
                drawn.size() > processor.TraceIndex() && !std::isnan(drawn[processor.TraceIndex()]);
        }
        // The views span the slots drawn; the trace has a point for each slot with a
        // value at its index.
        ASSERT_FALSE(host.spans.empty());
        EXPECT_NEAR(host.spans.back(), c.span, 1e-9);
        EXPECT_EQ(processor.GetTraceSeconds().size(), traced);
    }

    // A live sweep into a slot the reprocessing hid shows it again.
    processor.SetAverageCount(2);
    processor.ReprocessAllSweeps(false);
    ASSERT_FALSE(Slot(3).shown);
    processor.ProcessSweep(3, Constant(10, 7.0));
    EXPECT_TRUE(Slot(3).shown);
    EXPECT_EQ(Reals(Slot(3).secondLine), std::vector<double>(10, 7.0));
    processor.SetHost(nullptr);
}

TEST_F(SweepProcessorTest, AveragingZeroExtendsSweepsOfOtherLengths)
{
    ComplexArray mean;
    ASSERT_TRUE(
        SweepAveraging::MeanOf({RealArray({3, 3, 3}), RealArray({1}), RealArray({2, 6})}, mean));
    EXPECT_EQ(Reals(mean), (std::vector<double>{2, 3, 1}));
    EXPECT_FALSE(SweepAveraging::MeanOf(std::vector<ComplexArray>{}, mean));
}

TEST_F(SweepProcessorTest, TimePlotTakesTheCurrentAtTheTracePotential)
{
    for (int i = 0; i < 4; ++i)
        processor.ProcessSweep(i, RealArray({10.0 * i, 1, 2, 3, 4, 5, 6, 7, 8, 9.0 + i}));
    processor.ClearSlotLines(3); // the slot written next is blank

    processor.SetTracePotential(0.5); // first axis value above it: 0.6 at k = 3
    EXPECT_EQ(processor.TraceIndex(), 3u);
    processor.RefreshTimePlot();
    EXPECT_EQ(processor.GetTraceSeconds(), (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(processor.GetTraceCurrents(), (std::vector<double>{3.0, 3.0, 3.0}));
    // Above every axis value: sample 0.
    processor.SetTracePotential(5.0);
    EXPECT_EQ(processor.TraceIndex(), 0u);
    processor.RefreshTimePlot();
    EXPECT_EQ(processor.GetTraceCurrents(), (std::vector<double>{0.0, 10.0, 20.0}));
    rzMutexLocker lock(processor.GetLock());
    processor.ClearTrace();
    EXPECT_TRUE(processor.GetTraceSeconds().empty());
    EXPECT_TRUE(processor.GetTraceCurrents().empty());
}

TEST_F(SweepProcessorTest, CursorShowsTheLastSlotNotLaterThanItsTime)
{
    for (int i = 0; i < 4; ++i)
        processor.ProcessSweep(i, RealArray({0, 1, 2, 3, 4, 5, 6, 7, 8, double(100 + i)}));
    struct Case
    {
        double cursor;
        int slot;
    };
    // Slots lie at 0, 0.5, 1.0, 1.5 s; past the last one the last slot shows.
    const Case cases[] = {{0.0, 0}, {0.49, 0}, {0.5, 1}, {1.2, 2}, {99.0, 3}, {-4.0, 0}};
    for (const Case& c : cases) {
        processor.SetTimeCursor(c.cursor);
        processor.ShowVoltammogramAtCursor();
        EXPECT_EQ(processor.GetCursorSlot(), c.slot) << c.cursor;
    }
}

TEST_F(SweepProcessorTest, RingIsStampedAPeriodApartAndKeepsAtLeastOneSlot)
{
    EXPECT_EQ(processor.SetSweepCount(6), 6);
    EXPECT_EQ(processor.GetRing().Slot(5).samples.GetCount(), 10u);
    // Slots are stamped a period apart.
    EXPECT_NEAR(processor.GetRing().SecondsFromStart(5), 2.5, 1e-9);

    EXPECT_EQ(processor.SetSweepCount(0), 1);
    processor.SetAverageCount(5);
    processor.ReprocessAllSweeps(true); // one slot, average capped to it
    EXPECT_TRUE(Slot(0).shown);
}

// Keeps its own trace by replaying every point edit it is told of on the
// trace it was last handed whole.
class TraceReplayDisplay : public SweepDisplay
{
public:
    void OnTraceChanged(const std::vector<double>& s, const std::vector<double>& c) override
    {
        seconds = s;
        currents = c;
        ++wholeTraces;
    }
    void OnTracePointEdited(TraceEdit edit, uint32_t index, const std::vector<double>& s,
                            const std::vector<double>& c) override
    {
        edits.push_back(edit);
        const auto at = std::ptrdiff_t(index);
        if (edit == TraceEdit::kRemoved && index < seconds.size()) {
            seconds.erase(seconds.begin() + at);
            currents.erase(currents.begin() + at);
        } else if (edit == TraceEdit::kInserted && index <= seconds.size() && index < s.size()) {
            seconds.insert(seconds.begin() + at, s[index]);
            currents.insert(currents.begin() + at, c[index]);
        } else if (edit == TraceEdit::kReplaced && index < seconds.size() && index < s.size()) {
            seconds[index] = s[index];
            currents[index] = c[index];
        } else {
            badEdits.push_back(index);
        }
    }

    std::vector<double> seconds;
    std::vector<double> currents;
    int wholeTraces = 0;
    std::vector<TraceEdit> edits;
    std::vector<uint32_t> badEdits;
};

// The trace the processor keeps up to date point by point, and the one its
// display replays from the edits, are both what a rebuild makes of the ring.
class TraceEditsTest : public SweepProcessorTest
{
protected:
    void SetUp() override
    {
        SweepProcessorTest::SetUp();
        processor.SetDisplay(&display);
        processor.SetTracePotential(0.5); // sample 3
    }
    void TearDown() override { processor.SetDisplay(nullptr); }

    // Lock held.
    void Process(int slot)
    {
        ++sweeps;
        const double v = double(sweeps);
        Slot(slot).samples = RealArray({v, v, v, v * 1.5 + 0.25, v, v, v, v, v, v});
        processor.ProcessSweep(slot, Slot(slot).samples);
    }
    void ExpectRebuilt(const std::string& where)
    {
        const uint32_t b = processor.TraceIndex();
        std::vector<double> seconds;
        std::vector<double> currents;
        for (int s = 0; s < processor.GetRing().GetSize(); ++s) {
            if (Slot(s).secondLine.GetCount() > b) {
                seconds.push_back(processor.GetRing().SecondsFromStart(s));
                currents.push_back(Slot(s).secondLine.Data()[b]);
            }
        }
        EXPECT_TRUE(SameBits(processor.GetTraceSeconds(), seconds)) << where;
        EXPECT_TRUE(SameBits(processor.GetTraceCurrents(), currents)) << where;
        EXPECT_TRUE(SameBits(display.seconds, seconds)) << where;
        EXPECT_TRUE(SameBits(display.currents, currents)) << where;
        EXPECT_TRUE(display.badEdits.empty()) << where;
    }

    TraceReplayDisplay display;
    int sweeps = 0;
};

// Slots processed and emptied in other pairs than the live step's, on a full
// ring: a point may only be moved from the emptied slot to the processed one
// where no other point lies between them.
TEST_F(TraceEditsTest, PairsOfChangedSlotsOnAFullRing)
{
    ASSERT_NO_FATAL_FAILURE(Configure(6));
    rzMutexLocker lock(processor.GetLock());
    for (int s = 0; s < 6; ++s)
        Process(s);
    processor.RefreshTimePlot();
    struct Step
    {
        char what; // 'P' processed, 'C' emptied
        int slot;
    };
    const std::vector<std::vector<Step>> cases = {
        {{'P', 0}, {'C', 1}}, // the processed slot had a point already
        {{'P', 1}, {'C', 2}}, // the live step's pair
        {{'C', 4}, {'P', 2}}, // slot 3's point lies between
        {{'P', 4}, {'C', 3}}, // the emptied slot before the processed one
        {{'P', 3}, {'C', 5}}, // slot 4's point lies between
        {{'C', 0}, {'P', 0}}, // one slot, emptied and processed
        {{'C', 2}, {'C', 3}}, // two points go
        {{'P', 2}, {'P', 3}}, // two points come
        {{'P', 5}, {'C', 0}}, // across the ring's end
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const Step& step : cases[i]) {
            if (step.what == 'P')
                Process(step.slot);
            else
                processor.ClearSlotLines(step.slot);
        }
        processor.UpdateTimePlot();
        ExpectRebuilt("case " + std::to_string(i));
    }
}

// The live step round a ring many times, with the slot times restarted at
// each wrap and sweeps lost on the way: a step that empties a slot with a
// point moves that point to the slot written, and the trace after it all is a
// fresh rebuild's.
TEST_F(TraceEditsTest, LiveStepsRoundTheRingManyTimes)
{
    constexpr int kSlots = 5;
    ASSERT_NO_FATAL_FAILURE(Configure(kSlots));
    processor.ClearSweeps();
    rzMutexLocker lock(processor.GetLock());
    SweepRing& ring = processor.GetRing();
    int w = 0;
    for (int step = 0; step < 12 * kSlots; ++step) {
        const std::string where = "step " + std::to_string(step);
        display.edits.clear();
        const int wholeTraces = display.wholeTraces;
        Process(w);
        processor.PutCursorOnSlot(w);
        int next = w + 1;
        const bool lost = step % 17 == 16;
        if (lost) {
            ring.Slot(next % kSlots).samples.Resize(0);
            processor.ClearSlotLines(next % kSlots);
            ++next;
        }
        const bool wraps = next >= kSlots;
        if (wraps)
            processor.UpdateSweepTimes(rzHighTime(2000 + step, 0.1 * (step % 7)));
        next %= kSlots;
        ring.SetWriteIndex(next);
        const bool nextHadPoint = Slot(next).secondLine.GetCount() > processor.TraceIndex();
        processor.ClearSlotLines(next);
        processor.UpdateTimePlot();
        ExpectRebuilt(where);
        if (nextHadPoint && !lost && !wraps) {
            EXPECT_EQ(display.wholeTraces, wholeTraces) << where;
            EXPECT_EQ(display.edits,
                      std::vector<SweepDisplay::TraceEdit>{SweepDisplay::TraceEdit::kReplaced})
                << where;
        }
        if (HasFailure())
            return;
        w = next;
    }
    const std::vector<double> seconds = processor.GetTraceSeconds();
    const std::vector<double> currents = processor.GetTraceCurrents();
    processor.RefreshTimePlot();
    EXPECT_TRUE(SameBits(processor.GetTraceSeconds(), seconds));
    EXPECT_TRUE(SameBits(processor.GetTraceCurrents(), currents));
}

TEST(SweepProcessorScale, FlatAxesKeepTheirScaleFactor)
{
    double factors[3] = {7, 7, 7};
    const float extents[3] = {4.0f, 0.0f, std::numeric_limits<float>::infinity()};
    SweepProcessor::ScaleFactorsForBounds(extents, factors);
    EXPECT_DOUBLE_EQ(factors[0], 0.25);
    EXPECT_DOUBLE_EQ(factors[1], 7.0);
    EXPECT_DOUBLE_EQ(factors[2], 7.0);
}

} // namespace
