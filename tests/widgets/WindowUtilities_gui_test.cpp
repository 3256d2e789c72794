/*
 * Checks free functions that decode bitmaps, centre windows, size and draw printed images, tidy
 * file dialog wildcards and switch scroll bars. EncodeImage and TwoColourImage make the inputs, so
 * expected colours follow from which half of an image a pixel lies in. The sizing, centring and
 * wildcard rules are checked as plain arithmetic or text. Tests on real windows show them first
 * and then poll with PumpUntil, because a window system may apply moves and layout later than the
 * call.
 */
#include "widgets/WindowUtilities.h"

#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/printdlg.h>
#include <wx/scrolwin.h>
#include <wx/testing.h>

#include <string>

namespace {

// Saves through the wxImage handler for the type, so that handler must be registered first;
// WindowUtilitiesTest does this. A failed save is reported here but does not stop the caller.
std::string EncodeImage(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// The split is at width / 2 in whole numbers: for width 16, columns 0 to 7 are red and 8 to 15
// blue. An odd width gives the extra column to blue.
wxImage TwoColourImage(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, x < width / 2 ? 255 : 0, 0, x < width / 2 ? 0 : 255);
    return image;
}

class WindowUtilitiesTest : public testing::Test
{
protected:
    // Runs once before the first test of this fixture. Without the handlers neither EncodeImage
    // nor the decoding under test could deal with PNG or JPEG.
    static void SetUpTestSuite() { wxInitAllImageHandlers(); }
};

} // namespace

TEST_F(WindowUtilitiesTest, BitmapFromMemoryDecodesPngAndJpegBytes)
{
    const wxImage source = TwoColourImage(16, 16);
    const std::string png = EncodeImage(source, wxBITMAP_TYPE_PNG);
    const wxBitmap fromPng = BitmapFromMemory(png.data(), static_cast<int>(png.size()));
    ASSERT_TRUE(fromPng.IsOk());
    EXPECT_EQ(fromPng.GetWidth(), 16);
    EXPECT_EQ(fromPng.GetHeight(), 16);
    const wxImage back = fromPng.ConvertToImage();
    // PNG is lossless, so exact channel values can be expected; column 2 is in the red half and
    // column 13 in the blue half.
    EXPECT_EQ(back.GetRed(2, 5), 255);
    EXPECT_EQ(back.GetBlue(13, 5), 255);

    const std::string jpeg = EncodeImage(TwoColourImage(640, 480), wxBITMAP_TYPE_JPEG);
    const wxBitmap fromJpeg = BitmapFromMemory(jpeg.data(), static_cast<int>(jpeg.size()));
    ASSERT_TRUE(fromJpeg.IsOk());
    // JPEG is lossy, so only the size is compared and not the colours.
    EXPECT_EQ(fromJpeg.GetSize(), wxSize(640, 480));
}

TEST_F(WindowUtilitiesTest, BitmapFromMemoryGivesAnInvalidBitmapForBadBytes)
{
    const std::string garbage = "definitely not an image file";
    EXPECT_FALSE(BitmapFromMemory(garbage.data(), static_cast<int>(garbage.size())).IsOk());
    const std::string png = EncodeImage(TwoColourImage(16, 16), wxBITMAP_TYPE_PNG);
    // Twenty bytes hold the PNG signature and the start of the IHDR chunk up to the width, so the
    // format is recognisable but there are no pixels.
    EXPECT_FALSE(BitmapFromMemory(png.data(), 20).IsOk()); // header only, truncated
    // Pointer and length are tested separately: a null pointer fails despite a positive length,
    // and a valid pointer fails with length zero.
    EXPECT_FALSE(BitmapFromMemory(nullptr, 10).IsOk());
    EXPECT_FALSE(BitmapFromMemory(png.data(), 0).IsOk());
}

TEST(CentreWindowOn, CentresOnTheReferenceRectangle)
{
    // Half the spare room is added to the rectangle's origin: 100 + (1000 - 400) / 2 = 400 and 100
    // + (800 - 300) / 2 = 350.
    EXPECT_EQ(CentredPosition(wxSize(400, 300), wxRect(100, 100, 1000, 800)), wxPoint(400, 350));
    // Odd differences truncate toward zero, also when the window is larger.
    EXPECT_EQ(CentredPosition(wxSize(401, 301), wxRect(0, 0, 1000, 800)), wxPoint(299, 249));
    // The spare width is -1 and -1 / 2 is 0 in C++; rounding down would give -1.
    EXPECT_EQ(CentredPosition(wxSize(1001, 800), wxRect(0, 0, 1000, 800)), wxPoint(0, 0));
    CentreWindowOn(nullptr, nullptr); // nothing to move
}

TEST(CentreWindowOn, MovesARealWindowOverItsReference)
{
    auto* reference =
        new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(100, 100), wxSize(1000, 800));
    auto* window = new wxFrame(nullptr, wxID_ANY, "window", wxPoint(0, 0), wxSize(400, 300));
    ASSERT_TRUE(fscv::test::ShowAndWait(reference));
    ASSERT_TRUE(fscv::test::ShowAndWait(window));
    // Sizes and position are read back after showing, since a window manager may not grant exactly
    // what was asked for. The expected point is worked out from these real values.
    const wxSize before = window->GetSize();
    const wxRect area(reference->GetScreenPosition(), reference->GetSize());

    CentreWindowOn(window, reference);
    const wxPoint expected = CentredPosition(before, area);
    EXPECT_TRUE(fscv::test::PumpUntil([&] { return window->GetPosition() == expected; }))
        << "at " << window->GetPosition().x << "," << window->GetPosition().y;
    EXPECT_EQ(window->GetSize(), before);

    // Destroy on a top-level window only queues the deletion, so events are pumped afterwards to
    // let it happen before the next test.
    reference->Destroy();
    window->Destroy();
    fscv::test::PumpEvents();
}

TEST(PrintImageSize, ModesScaleAsTheirRulesSay)
{
    // An A4 page at 600 dpi: 4960 x 7015 pixels, 210 mm wide.
    const PrintPageGeometry a4{4960, 7015, 210};
    const wxSize image(800, 600);
    struct Case
    {
        // Height comes before width, in the order of ComputePrintImageSize's arguments; -1 means
        // not given.
        int mode, heightMm, widthMm;
        wxSize expected;
    };
    // The page has 4960 / 210 = 23.619 pixels per millimetre, used for heights too. 100 mm wide
    // gives 2361.9, cut to 2361; the height is taken from the uncut value, 2361.9 * 600 / 800 =
    // 1771.4, as 2361 would give only 1770. With both sizes given the proportions are not kept.
    // Fitting uses the smaller of 4960 / 800 = 6.2 and 7015 / 600 = 11.7.
    const Case cases[] = {
        {PRINT_IMAGE_NATURAL, 50, 50, wxSize(800, 600)},
        {PRINT_IMAGE_PAGE_WIDTH, -1, -1, wxSize(4960, 3720)},
        {PRINT_IMAGE_MILLIMETRES, -1, 100, wxSize(2361, 1771)},
        {PRINT_IMAGE_MILLIMETRES, 100, -1, wxSize(3149, 2361)},
        {PRINT_IMAGE_MILLIMETRES, 50, 100, wxSize(2361, 1180)},
        // No size given, or an unknown mode: the whole image fitted inside the page.
        {PRINT_IMAGE_MILLIMETRES, -1, -1, wxSize(4960, 3720)},
        {7, 10, 10, wxSize(4960, 3720)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputePrintImageSize(c.mode, c.heightMm, c.widthMm, a4, image), c.expected)
            << "mode " << c.mode << " h " << c.heightMm << " w " << c.widthMm;
}

TEST(PrintImageSize, NothingToPrintWithoutImageOrPageSize)
{
    const PrintPageGeometry a4{4960, 7015, 210};
    // With a width of 0 mm there is no pixel density to convert millimetres with.
    const PrintPageGeometry noMillimetres{4960, 7015, 0};
    const PrintPageGeometry noPage{0, 0, 0};
    EXPECT_EQ(ComputePrintImageSize(PRINT_IMAGE_PAGE_WIDTH, -1, -1, a4, wxSize(0, 600)),
              wxSize(0, 0));
    EXPECT_EQ(ComputePrintImageSize(PRINT_IMAGE_MILLIMETRES, -1, 100, a4, wxSize(800, 0)),
              wxSize(0, 0));
    EXPECT_EQ(
        ComputePrintImageSize(PRINT_IMAGE_MILLIMETRES, -1, 100, noMillimetres, wxSize(800, 600)),
        wxSize(0, 0));
    EXPECT_EQ(ComputePrintImageSize(PRINT_IMAGE_PAGE_WIDTH, -1, -1, noPage, wxSize(800, 600)),
              wxSize(0, 0));
    EXPECT_EQ(ComputePrintImageSize(9, -1, -1, noPage, wxSize(800, 600)), wxSize(0, 0));
    // Sizes no pixel count can hold give no size instead of an undefined conversion.
    EXPECT_EQ(ComputePrintImageSize(PRINT_IMAGE_MILLIMETRES, -1, 200000000, a4, wxSize(800, 600)),
              wxSize(0, 0));
    // 200000000 mm is about 4.7 billion pixels, beyond a 32-bit int. Each given side is judged
    // alone, so the 50 mm height still yields 1180.
    EXPECT_EQ(ComputePrintImageSize(PRINT_IMAGE_MILLIMETRES, 50, 200000000, a4, wxSize(800, 600)),
              wxSize(0, 1180));
    // Only -1 stands for a missing size; -5 counts as given and yields nothing, not the fitted
    // image.
    EXPECT_EQ(ComputePrintImageSize(PRINT_IMAGE_MILLIMETRES, -1, -5, a4, wxSize(800, 600)),
              wxSize(0, 0));
}

// Spaces are removed around each part between bars and around each pattern between semicolons,
// while spaces inside a description stay.
TEST(PlainWildcard, TrimsEveryDescriptionAndPattern)
{
    const struct
    {
        const char* given;
        const char* plain;
    } cases[] = {
        {"Tab Seperated Files (*.tsv) | *.tsv", "Tab Seperated Files (*.tsv)|*.tsv"},
        {"Trivane Files (*.tsv;*.fscv)|*.tsv; *.fscv | Tab Seperated Files (*.tsv) | *.tsv",
         "Trivane Files (*.tsv;*.fscv)|*.tsv;*.fscv|Tab Seperated Files (*.tsv)|*.tsv"},
        {"JPG files (*.jpg)|*.jpg", "JPG files (*.jpg)|*.jpg"},
        {"*.jpg", "*.jpg"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainWildcard(c.given), c.plain) << c.given;
}

TEST(DrawImageOnPage, DrawsTheScaledImageAtThePageOrigin)
{
    const wxImage image = TwoColourImage(80, 60); // red left half, blue right half
    struct Case
    {
        int mode;
        wxPoint red, blue, blank;
    };
    // At page width the scale is 200 / 80 = 2.5, so the colours meet at x = 100 and the probes sit
    // at 90 and 110. A blank point of -1 skips the white check, as no page is left uncovered.
    const Case cases[] = {
        {PRINT_IMAGE_NATURAL, wxPoint(10, 10), wxPoint(70, 50), wxPoint(100, 20)},
        // As wide as the 200-pixel page: 200 x 150, cut off at the page's bottom.
        {PRINT_IMAGE_PAGE_WIDTH, wxPoint(90, 90), wxPoint(110, 90), wxPoint(-1, -1)},
    };
    for (const Case& c : cases) {
        wxBitmap page(200, 100, 24);
        wxMemoryDC dc(page);
        // A new bitmap's contents are undefined, so the page is made white before drawing.
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        EXPECT_TRUE(DrawImageOnPage(dc, image, c.mode, -1, -1)) << c.mode;
        // The bitmap must be released from the DC before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        const wxImage printed = page.ConvertToImage();
        EXPECT_EQ(printed.GetRed(c.red.x, c.red.y), 255) << c.mode;
        EXPECT_EQ(printed.GetBlue(c.red.x, c.red.y), 0) << c.mode;
        EXPECT_EQ(printed.GetBlue(c.blue.x, c.blue.y), 255) << c.mode;
        EXPECT_EQ(printed.GetRed(c.blue.x, c.blue.y), 0) << c.mode;
        if (c.blank.x >= 0) {
            // Neither image colour has any green, so full green can only be the white page.
            EXPECT_EQ(printed.GetGreen(c.blank.x, c.blank.y), 255) << c.mode;
        }
    }
    EXPECT_EQ(image.GetSize(), wxSize(80, 60));
    wxBitmap page(200, 100, 24);
    wxMemoryDC dc(page);
    EXPECT_FALSE(DrawImageOnPage(dc, wxImage(), PRINT_IMAGE_NATURAL, -1, -1));
}

TEST(PrintImageDialog, CancelPrintsNothingAndLeavesTheImage)
{
    const wxImage image = TwoColourImage(80, 60);
    // The hook answers the print dialog with Cancel without showing it, and fails the test if no
    // such dialog is opened.
    wxTEST_DIALOG(PrintImage(nullptr, image, PRINT_IMAGE_MILLIMETRES, -1, 100),
                  wxExpectDismissableModal<wxPrintDialogBase>(wxID_CANCEL));
    EXPECT_EQ(image.GetSize(), wxSize(80, 60));
}

TEST(ShowPlainScrollBars, ABarTakesRoomBesideContentThatDoesNotFitAndOnlyScrolledWindowsChange)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bars", wxPoint(0, 0), wxSize(300, 200));
    auto* scrolled =
        new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    auto* plain = new wxWindow(frame, wxID_ANY);
    EXPECT_TRUE(ShowPlainScrollBars(scrolled));
    EXPECT_FALSE(ShowPlainScrollBars(plain));
    EXPECT_FALSE(ShowPlainScrollBars(nullptr));
    // Only vertical scrolling is enabled; 5000 pixels of content in a 150 pixel window make the
    // bar necessary.
    scrolled->SetScrollRate(0, 10);
    scrolled->SetVirtualSize(100, 5000);
    scrolled->SetSize(0, 0, 150, 150);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    // An overlay indicator would leave the whole width to the content.
    EXPECT_TRUE(
        fscv::test::PumpUntil([&] { return scrolled->GetClientSize().x < scrolled->GetSize().x; }));
    // Floating again, the bar leaves the whole width to the content (a narrow
    // window whose bar would cover all it shows).
    EXPECT_TRUE(ShowPlainScrollBars(scrolled, false));
    EXPECT_TRUE(fscv::test::PumpUntil(
        [&] { return scrolled->GetClientSize().x == scrolled->GetSize().x; }));
    frame->Destroy();
    fscv::test::PumpEvents();
}
