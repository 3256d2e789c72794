// The GL axis strip: ticks, labels, formats, drawing and the axis event.
#include "plotting/gl/kgl_wxAxis.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include "plotting/gl/kglAxisTicks.h"
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

using fscv::test::PumpEvents;

namespace {

class AxisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "axis", wxDefaultPosition, wxSize(400, 300));
        panel = new wxPanel(frame);
        panel->SetBackgroundColour(*wxWHITE);
        panel->SetForegroundColour(*wxBLACK);
        axis = new kgl_wxAxis(panel, 26, "kgl_wxAxis");
        axis->SetSize(0, 0, 90, 204);
        panel->Bind(wxEVT_COMMAND_AXIS_UPDATED, [this](wxCommandEvent& event) {
            ++axisEvents;
            lastId = event.GetId();
            lastObject = event.GetEventObject();
        });
        ASSERT_TRUE(fscv::test::ShowAndWait(frame));
        axis->SetSize(0, 0, 90, 204);
        ASSERT_TRUE(
            fscv::test::PumpUntil([&] { return axis->GetClientSize().GetHeight() == 204; }));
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
    wxImage Drawn()
    {
        const wxSize size = axis->GetClientSize();
        wxBitmap bitmap(size.GetWidth(), size.GetHeight());
        {
            wxMemoryDC dc(bitmap);
            axis->Draw(dc);
        }
        return bitmap.ConvertToImage();
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    kgl_wxAxis* axis = nullptr;
    int axisEvents = 0;
    int lastId = 0;
    wxObject* lastObject = nullptr;
};

TEST_F(AxisTest, NewVerticalAxis)
{
    EXPECT_EQ(axis->orientation, wxVERTICAL);
    EXPECT_EQ(axis->upper, 100.0);
    EXPECT_EQ(axis->lower, 0.0);
    EXPECT_EQ(axis->labelFormat, "%0.1f");
    EXPECT_EQ(axis->GetUpperSpin()->GetId(), 12);
    EXPECT_EQ(axis->GetLowerSpin()->GetId(), 13);
    // The spin controls start at 1 and -1 until the owner sets the range.
    EXPECT_EQ(axis->GetUpperSpin()->GetTextCtrl()->GetValue(), "1.0");
    EXPECT_EQ(axis->GetLowerSpin()->GetTextCtrl()->GetValue(), "-1.0");
    EXPECT_EQ(axis->TickLabels(), (std::vector<wxString>{"0.0", "50.0"}));
    EXPECT_EQ(axis->TitleText(), "Label  pixels"); // the units begin with a blank

    // Tick lines run from the right edge 15 pixels in, at the strip's middle and
    // bottom rows (mapped over its whole height, as the canvas maps its grid).
    const wxImage image = Drawn();
    const int w = image.GetWidth(), h = image.GetHeight();
    EXPECT_LT(image.GetRed(w - 5, h / 2), 64);
    EXPECT_LT(image.GetRed(w - 5, h - 1), 64);
    EXPECT_GT(image.GetRed(w - 5, h * 3 / 4), 192);
    EXPECT_GT(image.GetRed(w - 17, h / 2), 192); // between the mark and its label
}

TEST_F(AxisTest, SetRangeChoosesTheFormatAndSendsNothing)
{
    axis->SetRange(-0.4, 1.1);
    EXPECT_EQ(axis->labelFormat, "%0.3f");
    EXPECT_EQ(axis->TickLabels(), (std::vector<wxString>{"-0.500", "0.000", "0.500", "1.000"}));
    EXPECT_EQ(axis->GetLowerSpin()->GetTextCtrl()->GetValue(), "-0.400");
    EXPECT_EQ(axis->GetUpperSpin()->GetTextCtrl()->GetValue(), "1.100");
    axis->SetRange(0, 5000);
    EXPECT_EQ(axis->labelFormat, "%0.1f");
    PumpEvents();
    EXPECT_EQ(axisEvents, 0);

    axis->autoFormat = false;
    axis->SetRange(0, 2e7);
    EXPECT_EQ(axis->labelFormat, "%0.1f");
    axis->UpdateLabelFormat();
    EXPECT_EQ(axis->labelFormat, "%0.1f");
}

TEST_F(AxisTest, EditingAnEndSendsTheAxisEvent)
{
    axis->SetRange(0, 10);
    Type(axis->GetUpperSpin(), "5");
    EXPECT_EQ(axis->upper, 5.0);
    EXPECT_EQ(axis->labelFormat, "%0.3f");
    EXPECT_EQ(axisEvents, 1); // processed at once
    EXPECT_EQ(lastId, 26);
    EXPECT_EQ(lastObject, axis);
    EXPECT_EQ(axis->GetUpperSpin()->GetTextCtrl()->GetValue(), "5.000");

    // A lower end above the upper end: exponent format, no ticks, still an event.
    Type(axis->GetLowerSpin(), "7");
    EXPECT_EQ(axis->lower, 7.0);
    EXPECT_EQ(axis->labelFormat, "%0.3e");
    EXPECT_TRUE(axis->TickValues().empty());
    EXPECT_EQ(axisEvents, 2);
    const wxImage image = Drawn();
    EXPECT_GT(image.GetRed(image.GetWidth() - 5, 100), 192); // no tick line
}

TEST_F(AxisTest, TitleAndHorizontalLayout)
{
    axis->units = "V";
    EXPECT_EQ(axis->TitleText(), "Label V");
    axis->showUnits = false;
    EXPECT_EQ(axis->TitleText(), "Label");
    axis->showTitle = false;
    EXPECT_EQ(axis->TitleText(), "");

    axis->SetHorizontal();
    axis->SetHorizontal(); // once only
    EXPECT_EQ(axis->orientation, wxHORIZONTAL);
    axis->SetSize(0, 0, 300, 40);
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return axis->GetClientSize().GetWidth() == 300; }));
    axis->Layout();
    // Lower end on the left, upper end on the right.
    EXPECT_LT(axis->GetLowerSpin()->GetPosition().x, axis->GetUpperSpin()->GetPosition().x);
    axis->SetRange(-0.4, 1.1);
    EXPECT_EQ(axis->TickValues().size(), 4u);
    // Tick at value 0: x = 0.4 * 300 / 1.5 = 80, line at x - 1 from y 0 to 5.
    const wxImage image = Drawn();
    EXPECT_LT(image.GetRed(79, 3), 64);
    EXPECT_GT(image.GetRed(79, 12), 192);
}

} // namespace

#include "plotting/gl/kglTextContrast.h"

namespace {

// The strongest contrast any pixel of the picture has against the background.
double BestContrast(const wxImage& image, const wxColour& background)
{
    double best = 1.0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            best = std::max(best, ContrastRatio(wxColour(image.GetRed(x, y), image.GetGreen(x, y),
                                                         image.GetBlue(x, y)),
                                                background));
    return best;
}

// Labels only (the tick marks are three pixels wide and would pass alone).
TEST_F(AxisTest, TickLabelsContrastEnoughWithTheirBackground)
{
    for (const wxColour& ink : {*wxBLACK, wxColour(150, 150, 150)}) {
        axis->SetForegroundColour(ink);
        axis->SetRange(0.0, 10.0);
        const wxImage strip = Drawn();
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        if (ink == *wxBLACK && std::getenv("FSCV_PLOT_PNG_DIR") != nullptr)
            strip.SaveFile(wxString(std::getenv("FSCV_PLOT_PNG_DIR")) + "/gl-axis.png",
                           wxBITMAP_TYPE_PNG);
        const wxImage labels = strip.GetSubImage(wxRect(15, 20, 40, 160));
        EXPECT_GE(BestContrast(labels, axis->GetBackgroundColour()), kMinimumTextContrast)
            << ink.GetAsString().utf8_str().data();
    }
}

} // namespace

namespace {

// Rows (vertical strip) or columns (horizontal) of the label area with ink.
int InkRows(const wxImage& image, int x0, int x1, int y0, int y1)
{
    int rows = 0;
    for (int y = y0; y < y1; ++y) {
        bool ink = false;
        for (int x = x0; x < x1 && !ink; ++x)
            ink = image.GetRed(x, y) < 128;
        rows += ink ? 1 : 0;
    }
    return rows;
}

// A tick on an end of the range would print its label next to the end label.
TEST_F(AxisTest, EndLabelsStandAloneWithoutATickLabelOverThem)
{
    axis->SetForegroundColour(*wxBLACK);
    axis->SetRange(0.0, 10.0);
    const wxImage strip = Drawn();
    wxMemoryDC measure;
    measure.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const int textHeight = measure.GetTextExtent("0.00").GetHeight();
    const int h = strip.GetHeight();
    // The lowest label rows hold one line of text, not two offset copies.
    EXPECT_LE(InkRows(strip, 15, 55, h - 2 * textHeight, h), textHeight);
    EXPECT_LE(InkRows(strip, 15, 55, 0, 2 * textHeight), textHeight);
}

// A narrow X strip (the plot's screenshot shows it without its range
// controls): a grid line inside an end label's width draws no mark through it.
TEST_F(AxisTest, NarrowHorizontalStripDrawsNoTickMarkThroughItsEndLabels)
{
    axis->SetHorizontal();
    axis->SetSize(0, 0, 140, 87);
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return axis->GetClientSize().GetWidth() == 140; }));
    axis->SetForegroundColour(*wxBLACK);
    axis->SetRange(-0.4, 1.4);
    const wxImage strip = Drawn();
    const wxString lowerText = wxFloatSpinCtrl::FormatNumber(axis->labelFormat, -0.4);
    const wxString upperText = wxFloatSpinCtrl::FormatNumber(axis->labelFormat, 1.4);
    // Each end label as drawn alone, on the same background.
    wxBitmap aloneBitmap(strip.GetWidth(), strip.GetHeight());
    wxMemoryDC dc(aloneBitmap);
    dc.SetBackground(wxBrush(axis->GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(axis->axisFont);
    dc.SetTextForeground(*wxBLACK);
    const wxSize lowerSize = dc.GetTextExtent(lowerText);
    const wxSize upperSize = dc.GetTextExtent(upperText);
    const int upperStart = strip.GetWidth() - upperSize.GetWidth() - 3;
    const int row = kgl_wxAxis::kLabelTop;
    dc.DrawText(lowerText, 3, row);
    dc.DrawText(upperText, upperStart, row);
    dc.SelectObject(wxNullBitmap);
    const wxImage alone = aloneBitmap.ConvertToImage();
    const auto dark = [](const wxImage& image, int x, int y) {
        return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128;
    };
    int marksInLabels = 0;
    for (double value : axis->TickValues()) {
        const int x = int((value + 0.4) / 1.8 * 140.0);
        marksInLabels += (x < 3 + lowerSize.GetWidth() || x >= upperStart) ? 1 : 0;
    }
    ASSERT_GT(marksInLabels, 0); // the case this test is about
    for (const wxRect& box :
         {wxRect(wxPoint(3, row), lowerSize), wxRect(wxPoint(upperStart, row), upperSize)})
        for (int x = box.GetLeft(); x <= box.GetRight(); ++x)
            for (int y = box.GetTop(); y <= box.GetBottom(); ++y)
                EXPECT_EQ(dark(strip, x, y), dark(alone, x, y)) << x << "," << y;
}

} // namespace

namespace {

// Checks each label the axis places for ticks on [tickStart, tickStart +
// tickLength) against the strip as drawn: nothing but the label inside its
// box, its ink centred on its tick (within a pixel), no range control over
// it, two pixels at least to the next one. Returns how many there are.
size_t ExpectLabelsOnTheirTicks(kgl_wxAxis* axis, const wxImage& strip, int tickStart,
                                int tickLength)
{
    wxBitmap scratch(1, 1);
    wxMemoryDC measure(scratch);
    measure.SetFont(axis->axisFont);
    const std::vector<kgl_wxAxis::PlacedLabel> placed =
        axis->PlaceTickLabels(measure, tickStart, tickLength);
    const bool horizontal = axis->orientation == wxHORIZONTAL;
    for (size_t i = 0; i < placed.size(); ++i) {
        const kgl_wxAxis::PlacedLabel& label = placed[i];
        SCOPED_TRACE(testing::Message() << "label " << label.text);
        if (!wxRect(strip.GetSize()).Contains(label.box)) {
            ADD_FAILURE() << "outside the strip";
            continue;
        }
        wxBitmap aloneBitmap(label.box.GetWidth(), label.box.GetHeight());
        {
            wxMemoryDC dc(aloneBitmap);
            dc.SetBackground(wxBrush(axis->GetBackgroundColour()));
            dc.Clear();
            dc.SetFont(axis->axisFont);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(label.text, 0, 0);
        }
        const wxImage alone = aloneBitmap.ConvertToImage();
        int differing = 0, first = INT_MAX, last = INT_MIN;
        for (int x = 0; x < label.box.GetWidth(); ++x)
            for (int y = 0; y < label.box.GetHeight(); ++y) {
                const int red = strip.GetRed(label.box.x + x, label.box.y + y);
                differing += (red < 128) != (alone.GetRed(x, y) < 128) ? 1 : 0;
                if (red < 128) {
                    first = std::min(first, horizontal ? label.box.x + x : label.box.y + y);
                    last = std::max(last, horizontal ? label.box.x + x : label.box.y + y);
                }
            }
        EXPECT_EQ(differing, 0); // no mark or other text through it
        EXPECT_LE(first, last);  // inked
        if (first <= last) {
            EXPECT_LE(std::abs((first + last) - 2 * label.tick), 2) << first << ".." << last;
        }
        for (wxFloatSpinCtrl* spin : {axis->GetLowerSpin(), axis->GetUpperSpin()})
            EXPECT_FALSE(spin->IsShown() && spin->GetRect().Intersects(label.box));
        if (i > 0) {
            const wxRect& before = placed[i - 1].box;
            const int apart = horizontal ? label.box.GetLeft() - before.GetRight() - 1
                                         : label.box.GetTop() - before.GetBottom() - 1;
            EXPECT_GE(apart, 2);
        }
    }
    return placed.size();
}

// A long time range puts wide tick labels under the title between the range
// controls: no label may touch the title, whatever the strip's width.
TEST_F(AxisTest, HorizontalTickLabelsKeepClearOfTheTitle)
{
    axis->SetHorizontal();
    axis->title = "Time";
    axis->units = "s";
    axis->SetForegroundColour(*wxBLACK);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    struct Case
    {
        int width;
        double lower, upper;
        int points; // the font's size: taller labels reach down to the title
    };
    for (const Case& c :
         {Case{300, 0.0, 500.0, 8}, Case{390, 0.0, 500.0, 8}, Case{600, 0.0, 500.0, 8},
          Case{390, 0.0, 5000.0, 8}, Case{390, -1500.0, 1500.0, 8}, Case{600, 0.0, 500.0, 11},
          Case{800, 0.0, 500.0, 12}}) {
        axis->axisFont.SetPointSize(c.points);
        axis->SetSize(0, 0, c.width, 60);
        ASSERT_TRUE(
            fscv::test::PumpUntil([&] { return axis->GetClientSize().GetWidth() == c.width; }));
        axis->ArrangeRangeControls();
        axis->SetRange(c.lower, c.upper);
        const wxImage strip = Drawn();
        if (std::getenv("FSCV_PLOT_PNG_DIR") != nullptr)
            strip.SaveFile(wxString::Format("%s/gl-axis-title-%d-%g-%d.png",
                                            std::getenv("FSCV_PLOT_PNG_DIR"), c.width, c.upper,
                                            c.points),
                           wxBITMAP_TYPE_PNG);
        // The title as drawn alone, on the same background.
        wxBitmap aloneBitmap(strip.GetWidth(), strip.GetHeight());
        {
            wxMemoryDC dc(aloneBitmap);
            dc.SetBackground(wxBrush(axis->GetBackgroundColour()));
            dc.Clear();
            dc.SetFont(axis->axisFont);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(axis->TitleText(), axis->TitleRect().GetPosition());
        }
        const wxImage alone = aloneBitmap.ConvertToImage();
        const wxRect box = axis->TitleRect().Inflate(1).Intersect(
            wxRect(0, 0, strip.GetWidth(), strip.GetHeight()));
        int differing = 0;
        for (int x = box.GetLeft(); x <= box.GetRight(); ++x)
            for (int y = box.GetTop(); y <= box.GetBottom(); ++y)
                differing += strip.GetRed(x, y) != alone.GetRed(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << c.width << " " << c.upper;
        // The labels drawn stay whole and apart.
        EXPECT_GT(ExpectLabelsOnTheirTicks(axis, strip, 0, c.width), 0u)
            << c.width << " " << c.upper;
    }
}

// Across ranges and sizes of both kinds of strip: each label centred on its
// tick, nothing drawn through it, none under a range control or touching its
// neighbour; a label left out keeps its tick's mark.
TEST_F(AxisTest, TickLabelsSitCentredOnTheirTicks)
{
    struct Case
    {
        bool horizontal;
        int width, height;
        double lower, upper;
        bool crowded; // too many ticks for a label each
    };
    const Case cases[] = {
        {false, 90, 204, 0.0, 100.0, false},
        {false, 90, 300, -0.4, 3.2, false},
        {false, 80, 150, -40000.0, 30000.0, true},
        {false, 80, 400, -500.0, 1500.0, false},
        {true, 300, 40, -0.4, 1.4, false},
        {true, 220, 40, 0.0, 5000.0, true},
        {true, 500, 40, -1500.0, 1500.0, false},
        // Room for one short label between the end values: "50", not "50.0".
        {true, 150, 40, 0.0, 100.0, true},
    };
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "horizontal " : "vertical ") << c.width
                                        << "x" << c.height << " " << c.lower << ".." << c.upper);
        if (c.horizontal)
            axis->SetHorizontal();
        axis->SetForegroundColour(*wxBLACK);
        axis->SetSize(0, 0, c.width, c.height);
        ASSERT_TRUE(fscv::test::PumpUntil(
            [&] { return axis->GetClientSize() == wxSize(c.width, c.height); }));
        axis->SetRange(c.lower, c.upper);
        axis->Layout();
        PumpEvents();
        const wxImage strip = Drawn();
        if (const char* folder = std::getenv("FSCV_PLOT_PNG_DIR"))
            strip.SaveFile(wxString::Format("%s/gl-axis-labels-%s-%d-%g.png", folder,
                                            c.horizontal ? "x" : "y", c.width, c.upper),
                           wxBITMAP_TYPE_PNG);
        const int length = c.horizontal ? c.width : c.height;
        const size_t drawn = ExpectLabelsOnTheirTicks(axis, strip, 0, length);
        EXPECT_GT(drawn, 0u);
        const std::vector<kglAxisTick> ticks =
            kglAxisTickMarks(c.lower, c.upper, length, c.horizontal);
        if (c.crowded) {
            EXPECT_LT(drawn, ticks.size());
        }
        // Every tick keeps its mark, labelled or not.
        for (const kglAxisTick& tick : ticks) {
            const wxPoint mark =
                c.horizontal ? wxPoint(tick.pixel, 2) : wxPoint(c.width - 7, tick.pixel);
            if (wxRect(strip.GetSize()).Contains(mark)) {
                EXPECT_LT(strip.GetRed(mark.x, mark.y), 128) << "no mark for " << tick.value;
            }
        }
    }
}

} // namespace
