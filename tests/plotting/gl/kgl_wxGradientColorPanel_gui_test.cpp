// The gradient colour panel: spin controls at the gradient's ends, the bar
// drawn from bottom to top, edits replacing the gradient and telling the parent.
#include "plotting/gl/kgl_wxGradientColorPanel.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/WidgetEvents.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

using fscv::test::PumpEvents;

namespace {

// Checks a panel that draws a gradient as a vertical bar between two number fields and replaces
// the gradient when either end is edited. SetUp prepares only the frame and a red-to-blue gradient
// from 0 to 1; each test must call Build before it touches the panel, passing the gradient to show
// or null. An edit changes the gradient and the view at once, while the update for the parent is
// posted and is counted only after events have been pumped.
class GradientPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gradient.AddStop(0.0f, kglColors::Red);
        gradient.AddStop(1.0f, kglColors::Blue);
        gradient.SortStops();
        frame = new wxFrame(nullptr, wxID_ANY, "gradient", wxDefaultPosition, wxSize(200, 300));
        // Other windows inside the frame can send the same event type, so only events carrying the
        // panel's id are counted.
        frame->Bind(wxEVT_COMMAND_VALUE_UPDATED, [this](wxCommandEvent& event) {
            if (event.GetId() == kgl_wxGradientColorPanel::kPanelId)
                ++updates;
        });
    }
    void Build(kglGradientColor* shown)
    {
        panel =
            new kgl_wxGradientColorPanel(frame, shown, wxDefaultPosition, wxDefaultSize, "panel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(fscv::test::ShowAndWait(frame));
        frame->Layout();
        // The colour checks read pixels near the bar's ends, so the canvas must have reached a
        // real height first. Updates caused by showing the window are then pumped and forgotten.
        ASSERT_TRUE(fscv::test::PumpUntil([&] { return panel->canvas->sizeHeight >= 100; }));
        PumpEvents();
        updates = 0;
    }
    void TearDown() override
    {
        // A top-level window is deleted later, from the event loop, so the pump is what removes it
        // before the next test starts.
        frame->Destroy();
        PumpEvents();
    }
    // ChangeValue sets the text without sending a text event, so the edit is committed by the
    // Enter event alone. That event is processed before Type returns.
    void Type(wxFloatSpinCtrl* spin, const wxString& text)
    {
        spin->GetTextCtrl()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, wxFloatSpinCtrl::ID_TEXT);
        enter.SetEventObject(spin->GetTextCtrl());
        spin->GetTextCtrl()->ProcessWindowEvent(enter);
    }
    wxString Text(wxFloatSpinCtrl* spin) { return spin->GetTextCtrl()->GetValue(); }

    kglGradientColor gradient;
    wxFrame* frame = nullptr;
    kgl_wxGradientColorPanel* panel = nullptr;
    int updates = 0;
};

TEST_F(GradientPanelTest, ShowsTheGradientRisingUpwards)
{
    Build(&gradient);
    EXPECT_EQ(panel->GetId(), 193);
    EXPECT_EQ(Text(panel->upperSpin), "1.000");
    EXPECT_EQ(Text(panel->lowerSpin), "0.000");
    EXPECT_FLOAT_EQ(panel->canvas->viewport.viewBox.min.y, 0.0f);
    EXPECT_FLOAT_EQ(panel->canvas->viewport.viewBox.max.y, 1.0f);
    const wxImage shot = panel->canvas->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    // Image rows count from the top, so row h - 2 is near the lower end and row 1 near the upper.
    // The bounds of 200 and 60 leave room for the slight blending one row in from the edge.
    const int x = shot.GetWidth() / 2, h = shot.GetHeight();
    // Red at the bottom, blue at the top.
    EXPECT_GT(shot.GetRed(x, h - 2), 200);
    EXPECT_LT(shot.GetBlue(x, h - 2), 60);
    EXPECT_GT(shot.GetBlue(x, 1), 200);
    EXPECT_LT(shot.GetRed(x, 1), 60);
}

TEST_F(GradientPanelTest, EditingAnEndMakesTheDefaultGradient)
{
    Build(&gradient);
    // Only the upper end moves; the lower stays at 0. The new gradient has nine stops, and the
    // outer two lie just beyond the range: the first between -0.1 and 0, the last between 2 and
    // 2.1. The view follows those stops, while the fields keep showing 0 and 2.
    Type(panel->upperSpin, "2");
    EXPECT_EQ(gradient.GetStopCount(), 9u);
    const float first = gradient.stops.Get(0).position;
    const float last = gradient.stops.Get(8).position;
    EXPECT_LT(first, 0.0f);
    EXPECT_GT(first, -0.1f);
    EXPECT_GT(last, 2.0f);
    EXPECT_LT(last, 2.1f);
    EXPECT_FLOAT_EQ(panel->canvas->viewport.viewBox.min.y, first);
    EXPECT_FLOAT_EQ(panel->canvas->viewport.viewBox.max.y, last);
    EXPECT_EQ(Text(panel->upperSpin), "2.000");
    EXPECT_EQ(Text(panel->lowerSpin), "0.000");
    EXPECT_EQ(updates, 0); // posted
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return updates > 0; }));
    // One more pump after the first update, so that a duplicate would be counted too.
    PumpEvents();
    EXPECT_EQ(updates, 1);
}

TEST_F(GradientPanelTest, RefusesAnEmptyOrHugeRange)
{
    Build(&gradient);
    Type(panel->upperSpin, "0"); // equal to the lower end
    EXPECT_EQ(gradient.GetStopCount(), 2u);
    EXPECT_EQ(Text(panel->upperSpin), "1.000"); // back to the gradient's end
    // A float ends near 3.4e38, so this value has no finite position on the gradient. The refusal
    // must leave both the stops and the view untouched.
    Type(panel->upperSpin, "1e300");            // infinite as a float
    EXPECT_EQ(gradient.GetStopCount(), 2u);
    EXPECT_FLOAT_EQ(panel->canvas->viewport.viewBox.max.y, 1.0f);
    PumpEvents();
    PumpEvents();
    EXPECT_EQ(updates, 0);
}

TEST_F(GradientPanelTest, WithoutGradientOrStops)
{
    Build(nullptr);
    // With no gradient there is nothing to edit: the entry must be ignored, without an update and
    // without any outline.
    Type(panel->upperSpin, "5");
    PumpEvents();
    PumpEvents();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(panel->leftLine.GetPointCount(), 0u);

    // A gradient without stops is a separate case from null: both fields fall back to 0 and the
    // bar has no quads.
    kglGradientColor empty;
    panel->SetGradient(&empty);
    EXPECT_EQ(Text(panel->upperSpin), "0.000");
    EXPECT_EQ(Text(panel->lowerSpin), "0.000");
    EXPECT_EQ(panel->bar.QuadCount(), 0u);
    // Also replaces the pointer to the local empty gradient while that object still exists. The
    // line refers to the caller's gradient itself, not to a copy.
    panel->SetGradient(&gradient);
    EXPECT_EQ(panel->leftLine.GetPointCount(), 2u);
    EXPECT_EQ(panel->rightLine.GetPoint(1).x, 1.0f);
    EXPECT_EQ(panel->leftLine.gradient, &gradient);
}

} // namespace

namespace {

// In a pane as narrow as the main window's colour controls (128 pixels) both
// limits show whole, and the arrows stay inside the panel.
TEST_F(GradientPanelTest, LimitsShowWholeInANarrowPane)
{
    kglGradientColor currents;
    currents.AddStop(-12.5f, kglColors::Red);
    currents.AddStop(40.0f, kglColors::Blue);
    currents.SortStops();
    // The width is set before Build so that the panel's first layout already happens in the narrow
    // pane.
    frame->SetClientSize(128, 300);
    Build(&currents);
    fscv::test::SaveWindowPng(frame, "gradient-panel-128");
    // The checks below prove nothing in a wider panel, so the test stops if the width was not
    // granted.
    ASSERT_EQ(panel->GetClientSize().x, 128);
    for (wxFloatSpinCtrl* spin : {panel->upperSpin, panel->lowerSpin}) {
        wxTextCtrl* field = spin->GetTextCtrl();
        // GetSizeFromTextSize adds the field's own borders and margins to the text width, giving
        // the least width that shows the whole number.
        EXPECT_GE(field->GetSize().x,
                  field->GetSizeFromTextSize(fscv::test::TextWidth(field, field->GetValue())).x)
            << field->GetValue();
        // The button's position is relative to its spin control, and the control's to the panel.
        // Their sum is in panel coordinates: a control at (0, 10) with its button at (90, 0) puts
        // the arrows at (90, 10).
        const wxRect arrows(spin->GetPosition() + spin->GetSpinButton()->GetPosition(),
                            spin->GetSpinButton()->GetSize());
        EXPECT_TRUE(wxRect(panel->GetClientSize()).Contains(arrows)) << field->GetValue();
    }
}

} // namespace
