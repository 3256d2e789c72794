/*
 * Tests a path field with a browse button by watching the update events it sends to its parent
 * frame. The fixture records the id and source object of each event, and tests clear the ids after
 * Build() when only later changes count. The browse tests queue the user's answer before the
 * click, because the click blocks until the file dialog closes.
 */
#include "widgets/wxFileTextCtrl.h"

#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <vector>

using fscv::test::PumpEvents;

namespace {

constexpr int kControlId = 4321;

class FileTextCtrlTest : public ::testing::Test
{
protected:
    void Build(const wxString& dir, const wxString& file, long dialogStyle = wxFD_SAVE)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "file");
        // Bound before the control exists: the initial text is reported too.
        frame->Bind(wxEVT_COMMAND_VALUE_UPDATED, [this](wxCommandEvent& e) {
            ids.push_back(e.GetId());
            objects.push_back(e.GetEventObject());
        });
        control = new wxFileTextCtrl(frame, kControlId, "Save data as", dir, file,
                                     "FSCV files (*.fscv)|*.fscv", dialogStyle);
    }
    void TearDown() override
    {
        // The frame exists only after Build(), so a test that stops earlier has nothing to
        // destroy.
        if (frame)
            frame->Destroy();
        PumpEvents();
    }
    // Returns only when the file dialog has been closed, since the button's handler runs it
    // modally within this call.
    void ClickBrowse()
    {
        wxCommandEvent click(wxEVT_BUTTON, wxFileTextCtrl::ID_BUTTON);
        click.SetEventObject(control->GetBrowseButton());
        control->GetBrowseButton()->ProcessWindowEvent(click);
    }
    wxFrame* frame = nullptr;
    wxFileTextCtrl* control = nullptr;
    std::vector<int> ids;
    std::vector<wxObject*> objects;
};

} // namespace

TEST_F(FileTextCtrlTest, StartsWithDirectoryAndFileAndReportsIt)
{
    Build("/data/runs", "day1.fscv");
    EXPECT_EQ(control->GetPath(), "/data/runs/day1.fscv");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], kControlId);
    EXPECT_EQ(objects[0], control);
    EXPECT_EQ(control->GetBrowseButton()->GetLabel(), "...");
    EXPECT_EQ(control->GetTextCtrl()->GetId(), wxFileTextCtrl::ID_TEXT);
}

TEST_F(FileTextCtrlTest, EveryChangeOfTheFieldIsReported)
{
    Build("", "day1.fscv");
    EXPECT_EQ(control->GetPath(), "day1.fscv");
    ids.clear();
    // SetValue() and AppendText() each send one text event, which gives the two reports expected
    // below.
    control->GetTextCtrl()->SetValue("/tmp/a.fscv");
    control->GetTextCtrl()->AppendText("x");
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(control->GetPath(), "/tmp/a.fscvx");
}

TEST_F(FileTextCtrlTest, CancelledDialogChangesNothing)
{
    Build("/data/runs", "");
    ids.clear();
    wxFileDialog* dialog = control->GetFileDialog();
    // Queued now and run by the dialog's own event loop, where EndModal() is allowed.
    dialog->CallAfter([dialog] { dialog->EndModal(wxID_CANCEL); });
    ClickBrowse();
    EXPECT_EQ(control->GetPath(), "/data/runs");
    EXPECT_TRUE(ids.empty());
    // The dialog opened in the working folder.
    EXPECT_EQ(dialog->GetDirectory(), wxGetCwd());
}

TEST_F(FileTextCtrlTest, ChosenFileSetsTheFullPathAndReportsTwice)
{
    // The dialog opens in the working folder; the user picks a file there.
    fscv::test::TempDir folder;
    // Declared after the folder, so it is destroyed first: the process leaves the folder before
    // the folder object goes. This also holds when an assertion ends the test early.
    struct WorkingDirectory
    {
        wxString previous = wxGetCwd();
        ~WorkingDirectory() { wxSetWorkingDirectory(previous); }
    } restore;
    ASSERT_TRUE(wxSetWorkingDirectory(folder.Path()));
    // Built from wxGetCwd() because the system may spell the folder differently from
    // folder.Path(), for instance when links are resolved.
    const wxString chosen = wxGetCwd() + "/day2.fscv";
    Build("", "day1.fscv");
    ids.clear();
    wxFileDialog* dialog = control->GetFileDialog();
    dialog->CallAfter([dialog, chosen] {
        dialog->SetPath(chosen);
        dialog->EndModal(wxID_OK);
    });
    ClickBrowse();
    EXPECT_EQ(control->GetPath(), chosen);
    // One choice gives two reports, both with the control's own id.
    EXPECT_EQ(ids, (std::vector<int>{kControlId, kControlId}));
}
