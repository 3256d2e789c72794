// The "Experiment Info" pane at the width the pane layout gives it: every
// field and both coordinate rows whole inside the pane, and the notes field
// taking the height that is left.

#include "app/mainwindow/ExperimentInfoPane.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

// The pane's best size in the pane layout.
constexpr int kPaneWidth = 350;
constexpr int kPaneHeight = 350;

void SavePanel(wxWindow* panel, const wxString& name)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxString folder = wxFileName::GetTempDir() + "/fscv_experiment_info";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxScreenDC screen;
    const wxRect rect = panel->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    wxMemoryDC dc(bitmap);
    dc.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    dc.SelectObject(wxNullBitmap);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

} // namespace

TEST(ExperimentInfoPaneWindow, EveryFieldFitsThePaneWidth)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "experiment info");
    ExperimentInfoPane pane;
    wxWindow* panel = pane.CreatePane(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(kPaneWidth, kPaneHeight);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    frame->Raise();
    ASSERT_TRUE(fscv::test::PumpUntilSettled(frame)) << "the pane kept moving";
    ASSERT_EQ(panel->GetClientSize().x, kPaneWidth);
    SavePanel(panel, "experiment_info.png");

    // The pane asks for no more than it is given.
    EXPECT_LE(panel->GetBestSize().x, kPaneWidth);
    const wxWindow* fields[] = {pane.GetExperimentNameText(), pane.GetTestSubjectIdText(),
                                pane.GetUserNameText(),       pane.GetElectrodeAPSpin(),
                                pane.GetElectrodeMLSpin(),    pane.GetElectrodeDVSpin(),
                                pane.GetStimAPSpin(),         pane.GetStimMLSpin(),
                                pane.GetStimDVSpin(),         pane.GetNotesText()};
    for (const wxWindow* field : fields) {
        const wxRect rect = field->GetRect();
        EXPECT_GE(rect.x, 0) << field->GetName();
        EXPECT_LE(rect.GetRight(), kPaneWidth - 1) << field->GetName();
        EXPECT_GT(rect.width, 0) << field->GetName();
    }
    // A coordinate spin shows the widest value it takes.
    wxFloatSpinCtrl* spin = pane.GetElectrodeAPSpin();
    spin->SetValue(-ExperimentInfoPane::kCoordinateLimit);
    wxTextCtrl* text = spin->GetTextCtrl();
    EXPECT_GE(text->GetClientSize().x, text->GetTextExtent(text->GetValue()).x);
    // The notes take the height that is left.
    EXPECT_GT(pane.GetNotesText()->GetSize().y, kPaneHeight / 3);

    frame->Destroy();
    PumpEvents();
}
