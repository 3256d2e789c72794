// The time scroll bar, the time control panel and the real-valued scroll bar
// on real windows.
#include "widgets/wxRealScrollBar.h"
#include "widgets/wx_rzHighTimeControlPanel.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

// The start has a fraction of half a second, so code that drops the fraction gives a time that no
// longer equals it.
const rzHighTime kStart(1700000000, 0.5);
// Differs from the scroll bar's own id 0, so the id in an event tells whether the panel has
// replaced it.
const int kPanelId = 203;

// Gives the time this many seconds after kStart; a negative value gives a time before it.
rzHighTime At(double seconds)
{
    return rzHighTime::AddSeconds(kStart, seconds);
}

// Shows the panel in a real frame and records the scroll events that reach that frame.
class TimePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "time panel");
        panel = new wx_rzHighTimeControlPanel(frame, kPanelId, wxDefaultPosition, wxDefaultSize,
                                              wxTAB_TRAVERSAL, "rz_high_time_display_panel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // Track and change events go into the same lists, so a scroll reported under both types
        // would be counted twice.
        frame->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) {
            scrolls.push_back(event.GetId());
            sources.push_back(event.GetEventObject());
        });
        frame->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent& event) {
            scrolls.push_back(event.GetId());
            sources.push_back(event.GetEventObject());
        });
        frame->SetClientSize(600, 150);
        ASSERT_TRUE(ShowAndWait(frame));
        // The panel owns these controls; the pointers are only shortcuts and end with the frame.
        bar = panel->GetScrollbar();
        display = panel->GetCurrentTimeDisplay();
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
    }
    // Moving the thumb from code sends no event, so the event that a drag would cause is sent by
    // hand.
    void Scroll(int thumb)
    {
        bar->SetThumbPosition(thumb);
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), thumb, wxHORIZONTAL);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    wx_rzHighTimeControlPanel* panel = nullptr;
    wx_rzHighTimeScrollbar* bar = nullptr;
    wx_rzHighTimeDisplay* display = nullptr;
    std::vector<int> scrolls;
    std::vector<wxObject*> sources;
};

TEST_F(TimePanelTest, StacksAxisBarAndCentredDisplay)
{
    EXPECT_EQ(panel->GetName(), "rz_high_time_display_panel");
    EXPECT_EQ(panel->GetTimeAxis()->GetName(), "rz_high_time_axis");
    EXPECT_EQ(bar->GetName(), "rzHighTimeScrollBar");
    EXPECT_EQ(display->GetName(), "rz_high_time_display_panel");
    EXPECT_EQ(bar->GetId(), 0);
    EXPECT_LT(panel->GetTimeAxis()->GetPosition().y, bar->GetPosition().y);
    EXPECT_LT(bar->GetPosition().y, display->GetPosition().y);
    EXPECT_GT(bar->GetSize().x, 500);
    // Compares the centres with a tolerance of two pixels, because halving odd widths rounds.
    const int displayCentre = display->GetPosition().x + display->GetSize().x / 2;
    EXPECT_NEAR(displayCentre, panel->GetClientSize().x / 2, 2);
    // Calling this again must not add a second set of controls, so the count stays at three.
    panel->CreateControls();
    EXPECT_EQ(panel->GetChildren().size(), 3u);
}

TEST_F(TimePanelTest, NewScrollBarCoversAnHourInTenSecondSteps)
{
    // 3600 seconds in steps of 10 give 360 positions, and a page of 6 positions is one minute.
    EXPECT_EQ(bar->GetRange(), 360);
    EXPECT_EQ(bar->GetPageSize(), 6);
    EXPECT_EQ(bar->GetThumbSize(), 1);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    EXPECT_EQ(bar->GetTime(), bar->GetStart());
    EXPECT_EQ(rzHighTime::Subtract(bar->GetEnd(), bar->GetStart()), rzHighTime(3600, 0.0));
}

TEST_F(TimePanelTest, CurrentTimeMovesTheThumbAndTheDisplay)
{
    panel->SetRange(kStart, At(3600));
    panel->SetReferenceTime(kStart);
    panel->SetCurrentTime(At(25));
    // 25 seconds are 2.5 steps and round down to position 2. The bar therefore reads back 20
    // seconds, while the display keeps the exact time.
    EXPECT_EQ(bar->GetThumbPosition(), 2);
    EXPECT_EQ(bar->GetTime().seconds, kStart.seconds + 20);
    EXPECT_EQ(display->GetTime(), At(25));
    EXPECT_EQ(display->GetReferenceTime(), kStart);
    EXPECT_EQ(panel->GetTimeAxis()->GetStartDisplay()->GetReferenceTime(), kStart);
    EXPECT_EQ(panel->GetTimeAxis()->GetStartDisplay()->GetTime(), kStart);
    EXPECT_EQ(panel->GetTimeAxis()->GetEndDisplay()->GetTime(), At(3600));

    // A time before the start is held at position 0.
    panel->SetCurrentTime(At(-5));
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    // At or past the end: the last position, so the thumb keeps up with the time.
    panel->SetCurrentTime(At(7200));
    // The highest position is the range less the thumb size: 360 - 1 = 359.
    EXPECT_EQ(bar->GetThumbPosition(), 359);
}

TEST_F(TimePanelTest, SpansAndEndsRecomputeTheBarAndKeepTheTime)
{
    panel->SetRange(kStart, At(3600));
    panel->SetCurrentTime(At(600));
    panel->SetStepSpan(1.0);
    // With one-second steps the hour has 3600 positions, the one-minute page grows from 6 to 60 of
    // them, and the time of 600 seconds moves from position 60 to 600.
    EXPECT_EQ(bar->GetRange(), 3600);
    EXPECT_EQ(bar->GetPageSize(), 60);
    EXPECT_EQ(bar->GetThumbPosition(), 600);
    panel->SetPageSpan(rzHighTime(300, 0.0));
    EXPECT_EQ(bar->GetPageSize(), 300);
    // Spans that are not positive are ignored instead of dividing by zero.
    panel->SetStepSpan(0.0);
    panel->SetPageSpan(-1.0);
    EXPECT_EQ(bar->GetRange(), 3600);
    EXPECT_EQ(bar->GetPageSize(), 300);

    panel->SetEndTime(At(7200));
    EXPECT_EQ(bar->GetRange(), 7200);
    EXPECT_EQ(bar->GetThumbPosition(), 600);
    EXPECT_EQ(panel->GetTimeAxis()->GetEndDisplay()->GetTime(), At(7200));
    // Moving the start by 100 seconds leaves 7200 - 100 = 7100 positions. The time must stay at
    // 600 seconds after kStart, although its distance from the new start is now 500.
    panel->SetStartTime(At(100));
    EXPECT_EQ(bar->GetRange(), 7100);
    EXPECT_EQ(bar->GetTime().seconds, At(600).seconds);

    // Shorter than a step: one position, and the start whatever the thumb.
    panel->SetRange(kStart, At(0.5));
    // Half a second holds no whole step of one second, so the range is raised from 0 to 1.
    EXPECT_EQ(bar->GetRange(), 1);
    EXPECT_EQ(bar->GetTime(), kStart);
}

TEST_F(TimePanelTest, EachScrollReachesTheParentOnceUnderThePanelId)
{
    panel->SetRange(kStart, At(3600));
    panel->SetReferenceTime(kStart);
    panel->GetCurrentTimeDisplay()->SetDisplayMode(RZ_TIME_SECONDS);
    for (int thumb : {3, 4, 5}) {
        Scroll(thumb);
        // Each position is worth ten seconds, so thumb 3 reads "30.000". The text is checked
        // inside the loop because the display has to follow each scroll, not just the last.
        EXPECT_EQ(display->GetText(), wxString::Format("%d.000", thumb * 10));
    }
    // Three scrolls must give exactly three events; more would mean that the bar's own event also
    // got through to the frame.
    ASSERT_EQ(scrolls.size(), 3u);
    for (size_t i = 0; i < scrolls.size(); ++i) {
        EXPECT_EQ(scrolls[i], kPanelId);
        EXPECT_EQ(sources[i], panel);
    }
}

TEST_F(TimePanelTest, DraggingTheThumbUpdatesTheDisplayContinuously)
{
    panel->SetRange(kStart, At(3600));
    panel->SetReferenceTime(kStart);
    display->SetDisplayMode(RZ_TIME_SECONDS);
    wxUIActionSimulator mouse;
    const wxRect rect = bar->GetScreenRect();
    // The thumb sits at the left end; drag it to the middle.
    const wxPoint from(rect.x + 2 + rect.height / 2, rect.y + rect.height / 2);
    mouse.MouseMove(from);
    PumpEvents();
    mouse.MouseDown();
    PumpEvents();
    // Ten moves of a twentieth of the width end half a width to the right. Pumping after each lets
    // the bar handle the drag step by step.
    for (int step = 1; step <= 10; ++step) {
        mouse.MouseMove(from + wxPoint(step * rect.width / 20, 0));
        PumpEvents();
    }
    mouse.MouseUp();
    // The result is not checked here, because a drag that never arrived leads to the skip below
    // rather than to a failure.
    PumpUntil([&] { return bar->GetThumbPosition() > 0 && !scrolls.empty(); },
              std::chrono::milliseconds(1500));
    if (scrolls.empty())
        GTEST_SKIP() << "the X server did not deliver the simulated drag";
    // Half of the 360 positions would be about 180; the lower bound leaves room for the arrow
    // buttons and the thumb's own width.
    EXPECT_GT(bar->GetThumbPosition(), 100);
    EXPECT_EQ(display->GetTime().seconds, bar->GetTime().seconds);
    for (int id : scrolls)
        EXPECT_EQ(id, kPanelId);
}

class RealScrollBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "real");
        bar = new wxRealScrollBar(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(300, 60);
        ASSERT_TRUE(ShowAndWait(frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
    }
    wxFrame* frame = nullptr;
    wxRealScrollBar* bar = nullptr;
};

TEST_F(RealScrollBarTest, HalfStepsOverZeroToTen)
{
    bar->SetStep(0.5);
    bar->SetRange(0, 10);
    EXPECT_EQ(bar->GetRange(), 20);
    // The scale is positions per unit: 20 positions over a range of 10 give 2.
    EXPECT_DOUBLE_EQ(bar->GetScale(), 2.0);
    bar->SetValue(3.3);
    // 3.3 times the scale of 2 is 6.6, cut to position 6, which reads back as 6 / 2 = 3.0.
    EXPECT_EQ(bar->GetThumbPosition(), 6);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 3.0);

    // A recompute keeps the value where it was.
    bar->SetStep(0.25);
    EXPECT_EQ(bar->GetRange(), 40);
    // The scale is now 4, and the value 3.0 lands on 12. Had the bar kept the requested 3.3, it
    // would be 13.
    EXPECT_EQ(bar->GetThumbPosition(), 12);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 3.0);
    frame->SetClientSize(400, 60);
    PumpUntil([&] { return bar->GetLastSize().x == 400; });
    EXPECT_EQ(bar->GetLastSize().x, 400);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 3.0);

    bar->SetPage(2.0);
    // A page of 2.0 holds eight steps of 0.25.
    EXPECT_EQ(bar->GetPageSize(), 8);
}

TEST_F(RealScrollBarTest, NarrowRangeAndBadStepsStaySound)
{
    bar->SetStep(0.5);
    bar->SetRange(1, 1.2);
    // The span of 0.2 is shorter than one step of 0.5. The range is held at 1 and the scale at 0,
    // so the value is the minimum whatever the thumb.
    EXPECT_EQ(bar->GetRange(), 1);
    EXPECT_EQ(bar->GetScale(), 0.0);
    EXPECT_EQ(bar->GetValue(), 1.0);
    // A value this large does not fit an int, so it must be limited before it becomes a position.
    bar->SetValue(1e300);
    EXPECT_EQ(bar->GetThumbPosition(), 0);

    // NaN fails every ordered comparison, so a test for a step of zero or less would not catch it.
    for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        bar->SetStep(step);
    EXPECT_EQ(bar->GetStep(), 0.5);
    // An infinite end is refused, and the maximum of 1.2 from the earlier range stays.
    bar->SetRange(0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(bar->GetMax(), 1.2);
}

} // namespace

// Places the panel between two text fields to check the keyboard path through it; it builds its
// own frame because the fixtures hold no neighbouring fields.
TEST(TimePanelFocus, TabStopsOnlyAtTheScrollBarWhichTheArrowKeysMove)
{
    auto* window = new wxFrame(nullptr, wxID_ANY, "time panel between fields");
    auto* before = new wxTextCtrl(window, wxID_ANY, "before");
    auto* timePanel =
        new wx_rzHighTimeControlPanel(window, kPanelId, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL, "rz_high_time_display_panel");
    auto* after = new wxTextCtrl(window, wxID_ANY, "after");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(before, 0, wxEXPAND);
    sizer->Add(timePanel, 0, wxEXPAND);
    sizer->Add(after, 0, wxEXPAND);
    window->SetSizer(sizer);
    window->SetClientSize(600, 200);
    ASSERT_TRUE(ShowAndWait(window));
    timePanel->SetRange(kStart, At(3600));
    timePanel->SetCurrentTime(At(600));
    fscv::test::SaveWindowPng(window, "time_control_panel");

    // Two stops after the first field must be the scroll bar and then the last field, so neither
    // the axis nor the time display takes the focus.
    const std::vector<wxWindow*> order = fscv::test::TabOrderFrom(before, 2);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], timePanel->GetScrollbar());
    EXPECT_EQ(order[1], after);

    wx_rzHighTimeScrollbar* scrollbar = timePanel->GetScrollbar();
    scrollbar->SetFocus();
    // The window system may grant the focus later, and the simulated key goes to whichever window
    // has it.
    PumpUntil([&] { return wxWindow::FindFocus() == scrollbar; });
    // Starts at position 60, from 600 seconds in ten-second steps, so there is room to move right.
    const int thumb = scrollbar->GetThumbPosition();
    wxUIActionSimulator().Char(WXK_RIGHT);
    EXPECT_TRUE(PumpUntil([&] { return scrollbar->GetThumbPosition() > thumb; }));
    window->Destroy();
    PumpEvents();
}
