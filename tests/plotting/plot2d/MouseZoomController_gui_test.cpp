/*
 * Drives the zoom tools with synthetic mouse events and checks the plot's visible range
 * afterwards. The fixture links one controller to a plotter window twice, as a drawn object and as
 * the event target, so a press, motion or release sent to the window reaches the controller, which
 * changes the window's viewport. A tool has to be set before the press that uses it. SendMouse
 * processes its event synchronously, so state is checked right after it without pumping.
 */
#include "plotting/plot2d/MouseZoomController.h"

#include "tests/plotting/plot2d/Plot2dTestSupport.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/toolbar.h>

using namespace plot2d_test;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

// A plotter window of 100 x 100 pixels showing x and y from 0 to 1, with the
// controller as its event target (what the DefaultPlotter passes on).
class ZoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "zoom");
        plotter = new PlotterWindow(frame);
        frame->SetClientSize(100, 100);
        ASSERT_TRUE(ShowAndWait(frame));
        // The frame sizes its only child through events, so wait for the 100 pixels: the expected
        // ranges rely on one pixel being 0.01 of the initial range.
        ASSERT_TRUE(PumpUntil([&] { return plotter->GetViewport().pixWidth == 100; }));
        ASSERT_EQ(plotter->GetViewport().pixHeight, 100);
        plotter->AddObject(&controller);
        plotter->eventTarget = &controller;
    }
    void TearDown() override
    {
        // The controller belongs to the fixture, not to the window, so both links are cut before
        // the window goes.
        plotter->eventTarget = nullptr;
        plotter->RemoveObject(&controller);
        // Destroy only schedules the deletion of a top-level window; pumping events afterwards
        // lets it happen before the next test.
        frame->Destroy();
        PumpEvents();
    }
    // With equal end points this is a click that still carries a motion event.
    void Drag(int x0, int y0, int x1, int y1)
    {
        SendMouse(plotter, wxEVT_LEFT_DOWN, x0, y0);
        SendMouse(plotter, wxEVT_MOTION, x1, y1);
        SendMouse(plotter, wxEVT_LEFT_UP, x1, y1);
    }
    void ExpectRange(double left, double right, double bottom, double top)
    {
        const PlotViewport v = plotter->GetViewport();
        EXPECT_DOUBLE_EQ(v.left, left);
        EXPECT_DOUBLE_EQ(v.right, right);
        EXPECT_DOUBLE_EQ(v.bottom, bottom);
        EXPECT_DOUBLE_EQ(v.top, top);
    }
    MouseZoomController controller;
    wxFrame* frame = nullptr;
    PlotterWindow* plotter = nullptr;
};

} // namespace

TEST_F(ZoomTest, ClickZoomInAndOutAboutThePressedPoint)
{
    EXPECT_EQ(controller.GetTool(), PlotZoomTool::None);
    EXPECT_FALSE(controller.IsEnabled());
    controller.SetTool(PlotZoomTool::ZoomIn);
    Drag(50, 50, 50, 50);
    // The span is halved about 0.5, giving 0.25 to 0.75; zooming out doubles it back to 0 to 1.
    ExpectRange(0.25, 0.75, 0.25, 0.75);
    controller.SetTool(PlotZoomTool::ZoomOut);
    Drag(50, 50, 50, 50);
    ExpectRange(0, 1, 0, 1);
    EXPECT_FALSE(plotter->HasCapture());
    EXPECT_FALSE(controller.IsEnabled());
}

TEST_F(ZoomTest, BoxIsDrawnWhileHeldAndAppliedOnRelease)
{
    controller.SetTool(PlotZoomTool::Box);
    SendMouse(plotter, wxEVT_LEFT_DOWN, 20, 30);
    EXPECT_TRUE(controller.IsEnabled());
    EXPECT_TRUE(plotter->HasCapture());
    SendMouse(plotter, wxEVT_MOTION, 60, 70);
    const wxBitmap picture = DrawToBitmap(100, 100, [&](wxDC& dc) { plotter->DrawObjects(dc); });
    // Pixel (40, 50) lies inside the held box, 20 to 60 by 30 to 70, and (80, 50) to the right of
    // it.
    EXPECT_TRUE(IsReddish(PixelAt(picture, 40, 50)));
    EXPECT_TRUE(IsWhite(PixelAt(picture, 80, 50)));

    SendMouse(plotter, wxEVT_LEFT_UP, 150, 400); // beyond the area: its edge counts
    // Pixel rows grow downwards, so the press at row 30 gives the top, 1 - 0.3 = 0.7. The release
    // at (150, 400) is held to the right and bottom edges, 1.0 and 0.0.
    ExpectRange(0.2, 1.0, 0.0, 0.7);
    EXPECT_FALSE(controller.IsEnabled());
    EXPECT_FALSE(plotter->HasCapture());
    const wxBitmap after = DrawToBitmap(100, 100, [&](wxDC& dc) { plotter->DrawObjects(dc); });
    EXPECT_TRUE(IsWhite(PixelAt(after, 40, 50)));
}

TEST_F(ZoomTest, BandReleasedOutsideTheAreaIsCancelled)
{
    controller.SetTool(PlotZoomTool::BandX);
    // Row 120 is below the 100-pixel area, so the band is dropped although its x range is valid.
    Drag(10, 50, 60, 120);
    ExpectRange(0, 1, 0, 1);
    EXPECT_FALSE(controller.IsEnabled());
    EXPECT_FALSE(plotter->HasCapture());
    Drag(10, 50, 60, 20);
    ExpectRange(0.1, 0.6, 0, 1);

    controller.SetTool(PlotZoomTool::BandY);
    // Here x = -3 is the miss, and the x range set by the earlier band must survive.
    Drag(50, 80, -3, 30);
    ExpectRange(0.1, 0.6, 0, 1);
}

TEST_F(ZoomTest, AutoscaleIdsActAtOnceAndKeepTheTool)
{
    FilledBox data(2, -1, 3, 1, *wxRED);
    plotter->AddObject(&data);
    controller.SetTool(PlotZoomTool::Box);
    controller.SetTool(PlotZoomTool::AutoScaleX);
    EXPECT_EQ(controller.GetTool(), PlotZoomTool::Box);
    // The box spans x 2 to 3 and y -1 to 1; scaling x alone leaves y at 0 to 1.
    ExpectRange(2, 3, 0, 1);
    controller.SetTool(PlotZoomTool::AutoScaleY);
    ExpectRange(2, 3, -1, 1);
    controller.SetTool(PlotZoomTool::AutoScale);
    EXPECT_EQ(controller.GetTool(), PlotZoomTool::Box);
    // The box is a local, so it is taken out before it goes out of scope.
    plotter->RemoveObject(&data);

    MouseZoomController alone; // without an owner: nothing happens
    alone.SetTool(PlotZoomTool::AutoScale);
    EXPECT_EQ(alone.GetTool(), PlotZoomTool::None);
}

TEST_F(ZoomTest, PanMovesTheViewWithEachMotion)
{
    controller.SetTool(PlotZoomTool::Pan);
    SendMouse(plotter, wxEVT_LEFT_DOWN, 50, 50);
    SendMouse(plotter, wxEVT_MOTION, 60, 50);
    // The plot follows the pointer: 10 pixels to the right are 0.1, so both x limits drop by 0.1.
    ExpectRange(-0.1, 0.9, 0, 1);
    SendMouse(plotter, wxEVT_MOTION, 60, 40);
    ExpectRange(-0.1, 0.9, -0.1, 0.9);
    SendMouse(plotter, wxEVT_LEFT_UP, 60, 40);
    ExpectRange(-0.1, 0.9, -0.1, 0.9);

    // Pinned edges (from the viewport dialog) still pan instead of stretching.
    PlotViewport pinned = plotter->GetViewport();
    pinned.SetBottom(-1);
    pinned.SetRight(1);
    plotter->SetViewport(pinned);
    SendMouse(plotter, wxEVT_LEFT_DOWN, 50, 50);
    SendMouse(plotter, wxEVT_MOTION, 40, 50);
    SendMouse(plotter, wxEVT_LEFT_UP, 40, 50);
    EXPECT_DOUBLE_EQ(plotter->GetViewport().width, pinned.width);
    EXPECT_DOUBLE_EQ(plotter->GetViewport().height, pinned.height);
}

TEST_F(ZoomTest, LostCaptureEndsTheGestureWithoutApplyingIt)
{
    controller.SetTool(PlotZoomTool::Box);
    SendMouse(plotter, wxEVT_LEFT_DOWN, 20, 30);
    SendMouse(plotter, wxEVT_LEFT_DOWN, 20, 30); // a double click's second down
    SendMouse(plotter, wxEVT_MOTION, 60, 70);
    ASSERT_TRUE(plotter->HasCapture());
    plotter->ReleaseMouse(); // as the toolkit does before it reports the loss
    wxMouseCaptureLostEvent lost(plotter->GetId());
    lost.SetEventObject(plotter);
    plotter->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(controller.IsEnabled());
    ExpectRange(0, 1, 0, 1);
}

TEST_F(ZoomTest, ToolbarGetsTheToolsInOrder)
{
    auto* toolbar = new wxToolBar(frame, wxID_ANY);
    MouseZoomController::PopulateToolBar(toolbar);
    toolbar->Realize();
    // Expected ids by position; -1 marks the separator, which counts among the ten.
    const int ids[] = {31518, 31519, 31513, 31516, 31517, 31523, -1, 31522, 31520, 31521};
    // Stops the test on a wrong count, because the loop dereferences the tool at each position.
    ASSERT_EQ(toolbar->GetToolsCount(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
        if (ids[i] < 0) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), ids[i]);
    }
    EXPECT_EQ(toolbar->FindById(31518)->GetShortHelp(), "Zoom in on the X-Axis");
    EXPECT_EQ(toolbar->FindById(31521)->GetLabel(), "AUtoscale Height");
    EXPECT_EQ(toolbar->FindById(31513)->GetKind(), wxITEM_RADIO);
    EXPECT_EQ(toolbar->FindById(31522)->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(31513 - MouseZoomController::kToolBarIdOffset, PlotZoomTool::Box);
}
