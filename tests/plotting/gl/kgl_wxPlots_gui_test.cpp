// The GL time plot and XY plot: axes following the view, axis edits moving
// it, tool commands, the right-click menu, screenshots and change events.
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/WidgetEvents.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

namespace {

// Counts what reaches the frame holding the plot.
struct Received {
    int valueUpdated = 0;
    int lastValueId = 0;
    int canvasChanged = 0;
    int axisEvents = 0;
};

template <class Plot>
class PlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "plot", wxDefaultPosition, wxSize(500, 400));
        plot = new Plot(frame, 77, "plot");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(plot, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Bind(wxEVT_COMMAND_VALUE_UPDATED, [this](wxCommandEvent& event) {
            if (event.GetId() == kgl_wxGLCanvas::kPlotCanvasId)
                ++received.canvasChanged;
            else
                ++received.valueUpdated;
            received.lastValueId = event.GetId();
        });
        frame->Bind(wxEVT_COMMAND_AXIS_UPDATED, [this](wxCommandEvent&) { ++received.axisEvents; });
        ASSERT_TRUE(fscv::test::ShowAndWait(frame));
        frame->Layout();
        ASSERT_TRUE(PumpUntil([&] { return plot->canvas->sizeWidth > 50 && plot->canvas->sizeHeight > 50; }));
        PumpEvents();
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
    }
    void Type(wxFloatSpinCtrl* spin, const wxString& text)
    {
        spin->GetTextCtrl()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, wxFloatSpinCtrl::ID_TEXT);
        enter.SetEventObject(spin->GetTextCtrl());
        spin->GetTextCtrl()->ProcessWindowEvent(enter);
    }
    void Tool(int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(plot->toolbar);
        plot->toolbar->ProcessWindowEvent(event);
    }
    void SetView(float x0, float x1, float y0, float y1)
    {
        plot->canvas->SetViewBox(kglBox(x0, y0, -50000, x1, y1, 50000));
        PumpEvents();
        PumpEvents();
    }
    const kglBox& View() const { return plot->canvas->viewport.viewBox; }

    wxFrame* frame = nullptr;
    Plot* plot = nullptr;
    Received received;
};

using TimePlotTest = PlotTest<kgl_wxTimePlot>;
using XYPlotTest = PlotTest<kgl_wxXYPlot>;

TEST_F(TimePlotTest, BuildsItsPartsAndStartsWithThePicker)
{
    EXPECT_EQ(plot->canvas->GetId(), 25);
    EXPECT_EQ(plot->canvas->GetName(), "kgl_wxGLCanvas");
    EXPECT_EQ(plot->valueAxis->GetId(), 26);
    EXPECT_EQ(plot->toolbar->GetId(), 0);
    EXPECT_EQ(plot->timeAxis->GetName(), "rz_high_time_axis");
    EXPECT_EQ(plot->canvas->GetMouseHandler(), &plot->toolbar->picker);
    EXPECT_GE(plot->canvas->viewport.root.FindChild(&plot->gridLines), 0);
    EXPECT_EQ(plot->gridLines.viewport, &plot->canvas->viewport);
    EXPECT_EQ(plot->canvas->contextMenu, &plot->rightClickMenu);
    // The picker is the only mouse-tool button; then the plot's own buttons.
    EXPECT_NE(plot->toolbar->FindById(2), nullptr);
    EXPECT_EQ(plot->toolbar->FindById(14), nullptr);
    for (int id : {20, 21, 22, 23, 24})
        EXPECT_NE(plot->toolbar->FindById(id), nullptr) << id;
    EXPECT_EQ(plot->toolbar->FindById(22)->GetShortHelp(), "Autoscale the plot");
    EXPECT_EQ(plot->toolbar->FindById(23)->GetShortHelp(), "Save to JPEG");
    plot->SetAutoScaleTools(false);
    EXPECT_EQ(plot->toolbar->FindById(21), nullptr);
    plot->SetAutoScaleTools(true);
    EXPECT_NE(plot->toolbar->FindById(21), nullptr);

    // Right-click menu: "Zoom", "AutoScale", a separator and "Save JPG" (23).
    const wxMenuItemList& items = plot->rightClickMenu.GetMenuItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->GetItemLabelText(), "Zoom");
    EXPECT_EQ(items[1]->GetItemLabelText(), "AutoScale");
    EXPECT_TRUE(items[2]->IsSeparator());
    EXPECT_EQ(items[3]->GetId(), 23);
    EXPECT_EQ(items[3]->GetItemLabelText(), "Save JPG");
    // "Save JPG" is not swallowed by the menus' own dispatchers: it goes on to the plot.
    wxCommandEvent save(wxEVT_MENU, 23);
    EXPECT_FALSE(plot->rightClickMenu.ProcessEvent(save) && !save.GetSkipped());
}

TEST_F(TimePlotTest, TypingAnAxisEndMovesTheView)
{
    SetView(0, 10, 0, 10);
    EXPECT_DOUBLE_EQ(plot->valueAxis->upper, 10.0);
    EXPECT_DOUBLE_EQ(plot->valueAxis->lower, 0.0);
    received = Received();

    Type(plot->valueAxis->GetUpperSpin(), "5");
    EXPECT_FLOAT_EQ(View().max.y, 5.0f);
    EXPECT_FLOAT_EQ(View().min.y, 0.0f);
    EXPECT_FLOAT_EQ(View().max.x, 10.0f);
    EXPECT_EQ(received.valueUpdated, 0);  // one event-loop turn later
    ASSERT_TRUE(PumpUntil([&] { return received.valueUpdated > 0; }));
    EXPECT_EQ(received.lastValueId, 77);
    EXPECT_EQ(plot->valueAxis->labelFormat, "%0.3f");
    EXPECT_DOUBLE_EQ(plot->valueAxis->upper, 5.0);
    // Canvas and axis events stop at the plot.
    EXPECT_EQ(received.canvasChanged, 0);
    EXPECT_EQ(received.axisEvents, 0);
}

TEST_F(TimePlotTest, TimeAxisShowsTheViewAroundTheReferenceTime)
{
    plot->m_ReferenceTime = rzHighTime::FromSeconds(1000000.0);
    SetView(-30, 30, 0, 1);
    const rzHighTime start = plot->timeAxis->GetStartDisplay()->GetTime();
    const rzHighTime end = plot->timeAxis->GetEndDisplay()->GetTime();
    EXPECT_NEAR((start - plot->m_ReferenceTime).ToSeconds(), -30.0, 1e-6);
    EXPECT_NEAR((end - plot->m_ReferenceTime).ToSeconds(), 30.0, 1e-6);
    EXPECT_EQ(plot->timeAxis->GetStartDisplay()->GetReferenceTime(), plot->m_ReferenceTime);
    EXPECT_FALSE(plot->GetStartText().empty());
    EXPECT_NE(plot->GetStartText(), plot->GetEndText());
}

TEST_F(TimePlotTest, ToolCommandsInstallToolsAndAnnounceIt)
{
    PumpEvents();
    received = Received();
    // Tool commands stop at the plot: a pop-out page around it never sees ids 0 to 5.
    int commandsAbove = 0;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++commandsAbove; });
    Tool(11);
    EXPECT_EQ(plot->canvas->GetMouseHandler(), &plot->toolbar->slideXY);
    Tool(2);
    EXPECT_EQ(plot->canvas->GetMouseHandler(), &plot->toolbar->picker);
    Tool(12);  // no tool for that index
    EXPECT_EQ(plot->canvas->GetMouseHandler(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return received.valueUpdated >= 3; }));
    Tool(4);
    EXPECT_EQ(plot->canvas->GetMouseHandler(), &plot->toolbar->boxZoom);
    EXPECT_EQ(commandsAbove, 0);

    // The "Zoom" menu chooses the tool and ticks it.
    wxCommandEvent pan(wxEVT_MENU, plot->toolMenu.GetIdBase() + 11);
    plot->rightClickMenu.ProcessEvent(pan);
    EXPECT_EQ(plot->canvas->GetMouseHandler(), &plot->toolbar->slideXY);
    EXPECT_TRUE(plot->toolMenu.FindItem(plot->toolMenu.GetIdBase() + 11)->IsChecked());
}

TEST_F(TimePlotTest, AutoscaleButtonsAndScreenshot)
{
    struct Bar : kglRenderableObject {
        Bar() : kglRenderableObject("Bar")
        {
            bounds = kglBox(10, 100, 0, 20, 200, 0);
            autoscale = true;
            SetColor(kglColors::Red);
        }
        void Draw(const kglBox&, int) override
        {
            glBegin(GL_QUADS);
            glVertex2f(10, 100);
            glVertex2f(20, 100);
            glVertex2f(20, 200);
            glVertex2f(10, 200);
            glEnd();
        }
    } bar;
    plot->canvas->AddRenderable(&bar);
    Tool(21);  // width only
    EXPECT_LT(View().min.x, 10.01f);
    EXPECT_GT(View().max.x, 19.99f);
    EXPECT_LT(View().max.y, 50.0f);
    Tool(20);  // height
    EXPECT_GT(View().max.y, 199.9f);
    PumpEvents();
    PumpEvents();
    EXPECT_NEAR(plot->valueAxis->upper, View().max.y, 1e-3);

    const wxImage canvasShot = plot->canvas->GetScreenshot();
    const wxImage shot = plot->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    const int a = plot->valueAxis->GetClientSize().GetWidth();
    const int b = plot->timeAxis->GetClientSize().GetHeight();
    EXPECT_EQ(shot.GetWidth(), canvasShot.GetWidth() + a);
    EXPECT_EQ(shot.GetHeight(), canvasShot.GetHeight() + b);
    // The bar fills the middle of the canvas part.
    const int cx = a + canvasShot.GetWidth() / 2, cy = canvasShot.GetHeight() / 2;
    EXPECT_GT(shot.GetRed(cx, cy), 200);
    EXPECT_LT(shot.GetGreen(cx, cy), 60);

    fscv::test::TempDir dir;
    const wxString path = wxString(dir.File("shot.jpg"));
    EXPECT_TRUE(plot->SaveScreenshot(path));
    wxImage loaded;
    ASSERT_TRUE(loaded.LoadFile(path, wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(loaded.GetWidth(), shot.GetWidth());
    EXPECT_EQ(loaded.GetHeight(), shot.GetHeight());
    // The bar stays plainly red through the compression (chroma subsampling dulls it).
    EXPECT_GT(loaded.GetRed(cx, cy), 150);
    EXPECT_LT(loaded.GetGreen(cx, cy), 80);
    EXPECT_LT(loaded.GetBlue(cx, cy), 80);
    EXPECT_FALSE(plot->SaveScreenshot(""));
    EXPECT_FALSE(plot->SaveScreenshot(wxString(dir.File("missing/shot.jpg"))));
    plot->canvas->RemoveRenderable(&bar);
}

TEST(PlotPrinting, ImageAcrossThePageWidth)
{
    wxBitmap page(300, 400);
    wxMemoryDC dc(page);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    EXPECT_FALSE(kgl_wxPlotBase::DrawImageAcrossPage(dc, wxImage()));
    wxImage image(100, 50);
    image.SetRGB(wxRect(0, 0, 100, 50), 0, 0, 255);
    EXPECT_TRUE(kgl_wxPlotBase::DrawImageAcrossPage(dc, image));
    dc.SelectObject(wxNullBitmap);
    const wxImage printed = page.ConvertToImage();
    EXPECT_EQ(printed.GetBlue(290, 140), 255);
    EXPECT_EQ(printed.GetRed(290, 140), 0);
    EXPECT_EQ(printed.GetRed(290, 160), 255);  // 50 * 3 rows high
}

TEST_F(XYPlotTest, BothAxesFollowAndMoveTheViewSilently)
{
    EXPECT_EQ(plot->xAxis->GetId(), 27);
    EXPECT_EQ(plot->xAxis->orientation, wxHORIZONTAL);
    SetView(-0.4f, 1.1f, 0, 100);
    EXPECT_NEAR(plot->xAxis->lower, -0.4, 1e-6);
    EXPECT_NEAR(plot->xAxis->upper, 1.1, 1e-6);
    EXPECT_EQ(plot->xAxis->labelFormat, "%0.3f");
    EXPECT_DOUBLE_EQ(plot->valueAxis->upper, 100.0);
    EXPECT_EQ(plot->valueAxis->labelFormat, "%0.1f");

    Type(plot->xAxis->GetLowerSpin(), "0.5");
    EXPECT_FLOAT_EQ(View().min.x, 0.5f);
    EXPECT_FLOAT_EQ(View().max.y, 100.0f);
    Type(plot->valueAxis->GetLowerSpin(), "20");
    EXPECT_FLOAT_EQ(View().min.y, 20.0f);
    EXPECT_FLOAT_EQ(View().min.x, 0.5f);
    Tool(22);
    PumpEvents();
    PumpEvents();
    EXPECT_EQ(received.valueUpdated, 0);
    EXPECT_EQ(received.canvasChanged, 0);
    EXPECT_EQ(received.axisEvents, 0);

    plot->SetPlotAxisTitle("Potential");
    plot->SetPlotAxisUnits("V");
    EXPECT_EQ(plot->xAxis->TitleText(), "Potential V");
    const wxImage shot = plot->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetHeight(),
              plot->canvas->GetScreenshot().GetHeight() + plot->xAxis->GetClientSize().GetHeight());
}

} // namespace
