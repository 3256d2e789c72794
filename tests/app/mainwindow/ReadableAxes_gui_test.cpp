// What the axes and the key of the real main window show: the 2-D plotter's
// current axis with every value whole and none doubled by its field, the
// times of the "T vs I" page's grid lines between its ends, and a key that
// follows a line whose pen was changed.
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kglAxisTicks.h"
#include "plotting/gl/kglTickLabelLayout.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/PlotAxisLabel.h"
#include "plotting/plot2d/PlotLegend.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/WindowCapture.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/wxPenBrushDialog.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/uiaction.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

using ReadableAxes = fscv::test::MainWindowTest;

constexpr int kSamples = 100;

// records sweeps, one every `period` seconds, whose currents swing between
// -40000 and 30000 nA: the end values of the current axis are five digits wide.
void WriteRecording(const std::string& path, const SweepProcessor& processor, int records,
                    double period)
{
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
    ASSERT_TRUE(file.SetSweepPeriod(period));
    for (int r = 0; r < records; ++r) {
        ComplexArray sweep;
        for (int k = 0; k < kSamples; ++k)
            sweep.AppendReal(-5000.0 + 35000.0 * std::sin(0.07 * k + 0.001 * r));
        ASSERT_TRUE(file.AppendRecord(
            sweep, rzHighTime::AddSeconds(rzHighTime(1700000000, 0.0), period * r)));
    }
}

// The layout has run its course and the toolkit had frames to paint it.
void Settle(wxWindow* frame)
{
    ASSERT_TRUE(fscv::test::PumpUntilSettled(frame)) << "the window kept moving";
}

void ResizeAndSettle(wxWindow* frame, const wxSize& size)
{
    frame->SetSize(wxRect(wxPoint(0, 0), size));
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == size; }));
    Settle(frame);
}

bool IsDark(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128;
}

// The window's client area in the client coordinates of top.
wxRect RectIn(wxWindow* window, wxWindow* top)
{
    return wxRect(top->ScreenToClient(window->ClientToScreen(wxPoint(0, 0))),
                  window->GetClientSize());
}

class ReadableAxesWithAFile : public ReadableAxes
{
protected:
    void OpenRecording(int records, double period, const std::string& name = "axes.fscv")
    {
        SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
        processor.SetVoltages(-0.4, 1.1);
        ASSERT_TRUE(processor.SetSamplesPerSweep(kSamples));
        m_Path = m_Data.File(name);
        ASSERT_NO_FATAL_FAILURE(WriteRecording(m_Path, processor, records, period));
        const std::string path = m_Path;
        m_Frame->GetReview().SetFileChooser(
            [path](const ReviewSide::FileRequest&) { return path; });
        Menu(ID_Open);
        ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), m_Path);
    }
    void ShowPage(int page)
    {
        m_Frame->GetViews().GetNotebook()->m_Notebook->SetSelection(page);
        ASSERT_NO_FATAL_FAILURE(Settle(m_Frame.get()));
    }

    fscv::test::TempDir m_Data;
    std::string m_Path;
};

// On the screen, the strip of the 2-D plotter's current axis: dark only in its
// two fields (each whole inside the strip), its tick labels and marks, and its
// title. A value drawn beside its field, or a field cut by the strip's edge,
// shows outside them.
void ExpectCurrentAxisWhole(DefaultPlotter* plotter, const std::string& name)
{
    SCOPED_TRACE(name);
    PlotAxisLabel* label = plotter->yLabel;
    ASSERT_TRUE(label->IsShownOnScreen());
    const wxRect strip(label->GetClientSize());
    std::vector<wxRect> allowed;
    for (wxTextCtrl* field : {label->GetUpperField(), label->GetLowerField()}) {
        ASSERT_TRUE(field->IsShown());
        const wxRect place = field->GetRect();
        EXPECT_TRUE(strip.Contains(place))
            << place.x << "," << place.y << " " << place.width << "x" << place.height << " in "
            << strip.width << "x" << strip.height;
        // As tall as its text needs: the minus of "-40000.0" is not cut to a stroke.
        EXPECT_GE(place.height, field->GetSizeFromTextSize(10).y) << field->GetValue();
        allowed.push_back(place);
    }
    std::vector<PlotAxisLabel::PlacedLabel> placed;
    {
        wxClientDC dc(label);
        dc.SetFont(label->GetFont());
        placed = label->PlaceTickLabels(dc, 0, 0);
    }
    for (const PlotAxisLabel::PlacedLabel& tick : placed) {
        allowed.push_back(tick.box);
        for (const wxRect& field : {allowed[0], allowed[1]})
            EXPECT_FALSE(tick.box.Intersects(field)) << tick.text;
    }
    // The marks' columns, and the title's (rotated, in the middle of the strip).
    allowed.push_back(wxRect(PlotAxisLabel::kSideMarkStart - 1, 0,
                             strip.width - PlotAxisLabel::kSideMarkStart + 1, strip.height));
    const int titleWidth = label->GetTextExtent(label->GetTitle()).x;
    allowed.push_back(wxRect(0, (strip.height - titleWidth) / 2 - 2,
                             label->GetTextExtent("0").y + 2, titleWidth + 4));

    // The strip alone: at 1366x768 the window runs past the test screen's edge.
    label->Refresh();
    label->Update();
    ASSERT_NO_FATAL_FAILURE(Settle(wxGetTopLevelParent(label)));
    const wxImage shot =
        fscv::test::GrabScreenAsIs(wxRect(label->ClientToScreen(wxPoint(0, 0)), strip.GetSize())
                                       .Intersect(wxGetClientDisplayRect()));
    ASSERT_TRUE(shot.IsOk());
    const wxRect onScreen(wxPoint(0, 0), shot.GetSize());
    int stray = 0;
    wxPoint first;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const wxPoint p(x, y);
            bool inAllowed = false;
            for (const wxRect& area : allowed)
                inAllowed = inAllowed || area.Contains(p);
            const wxPoint s = onScreen.GetPosition() + p;
            if (!inAllowed && s.x >= 0 && s.y >= 0 && s.x < shot.GetWidth()
                && s.y < shot.GetHeight() && IsDark(shot, s.x, s.y)) {
                if (stray++ == 0)
                    first = p;
            }
        }
    EXPECT_EQ(stray, 0) << "ink outside the fields and labels, first at " << first.x << ","
                        << first.y;
    for (wxTextCtrl* field : {label->GetUpperField(), label->GetLowerField()})
        testing::Test::RecordProperty(name + " field", field->GetValue().ToStdString());
}

// Stands in for the user of the pen and brush dialog.
int ChoosePen(wxDialog* dialog, const wxPen& pen)
{
    auto* penDialog = dynamic_cast<wxPenBrushDialog*>(dialog);
    if (penDialog == nullptr)
        return wxID_NONE;
    penDialog->SetPen(pen);
    return wxID_OK;
}

} // namespace

TEST_F(ReadableAxesWithAFile, TheCurrentAxisOfThe2DPlotterShowsEveryValueWhole)
{
    ASSERT_NO_FATAL_FAILURE(OpenRecording(120, 0.1));
    SweepViews& views = m_Frame->GetViews();
    // No tooltip of the plot over the strip: the pointer rests below the window.
    wxUIActionSimulator().MouseMove(5, wxGetClientDisplayRect().GetBottom() - 5);
    for (const wxSize& size : {wxSize(800, 600), wxSize(1024, 768), wxSize(1366, 768)}) {
        const std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
        ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(m_Frame.get(), size));
        ShowPage(0);
        fscv::test::SaveWindowPng(m_Frame.get(), "axes_intensity_" + name);
        ExpectCurrentAxisWhole(views.GetVoltammogramPlotter(), "Intensity " + name);
        ShowPage(1);
        fscv::test::SaveWindowPng(m_Frame.get(), "axes_voltammograms_" + name);
        ExpectCurrentAxisWhole(views.GetSecondaryPlotter(), "Voltammograms " + name);
    }
}

// An hour of sweeps: the time axis of the "T vs I" page labels at least every
// other grid line between its ends, each label whole between the end displays.
TEST_F(ReadableAxesWithAFile, TheTimeAxisOfAnHourLabelsItsGridLines)
{
    ASSERT_NO_FATAL_FAILURE(OpenRecording(3600, 1.0));
    ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(m_Frame.get(), wxSize(1024, 768)));
    ShowPage(3);
    kgl_wxTimePlot* plot = m_Frame->GetViews().GetTimeCurrentPlot();
    ASSERT_TRUE(plot->IsShownOnScreen());
    // The trace of the file, made by its command, fits the view to the hour.
    Menu(ID_GenerateTimeVsCurrentPlot);
    ASSERT_TRUE(PumpUntil([&] { return plot->canvas->viewport.viewBox.max.x > 3000.0f; },
                          std::chrono::seconds(60)));
    ASSERT_NO_FATAL_FAILURE(Settle(m_Frame.get()));
    fscv::test::SaveWindowPng(m_Frame.get(), "axes_t_vs_i_1024x768");
    wx_rzHighTimeAxis* axis = plot->timeAxis;
    const wxRect room = axis->GetLabelRoom();

    // The grid lines whose columns lie between the end displays.
    const kglBox& box = plot->canvas->viewport.viewBox;
    const int width = plot->canvas->GetClientSize().x;
    const int offset = plot->canvas->GetPosition().x - axis->GetPosition().x;
    int inside = 0;
    for (double x : kglGridLines::GridPositions(plot->gridLines.xGrid, box.min.x, box.max.x,
                                                plot->canvas->viewport.unitsPerPixelX)) {
        const int column = offset + int((x - box.min.x) / (box.max.x - box.min.x) * width);
        inside += column > room.GetLeft() && column < room.GetRight();
    }
    ASSERT_GE(inside, 4);
    const std::vector<wx_rzHighTimeAxis::TickLabel>& labels = axis->GetTickLabels();
    EXPECT_GE(2 * int(labels.size()) + 1, inside) << inside << " lines between the ends";

    const wxImage shot = fscv::test::GrabWindow(m_Frame.get());
    const wxRect band = RectIn(axis->GetStretchPanel(), m_Frame.get());
    for (const wx_rzHighTimeAxis::TickLabel& label : labels) {
        SCOPED_TRACE(label.text.ToStdString());
        const int textWidth = axis->GetTickTextWidth(label.text);
        const int left = label.centre - textWidth / 2;
        EXPECT_GE(left, room.GetLeft());
        EXPECT_LE(left + textWidth, room.GetRight() + 1);
        // Drawn: ink in the band under its column.
        int ink = 0;
        const int from = band.x + (left - room.GetLeft());
        for (int y = band.GetTop(); y <= band.GetBottom(); ++y)
            for (int x = from; x < from + textWidth; ++x)
                ink += IsDark(shot, x, y);
        EXPECT_GT(ink, 5);
        RecordProperty("label " + std::to_string(label.centre), label.text.ToStdString());
    }
    ShowPage(0);
    fscv::test::SaveWindowPng(m_Frame.get(), "axes_intensity_hour_1024x768");
}

// The time axis of the Intensity page's current-versus-time plot, at every window size
// from 800x600: at least every other grid line between the plot's edges has its time,
// each label whole in the strip, clear of its neighbours and of the range fields, and
// drawn, in the shortest form (no decimals that every label shows as zeros).
TEST_F(ReadableAxesWithAFile, TheCurrentPlotsTimeAxisLabelsEveryOtherGridLine)
{
    kgl_wxXYPlot* plot = m_Frame->GetViews().GetCurrentPlot();
    kgl_wxAxis* axis = plot->xAxis;
    wxUIActionSimulator().MouseMove(5, wxGetClientDisplayRect().GetBottom() - 5);
    struct Case
    {
        double period; // the ring's 50 sweeps span 4.9 s and 14.7 s
        wxSize size;
    };
    const Case cases[] = {{0.1, wxSize(800, 600)},  {0.1, wxSize(1024, 768)},
                          {0.1, wxSize(1366, 768)}, {0.3, wxSize(800, 600)},
                          {0.3, wxSize(1024, 768)}, {0.3, wxSize(1366, 768)}};
    double opened = 0.0;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.size.x) + "x" + std::to_string(c.size.y) + "_"
                               + std::to_string(int(c.period * 10));
        SCOPED_TRACE(name);
        if (c.period != opened) {
            ASSERT_NO_FATAL_FAILURE(OpenRecording(120, c.period, name + ".fscv"));
            opened = c.period;
        }
        const wxSize& size = c.size;
        ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(m_Frame.get(), size));
        ShowPage(0);
        fscv::test::SaveWindowPng(m_Frame.get(), "current_time_axis_" + name);
        ASSERT_TRUE(axis->IsShownOnScreen());
        // The ticks as the strip draws them: on the canvas's grid lines.
        const int tickStart =
            plot->canvas->ClientToScreen(wxPoint(0, 0)).x - axis->ClientToScreen(wxPoint(0, 0)).x;
        const int tickLength = plot->canvas->GetClientSize().x;
        int inside = 0;
        for (const kglAxisTick& tick : kglAxisTickMarks(axis->lower, axis->upper, tickLength, true))
            inside += tick.pixel > 2 && tick.pixel < tickLength - 3;
        ASSERT_GE(inside, 2);
        std::vector<kgl_wxAxis::PlacedLabel> labels;
        {
            wxClientDC dc(axis);
            dc.SetFont(axis->axisFont);
            labels = axis->PlaceTickLabels(dc, tickStart, tickLength);
        }
        EXPECT_GE(2 * int(labels.size()) + 1, inside) << inside << " lines inside";
        std::vector<std::string> texts;
        for (const kgl_wxAxis::PlacedLabel& label : labels)
            texts.push_back(label.text.utf8_string());
        EXPECT_EQ(kglDropSharedZeroDecimals(texts), texts);

        const wxRect strip(axis->GetClientSize());
        const wxImage shot = fscv::test::GrabWindow(axis);
        ASSERT_EQ(shot.GetSize(), strip.GetSize());
        for (size_t i = 0; i < labels.size(); ++i) {
            const kgl_wxAxis::PlacedLabel& label = labels[i];
            SCOPED_TRACE(label.text.ToStdString());
            EXPECT_TRUE(strip.Contains(label.box));
            for (wxFloatSpinCtrl* field : {axis->GetLowerSpin(), axis->GetUpperSpin()})
                EXPECT_FALSE(label.box.Intersects(field->GetRect()));
            if (i > 0) {
                EXPECT_GT(label.box.GetLeft(), labels[i - 1].box.GetRight() + 1);
            }
            int ink = 0;
            for (int y = label.box.GetTop(); y <= label.box.GetBottom(); ++y)
                for (int x = label.box.GetLeft(); x <= label.box.GetRight(); ++x)
                    ink += strip.Contains(x, y) && IsDark(shot, x, y);
            EXPECT_GT(ink, 5);
        }
    }
}

// The key's row of a line whose pen the user changed shows the new colour, as
// the line does.
TEST_F(ReadableAxes, TheKeyFollowsALineWhosePenChanged)
{
    ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(m_Frame.get(), wxSize(1024, 768)));
    DefaultPlotter* plotter = m_Frame->GetViews().GetVoltammogramPlotter();
    PlotLegend* key = plotter->legend;
    ASSERT_TRUE(key->IsShownOnScreen());
    ASSERT_TRUE(key->PrepareMenuFor(0));
    PlottableObject* line = key->GetCurrentItem();
    const wxColour blue(0, 0, 255);
    m_Boxes.SetDialogHandler([&](wxDialog* dialog) { return ChoosePen(dialog, wxPen(blue, 3)); });
    wxCommandEvent edit(wxEVT_MENU, key->GetMenuId(PlotLegend::ENTRY_EDIT_STYLE));
    key->GetEventHandler()->ProcessEvent(edit);
    m_Boxes.SetDialogHandler(nullptr);
    EXPECT_EQ(line->GetPen().GetColour(), blue);
    plotter->plotter->Refresh();
    ASSERT_NO_FATAL_FAILURE(Settle(m_Frame.get()));
    fscv::test::SaveWindowPng(m_Frame.get(), "axes_key_after_pen_change");

    const wxImage shot = fscv::test::GrabWindow(m_Frame.get());
    const wxPoint row = RectIn(key, m_Frame.get()).GetPosition();
    const wxPoint swatch = row + wxPoint(8, 8);
    EXPECT_EQ(wxColour(shot.GetRed(swatch.x, swatch.y), shot.GetGreen(swatch.x, swatch.y),
                       shot.GetBlue(swatch.x, swatch.y)),
              blue);
    // The name in the new colour, none in the old green.
    int blueInk = 0, greenInk = 0;
    for (int y = row.y + 1; y < row.y + PlotLegend::kRowHeight; ++y)
        for (int x = row.x + 20; x < row.x + key->GetClientSize().x; ++x) {
            const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            blueInk += b > 150 && r < 100 && g < 100;
            greenInk += g > 120 && r < 100 && b < 100;
        }
    EXPECT_GT(blueInk, 10);
    EXPECT_EQ(greenInk, 0);
}
