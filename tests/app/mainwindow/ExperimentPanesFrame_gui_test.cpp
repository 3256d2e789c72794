// The cursor, annotation, colour, print and experiment panes inside the real
// main window: each pane holds its content, a cursor typed in the
// "Information" pane reaches the plot through the frame, and a reviewed
// experiment's parameters come back into the panes and onto the plots.

#include "app/ApplicationStartup.h"
#include "app/LogFile.h"
#include "app/mainwindow/AnnotationsSide.h"
#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/ExperimentParameters.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/PreferencesDatabase.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

using fscv::test::PumpUntil;

class ExperimentPanesInFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCwd = wxGetCwd();
        m_HadHome = wxGetEnv("VEXA_HOME_PATH", &m_SavedHome);
        wxSetEnv("VEXA_HOME_PATH", m_Home.Path());
        ASSERT_TRUE(StartProgram());
        m_Frame = OpenMainWindow();
        ASSERT_TRUE(m_Frame);
        ASSERT_TRUE(fscv::test::ShowAndWait(m_Frame.get()));
    }

    void TearDown() override
    {
        if (m_Frame) {
            m_Frame->Close(false);
            EXPECT_TRUE(PumpUntil([this] { return !m_Frame; }, std::chrono::seconds(10)));
        }
        StopProgram();
        CloseLogFile();
        ClosePreferencesDatabase();
        fscv::test::DestroyAllTopLevelWindows();
        if (m_HadHome)
            wxSetEnv("VEXA_HOME_PATH", m_SavedHome);
        else
            wxUnsetEnv("VEXA_HOME_PATH");
        wxSetWorkingDirectory(m_SavedCwd);
    }

    fscv::test::TempDir m_Home;
    fscv::test::MessageBoxCatcher m_Boxes;
    wxWeakRef<FSCV_wxFrame> m_Frame;
    wxString m_SavedCwd;
    wxString m_SavedHome;
    bool m_HadHome = false;
};

} // namespace

TEST_F(ExperimentPanesInFrame, PanesHoldTheirContentAndCommandsAreRouted)
{
    wxAuiManager& manager = m_Frame->GetPaneLayout().GetManager();
    EXPECT_EQ(manager.GetPane("Information").window, m_Frame->GetInformation().GetPanel());
    EXPECT_EQ(manager.GetPane("Color Controls").window, m_Frame->GetColourPrint().GetColourPanel());
    EXPECT_EQ(manager.GetPane("Print Settings").window, m_Frame->GetColourPrint().GetPrintPanel());
    EXPECT_EQ(manager.GetPane("Experiment Info").window, m_Frame->GetExperimentInfo().GetPanel());
    const CommandDispatcher& dispatcher = m_Frame->GetDispatcher();
    for (int id : {ID_VoltammogramX1Spin, ID_TimeLineSpin, ID_CursorT2Line, ID_GradientColorPanel,
                   ID_NextAnnotation, ID_AddAnnotationColorPlot})
        EXPECT_TRUE(dispatcher.IsRouted(id)) << id;
    // No experiment is open: nothing to annotate.
    EXPECT_FALSE(dispatcher.IsEnabled(ID_AddAnnotationColorPlot));

    // A cursor typed into the pane reaches the plot through the frame's dispatcher.
    wxFloatSpinCtrl* x2 = m_Frame->GetInformation().GetVoltammogramX2Spin();
    x2->GetTextCtrl()->ChangeValue("1.1");
    wxCommandEvent event(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, x2->GetId());
    event.SetEventObject(x2);
    x2->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(m_Frame->GetInformation().GetVoltammogramDXText()->GetLabel(), "1.100");
    EXPECT_FLOAT_EQ(m_Frame->GetViews().m_CursorX2Line.position.x, 1.1f);
}

TEST_F(ExperimentPanesInFrame, AReviewedExperimentsParametersComeBackIntoThePanes)
{
    ExperimentDatabase database;
    ASSERT_TRUE(database.Create(wxString::FromUTF8(m_Home.File("old.db3"))));
    ExperimentParameterValues stored;
    stored.experimentName = "Run 12";
    stored.subjectId = "R-3";
    stored.userName = "lab";
    stored.comments = "baseline";
    stored.electrodeDV = -4.5;
    stored.injectionUsed = true;
    stored.injectionStart = 10;
    stored.injectionEnd = 20;
    ASSERT_TRUE(ExperimentParameters::Save(database, stored));

    // As the review does after opening a data file.
    ReviewSideHost& host = m_Frame->GetReviewHost();
    host.LoadExperimentParameters(database);
    ExperimentInfoPane& info = m_Frame->GetExperimentInfo();
    EXPECT_EQ(info.GetExperimentNameText()->GetValue(), "Run 12");
    EXPECT_EQ(info.GetNotesText()->GetValue(), "baseline");
    EXPECT_DOUBLE_EQ(info.GetElectrodeDVSpin()->GetValue(), -4.5);
    SweepViews& views = m_Frame->GetViews();
    EXPECT_FLOAT_EQ(views.m_InjectStartLine.position.x, 10.0f);
    EXPECT_FLOAT_EQ(views.m_InjectEndLine.position.x, 20.0f);
    EXPECT_TRUE(views.m_InjectBand.IsVisible());

    // Edited and written back when the experiment closes.
    info.GetTestSubjectIdText()->ChangeValue("R-4");
    host.SaveExperimentParameters(database);
    ExperimentParameterValues reread;
    ExperimentParameters::Load(database, reread);
    EXPECT_EQ(reread.subjectId, "R-4");
    EXPECT_EQ(reread.injectionStart, 10);
    EXPECT_EQ(reread.electrodeDV, -4.5);

    // The print pane is what the print command reads.
    bool autoFit = false;
    double height = 0.0;
    double width = 0.0;
    EXPECT_TRUE(host.GetPrintSettings(&autoFit, &height, &width));
    EXPECT_TRUE(autoFit);
}
