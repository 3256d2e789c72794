// The "Experiment Info" pane between live work and a review in the real main window: what
// the pane shows, what the reviewed file's database is given and what the next recording
// stores.
//
// Set FSCV_TEST_PNG_DIR to keep the pictures the tests take.

#include "app/AnnotationDialog.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/PumpSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/ConnectedMainWindow.h"
#include "tests/app/mainwindow/TriangleRecording.h"
#include "tests/storage/database/DatabaseTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

struct PaneTexts
{
    std::string name, subject, user, notes;
    double electrodeAP = 0.0;
};

PaneTexts Shown(ExperimentInfoPane& pane)
{
    return {pane.GetExperimentNameText()->GetValue().utf8_string(),
            pane.GetTestSubjectIdText()->GetValue().utf8_string(),
            pane.GetUserNameText()->GetValue().utf8_string(),
            pane.GetNotesText()->GetValue().utf8_string(), pane.GetElectrodeAPSpin()->GetValue()};
}

class ExperimentInfoAcrossReview : public ConnectedMainWindowTest
{
protected:
    void SetUp() override
    {
        ConnectedMainWindowTest::SetUp();
        m_Boxes.SetDialogHandler([this](wxDialog* dialog) {
            if (const int answer = AnswerConnectionDialog(dialog); answer != wxID_NONE)
                return answer;
            if (auto* annotation = dynamic_cast<AnnotationDialog*>(dialog)) {
                annotation->GetCommentText()->SetValue("washed");
                return int(AnnotationDialog::ID_OK);
            }
            if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
                files->SetPath(m_RecordPath);
                return int(wxID_OK);
            }
            return int(wxID_NONE);
        });
    }
    void Open(const std::string& path)
    {
        m_Frame->GetReview().SetFileChooser(
            [path](const ReviewSide::FileRequest&) { return path; });
        Menu(ID_Open);
        ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), path);
    }
    void Type(const PaneTexts& texts)
    {
        ExperimentInfoPane& pane = m_Frame->GetExperimentInfo();
        pane.GetExperimentNameText()->SetValue(texts.name);
        pane.GetTestSubjectIdText()->SetValue(texts.subject);
        pane.GetUserNameText()->SetValue(texts.user);
        pane.GetNotesText()->SetValue(texts.notes);
        pane.GetElectrodeAPSpin()->SetValue(texts.electrodeAP);
    }
    // experiment_id|animal_id|researcher|comments|start seconds of the information rows.
    static std::vector<std::string> InformationRows(const std::string& database)
    {
        RawDatabase raw(database);
        return raw.Rows("SELECT experiment_id, animal_id, researcher, comments, "
                        "start_time_seconds FROM experiment_information_table;");
    }
    static std::vector<std::string> ElectrodeAP(const std::string& database)
    {
        RawDatabase raw(database);
        return raw.Rows("SELECT value FROM experiment_extra_parameters_table "
                        "WHERE name = 'FSCV::Electrode::AP';");
    }
    static std::vector<std::string> InstrumentKeys(const std::string& database)
    {
        RawDatabase raw(database);
        return raw.Rows("SELECT name FROM experiment_extra_parameters_table "
                        "WHERE name IN ('6230::DesiredSlope', '6230::Voltage_Low', "
                        "'6230::Voltage_High', '6230::SweepPeriod', '6230::Gain', "
                        "'6230::Cycles', '6230::StimWidth', '6230::StimInterval');");
    }

    std::string Told() const
    {
        return m_Boxes.boxes.empty() ? std::string() : m_Boxes.boxes.back().message;
    }

    TempDir m_Data;
    std::string m_RecordPath = m_Data.File("live.fscv");
};

} // namespace

// A recording from elsewhere, with no database: its review shows no names (the file
// holds none), an annotation gives it a database with the file's own times and nothing
// of live work, reopening it shows no names again, and the next live recording stores
// the names live work had before the review.
TEST_F(ExperimentInfoAcrossReview, LiveNamesComeBackAndNeverGoIntoAReviewedFile)
{
    const PaneTexts live{"Rat study", "R7", "alice", "left striatum", 1.5};
    Type(live);
    const std::string other = m_Data.File("other.fscv");
    WriteTriangleRecording(other, 40, [](int r, int k) { return 100.0 + r + k * 0.01; });
    int64_t fileStart = 0;
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Open(other));
        fileStart = file.GetStartTime().seconds;
    }
    ExperimentInfoPane& pane = m_Frame->GetExperimentInfo();

    Open(other);
    EXPECT_EQ(Shown(pane).name, "");
    EXPECT_EQ(Shown(pane).user, "");
    Menu(ID_AddAnnotationColorPlot);
    const std::string database = other + ".db3";
    ASSERT_TRUE(wxFileExists(database)) << Told();
    // The database made for the annotation holds the file's start and no names.
    EXPECT_EQ(InformationRows(database),
              std::vector<std::string>({"||||" + std::to_string(fileStart)}));

    Open(other);
    EXPECT_EQ(Shown(pane).name, "");
    EXPECT_EQ(Shown(pane).subject, "");
    // The pane's live values never went into the reviewed file's database, nor the
    // live instrument's settings.
    EXPECT_EQ(InformationRows(database),
              std::vector<std::string>({"||||" + std::to_string(fileStart)}));
    EXPECT_EQ(ElectrodeAP(database), std::vector<std::string>());
    EXPECT_EQ(InstrumentKeys(database), std::vector<std::string>());
    SaveWholeWindowPng(m_Frame, "experiment-info-review");

    ConnectInstrument();
    m_Simulator.SetFramePeriodMs(5);
    Menu(ID_Record);
    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    ASSERT_TRUE(acquisition.IsRecording()) << Told();
    const PaneTexts resumed = Shown(pane);
    EXPECT_EQ(resumed.name, live.name);
    EXPECT_EQ(resumed.subject, live.subject);
    EXPECT_EQ(resumed.user, live.user);
    EXPECT_EQ(resumed.notes, live.notes);
    EXPECT_EQ(resumed.electrodeAP, live.electrodeAP);
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 20; }, 60s));
    SaveWholeWindowPng(m_Frame, "experiment-info-live");
    Menu(ID_StopRecording);
    Menu(ID_Continuous);
    ASSERT_FALSE(acquisition.IsRecording());
    const std::vector<std::string> recorded = InformationRows(m_RecordPath + ".db3");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].substr(0, recorded[0].rfind('|')), "Rat study|R7|alice|left striatum");
    const std::vector<std::string> electrode = ElectrodeAP(m_RecordPath + ".db3");
    ASSERT_EQ(electrode.size(), 1u);
    EXPECT_DOUBLE_EQ(std::stod(electrode[0]), live.electrodeAP);
}

// A recording reviewed with its own names shows them; back to live work, the pane shows
// the live ones again, and the reviewed file keeps its names with the user's edit.
TEST_F(ExperimentInfoAcrossReview, AReviewedFileShowsItsOwnNamesAndKeepsThem)
{
    const std::string reviewed = m_Data.File("reviewed.fscv");
    WriteTriangleRecording(reviewed, 40, [](int r, int k) { return 50.0 + r - k * 0.01; });
    {
        ExperimentDatabase database;
        ASSERT_TRUE(database.Create(reviewed + ".db3"));
        ExperimentInformationRecord info;
        info.SetExperimentId("Old study");
        info.SetAnimalId("M3");
        info.SetResearcher("bob");
        ASSERT_TRUE(database.SetExperimentInformation(info));
    }
    const PaneTexts live{"Rat study", "R7", "alice", "", 0.0};
    Type(live);
    ExperimentInfoPane& pane = m_Frame->GetExperimentInfo();
    Open(reviewed);
    EXPECT_EQ(Shown(pane).name, "Old study");
    EXPECT_EQ(Shown(pane).subject, "M3");
    EXPECT_EQ(Shown(pane).user, "bob");
    pane.GetTestSubjectIdText()->SetValue("M4");

    ConnectInstrument();
    m_Simulator.SetFramePeriodMs(5);
    Menu(ID_Continuous);
    ASSERT_TRUE(m_Frame->GetAcquisition().IsContinuous());
    EXPECT_EQ(Shown(pane).name, live.name);
    EXPECT_EQ(Shown(pane).subject, live.subject);
    EXPECT_EQ(Shown(pane).user, live.user);
    Menu(ID_Continuous);
    const std::vector<std::string> kept = InformationRows(reviewed + ".db3");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, kept[0].rfind('|')), "Old study|M4|bob|");
}

// A recording stopped while the instrument still streams, then a file from elsewhere
// reviewed: its annotation goes into its own new database, not the recording's.
TEST_F(ExperimentInfoAcrossReview, AnAnnotationOfAReviewedFileNeverGoesToTheLastRecording)
{
    ConnectInstrument();
    m_Simulator.SetFramePeriodMs(5);
    Menu(ID_Record);
    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    ASSERT_TRUE(acquisition.IsRecording()) << Told();
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 10; }, 60s));
    Menu(ID_StopRecording);
    ASSERT_FALSE(acquisition.IsRecording());

    const std::string other = m_Data.File("other.fscv");
    WriteTriangleRecording(other, 40, [](int r, int k) { return 100.0 + r + k * 0.01; });
    Open(other);
    Menu(ID_AddAnnotationColorPlot);
    const auto comments = [](const std::string& database) {
        RawDatabase raw(database);
        return raw.Rows("SELECT comment FROM experiment_annotation_table;");
    };
    ASSERT_TRUE(wxFileExists(other + ".db3")) << Told();
    EXPECT_EQ(comments(other + ".db3"), std::vector<std::string>({"washed"}));
    EXPECT_EQ(comments(m_RecordPath + ".db3"), std::vector<std::string>());
}

// The live window's stim band, injection window, sweep-stim-sweep counts and pump never
// go into a reviewed file's database; the injection window the user moves on that file
// does, and nothing else with it.
TEST_F(ExperimentInfoAcrossReview, AReviewKeepsOnlyTheInjectionWindowTheUserMovedOnTheFile)
{
    SweepViews& views = m_Frame->GetViews();
    InformationPane& information = m_Frame->GetInformation();
    views.ShowStimMarkers(true, 8.4, 10.2);
    information.ShowInjection(10, 20);
    views.GetInjectMarkers().SetShown(true);
    SweepStimSweepControlPanel* sweepStimSweep = m_Frame->GetAcquisition().GetSweepStimSweepPanel();
    ASSERT_NE(sweepStimSweep, nullptr);
    SweepStimSweepCounts counts;
    counts.sweep1 = 40;
    counts.stim = 20;
    counts.sweep2 = 5;
    sweepStimSweep->SetCounts(counts);
    m_Frame->GetPeripherals().GetPumpSide().SetPumpWithSweeps(true);
    const auto extraRows = [](const std::string& database) {
        RawDatabase raw(database);
        return raw.Rows("SELECT name, value FROM experiment_extra_parameters_table ORDER BY name;");
    };

    const std::string other = m_Data.File("other.fscv");
    WriteTriangleRecording(other, 40, [](int r, int k) { return 100.0 + r + k * 0.01; });
    Open(other);
    Menu(ID_AddAnnotationColorPlot);
    const std::string database = other + ".db3";
    ASSERT_TRUE(wxFileExists(database)) << Told();
    Open(other); // the review closes, writing back, and opens again
    EXPECT_EQ(extraRows(database), std::vector<std::string>());

    views.GetInjectMarkers().Move(12.0, 25.0);
    ASSERT_TRUE(PumpUntil(
        [&] { return information.GetInjectStart() == 12 && information.GetInjectEnd() == 25; },
        10s));
    Open(other);
    EXPECT_EQ(extraRows(database),
              std::vector<std::string>({"FSCV::Injection::End|25", "FSCV::Injection::Start|12",
                                        "FSCV::Injection::Used|true"}));
}
