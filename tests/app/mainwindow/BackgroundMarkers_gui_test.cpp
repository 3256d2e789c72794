// The background markers of the real main window against a ring whose capture times are
// not those the markers were placed at, and "Set Background" that cannot take one.
//
// Set FSCV_TEST_PNG_DIR to keep the pictures the tests take.

#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/TriangleRecording.h"
#include "tests/app/mainwindow/TypedInput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "voltammetry/SweepProcessor.h"

#include <gtest/gtest.h>

#include <string>

using namespace fscv::test;

namespace {

constexpr int kSamples = kTriangleSamples;
constexpr int kRecords = 30;
const rzHighTime kStart(1700000000, 0.0);

// Sweep r holds the current 10 r everywhere. The header says 0.1 s a sweep, as the live
// period does, but the sweeps after the first came 3 s later: slots 1 and 2 lie at 3.1 s
// and 3.2 s from slot 0, not at 0.1 s and 0.2 s.
void WriteRecordingWithALateStart(const std::string& path)
{
    ComplexArray waveform;
    for (int k = 0; k < kSamples; ++k)
        waveform.AppendReal(-0.4 + std::min(k, kSamples - k) * 3.0 / kSamples);
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.WriteWaveform(waveform));
    ASSERT_TRUE(file.SetSweepPeriod(0.1));
    for (int r = 0; r < kRecords; ++r) {
        ComplexArray sweep;
        for (int k = 0; k < kSamples; ++k)
            sweep.AppendReal(10.0 * r);
        const double seconds = r == 0 ? 0.0 : 3.0 + 0.1 * r;
        ASSERT_TRUE(file.AppendRecord(sweep, rzHighTime::AddSeconds(kStart, seconds)));
    }
}

class BackgroundMarkers : public MainWindowTest
{
protected:
    void Open(const std::string& path)
    {
        m_Frame->GetReview().SetFileChooser(
            [path](const ReviewSide::FileRequest&) { return path; });
        Menu(ID_Open);
        ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), path);
    }
    // The background's first sample, NaN when there is none.
    double Background()
    {
        const ComplexArray background = m_Frame->GetViews().GetProcessor().GetBackground();
        return background.GetCount() == uint32_t(kSamples) ? background.Get(0).re : std::nan("");
    }

    TempDir m_Data;
};

} // namespace

// The markers stand on slots 1 and 2 (the defaults): the opened file's background and
// "Set Background" take slot 1, whatever the slots' capture times, and the markers move
// to those times.
TEST_F(BackgroundMarkers, TheMarkersTakeTheirSlotsInTheRingAsItIs)
{
    const std::string path = m_Data.File("late.fscv");
    WriteRecordingWithALateStart(path);
    Open(path);
    SweepViews& views = m_Frame->GetViews();
    EXPECT_DOUBLE_EQ(Background(), 10.0);
    EXPECT_NEAR(views.GetBackgroundMarkers().GetFirst(), 3.1, 1e-4);
    EXPECT_NEAR(views.GetBackgroundMarkers().GetSecond(), 3.2, 1e-4);
    SaveWholeWindowPng(m_Frame, "background-markers-late-file");

    {
        SweepProcessor& processor = views.GetProcessor();
        processor.ZeroBackground();
    }
    Menu(ID_SetBackground);
    EXPECT_DOUBLE_EQ(Background(), 10.0);
    EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.front().message;
}

// Both markers on one sweep: the background stays as it was, and the user is told why.
TEST_F(BackgroundMarkers, SetBackgroundOnOneSweepSaysWhyItTookNone)
{
    const std::string path = m_Data.File("late.fscv");
    WriteRecordingWithALateStart(path);
    Open(path);
    InformationPane& information = m_Frame->GetInformation();
    SpinTo(information.GetBackgroundStartSpin(), 4);
    SpinTo(information.GetBackgroundEndSpin(), 4);
    const double before = Background();
    Menu(ID_SetBackground);
    EXPECT_DOUBLE_EQ(Background(), before);
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].caption, "Set Background");
    EXPECT_NE(m_Boxes.boxes[0].message.find("No background was taken"), std::string::npos)
        << m_Boxes.boxes[0].message;
    EXPECT_NE(m_Boxes.boxes[0].message.find("(4)"), std::string::npos) << m_Boxes.boxes[0].message;

    // Apart again, the next command takes them.
    SpinTo(information.GetBackgroundEndSpin(), 6);
    Menu(ID_SetBackground);
    EXPECT_DOUBLE_EQ(Background(), 45.0);
    EXPECT_EQ(m_Boxes.boxes.size(), 1u);
}
