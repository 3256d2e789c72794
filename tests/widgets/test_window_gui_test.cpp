// Proves the windowed test set-up: a real frame on the X display, painted and read back.
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>

TEST(WindowTestSetup, FrameIsMappedAndPaintsItsBackground)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "probe", wxPoint(40, 40), wxSize(200, 150));
    auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "probePanel");
    panel->SetBackgroundColour(wxColour(200, 30, 40));

    // The frame has to be on the display first, because the colour is later read from the screen
    // and not from the panel.
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    EXPECT_EQ(fscv::test::FindChild(frame, "probePanel"), panel);
    panel->Refresh();
    panel->Update();
    fscv::test::PumpEvents();

    // A wxScreenDC reads in screen coordinates, so the panel's middle is converted; the middle
    // also stays clear of the edges.
    const wxPoint centre =
        panel->ClientToScreen(wxPoint(panel->GetClientSize().x / 2, panel->GetClientSize().y / 2));
    wxColour seen;
    // Painting may reach the screen after Update() returns, so the pixel is polled.
    ASSERT_TRUE(fscv::test::PumpUntil([&] {
        wxScreenDC screen;
        screen.GetPixel(centre, &seen);
        return seen == wxColour(200, 30, 40);
    })) << "saw "
        << seen.GetAsString().utf8_str().data();
    frame->Destroy();
    fscv::test::PumpEvents();
}
