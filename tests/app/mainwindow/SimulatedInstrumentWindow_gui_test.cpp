// The main window streaming from the simulated instrument as scripts/simulator runs it,
// worked as the README tells a newcomer: Connect, Continuous, and once the first release
// has passed, Set Background. What the views then hold is fast-scan voltammetry: the
// trace at the voltage line shows the releases, the voltammograms the dopamine pair.
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/SweepViews.h"
#include "tests/app/mainwindow/ConnectedMainWindow.h"
#include "tests/support/WindowCapture.h"
#include "voltammetry/SweepProcessor.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

class SimulatedInstrumentWindow : public ConnectedMainWindowTest
{
protected:
    void SetUp() override
    {
        m_Simulator.SetSweepShape(InstrumentSimulator::SweepShape::Voltammetry);
        ConnectedMainWindowTest::SetUp();
    }

    // The trace at the voltage line, as the current-versus-time plot draws it.
    std::vector<double> Trace()
    {
        SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        return processor.GetTraceCurrents();
    }
};

} // namespace

TEST_F(SimulatedInstrumentWindow, AfterSetBackgroundTheViewsShowDopamineReleases)
{
    ConnectInstrument();
    // The trace follows the voltage line where the user puts it: +0.6 V.
    wxFloatSpinCtrl* line = m_Frame->GetInformation().GetVoltageLineSpin();
    ASSERT_NE(line, nullptr);
    line->SetValue(0.6);
    wxCommandEvent placed(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, ID_VoltageLineSpin);
    placed.SetEventObject(line);
    line->ProcessWindowEvent(placed);
    Menu(ID_Continuous, 1);
    ASSERT_TRUE(m_Frame->GetAcquisition().IsContinuous());

    // The first release comes six seconds into the sweeps and is gone five seconds later.
    const SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
    const double period = processor.GetSweepPeriod();
    ASSERT_GT(period, 0.0);
    const int sweeps = int(12.0 / period);
    ASSERT_TRUE(
        PumpUntil([&] { return m_Frame->GetAcquisition().GetSweepCount() >= sweeps; }, 120s));
    Menu(ID_SetBackground);
    PumpEvents();

    const std::vector<double> trace = Trace();
    // Set Background reprocesses the ring: the last slots the average cannot fill go.
    ASSERT_GE(trace.size(), size_t(sweeps - (processor.GetAverageCount() - 1)));
    const auto top = std::max_element(trace.begin(), trace.end());
    const int peak = int(top - trace.begin());
    SCOPED_TRACE(testing::Message() << "peak at point " << peak << ": " << *top << " nA");
    // A transient of tens of nA against a quiet ground, falling over a few seconds.
    EXPECT_GE(*top, 10.0);
    EXPECT_LE(*top, 60.0);
    EXPECT_LT(std::fabs(trace[1]), 3.0);
    const int later = peak + int(4.0 / period);
    ASSERT_LT(later, int(trace.size()));
    EXPECT_LT(trace[size_t(later)], *top / 3.0);

    // The voltammogram at the top holds the pair: oxidation near +0.6 V going up,
    // reduction near -0.2 V coming back, on a ground of a few nA.
    {
        SweepProcessor& views = m_Frame->GetViews().GetProcessor();
        rzMutexLocker lock(views.GetLock());
        const ComplexArray& axis = views.GetUnfoldedAxis();
        const SweepLine& sweep = views.GetRing().Slot(peak).secondLine;
        ASSERT_EQ(sweep.GetCount(), axis.GetCount());
        const double low = views.GetLowVoltage();
        const double high = views.GetHighVoltage();
        uint32_t oxidation = 0;
        uint32_t reduction = 0;
        for (uint32_t k = 0; k < sweep.GetCount(); ++k) {
            const double unfolded = axis.Get(k).re;
            if (unfolded <= high) {
                if (sweep.Get(k).re > sweep.Get(oxidation).re)
                    oxidation = k;
            } else if (reduction == 0 || sweep.Get(k).re < sweep.Get(reduction).re) {
                reduction = k;
            }
        }
        EXPECT_NEAR(axis.Get(oxidation).re, 0.6, 0.1);
        // Coming back the unfolded axis reads 2 high - potential.
        EXPECT_NEAR(2.0 * high - axis.Get(reduction).re, -0.2, 0.1);
        EXPECT_LT(sweep.Get(reduction).re, -0.3 * *top);
        EXPECT_GT(low, -1.0);
    }
    SaveWholeWindowPng(m_Frame.get(), "simulated_instrument_window");
}
