/*
 * Exercises a number field with spin arrows, from its parsing and clamping helpers up to real
 * mouse and keyboard input on a shown frame. Build() makes one control in a frame and counts the
 * update events that reach that frame, so tests can tell a user's change, which is announced, from
 * a change made by code, which is not. Typed text stays pending until Enter, loss of focus or a
 * spin commits it, or until GetValue() reads it. The later tests measure the field's width, its
 * drawing and its place in the tab order.
 */
#include "widgets/wxFloatSpinCtrl.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <cfloat>
#include <clocale>
#include <limits>
#include <string>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

const int kControlId = 4711;

class FloatSpinTest : public ::testing::Test
{
protected:
    // Overwrites the frame pointer without destroying the old frame. A test that calls this in a
    // loop must therefore destroy the frame and clear the pointer after each round.
    void Build(double min, double max, double increment, const char* format = "%0.02f")
    {
        frame = new wxFrame(nullptr, wxID_ANY, "float spin");
        control = new wxFloatSpinCtrl(frame, kControlId, format, wxDefaultPosition, wxDefaultSize,
                                      0, "FloatSpinButton", min, max, increment);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(control, 0, wxALL, 5);
        frame->SetSizer(sizer);
        // Update events travel up to the frame as command events.
        frame->Bind(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, [this](wxCommandEvent& e) {
            ++updates;
            lastId = e.GetId();
            lastObject = e.GetEventObject();
        });
    }
    void TearDown() override
    {
        // Null when a loop has already destroyed its last frame, or when a test ended before
        // building one.
        if (frame)
            frame->Destroy();
        PumpEvents();
    }

    wxString Text() const { return control->GetTextCtrl()->GetValue(); }
    // ChangeValue() sends no text event, so the text is only in the field, as if the user were
    // still typing. Nothing is committed until one of the helpers below is called or the value is
    // read.
    void Type(const wxString& text) { control->GetTextCtrl()->ChangeValue(text); }
    // The event is handed straight to the field, so the frame need not be shown or have the focus.
    // The handlers have finished when this returns.
    void PressEnter()
    {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, wxFloatSpinCtrl::ID_TEXT);
        enter.SetEventObject(control->GetTextCtrl());
        control->GetTextCtrl()->ProcessWindowEvent(enter);
    }
    void LoseFocus()
    {
        wxFocusEvent lost(wxEVT_KILL_FOCUS, wxFloatSpinCtrl::ID_TEXT);
        lost.SetEventObject(control->GetTextCtrl());
        control->GetTextCtrl()->ProcessWindowEvent(lost);
    }
    // Sends a single scroll event as the arrows would, so one call means one step and no repeat
    // timer is involved.
    void Spin(wxEventType type)
    {
        wxSpinEvent spin(type, wxFloatSpinCtrl::ID_SPIN);
        spin.SetEventObject(control->GetSpinButton());
        control->GetSpinButton()->ProcessWindowEvent(spin);
    }

    wxFrame* frame = nullptr;
    wxFloatSpinCtrl* control = nullptr;
    int updates = 0;
    int lastId = 0;
    wxObject* lastObject = nullptr;
};

} // namespace

TEST_F(FloatSpinTest, InitialValueIsZeroBroughtIntoTheRange)
{
    struct Case
    {
        double min, max;
        const char* shown;
        double value;
    };
    // Zero is kept where the range holds it and otherwise moves to the nearest bound: 1..10 starts
    // at 1 and -10..-2 starts at -2. In the last row zero is itself the upper bound.
    const Case cases[] = {
        {-5, 5, "0.00", 0.0},
        {1, 10, "1.00", 1.0},
        {-10, -2, "-2.00", -2.0},
        {-3, 0, "0.00", 0.0},
    };
    for (const Case& c : cases) {
        Build(c.min, c.max, 0.01);
        EXPECT_EQ(Text(), c.shown) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(control->GetValue(), c.value);
        EXPECT_EQ(control->GetTextCtrl()->GetName(), "text");
        EXPECT_EQ(control->GetSpinButton()->GetName(), "wxSpinButton");
        EXPECT_FALSE(control->GetSpinButton()->AcceptsFocus());
        frame->Destroy();
        // Cleared so that TearDown() does not destroy the same frame a second time.
        frame = nullptr;
    }
    // Setting up a control must not look like a change by the user, even where zero had to be
    // moved.
    EXPECT_EQ(updates, 0);
}

TEST_F(FloatSpinTest, EnterClampsShowsTheBoundAndAnnouncesOnce)
{
    Build(-5, 5, 0.01);
    Type("7");
    // 7 is above the maximum of 5, so the commit stores 5, rewrites the text and sends one event
    // carrying the control's id and not the inner field's.
    PressEnter();
    EXPECT_EQ(Text(), "5.00");
    EXPECT_DOUBLE_EQ(control->GetValue(), 5.0);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(lastId, kControlId);
    EXPECT_EQ(lastObject, control);

    // Pressing Enter or leaving the field again changes nothing: no repeat.
    PressEnter();
    LoseFocus();
    EXPECT_EQ(updates, 1);

    // Leading blanks are accepted, and the text is rewritten without them.
    Type(" -1.25");
    LoseFocus();
    EXPECT_EQ(Text(), "-1.25");
    EXPECT_EQ(updates, 2);
}

TEST_F(FloatSpinTest, UnparsableTextRevertsToTheStoredValue)
{
    Build(-5, 5, 0.01);
    ASSERT_TRUE(control->SetValue(2.5));
    // Each text fails for its own reason: no number, nothing at all, a trailing letter, a value
    // too large for a double, two that are not finite, and a comma, which is not the decimal sign
    // here.
    const char* bad[] = {"abc", "", "2.5x", "1e999", "nan", "inf", "1,5"};
    for (const char* text : bad) {
        Type(text);
        // A read falls back to the stored 2.5, and only losing the focus puts "2.50" back in the
        // field.
        EXPECT_DOUBLE_EQ(control->GetValue(), 2.5) << text;
        LoseFocus();
        EXPECT_EQ(Text(), "2.50") << text;
    }
    EXPECT_EQ(updates, 0); // the value never changed
}

TEST_F(FloatSpinTest, GetValueClampsWithoutRewritingTheText)
{
    Build(-5, 5, 0.01);
    Type("7");
    // The read must not touch the field, because the user may still be typing: a 7 on the way to
    // some other number has to stay visible. The same holds below the range, where -9 reads as -5.
    EXPECT_DOUBLE_EQ(control->GetValue(), 5.0);
    EXPECT_EQ(Text(), "7");
    Type("-9");
    EXPECT_DOUBLE_EQ(control->GetValue(), -5.0);
    EXPECT_EQ(Text(), "-9");
    EXPECT_EQ(updates, 0);
}

TEST_F(FloatSpinTest, SetValueReportsWhetherTheValueWasKept)
{
    Build(-5, 5, 0.01);
    struct Case
    {
        double in;
        bool kept;
        double stored;
        const char* shown;
    };
    // All rows share one control, so their order matters. NaN cannot be clamped and leaves the
    // value alone; it reads -5 only because the row before it stored -5.
    const Case cases[] = {
        {1.5, true, 1.5, "1.50"},
        {5.0, true, 5.0, "5.00"},
        {-5.0, true, -5.0, "-5.00"},
        {5.01, false, 5.0, "5.00"},
        {-8.0, false, -5.0, "-5.00"},
        {std::numeric_limits<double>::quiet_NaN(), false, -5.0, "-5.00"}, // keeps the last
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control->SetValue(c.in), c.kept) << c.in;
        EXPECT_DOUBLE_EQ(control->GetValue(), c.stored) << c.in;
        EXPECT_EQ(Text(), c.shown) << c.in;
    }
    // SetValue() comes from code, so it sends no event whether or not the value was kept.
    EXPECT_EQ(updates, 0);
}

TEST_F(FloatSpinTest, SetRangeLeavesTheTextUntilTheNextRead)
{
    Build(-5, 5, 0.01);
    control->SetValue(4.0);
    control->SetRange(-1, 2);
    EXPECT_EQ(Text(), "4.00");
    // The read applies the new range to the old text: 4.00 is above the new maximum of 2, so 2 is
    // returned and also stored. SetFormat() then writes that stored value out with three decimals.
    EXPECT_DOUBLE_EQ(control->GetValue(), 2.0);
    control->SetFormat("%0.3f");
    EXPECT_EQ(Text(), "2.000");
    EXPECT_EQ(updates, 0);
}

TEST_F(FloatSpinTest, EscapeRestoresTheShownValueAndIsConsumed)
{
    Build(-5, 5, 0.01);
    control->SetValue(1.0);
    Type("3.3");
    control->GetValue(); // a read while typing stores 3.3
    wxKeyEvent escape(wxEVT_CHAR);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(control->GetTextCtrl());
    const bool handled = control->GetTextCtrl()->ProcessWindowEvent(escape);
    EXPECT_TRUE(handled);
    // Escape goes back to the last value the control itself had shown, not to the stored one.
    // After the read above the stored value is 3.3, so both the text and the value have to return
    // to 1.
    EXPECT_EQ(Text(), "1.00");
    EXPECT_DOUBLE_EQ(control->GetValue(), 1.0);

    wxKeyEvent digit(wxEVT_CHAR);
    digit.m_keyCode = '4';
    digit.SetEventObject(control->GetTextCtrl());
    control->GetTextCtrl()->ProcessWindowEvent(digit);
    EXPECT_TRUE(digit.GetSkipped()); // other keys reach the field
    EXPECT_EQ(updates, 0);
}

TEST_F(FloatSpinTest, OneSpinClickStepsOnceAndAnnouncesOnce)
{
    // Two steps either side of zero, so that a few clicks reach both bounds.
    Build(-0.02, 0.02, 0.01);
    Spin(wxEVT_SCROLL_LINEUP);
    EXPECT_EQ(Text(), "0.01");
    EXPECT_EQ(updates, 1);
    Spin(wxEVT_SCROLL_LINEUP);
    Spin(wxEVT_SCROLL_LINEUP); // stops at the bound
    EXPECT_EQ(Text(), "0.02");
    EXPECT_EQ(updates, 2); // the click at the bound changed nothing
    // From 0.02 four clicks reach -0.02 and the other two change nothing. With the two events
    // counted before, that makes six.
    for (int i = 0; i < 6; ++i)
        Spin(wxEVT_SCROLL_LINEDOWN);
    EXPECT_EQ(Text(), "-0.02");
    EXPECT_DOUBLE_EQ(control->GetValue(), -0.02);
    EXPECT_EQ(updates, 6);

    // A click commits typed text first, then steps from it.
    Type("0.004");
    // The stored value is still -0.02, and a step from there would show -0.01. Seeing 0.01 proves
    // that the typed 0.004 was taken as the starting point.
    Spin(wxEVT_SCROLL_LINEUP);
    EXPECT_EQ(Text(), "0.01");
    EXPECT_EQ(lastObject, control);
}

TEST_F(FloatSpinTest, RealClicksOnTheArrowsStepBothWays)
{
    Build(-10, 10, 1, "%0.0f");
    ASSERT_TRUE(ShowAndWait(frame));
    const wxRect rect = control->GetSpinButton()->GetScreenRect();
    wxUIActionSimulator sim;
    // The upper arrow steps up, the lower one down; each click once.
    sim.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height * 3 / 4));
    PumpEvents();
    sim.MouseClick();
    // Simulated input travels through the window system and arrives later, so each click is
    // awaited by its event count before the next one is sent.
    ASSERT_TRUE(PumpUntil([&] { return updates == 1; })) << "no event from a real click";
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return updates == 2; }));
    // Two clicks down from zero give -2; the click on the upper arrow then brings it to -1.
    EXPECT_DOUBLE_EQ(control->GetValue(), -2.0);
    sim.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 4));
    PumpEvents();
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return updates == 3; }));
    EXPECT_DOUBLE_EQ(control->GetValue(), -1.0);
    EXPECT_EQ(lastObject, control);
}

TEST_F(FloatSpinTest, AnArrowHeldDownRepeatsUntilReleased)
{
    Build(-1000, 1000, 1, "%0.0f");
    ASSERT_TRUE(ShowAndWait(frame));
    const wxRect rect = control->GetSpinButton()->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 4));
    PumpEvents();
    sim.MouseDown();
    // A single press can account for only one event, so four prove that the timer repeats it.
    ASSERT_TRUE(PumpUntil([&] { return updates >= 4; })) << "no repeat while held";
    sim.MouseUp();
    // Steps may still arrive until the control has seen the release. The count is taken only after
    // that, or the comparison further down would be unreliable.
    ASSERT_TRUE(PumpUntil([&] { return control->GetSpinButton()->HeldArrow() == 0; }));
    const int released = updates;
    // The value starts at zero and moves by 1 for each event, so it must equal the count. The wide
    // range keeps the bound, where events stop, out of reach.
    EXPECT_DOUBLE_EQ(control->GetValue(), double(released)); // one step per event
    // Well past the repeat period nothing more comes.
    ASSERT_TRUE(fscv::test::PumpTimerPeriods(wxSpinArrows::kRepeatMs, 10));
    EXPECT_EQ(updates, released);
}

TEST_F(FloatSpinTest, ArrowKeysInTheFieldStepTheValue)
{
    Build(-10, 10, 0.5, "%0.1f");
    ASSERT_TRUE(ShowAndWait(frame));
    control->GetTextCtrl()->SetFocus();
    // Simulated keys go to whichever window has the focus, so the field must really have it before
    // the first key is sent.
    ASSERT_TRUE(PumpUntil([&] { return control->GetTextCtrl()->HasFocus(); }));
    wxUIActionSimulator sim;
    sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return updates == 1; }));
    sim.Char(WXK_UP);
    sim.Char(WXK_UP);
    sim.Char(WXK_DOWN);
    // Three steps up and one down are four events: 0.5, 1.0, 1.5 and back to 1.0.
    ASSERT_TRUE(PumpUntil([&] { return updates == 4; }));
    EXPECT_EQ(Text(), "1.0");
    EXPECT_TRUE(control->GetTextCtrl()->HasFocus()); // the keys did not move the focus
}

TEST(SpinArrows, APointIsOnTheUpperOrTheLowerArrowOrNeither)
{
    struct Case
    {
        wxSize size;
        wxPoint point;
        int arrow;
    };
    // With an odd height the middle row belongs to neither arrow: of 27 rows, 0 to 12 are the
    // upper arrow, 13 is the gap and 14 to 26 are the lower. With 26 rows there is no gap and the
    // lower arrow starts at 13. The last points lie just outside, since a width of 15 ends at 14.
    const Case cases[] = {
        {{15, 27}, {7, 0}, +1},  {{15, 27}, {7, 12}, +1},  {{15, 27}, {7, 13}, 0},
        {{15, 27}, {7, 14}, -1}, {{15, 27}, {14, 26}, -1}, {{15, 26}, {7, 12}, +1},
        {{15, 26}, {7, 13}, -1}, {{15, 27}, {-1, 5}, 0},   {{15, 27}, {15, 5}, 0},
        {{15, 27}, {7, 27}, 0},  {{15, 27}, {7, -1}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wxSpinArrows::ArrowAt(c.size, c.point), c.arrow)
            << c.size.y << " high, at " << c.point.x << "," << c.point.y;
        // Each arrow's button holds the points that hit it.
        if (c.arrow != 0) {
            EXPECT_TRUE(wxSpinArrows::ArrowRect(c.size, c.arrow).Contains(c.point));
        }
    }
}

TEST_F(FloatSpinTest, NumbersStayInTheCLocaleUnderADecimalCommaLocale)
{
    // Copied into a string because a later setlocale() call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale here";
    Build(-5, 5, 0.01);
    control->SetValue(1.5);
    // The locale applies to the whole process. Both results are therefore collected first and
    // checked after the old locale is back.
    const wxString shown = Text();
    Type("2.25");
    const double typed = control->GetValue();
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(shown, "1.50");
    EXPECT_DOUBLE_EQ(typed, 2.25);
}

TEST(FloatSpinParse, WholeTextNumbersOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks are allowed before the number but not after it. "1e400" is well formed but too large
    // for a double, and the words for infinity and NaN are refused whatever their case. The value
    // column means nothing where ok is false.
    const Case cases[] = {
        {"1.5", true, 1.5}, {"  -2", true, -2.0}, {"1e3", true, 1000.0}, {"1.5 ", false, 0},
        {"", false, 0},     {"x1", false, 0},     {"1e400", false, 0},   {"-inf", false, 0},
        {"NaN", false, 0},  {"2,5", false, 0},
    };
    for (const Case& c : cases) {
        double d = 0;
        EXPECT_EQ(wxFloatSpinCtrl::ParseNumber(c.text, &d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        }
    }
}

TEST(FloatSpinParse, ClampTestsTheMaximumFirst)
{
    EXPECT_EQ(wxFloatSpinCtrl::Clamp(3, 0, 5), 3);
    EXPECT_EQ(wxFloatSpinCtrl::Clamp(9, 0, 5), 5);
    EXPECT_EQ(wxFloatSpinCtrl::Clamp(-1, 0, 5), 0);
    // min > max is not rejected: at or above max gives max, below gives min.
    EXPECT_EQ(wxFloatSpinCtrl::Clamp(4, 5, 2), 2);
    // 1 is below the maximum of 2, so the first test lets it through; it is also below the minimum
    // of 5 and becomes 5.
    EXPECT_EQ(wxFloatSpinCtrl::Clamp(1, 5, 2), 5);
}

TEST(RightClickMenuHandler, PopsOnlyForAnArmedRelease)
{
    wxRightClickMenuHandler handler;
    wxMouseEvent down(wxEVT_RIGHT_DOWN), up(wxEVT_RIGHT_UP), left(wxEVT_LEFT_UP);
    up.m_x = 12;
    up.m_y = 34;
    EXPECT_FALSE(handler.TakeRightClick(up)); // no preceding down
    // Returns false because a press is not yet a click, but it arms the handler for the release.
    EXPECT_FALSE(handler.TakeRightClick(down));
    EXPECT_TRUE(handler.IsRightClickArmed());
    // A release of another button neither counts as the click nor disarms the handler, so the
    // right release that follows still succeeds.
    EXPECT_FALSE(handler.TakeRightClick(left));
    EXPECT_TRUE(handler.TakeRightClick(up));
    EXPECT_EQ(handler.GetClickX(), 12);
    EXPECT_EQ(handler.GetClickY(), 34);
    EXPECT_FALSE(handler.IsRightClickArmed());
    // The first release used up the arming, so a second one without a new press is ignored.
    EXPECT_FALSE(handler.TakeRightClick(up));

    // Without a menu the protocol runs and nothing pops up.
    handler.TakeRightClick(down);
    // Neither a window nor a menu is given, yet the release must still disarm the handler.
    handler.HandleRightClickMouse(nullptr, up);
    EXPECT_FALSE(handler.IsRightClickArmed());
    handler.SetRightClickMenu(new wxMenu); // owned and deleted with the handler
    EXPECT_NE(handler.GetRightClickMenu(), nullptr);
}

TEST_F(FloatSpinTest, FieldHoldsTheWidestValueOfItsRangeAndFormat)
{
    struct Case
    {
        double min, max;
        const char* format;
        double value;
    };
    // The first three rows have ranges that tell how wide a value can get. The last two are open,
    // with bounds far too long to be used as a width.
    const Case cases[] = {
        {0, 400, "%0.3f", 400.0},
        {0, 1e9, "%0.0f", 38500000.0},
        {-2, 2, "%0.2f", -1.99},
        {-DBL_MAX, DBL_MAX, "%0.3f", -12345.125},
        {-DBL_MAX, DBL_MAX, "%0.0f", 38500000.0},
    };
    for (const Case& c : cases) {
        Build(c.min, c.max, 1, c.format);
        // Only the last row meets both conditions. The 38500000 of the second row needs no hint,
        // because its maximum of 1e9 already calls for more digits.
        if (c.value > 1e6 && c.max > 1e300)
            control->SetWidestValue(99999999.0); // an open field told of its large values
        ASSERT_TRUE(ShowAndWait(frame));
        control->SetValue(c.value);
        wxTextCtrl* text = control->GetTextCtrl();
        const int needed = fscv::test::TextWidth(text, Text());
        // The entry's frame and padding around the text, as the toolkit reports them.
        EXPECT_GE(text->GetSize().x, text->GetSizeFromTextSize(needed).x) << Text();
        fscv::test::SaveWindowPng(frame, wxString::Format("float_spin_%s", Text()));
        frame->Destroy();
        frame = nullptr;
        // Lets the destroyed frame really go before the next round shows a new one.
        PumpEvents();
    }
}

TEST_F(FloatSpinTest, ARangeChangeWidensTheField)
{
    Build(0, 10, 1, "%0.0f");
    ASSERT_TRUE(ShowAndWait(frame));
    const int narrow = control->GetTextCtrl()->GetSize().x;
    control->SetRange(0, 1e8);
    // The control can ask for more room but does not resize its parent, so the frame has to be
    // fitted again before the field can grow.
    frame->Fit();
    PumpEvents();
    control->SetValue(38500000);
    EXPECT_GT(control->GetTextCtrl()->GetSize().x, narrow);
    EXPECT_GE(control->GetTextCtrl()->GetSize().x,
              control->GetTextCtrl()
                  ->GetSizeFromTextSize(fscv::test::TextWidth(control->GetTextCtrl(), "38500000"))
                  .x);
}

// An open field fitted to its text: narrower than one sized for its range, it
// widens for a longer value, keeps that width for shorter ones and fits again
// after a format change.
TEST_F(FloatSpinTest, FieldFittedToItsTextGrowsAndFitsAgainWithANewFormat)
{
    Build(-DBL_MAX, DBL_MAX, 1, "%0.3f");
    ASSERT_TRUE(ShowAndWait(frame));
    wxTextCtrl* text = control->GetTextCtrl();
    // The layout is redone first so that a changed minimum width also takes effect on the real
    // size, which holds() checks.
    auto fieldWidth = [&] {
        frame->Layout();
        PumpEvents();
        return text->GetMinSize().x;
    };
    auto holds = [&](const wxString& shown) {
        return text->GetSize().x >= text->GetSizeFromTextSize(fscv::test::TextWidth(text, shown)).x;
    };
    control->SetValue(-0.4);
    // Measured before fitting is turned on, as the width the open range gives by itself. The order
    // of the steps below matters too, since each width is compared with an earlier one.
    const int rangeWidth = fieldWidth();
    control->SetFitToText(true);
    const int fitted = fieldWidth();
    EXPECT_LT(fitted, rangeWidth);
    EXPECT_TRUE(holds("-0.400"));
    control->SetValue(-1500.25);
    const int grown = fieldWidth();
    EXPECT_GT(grown, fitted);
    EXPECT_TRUE(holds("-1500.250"));
    control->SetValue(1.0);
    // "1.000" is shorter than "-1500.250", yet the width stays, so the field does not jump as
    // values change.
    EXPECT_EQ(fieldWidth(), grown);
    control->SetFormat("%0.1f");
    // The new format drops the remembered width. "1.0" is shorter even than the "-0.400" fitted
    // first, so the field ends up narrower than it was then.
    EXPECT_LT(fieldWidth(), fitted);
    EXPECT_TRUE(holds("1.0"));
    EXPECT_EQ(control->NaturalWidth(false),
              text->GetMinSize().x + control->GetSpinButton()->GetBestSize().x);
}

TEST_F(FloatSpinTest, ButtonsAreJoinedToTheFieldAndTakeNoTabStop)
{
    // Built by hand because two controls are needed. The fixture's frame pointer is still used, so
    // TearDown() cleans up, while its control pointer stays null.
    frame = new wxFrame(nullptr, wxID_ANY, "float spins");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* first = new wxFloatSpinCtrl(frame, 1, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                                      "FloatSpinButton", 0, 400, 1);
    auto* second = new wxFloatSpinCtrl(frame, 2, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                                       "FloatSpinButton", 0, 400, 1);
    auto* after = new wxTextCtrl(frame, wxID_ANY, "after");
    sizer->Add(first, 0, wxALL, 5);
    sizer->Add(second, 0, wxALL, 5);
    sizer->Add(after, 0, wxALL, 5);
    frame->SetSizerAndFit(sizer);
    ASSERT_TRUE(ShowAndWait(frame));
    fscv::test::SaveWindowPng(frame, "float_spin_pair");

    const wxRect field = first->GetTextCtrl()->GetRect();
    const wxRect arrows = first->GetSpinButton()->GetRect();
    // GetRight() is the last column inside the field, so one more is the first column after it: no
    // gap and no overlap.
    EXPECT_EQ(arrows.x, field.GetRight() + 1);
    EXPECT_EQ(arrows.y, field.y);
    EXPECT_EQ(arrows.height, field.height);
    EXPECT_LE(arrows.width, 16);
    // Both arrows are drawn: each half of the pair holds dark ink.
    const wxImage picture = fscv::test::GrabWindow(frame);
    ASSERT_TRUE(picture.IsOk());
    // The arrows' position is relative to their control but the picture covers the frame, so the
    // control's position is added.
    const wxRect onFrame(first->GetPosition() + arrows.GetPosition(), arrows.GetSize());
    for (int direction : {+1, -1}) {
        wxRect half = wxSpinArrows::ArrowRect(arrows.GetSize(), direction);
        half.Offset(onFrame.GetPosition());
        // Takes two pixels off each side, so that the button's edge lines are not counted as part
        // of the arrow.
        half.Deflate(2);
        int dark = 0;
        // The sum is taken before the comparison, so each pixel adds 1 when its three channels
        // total less than 300. Black, at 0, counts; a grey of 100 per channel, at exactly 300,
        // does not.
        for (int y = half.GetTop(); y <= half.GetBottom(); ++y)
            for (int x = half.GetLeft(); x <= half.GetRight(); ++x)
                dark += picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y) < 300;
        EXPECT_GE(dark, 4) << (direction > 0 ? "upper" : "lower");
    }

    const std::vector<wxWindow*> order = fscv::test::TabOrderFrom(first->GetTextCtrl(), 2);
    ASSERT_EQ(order.size(), 2u);
    // The next stop after the first field is the second field, not the first control's arrows, and
    // after that comes the plain text field.
    EXPECT_EQ(order[0], second->GetTextCtrl());
    EXPECT_EQ(order[1], after);
}

// The axis strips' form: a field without the toolkit's frame inside the
// control's own thin frame, which shows the focus; smaller than the plain form.
TEST_F(FloatSpinTest, FramedFormIsCompactAndFramesItsField)
{
    frame = new wxFrame(nullptr, wxID_ANY, "float spins");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* plain = new wxFloatSpinCtrl(frame, 1, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                                      "FloatSpinButton", -100, 100, 1);
    // The sunken border style is what selects the framed form; everything else matches the plain
    // control, so the two sizes can be compared.
    auto* framed = new wxFloatSpinCtrl(frame, 2, "%0.3f", wxDefaultPosition, wxDefaultSize,
                                       wxSUNKEN_BORDER, "FloatSpinButton", -100, 100, 1);
    sizer->Add(plain, 0, wxALL | wxALIGN_TOP, 5);
    sizer->Add(framed, 0, wxALL | wxALIGN_TOP, 5);
    frame->SetSizerAndFit(sizer);
    ASSERT_TRUE(ShowAndWait(frame));
    EXPECT_LT(framed->GetSize().x, plain->GetSize().x);
    EXPECT_LT(framed->GetSize().y, plain->GetSize().y);
    EXPECT_EQ(framed->GetSpinButton()->GetSize().y, framed->GetSize().y);
    wxTextCtrl* field = framed->GetTextCtrl();
    // Being compact must not cost digits: "-100.000" is the longest text this range and format can
    // give.
    EXPECT_GE(field->GetSize().x,
              field->GetSizeFromTextSize(fscv::test::TextWidth(field, "-100.000")).x);

    // The frame's left column, beside the field, in the frame colour; in the
    // focus colour while the field is edited.
    auto frameColumn = [&] {
        // Grabs a new picture on each call, so polling sees the frame as it is currently drawn.
        const wxImage picture = fscv::test::GrabWindow(frame);
        const wxPoint at = framed->GetPosition() + wxPoint(0, framed->GetSize().y / 2);
        return wxColour(picture.GetRed(at.x, at.y), picture.GetGreen(at.x, at.y),
                        picture.GetBlue(at.x, at.y));
    };
    // The focus is first put on the other control, so the framed one is sure to be drawn without
    // it.
    plain->GetTextCtrl()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return plain->GetTextCtrl()->HasFocus(); }));
    EXPECT_EQ(frameColumn(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return field->HasFocus(); }));
    // Having the focus does not mean that the frame has been repainted yet, so the colour is
    // polled and not read once.
    EXPECT_TRUE(PumpUntil(
        [&] { return frameColumn() == wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT); }));
    fscv::test::SaveWindowPng(frame, "float_spin_framed");
}
