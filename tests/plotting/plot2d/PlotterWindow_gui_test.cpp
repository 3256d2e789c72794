/*
 * Runs a real plotter window in a frame and checks resizing, autoscaling, painting, mouse handling
 * and the quick pixel drawing of drags and large pictures. A test changes the window or its
 * objects, pumps events until the change has arrived, then reads the viewport, the back buffer or
 * a grab of the window. Objects are added by pointer and stay owned by the test, so they are taken
 * out again before they go.
 */
#include "plotting/plot2d/PlotterWindow.h"

#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/MouseZoomController.h"

#include "tests/plotting/plot2d/Plot2dTestSupport.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11UserDriver.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace plot2d_test;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

// Records the mouse events handed on by the window.
class EventRecorder : public wxEvtHandler
{
public:
    // Returning true marks the event as handled. Only the type and the source pointer are kept,
    // since the event itself may not outlive the call.
    bool ProcessEvent(wxEvent& event) override
    {
        types.push_back(event.GetEventType());
        objects.push_back(event.GetEventObject());
        return true;
    }
    std::vector<wxEventType> types;
    std::vector<wxObject*> objects;
};

class PlotterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "plotter");
        // The frame is the parent and deletes the plotter with itself, so the fixture never
        // deletes it.
        plotter = new PlotterWindow(frame);
        plotter->SetBackgroundColour(*wxWHITE);
        frame->SetClientSize(200, 100);
        ASSERT_TRUE(ShowAndWait(frame));
        // The new size reaches the plotter through events. Starting earlier would let a test work
        // on a viewport whose pixel width is not yet 200.
        ASSERT_TRUE(PumpUntil([&] { return plotter->GetViewport().pixWidth == 200; }));
    }
    void TearDown() override
    {
        // Destroy on a top-level window puts off the deletion, so events are pumped to finish it
        // before the next test opens its frame.
        frame->Destroy();
        PumpEvents();
    }
    wxFrame* frame = nullptr;
    PlotterWindow* plotter = nullptr;
};

// Takes the pixel area from an existing viewport and replaces the data range. The extents are set
// after the edges because a pin inherited from area would make SetLeft or SetTop change them;
// SetWidth and SetHeight put the wanted extent in place and release the pins.
PlotViewport ViewOf(double left, double right, double bottom, double top, const PlotViewport& area)
{
    PlotViewport v = area;
    v.SetLeft(left);
    v.SetWidth(right - left);
    v.SetTop(top);
    v.SetHeight(top - bottom);
    return v;
}

} // namespace

TEST_F(PlotterWindowTest, ResizeKeepsTheDataRangeAndClearsThePins)
{
    PlotViewport v = ViewOf(-2, 2, -1, 1, plotter->GetViewport());
    // The edges already have these values, so the range stays the same and only the pins are
    // added.
    v.SetRight(2); // pinned
    v.SetBottom(-1);
    plotter->SetViewport(v);
    frame->SetClientSize(300, 150);
    // The resize arrives as an event, so the viewport is read only once its width has changed.
    ASSERT_TRUE(PumpUntil([&] { return plotter->GetViewport().pixWidth == 300; }));
    const PlotViewport after = plotter->GetViewport();
    EXPECT_EQ(after.pixHeight, 150);
    EXPECT_EQ(after.pixRight, 300);
    EXPECT_EQ(after.pixBottom, 150);
    EXPECT_EQ(after.left, -2);
    EXPECT_EQ(after.right, 2);
    EXPECT_EQ(after.top, 1);
    EXPECT_EQ(after.bottom, -1);
    EXPECT_FALSE(after.keepRight);
    EXPECT_FALSE(after.keepBottom);
    // The range of 4 units is now spread over 300 pixels.
    EXPECT_DOUBLE_EQ(after.xPerPixel, 4.0 / 300);
    EXPECT_TRUE(plotter->GetBackBuffer().IsOk());
    // The picture must follow the window's size, or the repaint would cover only the old 200
    // columns.
    EXPECT_EQ(plotter->GetBackBuffer().GetWidth(), 300);
}

TEST_F(PlotterWindowTest, SetViewportIgnoresAChangeOfThePinsAlone)
{
    PlotViewport v = plotter->GetViewport();
    v.keepRight = true;
    v.keepBottom = true;
    // Viewports are compared without their pins, so this counts as the same view and is not taken
    // over at all.
    plotter->SetViewport(v);
    EXPECT_FALSE(plotter->GetViewport().keepRight);
    EXPECT_FALSE(plotter->GetViewport().keepBottom);
    // With the bottom pinned at 0 this makes the height 3, a real change, so the whole viewport is
    // accepted.
    v.SetTop(3);
    plotter->SetViewport(v);
    EXPECT_EQ(plotter->GetViewport().top, 3);
}

TEST_F(PlotterWindowTest, AutoScaleFitsTheEnabledAutoscaledObjects)
{
    // The box takes left, bottom, right, top. The two larger boxes would widen the range to 100 or
    // 50 if switching off autoscale or disabling them did not leave them out.
    FilledBox data(0, 0, 4, 10, *wxRED);
    FilledBox ignored(-100, -100, 100, 100, *wxBLUE);
    ignored.SetAutoscale(false);
    FilledBox hidden(-50, -50, 50, 50, *wxGREEN);
    hidden.Disable();
    plotter->AddObject(&data);
    plotter->AddObject(&ignored);
    plotter->AddObject(&hidden);
    plotter->yMargin = 0.2;

    plotter->AutoScaleY();
    PlotViewport v = plotter->GetViewport();
    EXPECT_DOUBLE_EQ(v.top, 15); // 0 .. 10 with margins -2 .. 12, rounded to steps of 5
    EXPECT_DOUBLE_EQ(v.bottom, -5);
    EXPECT_EQ(v.left, 0); // x untouched
    EXPECT_EQ(v.width, 1);

    // Now x is fitted as well, to the box's 0 to 4 exactly, since only y was given a margin.
    plotter->AutoScale();
    v = plotter->GetViewport();
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.right, 4);
    EXPECT_EQ(v.pixRight, 200);

    plotter->RemoveObject(&data);
    plotter->AutoScale(); // nothing qualifies: unchanged
    EXPECT_EQ(plotter->GetViewport().right, 4);
    plotter->RemoveObject(&ignored);
    plotter->RemoveObject(&hidden);
}

TEST_F(PlotterWindowTest, AutoScaleLeavesOutLinesWithoutFinitePoints)
{
    FilledBox data(5, 20, 6, 30, *wxRED);
    // Two kinds of line that have no bounds to offer: one never given data, and one whose only
    // point is NaN.
    ComplexPlottableLine empty;
    ComplexArray nanValue;
    nanValue.AppendReal(std::nan(""));
    ComplexPlottableLine unusable;
    unusable.SetData(nanValue, nanValue);
    plotter->AddObject(&empty);
    plotter->AddObject(&data);
    plotter->AddObject(&unusable);
    // Without rounding the view must equal the box's edges, so the smallest influence of the other
    // lines shows.
    plotter->niceY = false;

    plotter->AutoScale(); // zeros of the empty lines would stretch the range to the origin
    const PlotViewport v = plotter->GetViewport();
    EXPECT_EQ(v.left, 5);
    EXPECT_EQ(v.right, 6);
    EXPECT_EQ(v.bottom, 20);
    EXPECT_EQ(v.top, 30);

    plotter->RemoveObject(&empty);
    plotter->RemoveObject(&data);
    plotter->RemoveObject(&unusable);
}

TEST_F(PlotterWindowTest, PaintDrawsEnabledObjectsInListOrderIntoTheBackBuffer)
{
    // Two units over 200 pixels: the red box covers columns 0 to 100 and the blue one 50 to 200,
    // so column 60 lies in both and shows which was drawn last.
    plotter->SetViewport(ViewOf(0, 2, 0, 1, plotter->GetViewport()));
    FilledBox under(0, 0, 1, 1, *wxRED);
    FilledBox over(0.5, 0, 2, 1, *wxBLUE);
    FilledBox hidden(0, 0, 2, 1, *wxGREEN);
    hidden.Disable();
    // Set by hand to show below that a paint clears the mark of a disabled object too, although it
    // is not drawn.
    hidden.SetDirty(true);
    plotter->AddObject(&under);
    plotter->AddObject(&over);
    plotter->AddObject(&hidden);
    plotter->Refresh();
    plotter->Update();
    // Waits on the draw count because the paint may still be on its way when Update returns.
    ASSERT_TRUE(PumpUntil([&] { return over.draws > 0; }));

    const wxBitmap& picture = plotter->GetBackBuffer();
    EXPECT_EQ(PixelAt(picture, 20, 50), wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(picture, 150, 50), wxColour(0, 0, 255)); // later draws over earlier
    EXPECT_EQ(PixelAt(picture, 60, 50), wxColour(0, 0, 255));
    EXPECT_EQ(hidden.draws, 0);
    EXPECT_FALSE(hidden.IsDirty());
    EXPECT_TRUE(under.dirtyWhenDrawn); // first draw with a new viewport
    EXPECT_TRUE(under.IsCachedView(plotter->GetViewport()));

    // The same viewport again does not mark the object dirty.
    wxBitmap scratch(200, 100);
    wxMemoryDC dc(scratch);
    // Draws into a separate bitmap, straight through the objects, so the check does not depend on
    // whether the window sees a need to repaint.
    plotter->DrawObjects(dc);
    EXPECT_FALSE(under.dirtyWhenDrawn);
    plotter->RemoveObject(&under);
    plotter->RemoveObject(&over);
    plotter->RemoveObject(&hidden);
}

TEST_F(PlotterWindowTest, PaintKeepsThePictureUntilSomethingItShowsChanges)
{
    plotter->SetViewport(ViewOf(0, 2, 0, 1, plotter->GetViewport()));
    FilledBox box(0, 0, 1, 1, *wxBLUE);
    ComplexPlottableLine line;
    ComplexArray x, y;
    x.AppendReal(0.0);
    y.AppendReal(0.5);
    x.AppendReal(2.0);
    y.AppendReal(0.5);
    line.SetData(x, y);
    FilledBox extra(1.5, 0, 2, 1, *wxGREEN);
    // The third box, extra, is not added yet; two of the cases below add and remove it.
    plotter->AddObject(&box);
    plotter->AddObject(&line);
    plotter->Refresh();
    plotter->Update();
    ASSERT_TRUE(PumpUntil([&] { return box.draws > 0; }));
    // Repaints of an unchanged plot copy the kept picture.
    const int drawsBefore = box.draws;
    plotter->Refresh();
    plotter->Update();
    PumpEvents();
    EXPECT_EQ(box.draws, drawsBefore);
    // Returns whether the picture had to be drawn again, which the cases below rely on.
    EXPECT_FALSE(plotter->UpdateBackBuffer());

    struct Case
    {
        const char* change;
        std::function<void()> apply;
    };
    // The order matters, as each case starts from the state the one before left: the box is hidden
    // and then shown, and extra must be added before it can be removed.
    const Case cases[] = {
        {"view", [&] { plotter->SetViewport(ViewOf(0, 2, -1, 1, plotter->GetViewport())); }},
        {"data",
         [&] {
             y[1].re = 0.0;
             line.SetData(x, y);
         }},
        {"pen", [&] { line.SetPen(wxPen(*wxRED, 3)); }},
        {"points shown", [&] { line.ShowPoints(true); }},
        {"lines hidden", [&] { line.ShowLines(false); }},
        {"hidden without a repaint request", [&] { box.Disable(); }},
        {"shown again", [&] { box.Enable(); }},
        {"background", [&] { plotter->SetBackgroundColour(wxColour(250, 250, 200)); }},
        {"object added", [&] { plotter->AddObject(&extra); }},
        {"object removed", [&] { plotter->RemoveObject(&extra); }},
        {"size",
         [&] {
             frame->SetClientSize(240, 100);
             // The case counts only once the resize event has reached the viewport.
             PumpUntil([&] { return plotter->GetViewport().pixWidth == 240; });
         }},
    };
    for (const Case& c : cases) {
        c.apply();
        // The first call must notice the change and the second must find nothing left to do. A
        // change that was drawn but not remembered would make the second call return true.
        EXPECT_TRUE(plotter->UpdateBackBuffer()) << c.change;
        EXPECT_FALSE(plotter->UpdateBackBuffer()) << c.change << ", then nothing";
    }
    // The last picture shows the last state: the box on the new background,
    // the line hidden.
    const wxBitmap& picture = plotter->GetBackBuffer();
    // The view is now x 0 to 2 over 240 columns and y -1 to 1 over 100 rows. Pixel (40, 25) is
    // about (0.33, 0.5), inside the blue box.
    EXPECT_EQ(PixelAt(picture, 40, 25), wxColour(0, 0, 255));
    // Pixel (200, 25) is about (1.67, 0.5), where extra stood until it was removed, so only the
    // background may show.
    EXPECT_EQ(PixelAt(picture, 200, 25), wxColour(250, 250, 200));
    plotter->RemoveObject(&box);
    plotter->RemoveObject(&line);
}

// Disable changes the state silently, while SetEnabled also asks the owner for a repaint, and only
// if the state really changes.
TEST_F(PlotterWindowTest, SetEnabledInvalidatesTheOwnerButDisableDoesNot)
{
    FilledBox box(0, 0, 1, 1, *wxRED);
    plotter->AddObject(&box);
    plotter->Refresh();
    plotter->Update();
    // Lets the first paint finish, since adding the box and refreshing would otherwise leave the
    // window invalidated and hide what the calls below do.
    ASSERT_TRUE(PumpUntil([&] { return !plotter->IsInvalidated(); }));

    box.Disable();
    EXPECT_FALSE(box.IsEnabled());
    EXPECT_FALSE(plotter->IsInvalidated());
    box.SetEnabled(false); // no change: nothing happens
    EXPECT_FALSE(plotter->IsInvalidated());
    box.SetEnabled(true);
    EXPECT_TRUE(plotter->IsInvalidated());
    plotter->RemoveObject(&box);
}

TEST_F(PlotterWindowTest, RemovedOrDestroyedObjectsLeaveTheWindow)
{
    FilledBox kept(0, 0, 1, 1, *wxRED);
    plotter->AddObject(&kept);
    EXPECT_EQ(kept.GetOwner(), plotter);
    plotter->RemoveObject(&kept);
    EXPECT_EQ(kept.GetOwner(), nullptr);
    kept.SetEnabled(false);       // must not touch the window any more
    plotter->RemoveObject(&kept); // not listed: nothing happens

    auto gone = std::make_unique<FilledBox>(0, 0, 1, 1, *wxBLUE);
    plotter->AddObject(gone.get());
    // Destroyed while still listed: the object has to take itself out of the window, or the
    // drawing below would follow a pointer to freed memory.
    gone.reset();
    EXPECT_TRUE(plotter->GetObjects().empty());
    wxBitmap scratch(200, 100);
    wxMemoryDC dc(scratch);
    plotter->DrawObjects(dc);
}

TEST_F(PlotterWindowTest, ReadoutShowsTheDataUnderTheMouse)
{
    const PlotViewport v = plotter->GetViewport();
    // The default range of 0 to 1 lies on 200 by 100 pixels, so the top-left pixel reads x = 0 and
    // y = 1.
    EXPECT_EQ(plotter->ReadoutText(v.pixLeft, v.pixTop), "( 0.000000, 1.000000 )");
    EXPECT_EQ(plotter->ReadoutText(100, 50), "( 0.500000, 0.500000 )");
    plotter->showY = false;
    EXPECT_EQ(plotter->ReadoutText(100, 50), "( 0.500000 )");
    plotter->showX = false;
    plotter->showY = true;
    // With x switched off only y is left, and row 100 is the lower end, 0.
    EXPECT_EQ(plotter->ReadoutText(0, 100), "( 0.000000 )");
    plotter->showY = false;
    EXPECT_EQ(plotter->ReadoutText(0, 100), "");
}

TEST_F(PlotterWindowTest, MouseEventsReachTheTargetFromTheWindow)
{
    SendMouse(plotter, wxEVT_MOTION, 100, 50); // no target: goes no further
    // The readout follows the mouse even when no target is set.
    EXPECT_EQ(plotter->GetToolTipText(), "( 0.500000, 0.500000 )");

    EventRecorder target;
    plotter->eventTarget = &target;
    SendMouse(plotter, wxEVT_LEFT_DOWN, 10, 10);
    SendMouse(plotter, wxEVT_MOUSEWHEEL, 10, 10);
    // The recorder is a local that goes before the window does, so the window must let go of it
    // here.
    plotter->eventTarget = nullptr;
    ASSERT_EQ(target.types.size(), 2u);
    EXPECT_EQ(target.types[0], wxEVT_LEFT_DOWN);
    EXPECT_EQ(target.types[1], wxEVT_MOUSEWHEEL);
    EXPECT_EQ(target.objects[0], plotter);
    // The tip has moved on to pixel (10, 10): 10 / 200 = 0.05 and 1 - 10 / 100 = 0.9.
    EXPECT_EQ(plotter->GetToolTipText(), "( 0.050000, 0.900000 )");
}

namespace {

// A line that counts the paints that went through the device context.
class CountingLine : public ComplexPlottableLine
{
public:
    // The quick path sets pixels without calling Draw, so this count tells which way a line was
    // painted; the stroking itself is left to the base class.
    void Draw(wxDC& dc, const PlotViewport& viewport) override
    {
        ++dcDraws;
        ComplexPlottableLine::Draw(dc, viewport);
    }
    int dcDraws = 0;
};

// The sizes must agree before memcmp runs, because it reads width * height * 3 bytes from both
// images. Alpha is not compared.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight()
        && std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// Moves the real pointer, wherever an earlier test left it, off the window: a
// pointer resting on a plot shows its readout tip in some pictures and not others.
bool MovePointerOffWindow(wxWindow* window)
{
    fscv::test::X11UserDriver user;
    // Without a usable X11 driver the tests that need this stop at their assertion instead of
    // comparing pictures that may hold a tip.
    if (!user.IsUsable())
        return false;
    const wxPoint away = window->GetScreenRect().GetBottomRight() + wxPoint(40, 40);
    user.MovePointer(away.x, away.y);
    // The move is asynchronous, so the pointer's own position is polled until it has arrived.
    return PumpUntil([&] { return wxGetMouseState().GetPosition() == away; });
}

} // namespace

// While the zoom controller's pan drags the view, the lines are set pixel by
// pixel (the device context draws only the other objects); the release brings
// back the full picture, pixel for pixel the one a plain repaint draws, also
// when the view did not move at the release.
TEST(PlotterWindowDrag, DraggedFramesAreQuickAndTheReleaseDrawsTheFullPicture)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "dragged plotter");
    auto* plotter = new PlotterWindow(frame);
    plotter->SetBackgroundColour(*wxWHITE);
    frame->SetClientSize(640, 480);
    ASSERT_TRUE(ShowAndWait(frame));
    ASSERT_TRUE(PumpUntil([&] { return plotter->GetViewport().pixWidth == 640; }));
    ASSERT_TRUE(MovePointerOffWindow(frame));
    plotter->SetViewport(ViewOf(-0.5, 1.5, -1.5, 1.5, plotter->GetViewport()));
    PlottableGrid grid;
    grid.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    FilledBox box(0.9, -1.4, 1.4, -0.9, *wxGREEN);
    MouseZoomController controller(PlotZoomTool::Pan);
    std::vector<std::unique_ptr<CountingLine>> lines;
    plotter->AddObject(&grid);
    plotter->AddObject(&box);
    plotter->AddObject(&controller);
    for (int k = 0; k < 3; ++k) {
        ComplexArray x, y;
        for (int i = 0; i < 400; ++i) {
            x.AppendReal(i / 400.0);
            // A gap in each line: circles mark the points beside it.
            y.AppendReal(i == 200 + 10 * k ? std::nan("") : std::sin(i * 0.05 + k) * 0.8);
        }
        auto line = std::make_unique<CountingLine>();
        line->SetPen(wxPen(wxColour(200 * (k == 0), 150 * (k == 1), 200 * (k == 2)), 1));
        line->SetData(x, y);
        plotter->AddObject(line.get());
        lines.push_back(std::move(line));
    }
    plotter->eventTarget = &controller;
    // What the window shows (the back buffer's own image may lag behind its drawing).
    const auto paint = [&] { return fscv::test::GrabWindow(plotter); };
    // A full picture first, so that the drag starts from a painted window and the lines have been
    // stroked before the count is taken.
    paint();

    SendMouse(plotter, wxEVT_LEFT_DOWN, 300, 200);
    EXPECT_TRUE(plotter->IsDragging());
    SendMouse(plotter, wxEVT_MOTION, 340, 230);
    // Taken after the view has moved: the changed view needs a new frame, yet painting it must not
    // raise the count.
    const int drawsBefore = lines[0]->dcDraws;
    const wxImage dragged = paint();
    EXPECT_EQ(lines[0]->dcDraws, drawsBefore);
    // The dragged frame shows the lines in their pen colour over the grid and the box.
    const PlotViewport during = plotter->GetViewport();
    const int px = during.XToPixel(0.25);
    const int py = during.YToPixel(std::sin(100 * 0.05) * 0.8);
    bool lineShown = false;
    // The line is one pixel wide and its row may round either way, so two rows above and below are
    // searched for the exact pen colour.
    for (int dy = -2; dy <= 2; ++dy)
        lineShown = lineShown
                 || wxColour(dragged.GetRed(px, py + dy), dragged.GetGreen(px, py + dy),
                             dragged.GetBlue(px, py + dy))
                        == wxColour(200, 0, 0);
    EXPECT_TRUE(lineShown);
    // The lines end before x = 1, so at (1.2, -1.2) the box is free of them, and it was added
    // after the grid and covers it.
    const int bx = during.XToPixel(1.2), by = during.YToPixel(-1.2);
    EXPECT_EQ(wxColour(dragged.GetRed(bx, by), dragged.GetGreen(bx, by), dragged.GetBlue(bx, by)),
              *wxGREEN);

    // Released on the pixel of the last motion, so the view does not change, and only the end of
    // the drag can cause the full redraw.
    SendMouse(plotter, wxEVT_LEFT_UP, 340, 230);
    EXPECT_FALSE(plotter->IsDragging());
    EXPECT_FALSE(plotter->HasCapture());
    const wxImage released = paint();
    EXPECT_GT(lines[0]->dcDraws, drawsBefore);
    // Forces a complete repaint to compare with. If the release had left quick pixels anywhere,
    // the two pictures would differ.
    plotter->InvalidateAll();
    const wxImage plain = paint();
    EXPECT_TRUE(SamePixels(released, plain));
    EXPECT_FALSE(SamePixels(dragged, plain)); // the quick frame is another drawing
    // When this variable names a folder, both pictures are saved there for a look by eye. The PNG
    // handler is added only if none is registered, and wxWidgets then owns it.
    if (const char* dir = std::getenv("FSCV_PLOT_PNG_DIR")) {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        dragged.SaveFile(wxString(dir) + "/plotter_dragged.png", wxBITMAP_TYPE_PNG);
        released.SaveFile(wxString(dir) + "/plotter_released.png", wxBITMAP_TYPE_PNG);
    }

    // A lost capture ends the drag the same way.
    SendMouse(plotter, wxEVT_LEFT_DOWN, 300, 200);
    SendMouse(plotter, wxEVT_MOTION, 310, 200);
    ASSERT_TRUE(plotter->IsDragging());
    // A window that loses the capture no longer has it when the event comes, so it is given up
    // first and the event is then sent by hand.
    plotter->ReleaseMouse();
    wxMouseCaptureLostEvent lost(plotter->GetId());
    lost.SetEventObject(plotter);
    plotter->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(plotter->IsDragging());

    // Controller, lines and boxes are locals, so the window drops its pointers to them before it
    // is destroyed.
    plotter->eventTarget = nullptr;
    for (auto& line : lines)
        plotter->RemoveObject(line.get());
    plotter->RemoveObject(&controller);
    plotter->RemoveObject(&box);
    plotter->RemoveObject(&grid);
    frame->Destroy();
    PumpEvents();
}

// A ring of thousands of sweeps strokes too many segments for the device
// context: such a picture is set pixel by pixel as the drag frames are, the
// same pixels; a picture of a few lines is still stroked.
TEST(PlotterWindowLargePicture, ManySweepsAreSetPixelByPixelAsWhileDragging)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "large picture");
    auto* plotter = new PlotterWindow(frame);
    plotter->SetBackgroundColour(*wxWHITE);
    frame->SetClientSize(400, 300);
    ASSERT_TRUE(ShowAndWait(frame));
    ASSERT_TRUE(PumpUntil([&] { return plotter->GetViewport().pixWidth == 400; }));
    ASSERT_TRUE(MovePointerOffWindow(frame));
    plotter->SetViewport(ViewOf(0.0, 1.0, -1.5, 1.5, plotter->GetViewport()));
    FilledBox box(0.8, -1.45, 0.95, -1.25, *wxGREEN); // below every line
    MouseZoomController controller(PlotZoomTool::Pan);
    plotter->AddObject(&box);
    plotter->AddObject(&controller);
    constexpr int kLines = 260, kPoints = 1000;
    // Ties the test to the limit: should it be raised to 260000 or more, this stops compiling
    // instead of quietly testing a small picture.
    static_assert(uint64_t(kLines) * kPoints > PlotterWindow::kLargePictureSegments);
    std::vector<std::unique_ptr<CountingLine>> lines;
    // A fixed seed repeats the same noise in every run. The noise stays within 0.1, so no line
    // falls below about -1.1, clear of the box, whose top is at -1.25.
    std::srand(7);
    ComplexArray x;
    for (int i = 0; i < kPoints; ++i)
        x.AppendReal(i / double(kPoints));
    for (int k = 0; k < kLines; ++k) {
        ComplexArray y;
        for (int i = 0; i < kPoints; ++i)
            y.AppendReal(std::sin(i * 0.01 + k * 0.02) + (std::rand() % 100 - 50) * 0.002);
        auto line = std::make_unique<CountingLine>();
        line->SetPen(wxPen(wxColour(k % 200, 40, 200 - k % 200), 1));
        line->SetData(x, y);
        plotter->AddObject(line.get());
        lines.push_back(std::move(line));
    }
    plotter->eventTarget = &controller;
    const auto paint = [&] {
        // Throws away the kept picture each time, so the drawing path in force at that moment has
        // to produce the whole image.
        plotter->InvalidateAll();
        return fscv::test::GrabWindow(plotter);
    };
    // Counts lines stroked at least once since they were made. The counts are never reset, so 0
    // after the first paint means that no line went through the device context.
    const auto strokedLines = [&] {
        int stroked = 0;
        for (const auto& line : lines)
            stroked += line->dcDraws > 0;
        return stroked;
    };

    EXPECT_TRUE(plotter->IsLargePicture());
    const wxImage large = paint();
    EXPECT_EQ(strokedLines(), 0);
    // Press and release on one pixel switch the drag on without moving the view, so both pictures
    // show the same range and can be compared pixel by pixel.
    SendMouse(plotter, wxEVT_LEFT_DOWN, 200, 150);
    ASSERT_TRUE(plotter->IsDragging());
    const wxImage dragged = paint();
    SendMouse(plotter, wxEVT_LEFT_UP, 200, 150);
    EXPECT_TRUE(SamePixels(large, dragged))
        << fscv::test::DifferingPixels(large, dragged, 0) << " pixels differ";
    // The box is no line and still goes through the device context, so it must appear in the large
    // picture too.
    const int bx = plotter->GetViewport().XToPixel(0.9),
              by = plotter->GetViewport().YToPixel(-1.35);
    EXPECT_EQ(wxColour(large.GetRed(bx, by), large.GetGreen(bx, by), large.GetBlue(bx, by)),
              *wxGREEN);

    // Hidden lines no longer count.
    for (size_t k = 10; k < lines.size(); ++k)
        lines[k]->Disable();
    // Ten enabled lines leave about 10000 segments, so the answer has to follow the lines now
    // shown and not those listed.
    EXPECT_FALSE(plotter->IsLargePicture());
    paint();
    // The ten lines left are stroked, and the 250 disabled ones still have a count of 0.
    EXPECT_EQ(strokedLines(), 10);

    plotter->eventTarget = nullptr;
    for (auto& line : lines)
        plotter->RemoveObject(line.get());
    plotter->RemoveObject(&controller);
    plotter->RemoveObject(&box);
    frame->Destroy();
    PumpEvents();
}
