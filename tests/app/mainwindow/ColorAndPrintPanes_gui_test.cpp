// The "Color Controls" and "Print Settings" panes in the real main window: the gradient
// limits edited on the pane reach the views, the print values feed the print request,
// are clamped to the spins' range and come back after a restart.

#include "app/LogFile.h"
#include "app/mainwindow/ColorAndPrintPanes.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kgl_wxGradientColorPanel.h"
#include "storage/database/PreferencesDatabase.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/WidgetEvents.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <string>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

class ColorAndPrintInFrame : public ::testing::Test
{
protected:
    // VEXA_HOME_PATH is pointed at this test's own folder before the program starts, so nothing
    // stored by an earlier test is read. The old value and the working directory are kept first,
    // because the environment belongs to the whole test process.
    void SetUp() override
    {
        m_SavedCwd = wxGetCwd();
        m_HadHome = wxGetEnv("VEXA_HOME_PATH", &m_SavedHome);
        wxSetEnv("VEXA_HOME_PATH", home.Path());
        ASSERT_TRUE(Start());
    }
    // The program is stopped before the environment is put back, and the folder itself goes later
    // still, with the fixture's members. A variable that was not set before is removed again, not
    // left as an empty one.
    void TearDown() override
    {
        Stop();
        DestroyAllTopLevelWindows();
        if (m_HadHome)
            wxSetEnv("VEXA_HOME_PATH", m_SavedHome);
        else
            wxUnsetEnv("VEXA_HOME_PATH");
        wxSetWorkingDirectory(m_SavedCwd);
    }
    // Reports failure as a result, not with an assertion, so that SetUp and a test that restarts
    // the program can both stop on it.
    bool Start()
    {
        if (!StartProgram())
            return false;
        frame = OpenMainWindow();
        if (!frame)
            return false;
        ShowAndWait(frame);
        return true;
    }
    // Also works when no window was opened, and a second time after a restart: TearDown calls it
    // whether or not the test did. The log and the database are closed last, once the window and
    // the program are done with them, so that the next Start opens them afresh.
    void Stop()
    {
        if (frame) {
            frame->Close(false);
            // A closed top-level window is only deleted later, from the event loop. The weak
            // reference turns null at that moment, which is what the wait looks for.
            EXPECT_TRUE(PumpUntil([this] { return !frame; }, 10s));
        }
        StopProgram();
        CloseLogFile();
        ClosePreferencesDatabase();
    }

    TempDir home;
    MessageBoxCatcher messages;
    wxWeakRef<FSCV_wxFrame> frame;
    wxString m_SavedCwd;
    wxString m_SavedHome;
    bool m_HadHome = false;
};

// A value typed into a float spin and confirmed, as the toolkit reports it.
void Type(wxFloatSpinCtrl* spin, const wxString& text)
{
    ASSERT_NE(spin, nullptr);
    spin->SetValue(std::atof(text.c_str()));
    // The event is made by hand and handled before Type returns, so a caller can check the effect
    // on the next line.
    wxCommandEvent event(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, spin->GetId());
    event.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(event);
}

void SaveSnapshot(wxWindow* window, const char* name)
{
    const char* folder = std::getenv("FSCV_TEST_SNAPSHOT_DIR");
    if (folder == nullptr)
        return;
    // The condition never holds, so this runs the event loop for the full 300 ms and lets pending
    // layout and painting finish.
    PumpUntil([] { return false; }, 300ms);
    const wxSize size = window->GetClientSize();
    // The inner block ends the memory DC before the bitmap is converted; until then the bitmap is
    // still selected into it.
    wxBitmap bitmap(size);
    {
        wxClientDC screen(window);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(std::string(folder) + "/" + name, wxBITMAP_TYPE_PNG));
}

} // namespace

TEST_F(ColorAndPrintInFrame, GradientLimitsFromThePaneReachTheViews)
{
    ColorAndPrintPanes& panes = frame->GetColorAndPrintPanes();
    kgl_wxGradientColorPanel* gradient = panes.GetGradientPanel();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetId(), ID_GradientColorPanel);
    // The addresses are compared, not the colours: the panel has to edit the views' own gradient,
    // and an equal copy would not do.
    EXPECT_EQ(gradient->GetGradient(), &frame->GetViews().GetColorGradient());
    EXPECT_TRUE(frame->GetDispatcher().IsRouted(ID_GradientColorPanel));
    // Only the upper limit is typed. The expected gradient is therefore built from 2 and the lower
    // limit as it stood, and both are sampled at 1.5, just under the new upper limit.
    const double lower = gradient->lowerSpin->GetValue();
    Type(gradient->upperSpin, "2");
    const kglGradientColor expected = MakeDefaultGradient(2.0f, float(lower));
    const kglColor shown = frame->GetViews().GetColorGradient().GetColor(1.5f);
    const kglColor wanted = expected.GetColor(1.5f);
    EXPECT_FLOAT_EQ(shown.red, wanted.red);
    EXPECT_FLOAT_EQ(shown.green, wanted.green);
    EXPECT_FLOAT_EQ(shown.blue, wanted.blue);
    // The change notice climbs to the frame and is handled there (nothing is left over).
    PumpEvents();
    EXPECT_TRUE(messages.boxes.empty());

    wxAuiPaneInfo& pane = frame->GetPaneLayout().GetManager().GetPane("Color Controls");
    ASSERT_TRUE(pane.IsOk());
    EXPECT_EQ(pane.window, gradient->GetParent());
    // Show only marks a pane as visible; the layout changes when the manager's Update runs, so one
    // call serves both panes.
    pane.Show();
    frame->GetPaneLayout().GetManager().GetPane("Print Settings").Show();
    frame->GetPaneLayout().GetManager().Update();
    SaveSnapshot(frame, "main-window-color-print-panes.png");
}

TEST_F(ColorAndPrintInFrame, PrintValuesFeedThePrintRequestAndComeBackAfterARestart)
{
    ColorAndPrintPanes& panes = frame->GetColorAndPrintPanes();
    ASSERT_NE(panes.GetPrintAutoFitCheck(), nullptr);
    // A fresh home: fitted to the page; the stored 3 mm default is brought up to the spins' 10.
    EXPECT_TRUE(panes.GetPrintAutoFitCheck()->GetValue());
    EXPECT_EQ(panes.GetPrintHeightSpin()->GetValue(), ColorAndPrintPanes::kPrintMinimumMm);
    EXPECT_EQ(frame->GetReview().MakePrintRequest().mode, 1);

    // SetValue on a check box sends no event. The request's mode must still go from 1, fitted to
    // the page, to 2, the typed sizes.
    panes.GetPrintAutoFitCheck()->SetValue(false);
    Type(panes.GetPrintHeightSpin(), "4"); // below the range: clamped
    Type(panes.GetPrintWidthSpin(), "120");
    EXPECT_EQ(panes.GetPrintHeightSpin()->GetValue(), 10.0);
    const ReviewSide::PrintRequest request = frame->GetReview().MakePrintRequest();
    EXPECT_EQ(request.mode, 2);
    EXPECT_EQ(request.heightMm, 10);
    EXPECT_EQ(request.widthMm, 120);

    // The home folder stays the same across the restart, so the values can only come back from
    // what was stored there. The window is a new one, which is why the panes are fetched again.
    Stop();
    ASSERT_TRUE(Start());
    ColorAndPrintPanes& again = frame->GetColorAndPrintPanes();
    EXPECT_FALSE(again.GetPrintAutoFitCheck()->GetValue());
    EXPECT_EQ(again.GetPrintHeightSpin()->GetValue(), 10.0);
    EXPECT_EQ(again.GetPrintWidthSpin()->GetValue(), 120.0);
}
