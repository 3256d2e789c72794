// The sweep views without windows: the view rules, the ring's sizing,
// emptying and release, and resizing while a worker delivers sweeps.

#include "app/mainwindow/SweepViewMath.h"
#include "app/mainwindow/SweepViews.h"
#include "core/Complex.h"
#include "plotting/gl/GradientColorArray.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Checks the plain calculations of SweepViewMath and Complex against fixed numbers, then drives a
// SweepViews object that the fixture builds afresh for each test. The views and their
// SweepProcessor work on one ring, so the tests touch that ring only under the processor's lock. A
// resize can enter through either object, and both ways must leave the indices inside the new
// ring. The threaded tests steer their worker through atomics and join it before the fixture's
// views are destroyed.
TEST(SweepViewMath, VoltammogramViewportUsesTheSmallerEndAndTheAbsoluteSpan)
{
    struct Case
    {
        // The same two potentials in both orders must give one viewport: the smaller is -0.4 and
        // the absolute span 1.5 either way.
        double low, high;
    } cases[] = {{-0.4, 1.1}, {1.1, -0.4}};
    for (const Case& c : cases) {
        const PlotViewport v = SweepViewMath::VoltammogramViewport(c.low, c.high);
        EXPECT_DOUBLE_EQ(v.left, -0.5);
        EXPECT_DOUBLE_EQ(v.right, 2.7);
        EXPECT_DOUBLE_EQ(v.top, 10.0);
        EXPECT_DOUBLE_EQ(v.bottom, -10.0);
        // The width is 2.7 - (-0.5) = 3.2 over 100 pixels. The vertical step is negative because
        // values fall from 10 to -10 as pixels go down.
        EXPECT_DOUBLE_EQ(v.xPerPixel, 3.2 * 0.01);
        EXPECT_DOUBLE_EQ(v.yPerPixel, -0.2);
        EXPECT_EQ(v.pixRight, 100);
    }
}

TEST(SweepViewMath, SweepLineColoursRunFromRedTowardsBlue)
{
    DataStore_base* colours = CreateGradientColorArray();
    GradientColorArray::AddColor(colours, 0.0f, wxColour(255, 0, 0, 255));
    GradientColorArray::AddColor(colours, 1.0f, wxColour(0, 0, 255, 255));
    EXPECT_EQ(SweepViewMath::SweepLineColour(colours, 0, 50), wxColour(255, 0, 0, 255));
    const wxColour last = SweepViewMath::SweepLineColour(colours, 49, 50);
    // 49/50 of the way: integer division would have left it red.
    EXPECT_LE(last.Red(), 6);
    EXPECT_GE(last.Blue(), 248);
    // Half way, red is 127.5; expecting 127 fixes that the fraction is dropped, not rounded up.
    EXPECT_EQ(SweepViewMath::SweepLineColour(colours, 25, 50).Red(), 127);
    DataStoreOps::Free(colours);
}

TEST(SweepViewMath, IndexRangesPrimitivesAndRescaleRanges)
{
    EXPECT_EQ(SweepViewMath::SweepIndexRange(50).last, 49);
    EXPECT_EQ(SweepViewMath::SweepIndexRange(1).last, 0);
    // An empty ring would give -1 as its last index; the range stops at 0 instead.
    EXPECT_EQ(SweepViewMath::SweepIndexRange(0).last, 0);

    EXPECT_EQ(SweepViewMath::SurfacePrimitiveForSelection(0), 0);
    EXPECT_EQ(SweepViewMath::SurfacePrimitiveForSelection(1), 1);
    EXPECT_EQ(SweepViewMath::SurfacePrimitiveForSelection(2), 7);
    // wxWidgets reports -1 when nothing is selected, which falls back to the first primitive.
    EXPECT_EQ(SweepViewMath::SurfacePrimitiveForSelection(-1), 0);

    SweepViewMath::CurrentRange range{};
    ASSERT_TRUE(SweepViewMath::RescaleRange(-5.0, 20.0, range));
    EXPECT_DOUBLE_EQ(range.lowest, -5.0);
    EXPECT_DOUBLE_EQ(range.highest, 20.0);
    // A flat range has no height to show, so it is widened by 10 each way: 3 becomes -7 to 13.
    ASSERT_TRUE(SweepViewMath::RescaleRange(3.0, 3.0, range));
    EXPECT_DOUBLE_EQ(range.lowest, -7.0);
    EXPECT_DOUBLE_EQ(range.highest, 13.0);
    // A bound that is not a number and a reversed pair are both refused, so callers must check the
    // result before using the range.
    EXPECT_FALSE(SweepViewMath::RescaleRange(NAN, 1.0, range));
    EXPECT_FALSE(SweepViewMath::RescaleRange(2.0, 1.0, range));
}

TEST(SweepViewMath, TimeCurrentViewFitsTheTraceAndNeverStartsBeforeZeroWithoutOne)
{
    const auto reals = [](std::initializer_list<double> values) {
        ComplexArray a;
        for (double v : values)
            a.AppendReal(v);
        return a;
    };
    struct Case
    {
        const char* name;
        ComplexArray times;
        ComplexArray currents;
        SweepViewMath::TraceView view;
    };
    // With the factor 1.2, currents from -10 to 30 span 40, which grows to 48 around the middle
    // 10: -14 to 34. A single point counts as a span of 1, hence 5 ± 0.6, and gets half a second
    // on each side. A pair is dropped when either its time or its current is not finite, so the
    // fourth case keeps only (1, 0).
    const Case cases[] = {
        {"no points", reals({}), reals({}), {0.0, 10.0, -1.0, 1.0}},
        {"a range", reals({1.0, 2.0, 4.0}), reals({10.0, -10.0, 30.0}), {1.0, 4.0, -14.0, 34.0}},
        {"one point", reals({2.0}), reals({5.0}), {1.5, 2.5, 4.4, 5.6}},
        {"not numbers left out",
         reals({1.0, NAN, 3.0}),
         reals({0.0, 99.0, INFINITY}),
         {0.5, 1.5, -0.6, 0.6}},
        {"the shorter array", reals({1.0, 2.0, 3.0}), reals({0.0, 10.0}), {1.0, 2.0, -1.0, 11.0}},
    };
    for (const Case& c : cases) {
        const SweepViewMath::TraceView v = SweepViewMath::TimeCurrentView(c.times, c.currents, 1.2);
        EXPECT_DOUBLE_EQ(v.firstSeconds, c.view.firstSeconds) << c.name;
        EXPECT_DOUBLE_EQ(v.lastSeconds, c.view.lastSeconds) << c.name;
        EXPECT_NEAR(v.lowest, c.view.lowest, 1e-12) << c.name;
        EXPECT_NEAR(v.highest, c.view.highest, 1e-12) << c.name;
    }
}

TEST(Complex, AddingAndTakingAwayTheSameValueGivesTheStartBack)
{
    Complex a{3.0, -2.0};
    const Complex start = a;
    const Complex b{5.0, 7.0};
    a += b;
    a -= b;
    // Exact comparison is sound here because small whole numbers such as 3 + 5 - 5 carry no
    // rounding error in a double.
    EXPECT_EQ(a.re, start.re);
    EXPECT_EQ(a.im, start.im);
}

class SweepViewsRing : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Views.GetProcessor().SetSamplesPerSweep(20)); }

    ComplexArray Sweep(double value)
    {
        ComplexArray sweep;
        // The length must match the 20 samples per sweep set in SetUp.
        for (int k = 0; k < 20; ++k)
            sweep.AppendReal(value);
        return sweep;
    }

    SweepViews m_Views;
};

TEST_F(SweepViewsRing, SizingGivesZeroedSlotsOnePeriodApartAndClampsIndices)
{
    SweepProcessor& processor = m_Views.GetProcessor();
    processor.SetSweepPeriod(0.1);
    EXPECT_EQ(m_Views.GetRingSize(), SweepViews::kDefaultRingSize);
    EXPECT_EQ(m_Views.GetCurrentIndex(), SweepViews::kDefaultCurrentIndex);
    {
        rzMutexLocker lock(processor.GetLock());
        // Slot 40 will not exist in a ring of ten, so the resize below has to bring the write
        // index back to 0.
        processor.GetRing().SetWriteIndex(40);
    }
    EXPECT_EQ(m_Views.SetSweepCount(10), 10);
    rzMutexLocker lock(processor.GetLock());
    const SweepRing& ring = processor.GetRing();
    EXPECT_EQ(ring.GetWriteIndex(), 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ring.Slot(i).samples.GetCount(), 20u);
        EXPECT_EQ(ring.Slot(i).samples.Get(19).re, 0.0);
        EXPECT_NEAR(ring.SecondsFromStart(i), 0.1 * i, 1e-9);
        // Compares addresses: each strip must point at the views' own gradient, not at a copy.
        EXPECT_EQ(m_Views.GetDisplay().GetStrip(i).gradient, &m_Views.GetColorGradient());
    }
    // The time line and the background markers stay inside the smaller ring.
    EXPECT_EQ(m_Views.GetCurrentIndex(), 9);
    EXPECT_LE(m_Views.GetBackgroundEnd(), 9);
    // Without plotters there are no 2-D lines to keep.
    EXPECT_EQ(m_Views.GetLineCount(), 0);
}

// A run or a stimulation run resizes the processor's ring itself: the views follow it
// as they follow their own resize.
TEST_F(SweepViewsRing, AResizeOfTheProcessorAloneReachesTheViews)
{
    struct : SweepViewsListener
    {
        std::vector<int> told;
        void OnRingResized(int slots) override { told.push_back(slots); }
    } listener;
    m_Views.SetListener(&listener);
    EXPECT_EQ(m_Views.GetProcessor().SetSweepCount(10), 10);
    EXPECT_EQ(listener.told, std::vector<int>{10});
    EXPECT_EQ(m_Views.GetCurrentIndex(), 9);
    EXPECT_LE(m_Views.GetBackgroundEnd(), 9);
    // The listener is local to this test while the views live on in the fixture, so it is detached
    // before it goes out of scope.
    m_Views.SetListener(nullptr);
}

TEST_F(SweepViewsRing, ClearingEmptiesSlotsButKeepsTheRingAndReleaseRunsTwice)
{
    SweepProcessor& processor = m_Views.GetProcessor();
    processor.ProcessSweep(3, Sweep(7.0));
    m_Views.ClearSweeps();
    {
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetRing().GetSize(), SweepViews::kDefaultRingSize);
        EXPECT_EQ(processor.GetRing().Slot(3).secondLine.GetCount(), 0u);
        EXPECT_EQ(processor.GetRing().GetWriteIndex(), 0);
    }
    m_Views.FreeSweepLines();
    // The second call finds the lines already released and must do no harm.
    m_Views.FreeSweepLines();
    EXPECT_EQ(m_Views.SetSweepCount(0), SweepRing::kMinSlots);
    EXPECT_EQ(m_Views.GetCurrentIndex(), 0);
}

TEST_F(SweepViewsRing, RepaintMarksAreKeptWhileTheWorkerHoldsTheLock)
{
    // Clears marks left from construction and SetUp, so that the checks below see only the marks
    // requested here.
    m_Views.RepaintViews();
    EXPECT_EQ(m_Views.GetPendingRepaints(), 0u);
    m_Views.RequestRepaint(SweepViewHost::kPlotters);
    // A sweep reaches the plotters and both colour surfaces.
    EXPECT_EQ(m_Views.GetPendingRepaints(),
              unsigned(SweepViewHost::kPlotters | SweepViewHost::kColourCanvas
                       | SweepViewHost::kSurfaceCanvas));

    std::atomic<bool> held{false}, release{false};
    std::thread worker([&] {
        rzMutexLocker lock(m_Views.GetProcessor().GetLock());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    // A fatal assertion would return with the thread still joinable, which ends the whole test
    // program; this one lets the code go on to release and join.
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return held.load(); }))
        << "the worker never took the lock";
    // The worker lets go only after the release flag below is set, so a repaint that waited for
    // the lock would hang here. It must return false and keep its marks.
    EXPECT_FALSE(m_Views.RepaintViews());
    EXPECT_NE(m_Views.GetPendingRepaints(), 0u);
    release = true;
    worker.join();
    EXPECT_TRUE(m_Views.RepaintViews());
    EXPECT_EQ(m_Views.GetPendingRepaints(), 0u);
}

TEST_F(SweepViewsRing, ResizingWhileAWorkerDeliversSweeps)
{
    SweepProcessor& processor = m_Views.GetProcessor();
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread worker([&] {
        ComplexArray sweep = Sweep(1.0);
        int n = 0;
        while (!stop) {
            // Held for one whole delivery, so no resize can come between reading the write index
            // and moving it on. It is released at the end of each pass, which gives the resizing
            // thread its turn.
            rzMutexLocker lock(processor.GetLock());
            SweepRing& ring = processor.GetRing();
            const int w = ring.GetWriteIndex();
            ring.Slot(w).samples = sweep;
            processor.ProcessSweep(w, sweep);
            processor.InvalidateSurfaceStrips(w);
            // No wrapping is done here: from the last slot the ring is handed an index equal to
            // its size. With a single slot that happens on every sweep.
            ring.SetWriteIndex(w + 1);
            processor.RefreshTimePlot();
            sweep.Data()[0].re = double(++n);
            delivered.fetch_add(1);
        }
    });
    // Mixes growing and shrinking with a single slot and a count of 0, which is raised to the
    // minimum. The last entry is the size checked at the end.
    const int sizes[] = {50, 3, 1, 200, 10, 0, 77};
    bool delivering = true;
    for (int round = 0; round < 6 && delivering; ++round) {
        for (int size : sizes) {
            const int target = delivered.load() + 2;
            m_Views.SetSweepCount(size);
            m_Views.RepaintViews();
            // Let the worker write into the new ring before the next resize.
            delivering = fscv::test::WaitUntil([&] { return delivered.load() >= target; });
            if (!delivering) {
                // Records the failure without returning, so that the worker is still stopped and
                // joined below.
                ADD_FAILURE() << "the worker stopped delivering after a resize to " << size;
                break;
            }
        }
    }
    stop = true;
    worker.join();
    rzMutexLocker lock(processor.GetLock());
    EXPECT_EQ(processor.GetRing().GetSize(), 77);
    EXPECT_LT(processor.GetRing().GetWriteIndex(), 77);
}

} // namespace
