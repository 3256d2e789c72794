/*
 * Shows a status bar in frames of two widths, puts a long and then a short text in field 0, and
 * checks both field rectangles after each change. The rectangles are read straight after
 * SetStatusText with no events pumped between, so the new widths must be in effect by then.
 */
#include "widgets/FittingStatusBar.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

int TextWidthIn(wxWindow* window, const wxString& text)
{
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return dc.GetTextExtent(text).x;
}

} // namespace

// The state field shows a long state whole at the sizes a user runs the window at, and
// gives the note field back its room once the state is short again.
TEST(FittingStatusBar, TheStateFieldIsAsWideAsItsText)
{
    const wxString lost =
        "No data from the instrument since 14:02:11; reconnecting to /dev/ttyUSB0 (attempt 3)";
    for (const int width : {800, 1024}) {
        SCOPED_TRACE(width);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "status", wxPoint(0, 0), wxSize(width, 200));
        auto* bar = new FittingStatusBar(frame);
        frame->SetStatusBar(bar);
        ASSERT_TRUE(ShowAndWait(frame));
        // The frame can be on screen before the bar has been given its width. The field checks
        // depend on that width, so wait until it passes half the frame, 400 or 512 pixels.
        ASSERT_TRUE(PumpUntil([&] { return bar->GetClientSize().x > width / 2; }));

        bar->SetStatusText("Writing the export", 1);
        bar->SetStatusText(lost);
        wxRect state;
        ASSERT_TRUE(bar->GetFieldRect(0, state));
        EXPECT_GT(state.width, TextWidthIn(bar, lost));
        wxRect note;
        ASSERT_TRUE(bar->GetFieldRect(1, note));
        EXPECT_GE(note.x, state.GetRight());
        EXPECT_GT(note.width, 0);

        bar->SetStatusText("# Sweeps: 1207");
        ASSERT_TRUE(bar->GetFieldRect(0, state));
        ASSERT_TRUE(bar->GetFieldRect(1, note));
        // One pixel is allowed for rounding: a client width of 800 gives a limit of 800 / 3 + 1 =
        // 267.
        EXPECT_LE(state.width, bar->GetClientSize().x / 3 + 1);
        EXPECT_GT(note.width, bar->GetClientSize().x / 2);
        fscv::test::SaveWholeWindowPng(frame, wxString::Format("fitting_status_bar_%d", width));
        // Destroy only queues a top-level window for deletion; pumping events lets that happen
        // before the next width's frame is made.
        frame->Destroy();
        fscv::test::PumpEvents();
    }
}
