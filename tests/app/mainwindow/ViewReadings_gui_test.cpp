// What a user reads off the views of the real main window: the "T vs I" page's axes
// after a trace is made and after another file is opened, the time span of the colour
// plot in review and live, and the voltammogram legend's scroll bar.

#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/PlotLegend.h"
#include "storage/files/CharSeparatedValueDataFile.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11UserDriver.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace std::chrono_literals;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

namespace {

constexpr int kSamples = 100;
constexpr int kTvsIPage = 3;

class ViewReadings : public fscv::test::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_Frame->SetSize(wxRect(0, 0, 1024, 768));
        Settle();
        m_Frame->GetReview().SetFileChooser(
            [this](const ReviewSide::FileRequest&) { return m_NextFile; });
    }

    // A recording as the program's writer makes it: `records` sweeps `period` seconds
    // apart, record r a sine moved on by r.
    std::string Record(const std::string& name, int records, double period)
    {
        SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
        processor.SetVoltages(-0.4, 1.1);
        EXPECT_TRUE(processor.SetSamplesPerSweep(kSamples));
        const std::string path = m_Data.File(name);
        FSCV_BinaryFile file;
        EXPECT_TRUE(file.Create(path));
        EXPECT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
        EXPECT_TRUE(file.SetSweepPeriod(period));
        EXPECT_TRUE(file.SetLowPotential(-0.4f));
        EXPECT_TRUE(file.SetHighPotential(1.1f));
        const rzHighTime start(1700000000, 0.0);
        for (int r = 0; r < records; ++r) {
            ComplexArray sweep;
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(800.0 * std::sin(0.1 * k + 0.05 * r) + 40.0 * r);
            EXPECT_TRUE(file.AppendRecord(sweep, rzHighTime::AddSeconds(start, period * r)));
        }
        return path;
    }
    void Open(const std::string& path)
    {
        m_NextFile = path;
        Menu(ID_Open);
        ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), path)
            << (m_Boxes.boxes.empty() ? "" : m_Boxes.boxes.back().message);
    }
    // A spin control of the window changed by the user.
    void Spin(int id, int value)
    {
        auto* spin = dynamic_cast<wxSpinCtrl*>(m_Frame->FindWindow(id));
        ASSERT_NE(spin, nullptr) << id;
        spin->SetValue(value);
        wxSpinEvent spun(wxEVT_SPINCTRL, id);
        spun.SetInt(value);
        spun.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(spun);
    }
    void Settle()
    {
        EXPECT_TRUE(fscv::test::PumpUntilSettled(m_Frame.get())) << "the window kept moving";
    }
    void ShowPage(int page)
    {
        m_Frame->GetViews().GetNotebook()->m_Notebook->SetSelection(size_t(page));
        Settle();
    }

    fscv::test::TempDir m_Data;
    std::string m_NextFile;
};

// Seconds of a time axis end from the plot's reference time.
double AxisSeconds(kgl_wxTimePlot* plot, bool end)
{
    wx_rzHighTimeAxis* axis = plot->timeAxis;
    const rzHighTime time = (end ? axis->GetEndDisplay() : axis->GetStartDisplay())->GetTime();
    return (time - plot->m_ReferenceTime).ToSeconds();
}

} // namespace

TEST_F(ViewReadings, TimeCurrentPageShowsItsTraceAtOnceAndANewFileClearsIt)
{
    SweepViews& views = m_Frame->GetViews();
    ReviewSide& review = m_Frame->GetReview();
    kgl_wxTimePlot* plot = views.GetTimeCurrentPlot();
    kgl_wxAxis* value = plot->valueAxis;
    EXPECT_EQ(value->title, "Current");
    EXPECT_EQ(value->units, "nA");
    // Nothing to show: no time before zero.
    EXPECT_DOUBLE_EQ(AxisSeconds(plot, false), 0.0);
    EXPECT_GT(AxisSeconds(plot, true), 0.0);
    EXPECT_FALSE(plot->GetStartText().StartsWith("-")) << plot->GetStartText();

    Open(Record("first.fscv", 60, 0.1));
    Menu(ID_GenerateTimeVsCurrentPlot);
    ASSERT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.back().message;
    const ComplexArray& times = review.GetOfflineReview().GetTraceTimes();
    const ComplexArray& currents = review.GetOfflineReview().GetTraceCurrents();
    ASSERT_GT(times.GetCount(), 10u);
    double lowest = currents.Get(0).re, highest = lowest;
    for (uint32_t i = 0; i < currents.GetCount(); ++i) {
        lowest = std::min(lowest, currents.Get(i).re);
        highest = std::max(highest, currents.Get(i).re);
    }
    // At once, before any event is handled: the axes and their range fields show
    // the trace's times and currents (a tenth of the range to spare on each side).
    const double spare = 0.1 * (highest - lowest);
    EXPECT_NEAR(AxisSeconds(plot, false), times.Get(0).re, 1e-4);
    EXPECT_NEAR(AxisSeconds(plot, true), times.Get(times.GetCount() - 1).re, 1e-4);
    EXPECT_NEAR(value->lower, lowest - spare, 1e-3 * (highest - lowest));
    EXPECT_NEAR(value->upper, highest + spare, 1e-3 * (highest - lowest));
    // The fields show the ends in the axis's label format.
    EXPECT_NEAR(value->GetLowerSpin()->GetValue(), value->lower, 0.05);
    EXPECT_NEAR(value->GetUpperSpin()->GetValue(), value->upper, 0.05);
    ShowPage(kTvsIPage);
    fscv::test::SaveWindowPng(m_Frame.get(), "t_vs_i_after_generate");
    // Still so after the canvas's own notification has been handled.
    EXPECT_NEAR(value->upper, highest + spare, 1e-3 * (highest - lowest));

    // Another file: the first file's trace is neither shown nor exported as its own.
    Open(Record("second.fscv", 30, 0.1));
    EXPECT_EQ(views.GetFileTrace().GetPointCount(), 0u);
    EXPECT_EQ(review.GetOfflineReview().GetTraceTimes().GetCount(), 0u);
    EXPECT_DOUBLE_EQ(AxisSeconds(plot, false), 0.0);
    EXPECT_DOUBLE_EQ(value->lower, -1.0);
    EXPECT_DOUBLE_EQ(value->upper, 1.0);
    Settle();
    fscv::test::SaveWindowPng(m_Frame.get(), "t_vs_i_after_next_file");
}

namespace {

// The simulated instrument on a pty, typed into the connection dialog.
class ViewReadingsLive : public ViewReadings
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Pty.IsValid());
        ViewReadings::SetUp();
        m_Boxes.SetDialogHandler([this](wxDialog* dialog) {
            if (dynamic_cast<IOConnectionSettingsDialog*>(dialog)) {
                m_Frame->GetConnectionSerialPanel()->GetPortComboBox()->SetValue(m_Pty.PortName());
                return int(IOConnectionSettingsDialog::kOkId);
            }
            if (dynamic_cast<wxFileDialog*>(dialog))
                return int(wxID_CANCEL); // a run without a recording
            return int(wxID_NONE);
        });
    }

    fscv::test::PtyPair m_Pty;
    fscv::test::InstrumentSimulator m_Simulator{m_Pty};
};

constexpr int kSlots = 200;
constexpr double kPeriod = 0.199;

// The colour plot's time span, and where its drawn colour surface ends (seconds from
// slot 0).
struct Span
{
    double axis;
    wxString endText;
    double surfaceEnd;
};

Span ColourPlotSpan(SweepViews& views)
{
    kgl_wxTimePlot* plot = views.GetIntensityPlot();
    kglGradientSurface& surface = views.GetColorSurface();
    {
        rzMutexLocker lock(views.GetProcessor().GetLock());
        surface.UpdateBounds();
    }
    return Span{AxisSeconds(plot, true), plot->GetEndText(), double(surface.bounds.max.x)};
}

} // namespace

// The views span the slots the inter-sweep average draws, live and in review alike:
// with A = 5 the last four slots, whose means the ring cannot fill, are hidden, and the
// time plot and its export hold the same points.
TEST_F(ViewReadingsLive, ReviewAndLiveSpanTheSlotsTheAverageDraws)
{
    SweepViews& views = m_Frame->GetViews();
    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    struct Expected
    {
        int average;
        double span;
        const char* endText;
    };
    const Expected expected[] = {
        {1, (kSlots - 1) * kPeriod, "39.601"},
        {5, (kSlots - 5) * kPeriod, "38.805"},
    };

    // Live: 200 cycles 199 ms apart.
    Menu(ID_Connect);
    ASSERT_TRUE(acquisition.IsConnected());
    k6230_ControlPanel* panel = acquisition.GetControlPanel();
    ASSERT_NE(panel, nullptr);
    panel->m_SweepPanel->m_PeriodField->SetValue(kPeriod * 1000.0);
    wxCommandEvent setup(wxEVT_BUTTON, panel->m_SweepPanel->m_SetupButton->GetId());
    setup.SetEventObject(panel->m_SweepPanel->m_SetupButton);
    panel->m_SweepPanel->m_SetupButton->ProcessWindowEvent(setup);
    panel->m_CycleSpin->SetValue(kSlots);
    m_Simulator.SetFramePeriodMs(5);
    Spin(ID_InterSweepAverageSpin, 1);
    Menu(ID_Continuous);
    ASSERT_TRUE(acquisition.IsContinuous());
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= kSlots + 20; }, 60s));
    ASSERT_EQ(views.GetRingSize(), kSlots);
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "live, A = " << e.average);
        Spin(ID_InterSweepAverageSpin, e.average); // the ring is processed again
        const Span live = ColourPlotSpan(views);
        EXPECT_NEAR(live.axis, e.span, 1e-3);
        EXPECT_EQ(live.endText, e.endText);
    }
    Settle();
    fscv::test::SaveWindowPng(m_Frame.get(), "colour_plot_live");
    Menu(ID_Continuous);
    Menu(ID_Disconnect);
    ASSERT_FALSE(acquisition.IsConnected());

    // Review of the same number of sweeps, recorded 199 ms apart.
    const std::string path = Record("span.fscv", kSlots, kPeriod);
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "review, A = " << e.average);
        Spin(ID_InterSweepAverageSpin, e.average);
        Open(path);
        ASSERT_EQ(views.GetRingSize(), kSlots);
        const Span reviewed = ColourPlotSpan(views);
        EXPECT_NEAR(reviewed.axis, e.span, 1e-3);
        EXPECT_EQ(reviewed.endText, e.endText);
        // The surface ends with the last slot drawn, at the axis's end.
        EXPECT_NEAR(reviewed.surfaceEnd, e.span, 1e-3);
        EXPECT_NEAR(views.GetCurrentPlot()->xAxis->upper, e.span, 1e-3);
        // "Save Time Plot to TSV" writes the points the time plot draws.
        const std::string exported =
            m_Data.File(wxString::Format("plot_A%d.tsv", e.average).utf8_string());
        ASSERT_TRUE(m_Frame->GetReview().SaveTimePlotToTsv(exported));
        size_t points = 0;
        {
            rzMutexLocker lock(views.GetProcessor().GetLock());
            points = views.GetProcessor().GetTraceSeconds().size();
        }
        EXPECT_EQ(points, size_t(kSlots - e.average + 1));
        EXPECT_EQ(views.GetDisplay().GetTrace().GetPointCount(), points);
        CharSeparatedValueDataFile rows;
        ASSERT_TRUE(rows.Open(exported)) << rows.GetLastError();
        EXPECT_EQ(size_t(rows.GetRowCount()), points);
        Settle();
        fscv::test::SaveWindowPng(m_Frame.get(),
                                  wxString::Format("colour_plot_review_A%d", e.average));
    }
}

TEST_F(ViewReadings, VoltammogramLegendShowsAScrollBarWhenItsRowsDoNotFit)
{
    SweepViews& views = m_Frame->GetViews();
    PlotLegend* legend = views.GetVoltammogramPlotter()->legend;
    ASSERT_EQ(views.GetLineCount(), SweepViews::kDefaultRingSize);
    ASSERT_GT(PlotLegend::kRowHeight * int(legend->GetItems().size()) + 9,
              legend->GetClientSize().y);
    // The bar takes room of its own beside the rows, and leaves every name whole.
    const wxSize outer = legend->GetSize();
    const wxSize client = legend->GetClientSize();
    const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, legend);
    EXPECT_GE(outer.x - client.x, bar);
    EXPECT_GE(client.x, legend->GetVirtualSize().x);
    // It is drawn with no pointer near it: down the middle of the bar the pixels
    // differ from the blank right end of the rows beside it.
    const wxImage shot = fscv::test::GrabWindow(m_Frame.get());
    const wxPoint origin = m_Frame->ScreenToClient(legend->ClientToScreen(wxPoint(0, 0)));
    const int x = origin.x + client.x + bar / 2;
    const int blank = origin.x + client.x - 3;
    int drawn = 0;
    for (int y = origin.y + 2; y < origin.y + client.y - 2; ++y)
        if (wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y))
            != wxColour(shot.GetRed(blank, y), shot.GetGreen(blank, y), shot.GetBlue(blank, y)))
            ++drawn;
    EXPECT_GT(drawn, (client.y - 4) / 2);
    fscv::test::SaveWindowPng(m_Frame.get(), "legend_scroll_bar");

    // A user reaches the last rows by clicking below the bar's slider.
    fscv::test::X11UserDriver user;
    ASSERT_TRUE(user.IsUsable());
    const wxPoint below = legend->ClientToScreen(wxPoint(client.x + bar / 2, client.y - 6));
    for (int i = 0; i < 10 && legend->GetScrollOrigin().y == 0; ++i) {
        user.Click(below.x, below.y);
        PumpUntil([&] { return legend->GetScrollOrigin().y > 0; }, 2s);
    }
    EXPECT_GT(legend->GetScrollOrigin().y, 0);

    // Rows that fit need no bar.
    views.SetSweepCount(5);
    EXPECT_TRUE(
        PumpUntil([&] { return legend->GetSize().x - legend->GetClientSize().x < bar; }, 5s));
}
