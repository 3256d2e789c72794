// The drawing objects the display makes from the processor's results.
#include "app/mainwindow/SweepDisplayViews.h"

#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientQuads.h"
#include "voltammetry/SweepProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

ComplexArray RealArray(const std::vector<double>& values)
{
    ComplexArray a;
    for (double v : values)
        a.AppendReal(v);
    return a;
}

ComplexArray Constant(uint32_t n, double value)
{
    return RealArray(std::vector<double>(n, value));
}

// A ring of four slots of 10 samples over 0 .. 1 V (axis step 0.2 V), half a
// second apart, smoothing off.
class SweepDisplayViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.SetVoltages(0.0, 1.0);
        ASSERT_TRUE(processor.SetSamplesPerSweep(10));
        processor.SetSweepPeriod(0.5);
        processor.SetSweepCount(4);
        processor.UpdateSweepTimes(rzHighTime(1000, 0.0));
        processor.SetMedianFilter(false);
    }

    SweepProcessor processor;
    kglGradientColor gradient;
    SweepDisplayViews display{processor, gradient};
};

TEST_F(SweepDisplayViewsTest, StripsHoldOneRowPerSampleAtTheSlotTime)
{
    const ComplexArray samples = RealArray({-3, -2, -1, 0, 1, 2, 3, 4, 5, 6});
    processor.ProcessSweep(2, samples);
    kglGradientLine& strip = display.GetStrip(2);
    ASSERT_EQ(strip.GetPointCount(), 10u);
    for (uint32_t k = 0; k < 10; ++k) {
        const kgl_gradient_point_t p = strip.GetPoint(k);
        EXPECT_FLOAT_EQ(p.x, 1.0f) << k; // slot 2, 0.5 s apart
        EXPECT_FLOAT_EQ(p.y, float(0.2 * k)) << k;
        EXPECT_FLOAT_EQ(p.z, float(samples.Get(k).re)) << k;
        EXPECT_FLOAT_EQ(p.value, float(samples.Get(k).re)) << k;
    }
    double lo = 0, hi = 0;
    strip.GetValueRange(&lo, &hi);
    EXPECT_EQ(lo, -3.0); // negative currents widen the range downwards
    EXPECT_EQ(hi, 6.0);
    EXPECT_EQ(strip.gradient, &gradient);
    // Processing again replaces the rows instead of adding to them.
    processor.ProcessSweep(2, samples);
    EXPECT_EQ(display.GetStrip(2).GetPointCount(), 10u);
}

TEST_F(SweepDisplayViewsTest, ReprocessingHidesTheSlotsTheAverageCannotFill)
{
    for (int i = 0; i < 4; ++i)
        processor.GetRing().Slot(i).samples = Constant(10, i + 1.0);
    processor.GetRing().Slot(3).samples.Clear();
    for (int count : {2, 1}) {
        processor.SetAverageCount(count);
        processor.ReprocessAllSweeps(false);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(display.GetStrip(i).IsVisible(), i + count <= 4) << count << " " << i;
            // A mean that takes in the slot without a sweep draws nothing.
            EXPECT_EQ(display.GetStrip(i).GetPointCount(), i + count <= 3 ? 10u : 0u)
                << count << " " << i;
        }
    }
}

TEST_F(SweepDisplayViewsTest, RingRebuildsBothSurfacesOverTheSameStrips)
{
    kglGradientSurface& intensity = display.GetColorSurface();
    kglGradientSurface& surface3d = display.GetSurface3D();
    EXPECT_EQ(intensity.GetStripCount(), 3u); // strip k joins slots k and k + 1
    EXPECT_EQ(processor.SetSweepCount(6), 6);
    EXPECT_EQ(display.GetStripCount(), 6);
    EXPECT_EQ(surface3d.GetStripCount(), 5u);
    EXPECT_EQ(intensity.GetStrip(0)->firstLine, &display.GetStrip(0));
    EXPECT_EQ(surface3d.GetStrip(0)->firstLine, &display.GetStrip(0));
    EXPECT_EQ(surface3d.GetStrip(4)->secondLine, &display.GetStrip(5));
    EXPECT_EQ(processor.SetSweepCount(0), 1);
    EXPECT_EQ(intensity.GetStripCount(), 0u);
}

// Every strip reads its slot's processed line where the ring keeps it, also
// after a new sweep length (which can move the ring's arrays): the ring holds
// the only copy.
TEST_F(SweepDisplayViewsTest, StripsReadTheRingsProcessedLinesInPlace)
{
    const auto expectReadInPlace = [this](const char* when) {
        const uint32_t axis = processor.GetUnfoldedAxis().GetCount();
        for (int s = 0; s < display.GetStripCount(); ++s) {
            kglGradientLine& strip = display.GetStrip(s);
            const SweepLine& line = processor.GetRing().Slot(s).secondLine;
            strip.points.Lock();
            const kglLinePoints points = strip.ReadPointsUnlocked();
            strip.points.Unlock();
            EXPECT_EQ(points.count, std::min(line.GetCount(), axis)) << when << " " << s;
            if (points.count > 0) {
                EXPECT_EQ(points.values, line.Data()) << when << " " << s;
            }
            for (uint32_t k = 0; k < points.count; ++k)
                EXPECT_EQ(points.Value(k), float(line.Data()[k])) << when << " " << s;
        }
    };
    processor.ProcessSweep(1, Constant(10, 2.0));
    expectReadInPlace("processed");
    EXPECT_EQ(processor.SetSweepCount(4), 4);
    processor.ProcessSweep(2, Constant(10, 3.0));
    ASSERT_TRUE(processor.SetSamplesPerSweep(8));
    expectReadInPlace("shorter sweeps");
    ASSERT_TRUE(processor.SetSamplesPerSweep(300));
    expectReadInPlace("longer sweeps");
    EXPECT_EQ(display.GetStrip(2).GetPoint(9).value, 3.0f); // kept through the move
    processor.ProcessSweep(3, Constant(300, 1.0));
    EXPECT_EQ(display.GetStrip(3).GetPointCount(), 300u);
    expectReadInPlace("refilled");
}

// The live step on a worker rewrites a slot in place while the GUI thread
// reads its strip without the sweep-data lock (a paint while the worker holds
// it): every read is one whole sweep.
TEST_F(SweepDisplayViewsTest, AStripReadWhileTheWorkerRewritesItsSlotIsOneWholeSweep)
{
    std::atomic<bool> done{false};
    std::thread worker([this, &done] {
        for (int i = 1; i <= 2000; ++i) {
            rzMutexLocker lock(processor.GetLock());
            SweepSlot& slot = processor.GetRing().Slot(1);
            const SweepProcessor::SlotWrite write(processor, 1);
            float* samples = slot.samples.AssignUnwritten(10);
            std::fill(samples, samples + 10, float(i));
            processor.ProcessSweep(1, slot.samples);
        }
        done = true;
    });
    int reads = 0;
    int torn = 0;
    while (!done || reads == 0) {
        kglGradientLine& strip = display.GetStrip(1);
        strip.points.Lock();
        const kglLinePoints points = strip.ReadPointsUnlocked();
        for (uint32_t k = 0; k < points.count; ++k)
            torn += points.Value(k) != points.Value(0);
        strip.points.Unlock();
        ++reads;
    }
    worker.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(display.GetStrip(1).GetPoint(9).value, 2000.0f);
}

TEST_F(SweepDisplayViewsTest, TraceFollowsTheProcessor)
{
    for (int i = 0; i < 4; ++i)
        processor.ProcessSweep(i, RealArray({10.0 * i, 1, 2, 3, 4, 5, 6, 7, 8, 9.0 + i}));
    processor.ClearSlotLines(3);
    processor.SetTracePotential(0.5);
    processor.RefreshTimePlot();
    kglGradientLine& trace = display.GetTrace();
    ASSERT_EQ(trace.GetPointCount(), 3u);
    for (uint32_t s = 0; s < 3; ++s) {
        EXPECT_FLOAT_EQ(trace.GetPoint(s).x, 0.5f * s);
        EXPECT_FLOAT_EQ(trace.GetPoint(s).y, 3.0f);
    }
    rzMutexLocker lock(processor.GetLock());
    processor.ClearTrace();
    EXPECT_EQ(trace.GetPointCount(), 0u);
}

TEST_F(SweepDisplayViewsTest, VoltammogramAtCursorSplitsTheSweepAtTheApex)
{
    for (int i = 0; i < 4; ++i)
        processor.ProcessSweep(i, RealArray({0, 1, 2, 3, 4, 5, 6, 7, 8, double(100 + i)}));
    for (int slot = 0; slot < 4; ++slot) {
        processor.SetTimeCursor(0.5 * slot);
        processor.ShowVoltammogramAtCursor();
        kglGradientLine& forward = display.GetForwardLine();
        kglGradientLine& reverse = display.GetReverseLine();
        ASSERT_EQ(forward.GetPointCount(), 5u);
        ASSERT_EQ(reverse.GetPointCount(), 5u);
        EXPECT_FLOAT_EQ(forward.GetPoint(4).x, 0.8f);
        EXPECT_FLOAT_EQ(reverse.GetPoint(0).x, 1.0f); // the apex
        EXPECT_FLOAT_EQ(reverse.GetPoint(4).y, float(100 + slot));
    }
    // An emptied slot draws nothing and reads nothing outside its values.
    processor.ClearSlotLines(1);
    processor.SetTimeCursor(0.6);
    processor.ShowVoltammogramAtCursor();
    EXPECT_EQ(display.GetForwardLine().GetPointCount(), 0u);
    EXPECT_EQ(display.GetReverseLine().GetPointCount(), 0u);
}

// A display attached to a processor that already holds sweeps shows them.
TEST_F(SweepDisplayViewsTest, LateDisplayShowsWhatTheRingHolds)
{
    processor.GetRing().Slot(1).samples = Constant(10, 7.0);
    processor.SetAverageCount(2);
    processor.ReprocessAllSweeps(false);
    kglGradientColor other;
    SweepDisplayViews late(processor, other);
    EXPECT_EQ(late.GetStripCount(), 4);
    EXPECT_EQ(late.GetStrip(1).GetPointCount(), 10u);
    EXPECT_EQ(late.GetStrip(1).GetPoint(3).z, 3.5f); // slots 1 and 2 averaged
    EXPECT_FALSE(late.GetStrip(3).IsVisible());
    EXPECT_EQ(late.GetTrace().GetPointCount(), 3u);
}

} // namespace
