/*
 * Drives the pen and brush settings panels, and the dialog that joins them with a drawn sample,
 * through real wxWidgets windows. The helpers build toolkit events by hand and process them at
 * once, so a test can read the outcome on the next line. Panel fixtures bind an EventLog to the
 * parent frame, which shows that change events travel up from the panel. Modal dialogs need their
 * answer queued before they open, because the call that opens them returns only after they end.
 * Drawing is checked by rendering the sample into a bitmap and reading single pixels.
 */
#include "widgets/wxBrushSettingsPanel.h"
#include "widgets/wxPenBrushDialog.h"
#include "widgets/wxPenSettingsPanel.h"
#include "widgets/wxSampleDrawPanel.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <functional>
#include <vector>

using fscv::test::PumpEvents;

namespace {

// What the toolkit does when the user picks list entry position.
void Choose(wxComboBox* list, int position)
{
    // SetSelection changes the entry but sends no event, so the event a user's choice would cause
    // is built below.
    list->SetSelection(position);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetInt(position);
    event.SetEventObject(list);
    list->ProcessWindowEvent(event);
}

// Processing is synchronous: for a button that opens a modal dialog, this returns only after that
// dialog has ended. Call AnswerColourDialog first, or nothing ends the dialog.
void Click(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Ends the colour dialog once it runs. The colour is the one the dialog holds when it
// opens (the one last chosen in it), so with OK it is the chosen colour.
void AnswerColourDialog(wxColourDialog* dialog, int answer, const wxColour& colour = wxColour())
{
    // The default argument is an invalid colour, which leaves the colour held by the dialog
    // untouched.
    if (colour.IsOk())
        dialog->GetColourData().SetColour(colour);
    // EndModal is valid only while the modal loop runs, so it is queued here and carried out by
    // that loop. The captures are copies because this function has returned by then.
    dialog->CallAfter([dialog, answer] { dialog->EndModal(answer); });
}

// Keeps the id and the source of each event at the same index, so ids[i] and objects[i] describe
// one event.
struct EventLog
{
    std::vector<int> ids;
    std::vector<wxObject*> objects;
    void Record(wxCommandEvent& e)
    {
        ids.push_back(e.GetId());
        objects.push_back(e.GetEventObject());
    }
};

// Hosts a pen panel in a frame that is never shown; the tests need only its controls and its
// events.
class PenPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "pen");
        panel = new wxPenSettingsPanel(frame);
        frame->Bind(wxEVT_COMMAND_PEN_CHANGED, &EventLog::Record, &log);
    }
    void TearDown() override
    {
        // Destroy on a frame defers the deletion, so events are pumped afterwards. The frame's
        // binding points into log, which dies with the fixture.
        frame->Destroy();
        PumpEvents();
    }
    wxFrame* frame = nullptr;
    wxPenSettingsPanel* panel = nullptr;
    EventLog log;
};

// The counterpart of PenPanelTest, listening for the brush event instead of the pen event.
class BrushPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "brush");
        panel = new wxBrushSettingsPanel(frame);
        frame->Bind(wxEVT_COMMAND_BRUSH_CHANGED, &EventLog::Record, &log);
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
    }
    wxFrame* frame = nullptr;
    wxBrushSettingsPanel* panel = nullptr;
    EventLog log;
};

} // namespace

TEST_F(PenPanelTest, SetPenShowsItsSettingsWithoutAnEvent)
{
    // Each setting differs from the others in kind and value, so a control filled from the wrong
    // attribute shows up below.
    wxPen pen(wxColour(10, 200, 30), 7, wxPENSTYLE_FDIAGONAL_HATCH);
    pen.SetCap(wxCAP_PROJECTING);
    pen.SetJoin(wxJOIN_ROUND);
    panel->SetPen(pen);
    EXPECT_EQ(panel->GetStyleList()->GetStringSelection(), "Forward Diagonal Hatch");
    EXPECT_EQ(panel->GetCapList()->GetStringSelection(), "Projecting");
    EXPECT_EQ(panel->GetJoinList()->GetStringSelection(), "Round");
    EXPECT_EQ(panel->GetWidthSpin()->GetValue(), 7);
    EXPECT_EQ(panel->GetColourButton()->GetBackgroundColour(), wxColour(10, 200, 30));
    EXPECT_EQ(panel->GetPen(), pen);
    // Setting the pen from code must stay silent; only edits made through the controls are
    // reported.
    EXPECT_TRUE(log.ids.empty());
    EXPECT_EQ(panel->GetId(), 0);
    EXPECT_EQ(panel->GetStyleList()->GetCount(), 11u);
}

TEST_F(PenPanelTest, NullPenAndUnlistedStylesKeepWhatIsShown)
{
    wxPen pen(*wxRED, 3, wxPENSTYLE_DOT);
    panel->SetPen(pen);
    // The null pen is ignored, so the red dotted pen set just before is still returned.
    panel->SetPen(wxNullPen);
    EXPECT_EQ(panel->GetPen(), pen);

    // Transparent has no list entry: the list keeps "Dot", the pen keeps its style.
    panel->SetPen(wxPen(*wxRED, 3, wxPENSTYLE_TRANSPARENT));
    EXPECT_EQ(panel->GetStyleList()->GetStringSelection(), "Dot");
    EXPECT_EQ(panel->GetPen().GetStyle(), wxPENSTYLE_TRANSPARENT);
}

TEST_F(PenPanelTest, ListChoicesSetTheCodeAtTheirPosition)
{
    // One row picks one entry in one list. The fields left at -1 are not checked, so a row tests
    // only the attribute its list controls: position 2 of the join list must give wxJOIN_MITER.
    struct Case
    {
        wxComboBox* list;
        int position;
        int style, cap, join;
    };
    const Case cases[] = {
        {panel->GetJoinList(), 2, -1, -1, wxJOIN_MITER},
        {panel->GetJoinList(), 1, -1, -1, wxJOIN_ROUND},
        {panel->GetCapList(), 0, -1, wxCAP_ROUND, -1},
        {panel->GetCapList(), 2, -1, wxCAP_BUTT, -1},
        {panel->GetStyleList(), 10, wxPENSTYLE_VERTICAL_HATCH, -1, -1},
        {panel->GetStyleList(), 3, wxPENSTYLE_SHORT_DASH, -1, -1},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the single id expected below can come only from this choice.
        log.ids.clear();
        Choose(c.list, c.position);
        const wxPen pen = panel->GetPen();
        if (c.style >= 0) {
            EXPECT_EQ(pen.GetStyle(), c.style);
        }
        if (c.cap >= 0) {
            EXPECT_EQ(pen.GetCap(), c.cap);
        }
        if (c.join >= 0) {
            EXPECT_EQ(pen.GetJoin(), c.join);
        }
        // Exactly one event with the panel's id 0 is allowed. It is an ASSERT because objects[0]
        // must not be read from an empty log.
        ASSERT_EQ(log.ids, std::vector<int>{0}) << "position " << c.position;
        EXPECT_EQ(log.objects[0], panel);
    }
}

TEST_F(PenPanelTest, WidthStaysWithinOneTo2048)
{
    wxSpinCtrl* spin = panel->GetWidthSpin();
    EXPECT_EQ(spin->GetMin(), 1);
    EXPECT_EQ(spin->GetMax(), 2048);
    // The control clamps values outside its limits: 0 becomes 1 and 5000 becomes 2048.
    spin->SetValue(0);
    EXPECT_EQ(spin->GetValue(), 1);
    spin->SetValue(5000);
    EXPECT_EQ(spin->GetValue(), 2048);

    // SetValue sends no event, so the spin event is made by hand. Control and event both carry 12,
    // so they agree whichever one is read.
    spin->SetValue(12);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    event.SetInt(12);
    spin->ProcessWindowEvent(event);
    EXPECT_EQ(panel->GetPen().GetWidth(), 12);
    // The log was not cleared, so a count of one also proves that the SetValue calls above
    // reported nothing.
    EXPECT_EQ(log.ids.size(), 1u);
}

TEST_F(PenPanelTest, CancelledColourStillReportsOnceAndKeepsTheColour)
{
    panel->SetPen(wxPen(*wxBLUE, 2));
    // Green is placed in the dialog and then cancelled, so a panel that took the colour without
    // looking at the answer would turn green.
    AnswerColourDialog(panel->GetColourDialog(), wxID_CANCEL, *wxGREEN);
    Click(panel->GetColourButton());
    EXPECT_EQ(panel->GetPen().GetColour(), *wxBLUE);
    // The change event is sent once even after Cancel, so a listener cannot conclude from the
    // event that the colour differs.
    EXPECT_EQ(log.ids.size(), 1u);
}

TEST_F(PenPanelTest, ChosenColourGoesToThePenAndTheButton)
{
    panel->SetPen(wxPen(*wxBLUE, 2));
    const wxColour orange(250, 120, 10);
    // The same route as the cancelled case, but wxID_OK makes the panel take the colour over.
    AnswerColourDialog(panel->GetColourDialog(), wxID_OK, orange);
    Click(panel->GetColourButton());
    EXPECT_EQ(panel->GetPen().GetColour(), orange);
    EXPECT_EQ(panel->GetColourButton()->GetBackgroundColour(), orange);
    EXPECT_EQ(log.ids.size(), 1u);
}

// The log is never cleared here, so its counts add up: none after SetBrush, one after the list
// choice, two after the cancelled colour dialog.
TEST_F(BrushPanelTest, ShowsAndEditsTheBrush)
{
    EXPECT_EQ(panel->GetId(), 1);
    EXPECT_EQ(panel->GetName(), "brush_settings_panel");
    panel->SetBrush(wxBrush(*wxCYAN, wxBRUSHSTYLE_CROSS_HATCH));
    EXPECT_EQ(panel->GetStyleList()->GetStringSelection(), "Cross Hatch");
    EXPECT_EQ(panel->GetColourButton()->GetBackgroundColour(), *wxCYAN);
    // The null brush is ignored like the null pen, and the cross hatch stays.
    panel->SetBrush(wxNullBrush);
    EXPECT_EQ(panel->GetBrush().GetStyle(), wxBRUSHSTYLE_CROSS_HATCH);
    EXPECT_TRUE(log.ids.empty());

    Choose(panel->GetStyleList(), 1);
    EXPECT_EQ(panel->GetStyleList()->GetStringSelection(), "Backword Diagonal Hatch");
    EXPECT_EQ(panel->GetBrush().GetStyle(), wxBRUSHSTYLE_BDIAGONAL_HATCH);
    ASSERT_EQ(log.ids, std::vector<int>{1});
    EXPECT_EQ(log.objects[0], panel);

    // No colour is passed, so the dialog keeps what it holds; the cancel leaves the brush cyan but
    // still counts as the second event.
    AnswerColourDialog(panel->GetColourDialog(), wxID_CANCEL);
    Click(panel->GetColourButton());
    EXPECT_EQ(panel->GetBrush().GetColour(), *wxCYAN);
    EXPECT_EQ(log.ids.size(), 2u);
}

namespace {

// The sample drawn onto a white bitmap, read back pixel by pixel.
class SampleImage
{
public:
    SampleImage(wxSampleDrawPanel* sample, const wxSize& size) : m_bitmap(size.x, size.y, 24)
    {
        wxMemoryDC dc(m_bitmap);
        // White is neither the pen nor the brush colour of the dialog fixture, so a white pixel
        // means that nothing was drawn there.
        sample->SetBackgroundColour(*wxWHITE);
        sample->Draw(dc, size.x);
        // The bitmap must be released from the DC before it is converted, since its contents are
        // only dependable once it is deselected.
        dc.SelectObject(wxNullBitmap);
        m_image = m_bitmap.ConvertToImage();
    }
    // The coordinates must lie inside the size given to the constructor.
    wxColour At(int x, int y) const
    {
        return wxColour(m_image.GetRed(x, y), m_image.GetGreen(x, y), m_image.GetBlue(x, y));
    }

private:
    wxBitmap m_bitmap;
    wxImage m_image;
};

// Starts with a thin red pen and a solid blue brush, so the colour of a sample pixel tells which
// of the two painted it.
class PenBrushDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = new wxPenBrushDialog(nullptr);
        dialog->SetPen(wxPen(*wxRED, 1, wxPENSTYLE_SOLID));
        dialog->SetBrush(wxBrush(*wxBLUE, wxBRUSHSTYLE_SOLID));
    }
    void TearDown() override
    {
        dialog->Destroy();
        PumpEvents();
    }
    wxPenBrushDialog* dialog = nullptr;
};

} // namespace

TEST_F(PenBrushDialogTest, BuiltWithItsSectionsAndSize)
{
    EXPECT_EQ(dialog->GetTitle(), "Pen/Brush Settings");
    // At least the nominal 420 x 350, more when the content needs it.
    EXPECT_GE(dialog->GetSize().x, 420);
    EXPECT_GE(dialog->GetSize().y, 350);
    EXPECT_EQ(dialog->GetSamplePanel()->GetName(), "sample_draw_panel");
    EXPECT_EQ(dialog->GetSamplePanel()->GetMinSize(), wxSize(90, 60));
    for (const char* label : {"Pen Settings", "Brush Settings", "Sample"})
        EXPECT_NE(wxWindow::FindWindowByLabel(label, dialog), nullptr) << label;
    EXPECT_NE(wxWindow::FindWindowById(wxID_OK, dialog), nullptr);
    EXPECT_NE(wxWindow::FindWindowById(wxID_CANCEL, dialog), nullptr);
}

TEST_F(PenBrushDialogTest, EveryFieldGetsTheWidthItAsksFor)
{
    // Sizes are measured on the shown dialog, after its layout has been applied.
    dialog->Show();
    ASSERT_TRUE(fscv::test::PumpUntil([this] { return dialog->IsShownOnScreen(); }));
    fscv::test::SaveWindowPng(dialog, "pen_brush_dialog");
    int fields = 0;
    // A std::function, because the lambda calls itself for each child and needs a name it can
    // capture by reference.
    std::function<void(wxWindow*)> check = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            // Hidden windows have no layout to judge, and a child that is a top-level window is
            // laid out on its own. Skipping one skips its whole subtree.
            if (!child->IsShown() || child->IsTopLevel())
                continue;
            if (dynamic_cast<wxComboBox*>(child) || dynamic_cast<wxStaticText*>(child)) {
                ++fields;
                EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << child->GetLabel();
                EXPECT_GE(fscv::test::MarginInside(child, dialog), 0) << child->GetLabel();
            }
            check(child);
        }
    };
    check(dialog);
    // Guards the walk itself: if it found no fields, the checks inside the loop would never run
    // and the test would pass empty.
    EXPECT_GE(fields, 10);
}

TEST_F(PenBrushDialogTest, OkReturnsTheEditedPenAndBrush)
{
    wxPenSettingsPanel* pen = dialog->GetPenPanel();
    wxBrushSettingsPanel* brush = dialog->GetBrushPanel();
    // Queued before ShowModal, so it runs inside the modal loop. The edits come first because the
    // click on OK ends that loop. The init capture copies the member pointer, which cannot be
    // captured by its own name.
    dialog->CallAfter([dialog = dialog, pen, brush] {
        Choose(pen->GetJoinList(), 2);
        Choose(brush->GetStyleList(), 6);
        Click(static_cast<wxButton*>(wxWindow::FindWindowById(wxID_OK, dialog)));
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(dialog->GetPen().GetJoin(), wxJOIN_MITER);
    // The join was the only pen setting edited, so the red from SetUp must survive; the same holds
    // for the blue brush.
    EXPECT_EQ(dialog->GetPen().GetColour(), *wxRED);
    EXPECT_EQ(dialog->GetBrush().GetStyle(), wxBRUSHSTYLE_VERTICAL_HATCH);
    EXPECT_EQ(dialog->GetBrush().GetColour(), *wxBLUE);
    // The sample followed every change.
    EXPECT_EQ(dialog->GetSamplePanel()->m_Pen.GetJoin(), wxJOIN_MITER);
    EXPECT_EQ(dialog->GetSamplePanel()->m_Brush.GetStyle(), wxBRUSHSTYLE_VERTICAL_HATCH);

    // The dialog is run a second time, which shows that ending it does not destroy it; TearDown
    // does that.
    dialog->CallAfter([dialog = dialog] {
        Click(static_cast<wxButton*>(wxWindow::FindWindowById(wxID_CANCEL, dialog)));
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
}

TEST_F(PenBrushDialogTest, SampleShowsLineSquareAndCircle)
{
    const SampleImage image(dialog->GetSamplePanel(), wxSize(120, 60));
    EXPECT_EQ(image.At(60, 5), *wxRED);   // the line at y 5
    EXPECT_EQ(image.At(20, 30), *wxBLUE); // inside the square at (5, 15)
    // With a pen of width 1 the outline covers the square's left edge at x 5, while x 20 is
    // already fill.
    EXPECT_EQ(image.At(5, 30), *wxRED);   // its outline
    EXPECT_EQ(image.At(60, 30), *wxBLUE); // inside the circle at (45, 15)
    // Lies to the right of both shapes, so the background must show.
    EXPECT_EQ(image.At(100, 30), *wxWHITE);
}

TEST_F(PenBrushDialogTest, WithoutBrushSettingsOnlyTheLineIsDrawn)
{
    dialog->ShowBrushSettings(false);
    EXPECT_FALSE(dialog->GetBrushPanel()->IsShown());
    EXPECT_FALSE(dialog->GetBrushLabel()->IsShown());
    const SampleImage image(dialog->GetSamplePanel(), wxSize(120, 60));
    EXPECT_EQ(image.At(60, 5), *wxRED);
    // These points on row 30 are the left edge and the inside of the square, then the same for the
    // circle. White at each means neither outline nor fill was drawn.
    for (int x : {5, 20, 45, 60})
        EXPECT_EQ(image.At(x, 30), *wxWHITE) << x;

    dialog->ShowBrushSettings(true);
    EXPECT_TRUE(dialog->GetBrushPanel()->IsShown());
    // Blue returns without another SetBrush, so hiding the settings does not lose the brush.
    EXPECT_EQ(SampleImage(dialog->GetSamplePanel(), wxSize(120, 60)).At(20, 30), *wxBLUE);
}
