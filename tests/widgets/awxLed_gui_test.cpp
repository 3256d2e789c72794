/*
 * Checks a lamp control by the colour of single pixels, mostly read from its backing bitmap. Build
 * creates the control and stores its parent's background in g_face, which Classify needs before it
 * can tell background from lamp. Tests then change state or colour and look at the centre pixel
 * straight away, as drawing into the bitmap does not wait for a paint event. Blinking depends on a
 * timer and is checked both through the event loop and by calling the timer directly.
 */
#include "widgets/awxLed.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

enum class Lamp
{
    Face,
    Grey,
    Red,
    Green,
    Yellow,
    Other
};

// Classifies a pixel of the backing bitmap by its dominant colour.
// Face: the parent's background, which the LED shows around its lamp.
wxColour g_face;
Lamp Classify(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    const wxColour face = g_face;
    // Has to come first: a neutral grey background would otherwise be reported as Grey, the colour
    // of a lamp that is off.
    if (r == face.Red() && g == face.Green() && b == face.Blue())
        return Lamp::Face;
    if (r > 150 && g < 80 && b < 80)
        return Lamp::Red;
    if (g > 150 && r < 80 && b < 80)
        return Lamp::Green;
    if (r > 150 && g > 150 && b < 80)
        return Lamp::Yellow;
    if (std::abs(r - g) < 8 && std::abs(g - b) < 8)
        return Lamp::Grey;
    return Lamp::Other;
}

class LedTest : public ::testing::Test
{
protected:
    // Overwrites the frame and LED pointers, so a test that builds twice must destroy the first
    // frame itself.
    awxLed* Build(const wxSize& size)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "led");
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        led = new awxLed(frame, size);
        g_face = ParentBackgroundColour(led);
        sizer->Add(led, 0, wxALL, 4);
        frame->SetSizer(sizer);
        // An expectation and not an assertion, because GoogleTest's fatal assertions cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(ShowAndWait(frame));
        return led;
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpEvents();
    }
    Lamp Centre() const
    {
        const wxImage image = led->GetBackingBitmap().ConvertToImage();
        return Classify(image, image.GetWidth() / 2, image.GetHeight() / 2);
    }

    wxFrame* frame = nullptr;
    awxLed* led = nullptr;
};

} // namespace

TEST_F(LedTest, CornersShowTheParentsBackgroundOnScreen)
{
    // Set up by hand because the LED has to sit on a panel here, while Build places it directly on
    // the frame.
    frame = new wxFrame(nullptr, wxID_ANY, "led on a panel");
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    led = new awxLed(panel, wxSize(24, 24));
    g_face = ParentBackgroundColour(led);
    sizer->Add(led, 0, wxALL, 8);
    panel->SetSizer(sizer);
    ASSERT_TRUE(ShowAndWait(frame));
    led->SetState(awxLed::STATE_ON);
    const wxImage shown = fscv::test::GrabWindow(panel);
    fscv::test::SaveWindowPng(panel, "led_on_panel");
    const wxPoint corner = led->GetPosition();
    // Four pixels up and left of the LED is inside the sizer's 8 pixel border, so this point shows
    // bare panel to compare the corners with.
    const wxPoint outside(corner.x - 4, corner.y - 4);
    for (const wxPoint& at : {corner, wxPoint(corner.x + 23, corner.y + 23)}) {
        EXPECT_EQ(shown.GetRed(at.x, at.y), shown.GetRed(outside.x, outside.y));
        EXPECT_EQ(shown.GetGreen(at.x, at.y), shown.GetGreen(outside.x, outside.y));
        EXPECT_EQ(shown.GetBlue(at.x, at.y), shown.GetBlue(outside.x, outside.y));
    }
    EXPECT_EQ(Classify(shown, corner.x + 12, corner.y + 12), Lamp::Red);
}

TEST_F(LedTest, ConstructionGivesAFixedSizeRedLampThatIsOff)
{
    Build(wxSize(16, 16));
    EXPECT_EQ(led->GetState(), 0);
    EXPECT_EQ(led->GetName(), "control");
    EXPECT_EQ(led->GetMinSize(), wxSize(16, 16));
    EXPECT_EQ(led->GetMaxSize(), wxSize(16, 16));
    EXPECT_FALSE(led->GetBlinkTimer()->IsRunning());
    led->Redraw();
    EXPECT_EQ(Centre(), Lamp::Grey);
    led->SetState(1);
    EXPECT_EQ(Centre(), Lamp::Red);
}

TEST_F(LedTest, ColourShowsOnlyFromTheNextRedraw)
{
    Build(wxSize(16, 16));
    led->SetState(1);
    struct Case
    {
        int code;
        Lamp lamp;
    };
    // Codes 7 and 0 name no other colour and leave the lamp red.
    const Case cases[] = {
        {2, Lamp::Green}, {3, Lamp::Yellow}, {1, Lamp::Red}, {7, Lamp::Red}, {0, Lamp::Red}};
    Lamp before = Centre();
    for (const Case& c : cases) {
        led->SetColour(c.code);
        EXPECT_EQ(Centre(), before) << c.code; // SetColour alone draws nothing
        led->SetState(1);
        EXPECT_EQ(Centre(), c.lamp) << c.code;
        before = c.lamp;
    }
    // A plain refresh is a redraw too, as the main window's colour switches rely on.
    led->SetColour(2);
    // The check follows without pumping events, so Refresh itself must update the bitmap.
    led->Refresh();
    EXPECT_EQ(Centre(), Lamp::Green);
}

TEST_F(LedTest, OtherStatesShowOnWhenOddAndOffWhenEven)
{
    Build(wxSize(16, 16));
    led->SetColour(2);
    struct Case
    {
        int state;
        Lamp lamp;
    };
    // State 2 is missing because it blinks. The -1 case matters because -1 % 2 is -1 in C++, so a
    // test for a remainder of 1 would take it for even.
    const Case cases[] = {{0, Lamp::Grey}, {1, Lamp::Green},  {3, Lamp::Green},
                          {4, Lamp::Grey}, {-1, Lamp::Green}, {5, Lamp::Green}};
    for (const Case& c : cases) {
        led->SetState(c.state);
        EXPECT_EQ(Centre(), c.lamp) << c.state;
        EXPECT_FALSE(led->GetBlinkTimer()->IsRunning()) << c.state;
    }
}

TEST_F(LedTest, BlinkingAlternatesEveryHalfSecondAndFreezesWhenLeft)
{
    Build(wxSize(16, 16));
    led->SetColour(2);
    led->SetState(2);
    BlinkTimer* timer = led->GetBlinkTimer();
    ASSERT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), 500);
    EXPECT_FALSE(timer->IsOneShot());
    EXPECT_EQ(led->GetBlinkPhase(), 0);
    EXPECT_EQ(Centre(), Lamp::Grey); // phase 0 shows the off image first

    // The real timer fires through the event loop.
    ASSERT_TRUE(
        PumpUntil([&] { return led->GetBlinkPhase() == 1; }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(Centre(), Lamp::Green);

    // Replacing the on image while blinking shows at the next switch.
    led->SetColour(1);
    // Two direct calls take the phase from 1 to 0 and back to 1, so the new on image is fetched.
    // No events are pumped in between, so the real timer cannot add a step.
    timer->Notify();
    timer->Notify();
    EXPECT_EQ(led->GetBlinkPhase(), 1);
    EXPECT_EQ(Centre(), Lamp::Red);

    led->SetState(0);
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(led->GetBlinkPhase(), 1); // frozen, not reset
    led->SetState(2);
    EXPECT_EQ(Centre(), Lamp::Red); // resumes with the phase it had
}

TEST_F(LedTest, LargerControlCentresTheLampSmallerOneClips)
{
    Build(wxSize(24, 20));
    // The lamp image is 16 pixels square, so the offsets are (24 - 16) / 2 = 4 and (20 - 16) / 2 =
    // 2; they may settle only after layout.
    PumpUntil([&] { return led->GetImageOffset() == wxPoint(4, 2); });
    EXPECT_EQ(led->GetImageOffset(), wxPoint(4, 2));
    led->SetState(1);
    const wxImage big = led->GetBackingBitmap().ConvertToImage();
    ASSERT_EQ(big.GetWidth(), 24);
    ASSERT_EQ(big.GetHeight(), 20);
    EXPECT_EQ(Classify(big, 1, 1), Lamp::Face);
    EXPECT_EQ(Classify(big, 12, 10), Lamp::Red);
    frame->Destroy();

    Build(wxSize(10, 10));
    PumpEvents();
    // Centring would give (10 - 16) / 2 = -3, but the offset stops at 0, so the lamp is cut at the
    // right and bottom.
    EXPECT_EQ(led->GetImageOffset(), wxPoint(0, 0));
    led->SetState(1);
    const wxImage small = led->GetBackingBitmap().ConvertToImage();
    EXPECT_EQ(small.GetWidth(), 10);
    EXPECT_EQ(Classify(small, 8, 8), Lamp::Red); // the disc centre lands at the corner
}

TEST_F(LedTest, CollapsedControlDrawsNothingAndSurvives)
{
    Build(wxSize(16, 16));
    // The constructor fixes the minimum size, so it has to be lifted before the control can shrink
    // to nothing.
    led->SetMinSize(wxSize(0, 0));
    led->SetSize(0, 0);
    wxSizeEvent size(wxSize(0, 0), led->GetId());
    size.SetEventObject(led);
    // Delivers the zero size at once instead of relying on the window system to send such an
    // event.
    led->ProcessWindowEvent(size);
    led->SetState(1);
    led->Redraw();
    // The bitmap must stay valid even though there is no area to draw.
    EXPECT_TRUE(led->GetBackingBitmap().IsOk());
}

TEST_F(LedTest, DestroyingABlinkingLedStopsItsTimer)
{
    Build(wxSize(16, 16));
    led->SetState(2);
    ASSERT_TRUE(led->GetBlinkTimer()->IsRunning());
    led->Destroy();
    // A child window is deleted at once by Destroy, so the pointer must not be used again;
    // TearDown needs only the frame.
    led = nullptr;
    // A timer left running would fire into a freed LED within two of its periods.
    EXPECT_TRUE(fscv::test::PumpTimerPeriods(awxLed::kBlinkPeriodMs, 2));
}
