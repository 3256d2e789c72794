/*
 * Runs a complete DefaultPlotter inside a real frame and checks that menu commands, mouse
 * gestures, dialogs and sash drags lead to the right view, layout and pixels. The fixture builds
 * the frame, waits until the layout has reached its known size and tears it down afterwards; a
 * derived fixture adds named lines and a legend whose place is tested at many sizes. Window
 * changes arrive through events, so tests pump the event loop until a condition holds before they
 * measure. Lines and boxes belong to the tests while the plotter and legend keep pointers to them,
 * so they are taken out before they are destroyed. Text in the axis strips is checked by comparing
 * its pixels with the same text drawn alone.
 */
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/MouseZoomController.h"
#include "plotting/plot2d/PlotLegend.h"

#include "tests/plotting/plot2d/Plot2dTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "tests/support/X11UserDriver.h"
#include "widgets/awxButton.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

using namespace plot2d_test;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

// A plotter whose popup menu is counted instead of shown.
class RecordingPlotter : public DefaultPlotter
{
public:
    using DefaultPlotter::DefaultPlotter;
    int popups = 0;

protected:
    // A real popup menu waits for a choice in its own event loop and would hold up the test.
    void ShowPopupMenu(wxMenu*) override { ++popups; }
};

// Gives each test a fresh frame whose only content is the plotter, at 400 x 300 client pixels. The
// pixel positions in the tests below are worked out from that size.
class DefaultPlotterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "default plotter");
        plot = new RecordingPlotter(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(plot, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(400, 300);
        ASSERT_TRUE(ShowAndWait(frame));
        // A frame takes its size and lays out its children through events, so the tests wait for
        // the real size before they rely on it.
        ASSERT_TRUE(PumpUntil([&] { return plot->GetClientSize() == wxSize(400, 300); }));
    }
    void TearDown() override
    {
        // Destroy only schedules a top-level window for deletion; pumping events afterwards lets
        // it happen before the next test. The plotter goes with the frame as its child.
        frame->Destroy();
        PumpEvents();
    }
    void RightClick()
    {
        SendMouse(plot->plotter, wxEVT_RIGHT_DOWN, 50, 50);
        SendMouse(plot->plotter, wxEVT_RIGHT_UP, 50, 50);
    }
    wxFrame* frame = nullptr;
    RecordingPlotter* plot = nullptr;
};

void SetField(wxFloatSpinCtrl* field, const char* text)
{
    // ChangeValue sets the text without sending a text event, which SetValue would do.
    field->GetTextCtrl()->ChangeValue(text);
}

} // namespace

TEST_F(DefaultPlotterTest, StartsWithItsObjectsViewAndStrips)
{
    const auto& objects = plot->plotter->GetObjects();
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0], plot->legend);
    EXPECT_EQ(objects[1], plot->xLabel);
    EXPECT_EQ(objects[2], plot->yLabel);
    EXPECT_EQ(objects[3], &plot->GetGrid());
    EXPECT_EQ(objects[4], plot->controller);
    EXPECT_EQ(plot->plotter->eventTarget, plot);
    EXPECT_EQ(plot->plotter->yMargin, 0.2);
    const PlotViewport v = plot->GetViewport();
    EXPECT_EQ(v.left, -1);
    EXPECT_EQ(v.right, 1);
    EXPECT_EQ(v.bottom, -1);
    EXPECT_EQ(v.top, 1);
    EXPECT_EQ(plot->yLabel->GetSize().x, 65);
    EXPECT_EQ(plot->xLabel->GetSize().y, 35);
    // What the strips leave over: 400 - 65 = 335 columns and 300 - 35 = 265 rows.
    EXPECT_EQ(plot->plotter->GetSize(), wxSize(335, 265));
    EXPECT_FALSE(plot->legend->IsShown());
    EXPECT_EQ(plot->GetGrid().GetPen().GetStyle(), wxPENSTYLE_DOT);
    // Its one check button stays hidden, out of the layout.
    int checkButtons = 0;
    for (wxWindow* child : plot->GetChildren()) {
        // Children come as plain wxWindow pointers, so the cast both picks out the check buttons
        // and lets them be counted.
        if (dynamic_cast<awxCheckButton*>(child)) {
            ++checkButtons;
            EXPECT_FALSE(child->IsShown());
        }
    }
    EXPECT_EQ(checkButtons, 1);
}

TEST_F(DefaultPlotterTest, RightClickOpensTheMenuUnlessItIsSwitchedOff)
{
    RightClick();
    EXPECT_EQ(plot->popups, 1);
    // The menu belongs to a press and release together; the release alone must leave the count at
    // 1.
    SendMouse(plot->plotter, wxEVT_RIGHT_UP, 50, 50); // an up without a down
    EXPECT_EQ(plot->popups, 1);

    plot->menuEnabled = false;
    // With a zoom tool active, a right click that slipped past the disabled menu would change the
    // view, and the width of 2 below would no longer hold.
    plot->controller->SetTool(PlotZoomTool::ZoomIn);
    RightClick();
    EXPECT_EQ(plot->popups, 1);
    EXPECT_TRUE(plot->GetViewport().SameView(plot->plotter->GetViewport()));
    EXPECT_EQ(plot->GetViewport().width, 2); // the zoom tool saw nothing
}

TEST_F(DefaultPlotterTest, LeftGesturesReachTheZoomTools)
{
    plot->RunCommand(PlotZoomTool::ZoomOut);
    EXPECT_EQ(plot->controller->GetTool(), PlotZoomTool::ZoomOut);
    const PlotViewport v = plot->GetViewport();
    // The middle of the plot area: 335 / 2 = 167 and 265 / 2 = 132 in whole pixels.
    SendMouse(plot->plotter, wxEVT_LEFT_DOWN, v.pixWidth / 2, v.pixHeight / 2);
    SendMouse(plot->plotter, wxEVT_LEFT_UP, v.pixWidth / 2, v.pixHeight / 2);
    // One click with this tool doubles the width, from 2 to 4.
    EXPECT_NEAR(plot->GetViewport().width, 4, 1e-9);
}

TEST_F(DefaultPlotterTest, AutoScaleEntryAlsoEndsZooming)
{
    // The box spans x from 2 to 3 and y from 0 to 10, so each axis has its own range to scale to.
    FilledBox data(2, 0, 3, 10, *wxRED);
    plot->plotter->AddObject(&data);
    plot->RunCommand(PlotZoomTool::Box);
    plot->RunCommand(PlotZoomTool::AutoScaleX);
    // Scaling one axis leaves the chosen tool active; only the entry that scales both resets it to
    // None.
    EXPECT_EQ(plot->controller->GetTool(), PlotZoomTool::Box);
    EXPECT_EQ(plot->GetViewport().left, 2);
    plot->RunCommand(PlotZoomTool::AutoScaleY);
    EXPECT_EQ(plot->controller->GetTool(), PlotZoomTool::Box);
    // The data ends at 10, so scaling in y leaves 5 units free above it.
    EXPECT_DOUBLE_EQ(plot->GetViewport().top, 15);
    plot->RunCommand(PlotZoomTool::AutoScale);
    EXPECT_EQ(plot->controller->GetTool(), PlotZoomTool::None);
    // The plotter keeps the pointer it was given. The box lives on this test's stack and the
    // plotter lives until TearDown, so the box must be taken out first.
    plot->plotter->RemoveObject(&data);
}

TEST_F(DefaultPlotterTest, ExportPutsTheStripsBesideThePlotArea)
{
    // Each region gets a colour of its own, so a single pixel tells which one was drawn there.
    plot->xLabel->SetBackgroundColour(*wxBLUE);
    plot->yLabel->SetBackgroundColour(*wxGREEN);
    // Grid lines would otherwise cross the red area and could cover one of the checked pixels.
    plot->GetGrid().Disable();
    FilledBox data(-1, -1, 1, 1, *wxRED); // fills the whole plot area
    plot->plotter->AddObject(&data);
    const wxBitmap picture = plot->RenderBitmap();
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetWidth(), 400);
    EXPECT_EQ(picture.GetHeight(), 300);
    EXPECT_EQ(PixelAt(picture, 30, 150),
              *wxGREEN); // y strip: columns 0 .. 64 (its outline in the last)
    EXPECT_EQ(PixelAt(picture, 60, 150), *wxGREEN);
    EXPECT_EQ(PixelAt(picture, 66, 150), *wxRED);   // plot area from column 65
    EXPECT_EQ(PixelAt(picture, 398, 263), *wxRED);  // ... down to row 264
    EXPECT_EQ(PixelAt(picture, 200, 280), *wxBLUE); // x strip: rows 265 .. 299
    EXPECT_EQ(PixelAt(picture, 200, 292), *wxBLUE);
    EXPECT_TRUE(plot->GetViewport().SameView(plot->plotter->GetViewport()));
    // The export sets up the view for its own picture, so the window's pixel size has to be put
    // back afterwards.
    EXPECT_EQ(plot->GetViewport().pixWidth, 335); // restored after the export

    // Without both strips the plot fills the picture, and the corner goes.
    plot->RunCommand(DefaultPlotter::ID_TOGGLE_X_AXIS);
    // The corner panel fills the space where the two strips meet, so it goes as soon as one of
    // them is hidden.
    EXPECT_FALSE(plot->GetCornerPanel()->IsShown());
    plot->RunCommand(DefaultPlotter::ID_TOGGLE_Y_AXIS);
    EXPECT_FALSE(plot->xLabel->IsShown());
    EXPECT_FALSE(plot->yLabel->IsShown());
    const wxBitmap bare = plot->RenderBitmap();
    // Column 2 belonged to the y strip and row 297 to the x strip; both now show the data.
    EXPECT_EQ(PixelAt(bare, 2, 150), *wxRED);
    EXPECT_EQ(PixelAt(bare, 200, 297), *wxRED);
    plot->RunCommand(DefaultPlotter::ID_TOGGLE_Y_AXIS);
    // One strip is back but the other is still hidden, and the corner needs both.
    EXPECT_FALSE(plot->GetCornerPanel()->IsShown());
    plot->RunCommand(DefaultPlotter::ID_TOGGLE_X_AXIS);
    EXPECT_TRUE(plot->GetCornerPanel()->IsShown());
    plot->plotter->RemoveObject(&data);
}

TEST_F(DefaultPlotterTest, TinyExportKeepsAPlotAreaOfOnePixel)
{
    // The picture is smaller than the strips alone: 40 - 65 = -25 columns and 20 - 35 = -15 rows
    // would be left for the plot. Render has to get through this and still restore the window's
    // view.
    wxBitmap small(40, 20);
    wxMemoryDC dc(small);
    plot->Render(dc, 40, 20);
    EXPECT_EQ(plot->GetViewport().pixWidth, 335);
}

TEST_F(DefaultPlotterTest, SavedJpegHasTheWindowsSize)
{
    fscv::test::TempDir dir;
    ASSERT_TRUE(plot->SaveJpeg(dir.File("plot.jpg")));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(dir.File("plot.jpg"), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(image.GetSize(), wxSize(400, 300));

    // A picture that cannot be written whole (a full disk) leaves the previous one.
    const std::string previous = fscv::test::ReadFileBytes(dir.File("plot.jpg"));
    {
        // Half of the earlier file's size, so that writing the same plot again breaks off partway.
        fscv::test::FileSizeLimit full(previous.size() / 2);
        wxString refusal;
        wxTEST_DIALOG(EXPECT_FALSE(plot->SaveJpeg(dir.File("plot.jpg"))), ExpectMessage(&refusal));
        EXPECT_EQ(refusal, "Unable to save as " + dir.File("plot.jpg"));
    }
    EXPECT_EQ(fscv::test::ReadFileBytes(dir.File("plot.jpg")), previous);
    // The folder holds the old picture alone, so nothing half-written stays behind.
    EXPECT_EQ(fscv::test::FolderNames(dir.Path()), std::vector<std::string>{"plot.jpg"});

    wxString message;
    wxTEST_DIALOG(EXPECT_FALSE(plot->SaveJpeg(dir.File("no/plot.jpg"))), ExpectMessage(&message));
    EXPECT_EQ(message, "Unable to save as " + dir.File("no/plot.jpg"));
    // Cancelling the file selector saves nothing.
    wxTEST_DIALOG(plot->RunCommand(DefaultPlotter::ID_SAVE_JPG),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL));
}

TEST_F(DefaultPlotterTest, LegendDocksOnTheChosenSideAndComesBackAfterAnUnsplit)
{
    wxSplitterWindow* splitter = plot->GetSplitter();
    plot->RunCommand(DefaultPlotter::ID_LEGEND_LEFT);
    // The commands below depend on the split made here: each later side moves a legend that is
    // already docked.
    ASSERT_TRUE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(splitter->GetWindow1(), plot->legend);
    EXPECT_TRUE(plot->legend->IsShown());

    plot->RunCommand(DefaultPlotter::ID_LEGEND_RIGHT); // moved, not doubled
    EXPECT_EQ(splitter->GetWindow1(), plot->GetPlotPanel());
    EXPECT_EQ(splitter->GetWindow2(), plot->legend);
    plot->RunCommand(DefaultPlotter::ID_LEGEND_BOTTOM);
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(splitter->GetWindow2(), plot->legend);
    plot->RunCommand(DefaultPlotter::ID_LEGEND_TOP);
    EXPECT_EQ(splitter->GetWindow1(), plot->legend);

    // The user drags the sash to the edge: the legend comes back on its side.
    splitter->Unsplit(plot->legend);
    // Unsplit called from code sends no event, so the one that a user's drag would cause is built
    // and delivered by hand.
    wxSplitterEvent unsplit(wxEVT_SPLITTER_UNSPLIT, splitter);
    unsplit.SetEventObject(splitter);
    splitter->GetEventHandler()->ProcessEvent(unsplit);
    // The split may come back only once events have run, so the test waits for it. The last side
    // chosen was the top, which makes the legend the first window again.
    ASSERT_TRUE(PumpUntil([&] { return splitter->IsSplit(); }));
    EXPECT_EQ(splitter->GetWindow1(), plot->legend);

    plot->RunCommand(DefaultPlotter::ID_LEGEND_HIDE);
    EXPECT_FALSE(splitter->IsSplit());
    EXPECT_FALSE(plot->IsLegendShown());
    // The same event after Hide must have no effect. Pumping events gives a delayed split its
    // chance to show up before the check.
    splitter->GetEventHandler()->ProcessEvent(unsplit);
    PumpEvents();
    EXPECT_FALSE(splitter->IsSplit());
}

TEST_F(DefaultPlotterTest, GridEntryTogglesTheGrid)
{
    plot->RunCommand(DefaultPlotter::ID_TOGGLE_GRID);
    EXPECT_FALSE(plot->GetGrid().IsEnabled());
    plot->RunCommand(DefaultPlotter::ID_TOGGLE_GRID);
    EXPECT_TRUE(plot->GetGrid().IsEnabled());
}

TEST_F(DefaultPlotterTest, ViewportDialogSetsTheEdgesAndPinsThem)
{
    wxTEST_DIALOG(plot->RunCommand(DefaultPlotter::ID_VIEWPORT),
                  ActOnModal<ViewportDialog>([](ViewportDialog* dialog) {
                      // This runs while the dialog is open: it fills the four fields as a user
                      // would and then ends the dialog with OK.
                      SetField(dialog->panel->GetTopField(), "2");
                      SetField(dialog->panel->GetBottomField(), "-2");
                      SetField(dialog->panel->GetLeftField(), "0");
                      SetField(dialog->panel->GetRightField(), "10");
                      return wxID_OK;
                  }));
    const PlotViewport v = plot->GetViewport();
    // Height is top minus bottom, 2 - (-2) = 4, and width is right minus left, 10 - 0 = 10.
    EXPECT_EQ(v.height, 4);
    EXPECT_EQ(v.width, 10);
    EXPECT_EQ(v.bottom, -2);
    EXPECT_TRUE(v.keepBottom);
    EXPECT_TRUE(v.keepRight);
}

TEST_F(DefaultPlotterTest, ViewportDialogCancelAndUneditedOkChangeNothing)
{
    PlotViewport precise = plot->GetViewport();
    // Five decimals, two more than the dialog shows, so a value that went through the field's text
    // can be told from the exact one.
    precise.SetTop(1.23456);
    plot->SetViewport(precise);

    wxTEST_DIALOG(plot->RunCommand(DefaultPlotter::ID_VIEWPORT),
                  ActOnModal<ViewportDialog>([](ViewportDialog* dialog) {
                      EXPECT_EQ(dialog->panel->GetTopField()->GetTextCtrl()->GetValue(), "1.235");
                      // Typed and then cancelled: the 7 may reach neither the view nor the field,
                      // which shows 1.235 again afterwards.
                      SetField(dialog->panel->GetTopField(), "7");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(plot->GetViewport().top, 1.23456);
    EXPECT_EQ(plot->GetViewportDialog()->panel->GetTopField()->GetTextCtrl()->GetValue(), "1.235");

    // OK without an edit keeps the exact edges (not their three-decimal text).
    wxTEST_DIALOG(plot->RunCommand(DefaultPlotter::ID_VIEWPORT),
                  ActOnModal<ViewportDialog>([](ViewportDialog*) { return wxID_OK; }));
    // Reading the fields back would give 1.235 here, so an OK without an edit has to leave the
    // stored edges alone.
    EXPECT_DOUBLE_EQ(plot->GetViewport().top, 1.23456);
    EXPECT_DOUBLE_EQ(plot->GetViewport().bottom, precise.bottom);
}

TEST_F(DefaultPlotterTest, ViewportDialogRefusesEdgesWithoutExtent)
{
    const PlotViewport before = plot->GetViewport();
    wxString message;
    wxTEST_DIALOG(plot->RunCommand(DefaultPlotter::ID_VIEWPORT),
                  ActOnModal<ViewportDialog>([](ViewportDialog* dialog) {
                      // Equal top and bottom make a height of 0, which leaves nothing to map to
                      // pixels. The dialog ends with OK all the same, so the refusal comes after
                      // it as a message.
                      SetField(dialog->panel->GetTopField(), "3");
                      SetField(dialog->panel->GetBottomField(), "3");
                      return wxID_OK;
                  }),
                  ExpectMessage(&message));
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(plot->GetViewport().SameView(before));

    // A bottom above the top is taken: the plot turns upside down.
    wxTEST_DIALOG(plot->RunCommand(DefaultPlotter::ID_VIEWPORT),
                  ActOnModal<ViewportDialog>([](ViewportDialog* dialog) {
                      SetField(dialog->panel->GetTopField(), "-1");
                      SetField(dialog->panel->GetBottomField(), "1");
                      return wxID_OK;
                  }));
    // Top minus bottom is -1 - 1 = -2. A negative height is a valid view; only a zero one is
    // refused.
    EXPECT_EQ(plot->GetViewport().height, -2);
}

TEST_F(DefaultPlotterTest, LegendIsWideEnoughForItsLongestName)
{
    ComplexPlottableLine first, second, third;
    plot->plotter->AddObject(&first);
    plot->AddLegendEntry(&first, "FSCV 0");
    plot->RunCommand(DefaultPlotter::ID_LEGEND_LEFT);
    // Added while the legend is already docked, so the legend has to grow for a name it did not
    // know when it was shown.
    plot->plotter->AddObject(&second);
    plot->AddLegendEntry(&second, "Background subtracted");
    PumpEvents();
    int w = 0, h = 0;
    // The name is measured in the legend's normal font, which gives the text width; the 20 added
    // below is the room beside the text.
    plot->legend->GetTextExtent("Background subtracted", &w, &h, nullptr, nullptr, wxNORMAL_FONT);
    EXPECT_GE(plot->legend->GetWantedWidth(plot->legend->GetSize().y), 20 + w);
    // The new width reaches the window through a later layout, so it is waited for and, on
    // failure, printed.
    EXPECT_TRUE(PumpUntil([&] { return plot->legend->GetClientSize().x >= 20 + w; }))
        << plot->legend->GetClientSize().x;
    // On the right too, and after the names were all given.
    plot->RunCommand(DefaultPlotter::ID_LEGEND_RIGHT);
    EXPECT_TRUE(PumpUntil([&] { return plot->legend->GetClientSize().x >= 20 + w; }))
        << plot->legend->GetClientSize().x;
    SaveWindowPng(frame, "plotter-legend");
    plot->legend->RemoveItem(&first);
    plot->legend->RemoveItem(&second);
    plot->plotter->RemoveObject(&first);
    plot->plotter->RemoveObject(&second);
}

namespace {

// Samples the sine at n evenly spaced points with both ends included. The divisor is n - 1, so n
// must be at least 2.
ComplexArray Sine(uint32_t n, double from, double to, double amplitude)
{
    ComplexArray a;
    for (uint32_t i = 0; i < n; ++i) {
        const double x = from + (to - from) * i / (n - 1);
        a.AppendReal(amplitude * std::sin(x));
    }
    return a;
}

// Evenly spaced values from one end to the other, both included: Line(200, 0, 1) has steps of
// 1/199. As above, n must be at least 2.
ComplexArray Line(uint32_t n, double from, double to)
{
    ComplexArray a;
    for (uint32_t i = 0; i < n; ++i)
        a.AppendReal(from + (to - from) * i / (n - 1));
    return a;
}

void SaveBitmapPng(const wxBitmap& bitmap, const char* name)
{
    // Pictures are written only when this variable names a folder, so an ordinary run leaves no
    // files.
    const char* dir = std::getenv("FSCV_PLOT_PNG_DIR");
    if (dir == nullptr)
        return;
    ::mkdir(dir, 0755);
    // wxWidgets can write PNG only once a handler for it is registered. The check avoids adding a
    // second one, and wxImage owns the handler from then on.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    bitmap.ConvertToImage().SaveFile(wxString(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// Pixels of the rectangle that differ clearly from the strip's background.
std::vector<bool> InkIn(const wxImage& image, const wxRect& area, const wxColour& background)
{
    // One flag per pixel, row by row. Two results can be compared only if their areas have the
    // same width and height.
    std::vector<bool> ink;
    // GetBottom and GetRight give the last row and column inside the rectangle, hence the + 1 with
    // a less-than test.
    for (int y = area.y; y < area.GetBottom() + 1; ++y)
        for (int x = area.x; x < area.GetRight() + 1; ++x) {
            const int d = std::abs(image.GetRed(x, y) - background.Red())
                        + std::abs(image.GetGreen(x, y) - background.Green())
                        + std::abs(image.GetBlue(x, y) - background.Blue());
            // The three channel differences are added up. Against a background of 240, black text
            // gives 720 and counts; a pale edge pixel of 200 gives 3 * 40 = 120 and does not.
            ink.push_back(d > 150);
        }
    return ink;
}

// The same area with nothing but one text drawn in the axis font.
std::vector<bool> InkOfText(const wxString& text, int textX, int textY, const wxRect& area)
{
    // As large as the exported picture, so the same area can be read at the same coordinates in
    // both.
    wxBitmap bitmap(400, 300);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, textX, textY);
    // The bitmap is released from the context first, so that its finished contents can be
    // converted to an image.
    dc.SelectObject(wxNullBitmap);
    return InkIn(bitmap.ConvertToImage(), area, *wxWHITE);
}

// Text can be measured only in a context with a bitmap selected, and the size of that bitmap does
// not matter. The font is the one used for the reference text, so positions worked out from it
// match.
int TextHeight(const wxString& text)
{
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    return dc.GetTextExtent(text).y;
}

int TextWidth(const wxString& text)
{
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    return dc.GetTextExtent(text).x;
}

} // namespace

// The saved picture: strips without a frame, no grid line on the area's
// edges (it would cross the strips' labels), each end label once and alone.
TEST_F(DefaultPlotterTest, SavedPlotHasCleanStripsAndSingleEndLabels)
{
    // A light grey that differs from the white behind the reference text. Each picture is
    // therefore compared with its own background, and only the ink has to agree.
    const wxColour strip(240, 240, 240);
    plot->xLabel->SetBackgroundColour(strip);
    plot->yLabel->SetBackgroundColour(strip);
    PlotViewport v = plot->GetViewport();
    v.SetLeft(0);
    v.SetWidth(1);
    plot->plotter->SetViewport(v);
    ComplexPlottableLine wave, ramp;
    // Both curves stay within the view's y range of -1 to 1, with the wave reaching 0.8 at most,
    // so only x is set by hand.
    wave.SetData(Line(200, 0, 1), Sine(200, -3, 3, 0.8));
    ramp.SetData(Line(200, 0, 1), Line(200, -0.5, 0.5));
    plot->plotter->AddObject(&wave);
    plot->plotter->AddObject(&ramp);
    PumpEvents();
    plot->Refresh();
    PumpEvents();
    SaveWindowPng(frame, "plotter-window");
    const wxBitmap picture = plot->RenderBitmap();
    SaveBitmapPng(picture, "plotter-saved");
    const wxImage image = picture.ConvertToImage();
    const int stripTop = 300 - PlotAxisLabel::kStripHeight; // 265, the x strip's first row
    const int areaLeft = PlotAxisLabel::kStripWidth;        // 65

    // No frame: the strips' outer rows and columns are plain background.
    int framed = 0;
    // Counts pixels that are not plain background along the outermost row, then along the
    // outermost column. The ends are left out, where the strips meet other parts.
    for (int x = areaLeft + 2; x < 398; ++x)
        framed += image.GetRed(x, 299) != strip.Red();
    for (int y = 2; y < stripTop - 2; ++y)
        framed += image.GetRed(0, y) != strip.Red();
    EXPECT_EQ(framed, 0);

    // The lower y label ("-1.000") drawn once, with no tick label over it.
    const int h = TextHeight("-1.000");
    // The label sits 3 pixels above the strip's lower end. With a text height of 13 it would start
    // at 265 - 13 - 3 = 249.
    const int lowerStart = stripTop - h - 3;
    // Reaches one text height above the label, so a tick label drawn just over it, or partly on
    // it, shows up as extra ink.
    const wxRect lowerArea(0, lowerStart - h, 48, 2 * h);
    // The y labels are aligned to the right: the text ends at the gap before the tick marks, so
    // its start depends on its width.
    const int lowerLeft =
        PlotAxisLabel::kSideMarkStart - PlotAxisLabel::kMarkGap - TextWidth("-1.000");
    // The flags must match pixel for pixel: a label drawn twice with a shift, or a second label
    // under it, would add ink.
    EXPECT_EQ(InkIn(image, lowerArea, strip),
              InkOfText("-1.000", lowerLeft, lowerStart, lowerArea));

    // The upper x label ("1.000") alone at the right end, no "0.800" under it;
    // the rows below the tick marks hold nothing but its text.
    const int upperStart = 400 - TextWidth("1.000") - 3;
    // Starts 12 pixels left of the label and runs to the picture's edge, which takes in the place
    // where a neighbouring tick label would reach. The top 6 rows are skipped because the tick
    // marks are there.
    const wxRect upperArea(upperStart - 12, stripTop + 6, 400 - (upperStart - 12), h - 6);
    const int labelRow = stripTop + PlotAxisLabel::kLabelTop;
    EXPECT_EQ(InkIn(image, upperArea, strip), InkOfText("1.000", upperStart, labelRow, upperArea));
    // The lower x label ("0.000") likewise at the left end of the x strip.
    const wxRect leftArea(areaLeft + 2, stripTop + 6, 60, h - 6);
    EXPECT_EQ(InkIn(image, leftArea, strip), InkOfText("0.000", areaLeft + 3, labelRow, leftArea));

    plot->plotter->RemoveObject(&wave);
    plot->plotter->RemoveObject(&ramp);
}

// A small plotter with a wide legend: the x strip is narrow, and no tick label
// lies under a bound field (only the end label the field repeats does).
TEST_F(DefaultPlotterTest, TickLabelsStayClearOfTheBoundFields)
{
    ComplexPlottableLine wave;
    wave.SetData(Line(200, 0, 1), Sine(200, -3, 3, 0.8));
    plot->plotter->AddObject(&wave);
    plot->AddLegendEntry(&wave, "Background subtracted");
    plot->RunCommand(DefaultPlotter::ID_LEGEND_RIGHT);
    const wxColour strip(240, 240, 240);
    plot->xLabel->SetBackgroundColour(strip);
    // Two ranges, because the length of the labels changes with the numbers: a range up to 1300
    // needs wider text than one up to 1.
    for (const double width : {1.0, 1300.0}) {
        PlotViewport v = plot->GetViewport();
        v.SetLeft(0);
        v.SetWidth(width);
        plot->plotter->SetViewport(v);
        // The new view and the legend's layout are handled first, then the strip is painted
        // afresh, so that the field texts and the pixels belong to the same view.
        PumpEvents();
        plot->Refresh();
        PumpEvents();
        SaveWindowPng(frame, width == 1.0 ? "plotter-fields-1" : "plotter-fields-1300");
        const wxSize size = plot->xLabel->GetClientSize();
        // The reference text is drawn on a bitmap 400 wide, so a wider strip would be read beyond
        // its edge.
        ASSERT_LE(size.x, 400);
        wxBitmap bitmap(size.x, size.y);
        {
            // The block ends the context and frees the bitmap before it is converted.
            wxMemoryDC dc(bitmap);
            plot->xLabel->Render(dc, 0, 0);
        }
        const wxImage image = bitmap.ConvertToImage();
        SaveBitmapPng(bitmap, width == 1.0 ? "plotter-strip-1" : "plotter-strip-1300");
        const PlotViewport shown = plot->plotter->GetViewport();
        const wxString lowerText = plot->xLabel->GetLowerField()->GetValue();
        const wxString upperText = plot->xLabel->GetUpperField()->GetValue();
        // The upper label is placed from the view's right pixel edge, since the strip here is
        // narrower than in the 400 pixel picture.
        const int upperStart = shown.pixRight - TextWidth(upperText) - 3;
        for (wxTextCtrl* field : {plot->xLabel->GetLowerField(), plot->xLabel->GetUpperField()}) {
            // Below the tick marks (3 pixels wide, rows 0 to 5), within the strip.
            wxRect area = field->GetRect().Intersect(wxRect(size));
            // Cuts the rows above 8 from the area. A field at y = 3 loses 8 - 3 = 5 rows of height
            // and then starts at 8; the height goes first because it needs the old y.
            area.height -= std::max(0, 8 - area.y);
            area.y = std::max(area.y, 8);
            ASSERT_FALSE(area.IsEmpty());
            // Only the end labels show there (on a narrow strip a field may
            // reach the other end's label too).
            const int row = PlotAxisLabel::kLabelTop;
            // The expected ink is that of both end labels together: a pixel counts if either text
            // covers it. Ink from a tick label would then be the difference.
            std::vector<bool> expected = InkOfText(lowerText, shown.pixLeft + 3, row, area);
            const std::vector<bool> upperInk = InkOfText(upperText, upperStart, row, area);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = expected[i] || upperInk[i];
            EXPECT_EQ(InkIn(image, area, strip), expected)
                << "width " << width << ", field at " << area.x << "," << area.y << " "
                << area.width << "x" << area.height << " showing " << field->GetValue();
        }
    }
    plot->legend->RemoveItem(&wave);
    plot->plotter->RemoveObject(&wave);
}

TEST_F(DefaultPlotterTest, FiftyLinesPanByTheDraggedPixels)
{
    // A window of its own, sized before it is shown.
    frame->Destroy();
    // The fixture's own pointers are set anew, so TearDown destroys this frame and the mouse
    // helpers act on this plotter.
    frame = new wxFrame(nullptr, wxID_ANY, "fifty lines");
    plot = new RecordingPlotter(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(plot, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(640, 400);
    ASSERT_TRUE(ShowAndWait(frame));
    ASSERT_TRUE(PumpUntil([&] { return plot->GetClientSize() == wxSize(640, 400); }));
    // The plotter and legend keep the addresses of the lines. Holding each line through a
    // unique_ptr keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<ComplexPlottableLine>> lines;
    const ComplexArray potential = Line(1000, -0.4, 1.1);
    for (int k = 0; k < 50; ++k) {
        // Amplitudes rise from 0.2 to 0.2 + 0.02 * 49 = 1.18, so the curves spread out and do not
        // lie on one another.
        ComplexArray current = Sine(1000, -3, 3, 0.2 + 0.02 * k);
        // A small ripple, different for each line, makes the curves uneven between neighbouring
        // points.
        for (uint32_t i = 0; i < current.GetCount(); ++i)
            current[i].re += 0.01 * std::sin(37.0 * i * (k + 1));
        auto line = std::make_unique<ComplexPlottableLine>();
        line->SetData(potential, current);
        line->SetPen(wxPen(wxColour(255 - 5 * k, 0, 5 * k), 1));
        plot->plotter->AddObject(line.get());
        plot->AddLegendEntry(line.get(), wxString::Format("FSCV %d", k));
        lines.push_back(std::move(line));
    }
    plot->RunCommand(DefaultPlotter::ID_LEGEND_RIGHT);
    plot->plotter->AutoScale();
    frame->Refresh();
    // The view and the picture must be up to date before the drag, or the starting view read below
    // would not be the one shown.
    ASSERT_TRUE(PumpUntil([&] { return !plot->plotter->IsInvalidated(); }));
    PumpEvents();
    SaveWindowPng(frame, "plotter-fifty");
    const wxBitmap& names = plot->legend->GetBackBuffer();
    SaveBitmapPng(names.GetSubBitmap(wxRect(0, 0, names.GetWidth(), names.GetHeight())),
                  "plotter-fifty-legend");

    plot->controller->SetTool(PlotZoomTool::Pan);
    const PlotViewport before = plot->GetViewport();
    SendMouse(plot->plotter, wxEVT_LEFT_DOWN, 300, 200);
    SendMouse(plot->plotter, wxEVT_MOTION, 260, 170);
    SendMouse(plot->plotter, wxEVT_MOTION, 240, 150);
    SendMouse(plot->plotter, wxEVT_LEFT_UP, 240, 150);
    PumpEvents();
    const PlotViewport after = plot->GetViewport();
    // The data under the mouse stays under it: 60 columns and 50 rows moved.
    EXPECT_NEAR((after.left - before.left) / before.xPerPixel, 60, 1e-6);
    // Dragging up from row 200 to 150 lowers the top edge. The result is still +50 because
    // yPerPixel is negative here: rows count downwards while y grows upwards.
    EXPECT_NEAR((after.top - before.top) / before.yPerPixel, 50, 1e-6);
    // Compared exactly, as a pan may only move the view; an edge recomputed with rounding would
    // show here.
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    SaveBitmapPng(plot->RenderBitmap(), "plotter-fifty-panned");
    for (auto& line : lines) {
        plot->legend->RemoveItem(line.get());
        plot->plotter->RemoveObject(line.get());
    }
}

TEST_F(DefaultPlotterTest, AFullRingOfSweepsPaintsWithItsLegend)
{
    // The main window keeps up to 5,000 sweeps, each a line with a legend entry.
    const int sweeps = 5000;
    std::vector<std::unique_ptr<ComplexPlottableLine>> lines;
    // Only 20 points a line, which keeps the data small and puts the weight on the number of lines
    // and legend rows.
    const ComplexArray potential = Line(20, -0.4, 1.1);
    for (int k = 0; k < sweeps; ++k) {
        auto line = std::make_unique<ComplexPlottableLine>();
        line->SetData(potential, Sine(20, -3, 3, 0.2 + 0.0001 * k));
        // Only the last line is green, so finding that colour in the legend proves that its very
        // last row was painted.
        line->SetPen(wxPen(k + 1 < sweeps ? *wxBLUE : *wxGREEN, 1));
        plot->plotter->AddObject(line.get());
        plot->AddLegendEntry(line.get(), wxString::Format("FSCV %d", k));
        lines.push_back(std::move(line));
    }
    plot->RunCommand(DefaultPlotter::ID_LEGEND_RIGHT);
    plot->plotter->AutoScale();
    frame->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return !plot->plotter->IsInvalidated(); }));

    PlotLegend* legend = plot->legend;
    // Asks for a position past the end, which the window limits to the last one it can show.
    legend->Scroll(0, legend->GetVirtualSize().y / PlotLegend::kRowHeight);
    // The last row's top in window pixels: 3 pixels of border and 4999 rows above it, less the
    // part scrolled away. It must lie inside the visible area, or the pixel read below would be
    // some other row's.
    const int lastTop = 3 + PlotLegend::kRowHeight * (sweeps - 1) - legend->GetScrollOrigin().y;
    ASSERT_GE(lastTop, 0);
    EXPECT_LE(lastTop + PlotLegend::kRowHeight, legend->GetClientSize().y); // whole
    EXPECT_TRUE(PumpUntil([&] {
        // Each try paints again, so a picture made before the scroll position settled is replaced
        // and not read over and over.
        legend->Refresh();
        legend->Update();
        // The swatch's edge has the line's colour. Read through a copy: a
        // memory DC's bitmap keeps its first image.
        const wxBitmap swatch = legend->GetBackBuffer().GetSubBitmap(wxRect(3, lastTop + 5, 1, 1));
        return PixelAt(swatch, 0, 0) == *wxGREEN;
    }));
    SaveWindowPng(frame, "plotter-full-ring");
    // The legend entry goes first and the plotter's pointer next; only afterwards may the vector
    // destroy the lines.
    for (auto& line : lines) {
        plot->legend->RemoveItem(line.get());
        plot->plotter->RemoveObject(line.get());
    }
}

namespace {

using fscv::test::X11UserDriver;

// A green that none of the other lines use, so that a captured pixel identifies the first swatch.
const wxColour kSwatchGreen(0, 200, 0);

// A plotter with a few named lines, the first green, in a frame of a chosen size.
class PlotterLegendRoom : public DefaultPlotterTest
{
protected:
    void SetUp() override
    {
        // The frame and plotter must exist before lines can be added to them, so the base set-up
        // runs first.
        DefaultPlotterTest::SetUp();
        for (int i = 0; i < 5; ++i) {
            lines.push_back(std::make_unique<ComplexPlottableLine>());
            const wxColour colour = i == 0 ? kSwatchGreen : *wxRED;
            lines.back()->SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
            lines.back()->SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            plot->plotter->AddObject(lines.back().get());
            // The first line carries the longest name and so decides how wide the legend wants to
            // be.
            plot->AddLegendEntry(lines.back().get(), i == 0 ? wxString("Background subtracted")
                                                            : wxString::Format("FSCV %d", i));
        }
    }
    void TearDown() override
    {
        // The lines are taken out while the plotter still exists; the base TearDown destroys it
        // afterwards.
        for (auto& line : lines) {
            plot->legend->RemoveItem(line.get());
            plot->plotter->RemoveObject(line.get());
        }
        DefaultPlotterTest::TearDown();
    }
    // The frame gets that client size and the legend settles on its place.
    void Resize(const wxSize& size)
    {
        frame->SetClientSize(size);
        // The size has to arrive before settling starts, or the old layout could pass for a
        // settled one.
        ASSERT_TRUE(PumpUntil([&] { return plot->GetClientSize() == size; })) << size.x;
        Settle();
    }
    void Settle() { ASSERT_TRUE(fscv::test::PumpUntilSettled(plot)) << "the legend kept moving"; }
    // The extent that the sash controls: the width when docked left or right, the height when
    // docked at the top or bottom.
    int LegendExtent(bool vertical) const
    {
        return vertical ? plot->legend->GetSize().x : plot->legend->GetSize().y;
    }
    std::vector<std::unique_ptr<ComplexPlottableLine>> lines;
};

// One docking side and window size with its expected outcome. For the top and bottom, namesWhole
// stands for the wanted number of rows and not for the names' width.
struct RoomCase
{
    int side;
    wxSize client;
    bool namesWhole;
    const char* what;
};

// Reads from an image that is already captured, so one grab of the window is enough for a pixel.
wxColour PixelOf(const wxImage& image, wxPoint at)
{
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y),
                    image.GetBlue(at.x, at.y));
}

} // namespace

// On every side the legend shows its names (or its first rows) whole when the
// plot keeps its least data area beside it; short of room it gives way, down to
// its swatches, which still show and still toggle their lines.
TEST_F(PlotterLegendRoom, TheLegendGivesWayToThePlotDownToItsSwatches)
{
    // The cases go from ample room to very little on each pair of sides. All run on the same
    // plotter, so each also tests the move from the place before.
    const RoomCase cases[] = {
        {wxLEFT, wxSize(400, 300), true, "left, room for both"},
        {wxRIGHT, wxSize(400, 300), true, "right, room for both"},
        {wxLEFT, wxSize(240, 300), false, "left, names cut"},
        {wxRIGHT, wxSize(190, 300), false, "right, only the swatches"},
        {wxTOP, wxSize(400, 300), true, "top, four rows"},
        {wxBOTTOM, wxSize(400, 300), true, "bottom, four rows"},
        {wxTOP, wxSize(400, 150), false, "top, rows cut"},
        {wxBOTTOM, wxSize(400, 140), false, "bottom, one row"},
    };
    int shot = 0;
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        plot->ShowLegend(true, c.side);
        Resize(c.client);
        PlotLegend* legend = plot->legend;
        const bool vertical = c.side == wxLEFT || c.side == wxRIGHT;
        const wxSize canvas = plot->plotter->GetSize();
        if (c.namesWhole) {
            if (vertical) {
                // The visible width covers the whole content, so no name has to be scrolled
                // sideways.
                EXPECT_GE(legend->GetClientSize().x, legend->GetVirtualSize().x);
                // With room to spare the legend takes exactly what it asks for and leaves the rest
                // to the plot.
                EXPECT_EQ(legend->GetSize().x, legend->GetWantedWidth(legend->GetSize().y));
            } else {
                EXPECT_GE(legend->GetClientSize().y,
                          PlotLegend::kRowHeight * PlotLegend::kWantedRows + 9);
                EXPECT_EQ(legend->GetSize().y, legend->GetWantedHeight(legend->GetSize().x));
            }
            EXPECT_FALSE(legend->AreScrollBarsOverlaid());
        } else {
            // When space is short the scroll bars lie over the content, so they take nothing more
            // from the swatches.
            EXPECT_TRUE(legend->AreScrollBarsOverlaid());
        }
        // The plot keeps its data area, or the legend is down to its swatches.
        if (vertical) {
            // One of two must hold: the canvas still has its least width, or the legend is already
            // at its minimum and has nothing left to give.
            EXPECT_TRUE(canvas.x >= DefaultPlotter::kLeastDataWidth
                        || LegendExtent(true) == legend->GetMinSize().x)
                << canvas.x << " beside " << LegendExtent(true);
            EXPECT_GE(legend->GetClientSize().x, PlotLegend::kSwatchColumn);
        } else {
            EXPECT_TRUE(canvas.y >= DefaultPlotter::kLeastDataHeight
                        || LegendExtent(false) == legend->GetMinSize().y)
                << canvas.y << " under " << LegendExtent(false);
            EXPECT_GE(legend->GetClientSize().y, PlotLegend::kRowHeight);
        }
        // The first swatch shows on the screen in its line's colour.
        EXPECT_TRUE(PumpUntil([&] {
            // Grabbed from the screen and not from the legend's buffer, so a scroll bar or another
            // window covering the swatch would be noticed. The screen may lag, hence the wait.
            return PixelOf(fscv::test::GrabWindow(legend), wxPoint(8, 8)) == kSwatchGreen;
        })) << PixelOf(fscv::test::GrabWindow(legend), wxPoint(8, 8)).GetAsString();
        fscv::test::SaveWindowPng(frame, "plotter-legend-room-" + std::to_string(shot++));
    }
}

// A sash the user dragged stays where it was put as the plotter is resized and as
// lines come and go, within the same bounds: the plot keeps its data area and the
// legend its swatches.
TEST_F(PlotterLegendRoom, ASashTheUserDraggedStaysWithinTheBounds)
{
    // Drives the real pointer of the X server, so the sash moves through the splitter's own mouse
    // handling.
    X11UserDriver user;
    ASSERT_TRUE(user.IsUsable());
    plot->ShowLegend(true, wxLEFT);
    Resize(wxSize(400, 300));
    wxSplitterWindow* splitter = plot->GetSplitter();
    int motions = 0;
    const auto countMotion = [&](wxMouseEvent& event) {
        ++motions;
        // Skip passes the event on, so that counting does not keep the splitter from handling it.
        event.Skip();
    };
    splitter->Bind(wxEVT_MOTION, countMotion);
    splitter->Bind(wxEVT_ENTER_WINDOW, countMotion);
    // Drags the sash by dx; true once the plotter took it as the user's.
    const auto dragSash = [&](int toX) {
        // The middle of the sash: at position 150 with a width of 5 that is 152. toX is the place
        // where the pointer lets go, in the splitter's client coordinates.
        const int grip = splitter->GetSashPosition() + splitter->GetSashSize() / 2;
        // The driver works in screen coordinates, so both ends are converted from the splitter's.
        const wxPoint from = splitter->ClientToScreen(wxPoint(grip, 150));
        const wxPoint to = splitter->ClientToScreen(wxPoint(toX, 150));
        // The extent noted by the plotter before the drag. A change of this value shows that the
        // drag was taken as the user's choice; the legend's size alone could change for other
        // reasons.
        const int before = plot->GetUserLegendExtent();
        for (int attempt = 0; attempt < 5; ++attempt) {
            // The splitter must have seen the pointer before the press; a pointer
            // resting on the grip from the last drag moves off it first.
            motions = 0;
            // Starts a few pixels above the grip, one further on each attempt, and then steps onto
            // it, so that there is a real movement to report.
            user.MovePointer(from.x, from.y - 3 - attempt);
            user.MovePointer(from.x, from.y);
            if (!PumpUntil([&] { return motions > 0; }, std::chrono::seconds(5)))
                continue;
            user.Drag(from.x, from.y, to.x, to.y);
            if (PumpUntil([&] { return plot->GetUserLegendExtent() != before; },
                          std::chrono::seconds(5)))
                break;
        }
        // The final layout may come later than the noted choice, so the sizes are measured only
        // once nothing moves.
        Settle();
        return plot->GetUserLegendExtent() != before;
    };

    const int wanted = plot->legend->GetSize().x;
    ASSERT_TRUE(dragSash(wanted + 20));
    const int chosen = plot->legend->GetSize().x;
    // A few pixels of tolerance, because the pointer holds the middle of the sash while the legend
    // ends at its edge.
    EXPECT_NEAR(chosen, wanted + 20, 3);
    // Wider, and a line more: the user's width stays.
    Resize(wxSize(500, 300));
    EXPECT_EQ(plot->legend->GetSize().x, chosen);
    ComplexPlottableLine extra;
    plot->plotter->AddObject(&extra);
    plot->AddLegendEntry(&extra, "FSCV 5");
    Settle();
    // Neither 100 more pixels of window nor another entry changes the width, although without a
    // drag the legend would follow its names.
    EXPECT_EQ(plot->legend->GetSize().x, chosen);
    plot->legend->RemoveItem(&extra);
    plot->plotter->RemoveObject(&extra);

    // Dragged over the plot: the plot keeps its data area.
    ASSERT_TRUE(dragSash(480));
    EXPECT_GE(plot->plotter->GetSize().x, DefaultPlotter::kLeastDataWidth);
    // The upper limit matters as well: the legend gets all the room that the plot can spare, give
    // or take 2 pixels.
    EXPECT_LE(plot->plotter->GetSize().x, DefaultPlotter::kLeastDataWidth + 2);
    // Narrower: still the plot's data area, taken from the legend.
    Resize(wxSize(360, 300));
    EXPECT_GE(plot->plotter->GetSize().x, DefaultPlotter::kLeastDataWidth);
    EXPECT_LE(plot->plotter->GetSize().x, DefaultPlotter::kLeastDataWidth + 2);
    // Dragged near the edge: the swatches stay.
    ASSERT_TRUE(dragSash(8));
    EXPECT_EQ(plot->legend->GetSize().x, plot->legend->GetMinSize().x);
    EXPECT_TRUE(plot->legend->AreScrollBarsOverlaid());
    // Even at that size the first swatch must be visible on the screen in its line's colour, with
    // the scroll bars lying over the content.
    EXPECT_TRUE(PumpUntil([&] {
        return PixelOf(fscv::test::GrabWindow(plot->legend), wxPoint(8, 8)) == kSwatchGreen;
    }));
}
