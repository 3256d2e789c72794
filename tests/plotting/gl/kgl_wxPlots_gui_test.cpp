// The GL time plot and XY plot: axes following the view, axis edits moving
// it, tool commands, the right-click menu, screenshots and change events.
#include "plotting/gl/kgl_wxMouseToolBar.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/WidgetEvents.h"

#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

namespace {

// Counts what reaches the frame holding the plot.
struct Received
{
    int valueUpdated = 0;
    int lastValueId = 0;
    int canvasChanged = 0;
    int axisEvents = 0;
};

template <class Plot>
class PlotTest : public ::testing::Test
{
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
        ASSERT_TRUE(PumpUntil(
            [&] { return plot->canvas->sizeWidth > 50 && plot->canvas->sizeHeight > 50; }));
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
    EXPECT_EQ(received.valueUpdated, 0); // one event-loop turn later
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
    Tool(12); // no tool for that index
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
    struct Bar : kglRenderableObject
    {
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
    Tool(21); // width only
    EXPECT_LT(View().min.x, 10.01f);
    EXPECT_GT(View().max.x, 19.99f);
    EXPECT_LT(View().max.y, 50.0f);
    Tool(20); // height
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
    // The bar fills the canvas part; sampled off the middle, where the dotted grid
    // lines cross and a pixel may be a dot whatever the bar.
    const int cx = a + canvasShot.GetWidth() * 3 / 8, cy = canvasShot.GetHeight() * 3 / 8;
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
    // A picture that cannot be written whole (a full disk) leaves the previous one.
    const std::string previous = fscv::test::ReadFileBytes(dir.File("shot.jpg"));
    {
        fscv::test::FileSizeLimit full(previous.size() / 2);
        EXPECT_FALSE(plot->SaveScreenshot(path));
    }
    EXPECT_EQ(fscv::test::ReadFileBytes(dir.File("shot.jpg")), previous);
    EXPECT_EQ(fscv::test::FolderNames(dir.Path()), std::vector<std::string>{"shot.jpg"});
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
    EXPECT_EQ(printed.GetRed(290, 160), 255); // 50 * 3 rows high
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

namespace {

// Pixels of a tool's bitmap that are drawn in a colour (not black, white or grey).
int ColouredPixels(const wxImage& icon)
{
    int coloured = 0;
    for (int y = 0; y < icon.GetHeight(); ++y)
        for (int x = 0; x < icon.GetWidth(); ++x) {
            if (icon.HasAlpha() && icon.GetAlpha(x, y) < 128)
                continue;
            if (icon.HasMask() && icon.GetRed(x, y) == icon.GetMaskRed()
                && icon.GetGreen(x, y) == icon.GetMaskGreen()
                && icon.GetBlue(x, y) == icon.GetMaskBlue())
                continue;
            const int r = icon.GetRed(x, y), g = icon.GetGreen(x, y), b = icon.GetBlue(x, y);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
        }
    return coloured;
}

// Keeps a grab for looking at: $FSCV_PLOT_PNG_DIR/<name>.png when it is set.
void SavePlotPng(const wxImage& image, const char* name)
{
    const char* dir = std::getenv("FSCV_PLOT_PNG_DIR");
    if (dir == nullptr || !image.IsOk())
        return;
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(wxString(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// Dark pixels along the bitmap's outer rows and columns: a boxed letter has them all.
bool IsFramed(const wxImage& icon)
{
    const int w = icon.GetWidth(), h = icon.GetHeight();
    auto dark = [&](int x, int y) {
        if (icon.HasAlpha() && icon.GetAlpha(x, y) < 128)
            return false;
        if (icon.HasMask() && icon.GetRed(x, y) == icon.GetMaskRed()
            && icon.GetGreen(x, y) == icon.GetMaskGreen()
            && icon.GetBlue(x, y) == icon.GetMaskBlue())
            return false;
        return icon.GetRed(x, y) < 80 && icon.GetGreen(x, y) < 80 && icon.GetBlue(x, y) < 80;
    };
    for (int x = 0; x < w; ++x)
        if (!dark(x, 0) || !dark(x, h - 1))
            return false;
    for (int y = 0; y < h; ++y)
        if (!dark(0, y) || !dark(w - 1, y))
            return false;
    return true;
}

} // namespace

// Every button of the plot's toolbar has a drawn icon: no framed caption,
// coloured ink where the main toolbars use it, and no two alike.
TEST_F(TimePlotTest, ToolbarButtonsShowDrawnIcons)
{
    std::vector<wxImage> icons;
    for (int id : {20, 21, 22, 23, 24}) {
        const wxToolBarToolBase* tool = plot->toolbar->FindById(id);
        ASSERT_NE(tool, nullptr) << id;
        const wxImage icon = tool->GetNormalBitmap().ConvertToImage();
        EXPECT_EQ(icon.GetWidth(), 16) << id;
        EXPECT_FALSE(IsFramed(icon)) << id;
        EXPECT_GT(ColouredPixels(icon), 0) << id;
        for (const wxImage& other : icons)
            EXPECT_NE(std::memcmp(other.GetData(), icon.GetData(), 16 * 16 * 3), 0) << id;
        icons.push_back(icon);
    }
    plot->toolbar->Update();
    const wxRect area = plot->toolbar->GetScreenRect();
    wxBitmap grab(area.width, area.height, 24);
    {
        wxMemoryDC memory(grab);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    SavePlotPng(grab.ConvertToImage(), "plot-toolbar");
}

TEST(MouseToolBarIcons, RotationToolsShowTheirAxes)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tools");
    auto* toolbar = new kgl_wxMouseToolBar(frame, "kgl_wxMouseToolbar");
    std::vector<wxImage> icons;
    for (int id : {14, 15, 16}) {
        const wxToolBarToolBase* tool = toolbar->FindById(id);
        ASSERT_NE(tool, nullptr) << id;
        const wxImage icon = tool->GetNormalBitmap().ConvertToImage();
        ASSERT_EQ(icon.GetWidth(), 16) << id; // the size of the other tools' icons
        EXPECT_GT(ColouredPixels(icon), 10) << id;
        for (const wxImage& other : icons)
            EXPECT_NE(std::memcmp(other.GetData(), icon.GetData(), 16 * 16 * 3), 0) << id;
        icons.push_back(icon);
    }
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    toolbar->Refresh();
    PumpEvents();
    toolbar->Update();
    const wxRect area = toolbar->GetScreenRect();
    wxBitmap grab(std::max(1, area.width), std::max(1, area.height), 24);
    {
        wxMemoryDC memory(grab);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    SavePlotPng(grab.ConvertToImage(), "mouse-toolbar");
    frame->Destroy();
    PumpEvents();
}

namespace {

wxImage GrabFromScreen(wxWindow* window)
{
    window->Refresh();
    PumpEvents();
    window->Update();
    const wxRect area = window->GetScreenRect();
    wxBitmap grab(std::max(1, area.width), std::max(1, area.height), 24);
    {
        wxMemoryDC memory(grab);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    return grab.ConvertToImage();
}

} // namespace

// Ink drawn by the strip itself (its controls aside) inside an area.
int InkInArea(kgl_wxAxis* axis, const wxRect& area)
{
    const wxSize size = axis->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        axis->Draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxColour background = axis->GetBackgroundColour();
    int ink = 0;
    const wxRect inside = area.Intersect(wxRect(size));
    for (int y = inside.y; y <= inside.GetBottom(); ++y)
        for (int x = inside.x; x <= inside.GetRight(); ++x)
            ink += std::abs(image.GetRed(x, y) - background.Red()) > 80;
    return ink;
}

// The range controls sit over the strip's ends: no tick label goes under them
// (the end labels they cover repeat their own values).
TEST_F(XYPlotTest, RangeControlsCoverNoTickLabel)
{
    SetView(0, 1300, -0.4f, 5.0f);
    PumpEvents();
    SavePlotPng(GrabFromScreen(plot), "xyplot-screen");
    SavePlotPng(plot->GetScreenshot(), "xyplot-shot");
    for (kgl_wxAxis* axis : {plot->valueAxis, plot->xAxis}) {
        const wxSize size = axis->GetClientSize();
        wxBitmap scratch(10, 10);
        wxMemoryDC measure(scratch);
        measure.SetFont(axis->axisFont);
        const int textHeight = measure.GetTextExtent("0").GetHeight();
        auto endWidth = [&](wxFloatSpinCtrl* spin) {
            return measure
                .GetTextExtent(wxFloatSpinCtrl::FormatNumber(axis->labelFormat, spin->GetValue()))
                .GetWidth();
        };
        for (wxFloatSpinCtrl* spin : {axis->GetLowerSpin(), axis->GetUpperSpin()}) {
            wxRect area = spin->GetRect();
            const bool upper = spin == axis->GetUpperSpin();
            // Less the end label's own place under the control and the tick marks.
            if (axis->orientation == wxVERTICAL) {
                // From column 15, where the labels start: the title runs left of it.
                area.width = std::min(area.GetRight() + 1, size.x - 16) - 15;
                area.x = 15;
                if (upper) {
                    area.y += textHeight + 1;
                    area.height -= textHeight + 1;
                } else {
                    area.height = std::max(0, size.y - textHeight - 1 - area.y);
                }
            } else {
                area.y = 7;
                area.height = std::min(textHeight, 15) - 7;
                if (upper) {
                    area.width = std::max(0, size.x - endWidth(spin) - 5 - area.x);
                } else {
                    const int labelEnd = 3 + endWidth(spin) + 2;
                    area.width -= labelEnd - area.x;
                    area.x = labelEnd;
                }
            }
            EXPECT_EQ(InkInArea(axis, area), 0)
                << (axis == plot->xAxis ? "x" : "value") << (upper ? " upper " : " lower ")
                << area.x << "," << area.y << " " << area.width << "x" << area.height;
        }
    }
}

// Both range controls of each axis lie whole inside their strip, the buttons included.
// Zooming and panning changes the ends' texts and their format. The value
// strip never narrows again, so the canvas beside it does not jump sideways
// with every view; after one pass over the views its width holds. Both range
// controls fill it, aligned, each showing its whole text.
TEST_F(XYPlotTest, ValueStripKeepsItsWidthWhileTheViewChanges)
{
    const float ranges[][2] = {{-1.0f, 1.0f},   {-10.0f, -8.0f},   {-500.0f, 1500.0f},
                               {-0.05f, 0.05f}, {2.0f, 3.0f},      {-1.0f, 1.0f},
                               {0.0f, 0.5f},    {-2.0e5f, 9.0e5f}, {0.0f, 0.5f}};
    const int firstWidth = plot->valueAxis->GetSize().x;
    int widest = firstWidth;
    for (int pass = 0; pass < 2; ++pass) {
        const int passStart = widest;
        for (const auto& range : ranges) {
            SetView(0, 1, range[0], range[1]);
            PumpEvents();
            SCOPED_TRACE(testing::Message()
                         << "pass " << pass << ": " << range[0] << " .. " << range[1]);
            kgl_wxAxis* axis = plot->valueAxis;
            const int width = axis->GetSize().x;
            EXPECT_GE(width, widest);
            if (pass == 1) {
                EXPECT_EQ(width, passStart);
            }
            widest = std::max(widest, width);
            EXPECT_EQ(plot->canvas->GetPosition().x, axis->GetRect().GetRight() + 1);
            for (wxFloatSpinCtrl* spin : {axis->GetLowerSpin(), axis->GetUpperSpin()}) {
                EXPECT_EQ(spin->GetRect().GetLeft(), 0);
                EXPECT_EQ(spin->GetRect().GetRight(), axis->GetClientSize().x - 1);
                wxTextCtrl* field = spin->GetTextCtrl();
                EXPECT_GE(field->GetSize().x,
                          field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()).x).x)
                    << field->GetValue();
            }
        }
    }
    // The usual ends fit from the start: only the six-digit ends widened the strip.
    EXPECT_GT(widest, firstWidth);
}

TEST_F(XYPlotTest, RangeControlsFitInsideTheirStrips)
{
    SetView(0, 1300, -0.4f, 5.0f);
    PumpEvents();
    for (kgl_wxAxis* axis : {plot->valueAxis, plot->xAxis})
        for (wxFloatSpinCtrl* spin : {axis->GetLowerSpin(), axis->GetUpperSpin()}) {
            const wxRect strip(axis->GetClientSize());
            const wxRect control = spin->GetRect();
            const wxRect button(control.GetPosition() + spin->GetSpinButton()->GetPosition(),
                                spin->GetSpinButton()->GetSize());
            EXPECT_TRUE(strip.Contains(control) && strip.Contains(button))
                << (axis == plot->xAxis ? "x" : "value")
                << (spin == axis->GetUpperSpin() ? " upper " : " lower ") << control.x << ","
                << control.y << " " << control.width << "x" << control.height << " in "
                << strip.width << "x" << strip.height << ", best " << spin->GetBestSize().x
                << " min " << spin->GetMinSize().x;
        }
}

namespace {

bool IsInk(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100;
}

// Centres of the dark runs along row (or column) at of the image.
std::vector<int> InkRunCentres(const wxImage& image, int at, bool alongRow)
{
    std::vector<int> centres;
    const int length = alongRow ? image.GetWidth() : image.GetHeight();
    int start = -1;
    for (int i = 0; i <= length; ++i) {
        const bool ink = i < length && (alongRow ? IsInk(image, i, at) : IsInk(image, at, i));
        if (ink && start < 0)
            start = i;
        if (!ink && start >= 0) {
            centres.push_back((start + i - 1) / 2);
            start = -1;
        }
    }
    return centres;
}

// Canvas columns (or rows) where a grid line runs: dark in most of the lines across.
std::vector<int> GridLines(const wxImage& canvas, bool columns)
{
    std::vector<int> lines;
    const int length = columns ? canvas.GetWidth() : canvas.GetHeight();
    const int across = columns ? canvas.GetHeight() : canvas.GetWidth();
    for (int i = 0; i < length; ++i) {
        int dark = 0;
        for (int j = 0; j < across; ++j)
            dark += columns ? IsInk(canvas, i, j) : IsInk(canvas, j, i);
        if (dark > across / 4)
            lines.push_back(i);
    }
    return lines;
}

} // namespace

// Marks found across a strip (run centres, the end mark at 0 left out) that
// lie on none of the grid lines; true when at least minimum of them did.
bool MarksOnLines(const std::vector<int>& marks, const std::vector<int>& lines, int minimum,
                  const char* what)
{
    int matched = 0;
    for (int mark : marks) {
        if (mark < 2)
            continue;
        const bool onLine = std::find(lines.begin(), lines.end(), mark) != lines.end();
        EXPECT_TRUE(onLine) << what << " mark at " << mark << " lines "
                            << testing::PrintToString(lines);
        matched += onLine;
    }
    return matched >= minimum;
}

// Each tick mark of both strips is centred on its grid line in the canvas, on
// screen and in the screenshot, at canvas sizes where lines fall on pixel
// boundaries and at sizes where they do not.
TEST_F(XYPlotTest, TickMarksMeetTheirGridLines)
{
    // Grid lines at x 500 and 1000, y every 0.5 from 0 to 4.5 (and -0 on some sizes).
    const int columns = 2, rows = 8;
    // Canvas sizes (width, height): x lines fall on pixel boundaries at widths
    // that are multiples of 13, y lines at heights that are multiples of 54/5.
    const wxSize canvasSizes[] = {{338, 318}, {339, 324}, {390, 342}, {365, 354}, {403, 366},
                                  {455, 378}, {417, 390}, {442, 402}, {520, 414}, {331, 301},
                                  {260, 270}, {300, 250}, {351, 216}, {481, 432}, {500, 433}};
    for (const wxSize& canvasSize : canvasSizes) {
        // The strips around the canvas may change with the frame: correct once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const wxSize client = plot->canvas->GetClientSize();
            frame->SetClientSize(frame->GetClientSize() + canvasSize - client);
            frame->Layout();
            ASSERT_TRUE(PumpUntil([&] {
                const wxSize now = plot->canvas->GetClientSize();
                return plot->canvas->sizeWidth == now.x && plot->canvas->sizeHeight == now.y;
            }));
        }
        PumpEvents();
        SetView(0, 1300, -0.4f, 5.0f);
        plot->canvas->Render();
        const wxImage canvas = plot->canvas->GetScreenshot();
        ASSERT_TRUE(canvas.IsOk());
        SCOPED_TRACE(testing::Message()
                     << "canvas " << canvas.GetWidth() << "x" << canvas.GetHeight());
        for (kgl_wxAxis* axis : {plot->xAxis, plot->valueAxis}) {
            const bool horizontal = axis == plot->xAxis;
            const wxSize size = axis->GetClientSize();
            wxBitmap bitmap(size.x, size.y, 24);
            {
                wxMemoryDC dc(bitmap);
                axis->Draw(dc);
            }
            const wxImage strip = bitmap.ConvertToImage();
            // Across the marks: row 1 of the x strip (above the labels' glyphs), the
            // column 3 pixels in from the value strip's canvas side.
            const std::vector<int> marks = horizontal ? InkRunCentres(strip, 1, true)
                                                      : InkRunCentres(strip, size.x - 3, false);
            // The canvas's client area may sit inside a border.
            const wxPoint offset =
                plot->canvas->ClientToScreen(wxPoint(0, 0)) - axis->ClientToScreen(wxPoint(0, 0));
            std::vector<int> lines = GridLines(canvas, horizontal);
            for (int& line : lines)
                line += horizontal ? offset.x : offset.y;
            EXPECT_TRUE(MarksOnLines(marks, lines, horizontal ? columns : rows, "screen"));
        }

        // The screenshot: the value strip at the origin, the canvas picture right
        // of it, the x strip under the picture.
        const wxImage shot = plot->GetScreenshot();
        const int a = plot->valueAxis->GetClientSize().x;
        const wxImage picture =
            shot.GetSubImage(wxRect(a, 0, canvas.GetWidth(), canvas.GetHeight()));
        std::vector<int> xMarks = InkRunCentres(
            shot.GetSubImage(wxRect(a, canvas.GetHeight(), canvas.GetWidth(), 2)), 1, true);
        EXPECT_TRUE(MarksOnLines(xMarks, GridLines(picture, true), columns, "screenshot x"));
        std::vector<int> valueMarks =
            InkRunCentres(shot.GetSubImage(wxRect(0, 0, a, canvas.GetHeight())), a - 3, false);
        EXPECT_TRUE(MarksOnLines(valueMarks, GridLines(picture, false), rows, "screenshot value"));
    }
}

// From a wide plot down to a voltammogram beside a side pane: the x-axis range
// fields show their whole values with both arrows inside the plot, and the
// x-axis title stays clear of them (between them, or below them).
TEST(NarrowXYPlot, ShowsWholeRangeFieldsAndTheXAxisTitle)
{
    struct Case
    {
        int width;
        int height;
        bool stackedValueStrip; // below ~230 pixels the value strip makes room
        bool wholeFields;       // unless the plot is too short for that
    };
    const Case cases[] = {{640, 320, false, true}, {500, 320, false, true}, {420, 320, false, true},
                          {360, 320, false, true}, {310, 320, false, true}, {280, 320, false, true},
                          {250, 320, false, true}, {220, 320, false, true}, {200, 320, true, false},
                          {200, 200, true, false}};
    for (const Case& c : cases) {
        // A window of that size, as the main window's panes give it.
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "plot", wxDefaultPosition, wxSize(c.width, c.height));
        auto* plot = new kgl_wxXYPlot(frame, 77, "plot");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(plot, 1, wxEXPAND);
        frame->SetSizer(sizer);
        plot->SetPlotAxisTitle("Bias");
        plot->SetPlotAxisUnits("(V)");
        // Longer than half the value strip: centred by its height it ran under
        // the upper range control.
        plot->SetPlotValueAxisTitle("Peak current");
        plot->SetPlotValueAxisUnits("(nA)");
        ASSERT_TRUE(fscv::test::ShowAndWait(frame));
        frame->Layout();
        ASSERT_TRUE(PumpUntil([&] { return plot->canvas->sizeWidth > 20; }));
        plot->canvas->SetViewBox(kglBox(-0.4f, -1.0f, -50000, 1.4f, 1.0f, 50000));
        ASSERT_TRUE(fscv::test::PumpUntilSettled(frame)) << "the plot kept moving";
        SCOPED_TRACE(testing::Message() << "plot " << c.width << "x" << c.height);
        kgl_wxAxis* axis = plot->xAxis;
        const wxRect strip(axis->GetClientSize());
        const wxRect plotArea(plot->GetClientSize());
        const wxPoint stripInPlot = axis->GetPosition();
        for (wxFloatSpinCtrl* spin : {axis->GetLowerSpin(), axis->GetUpperSpin()}) {
            const wxRect control = spin->GetRect();
            const wxString text = spin->GetTextCtrl()->GetValue();
            EXPECT_EQ(text, wxFloatSpinCtrl::FormatNumber(axis->labelFormat, spin->GetValue()));
            EXPECT_FALSE(axis->TitleRect().Intersects(control)) << text;
            if (!c.wholeFields)
                continue;
            wxTextCtrl* field = spin->GetTextCtrl();
            const int needed = field->GetSizeFromTextSize(field->GetTextExtent(text).x).x;
            EXPECT_GE(field->GetSize().x, needed) << text;
            const wxRect arrows(control.GetPosition() + spin->GetSpinButton()->GetPosition(),
                                spin->GetSpinButton()->GetSize());
            EXPECT_TRUE(strip.Contains(control) && strip.Contains(arrows)) << text;
            EXPECT_TRUE(plotArea.Contains(arrows.GetTopLeft() + stripInPlot)
                        && plotArea.Contains(arrows.GetBottomRight() + stripInPlot))
                << text;
        }
        // The X strip, its title with it, lies inside the plot.
        EXPECT_LE(axis->GetRect().GetBottom(), plotArea.GetBottom());
        const wxRect title = axis->TitleRect();
        EXPECT_TRUE(strip.Contains(title))
            << title.x << "," << title.y << " " << title.width << "x" << title.height << " in "
            << strip.width << "x" << strip.height;
        // The title's glyphs are drawn where the controls leave it room.
        EXPECT_GT(InkInArea(axis, title), 20);
        // The value axis's title, read upwards, lies between its range controls.
        kgl_wxAxis* valueAxis = plot->valueAxis;
        EXPECT_EQ(valueAxis->HasStackedControls(), c.stackedValueStrip);
        const wxRect valueTitle = valueAxis->TitleRect();
        const wxRect valueStrip(valueAxis->GetClientSize());
        for (wxFloatSpinCtrl* spin : {valueAxis->GetLowerSpin(), valueAxis->GetUpperSpin()}) {
            // (A plot too short for stacked controls has no room for the title between them.)
            if (c.wholeFields) {
                EXPECT_FALSE(valueTitle.Intersects(spin->GetRect()))
                    << valueTitle.y << "+" << valueTitle.height << " control " << spin->GetRect().y
                    << "+" << spin->GetRect().height;
            }
            const wxRect arrows(spin->GetPosition() + spin->GetSpinButton()->GetPosition(),
                                spin->GetSpinButton()->GetSize());
            EXPECT_TRUE(valueStrip.Contains(spin->GetRect()) && valueStrip.Contains(arrows));
            wxTextCtrl* field = spin->GetTextCtrl();
            const wxString text = field->GetValue();
            EXPECT_GE(field->GetSize().x,
                      field->GetSizeFromTextSize(field->GetTextExtent(text).x).x)
                << text;
        }
        EXPECT_GT(InkInArea(valueAxis, valueTitle), 20);
        SavePlotPng(plot->GetScreenshot(), wxString::Format("xyplot-%d", c.width).c_str());
        fscv::test::SaveWindowPng(frame,
                                  wxString::Format("xyplot_window_%dx%d", c.width, c.height));
        frame->Destroy();
        PumpEvents();
    }
}
