// The processor's lines and its display's strips, trace and cursor
// voltammogram, bit for bit, against the plain point-by-point way of making
// them: the sweep minus the background, the median and moving average of the
// core, and every point added with AddPoint; a value that is not a number is left
// out with the points the filters take from it (voltammetry/SweepGaps.h).
#include "app/mainwindow/SweepDisplayViews.h"

#include "plotting/gl/kglGradientColor.h"
#include "voltammetry/SweepAveraging.h"
#include "voltammetry/SweepGaps.h"
#include "voltammetry/SweepProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameArray(const ComplexArray& actual, const ComplexArray& expected, const char* what)
{
    ASSERT_EQ(actual.GetCount(), expected.GetCount()) << what;
    for (uint32_t k = 0; k < expected.GetCount(); ++k) {
        const Complex a = actual.Get(k);
        const Complex e = expected.Get(k);
        ASSERT_TRUE(SameBits(a.re, e.re) && SameBits(a.im, e.im)) << what << " sample " << k;
    }
}

void ExpectSameLine(kglGradientLine& actual, kglGradientLine& expected, const char* what)
{
    ASSERT_EQ(actual.GetPointCount(), expected.GetPointCount()) << what;
    for (uint32_t i = 0; i < expected.GetPointCount(); ++i) {
        const kgl_gradient_point_t a = actual.GetPoint(i);
        const kgl_gradient_point_t e = expected.GetPoint(i);
        ASSERT_EQ(std::memcmp(&a, &e, sizeof a), 0) << what << " point " << i;
    }
    for (int axis = 0; axis < 4; ++axis) {
        EXPECT_TRUE(SameBits(actual.bounds.min[axis], expected.bounds.min[axis]))
            << what << " min " << axis;
        EXPECT_TRUE(SameBits(actual.bounds.max[axis], expected.bounds.max[axis]))
            << what << " max " << axis;
        // An emptied line keeps the last point it had, which draws nothing.
        if (expected.GetPointCount() > 0) {
            EXPECT_TRUE(SameBits(actual.lastPoint[axis], expected.lastPoint[axis]))
                << what << " last " << axis;
        }
    }
    EXPECT_TRUE(SameBits(actual.valueMin, expected.valueMin)) << what;
    EXPECT_TRUE(SameBits(actual.valueMax, expected.valueMax)) << what;
}

// Noise around a slope, with NaN at every `nanEvery`-th sample (none for 0).
ComplexArray NoisySweep(uint32_t n, unsigned seed, uint32_t nanEvery)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    ComplexArray sweep;
    for (uint32_t k = 0; k < n; ++k) {
        const bool nan = nanEvery > 0 && (k + seed) % nanEvery == 0;
        sweep.AppendReal(nan ? std::numeric_limits<double>::quiet_NaN() : 0.01 * k + noise(random));
    }
    return sweep;
}

struct Settings
{
    bool removeBackground;
    bool smoothing;
    int width;
    bool processedInFirstLine;
};

// What one sweep makes, made the plain way: the processed line exactly, and
// as the views show it (floats).
struct Expected
{
    ComplexArray firstLine;
    ComplexArray secondLine;
    ComplexArray shownSecondLine;
    kglGradientLine strip;
};

ComplexArray Rounded(const ComplexArray& values)
{
    ComplexArray rounded;
    for (uint32_t k = 0; k < values.GetCount(); ++k)
        rounded.AppendReal(double(float(values.Get(k).re)));
    return rounded;
}

void ExpectedForSweep(const ComplexArray& samples, const ComplexArray& background,
                      const ComplexArray& axis, const Settings& settings, double t, Expected& out)
{
    const uint32_t n = samples.GetCount();
    ComplexArray working;
    for (uint32_t k = 0; k < n; ++k) {
        Complex value = samples.Get(k);
        if (settings.removeBackground && k < background.GetCount())
            value = value - background.Get(k);
        working.Append(value);
    }
    out.strip.Clear();
    // Values that are not numbers are left out, with what the filters take from them.
    SweepGaps gaps;
    const bool holed = n > 0 && gaps.TakeOut(working.Data(), n, settings.smoothing, settings.width);
    if (settings.smoothing) {
        RunningMedian median;
        ComplexArray smoothed;
        working.MedianFilterInto(working, settings.width, median);
        working.MovingAverageInto(smoothed, settings.width);
        working = smoothed;
    }
    if (holed)
        gaps.MarkLeftOut(working.Data(), working.GetCount());
    out.secondLine = working;
    out.shownSecondLine = Rounded(working);
    out.firstLine = settings.processedInFirstLine ? out.shownSecondLine : samples;
    const uint32_t count = std::min(working.GetCount(), axis.GetCount());
    for (uint32_t k = 0; k < count; ++k) {
        const double shown = out.shownSecondLine.Get(k).re;
        out.strip.AddPoint(t, axis.Get(k).re, shown, shown);
    }
}

struct Case
{
    uint32_t samples;
    int width;
    uint32_t nanEvery;
    int backgroundLengthChange;
};

// The display, keeping a copy of the first line of every slot: the ring
// keeps none.
class FirstLineKeepingDisplay : public SweepDisplayViews
{
public:
    using SweepDisplayViews::SweepDisplayViews;
    void OnSlotLinesChanged(int slot, const ComplexArray& axis, const SweepLineValues& first,
                            const SweepLine& second) override
    {
        ComplexArray& kept = firstLines[slot];
        kept.Clear();
        for (uint32_t k = 0; k < first.count; ++k)
            kept.AppendReal(first.floats != nullptr ? double(first.floats[k]) : first.doubles[k]);
        SweepDisplayViews::OnSlotLinesChanged(slot, axis, first, second);
    }
    std::map<int, ComplexArray> firstLines;
};

class SweepDisplayViewsResultsTest : public ::testing::TestWithParam<Case>
{
protected:
    static constexpr int kSlots = 7;

    void SetUp() override
    {
        const Case& c = GetParam();
        processor.SetVoltages(-0.4, 1.1);
        ASSERT_TRUE(processor.SetSamplesPerSweep(int(c.samples)));
        processor.SetSweepPeriod(0.1);
        processor.SetSweepCount(kSlots);
        processor.UpdateSweepTimes(rzHighTime(1700000000, 0.25));
        processor.SetTracePotential(0.3);
        const uint32_t backgroundLength =
            uint32_t(std::max(1, int(c.samples) + c.backgroundLengthChange));
        background = NoisySweep(backgroundLength, 99, c.nanEvery == 0 ? 0 : c.nanEvery + 3);
        processor.SetBackground(background);
        rzMutexLocker lock(processor.GetLock());
        for (int i = 0; i < kSlots; ++i)
            processor.GetRing().Slot(i).samples =
                NoisySweep(c.samples, unsigned(10 + i), c.nanEvery);
    }

    void Apply(const Settings& settings, int average)
    {
        processor.SetRemoveBackground(settings.removeBackground);
        processor.SetMedianFilter(settings.smoothing);
        processor.SetMedianWidth(settings.width);
        processor.SetShowProcessedInFirstLine(settings.processedInFirstLine);
        processor.SetAverageCount(average);
    }

    void ExpectSlot(int i, const ComplexArray& sweep, const Settings& settings)
    {
        SweepSlot& slot = processor.GetRing().Slot(i);
        Expected expected;
        ExpectedForSweep(sweep, background, processor.GetUnfoldedAxis(), settings,
                         processor.GetRing().SecondsFromStart(i), expected);
        ExpectSameArray(display.firstLines[i], expected.firstLine, "first line");
        ExpectSameArray(slot.secondLine, expected.shownSecondLine, "second line");
        ComplexArray exact;
        for (double value : processor.ExactProcessedLineOf(i))
            exact.AppendReal(value);
        ExpectSameArray(exact, expected.secondLine, "exact second line");
        ExpectSameLine(display.GetStrip(i), expected.strip, "strip");
    }

    // The trace and the cursor voltammogram from the slots' processed lines.
    void ExpectTraceAndCursorLines()
    {
        const SweepRing& ring = processor.GetRing();
        const ComplexArray& axis = processor.GetUnfoldedAxis();
        uint32_t b = 0; // the first axis value above the trace potential, or 0
        while (b < axis.GetCount() && !(axis.Get(b).re > processor.GetTracePotential()))
            ++b;
        if (b == axis.GetCount())
            b = 0;
        kglGradientLine trace;
        for (int s = 0; s < ring.GetSize(); ++s) {
            // A slot whose point at b was left out has none.
            const ComplexArray& line = ring.Slot(s).secondLine;
            if (line.GetCount() > b && std::isfinite(line.Get(b).re))
                trace.AddPoint(ring.SecondsFromStart(s), line.Get(b).re, 1.0, 1.0);
        }
        ExpectSameLine(display.GetTrace(), trace, "trace");

        const SweepSlot& cursor = ring.Slot(processor.GetCursorSlot());
        kglGradientLine forward;
        kglGradientLine reverse;
        const ComplexArray& triangle = processor.GetTriangleAxis();
        const uint32_t n = std::min(triangle.GetCount(), cursor.secondLine.GetCount());
        for (uint32_t k = 0; k < n; ++k) {
            kglGradientLine& line =
                k < uint32_t(processor.GetSamplesPerSweep() / 2) ? forward : reverse;
            line.AddPoint(triangle.Get(k).re, cursor.secondLine.Get(k).re, 1.0, 1.0);
        }
        ExpectSameLine(display.GetForwardLine(), forward, "forward line");
        ExpectSameLine(display.GetReverseLine(), reverse, "reverse line");
    }

    SweepProcessor processor;
    kglGradientColor gradient;
    FirstLineKeepingDisplay display{processor, gradient};
    ComplexArray background;
};

const Settings kSettings[] = {
    {true, true, 0, false}, // width from the case
    {true, false, 0, true},
    {false, true, 0, true},
};

Settings WithWidth(Settings settings, int width)
{
    settings.width = width;
    return settings;
}

TEST_P(SweepDisplayViewsResultsTest, ReprocessingMatchesThePlainWay)
{
    for (const Settings& base : kSettings) {
        const Settings settings = WithWidth(base, GetParam().width);
        for (int average : {1, 3}) {
            SCOPED_TRACE("smoothing " + std::to_string(settings.smoothing) + ", background "
                         + std::to_string(settings.removeBackground) + ", average "
                         + std::to_string(average));
            Apply(settings, average);
            processor.SetTimeCursor(0.2);
            processor.ReprocessAllSweeps(false);
            rzMutexLocker lock(processor.GetLock());
            for (int i = 0; i + average <= kSlots; ++i) {
                // The mean made the plain way, from complex copies of the slots.
                std::vector<ComplexArray> sweeps;
                for (int j = i; j < i + average; ++j)
                    sweeps.push_back(processor.GetRing().Slot(j).samples);
                ComplexArray mean;
                ASSERT_TRUE(SweepAveraging::MeanOf(sweeps, mean));
                ExpectSlot(i, average == 1 ? processor.GetRing().Slot(i).samples : mean, settings);
            }
            ExpectTraceAndCursorLines();
        }
    }
}

// As the worker goes round the ring in a continuous run: each sweep
// processed and put under the cursor, lost sweeps' slots blanked, the next
// slot emptied, the slot times restarted at each wrap and the trace brought
// up to date point by point; round more than once, with a trace potential
// change, new sweep settings and a ring resize on the way. First smoothed sweeps, then plain ones
// whose value at the trace index ties the trace's ends, is a signed zero or NaN.
TEST_P(SweepDisplayViewsResultsTest, LiveSweepsMatchThePlainWay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double delicate[] = {0.0, -0.0, 50.0, 50.0, -50.0, nan, -0.0, 50.0, -50.0};
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain sweeps" : "smoothed sweeps");
        const Settings settings =
            plain ? Settings{false, false, 1, false} : WithWidth(kSettings[0], GetParam().width);
        Apply(settings, 1);
        processor.SetTracePotential(0.3);
        processor.SetSweepCount(kSlots);
        processor.ClearSweeps();
        rzMutexLocker lock(processor.GetLock());
        SweepRing& ring = processor.GetRing();
        for (int step = 0; step < 3 * kSlots + 4; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            if (step == 2 * kSlots)
                processor.SetSweepCount(kSlots - 2);
            if (step == kSlots + 4) {
                // New sweep settings: the same count on other potentials.
                processor.SetVoltages(-0.2, 0.9);
                ASSERT_TRUE(processor.SetSamplesPerSweep(int(GetParam().samples)));
            }
            const int n = ring.GetSize();
            const int w = ring.GetWriteIndex();
            ComplexArray sweep =
                NoisySweep(GetParam().samples, unsigned(100 + step), GetParam().nanEvery);
            const uint32_t b = processor.TraceIndex();
            if (plain && b < sweep.GetCount())
                sweep.Data()[b].re = delicate[size_t(step) % std::size(delicate)];
            SweepSamples& samples = ring.Slot(w).samples;
            samples = sweep;
            processor.ProcessSweep(w, samples);
            processor.PutCursorOnSlot(w);
            int next = w + 1;
            if (step == kSlots + 2) {
                // Two sweeps lost.
                for (int k = 0; k < 2; ++k) {
                    ring.Slot((next + k) % n).samples.Resize(0);
                    processor.ClearSlotLines((next + k) % n);
                }
                next += 2;
            }
            if (next >= n) {
                next %= n;
                processor.UpdateSweepTimes(rzHighTime(1700000000 + step, 0.75));
            }
            ring.SetWriteIndex(next);
            processor.ClearSlotLines(next);
            if (step == kSlots)
                processor.SetTracePotential(0.9);
            processor.UpdateTimePlot();
            ExpectSlot(w, samples, settings);
            EXPECT_EQ(processor.GetCursorSlot(), w);
            ExpectTraceAndCursorLines();
            if (HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WidthsLengthsAndNaN, SweepDisplayViewsResultsTest,
                         ::testing::Values(Case{2, 1, 0, 0}, Case{3, 2, 0, 0}, Case{3, 15, 2, 0},
                                           Case{17, 3, 0, -4}, Case{17, 16, 5, 2},
                                           Case{64, 15, 7, 0}, Case{1000, 15, 0, 0},
                                           Case{1000, 15, 31, -1}, Case{1000, 100, 13, 5},
                                           Case{333, 1, 3, 0}));

} // namespace
