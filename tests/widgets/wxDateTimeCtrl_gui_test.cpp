/*
 * Drives the date-time controls as a user would, from the selectors through the modal dialog to
 * the text field. The fixture gives each test a fresh frame, and the controls are built on it.
 * Press() stands in for button clicks, while wxTEST_DIALOG answers modal windows through
 * expectations, so no modal loop waits for input. The checks follow one value along its path: set
 * in the control, shown as text or selections, edited, then kept or rejected. Buttons 5100 and
 * 5101 accept and cancel the dialog.
 */
#include "widgets/wxDateTimeCtrl.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/testing.h>

#include <functional>

using fscv::test::FindChild;
using fscv::test::PumpEvents;
using fscv::test::ShowAndWait;

// Stands in for the user of a modal time dialog: acts on it and returns the
// button the user would press.
template <>
class wxExpectModal<wxDateTimeSelectDialog> : public wxExpectModalBase<wxDateTimeSelectDialog>
{
public:
    // The callback's result becomes the result of ShowModal(), so it must be the same code that
    // the pressed button would have given.
    explicit wxExpectModal(std::function<int(wxDateTimeSelectDialog*)> user) : m_user(user) {}

protected:
    int OnInvoked(wxDateTimeSelectDialog* dialog) const override { return m_user(dialog); }

private:
    std::function<int(wxDateTimeSelectDialog*)> m_user;
};

namespace {

// Handlers run inside this call, so a test can check their effects on the next line. Starting at
// GetEventHandler() includes handlers pushed onto the button, and a command event then goes on to
// the parents if it is not handled.
void Press(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

class DateTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "date time");
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
    }
    void Show()
    {
        frame->Layout();
        ASSERT_TRUE(ShowAndWait(frame));
    }
    void TearDown() override
    {
        // The frame takes its child controls with it. Destroy() puts off deleting a top-level
        // window, and pumping lets that happen before the next test starts.
        frame->Destroy();
        PumpEvents();
    }
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

TEST_F(DateTimeTest, SelectorsShowTwelveHourTimesAndReadThemBack)
{
    auto* ctrl = new wxDateTimeCtrl(frame);
    sizer->Add(ctrl);
    Show();
    ASSERT_NE(FindChild(ctrl, "CalendarCtrl"), nullptr);
    EXPECT_EQ(ctrl->GetHourSelector()->GetCount(), 12u);
    EXPECT_EQ(ctrl->GetMinuteSelector()->GetString(0), "00");
    EXPECT_EQ(ctrl->GetSecondSelector()->GetString(59), "59");

    // The rows cover both turns of the clock: 0:30:15 shows 12 AM and 12:05:00 shows 12 PM.
    // Minutes and seconds are padded to two digits but the hour is not, hence "9" beside "00" and
    // "01".
    struct
    {
        int hour, minute, second;
        const char *h, *m, *s, *ampm;
    } cases[] = {{0, 30, 15, "12", "30", "15", "AM"},
                 {12, 5, 0, "12", "05", "00", "PM"},
                 {23, 59, 59, "11", "59", "59", "PM"},
                 {9, 0, 1, "9", "00", "01", "AM"}};
    for (const auto& c : cases) {
        const wxDateTime value(28, wxDateTime::Feb, 2024, c.hour, c.minute, c.second);
        ctrl->SetDateTime(value);
        EXPECT_EQ(ctrl->GetHourSelector()->GetStringSelection(), c.h);
        EXPECT_EQ(ctrl->GetMinuteSelector()->GetStringSelection(), c.m);
        EXPECT_EQ(ctrl->GetSecondSelector()->GetStringSelection(), c.s);
        EXPECT_EQ(ctrl->GetAmPmSelector()->GetStringSelection(), c.ampm);
        EXPECT_EQ(ctrl->GetDateTime(), value) << c.hour;
    }
    // The selectors take no typed text, so they always name a time of day.
    EXPECT_TRUE(ctrl->GetHourSelector()->HasFlag(wxCB_READONLY));
}

TEST_F(DateTimeTest, DialogOkKeepsTheChoiceAndCancelRestoresIt)
{
    auto* dialog = new wxDateTimeSelectDialog(frame, "Select Time");
    EXPECT_EQ(dialog->GetName(), "wxDateTimeSelectDialog");
    // Fitted to its content and margins: no empty band beside the calendar.
    EXPECT_EQ(dialog->GetClientSize(), dialog->GetSizer()->GetMinSize());
    EXPECT_EQ(dialog->GetDefaultItem(), dialog->FindWindow(5100));
    auto* ok = wxDynamicCast(dialog->FindWindow(5100), wxButton);
    auto* cancel = wxDynamicCast(dialog->FindWindow(5101), wxButton);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(cancel->GetLabel(), "Cancel");
    EXPECT_EQ(dialog->GetDateTimeCtrl()->GetName(), "wxDateTimeCtrl");

    const wxDateTime chosen(3, wxDateTime::Mar, 2025, 14, 20, 0);
    // The chosen value and the control's value are set separately. Cancel goes back to the chosen
    // one, so both must start out equal for the checks below.
    dialog->SetChosen(chosen);
    dialog->GetDateTimeCtrl()->SetDateTime(chosen);
    // The minute list starts at "00", so position 45 is also minute 45.
    dialog->GetDateTimeCtrl()->GetMinuteSelector()->SetSelection(45);
    Press(cancel);
    EXPECT_EQ(dialog->GetDateTimeCtrl()->GetDateTime(), chosen);
    EXPECT_EQ(dialog->GetChosen(), chosen);

    dialog->GetDateTimeCtrl()->GetMinuteSelector()->SetSelection(45);
    Press(ok);
    EXPECT_EQ(dialog->GetChosen(), wxDateTime(3, wxDateTime::Mar, 2025, 14, 45, 0));
    // The return code is the id of the button, even though the dialog was never run modally here.
    EXPECT_EQ(dialog->GetReturnCode(), 5100);
    dialog->Destroy();
}

TEST_F(DateTimeTest, TextShowsAndParsesTheValue)
{
    auto* ctrl = new wxDateTimeTextCtrl(frame, "start");
    sizer->Add(ctrl, 0, wxEXPAND);
    Show();
    ASSERT_EQ(FindChild(ctrl, "text"), ctrl->GetTextCtrl());
    ASSERT_EQ(FindChild(ctrl, "button"), ctrl->GetButton());
    EXPECT_EQ(ctrl->GetButton()->GetId(), 0);
    EXPECT_EQ(ctrl->GetDialog()->GetTitle(), "Select Time");
    EXPECT_EQ(ctrl->GetTextCtrl()->GetValue(), ctrl->GetValue().Format(ctrl->GetFormat()));

    const wxDateTime value(1, wxDateTime::Jul, 2023, 8, 9, 10);
    ctrl->SetDateTime(value);
    EXPECT_EQ(ctrl->GetTextCtrl()->GetValue(), "2023-07-01 08:09:10");
    // ChangeValue() sends no text event, so the control cannot have heard of the new text;
    // GetDateTime() has to parse the field when it is called.
    ctrl->GetTextCtrl()->ChangeValue("2023-07-02 18:00:00");
    EXPECT_EQ(ctrl->GetDateTime(), wxDateTime(2, wxDateTime::Jul, 2023, 18, 0, 0));
    // A caller may choose another format; the text follows it.
    ctrl->SetFormat("%d.%m.%Y %H:%M");
    // The read above also stored the parsed time. That is why the new text shows 2 July 18:00 and
    // not the 1 July value passed to SetDateTime().
    ctrl->UpdateText();
    EXPECT_EQ(ctrl->GetTextCtrl()->GetValue(), "02.07.2023 18:00");
}

TEST_F(DateTimeTest, UnparsableTextWarnsOnceAndTheDialogStartsFromTheLastGoodValue)
{
    auto* ctrl = new wxDateTimeTextCtrl(frame);
    sizer->Add(ctrl, 0, wxEXPAND);
    Show();
    const wxDateTime good(5, wxDateTime::May, 2022, 23, 15, 30);
    ctrl->SetDateTime(good);
    ctrl->GetTextCtrl()->ChangeValue("not a time");

    wxDateTime seen;
    const wxDateTime picked(6, wxDateTime::May, 2022, 1, 2, 3);
    // The expected windows must appear in this order: the warning about the text first, then the
    // time dialog. A second warning would not match the list and would fail the test.
    wxTEST_DIALOG(Press(ctrl->GetButton()),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("not a time cannot be parsed"),
                  wxExpectModal<wxDateTimeSelectDialog>([&](wxDateTimeSelectDialog* dialog) {
                      seen = dialog->GetDateTimeCtrl()->GetDateTime();
                      dialog->GetDateTimeCtrl()->SetDateTime(picked);
                      // Pressing OK makes the dialog take over the picked time. The returned 5100
                      // then tells the text control that the choice was accepted; both steps are
                      // needed because the modal loop is replaced.
                      Press(dialog->FindWindow(5100));
                      return 5100;
                  }));
    EXPECT_EQ(seen, good);
    EXPECT_EQ(ctrl->GetValue(), picked);
    EXPECT_EQ(ctrl->GetTextCtrl()->GetValue(), "2022-05-06 01:02:03");

    // Cancel leaves the value and the text alone.
    wxTEST_DIALOG(Press(ctrl->GetButton()),
                  wxExpectModal<wxDateTimeSelectDialog>([&](wxDateTimeSelectDialog* dialog) {
                      // The dialog is moved to a different time before Cancel, otherwise an
                      // unwanted takeover would go unnoticed.
                      dialog->GetDateTimeCtrl()->SetDateTime(good);
                      Press(dialog->FindWindow(5101));
                      return 5101;
                  }));
    EXPECT_EQ(ctrl->GetValue(), picked);
    EXPECT_EQ(ctrl->GetTextCtrl()->GetValue(), "2022-05-06 01:02:03");
}

TEST_F(DateTimeTest, MessageNamesTheText)
{
    auto* ctrl = new wxDateTimeTextCtrl(frame);
    sizer->Add(ctrl, 0, wxEXPAND);
    const wxDateTime before = ctrl->GetValue();
    ctrl->GetTextCtrl()->ChangeValue("12:00 tomorrow");
    wxString message, caption;
    // OnInvoked() is const and cannot assign to plain members, so the texts go out through
    // pointers to the test's own strings. Those must be set before the dialog is triggered.
    struct Capture : wxExpectModalBase<wxMessageDialog, Capture>
    {
        wxString* message;
        wxString* caption;
        int OnInvoked(wxMessageDialog* dialog) const override
        {
            *message = dialog->GetMessage();
            *caption = dialog->GetTitle();
            return wxID_OK;
        }
    } capture;
    capture.message = &message;
    capture.caption = &caption;
    // A plain read of unparsable text is enough to bring up the warning; no button is involved.
    wxTEST_DIALOG(ctrl->GetDateTime(), capture);
    EXPECT_EQ(message, "12:00 tomorrow cannot be parsed");
    EXPECT_EQ(caption, "Message");
    EXPECT_EQ(ctrl->GetValue(), before);
}

} // namespace

TEST_F(DateTimeTest, SelectDialogKeepsMarginsAroundCalendarAndButtons)
{
    auto* dialog = new wxDateTimeSelectDialog(frame, "Select Time");
    // Shown without a modal loop, so the test keeps control and can measure the window while it is
    // on the screen.
    dialog->Show();
    ASSERT_TRUE(fscv::test::PumpUntil([dialog] { return dialog->IsShownOnScreen(); }));
    fscv::test::SaveWindowPng(dialog, "date_time_select_dialog");
    auto* ok = dialog->FindWindow(5100);
    auto* cancel = dialog->FindWindow(5101);
    // The list needs one element type, and the other two are already wxWindow pointers, hence the
    // cast.
    for (wxWindow* window : {static_cast<wxWindow*>(dialog->GetDateTimeCtrl()), ok, cancel})
        EXPECT_GE(fscv::test::MarginInside(window, dialog), 10) << window->GetName();
    EXPECT_GE(fscv::test::GapBetween(ok, cancel), 8);
    // The calendar's right edge is one margin from the dialog's.
    EXPECT_LE(fscv::test::MarginInside(dialog->GetDateTimeCtrl(), dialog), 12);
    dialog->Destroy();
}
