// Closing the real main window in each state it can be in: idle, streaming from the
// instrument, recording, reviewing a file and playing it back. Under the sanitizers a
// member that outlives what it refers to, or a sweep or posted call that reaches an
// object already gone, fails the run; here the window must also go within the deadline.
#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/ConnectedMainWindow.h"
#include "voltammetry/SweepProcessor.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <chrono>
#include <string>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using namespace std::chrono_literals;

class MainWindowClose : public fscv::test::ConnectedMainWindowTest
{
protected:
    // Closes as the close box does, letting unsaved sweeps go.
    void CloseInThisState()
    {
        m_Boxes.QueueAnswer(wxID_NO);
        m_Frame->Close(false);
        ASSERT_TRUE(PumpUntil([this] { return !m_Frame; }, 20s)) << "the window stayed open";
        // Whatever was posted before the close has died with its owners.
        PumpEvents();
    }

    void StreamUntil(int sweeps)
    {
        AcquisitionSide& acquisition = m_Frame->GetAcquisition();
        ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= sweeps; }, 30s))
            << acquisition.GetSweepCount() << " sweeps";
    }

    // A recording of `records` sweeps on the views' waveform, opened for review.
    void ReviewAFile(int records)
    {
        SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
        const int samples = 100;
        processor.SetVoltages(-0.4, 1.1);
        ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
        const std::string path = m_Data.File("review.fscv");
        {
            FSCV_BinaryFile file;
            ASSERT_TRUE(file.Create(path));
            ASSERT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
            ASSERT_TRUE(file.SetSweepPeriod(0.1));
            for (int r = 0; r < records; ++r) {
                ComplexArray sweep;
                for (int k = 0; k < samples; ++k)
                    sweep.AppendReal(r * 10.0 + k);
                ASSERT_TRUE(
                    file.AppendRecord(sweep, rzHighTime(1700000000 + r / 10, 0.1 * (r % 10))));
            }
        }
        ReviewSide& review = m_Frame->GetReview();
        review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
        Menu(ID_Open);
        ASSERT_EQ(review.GetDataFileName(), path);
    }

    fscv::test::TempDir m_Data;
};

TEST_F(MainWindowClose, Idle)
{
    CloseInThisState();
}

TEST_F(MainWindowClose, WhileStreamingFromTheInstrument)
{
    ConnectInstrument();
    m_Simulator.SetFramePeriodMs(2);
    Menu(ID_Continuous);
    ASSERT_TRUE(m_Frame->GetAcquisition().IsContinuous());
    StreamUntil(20);
    CloseInThisState();
}

TEST_F(MainWindowClose, WhileRecording)
{
    const std::string path = m_Data.File("recording.fscv");
    m_Boxes.SetDialogHandler([this, path](wxDialog* dialog) {
        if (const int answer = AnswerConnectionDialog(dialog); answer != wxID_NONE)
            return answer;
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            files->SetPath(path);
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    ConnectInstrument();
    m_Simulator.SetFramePeriodMs(5);
    Menu(ID_Record);
    ASSERT_TRUE(m_Frame->GetAcquisition().IsRecording());
    StreamUntil(10);
    CloseInThisState();
    // The recording was finished by the shut-down: its sweeps are in the file.
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.OpenForReading(path)) << file.GetLastError();
    EXPECT_GT(file.GetRecordCount(), 0u);
}

TEST_F(MainWindowClose, WhileReviewingAFile)
{
    ASSERT_NO_FATAL_FAILURE(ReviewAFile(80));
    CloseInThisState();
}

TEST_F(MainWindowClose, WhilePlayingBackAFile)
{
    ASSERT_NO_FATAL_FAILURE(ReviewAFile(80));
    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    Menu(ID_Play);
    ASSERT_TRUE(acquisition.IsPlaying());
    const int playedFrom = acquisition.GetPlaybackIndex();
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetPlaybackIndex() != playedFrom; }, 20s));
    CloseInThisState();
}

} // namespace
