/*
 * Drives the annotation, count-down and about dialogs as real windows and checks their contents,
 * layout and results. Each fixture builds a new dialog for each test and destroys it afterwards,
 * pumping events so that the deletion can take place. ShowModal and Run block until the dialog
 * ends, so a test queues its actions with CallAfter or a timer before the call, and they run
 * inside the dialog's own event loop. The annotation tests can replace the wall clock, and their
 * fixture puts the real one back.
 */
#include "app/AboutDialog.h"
#include "app/AnnotationDialog.h"
#include "app/CountDownDialog.h"
#include "widgets/wxDateTimeCtrl.h"
#include "widgets/wxFloatSpinCtrl.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/imagjpeg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>

using fscv::test::FindChild;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

namespace {

// Hands a button event straight to the button's handlers, from where it can travel up to the
// dialog. No mouse, focus or visible window is needed, and the handlers have run when this
// returns, so a caller can check their effect on the next line.
void Click(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Looks only at direct children, not inside nested panels, and gives the first button whose label
// matches exactly, or nullptr.
wxButton* ButtonLabelled(wxWindow* dialog, const wxString& label)
{
    for (wxWindow* child : dialog->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child))
            if (button->GetLabel() == label)
                return button;
    return nullptr;
}

// 2026-06-15 10:24:05 UTC.
constexpr int64_t kPicked = 1781519045;
// SetWallClock is given a plain function, which cannot capture anything, so FixedClock takes its
// reading from this global. A test sets it before installing the clock.
int64_t g_clockSeconds = 0;
rzWallClockReading FixedClock()
{
    return {g_clockSeconds, 0};
}

// Records the refusals instead of opening a message box.
class QuietAnnotationDialog : public AnnotationDialog
{
public:
    using AnnotationDialog::AnnotationDialog;
    // Empty until a refusal; nothing clears it afterwards, so it starts afresh only with the new
    // dialog of the next test.
    wxString problem;

protected:
    void ReportProblem(const wxString& message) override { problem = message; }
};

class AnnotationDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { dialog = new QuietAnnotationDialog(nullptr, wxT("Annotation")); }
    void TearDown() override
    {
        // The clock is shared by the whole process: a fixed one left in place would reach the
        // tests that follow.
        rzHighTime::SetWallClock(nullptr);
        dialog->Destroy();
        PumpEvents();
    }
    // Shows the dialog modally and presses the button once the loop runs.
    int PressModal(const wxString& label)
    {
        wxButton* button = ButtonLabelled(dialog, label);
        EXPECT_NE(button, nullptr);
        // Must be queued before ShowModal, which does not return until the dialog has ended. The
        // result is the code the dialog ended with, 5100 for OK and 5101 for Cancel.
        dialog->CallAfter([button] { Click(button); });
        return dialog->ShowModal();
    }
    QuietAnnotationDialog* dialog = nullptr;
};

TEST_F(AnnotationDialogTest, BuildsTheFieldsLabelsAndButtons)
{
    EXPECT_EQ(dialog->GetTitle(), wxT("Annotation"));
    EXPECT_EQ(dialog->GetName(), wxT("AnnotationDialog"));
    for (const char* label : {"Time:", "Channel:", "Comment:", "Set On Exit"})
        EXPECT_NE(FindChild(dialog, label), nullptr) << label;
    for (const char* name : {"panel", "wxDateTimeTextCtrl", "FloatSpinButton", "comboBox"})
        EXPECT_NE(FindChild(dialog, name), nullptr) << name;

    ASSERT_EQ(dialog->GetButtonCount(), 2u);
    EXPECT_EQ(dialog->GetButton(0)->GetLabel(), wxT("OK"));
    // The button ids double as the results of ShowModal that the tests below expect, so changing
    // one here changes what callers of the dialog receive.
    EXPECT_EQ(dialog->GetButton(0)->GetId(), 5100);
    EXPECT_EQ(dialog->GetButton(1)->GetLabel(), wxT("Cancel"));
    EXPECT_EQ(dialog->GetButton(1)->GetId(), 5101);

    wxFloatSpinCtrl* spin = dialog->GetFractionSpin();
    EXPECT_EQ(spin->GetFormat(), wxT("%0.3f"));
    EXPECT_DOUBLE_EQ(spin->GetMin(), 0.0);
    EXPECT_DOUBLE_EQ(spin->GetMax(), 1.0);
    EXPECT_DOUBLE_EQ(spin->GetIncrement(), 0.001);
    EXPECT_EQ(dialog->GetSetOnExitCheck()->GetId(), 0);
    EXPECT_FALSE(dialog->GetSetOnExitCheck()->GetValue());
    EXPECT_EQ(dialog->GetChannelCombo()->GetCount(), 0u);
    EXPECT_TRUE(dialog->GetCommentText()->IsMultiLine());
    EXPECT_TRUE(dialog->GetComment().empty());
    // The clock starts with SetSetOnExit(true), not with the construction of the dialog.
    EXPECT_FALSE(dialog->IsClockRunning());
}

TEST_F(AnnotationDialogTest, TheTimeFieldShowsDateAndTimeInsideMargins)
{
    dialog->SetAnnotation(0, false, rzHighTime(kPicked, 0.0));
    dialog->Show();
    // Sizes and positions are final only once the window is really on the screen, so the layout
    // checks and the picture wait for it.
    ASSERT_TRUE(PumpUntil([this] { return dialog->IsShownOnScreen(); }));
    fscv::test::SaveWindowPng(dialog, "annotation_dialog");

    auto* timeCtrl = static_cast<wxDateTimeTextCtrl*>(FindChild(dialog, "wxDateTimeTextCtrl"));
    ASSERT_NE(timeCtrl, nullptr);
    wxTextCtrl* text = timeCtrl->GetTextCtrl();
    EXPECT_EQ(text->GetValue(), wxT("2026-06-15 10:24:05"));
    // Compares the field with the width its text needs plus the control's own borders, so the last
    // digits of the seconds cannot be cut off in the font in use.
    EXPECT_GE(text->GetSize().x,
              text->GetSizeFromTextSize(fscv::test::TextWidth(text, text->GetValue())).x);

    wxButton* ok = dialog->GetButton(0);
    wxButton* cancel = dialog->GetButton(1);
    // The casts give the list a single element type; a braced list of different pointer types
    // could not be looped over.
    for (wxWindow* window :
         {static_cast<wxWindow*>(ok), static_cast<wxWindow*>(cancel),
          static_cast<wxWindow*>(dialog->GetCommentText()), static_cast<wxWindow*>(timeCtrl)})
        EXPECT_GE(fscv::test::MarginInside(window, dialog), 10) << window->GetName();
    EXPECT_GE(fscv::test::GapBetween(ok, cancel), 8);
    EXPECT_EQ(dialog->GetDefaultItem(), ok);
}

TEST_F(AnnotationDialogTest, EnterInTheChannelFieldPressesOk)
{
    g_clockSeconds = kPicked;
    dialog->SetAnnotation(0, false, rzHighTime(kPicked, 0.0));
    dialog->CallAfter([this] {
        dialog->GetChannelCombo()->SetFocus();
        // A simulated key goes to whichever window has the focus, and the focus may arrive only
        // after some events, so the key press waits for it.
        PumpUntil([] { return wxWindow::FindFocus() != nullptr; });
        wxUIActionSimulator().Char(WXK_RETURN);
    });
    // Should Enter do nothing, Cancel ends the loop and the test fails instead of hanging.
    wxTimer fallback;
    fallback.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Click(dialog->GetButton(1)); });
    fallback.StartOnce(5000);
    EXPECT_EQ(dialog->ShowModal(), AnnotationDialog::ID_OK);
    fallback.Stop();
}

TEST_F(AnnotationDialogTest, OkWithoutEditsGivesBackThePickedTimeInEachZone)
{
    struct ZoneCase
    {
        int8_t zone;
        bool dst;
        const char* shown;
    };
    // The same moment in three zones: UTC-5 with daylight saving is four hours back, 10:24:05 to
    // 06:24:05, and UTC+9 is nine hours on, 19:24:05.
    const ZoneCase cases[] = {
        {0, false, "2026-06-15 10:24:05"},
        {-5, true, "2026-06-15 06:24:05"},
        {9, false, "2026-06-15 19:24:05"},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.shown);
        dialog->SetAnnotation(c.zone, c.dst, rzHighTime(kPicked, 0.12345));
        EXPECT_EQ(dialog->GetTimeCtrl()->GetTextCtrl()->GetValue(), wxString(c.shown));
        // ChangeValue, unlike SetValue, sends no text event, so the dialog sees the new text only
        // when it reads the field.
        dialog->GetCommentText()->ChangeValue(wxT("drug in"));
        ASSERT_EQ(PressModal(wxT("OK")), 5100);
        const rzHighTime stored = dialog->GetAnnotationTime(c.zone, c.dst);
        EXPECT_EQ(stored.GetSeconds(), kPicked);
        // The fraction field works in steps of 0.001 and shows three decimals, so 0.12345 comes
        // back as 0.123.
        EXPECT_NEAR(stored.GetFraction(), 0.123, 1e-9);
        EXPECT_EQ(dialog->GetComment(), wxT("drug in"));
    }
}

TEST_F(AnnotationDialogTest, TypedTimeIsReadBackOutOfTheZone)
{
    dialog->SetAnnotation(-5, true, rzHighTime(kPicked, 0.0));
    // 08:00 in UTC-5 with daylight saving is four hours behind UTC. The year lies past 2038, so
    // the result needs more than 32 signed bits.
    dialog->GetTimeCtrl()->GetTextCtrl()->ChangeValue(wxT("2040-03-01 08:00:00"));
    ASSERT_EQ(PressModal(wxT("OK")), 5100);
    EXPECT_EQ(dialog->GetAnnotationTime(-5, true).GetSeconds(), 2214216000); // 12:00 UTC
}

TEST_F(AnnotationDialogTest, TimeBefore1970IsRefusedAndTheDialogStaysOpen)
{
    dialog->SetAnnotation(0, false, rzHighTime(kPicked, 0.0));
    dialog->GetTimeCtrl()->GetTextCtrl()->ChangeValue(wxT("1969-12-31 20:00:00"));
    wxButton* ok = ButtonLabelled(dialog, wxT("OK"));
    wxButton* cancel = ButtonLabelled(dialog, wxT("Cancel"));
    bool stillOpen = false;
    // Both clicks share one call. The refused OK must leave the loop running, which IsModal shows
    // between them; Cancel then ends it, as ShowModal would otherwise not return.
    dialog->CallAfter([&] {
        Click(ok);
        stillOpen = dialog->IsModal();
        Click(cancel);
    });
    EXPECT_EQ(dialog->ShowModal(), 5101);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(dialog->problem.empty());
    // The refused time is not replaced by the loaded one: even after Cancel the dialog reports -1
    // for the text still in the field.
    EXPECT_EQ(dialog->GetAnnotationTime(0, false).GetSeconds(), -1);
}

TEST_F(AnnotationDialogTest, CancelKeepsTheCommentForTheNextUse)
{
    dialog->SetAnnotation(0, false, rzHighTime(kPicked, 0.5));
    dialog->GetCommentText()->ChangeValue(wxT("first"));
    EXPECT_EQ(PressModal(wxT("Cancel")), 5101);
    // Loading another time must leave the comment alone, so text typed before a Cancel is there at
    // the next opening.
    dialog->SetAnnotation(0, false, rzHighTime(kPicked + 60, 0.0));
    EXPECT_EQ(dialog->GetComment(), wxT("first"));
}

TEST_F(AnnotationDialogTest, SetOnExitStoresTheMomentOkIsPressed)
{
    g_clockSeconds = kPicked + 3600;
    // Installed before the tick box is set, so that the running clock has the fixed reading from
    // its start.
    rzHighTime::SetWallClock(&FixedClock);
    dialog->SetAnnotation(0, false, rzHighTime(kPicked, 0.25));
    dialog->SetSetOnExit(true);
    EXPECT_TRUE(dialog->IsClockRunning());
    // A typed time must lose against the clock: OK stores kPicked + 3600 and nothing of 2030.
    dialog->GetTimeCtrl()->GetTextCtrl()->ChangeValue(wxT("2030-01-01 00:00:00"));
    ASSERT_EQ(PressModal(wxT("OK")), 5100);
    EXPECT_EQ(dialog->GetAnnotationTime(0, false).GetSeconds(), kPicked + 3600);

    // The running clock shows the current time in the field.
    EXPECT_TRUE(PumpUntil(
        [&] {
            // One hour after 10:24:05 in UTC. The field is refreshed while events are pumped,
            // hence the wait of up to three seconds for the 2030 text to be replaced.
            return dialog->GetTimeCtrl()->GetTextCtrl()->GetValue() == wxT("2026-06-15 11:24:05");
        },
        std::chrono::milliseconds(3000)));
}

TEST_F(AnnotationDialogTest, UntickingStopsTheClockAndPutsBackTheLoadedTime)
{
    dialog->SetAnnotation(0, false, rzHighTime(kPicked, 0.0));
    // The second round shows that the clock can be started again and that the loaded time outlives
    // the first one. No events are pumped between typing and unticking, so the restored text comes
    // from SetSetOnExit(false) itself.
    for (int round = 0; round < 2; ++round) {
        dialog->SetSetOnExit(true);
        EXPECT_TRUE(dialog->IsClockRunning());
        dialog->GetTimeCtrl()->GetTextCtrl()->ChangeValue(wxT("2030-01-01 00:00:00"));
        dialog->SetSetOnExit(false);
        EXPECT_FALSE(dialog->IsClockRunning());
        EXPECT_EQ(dialog->GetTimeCtrl()->GetTextCtrl()->GetValue(), wxT("2026-06-15 10:24:05"));
    }
    dialog->SetSetOnExit(false); // unticking again does nothing
    EXPECT_FALSE(dialog->IsClockRunning());
}

class CountDownDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = new CountDownDialog(nullptr, wxT("Pumping, Sweeps Starting in..."));
    }
    void TearDown() override
    {
        dialog->Destroy();
        PumpEvents();
    }
    CountDownDialog* dialog = nullptr;
};

TEST_F(CountDownDialogTest, BuildsCaptionTextsAndButtons)
{
    EXPECT_EQ(dialog->GetTitle(), wxT("Count Down"));
    EXPECT_EQ(dialog->GetName(), wxT("dialog"));
    EXPECT_EQ(dialog->GetMessageText()->GetLabel(), wxT("Insert a message here"));
    // A placeholder range: Run sets it to the number of seconds, as the next test checks.
    EXPECT_EQ(dialog->GetGauge()->GetRange(), 100);
    EXPECT_EQ(dialog->GetGauge()->GetName(), wxT("gauge"));
    EXPECT_EQ(dialog->GetProceedButton()->GetLabel(), wxT("Proceed"));
    // These ids are not the results of Run, which gives 4 for Proceed and 16 for Cancel.
    EXPECT_EQ(dialog->GetProceedButton()->GetId(), 2);
    EXPECT_EQ(dialog->GetCancelButton()->GetLabel(), wxT("Cancel"));
    EXPECT_EQ(dialog->GetCancelButton()->GetId(), 1);
    EXPECT_FALSE(dialog->IsCounting());
}

TEST_F(CountDownDialogTest, RunOfOneShowsTheCountAndRunsOutWithFour)
{
    wxString shown;
    int gaugeRange = 0;
    // Runs when the loop starts, before the first tick a second later, so it sees the text and
    // range that Run set up itself.
    dialog->CallAfter([&] {
        shown = dialog->GetMessageText()->GetLabel();
        gaugeRange = dialog->GetGauge()->GetRange();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog->Run(1), 4);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(shown, wxT("Pumping, Sweeps Starting in....  1 Seconds"));
    EXPECT_EQ(gaugeRange, 1);
    // With n = 1 the first tick still shows 1 and the second ends the count, at about 2 s. The
    // limit of 1.5 s leaves room for timer jitter but fails a count that ends on the first tick.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500)); // n + 1 ticks of a second
    EXPECT_EQ(dialog->GetMessageText()->GetLabel(), wxT("Done"));
    EXPECT_FALSE(dialog->IsCounting());
}

TEST_F(CountDownDialogTest, KeepsItsWidthMarginsAndAFullWidthGauge)
{
    // Counts from 10 to 9 (one digit fewer), then presses Proceed.
    int widthAtTen = 0, widthAtNine = 0;
    dialog->CallAfter([&] {
        PumpUntil([&] { return dialog->IsShownOnScreen(); });
        widthAtTen = dialog->GetSize().x;
        fscv::test::SaveWindowPng(dialog, "count_down_dialog");
        wxWindow* gauge = dialog->GetGauge();
        // The gauge fills the client area except for a margin of 10 pixels on either side.
        EXPECT_EQ(gauge->GetSize().x, dialog->GetClientSize().x - 2 * 10);
        for (wxWindow* window :
             {static_cast<wxWindow*>(gauge), static_cast<wxWindow*>(dialog->GetMessageText()),
              static_cast<wxWindow*>(dialog->GetProceedButton()),
              static_cast<wxWindow*>(dialog->GetCancelButton())})
            EXPECT_GE(fscv::test::MarginInside(window, dialog), 10) << window->GetName();
        EXPECT_GE(fscv::test::GapBetween(dialog->GetProceedButton(), dialog->GetCancelButton()), 8);
    });
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The zero test makes this act once: later timer events neither measure again nor press
        // Proceed a second time.
        if (widthAtNine == 0 && dialog->GetMessageText()->GetLabel().EndsWith(wxT(" 9 Seconds"))) {
            widthAtNine = dialog->GetSize().x;
            Click(dialog->GetProceedButton());
        }
    });
    poll.Start(100);
    EXPECT_EQ(dialog->Run(10), CountDownDialog::RESULT_PROCEED);
    poll.Stop();
    EXPECT_GT(widthAtTen, 0);
    // The text loses a digit between 10 and 9; a dialog that fitted itself to its text again would
    // shrink here.
    EXPECT_EQ(widthAtNine, widthAtTen);
    EXPECT_EQ(dialog->GetSize().x, widthAtTen); // also when it reads "Done"
}

TEST_F(CountDownDialogTest, RunOfZeroFinishesAtTheFirstTick)
{
    // Zero seconds still take one tick, following the n + 1 rule, and give the same result as any
    // count that runs out.
    EXPECT_EQ(dialog->Run(0), 4);
    EXPECT_FALSE(dialog->IsCounting());
}

TEST_F(CountDownDialogTest, ProceedCancelAndTheCloseBoxEndTheCount)
{
    struct EndCase
    {
        const char* how;
        int result;
    };
    // Proceed gives 4, the same as a count that runs out, so a caller cannot tell the two apart.
    // The close box counts as Cancel, 16. One dialog serves all three runs, which also shows that
    // Run can be called again.
    for (const EndCase& c : {EndCase{"Proceed", 4}, EndCase{"Cancel", 16}, EndCase{"close", 16}}) {
        SCOPED_TRACE(c.how);
        dialog->CallAfter([&] {
            if (wxString(c.how) == wxT("Proceed"))
                Click(dialog->GetProceedButton());
            else if (wxString(c.how) == wxT("Cancel"))
                Click(dialog->GetCancelButton());
            else
                dialog->Close();
        });
        // Thirty seconds are far more than the queued action needs, so the result comes from the
        // button or the close box and not from the count running out.
        EXPECT_EQ(dialog->Run(30), c.result);
        EXPECT_FALSE(dialog->IsCounting());
        EXPECT_EQ(dialog->GetMessageText()->GetLabel(), wxT("Done"));
    }
}

class AboutDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test, while image handlers belong to the whole process; the check
        // keeps the list free of duplicates. wxImage takes ownership of the handler, so it is not
        // deleted here.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxImage::AddHandler(new wxJPEGHandler);
        dialog = new AboutDialog(nullptr, wxT("6230 - Trivane"), wxT("1.2.5"), wxT("Jun 15 2026"),
                                 wxT("10:24:05"), wxID_ANY, wxT("About"), wxDefaultPosition,
                                 wxSize(640, 480), 0, wxT("AboutDialog"));
    }
    void TearDown() override
    {
        dialog->Destroy();
        PumpEvents();
    }
    AboutDialog* dialog = nullptr;
};

TEST_F(AboutDialogTest, HoldsTheTextsLogoAndButtonWithoutTitleBar)
{
    // The dialog was built with style 0, which asks for no title bar.
    EXPECT_FALSE(dialog->HasFlag(wxCAPTION));
    EXPECT_EQ(dialog->GetName(), wxT("AboutDialog"));
    EXPECT_EQ(dialog->GetSize(), wxSize(640, 480));
    EXPECT_EQ(dialog->GetProductText(), wxT("6230 - Trivane"));
    EXPECT_EQ(dialog->GetVersionText(), wxT("1.2.5"));
    EXPECT_EQ(dialog->GetBuiltText(), wxT("Built: Jun 15 2026 10:24:05"));
    EXPECT_EQ(dialog->GetProductColour(), *wxWHITE);
    EXPECT_EQ(dialog->GetVersionColour(), *wxWHITE);
    ASSERT_TRUE(dialog->GetLogo().IsOk());
    // The logo is as large as the dialog, so it serves as the full background on which the texts
    // are drawn.
    EXPECT_EQ(dialog->GetLogo().GetSize(), wxSize(640, 480));

    wxButton* ok = dialog->GetOKButton();
    EXPECT_EQ(ok->GetLabel(), wxT("OK"));
    EXPECT_EQ(ok->GetId(), 0);
    EXPECT_EQ(ok->GetName(), wxT("button"));
    EXPECT_TRUE(ok->HasFlag(wxBU_EXACTFIT));
    EXPECT_EQ(ok->GetPosition(), wxPoint(290, 425));
}

TEST_F(AboutDialogTest, DrawsTheProductLineInItsColourOverTheLogo)
{
    // Pure red sets the product line apart from the logo and from the other texts, so its pixels
    // can be counted.
    dialog->SetProductColour(wxColour(255, 0, 0));
    wxBitmap picture(640, 480);
    {
        // The inner block ends the life of the DC before the bitmap is converted: a bitmap should
        // no longer be selected into a wxMemoryDC when its pixels are read.
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dialog->DrawContents(dc);
    }
    const wxImage image = picture.ConvertToImage();
    // Counts nearly pure red in the area of the product line. The limits of 200 and 60 let
    // slightly blended letter edges through, and more than 20 hits are asked for, so a few stray
    // pixels are not enough.
    int redPixels = 0;
    for (int y = 50; y < 90; ++y)
        for (int x = 225; x < 500; ++x)
            if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60)
                ++redPixels;
    EXPECT_GT(redPixels, 20);
    // The logo covers the corner that the text leaves free.
    EXPECT_FALSE(image.GetRed(5, 5) == 255 && image.GetGreen(5, 5) == 255
                 && image.GetBlue(5, 5) == 255);
}

TEST_F(AboutDialogTest, ShowsASmallOkButtonAndLegibleTexts)
{
    dialog->Show();
    ASSERT_TRUE(PumpUntil([this] { return dialog->IsShownOnScreen(); }));
    // Lets the pending paint events run, so that the grabbed picture holds the finished drawing.
    PumpEvents();
    const wxImage shown = fscv::test::GrabWindow(dialog);
    fscv::test::SaveWindowPng(dialog, "about_dialog");

    wxButton* ok = dialog->GetOKButton();
    EXPECT_EQ(ok->GetPosition(), wxPoint(290, 425));
    EXPECT_EQ(ok->GetSize(), ok->GetBestSize());
    EXPECT_LT(ok->GetSize().x, 120);
    EXPECT_LT(ok->GetSize().y, 60);

    // Each text line differs plainly from the picture right around it.
    ASSERT_TRUE(shown.IsOk());
    // Plain mean of the three channels, 0 for black to 255 for white.
    auto brightness = [&](int x, int y) {
        return (shown.GetRed(x, y) + shown.GetGreen(x, y) + shown.GetBlue(x, y)) / 3;
    };
    struct Line
    {
        wxPoint at;
        int height;
    };
    const Line lines[] = {{AboutDialog::kProductPosition, 34},
                          {AboutDialog::kVersionPosition, 14},
                          {AboutDialog::kBuiltPosition, 14}};
    for (const Line& line : lines) {
        // Each starts at the opposite end of the scale, so the first pixel replaces both.
        int darkest = 255, lightest = 0;
        for (int y = line.at.y; y < line.at.y + line.height; ++y)
            for (int x = line.at.x; x < line.at.x + 120; ++x) {
                darkest = std::min(darkest, brightness(x, y));
                lightest = std::max(lightest, brightness(x, y));
            }
        // Works for light text on dark and dark on light alike: letters at 255 over a picture no
        // darker than 100 give 155 and pass, while a spread of 120 or less fails as hard to read.
        EXPECT_GT(lightest - darkest, 120) << "line at " << line.at.y;
    }
}

TEST_F(AboutDialogTest, OkHidesTheBoxAndEndsTheModalShowing)
{
    dialog->CallAfter([this] { Click(dialog->GetOKButton()); });
    // That this call returns at all is part of the test: the click on OK is the only thing queued
    // to end the loop.
    dialog->ShowModal();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsModal());
}

} // namespace
