// Mouse tools, the mouse toolbar and the plot menus on a real canvas: mouse
// events go through the canvas, results are read from its viewport.
#include "GLSceneFixture.h"

#include "plotting/gl/kglConstantLine.h"
#include "plotting/gl/kgl_kwxAutoScaleMenu.h"
#include "plotting/gl/kgl_kwxMouseToolbarMenu.h"
#include "plotting/gl/kgl_wxMouseBallRotation.h"
#include "plotting/gl/kgl_wxMouseSlideConstantLine.h"
#include "plotting/gl/kgl_wxMouseToolBar.h"
#include "plotting/gl/kgl_wxMouseTools.h"
#include "widgets/WidgetEvents.h"

#include <memory>

using namespace glscene;
using fscv::test::PumpEvents;

namespace {

// A button going down or up is the event type, while the two flags say which buttons are held
// during the event. A motion sent without a flag is therefore a hover, and a release is sent with
// the flag already cleared.
wxMouseEvent Mouse(wxEventType type, int x, int y, bool leftDown = false, bool rightDown = false)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = leftDown;
    event.m_rightDown = rightDown;
    return event;
}

class ToolTest : public CanvasTest
{
protected:
    // A view of 8 by 4 units on 200 by 100 pixels gives 25 pixels per unit, or 0.04 units per
    // pixel, on both axes. Pixel (100, 50) is the view's centre (4, 2). The expected numbers in
    // the tests below rest on this scale.
    void SetUp() override
    {
        Build(200, 100);
        canvas->SetViewBox(kglBox(0, 0, -50000, 8, 4, 50000));
    }
    // The event is handled before ProcessEvent returns, so a test can check the view or the tool
    // on the next line without pumping the event loop.
    void Send(wxMouseEvent event)
    {
        event.SetEventObject(canvas);
        canvas->GetEventHandler()->ProcessEvent(event);
    }
    void Click(int x, int y)
    {
        Send(Mouse(wxEVT_LEFT_DOWN, x, y, true));
        Send(Mouse(wxEVT_LEFT_UP, x, y));
    }
    // The motion goes through the midpoint first, so a tool that works in steps gets two of them
    // and must add them up. The release comes at the end point with no button held.
    void Drag(int x0, int y0, int x1, int y1)
    {
        Send(Mouse(wxEVT_LEFT_DOWN, x0, y0, true));
        Send(Mouse(wxEVT_MOTION, (x0 + x1) / 2, (y0 + y1) / 2, true));
        Send(Mouse(wxEVT_MOTION, x1, y1, true));
        Send(Mouse(wxEVT_LEFT_UP, x1, y1));
    }
    const kglBox& View() const { return canvas->viewport.viewBox; }
    // The z range is not compared. The text in `what` names the step that failed, since one test
    // calls this several times.
    void ExpectView(double x0, double x1, double y0, double y1, const char* what)
    {
        EXPECT_NEAR(View().min.x, x0, 1e-4) << what;
        EXPECT_NEAR(View().max.x, x1, 1e-4) << what;
        EXPECT_NEAR(View().min.y, y0, 1e-4) << what;
        EXPECT_NEAR(View().max.y, y1, 1e-4) << what;
    }
};

TEST_F(ToolTest, ToolsWithoutViewportIgnoreEverything)
{
    kgl_wxMouseToolBar toolbar(panel, "tools");
    kgl_wxMouseBallRotation ball;
    kgl_wxMouseSlideConstantLine slide;
    // The toolbar's own table of tools is copied, and the two tools it does not hold are added
    // after it.
    std::vector<kgl_wxMouseHandler*> tools(std::begin(toolbar.handlers),
                                           std::end(toolbar.handlers));
    tools.push_back(&ball);
    tools.push_back(&slide);
    for (kgl_wxMouseHandler* tool : tools) {
        // The table is indexed by tool id and some ids have no tool.
        if (tool == nullptr)
            continue;
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP, wxEVT_MOUSEWHEEL}) {
            // Only the motion has the left button held, so it looks like a drag. The events go
            // straight to the tool, not through the canvas, so no viewport is ever handed over.
            wxMouseEvent event = Mouse(type, 30, 40, type == wxEVT_MOTION);
            event.m_wheelRotation = 120;
            tool->ProcessEvent(event);
        }
        // The events came at x = 30, so a 0 here shows that the tool did not even record the
        // position.
        EXPECT_EQ(tool->lastX, 0) << tool->GetName();
        EXPECT_EQ(tool->currentX, 0) << tool->GetName();
        EXPECT_TRUE(tool->viewport == nullptr);
    }
}

TEST_F(ToolTest, ClickZoomsAboutThePointer)
{
    kgl_wxMouseZoomIn zoomIn;
    kgl_wxMouseZoomOut zoomOut;
    kgl_wxMouseXZoomOut xZoomOut;
    kgl_wxMouseYZoomOut yZoomOut;
    struct Case
    {
        kgl_wxMouseHandler* tool;
        double x0, x1, y0, y1;
    } cases[] = {
        {&zoomIn, 2, 6, 1, 3},
        {&zoomOut, -4, 12, -2, 6},
        {&xZoomOut, -4, 12, 0, 4},
        {&yZoomOut, 0, 8, -2, 6},
    };
    for (const Case& c : cases) {
        // Each case starts from the same view, otherwise the zooms would build on each other.
        canvas->SetViewBox(kglBox(0, 0, -50000, 8, 4, 50000));
        canvas->SetMouseHandler(c.tool);
        Click(100, 50); // the centre of the view
        // With the click at (4, 2), zooming in keeps a quarter of the extent on each side: 4 - 2
        // to 4 + 2 in x and 2 - 1 to 2 + 1 in y. Zooming out takes the whole extent on each side:
        // 4 - 8 to 4 + 8. The X and Y tools leave the other axis as it was.
        ExpectView(c.x0, c.x1, c.y0, c.y1, c.tool->GetName());
        EXPECT_FALSE(c.tool->IsVisible() && c.tool == &zoomIn);
    }
}

TEST_F(ToolTest, BandAndBoxZoom)
{
    kgl_wxMouseXZoomIn xBand;
    canvas->SetMouseHandler(&xBand);
    EXPECT_FALSE(xBand.IsVisible());
    // 25 pixels per unit: pixels 50 to 150 are x 2 to 6.
    Drag(150, 20, 50, 80);
    ExpectView(2, 6, 0, 4, "x band (order does not matter)");
    EXPECT_FALSE(xBand.IsVisible());

    canvas->SetViewBox(kglBox(0, 0, -50000, 8, 4, 50000));
    Drag(60, 20, 60, 80); // released at its own x
    ExpectView(0, 8, 0, 4, "band without width");
    EXPECT_FALSE(xBand.IsVisible());
    // The canvas is 200 pixels wide, so x = 260 lies beyond its right edge and the band is
    // dropped, not cut off at the edge.
    Drag(60, 20, 260, 20); // released outside the canvas
    ExpectView(0, 8, 0, 4, "band released outside");

    kgl_wxMouseYZoomIn yBand;
    canvas->SetMouseHandler(&yBand);
    Drag(10, 25, 190, 75); // rows 25 and 75 are y 3 and 1
    // The x range is still the full 0 to 8 because the two refused bands before this changed
    // nothing.
    ExpectView(0, 8, 1, 3, "y band");

    kgl_wxMouseBoxZoom box;
    // The y band left the view at 1 to 3, so it is put back before the box is measured against it.
    canvas->SetViewBox(kglBox(0, 0, -50000, 8, 4, 50000));
    canvas->SetMouseHandler(&box);
    // The box is 100 pixels wide but has no height. Both sides need an extent before the view
    // changes.
    Drag(50, 40, 150, 40); // purely horizontal
    ExpectView(0, 8, 0, 4, "flat box");
    // Columns 50 and 150 are x 2 and 6. Rows count from the top, so rows 75 and 25 are y (100 -
    // 75) / 25 = 1 and (100 - 25) / 25 = 3.
    Drag(50, 75, 150, 25);
    ExpectView(2, 6, 1, 3, "box");
    EXPECT_FALSE(box.IsVisible());
}

TEST_F(ToolTest, BandIsDrawnWhileDragging)
{
    kgl_wxMouseXZoomIn xBand;
    canvas->SetMouseHandler(&xBand);
    Send(Mouse(wxEVT_LEFT_DOWN, 50, 50, true));
    Send(Mouse(wxEVT_MOTION, 150, 50, true));
    ASSERT_TRUE(xBand.IsVisible());
    // The screenshot is taken in mid-drag, with the button still down, because the release takes
    // the band away.
    const wxImage shot = canvas->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    // Half-transparent black over white inside the band, white outside.
    EXPECT_TRUE(IsColour(shot, 100, 50, 127, 127, 127));
    EXPECT_TRUE(IsColour(shot, 20, 50, 255, 255, 255));
    EXPECT_TRUE(IsColour(shot, 180, 50, 255, 255, 255));
    Send(Mouse(wxEVT_LEFT_UP, 150, 50));
    // The scene has no objects, so any ink left after the release could only be the band.
    EXPECT_EQ(InkIn(canvas->GetScreenshot(), 0, 0, 200, 100), 0);
}

TEST_F(ToolTest, PanFollowsThePointer)
{
    kgl_wxMouseSlideXY pan;
    canvas->SetMouseHandler(&pan);
    EXPECT_EQ(pan.GetToolCursor().IsOk(), true);
    Send(Mouse(wxEVT_LEFT_DOWN, 100, 50, true));
    Send(Mouse(wxEVT_MOTION, 110, 50, true)); // 10 pixels right = 0.4 units
    ExpectView(-0.4, 7.6, 0, 4, "pan right");
    // Each motion is measured from the one before it, not from the press. This one has no
    // horizontal part, so the 0.4 units already panned in x stay as they are.
    Send(Mouse(wxEVT_MOTION, 110, 40, true)); // 10 pixels up = 0.4 units
    ExpectView(-0.4, 7.6, -0.4, 3.6, "pan up");
    Send(Mouse(wxEVT_LEFT_UP, 110, 40));
    Send(Mouse(wxEVT_MOTION, 150, 90)); // no button: nothing
    ExpectView(-0.4, 7.6, -0.4, 3.6, "hover");
}

TEST_F(ToolTest, RotationsTurnTheSceneTransform)
{
    kgl_wxMouseRotateX rx;
    kgl_wxMouseRotateY ry;
    kgl_wxMouseRotateZ rz;
    kglTransform& scene = canvas->viewport.sceneTransform;
    canvas->SetMouseHandler(&rx);
    // One pixel is one degree, taken as the old position minus the new one: 80 - 50 = 30. The
    // motion through row 65 makes it two steps of 15. By the same rule the drag to the left below
    // gives 100 - 80 = 20, and the one downwards 50 - 60 = -10.
    Drag(100, 80, 100, 50); // 30 pixels up
    EXPECT_FLOAT_EQ(scene.firstRotation.angle, 30.0f);
    canvas->SetMouseHandler(&ry);
    Drag(100, 50, 80, 50); // 20 pixels left
    EXPECT_FLOAT_EQ(scene.secondRotation.angle, 20.0f);
    canvas->SetMouseHandler(&rz);
    Drag(100, 50, 100, 60);
    EXPECT_FLOAT_EQ(scene.thirdRotation.angle, -10.0f);
    // A drag without the left button does nothing.
    Send(Mouse(wxEVT_MOTION, 100, 10, false, true));
    EXPECT_FLOAT_EQ(scene.thirdRotation.angle, -10.0f);
    // The matrix follows the angles: x turned 30 degrees about X stays x.
    const float in[3] = {0, 1, 0};
    float out[4];
    // The angles left by the drags have to go first. With 20 degrees about Y still set, the z
    // checked below would be about 0.94 and not 1.
    scene.Reset();
    scene.firstRotation.angle = 90;
    // Setting an angle does not touch the matrix. Update computes it, and TransformPoint is called
    // only after that.
    scene.Update();
    scene.TransformPoint(in, out);
    // A quarter turn about X takes the y axis to z.
    EXPECT_NEAR(out[2], 1.0f, 1e-5);
}

TEST_F(ToolTest, PickerHandsTheLineToItsSlidingTool)
{
    kglConstantLine line(kglPoint(4, 0, 0));
    line.orientation = kglConstantLine::kVertical;
    line.pickable = true;
    line.customCursor = true;
    line.cursor = wxCursor(wxCURSOR_HAND);
    kgl_wxMouseSlideConstantLine slide(&line);
    // The link goes both ways: the tool knows the line it moves, and the line names the tool that
    // the picker is to use once the line is picked.
    line.mouseTool = &slide;
    canvas->AddRenderable(&line);

    kgl_wxMousePicker picker;
    canvas->SetMouseHandler(&picker);
    // Pixel 20 is x = 0.8, while the line stands at pixel 4 * 25 = 100.
    Send(Mouse(wxEVT_MOTION, 20, 50)); // far from the line
    EXPECT_EQ(picker.pickedObject, nullptr);
    EXPECT_EQ(picker.lastHits, 0);
    Send(Mouse(wxEVT_MOTION, 100, 50)); // on the line (x = 4)
    EXPECT_GT(picker.lastHits, 0);
    EXPECT_EQ(picker.pickedObject, &line);
    EXPECT_EQ(picker.objectTool, &slide);
    // The sliding tool was never installed on the canvas. It gets its viewport from the picker,
    // already on hovering and before any button is pressed.
    EXPECT_EQ(slide.viewport, &canvas->viewport);

    // The canvas sends the press to the picker, which passes it on to the line's tool. The line
    // must not jump on the press.
    Send(Mouse(wxEVT_LEFT_DOWN, 100, 50, true));
    EXPECT_TRUE(slide.dragging);
    EXPECT_NEAR(line.GetValue(), 4.0, 1e-6);
    Send(Mouse(wxEVT_MOTION, 150, 50, true));
    EXPECT_NEAR(line.GetValue(), 6.0, 1e-6);
    Send(Mouse(wxEVT_MOTION, 197, 50, true)); // within 4 pixels of the right edge
    // Pixel 197 is past 200 - 4 = 196, so the move is refused as a whole. The line keeps its last
    // value of 6 and is not pulled to the limit.
    EXPECT_NEAR(line.GetValue(), 6.0, 1e-6);
    Send(Mouse(wxEVT_LEFT_UP, 150, 50));
    EXPECT_FALSE(slide.dragging);

    // The line leaves the scene between events: the picker forgets it.
    Send(Mouse(wxEVT_LEFT_DOWN, 150, 50, true));
    EXPECT_TRUE(slide.dragging);
    // The line is removed in the middle of a drag. If the tool still drove it, the motion to pixel
    // 120 would set it to 4.8.
    canvas->RemoveRenderable(&line);
    Send(Mouse(wxEVT_MOTION, 120, 50, true));
    EXPECT_EQ(picker.pickedObject, nullptr);
    EXPECT_NEAR(line.GetValue(), 6.0, 1e-6);
    Send(Mouse(wxEVT_LEFT_UP, 120, 50));
}

TEST_F(ToolTest, LostCaptureEndsTheDragWithoutApplyingIt)
{
    // As the toolkit does it: the capture is gone before the event arrives.
    auto loseCapture = [this] {
        // ReleaseMouse may only be called by a window that holds the capture, and not every step
        // here has to have taken it.
        if (canvas->HasCapture())
            canvas->ReleaseMouse();
        wxMouseCaptureLostEvent lost(canvas->GetId());
        lost.SetEventObject(canvas);
        canvas->GetEventHandler()->ProcessEvent(lost);
    };

    // Band and box: the band goes, and the release that may still arrive over
    // the canvas zooms nothing.
    kgl_wxMouseBoxZoom box;
    canvas->SetMouseHandler(&box);
    Send(Mouse(wxEVT_LEFT_DOWN, 50, 75, true));
    Send(Mouse(wxEVT_MOTION, 150, 25, true));
    ASSERT_TRUE(box.IsVisible());
    loseCapture();
    EXPECT_FALSE(box.IsVisible());
    // If the drag were still alive, this release would zoom to x 2 to 6 and y 1 to 3.
    Send(Mouse(wxEVT_LEFT_UP, 150, 25));
    ExpectView(0, 8, 0, 4, "box after a lost capture");

    kgl_wxMouseZoomIn zoomIn;
    canvas->SetMouseHandler(&zoomIn);
    Send(Mouse(wxEVT_LEFT_DOWN, 100, 50, true));
    loseCapture();
    Send(Mouse(wxEVT_LEFT_UP, 100, 50));
    ExpectView(0, 8, 0, 4, "click zoom after a lost capture");

    // A movable line handed over by the picker stops following the pointer.
    kglConstantLine line(kglPoint(4, 0, 0));
    line.orientation = kglConstantLine::kVertical;
    line.pickable = true;
    kgl_wxMouseSlideConstantLine slide(&line);
    line.mouseTool = &slide;
    canvas->AddRenderable(&line);
    kgl_wxMousePicker picker;
    canvas->SetMouseHandler(&picker);
    Send(Mouse(wxEVT_LEFT_DOWN, 100, 50, true));
    ASSERT_TRUE(slide.dragging);
    loseCapture();
    EXPECT_FALSE(slide.dragging);
    // The event still reports the left button as held, so the tool must go by its own ended drag
    // and not by the button. Following the pointer would put the line at 6.
    Send(Mouse(wxEVT_MOTION, 150, 50, true));
    EXPECT_NEAR(line.GetValue(), 4.0, 1e-6);

    kgl_wxMouseBallRotation ball;
    kglTransform driven;
    ball.driven = &driven;
    canvas->SetMouseHandler(&ball);
    Send(Mouse(wxEVT_LEFT_DOWN, 10, 10, true));
    // The right button goes down while the left is held, so turning and panning are both active
    // and the lost capture has to end both.
    Send(Mouse(wxEVT_RIGHT_DOWN, 10, 10, true, true));
    ASSERT_TRUE(ball.rotating && ball.panning);
    loseCapture();
    EXPECT_FALSE(ball.rotating);
    EXPECT_FALSE(ball.panning);
    // The canvas outlives the tool and the line, which are locals of this test, so both are taken
    // off it here.
    canvas->SetMouseHandler(nullptr);
    canvas->RemoveRenderable(&line);
}

TEST_F(ToolTest, BallRotationScalesTurnsAndResets)
{
    kglTransform driven;
    kgl_wxMouseBallRotation ball;
    ball.driven = &driven;
    canvas->SetMouseHandler(&ball);
    wxMouseEvent wheel = Mouse(wxEVT_MOUSEWHEEL, 50, 50);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    Send(wheel);
    EXPECT_NEAR(driven.matrix[0], 1.1f, 1e-6);
    wheel.m_wheelRotation = -120;
    // The steps multiply: 1.1 * 0.9 = 0.99, so one notch forward and one back do not return to
    // exactly 1.
    Send(wheel);
    EXPECT_NEAR(driven.matrix[0], 0.99f, 1e-6);
    wheel.m_wheelAxis = wxMOUSE_WHEEL_HORIZONTAL; // sideways scrolling does not scale
    Send(wheel);
    EXPECT_NEAR(driven.matrix[0], 0.99f, 1e-6);
    // The wheel steps are written into the matrix itself, not into the angles or the scale, so the
    // matrix must count as up to date.
    EXPECT_TRUE(driven.matrixValid);

    // Back to the identity, so that the turn is checked without the 0.99 scale left by the wheel.
    ball.ResetView();
    Send(Mouse(wxEVT_LEFT_DOWN, 100, 50, true));
    Send(Mouse(wxEVT_MOTION, 190, 50, true)); // 90 degrees about Y
    Send(Mouse(wxEVT_LEFT_UP, 190, 50));
    EXPECT_NEAR(driven.matrix[2], -1.0f, 1e-5); // x goes to -z
    // A right drag pans by the world distance: 25 pixels = 1 unit.
    ball.ResetView();
    Send(Mouse(wxEVT_RIGHT_DOWN, 100, 50, false, true));
    Send(Mouse(wxEVT_MOTION, 125, 50, false, true));
    Send(Mouse(wxEVT_RIGHT_UP, 125, 50));
    // The matrix is stored by columns as GL does it, so element 12 is the x translation: 25 pixels
    // * 0.04 = 1 unit.
    EXPECT_NEAR(driven.matrix[12], 1.0f, 1e-5);
    EXPECT_FALSE(ball.panning);
    ball.ResetView();
    EXPECT_NEAR(driven.matrix[12], 0.0f, 1e-6);
    EXPECT_NEAR(driven.matrix[0], 1.0f, 1e-6);
}

// ---- toolbar and menus ----

class ChangeCounter : public wxEvtHandler
{
public:
    // The window must outlive the counter, because the destructor still calls Unbind on it.
    explicit ChangeCounter(wxWindow* window) : window(window)
    {
        window->Bind(wxEVT_COMMAND_VALUE_UPDATED, &ChangeCounter::OnChanged, this);
    }
    ~ChangeCounter() override
    {
        // Without this the window would go on calling a counter that no longer exists.
        window->Unbind(wxEVT_COMMAND_VALUE_UPDATED, &ChangeCounter::OnChanged, this);
    }
    // The event is not skipped, so it is used up here and goes no further.
    void OnChanged(wxCommandEvent&) { ++count; }
    wxWindow* window;
    int count = 0;
};

TEST_F(ToolTest, ToolbarMapsIndicesToTools)
{
    // Created with new because Destroy deletes it at the end of the test.
    auto* toolbar = new kgl_wxMouseToolBar(panel, "kgl_wxMouseToolbar");
    EXPECT_EQ(toolbar->GetId(), 0);
    // Ids in the gaps of the table and ids outside it, such as -1, give a null pointer.
    for (int id : {0, 1, 3, 12, 13, 17, 18, 19, 25, -1})
        EXPECT_EQ(toolbar->GetHandler(id), nullptr) << id;
    EXPECT_EQ(toolbar->GetHandler(2), &toolbar->picker);
    EXPECT_EQ(toolbar->GetHandler(4), &toolbar->boxZoom);
    EXPECT_EQ(toolbar->GetHandler(9), &toolbar->xZoomIn);
    EXPECT_EQ(toolbar->GetHandler(11), &toolbar->slideXY);
    EXPECT_EQ(toolbar->GetHandler(16), &toolbar->rotateZ);
    EXPECT_STREQ(toolbar->GetHandler(5)->GetName(), "kgl_wxMosueZoomIn");
    EXPECT_NE(toolbar->FindById(2), nullptr);
    EXPECT_NE(toolbar->FindById(15), nullptr);
    EXPECT_EQ(toolbar->FindById(2)->GetShortHelp(), "Picking tools, varies");

    toolbar->Remove3DTools();
    EXPECT_FALSE(toolbar->list3DTools);
    // Only the button goes. The tool itself can still be reached by its index, as the next check
    // shows.
    EXPECT_EQ(toolbar->FindById(15), nullptr);
    EXPECT_EQ(toolbar->GetHandler(15), &toolbar->rotateY); // the table is kept
    EXPECT_TRUE(toolbar->RemoveAndKeep(2));
    EXPECT_NE(toolbar->removedTools[2], nullptr);
    // Index 3 has no tool, so there is nothing to take out.
    EXPECT_FALSE(toolbar->RemoveAndKeep(3));

    // A tool in use when the toolbar goes leaves the canvas first.
    canvas->SetMouseHandler(toolbar->GetHandler(11));
    toolbar->Destroy();
    // The tools are members of the toolbar and die with it, so the canvas would otherwise keep a
    // pointer to a destroyed tool.
    EXPECT_EQ(canvas->GetMouseHandler(), nullptr);
}

TEST_F(ToolTest, ToolMenuInstallsTheChosenTool)
{
    auto* toolbar = new kgl_wxMouseToolBar(panel, "kgl_wxMouseToolbar");
    // Done before the menu gets the toolbar, so the rotation tools are already off the list when
    // the entries are made.
    toolbar->Remove3DTools();
    kgl_kwxMouseToolbarMenu menu;
    EXPECT_EQ(menu.GetMenuItemCount(), 0u); // no toolbar yet: no items, empty block
    EXPECT_EQ(menu.GetOwnIdEnd(), menu.GetIdBase());
    menu.canvas = canvas;
    menu.toolbar = toolbar;
    menu.mouseToolbar = toolbar;
    kwxBlankMenu host;
    host.AddSubMenu(&menu, "Zoom");
    EXPECT_EQ(menu.GetIdBase(), 0);
    // The end is one past the last id, so the block covers 0 to 18 although only nine of these ids
    // have an entry. Gaps in the tool table stay gaps in the menu ids.
    EXPECT_EQ(menu.GetOwnIdEnd(), 19);
    // 2-D entries only, in index order.
    std::vector<wxString> labels;
    for (wxMenuItem* item : menu.GetMenuItems())
        labels.push_back(item->GetItemLabelText());
    const std::vector<wxString> expected = {"Pick",      "Box",        "Zoom In",
                                            "Zoom Out",  "Zoom Out X", "Zoom Out Y",
                                            "Zoom In X", "Zoom In Y",  "Pan Tool"};
    EXPECT_EQ(labels, expected);

    // With an id base of 0 the command id is the tool index itself, so 11 is the pan tool.
    wxCommandEvent choose(wxEVT_MENU, 11);
    choose.SetEventObject(&menu);
    menu.ProcessEvent(choose);
    EXPECT_EQ(canvas->GetMouseHandler(), &toolbar->slideXY);
    // Exactly one entry may be checked, the one of the installed tool.
    for (wxMenuItem* item : menu.GetMenuItems())
        EXPECT_EQ(item->IsChecked(), item->GetId() == 11) << item->GetItemLabelText();
    wxCommandEvent pick(wxEVT_MENU, 2);
    menu.ProcessEvent(pick);
    EXPECT_EQ(canvas->GetMouseHandler(), &toolbar->picker);
    // The choice also presses the matching toolbar button, so the menu and the toolbar show the
    // same tool.
    EXPECT_TRUE(toolbar->GetToolState(2));
    EXPECT_FALSE(menu.FindItem(11)->IsChecked());
    // The menu is a local with its own lifetime, so it is detached before the host goes.
    host.RemoveSubMenu(&menu);
    toolbar->Destroy();
}

TEST_F(ToolTest, AutoScaleMenuNeedsACanvas)
{
    // The quad lies wholly outside the view of 0 to 8 by 0 to 4, so scaling either axis has to
    // move that axis visibly.
    Quad quad(10, 20, 30, 40);
    canvas->AddRenderable(&quad);
    kgl_kwxAutoScaleMenu menu;
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.FindItem(1)->GetItemLabelText(), "AutoScale");
    EXPECT_EQ(menu.FindItem(3)->GetItemLabelText(), "AutoScale Y");
    EXPECT_EQ(menu.GetOwnIdEnd(), 4);
    // Events still queued from building the scene are delivered before the counter listens, so
    // that it counts only what the commands cause.
    PumpEvents();
    ChangeCounter changes(panel);
    wxCommandEvent command(wxEVT_MENU, 1);
    menu.ProcessEvent(command);
    ExpectView(0, 8, 0, 4, "no canvas");
    // A change event may be waiting in the queue, so the count of 0 means something only after
    // pumping.
    PumpEvents();
    EXPECT_EQ(changes.count, 0);

    menu.canvas = canvas;
    wxCommandEvent autoX(wxEVT_MENU, 2);
    menu.ProcessEvent(autoX);
    // The range must contain the quad's 10 to 30 to within 0.01. A wider range, with a margin
    // around the quad, passes too.
    EXPECT_LT(View().min.x, 10.01f);
    EXPECT_GT(View().max.x, 29.99f);
    EXPECT_NEAR(View().max.y, 4, 1e-6); // y untouched
    menu.ProcessEvent(command);
    EXPECT_LT(View().min.y, 20.01f);
    EXPECT_GT(View().max.y, 39.99f);
    PumpEvents();
    // At least one event for each of the two commands that had a canvas. More than that is
    // allowed.
    EXPECT_GE(changes.count, 2);
}

} // namespace
