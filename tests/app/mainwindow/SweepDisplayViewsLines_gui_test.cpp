// The display's 2-D lines, one per slot in each of two real plotters, follow
// the slots' values (plotter lines need the toolkit running).

#include "app/mainwindow/SweepDisplayViews.h"

#include "plotting/gl/GradientColorArray.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/PlotLegend.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/SweepProcessor.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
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

// Sets up a ring of 3 slots with 4 samples each, an average of 2 and a background of ones, so a
// processed value is the mean minus 1. The tests change slots through the processor and read the
// results from the display's lines.
class SweepDisplayViewsLines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Colours = CreateGradientColorArray();
        GradientColorArray::AddColor(m_Colours, 0.0f, wxColour(255, 0, 0, 255));
        GradientColorArray::AddColor(m_Colours, 1.0f, wxColour(0, 0, 255, 255));
        m_Frame = new wxFrame(nullptr, wxID_ANY, "lines", wxDefaultPosition, wxSize(600, 400));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        m_First = new DefaultPlotter(m_Frame, "DefaultPlotter");
        m_Second = new DefaultPlotter(m_Frame, "DefaultPlotter");
        sizer->Add(m_First, 1, wxEXPAND);
        sizer->Add(m_Second, 1, wxEXPAND);
        m_Frame->SetSizer(sizer);

        // Sweeping from 0 to 1 V and back in 4 samples gives steps of 0.5 on the unfolded axis: 0,
        // 0.5, 1, 1.5. The way back goes on past the top voltage instead of returning to 0.5.
        processor.SetVoltages(0.0, 1.0);
        ASSERT_TRUE(processor.SetSamplesPerSweep(4));
        processor.SetSweepCount(3);
        processor.SetMedianFilter(false);
        processor.SetAverageCount(2);
        processor.SetBackground(RealArray({1, 1, 1, 1}));
        display.CreateBackgroundLine();
        SweepDisplayViews::LineStyle style;
        style.colours = m_Colours;
        display.ShowLinesIn(m_First, m_Second, style);
    }
    void TearDown() override
    {
        // The lines go first, while the plotters holding them still exist; the frame takes the
        // plotters with it. Destroy only schedules a top-level window's deletion, so the events
        // are pumped before the colours are freed.
        display.FreeSweepLines();
        m_Frame->Destroy();
        fscv::test::PumpEvents();
        DataStoreOps::Free(m_Colours);
    }

    SweepProcessor processor;
    kglGradientColor gradient;
    // Keeps this place after the processor and the gradient: members are built in declaration
    // order, and the display is built from both.
    SweepDisplayViews display{processor, gradient};
    DataStore_base* m_Colours = nullptr;
    wxFrame* m_Frame = nullptr;
    DefaultPlotter* m_First = nullptr;
    DefaultPlotter* m_Second = nullptr;
};

TEST_F(SweepDisplayViewsLines, LinesShowTheSlotAgainstTheAxis)
{
    ASSERT_EQ(display.GetLineCount(), 3);
    ComplexPlottableLine* first[3];
    ComplexPlottableLine* second[3];
    for (int s = 0; s < 3; ++s) {
        first[s] = display.GetVoltammogramLine(s);
        second[s] = display.GetSecondaryLine(s);
        ASSERT_NE(first[s], nullptr);
        ASSERT_NE(second[s], nullptr);
    }
    // Slot 0 sits at the start of the gradient, which is pure red.
    EXPECT_EQ(first[0]->GetPen().GetColour(), wxColour(255, 0, 0));
    EXPECT_EQ(second[0]->GetPen().GetColour(), wxColour(255, 0, 0));
    EXPECT_EQ(display.GetVoltammogramLine(3), nullptr);

    // The second plotter's lines take values once it is about to paint.
    processor.ProcessSweep(1, RealArray({5, 6, 7, 8}));
    EXPECT_TRUE(second[1]->GetYValues().empty());
    {
        // The lines are filled from the ring, so the caller holds the processor's lock.
        rzMutexLocker lock(processor.GetLock());
        display.FillSecondLines();
    }
    // Background 1 is taken from 5, 6, 7, 8 here, while the first plotter's line below keeps the
    // sweep as measured.
    EXPECT_EQ(second[1]->GetYValues(), (std::vector<double>{4, 5, 6, 7}));
    EXPECT_EQ(first[1]->GetYValues(), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(second[1]->GetXValues(), (std::vector<double>{0.0, 0.5, 1.0, 1.5}));

    // A shorter sweep is drawn against the start of the axis, not its end.
    processor.ProcessSweep(2, RealArray({3, 3}));
    EXPECT_EQ(second[2]->GetXValues(), (std::vector<double>{0.0, 0.5}));

    // Blanking the slot empties both of its lines.
    processor.ClearSlotLines(1);
    EXPECT_TRUE(first[1]->GetYValues().empty());
    EXPECT_TRUE(second[1]->GetXValues().empty());

    // Reprocessing with an average of 2 hides the last slot's lines: its mean
    // would run past the ring.
    processor.ReprocessAllSweeps(false);
    // A mean starts at its own slot and runs forward: slot 0 uses slots 0 and 1, slot 1 uses 1 and
    // 2, and slot 2 would need a slot 3.
    EXPECT_TRUE(second[0]->IsEnabled());
    EXPECT_TRUE(second[1]->IsEnabled());
    EXPECT_FALSE(first[2]->IsEnabled());
    EXPECT_FALSE(second[2]->IsEnabled());
    EXPECT_TRUE(second[2]->GetYValues().empty());
    EXPECT_EQ(display.GetBackgroundLine()->GetYValues(), (std::vector<double>{1, 1, 1, 1}));
}

// A slot's own sweep and its processed line are read where the ring keeps
// them; a mean of sweeps is computed from the ring as floats whenever it is
// read. The CSVs hold the exact mean and the exact processed line.
TEST_F(SweepDisplayViewsLines, LinesReadTheRingInPlaceAndAMeanIsSavedExactly)
{
    processor.SetSweepCount(4);
    processor.SetAverageCount(3);
    {
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < 4; ++s)
            processor.GetRing().Slot(s).samples = RealArray({1.0 + s * s, 2.0, 0.25 * s, -1.0});
        display.FillSecondLines();
    }
    processor.ReprocessAllSweeps(false);
    // Fetched after the ring was resized, because resizing remakes the lines. With an average of 3
    // it covers slots 1 to 3, whose first samples are 2, 5 and 10.
    ComplexPlottableLine* mean = display.GetVoltammogramLine(1);
    const std::vector<double> exact = {(2.0 + 5.0 + 10.0) / 3.0, 2.0, (0.25 + 0.5 + 0.75) / 3.0,
                                       -1.0};
    EXPECT_TRUE(mean->ComputesYValues());
    EXPECT_TRUE(mean->KeepsYValuesAsFloats());
    EXPECT_FALSE(mean->ReadsYValuesInPlace());
    std::vector<double> rounded;
    for (double v : exact)
        rounded.push_back(double(float(v)));
    // The plotted values are the exact means rounded to float, unlike those expected in the CSV.
    EXPECT_EQ(mean->GetYValues(), rounded);
    fscv::test::TempDir dir;
    const auto expectCsv = [&dir](ComplexPlottableLine* line, const std::vector<double>& ys) {
        // A fatal check inside the lambda leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(line->WriteCsv(dir.File("line.csv")));
        std::string expected;
        const std::vector<double> xs = line->GetXValues();
        for (size_t k = 0; k < ys.size(); ++k) {
            // Two numbers in %e form take at most 14 characters each, so a row fits with room to
            // spare.
            char text[64];
            std::snprintf(text, sizeof text, "%e, %e\n", xs[k], ys[k]);
            expected += text;
        }
        EXPECT_EQ(fscv::test::ReadFileBytes(dir.File("line.csv")), expected);
    };
    expectCsv(mean, exact);
    ComplexPlottableLine* processed = display.GetSecondaryLine(1);
    EXPECT_TRUE(processed->ReadsYValuesInPlace());
    std::vector<double> exactProcessed;
    for (double v : exact)
        exactProcessed.push_back(v - 1.0);
    // Makes sure the sample is one that a float has to round: 17/3 - 1 = 4.666... has no exact
    // binary form.
    ASSERT_NE(double(float(exactProcessed[0])), exactProcessed[0]);
    expectCsv(processed, exactProcessed);

    // A mean of one sweep is the sweep itself, so the first plotter's line can now read the ring
    // directly as well.
    processor.SetAverageCount(1);
    processor.ReprocessAllSweeps(false);
    for (ComplexPlottableLine* line : {display.GetVoltammogramLine(2), display.GetSecondaryLine(2)})
        EXPECT_TRUE(line->ReadsYValuesInPlace());
    EXPECT_EQ(display.GetVoltammogramLine(2)->GetYValues(), (std::vector<double>{5, 2, 0.5, -1}));
    EXPECT_EQ(display.GetSecondaryLine(2)->GetYValues(), (std::vector<double>{4, 1, -0.5, -2}));
}

// The live step on a worker writes the sweeps a mean line is computed from
// while the GUI thread reads that line: the line keeps the mean it showed
// before they change.
TEST_F(SweepDisplayViewsLines, AMeanLineKeepsItsMeanWhileTheWorkerWritesItsSweeps)
{
    processor.SetSweepCount(4);
    processor.SetAverageCount(3);
    {
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < 4; ++s)
            processor.GetRing().Slot(s).samples = RealArray({1.0 + s, 2.0, 0.5 * s, -1.0});
    }
    processor.ReprocessAllSweeps(false);
    ComplexPlottableLine* mean = display.GetVoltammogramLine(0);
    ASSERT_TRUE(mean->ComputesYValues());
    // The mean of slots 0 to 2: 2, 2, 0.5, -1.
    const std::vector<double> shown = mean->GetYValues();
    ASSERT_EQ(shown.size(), 4u);
    std::atomic<bool> done{false};
    std::thread worker([this, &done] {
        for (int i = 1; i <= 300; ++i) {
            // Goes round slots 2, 3, 1. Slots 1 and 2 feed the mean of slot 0, so the watched
            // line's sources keep changing.
            const int slot = 1 + i % 3;
            rzMutexLocker lock(processor.GetLock());
            // Must come before the samples are touched, while the old mean can still be worked out
            // from them.
            processor.PrepareSamplesWrite(slot);
            // Lasts to the end of the pass, covering both the fill and the processing. Declared
            // after the lock, it is destroyed first, with the lock still held.
            const SweepProcessor::SlotWrite write(processor, slot);
            SweepSlot& written = processor.GetRing().Slot(slot);
            float* samples = written.samples.AssignUnwritten(4);
            std::fill(samples, samples + 4, float(i));
            processor.ProcessSweep(slot, written.samples);
        }
        done = true;
    });
    int reads = 0;
    int changed = 0;
    // The second condition guarantees one read even if the worker finishes first. Changes are
    // counted, not asserted, since leaving the test with the thread unjoined would end the
    // program.
    while (!done || reads == 0) {
        changed += mean->GetYValues() != shown;
        ++reads;
    }
    worker.join();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(mean->GetYValues(), shown);
    // The line now holds its own values. Computed afresh, the first would be (1 + 300 + 298) / 3,
    // about 199.7, instead of 2.
    EXPECT_FALSE(mean->ComputesYValues());
}

TEST_F(SweepDisplayViewsLines, ResizingTheRingRemakesTheLinesInBothPlotters)
{
    processor.SetSweepCount(5);
    ASSERT_EQ(display.GetLineCount(), 5);
    // One legend entry per slot; the background line adds none.
    EXPECT_EQ(m_First->legend->GetItems().size(), 5u);
    EXPECT_EQ(m_Second->legend->GetItems().size(), 5u);
    // Slot 4 of 5 is 4/5 of the way from red to blue.
    EXPECT_GE(display.GetSecondaryLine(4)->GetPen().GetColour().Blue(), 200);
    // Freeing twice must do no harm, and TearDown frees once more after this test.
    display.FreeSweepLines();
    display.FreeSweepLines();
    EXPECT_EQ(display.GetLineCount(), 0);
    EXPECT_EQ(m_First->legend->GetItems().size(), 0u);
}

} // namespace
