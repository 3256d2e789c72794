// The canvas as a window: screenshots, resizing, mouse events, tools and
// change notifications.
#include "GLSceneFixture.h"

#include "plotting/gl/kgl_wxMouseHandler.h"
#include "widgets/WidgetEvents.h"

#include <wx/tooltip.h>

using namespace glscene;
using fscv::test::PumpEvents;

namespace {

// Exercises a live canvas by calling it directly and by feeding it synthetic mouse events, then
// checks the viewport, the tooltip, the mouse capture, the scene's child list and the
// notifications that reach the frame. Mouse events are handled before Send returns, but change
// notifications are queued and are counted only once PumpEvents runs. Tests that count changes
// therefore pump before reading the counter, and pump and zero it after any setup that could post.
// Scene objects and tools are locals of the tests, so they are detached before they go out of
// scope.
class RecordingTool : public kgl_wxMouseHandler
{
public:
    RecordingTool() : kgl_wxMouseHandler("RecordingTool") {}
    void OnMouse(wxMouseEvent& event) override
    {
        ++events;
        lastType = event.GetEventType();
    }
    int events = 0;
    wxEventType lastType = wxEVT_NULL;
};

// The view box spans 10 by 5 units over 200 by 100 pixels, so a pixel is 0.05 units on both axes
// (10 / 200 and 5 / 100). The expected readouts depend on these numbers.
class CanvasWindowTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        Build(200, 100);
        canvas->SetViewBox(kglBox(0, 0, -1, 10, 5, 1));
        // Command events climb from the canvas to its parents, so the frame can count them.
        // Checking both the sender and the id keeps value updates from other windows out of the
        // count.
        frame->Bind(wxEVT_COMMAND_VALUE_UPDATED, [this](wxCommandEvent& e) {
            if (e.GetEventObject() == canvas && e.GetId() == canvas->GetId())
                ++changes;
        });
        // SetViewBox above has already queued a change. It is delivered here and then dropped, so
        // each test starts from zero.
        PumpEvents();
        changes = 0;
    }
    // The two flags are the button state the event reports, which is the state after the change: a
    // press passes true for its own button, a release false.
    void Send(wxEventType type, int x, int y, bool leftDown = false, bool rightDown = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(canvas);
        event.SetId(canvas->GetId());
        event.m_x = x;
        event.m_y = y;
        event.SetLeftDown(leftDown);
        event.SetRightDown(rightDown);
        canvas->GetEventHandler()->ProcessEvent(event);
    }
    // The placeholder text makes a missing tooltip show up as a readable mismatch instead of a
    // null dereference.
    wxString TipText() const
    {
        wxToolTip* tip = canvas->GetToolTip();
        return tip != nullptr ? tip->GetTip() : wxString("(none)");
    }
    int changes = 0;
};

class TinyCanvasTest : public CanvasTest
{
protected:
    void SetUp() override { Build(3, 2); }
};

TEST_F(TinyCanvasTest, ScreenshotHasTheTopRowFirst)
{
    // The box matches the 3 by 2 pixel canvas, so one unit is one pixel and every pixel can be
    // checked exactly.
    canvas->SetViewBox(kglBox(0, 0, -1, 3, 2, 1));
    // Covers y from 1 to 2, the upper half of the view. Scene y grows upwards while image rows
    // count downwards, so the quad has to appear in row 0 and leave row 1 as background.
    Quad top(0, 1, 3, 2);
    canvas->AddRenderable(&top);
    const wxImage shot = canvas->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetWidth(), 3);
    EXPECT_EQ(shot.GetHeight(), 2);
    for (int x = 0; x < 3; ++x) {
        EXPECT_TRUE(IsColour(shot, x, 0, 255, 0, 0)) << x;
        EXPECT_TRUE(IsColour(shot, x, 1, 255, 255, 255)) << x;
    }
}

TEST_F(CanvasWindowTest, ResizeKeepsViewportAndAspectInStep)
{
    EXPECT_EQ(canvas->viewport.pixelWidth, 200);
    EXPECT_EQ(canvas->viewport.pixelHeight, 100);
    EXPECT_DOUBLE_EQ(canvas->viewport.unitsPerPixelX, 0.05);

    // Free aspect: the scene scale is left alone.
    canvas->viewport.sceneTransform.scale = kglScale(3, 3, 3);
    canvas->ApplyAspectRatio();
    EXPECT_EQ(canvas->viewport.sceneTransform.scale.x, 3.0f);

    // Square world units on a 2:1 window: x is squeezed by h / w.
    canvas->SetAspectRatio(1, 1);
    canvas->ApplyAspectRatio();
    EXPECT_FLOAT_EQ(canvas->viewport.sceneTransform.scale.x, 0.5f);
    EXPECT_FLOAT_EQ(canvas->viewport.sceneTransform.scale.y, 1.0f);

    // The window is now 1:2, so the squeeze moves to y: 80 / 160 = 0.5, and x returns to 1.
    // ApplyAspectRatio is not called here; the resize itself must refresh the scale, and the wait
    // gives the size event time to arrive.
    canvas->SetClientSize(80, 160);
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return canvas->viewport.pixelHeight == 160; }));
    EXPECT_FLOAT_EQ(canvas->viewport.sceneTransform.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(canvas->viewport.sceneTransform.scale.y, 0.5f);
    EXPECT_EQ(canvas->viewport.pixelWidth, 80);

    // A collapsed canvas keeps the last layout and gives no screenshot.
    canvas->sizeWidth = 0;
    canvas->ApplyAspectRatio();
    EXPECT_EQ(canvas->viewport.pixelWidth, 80);
    EXPECT_FALSE(canvas->GetScreenshot().IsOk());
}

TEST_F(CanvasWindowTest, ReadoutTooltipFollowsThePointer)
{
    Send(wxEVT_MOTION, 100, 50);
    EXPECT_EQ(canvas->GetToolTip(), nullptr);
    canvas->SetReadouts(true, true);
    Send(wxEVT_MOTION, 100, 20); // x = 100 * 0.05, y = (100 - 20) * 0.05
    EXPECT_EQ(TipText(), "5.000, 4.000");
    // With one readout switched on, its number stands alone without the comma. Pixel (40, 20)
    // gives x = 40 * 0.05 = 2 and y = 80 * 0.05 = 4.
    canvas->SetReadouts(true, false);
    Send(wxEVT_MOTION, 40, 20);
    EXPECT_EQ(TipText(), "2.000");
    canvas->SetReadouts(false, true);
    Send(wxEVT_MOTION, 40, 20);
    EXPECT_EQ(TipText(), "4.000");
    canvas->SetReadouts(false, false);
    Send(wxEVT_MOTION, 40, 20);
    EXPECT_EQ(canvas->GetToolTip(), nullptr);
}

TEST_F(CanvasWindowTest, WithoutToolMouseEventsPostNothing)
{
    Send(wxEVT_LEFT_DOWN, 10, 10, true);
    Send(wxEVT_MOTION, 12, 10, true);
    Send(wxEVT_LEFT_UP, 12, 10);
    // Without this pump a wrongly queued change would go unnoticed, since the counter would still
    // be zero.
    PumpEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(canvas->HasCapture());
}

TEST_F(CanvasWindowTest, ToolGetsEveryEventAndEachPostsOneChange)
{
    RecordingTool tool;
    canvas->SetMouseHandler(&tool);
    EXPECT_EQ(tool.viewport, &canvas->viewport);
    PumpEvents();
    changes = 0;

    Send(wxEVT_LEFT_DOWN, 10, 10, true);
    EXPECT_TRUE(canvas->HasCapture());
    // The capture lasts as long as either button is down, so it must survive the first release and
    // end with the second.
    Send(wxEVT_RIGHT_DOWN, 10, 10, true, true);
    // Left goes up while right is held: the capture stays.
    Send(wxEVT_LEFT_UP, 10, 10, false, true);
    EXPECT_TRUE(canvas->HasCapture());
    Send(wxEVT_MOTION, 11, 10, false, true);
    Send(wxEVT_RIGHT_UP, 11, 10);
    EXPECT_FALSE(canvas->HasCapture());
    EXPECT_EQ(tool.events, 5);
    EXPECT_EQ(tool.lastType, wxEVT_RIGHT_UP);
    EXPECT_EQ(changes, 0); // queued, not yet delivered
    PumpEvents();
    EXPECT_EQ(changes, 5);
    // The tool is destroyed when the test returns, before the fixture takes the canvas down, so
    // the canvas must let go of it here.
    canvas->SetMouseHandler(nullptr);
}

TEST_F(CanvasWindowTest, ToolFeedbackJoinsAndLeavesTheScene)
{
    RecordingTool tool;
    Quad quad(1, 1, 2, 2);
    canvas->AddRenderable(&quad);
    canvas->SetMouseHandler(&tool);
    EXPECT_EQ(canvas->viewport.root.GetChildCount(), 2u);
    // Setting the same tool again detaches and re-attaches it.
    canvas->SetMouseHandler(&tool);
    EXPECT_EQ(canvas->viewport.root.GetChildCount(), 2u);
    // Re-attaching puts the tool back at the end of the list, after the quad, and leaves no second
    // entry for it.
    EXPECT_EQ(canvas->viewport.root.GetChild(1), &tool);
    canvas->SetMouseHandler(nullptr);
    EXPECT_EQ(canvas->viewport.root.GetChildCount(), 1u);
    EXPECT_EQ(canvas->GetMouseHandler(), nullptr);

    // A tool that outlives its canvas forgets the dead viewport.
    canvas->SetMouseHandler(&tool);
    // Empties the scene of the local quad and tool before the canvas goes. The fixture's pointer
    // is then nulled so that nothing uses the destroyed window.
    canvas->viewport.root.Clear();
    canvas->Destroy();
    canvas = nullptr;
    PumpEvents();
    EXPECT_EQ(tool.viewport, nullptr);
}

TEST_F(CanvasWindowTest, ViewChangesAndAutoscalePostChanges)
{
    Quad quad(2, -1, 6, 3);
    canvas->AddRenderable(&quad);
    canvas->SetViewBox(kglBox(0, 0, -1, 4, 2, 1));
    EXPECT_DOUBLE_EQ(canvas->viewport.unitsPerPixelX, 0.02);
    // A box without extent is refused.
    canvas->SetViewBox(kglBox(1, 0, -1, 1, 2, 1));
    EXPECT_FLOAT_EQ(canvas->viewport.viewBox.max.x, 4);
    canvas->AutoScale();
    EXPECT_FLOAT_EQ(canvas->viewport.viewBox.min.x, 2);
    // The quad is 4 units high, from -1 to 3, and the view reaches a tenth of that above it: 3 +
    // 0.4 = 3.4. On x the view starts exactly at the quad's edge, 2.
    EXPECT_FLOAT_EQ(canvas->viewport.viewBox.max.y, 3.4f);
    canvas->AutoScaleX();
    canvas->AutoScaleY();
    PumpEvents();
    EXPECT_EQ(changes, 5); // add, set, autoscale, autoscale x, autoscale y
    canvas->RemoveRenderable(&quad);
}

TEST_F(CanvasWindowTest, BackgroundIsTheClearColour)
{
    canvas->SetClearColor(kglColors::Black);
    const wxImage shot = canvas->GetScreenshot();
    EXPECT_TRUE(IsColour(shot, 100, 50, 0, 0, 0));
    // The plot-window constructor gives the id the plots recognise.
    auto* plotCanvas = new kgl_wxGLCanvas(panel, "plot canvas");
    EXPECT_EQ(plotCanvas->GetId(), kgl_wxGLCanvas::kPlotCanvasId);
    EXPECT_EQ(plotCanvas->viewport.canvas, plotCanvas);
}

} // namespace
