// The 2-D plotter lines attached to the ring follow the slots' values
// (plotter lines need the toolkit running, hence a GUI test).

#include "voltammetry/SweepProcessor.h"

#include "plotting/plot2d/ComplexPlottableLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ComplexArray RealArray(const std::vector<double>& values)
{
    ComplexArray a;
    for (double v : values)
        a.AppendReal(v);
    return a;
}

TEST(SweepProcessorViews, AttachedLinesShowTheSlotAgainstTheAxis)
{
    SweepProcessor processor;
    processor.SetVoltages(0.0, 1.0);
    ASSERT_TRUE(processor.SetSamplesPerSweep(4));
    processor.SetSweepCount(3);
    processor.SetMedianFilter(false);
    processor.SetAverageCount(2);
    processor.SetBackground(RealArray({1, 1, 1, 1}));

    ComplexPlottableLine first[3], second[3], background;
    for (int s = 0; s < 3; ++s)
        processor.AttachLineViews(s, &first[s], &second[s]);
    processor.AttachBackgroundView(&background);

    processor.ProcessSweep(1, RealArray({5, 6, 7, 8}));
    EXPECT_EQ(second[1].GetYValues(), (std::vector<double>{4, 5, 6, 7}));
    EXPECT_EQ(first[1].GetYValues(), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(second[1].GetXValues(), (std::vector<double>{0.0, 0.5, 1.0, 1.5}));

    // A shorter sweep is drawn against the start of the axis, not its end.
    processor.ProcessSweep(2, RealArray({3, 3}));
    EXPECT_EQ(second[2].GetXValues(), (std::vector<double>{0.0, 0.5}));

    // Blanking the slot empties both of its lines.
    processor.ClearSlotLines(1);
    EXPECT_TRUE(first[1].GetYValues().empty());
    EXPECT_TRUE(second[1].GetXValues().empty());

    // Reprocessing with an average of 2 hides the last slot's lines.
    processor.ReprocessAllSweeps(false);
    EXPECT_TRUE(second[0].IsEnabled());
    EXPECT_TRUE(second[1].IsEnabled());
    EXPECT_FALSE(first[2].IsEnabled());
    EXPECT_FALSE(second[2].IsEnabled());
    EXPECT_EQ(background.GetYValues(), (std::vector<double>{1, 1, 1, 1}));

    for (int s = 0; s < 3; ++s)
        processor.AttachLineViews(s, nullptr, nullptr);
    processor.AttachBackgroundView(nullptr);
}

} // namespace
