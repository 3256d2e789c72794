/*
 * Checks the axis strips beside a plot, mostly by rendering a strip into a bitmap and looking for
 * dark pixels at known rows and columns. A fixture puts a plotter and two strips, one horizontal
 * and one vertical, into one frame and registers both strips with the plotter, so the viewport set
 * on the plotter is the one they show. Most tests set a viewport, call Draw with it, then Render,
 * which also fills and places the two end-value fields, and only then read pixels and field texts.
 * Control also runs the other way: bounds entered in the fields change the plotter's viewport.
 */
#include "plotting/plot2d/PlotAxisLabel.h"

#include "plotting/plot2d/PlotScaling.h"
#include "tests/plotting/plot2d/Plot2dTestSupport.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <climits>

using namespace plot2d_test;
using fscv::test::PumpEvents;
using fscv::test::ShowAndWait;

namespace {

class AxisLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "labels");
        // The pixel checks search for dark ink on a light ground. The colours are set before the
        // children exist, because wx windows that inherit colours take them over when they are
        // created.
        frame->SetBackgroundColour(*wxWHITE);
        frame->SetForegroundColour(*wxBLACK);
        plotter = new PlotterWindow(frame);
        xLabel = new PlotAxisLabel(frame);
        yLabel = new PlotAxisLabel(frame);
        // Only this strip is switched; the tests rely on a new strip being horizontal.
        yLabel->SetOrientation(wxVERTICAL);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(plotter, 1, wxEXPAND);
        sizer->Add(xLabel, 0, wxEXPAND);
        sizer->Add(yLabel, 0);
        frame->SetSizer(sizer);
        // Registration gives a strip its owner. Without it the strip renders nothing and
        // ApplyBounds returns false.
        plotter->AddObject(xLabel);
        plotter->AddObject(yLabel);
    }
    void TearDown() override
    {
        // Destroying a frame is deferred in wx, so the events are pumped afterwards to let the
        // deletion happen before the next test starts.
        frame->Destroy();
        PumpEvents();
    }
    // The default viewport: x and y from 0 to 1 on 100 x 100 pixels.
    void UseDefaultViewport()
    {
        PlotViewport v;
        v.SetTop(2); // differ first, so the default is a change
        plotter->SetViewport(v);
        plotter->SetViewport(PlotViewport());
    }
    // Acts as a user who fills both fields and presses Enter in the upper one. The event is
    // processed synchronously, so the new viewport, or the refusal, is there when this returns.
    void EnterBounds(PlotAxisLabel* label, const char* lower, const char* upper)
    {
        // ChangeValue sends no wxEVT_TEXT, so the filter for typed characters does not run and
        // texts such as "1e5e3" reach the strip unaltered.
        label->GetLowerField()->ChangeValue(lower);
        label->GetUpperField()->ChangeValue(upper);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, PlotAxisLabel::ID_UPPER);
        enter.SetEventObject(label->GetUpperField());
        label->GetUpperField()->GetEventHandler()->ProcessEvent(enter);
    }
    // The frame owns the other three windows as their parent and deletes them with itself, so they
    // must not be deleted separately.
    wxFrame* frame = nullptr;
    PlotterWindow* plotter = nullptr;
    PlotAxisLabel* xLabel = nullptr;
    PlotAxisLabel* yLabel = nullptr;
};

// True if at least one pixel in the rectangle is dark. All four bounds are inclusive and must lie
// inside the bitmap: (49, 49, 1, 4) reads the four pixels of column 49 in rows 1 to 4.
bool AnyDark(const wxBitmap& b, int x0, int x1, int y0, int y1)
{
    const wxImage image = b.ConvertToImage();
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            if (IsDark(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))))
                return true;
    return false;
}

} // namespace

TEST_F(AxisLabelTest, HorizontalStripOfTheDefaultViewportHasTicksAtZeroAndAHalf)
{
    UseDefaultViewport();
    // No bitmap is selected into this DC. Draw is called for the state it leaves in the strip,
    // such as the label format; the pixels examined come from Render.
    wxMemoryDC unused;
    xLabel->Draw(unused, plotter->GetViewport());
    EXPECT_EQ(xLabel->GetLabelFormat(), "%0.3f");

    const wxBitmap strip = DrawToBitmap(100, 35, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
    // Tick 0.5 at column 50 (3 pixels wide), tick 0 at column 0 (half of it shows).
    EXPECT_TRUE(AnyDark(strip, 49, 49, 1, 4));
    // These columns lie between the ticks at 0 and 50, so a dark pixel here would mean an extra
    // tick or a mark that is too wide.
    EXPECT_FALSE(AnyDark(strip, 37, 46, 1, 4));
    // Its value would run into the upper end's "1.000" (from column 65) in
    // so narrow a strip: left out, the mark kept.
    EXPECT_FALSE(AnyDark(strip, 53, 60, 6, 12));
    EXPECT_FALSE(AnyDark(strip, 51, 52, 6, 12));
    // The end values use the label format found above: 0 becomes "0.000" and 1 becomes "1.000".
    EXPECT_EQ(xLabel->GetLowerField()->GetValue(), "0.000");
    EXPECT_EQ(xLabel->GetUpperField()->GetValue(), "1.000");
}

// The default viewport's grid has lines at column 50 and row 50: the 3-pixel
// marks of both strips are centred on them, not one pixel before.
TEST_F(AxisLabelTest, TickMarksAreCentredOnTheGridLines)
{
    UseDefaultViewport();
    wxMemoryDC unused;
    xLabel->Draw(unused, plotter->GetViewport());
    yLabel->Draw(unused, plotter->GetViewport());
    const wxBitmap across = DrawToBitmap(100, 35, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
    EXPECT_TRUE(AnyDark(across, 49, 51, 1, 4));
    // The check before this passes if a single column of the mark is dark; the blank neighbours
    // pin its position. A mark one pixel too far left would cover 48 to 50 and fail here, one too
    // far right would cover 52 and fail below.
    EXPECT_FALSE(AnyDark(across, 48, 48, 1, 4));
    EXPECT_FALSE(AnyDark(across, 52, 52, 1, 4));
    // 101 rows, because value 0 falls on row 100 of the default viewport and a bitmap of 100 rows
    // would end just before it.
    const wxBitmap up = DrawToBitmap(65, 101, [&](wxDC& dc) { yLabel->Render(dc, 0, 0); });
    EXPECT_TRUE(AnyDark(up, 52, 62, 49, 51));
    EXPECT_FALSE(AnyDark(up, 52, 62, 48, 48));
    EXPECT_FALSE(AnyDark(up, 52, 62, 52, 52));
}

TEST_F(AxisLabelTest, VerticalStripTicksAndFieldsFollowTheViewport)
{
    UseDefaultViewport();
    wxMemoryDC unused;
    yLabel->Draw(unused, plotter->GetViewport());
    const wxBitmap strip = DrawToBitmap(65, 101, [&](wxDC& dc) { yLabel->Render(dc, 0, 0); });
    // Ticks 0 and 0.5 at rows 100 and 50: lines from column 50 to 65.
    EXPECT_TRUE(AnyDark(strip, 52, 62, 49, 49));
    // The mark of tick 0 is centred on row 100, the bitmap's last, so only its upper part shows
    // and row 99 has to be dark.
    EXPECT_TRUE(AnyDark(strip, 52, 62, 99, 99));
    EXPECT_FALSE(AnyDark(strip, 52, 62, 70, 80));
    EXPECT_EQ(yLabel->GetUpperField()->GetValue(), "1.000");
    EXPECT_EQ(yLabel->GetLowerField()->GetValue(), "0.000");

    // The lower field shows the value at the area's bottom row also when the
    // area does not start at row 0.
    PlotViewport shifted = plotter->GetViewport();
    // Only the pixel area moves. The value range is still 0 to 1, so the lower field must read the
    // same as before.
    shifted.pixTop = 20;
    shifted.UpdatePerPixel();
    plotter->SetViewport(shifted);
    DrawToBitmap(65, 130, [&](wxDC& dc) { yLabel->Render(dc, 0, 0); });
    EXPECT_EQ(yLabel->GetLowerField()->GetValue(), "0.000");
}

// The number of decimals shrinks as the range grows: a width of 1 gives three decimals, as in the
// default viewport, a width of 100 gives one, and a width of 0 falls back to exponent form.
TEST_F(AxisLabelTest, FormatFollowsTheRangeAndEqualEndsStillRender)
{
    PlotViewport v = plotter->GetViewport();
    v.SetLeft(0);
    v.SetWidth(100);
    plotter->SetViewport(v);
    wxMemoryDC unused;
    xLabel->Draw(unused, plotter->GetViewport());
    EXPECT_EQ(xLabel->GetLabelFormat(), "%0.1f");

    v.SetWidth(0);
    plotter->SetViewport(v);
    xLabel->Draw(unused, plotter->GetViewport());
    EXPECT_EQ(xLabel->GetLabelFormat(), "%0.3e");
    // Equal ends: no ticks (and no endless tick loop).
    DrawToBitmap(100, 35, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
}

TEST_F(AxisLabelTest, TypingKeepsOnlyWhatCanFormANumber)
{
    wxTextCtrl* field = xLabel->GetLowerField();
    // The filter drops what cannot continue a number: the "-" after "1", the second ".", the last
    // "-" and the "x". The "-" after "e" stays as the sign of the exponent, which leaves
    // "12.50e-3". ChangeValue raises no event, so the text event is sent by hand.
    field->ChangeValue("1-2.5.0e-3-x");
    wxCommandEvent typed(wxEVT_TEXT, PlotAxisLabel::ID_LOWER);
    typed.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(typed);
    EXPECT_EQ(field->GetValue(), "12.50e-3");
    // Eight characters are left, so the caret must sit behind the last of them for typing to go on
    // at the end.
    EXPECT_EQ(field->GetInsertionPoint(), 8);
}

TEST_F(AxisLabelTest, EnterSetsTheAxisOfTheOwnersViewport)
{
    // The lower bound becomes left, the upper one right, and width follows as 5 - 2 = 3.
    EnterBounds(xLabel, "2", "5");
    PlotViewport v = plotter->GetViewport();
    EXPECT_EQ(v.left, 2);
    EXPECT_EQ(v.width, 3);
    EXPECT_EQ(v.right, 5);
    EXPECT_EQ(v.top, 1); // y untouched

    // On the vertical strip the upper bound goes to top and the lower one to bottom, so top is the
    // larger value: -1 over -4, with a height of 3.
    EnterBounds(yLabel, "-4", "-1");
    // v is a copy, so it has to be fetched again to see the change.
    v = plotter->GetViewport();
    EXPECT_EQ(v.top, -1);
    EXPECT_EQ(v.height, 3);
    EXPECT_EQ(v.bottom, -4);
}

TEST_F(AxisLabelTest, EqualReversedOrUnparsableBoundsAreRefused)
{
    const PlotViewport before = plotter->GetViewport();
    // The pairs are equal bounds, reversed bounds, a number with two exponents and a sign without
    // digits. Text that does not parse is refused with the same message as a wrong order.
    for (const auto& pair : {std::make_pair("5", "5"), std::make_pair("6", "5"),
                             std::make_pair("1e5e3", "9"), std::make_pair("-", "9")}) {
        wxString message;
        // The refusal opens a modal message box, which would block the test. The macro answers it
        // and hands over its text.
        wxTEST_DIALOG(EnterBounds(xLabel, pair.first, pair.second), ExpectMessage(&message));
        EXPECT_EQ(message, "Error:  Upper bound is lower than the lower bound!") << pair.first;
        // The comparison is with the view from before the loop, so no refused pair may leave a
        // trace for the next one.
        EXPECT_TRUE(plotter->GetViewport().SameView(before));
    }
}

TEST_F(AxisLabelTest, ALabelWithoutOwnerDrawsNothingAndIgnoresEnter)
{
    // This ends the ownership only. The window is still a child of the frame and can be used
    // below.
    plotter->RemoveObject(xLabel);
    EXPECT_FALSE(xLabel->ApplyBounds());
    const wxBitmap strip = DrawToBitmap(100, 35, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
    EXPECT_FALSE(AnyDark(strip, 0, 99, 0, 34));
}

TEST_F(AxisLabelTest, FieldWithFocusKeepsWhatIsBeingTyped)
{
    // A window must be on screen to get the keyboard focus, and the focus arrives through events,
    // hence the waiting below.
    ASSERT_TRUE(ShowAndWait(frame));
    wxTextCtrl* field = xLabel->GetLowerField();
    field->SetFocus();
    if (!fscv::test::PumpUntil([&] { return field->HasFocus(); }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    // The order matters: ChangeValue resets the modified flag, so MarkDirty has to come after it.
    field->ChangeValue("0.12");
    field->MarkDirty(); // as typing leaves it
    PlotViewport v = plotter->GetViewport();
    // The lower end is now 7, so a field refreshed by Render would no longer read "0.12".
    v.SetLeft(7);
    plotter->SetViewport(v);
    DrawToBitmap(100, 35, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
    EXPECT_EQ(field->GetValue(), "0.12");
    EXPECT_NE(xLabel->GetUpperField()->GetValue(), "0.12");
}

#include "plotting/gl/kglTextContrast.h"

TEST_F(AxisLabelTest, TickLabelsContrastEnoughWithTheirBackground)
{
    UseDefaultViewport();
    for (const wxColour& ink : {*wxBLACK, wxColour(150, 150, 150)}) {
        xLabel->SetForegroundColour(ink);
        const wxImage strip =
            DrawToBitmap(100, 35, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); }).ConvertToImage();
        // The label text right of the tick at 0.5, clear of the tick mark.
        double best = 1.0;
        // Smoothed glyph edges are paler than the ink itself, so the strongest contrast in the
        // area counts, not the average. The search starts from 1.0, the ratio of a colour with
        // itself.
        for (int y = 0; y < 14; ++y)
            for (int x = 53; x < 75; ++x)
                best =
                    std::max(best, ContrastRatio(wxColour(strip.GetRed(x, y), strip.GetGreen(x, y),
                                                          strip.GetBlue(x, y)),
                                                 xLabel->GetBackgroundColour()));
        EXPECT_GE(best, kMinimumTextContrast) << ink.GetAsString().utf8_str().data();
    }
}

TEST_F(AxisLabelTest, FocusedFieldIsFilledUntilTheUserTypesInIt)
{
    frame->Show();
    wxTextCtrl* lower = yLabel->GetLowerField();
    lower->SetFocus();
    // The result is not checked: an untouched field must be filled whether or not the display
    // grants focus. Only the typing part below depends on it.
    fscv::test::PumpUntil([&] { return lower->HasFocus(); });
    UseDefaultViewport();
    DrawToBitmap(65, 101, [&](wxDC& dc) { yLabel->Render(dc, 0, 0); });
    EXPECT_FALSE(lower->GetValue().empty());
    const wxString shown = lower->GetValue();

    // Typing (a modified field) is kept while the view changes.
    if (lower->HasFocus()) {
        lower->ChangeValue("0.3");
        lower->MarkDirty();
        PlotViewport moved;
        moved.SetTop(3);
        plotter->SetViewport(moved);
        DrawToBitmap(65, 101, [&](wxDC& dc) { yLabel->Render(dc, 0, 0); });
        EXPECT_EQ(lower->GetValue(), "0.3");
    }
    // Had the field shown "0.3" already, finding that text after the view changed would not prove
    // that typing was kept.
    EXPECT_NE(shown, "0.3");
}

TEST_F(AxisLabelTest, TitleOfANarrowStripStaysClearOfTheEndFields)
{
    // The title has a row of its own below the fields, at every width.
    for (int width : {160, 132, 110}) {
        SCOPED_TRACE(testing::Message() << "strip width " << width);
        PlotViewport v;
        // The members are assigned directly, so those that depend on each other must be kept
        // consistent by hand: right = -0.5 + 3.2 = 2.7, and at 160 pixels xPerPixel = 3.2 / 160 =
        // 0.02.
        v.left = -0.5;
        v.width = 3.2;
        v.right = 2.7;
        v.pixWidth = width;
        v.pixRight = width;
        v.xPerPixel = v.width / v.pixWidth;
        plotter->SetViewport(v);
        xLabel->SetTitle("Bias (V)");
        wxMemoryDC unused;
        xLabel->Draw(unused, plotter->GetViewport());
        const int h = PlotAxisLabel::kStripHeight;
        DrawToBitmap(width, h, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); }); // places the fields
        const wxBitmap strip = DrawToBitmap(width, h, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
        // Becomes the first row below the visible fields; GetBottom gives a rectangle's last row,
        // hence the + 1. It stays 0 if both fields are hidden, and the whole strip is then
        // searched for the title.
        int fieldsBottom = 0;
        for (const wxTextCtrl* field : {xLabel->GetLowerField(), xLabel->GetUpperField()})
            if (field->IsShown())
                fieldsBottom = std::max(fieldsBottom, field->GetRect().GetBottom() + 1);
        // Leaves at least nine rows for the title. The test stops here otherwise, as the searches
        // below need rows to look at.
        ASSERT_LT(fieldsBottom, h - 8);
        EXPECT_TRUE(AnyDark(strip, 0, width - 1, fieldsBottom, h - 1)); // the title, below them
        // The title's lowest glyph parts (the brackets) end above the strip's edge.
        EXPECT_FALSE(AnyDark(strip, 0, width - 1, h - 1, h - 1));
    }
}

#include "plotting/plot2d/PlotNumberText.h"

namespace {

// Columns of the strip's end-label row with dark ink.
std::vector<bool> InkedColumns(const wxImage& image, int rows)
{
    // One flag per column, set by a single dark pixel. The rows argument is exclusive: 14 examines
    // rows 8 to 13.
    std::vector<bool> inked(size_t(image.GetWidth()), false);
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 8; y < rows; ++y) // below the tick marks
            if (IsDark(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))))
                inked[size_t(x)] = true;
    return inked;
}

} // namespace

// A strip about 70 pixels wide (the main window at 800 x 600): the two end
// values, drawn or shown in their fields, never run together.
TEST_F(AxisLabelTest, EndValuesOfANarrowStripStayApart)
{
    // Saving a PNG needs its handler, which may have been registered already. wxImage takes
    // ownership of the one added.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    for (int width : {70, 60, 100}) {
        SCOPED_TRACE(testing::Message() << "strip width " << width);
        PlotViewport v;
        v.left = -0.5;
        v.width = 3.2;
        v.right = 2.7;
        v.pixWidth = width;
        v.pixRight = width;
        v.xPerPixel = v.width / v.pixWidth;
        plotter->SetViewport(v);
        wxMemoryDC unused;
        xLabel->Draw(unused, plotter->GetViewport());
        const int h = PlotAxisLabel::kStripHeight;
        DrawToBitmap(width, h, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); }); // places the fields
        const wxBitmap strip = DrawToBitmap(width, h, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
        const wxImage drawn = strip.ConvertToImage();
        // The pictures are written only if the variable names a folder; the checks do not depend
        // on them.
        if (const char* folder = std::getenv("FSCV_PLOT_PNG_DIR"))
            drawn.SaveFile(wxString::Format("%s/axis-ends-%d-drawn.png", folder, width),
                           wxBITMAP_TYPE_PNG);
        wxMemoryDC measure;
        // Text widths depend on the font, so the strip's own font is used to get the widths it
        // works with.
        measure.SetFont(xLabel->GetFont());
        const int space = measure.GetTextExtent(" ").x;
        // Both ends fit, with fewer decimals where the strip is narrow.
        const wxTextCtrl* lower = xLabel->GetLowerField();
        const wxTextCtrl* upper = xLabel->GetUpperField();
        ASSERT_TRUE(upper->IsShown());
        // At 60 and 70 pixels the number of decimals is left open and only the distance between
        // the values is checked. From 100 on the full label format must fit.
        if (width >= 100) {
            EXPECT_EQ(lower->GetValue(), FormatPlotNumber(xLabel->GetLabelFormat(), -0.5));
            EXPECT_EQ(upper->GetValue(), FormatPlotNumber(xLabel->GetLabelFormat(), 2.7));
        }
        // Drawn: two spaces clear right of the lower end value.
        const int lowerEnd = 3 + measure.GetTextExtent(lower->GetValue()).x;
        const std::vector<bool> drawnInk = InkedColumns(drawn, 14);
        for (int x = lowerEnd; x < lowerEnd + 2 * space; ++x)
            EXPECT_FALSE(drawnInk[size_t(x)]) << x;
        // On screen the fields over the strip sit side by side, not one over the other.
        EXPECT_LE(lower->GetRect().GetRight() + space, upper->GetRect().GetLeft());
    }
    // Too narrow for both even without decimals: the lower end stays, alone.
    PlotViewport v;
    v.left = -1500.0;
    v.width = 3000.0;
    v.right = 1500.0;
    v.pixWidth = 40;
    v.pixRight = 40;
    // 3000 / 40 = 75 units per pixel.
    v.xPerPixel = v.width / v.pixWidth;
    plotter->SetViewport(v);
    wxMemoryDC unused;
    xLabel->Draw(unused, plotter->GetViewport());
    DrawToBitmap(40, PlotAxisLabel::kStripHeight, [&](wxDC& dc) { xLabel->Render(dc, 0, 0); });
    EXPECT_FALSE(xLabel->GetUpperField()->IsShown());
    EXPECT_EQ(xLabel->GetLowerField()->GetValue(), "-1500");
}

// Across ranges and sizes of both strips: each tick label centred on its tick
// (within a pixel), nothing drawn through it, none under an end field or
// touching its neighbour; a label left out keeps its tick's mark.
TEST_F(AxisLabelTest, TickLabelsSitCentredOnTheirTicks)
{
    struct Case
    {
        bool vertical;
        int length; // of the strip, along its axis
        double lower, upper;
        // Compared with the label's exact text, so it also fixes how many decimals are shown.
        const char* mustShow; // a label the strip has room for
        // Set where some ticks must lose their label for lack of room.
        bool crowded;
    };
    const Case cases[] = {
        {false, 700, -0.5, 2.7, "0.000", false},        {false, 300, 0.0, 1.0, "0.500", false},
        {false, 200, -40000.0, 30000.0, "0.0", true},   {true, 250, -10.0, 10.0, "0.00", false},
        {true, 200, -40000.0, 30000.0, "-10000", true}, // without the ".0" all share
        {false, 100, 0.0, 100.0, "50", true},           // room for one, without its ".0"
    };
    ShowAndWait(frame);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.length
                                        << " " << c.lower << ".." << c.upper);
        PlotAxisLabel* label = c.vertical ? yLabel : xLabel;
        PlotViewport v;
        // The same range goes on both axes, so one setup serves either strip and each reads the
        // axis it belongs to.
        v.left = c.lower;
        v.width = c.upper - c.lower;
        v.right = c.upper;
        v.top = c.upper;
        v.height = c.upper - c.lower;
        v.bottom = c.lower;
        v.pixWidth = v.pixRight = c.vertical ? 200 : c.length;
        v.pixHeight = v.pixBottom = c.vertical ? c.length : 200;
        // The sizes above are assigned directly, so the per-pixel scales derived from them must be
        // brought up to date before the plotter gets the viewport.
        v.UpdatePerPixel();
        plotter->SetViewport(v);
        wxMemoryDC unused;
        label->Draw(unused, plotter->GetViewport());
        const int w = c.vertical ? PlotAxisLabel::kStripWidth : c.length;
        const int h = c.vertical ? c.length : PlotAxisLabel::kStripHeight;
        DrawToBitmap(w, h, [&](wxDC& dc) { label->Render(dc, 0, 0); }); // places the fields
        std::vector<PlotAxisLabel::PlacedLabel> placed;
        // The labels are placed on the DC just rendered to, with the fields where Render left
        // them, so the boxes can be compared with the pixels drawn.
        const wxBitmap bitmap = DrawToBitmap(w, h, [&](wxDC& dc) {
            label->Render(dc, 0, 0);
            placed = label->PlaceTickLabels(dc, 0, 0);
        });
        const wxImage strip = bitmap.ConvertToImage();
        if (const char* folder = std::getenv("FSCV_PLOT_PNG_DIR"))
            strip.SaveFile(wxString::Format("%s/axis-labels-%s-%d-%g.png", folder,
                                            c.vertical ? "y" : "x", c.length, c.upper),
                           wxBITMAP_TYPE_PNG);
        bool shown = false;
        for (size_t i = 0; i < placed.size(); ++i) {
            const PlotAxisLabel::PlacedLabel& tick = placed[i];
            SCOPED_TRACE(testing::Message() << "label " << tick.text);
            shown = shown || tick.text == c.mustShow;
            // The loops below read the strip's pixels through this box, so a box reaching outside
            // must end the test first.
            ASSERT_TRUE(wxRect(strip.GetSize()).Contains(tick.box));
            // The same text in the same font on an empty bitmap is the reference: inside its box
            // the strip must show exactly this ink.
            const wxBitmap alone = DrawToBitmap(tick.box.width, tick.box.height, [&](wxDC& dc) {
                dc.SetFont(label->GetFont());
                dc.SetTextForeground(*wxBLACK);
                dc.DrawText(tick.text, 0, 0);
            });
            const wxImage aloneImage = alone.ConvertToImage();
            // first and last span the dark pixels along the strip's axis. Without any ink first
            // stays above last, which the assertion after the loops catches.
            int differing = 0, first = INT_MAX, last = INT_MIN;
            for (int x = 0; x < tick.box.width; ++x)
                for (int y = 0; y < tick.box.height; ++y) {
                    const int px = tick.box.x + x, py = tick.box.y + y;
                    const bool dark = IsDark(wxColour(strip.GetRed(px, py), strip.GetGreen(px, py),
                                                      strip.GetBlue(px, py)));
                    const bool darkAlone =
                        IsDark(wxColour(aloneImage.GetRed(x, y), aloneImage.GetGreen(x, y),
                                        aloneImage.GetBlue(x, y)));
                    // Only dark or not dark is compared, because the strip's ink need not be the
                    // pure black of the reference.
                    differing += dark != darkAlone ? 1 : 0;
                    if (dark) {
                        first = std::min(first, c.vertical ? py : px);
                        last = std::max(last, c.vertical ? py : px);
                    }
                }
            EXPECT_EQ(differing, 0); // no mark or other text through it
            ASSERT_LE(first, last);
            // first + last is twice the centre of the ink, so doubling the tick avoids rounding,
            // and 2 here means one pixel. For tick 45, ink from 40 to 51 gives 91 - 90 = 1 and
            // passes; 40 to 53 gives 3 and fails.
            EXPECT_LE(std::abs(first + last - 2 * tick.tick), 2) << first << ".." << last;
            for (wxTextCtrl* field : {label->GetLowerField(), label->GetUpperField()})
                EXPECT_FALSE(field->IsShown() && field->GetRect().Intersects(tick.box));
            if (i > 0) {
                // Relies on the labels coming in order along the axis, left to right or top to
                // bottom. The difference counts the blank pixels between two boxes: a right edge
                // at 20 and a left edge at 23 leave 2, just enough.
                const wxRect& before = placed[i - 1].box;
                EXPECT_GE(c.vertical ? tick.box.GetTop() - before.GetBottom() - 1
                                     : tick.box.GetLeft() - before.GetRight() - 1,
                          2);
            }
        }
        EXPECT_TRUE(shown) << c.mustShow;
        // Every tick keeps its mark.
        const std::vector<double> values =
            c.vertical ? PlotTickValues(v.top, v.bottom) : PlotTickValues(v.right, v.left);
        if (c.crowded) {
            EXPECT_LT(placed.size(), values.size());
        }
        for (double t : values) {
            // Mark positions come from the plotter's viewport, the one the strip was rendered
            // with.
            const PlotViewport shownView = plotter->GetViewport();
            // Column 58 and row 2 run through the middle part of the marks of the vertical and the
            // horizontal strip.
            const wxPoint mark =
                c.vertical ? wxPoint(58, shownView.YToPixel(t)) : wxPoint(shownView.XToPixel(t), 2);
            // Ticks on the strip's border are skipped, since their marks are cut off there.
            if (mark.x > 0 && mark.y > 0 && mark.x < w - 1 && mark.y < h - 1) {
                EXPECT_TRUE(
                    IsDark(wxColour(strip.GetRed(mark.x, mark.y), strip.GetGreen(mark.x, mark.y),
                                    strip.GetBlue(mark.x, mark.y))))
                    << "no mark for " << t;
            }
        }
    }
}
