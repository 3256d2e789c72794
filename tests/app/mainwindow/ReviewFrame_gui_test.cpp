// The review inside the real main window: a recording opened through the
// "Open" command fills the views' ring, the ring-size spin reloads it from the
// file, and closing with unsaved data asks first.

#include "app/AnnotationDialog.h"
#include "app/ApplicationStartup.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/AnnotationsSide.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/SessionFile.h"
#include "app/mainwindow/VideoPages.h"
#include "core/rzMutex.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "plotting/gl/kgl_wxGradientColorPanel.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/TypedInput.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11UserDriver.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"
#include "video/MJPGVideoViewControlPanel.h"
#include "video/MJPGVideoViewPanel.h"

#include <gtest/gtest.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using fscv::test::PumpUntil;
using namespace std::chrono_literals;

using ReviewInFrame = fscv::test::MainWindowTest;

// A recording on the processor's waveform, `period` seconds a sweep: sample k of
// sweep r is current(r, k), taken at timeOf(r).
void WriteRecording(const std::string& path, const SweepProcessor& processor, int records,
                    int samples, const std::function<double(int, int)>& current,
                    const std::function<rzHighTime(int)>& timeOf, double period)
{
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
    ASSERT_TRUE(file.SetSweepPeriod(period));
    for (int r = 0; r < records; ++r) {
        ComplexArray sweep;
        for (int k = 0; k < samples; ++k)
            sweep.AppendReal(current(r, k));
        ASSERT_TRUE(file.AppendRecord(sweep, timeOf(r)));
    }
}

// Ten a second from 1700000000 s.
void WriteTenASecond(const std::string& path, const SweepProcessor& processor, int records,
                     int samples, const std::function<double(int, int)>& current)
{
    WriteRecording(
        path, processor, records, samples, current,
        [](int r) { return rzHighTime(1700000000 + r / 10, 0.1 * (r % 10)); }, 0.1);
}

// The views' processor on sweeps of `samples` samples from -0.4 V to 1.1 V and back.
SweepProcessor& ProcessorOver(SweepViews& views, int samples)
{
    SweepProcessor& processor = views.GetProcessor();
    processor.SetVoltages(-0.4, 1.1);
    EXPECT_TRUE(processor.SetSamplesPerSweep(samples));
    return processor;
}

} // namespace

TEST_F(ReviewInFrame, OpenCommandFillsTheRingAndClosingAsksAboutUnsavedData)
{
    SweepViews& views = m_Frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    ReviewSide& review = m_Frame->GetReview();
    const int samples = 100;
    processor.SetVoltages(-0.4, 1.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
    fscv::test::TempDir data;
    const std::string path = data.File("frame.fscv");
    ASSERT_NO_FATAL_FAILURE(
        WriteTenASecond(path, processor, 80, samples, [](int r, int k) { return r * 1000.0 + k; }));
    review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    ASSERT_TRUE(m_Frame->GetDispatcher().IsEnabled(ID_Open));
    Menu(ID_Open);
    EXPECT_TRUE(m_Boxes.boxes.empty());
    EXPECT_EQ(review.GetDataFileName(), path);
    EXPECT_EQ(m_Frame->GetTitle(), "FSCV: " + path);
    ASSERT_EQ(views.GetRingSize(), SweepViews::kDefaultRingSize);
    EXPECT_EQ(views.GetLineCount(), SweepViews::kDefaultRingSize);
    {
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetRing().Slot(49).samples.Get(7).re, 49007.0);
    }

    // A smaller ring from the "Sweeps:" spin is filled again from the file.
    auto* spin = dynamic_cast<wxSpinCtrl*>(m_Frame->FindWindow(ID_SweepCountSpin));
    ASSERT_NE(spin, nullptr);
    spin->SetValue(12);
    wxSpinEvent spun(wxEVT_SPINCTRL, ID_SweepCountSpin);
    spun.SetInt(12);
    spun.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(spun);
    ASSERT_EQ(views.GetRingSize(), 12);
    {
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetRing().Slot(11).samples.Get(3).re, 11003.0);
    }

    // Unsaved data: Cancel keeps the window, No closes it.
    review.SetDataSaved(false);
    m_Boxes.QueueAnswer(wxID_CANCEL);
    m_Frame->Close(false);
    fscv::test::PumpEvents();
    ASSERT_TRUE(m_Frame);
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].message, "Data is unsaved, save?");
    EXPECT_EQ(m_Boxes.boxes[0].caption, "Unsaved");
    m_Boxes.QueueAnswer(wxID_NO);
    m_Frame->Close(false);
    EXPECT_TRUE(PumpUntil([this] { return !m_Frame; }, std::chrono::seconds(10)));
    EXPECT_EQ(m_Boxes.boxes.size(), 2u);
}

TEST_F(ReviewInFrame, WithoutAnInstrumentTheVoltammogramCursorMovesTheVideo)
{
    SweepViews& views = m_Frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    const int samples = 20;
    processor.SetVoltages(-0.4, 1.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
    fscv::test::TempDir data;
    const std::string path = data.File("cursor.fscv");
    const std::string videoPath = data.File("cursor.kvfs");
    // Sweeps and video frames ten a second, taken at the same times.
    const auto timeOf = [](int r) { return rzHighTime(1700000000 + r / 10, 0.1 * (r % 10)); };
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
        ASSERT_TRUE(file.SetSweepPeriod(0.1));
        KVFS_Store* store = KVFS_Create(videoPath.c_str());
        ASSERT_NE(store, nullptr);
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForWriting(store, "video"));
        const wxImage frame(16, 12);
        for (int r = 0; r < 60; ++r) {
            ComplexArray sweep;
            for (int k = 0; k < samples; ++k)
                sweep.AppendReal(r + 0.01 * k);
            ASSERT_TRUE(file.AppendRecord(sweep, timeOf(r)));
            ASSERT_TRUE(video.AppendFrame(frame, timeOf(r)));
        }
        ASSERT_TRUE(video.Close());
        KVFS_Close(store);
    }
    m_Frame->GetReview().SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), path);
    VideoPages& pages = m_Frame->GetVideoPages();
    pages.OpenPlayback(videoPath);
    MJPGVideoStore& shown = pages.GetVideoViewControlPanel()->GetView()->GetVideo();
    ASSERT_TRUE(pages.GetVideoViewControlPanel()->GetView()->IsVideoOpen());

    for (const auto& [cursorSeconds, expectedSlot] :
         {std::pair{2.05, 20}, std::pair{0.0, 0}, std::pair{3.31, 33}}) {
        const int slot = expectedSlot;
        {
            rzMutexLocker lock(processor.GetLock());
            processor.SetTimeCursor(cursorSeconds);
            processor.ShowVoltammogramAtCursor();
        }
        EXPECT_TRUE(
            PumpUntil([&] { return shown.GetCurrentIndex() == slot; }, std::chrono::seconds(5)))
            << cursorSeconds << " s shows frame " << shown.GetCurrentIndex();
    }
    m_Frame->GetReview().SetDataSaved(true);
}

TEST_F(ReviewInFrame, TheBaselineCommandWritesTheOpenFileWithoutItsDrift)
{
    SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
    const int samples = 10;
    processor.SetVoltages(-0.4, 1.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
    fscv::test::TempDir data;
    const std::string path = data.File("drift.fscv");
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
        for (int r = 0; r < 30; ++r) {
            ComplexArray sweep;
            for (int k = 0; k < samples; ++k)
                sweep.AppendReal(5.0 + 0.5 * r);
            ASSERT_TRUE(file.AppendRecord(sweep, rzHighTime(1700000000 + r, 0.0)));
        }
    }
    m_Frame->GetReview().SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), path);
    Menu(ID_RewriteWithoutBaseline);
    // Written beside the process's other files, in the home folder.
    FSCV_BinaryFile copy;
    ASSERT_TRUE(copy.Open(std::string(wxGetCwd().utf8_str()) + "/output.fscv"));
    ASSERT_EQ(copy.GetRecordCount(), 30u);
    std::vector<float> record(samples);
    ASSERT_TRUE(copy.ReadRecordSamples(29, record.data()));
    EXPECT_NEAR(record[4], 0.0, 1e-3);
    m_Frame->GetReview().SetDataSaved(true);
}

TEST_F(ReviewInFrame, NextAnnotationStepsThroughTheWholeFileNotOnlyTheShownSweeps)
{
    SweepViews& views = m_Frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    ReviewSide& review = m_Frame->GetReview();
    const int samples = 100;
    processor.SetVoltages(-0.4, 1.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
    fscv::test::TempDir data;
    const std::string path = data.File("marked.fscv");
    // 200 sweeps of 0.1 s; the ring of 50 shows 5 s of the 20 s.
    const rzHighTime start(1700000000, 0.0);
    ASSERT_NO_FATAL_FAILURE(WriteTenASecond(path, processor, 200, samples,
                                            [](int r, int k) { return r * 1000.0 + k; }));
    {
        ExperimentDatabase database;
        ASSERT_TRUE(database.Create(wxString::FromUTF8(path) + ".db3"));
        for (double seconds : {12.5, 16.0}) {
            const rzHighTime at = start + rzHighTime::FromSeconds(seconds);
            ASSERT_TRUE(database.GetAnnotationTable().Insert(ExperimentAnnotationRecord(
                "mark", -1, ExperimentAnnotationRecord::kAssignNextId, at, at)));
        }
    }
    review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), path);
    ASSERT_EQ(m_Frame->GetAnnotations().GetAnnotations().GetCount(), 2u);

    // Each step brings the next mark of the file to the middle of the ring and
    // loads the sweeps from there: 12.5 s - 2.5 s is record 100.
    const struct
    {
        int command;
        double startSeconds;
        int firstRecord;
    } steps[] = {{ID_NextAnnotation, 10.0, 100},
                 {ID_NextAnnotation, 13.5, 135},
                 {ID_PreviousAnnotation, 10.0, 100}};
    for (const auto& step : steps) {
        Menu(step.command);
        EXPECT_NEAR((review.GetStartTime() - start).ToSeconds(), step.startSeconds, 1e-6);
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetRing().Slot(0).samples.Get(0).re, step.firstRecord * 1000.0);
    }
}

// A recording reviewed without its experiment database (it was lost or never made)
// gets one beside it at its first annotation, and the note is there at the next
// review. With no data file open the user is told why before typing anything.
TEST_F(ReviewInFrame, AReviewedFileWithoutADatabaseGetsOneAtItsFirstAnnotation)
{
    SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
    ReviewSide& review = m_Frame->GetReview();
    const int samples = 100;
    processor.SetVoltages(-0.4, 1.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
    fscv::test::TempDir data;
    const std::string path = data.File("bare.fscv");
    ASSERT_NO_FATAL_FAILURE(
        WriteTenASecond(path, processor, 60, samples, [](int, int k) { return double(k); }));
    int dialogs = 0;
    m_Boxes.SetDialogHandler([&](wxDialog* dialog) {
        auto* annotation = dynamic_cast<AnnotationDialog*>(dialog);
        if (annotation == nullptr)
            return int(wxID_NONE);
        ++dialogs;
        annotation->SetSetOnExit(false);
        annotation->GetCommentText()->SetValue("noted in review");
        return int(AnnotationDialog::ID_OK);
    });
    review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), path);
    ASSERT_FALSE(wxFileExists(wxString::FromUTF8(path) + ".db3"));
    EXPECT_TRUE(m_Frame->GetDispatcher().IsEnabled(ID_AddAnnotationColorPlot));

    Menu(ID_AddAnnotationColorPlot);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes[0].message;
    ASSERT_TRUE(wxFileExists(wxString::FromUTF8(path) + ".db3"));
    ASSERT_EQ(m_Frame->GetAnnotations().GetAnnotations().GetCount(), 1u);

    review.CloseExperiment();
    EXPECT_FALSE(m_Frame->GetDispatcher().IsEnabled(ID_AddAnnotationColorPlot));
    Menu(ID_AddAnnotationColorPlot);
    EXPECT_EQ(dialogs, 1) << "no dialog without a place to store what is typed";
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].message, "An annotation cannot be stored here: no data file is "
                                        "open; record or open one first.");

    Menu(ID_Open);
    const ExperimentAnnotationRecordArray& back = m_Frame->GetAnnotations().GetAnnotations();
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(back[0].GetComment(), "noted in review");
    review.SetDataSaved(true);
}

// A recording with a sweep holding an infinity and a NaN: the open says so, and the
// voltammogram of that sweep is drawn but for those two points, no spike.
TEST_F(ReviewInFrame, ValuesThatAreNotNumbersAreCountedAndOnlyTheyAreLeftOut)
{
    m_Frame->SetSize(wxRect(0, 0, 1024, 768));
    SweepViews& views = m_Frame->GetViews();
    const int samples = 100;
    SweepProcessor& processor = ProcessorOver(views, samples);
    ReviewSide& review = m_Frame->GetReview();
    fscv::test::TempDir data;
    const std::string path = data.File("spike.fscv");
    ASSERT_NO_FATAL_FAILURE(WriteTenASecond(path, processor, 40, samples, [](int r, int k) {
        if (r == 5 && k == 30)
            return double(std::numeric_limits<float>::infinity());
        if (r == 5 && k == 60)
            return std::nan("");
        return 400.0 * std::sin(0.06 * k) + 5.0 * r;
    }));
    review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), path);
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_NE(m_Boxes.boxes[0].message.find("1 of its 40 sweeps hold values that are not numbers"),
              std::string::npos)
        << m_Boxes.boxes[0].message;

    // The voltammogram at sweep 5, and the picture a user sees of it.
    {
        rzMutexLocker lock(processor.GetLock());
        processor.SetTimeCursor(0.5);
        processor.ShowVoltammogramAtCursor();
        EXPECT_EQ(processor.GetCursorSlot(), 5);
        const SweepLine& line = processor.GetRing().Slot(5).secondLine;
        ASSERT_EQ(line.GetCount(), uint32_t(samples));
        // Left out: the two samples, and the 2 w - 1 points about each that the
        // smoothing takes from them.
        const int reach = processor.GetMedianFilter() ? processor.GetMedianWidth() - 1 : 0;
        for (int k = 0; k < samples; ++k) {
            if (k == 30 || k == 60) {
                EXPECT_FALSE(std::isfinite(line.Data()[k])) << k;
            } else if (std::abs(k - 30) > reach && std::abs(k - 60) > reach) {
                EXPECT_TRUE(std::isfinite(line.Data()[k])) << k;
            }
        }
    }
    kgl_wxGLCanvas* canvas = views.GetVoltammogramGLPlot()->canvas;
    views.RepaintViews();
    const wxImage shown = canvas->GetScreenshot();
    {
        rzMutexLocker lock(processor.GetLock());
        views.GetDisplay().GetForwardLine().Clear();
        views.GetDisplay().GetReverseLine().Clear();
    }
    canvas->Refresh(false);
    views.RepaintViews();
    const wxImage empty = canvas->GetScreenshot();
    ASSERT_TRUE(shown.IsOk() && empty.IsOk());
    ASSERT_EQ(shown.GetSize(), empty.GetSize());
    EXPECT_GT(fscv::test::DifferingPixels(shown, empty), 100) << "the sweep is drawn";
    fscv::test::SaveWindowPng(m_Frame.get(), "sweep_that_is_not_numbers");
    review.SetDataSaved(true);
}

// Sixty sweeps of 1000 samples, one NaN in sweep 25 at sample 400: the colour plot
// looks as it does without the NaN but for a few pixels about that point; no sweep
// goes blank.
TEST_F(ReviewInFrame, OneSampleThatIsNotANumberBlanksNoSweepOfTheColourPlot)
{
    m_Frame->SetSize(wxRect(0, 0, 1024, 768));
    SweepViews& views = m_Frame->GetViews();
    const int samples = 1000;
    SweepProcessor& processor = ProcessorOver(views, samples);
    ReviewSide& review = m_Frame->GetReview();
    fscv::test::TempDir data;
    const auto current = [](int r, int k) { return 800.0 * std::sin(0.01 * k) + 3.0 * r; };
    const std::string plain = data.File("plain.fscv");
    const std::string holed = data.File("holed.fscv");
    ASSERT_NO_FATAL_FAILURE(WriteTenASecond(plain, processor, 60, samples, current));
    ASSERT_NO_FATAL_FAILURE(WriteTenASecond(holed, processor, 60, samples, [&](int r, int k) {
        return r == 25 && k == 400 ? std::nan("") : current(r, k);
    }));
    const auto colourPlotOf = [&](const std::string& path) {
        review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
        Menu(ID_Open);
        EXPECT_EQ(review.GetDataFileName(), path);
        review.SetDataSaved(true);
        kgl_wxGLCanvas* canvas = views.GetIntensityPlot()->canvas;
        EXPECT_TRUE(PumpUntil([&] { return canvas->IsShownOnScreen(); }));
        canvas->background = kglColor(0.5f, 0.5f, 0.5f, 1.0f); // in no gradient
        canvas->Refresh(false);
        views.RepaintViews();
        return canvas->GetScreenshot();
    };
    const wxImage expected = colourPlotOf(plain);
    const wxImage shown = colourPlotOf(holed);
    ASSERT_TRUE(expected.IsOk() && shown.IsOk());
    ASSERT_EQ(shown.GetSize(), expected.GetSize());
    fscv::test::SavePng(shown, "colour_plot_with_one_nan");
    fscv::test::SaveWindowPng(m_Frame.get(), "review_with_one_nan");
    {
        rzMutexLocker lock(processor.GetLock());
        for (int s = 20; s <= 25; ++s)
            EXPECT_EQ(processor.GetRing().Slot(s).secondLine.GetCount(), uint32_t(samples)) << s;
    }
    // A sweep's column of the plot: its area over the ring's 50 sweeps. What differs is
    // left out: the plot's background shows there (blended with the neighbours at the
    // edges, as the texture draws).
    const int column = shown.GetWidth() * shown.GetHeight() / SweepViews::kDefaultRingSize;
    EXPECT_LT(fscv::test::DifferingPixels(shown, expected), column / 4);
    int leftOut = 0;
    for (int y = 0; y < shown.GetHeight(); ++y) {
        for (int x = 0; x < shown.GetWidth(); ++x) {
            const bool same = std::abs(shown.GetRed(x, y) - expected.GetRed(x, y))
                                + std::abs(shown.GetGreen(x, y) - expected.GetGreen(x, y))
                                + std::abs(shown.GetBlue(x, y) - expected.GetBlue(x, y))
                           <= 30;
            if (same)
                continue;
            leftOut += std::abs(shown.GetRed(x, y) - 128) < 16
                    && std::abs(shown.GetGreen(x, y) - 128) < 16
                    && std::abs(shown.GetBlue(x, y) - 128) < 16;
        }
    }
    EXPECT_GT(leftOut, 0) << "a point left out shows the background";
}

// A real right click at the colour plot's left edge, "Add Annotation" picked from the
// menu that opens there: the dialog proposes the time of the first sweep shown (where
// the plot's time axis starts), and the annotation is drawn where it was asked for.
TEST_F(ReviewInFrame, AnAnnotationAtThePlotsLeftEdgeGetsTheTimeOfTheFirstSweepShown)
{
    fscv::test::X11UserDriver user;
    if (!user.IsUsable())
        GTEST_SKIP() << "no X display with XTest";
    m_Frame->SetSize(wxRect(0, 0, 1024, 768));
    SweepViews& views = m_Frame->GetViews();
    const int samples = 100;
    const SweepProcessor& processor = ProcessorOver(views, samples);
    ReviewSide& review = m_Frame->GetReview();
    // Records 09:37:56.0 .. 09:38:07.8 (UTC), 199 ms apart.
    fscv::test::TempDir data;
    const std::string path = data.File("edge.fscv");
    const rzHighTime first(1700041076, 0.0);
    ASSERT_NO_FATAL_FAILURE(WriteRecording(
        path, processor, 60, samples,
        [](int r, int k) { return 500.0 * std::sin(0.1 * k + 0.2 * r); },
        [&](int r) { return rzHighTime::AddSeconds(first, 0.199 * r); }, 0.199));
    review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), path);
    ASSERT_TRUE(PumpUntil([&] { return views.GetIntensityPlot()->canvas->IsShownOnScreen(); }));

    rzHighTime proposed;
    bool asked = false;
    m_Boxes.SetDialogHandler([&](wxDialog* dialog) {
        auto* annotation = dynamic_cast<AnnotationDialog*>(dialog);
        if (annotation == nullptr)
            return int(wxID_NONE);
        asked = true;
        proposed = annotation->GetAnnotationTime(0, false);
        annotation->SetSetOnExit(false);
        annotation->GetCommentText()->SetValue("at the left edge");
        return int(AnnotationDialog::ID_OK);
    });
    kgl_wxGLCanvas* canvas = views.GetIntensityPlot()->canvas;
    const wxPoint edge = canvas->ClientToScreen(wxPoint(1, canvas->GetClientSize().y / 2));
    ASSERT_GT(edge.x, 100) << "the plot must not sit at the screen's left edge";
    // The menu opens in its own loop: another connection to the display picks its item.
    std::thread picker([&] {
        fscv::test::X11UserDriver hand;
        const auto popup = hand.WaitForPopupNear(getpid(), edge.x, edge.y, 20s);
        if (popup == 0)
            return;
        const auto rect = hand.RectOf(popup);
        hand.MovePointer(rect.x + rect.width / 2, rect.y + rect.height / 2);
        hand.WaitUntilStill(popup, 5s); // the item lit under the pointer
        hand.Click(rect.x + rect.width / 2, rect.y + rect.height / 2);
    });
    user.MovePointer(edge.x, edge.y);
    PumpUntil([&] { return wxGetMousePosition() == edge; }, 5s);
    user.Click(edge.x, edge.y, 3);
    const bool picked = PumpUntil([&] { return asked; }, 30s);
    picker.join();
    ASSERT_TRUE(picked) << "no annotation dialog after the menu";

    // Within two pixels of the axis's start, not the canvas's place on the screen.
    const double secondsPerPixel = canvas->GetViewport().unitsPerPixelX;
    EXPECT_NEAR((proposed - first).ToSeconds(), 0.0, 2.0 * secondsPerPixel + 2e-3)
        << "proposed " << proposed.ToText();
    const ExperimentAnnotationRecordArray& stored = m_Frame->GetAnnotations().GetAnnotations();
    ASSERT_EQ(stored.GetCount(), 1u);
    EXPECT_EQ(stored[0].GetComment(), "at the left edge");
    // The marker is drawn at the time it was asked for, on the plot's own axis.
    EXPECT_NEAR((stored[0].GetStartTime() - views.GetIntensityAnnotations().timeOrigin).ToSeconds(),
                0.0, 2.0 * secondsPerPixel + 2e-3);
    EXPECT_FALSE(fscv::test::ReadFileBytes(path + ".db3").empty());
    fscv::test::SaveWindowPng(m_Frame.get(), "annotation_at_the_left_edge");
    review.SetDataSaved(true);
}

// The "Sweeps:" spin shows the ring of an opened recording and is greyed again when the
// experiment closes. A session brings back the filter spins and the colour gradient in
// its panel, and says so when the video it names cannot be opened.
TEST_F(ReviewInFrame, ASessionShowsItsFiltersAndGradientAndSaysWhenItsVideoIsGone)
{
    SweepViews& views = m_Frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    ReviewSide& review = m_Frame->GetReview();
    const int samples = 40;
    processor.SetVoltages(-0.4, 1.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
    fscv::test::TempDir data;
    const std::string path = data.File("filters.fscv");
    ASSERT_NO_FATAL_FAILURE(
        WriteTenASecond(path, processor, 30, samples, [](int r, int k) { return 10.0 * r - k; }));
    wxSpinCtrl* sweeps = m_Frame->GetToolbars().GetSweepsSpin();
    ASSERT_NE(sweeps, nullptr);
    EXPECT_FALSE(sweeps->IsEnabled());
    review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), path)
        << (m_Boxes.boxes.empty() ? "" : m_Boxes.boxes[0].message);
    EXPECT_EQ(views.GetRingSize(), 30);
    EXPECT_EQ(sweeps->GetValue(), 30);
    EXPECT_TRUE(sweeps->IsEnabled());
    fscv::test::PumpEvents();
    fscv::test::SaveWindowPng(m_Frame->GetToolbars().GetAnalyzeToolbar(), "review_sweeps_spin");

    auto* average = dynamic_cast<wxSpinCtrl*>(m_Frame->FindWindow(ID_InterSweepAverageSpin));
    auto* median = dynamic_cast<wxSpinCtrl*>(m_Frame->FindWindow(ID_PerSweepMedianSpin));
    ASSERT_NE(average, nullptr);
    ASSERT_NE(median, nullptr);
    fscv::test::SpinTo(average, 4);
    fscv::test::SpinTo(median, 9);
    ASSERT_EQ(processor.GetAverageCount(), 4);
    ASSERT_EQ(processor.GetMedianWidth(), 9);
    kgl_wxGradientColorPanel* gradientPanel = m_Frame->GetColourPrint().GetGradientPanel();
    ASSERT_NE(gradientPanel, nullptr);
    views.GetColorGradient() = MakeDefaultGradient(80.0f, -20.0f);
    m_Frame->GetColourPrint().ShowGradient();
    const std::string saved = data.File("filters.fscv_session");
    ASSERT_TRUE(review.SaveSession(saved));

    // The same session naming a video that is not there.
    SessionState state;
    SessionFile::ReadResult read;
    std::string error;
    ASSERT_TRUE(SessionFile::Read(saved, state, read, &error)) << error;
    ASSERT_TRUE(read.Complete());
    state.videoFile = "gone.kvfs";
    const std::string session = data.File("gone.fscv_session");
    ASSERT_TRUE(SessionFile::Write(session, state, &error)) << error;

    fscv::test::SpinTo(average, 1);
    fscv::test::SpinTo(median, 3);
    views.GetColorGradient() = MakeDefaultGradient(1.0f, 0.0f);
    m_Frame->GetColourPrint().ShowGradient();
    ASSERT_NEAR(gradientPanel->upperSpin->GetValue(), 1.0, 0.02);
    m_Boxes.boxes.clear();
    const wxString cwd = wxGetCwd();
    EXPECT_TRUE(review.LoadSession(session));
    wxSetWorkingDirectory(cwd); // the session's folder goes with the test
    EXPECT_TRUE(m_Boxes.Saw("Unable to open video file:  " + data.File("gone.kvfs")))
        << (m_Boxes.boxes.empty() ? "no message" : m_Boxes.boxes.back().message);
    EXPECT_EQ(m_Boxes.boxes.back().caption, "Message");
    EXPECT_EQ(review.GetDataFileName(), path);
    EXPECT_EQ(processor.GetAverageCount(), 4);
    EXPECT_EQ(processor.GetMedianWidth(), 9);
    EXPECT_EQ(average->GetValue(), 4);
    EXPECT_EQ(median->GetValue(), 9);
    // The panel's limits are the outer stops (a hair beyond the gradient's ends).
    EXPECT_NEAR(gradientPanel->upperSpin->GetValue(), 80.0, 0.02);
    EXPECT_NEAR(gradientPanel->lowerSpin->GetValue(), -20.0, 0.02);
    EXPECT_EQ(views.GetColorGradient().GetStopCount(), 9u);
    EXPECT_EQ(sweeps->GetValue(), 30);
    EXPECT_TRUE(sweeps->IsEnabled());
    Menu(ID_ShowColorControls);
    wxPanel* colourPane = m_Frame->GetColourPrint().GetColourPanel();
    EXPECT_TRUE(PumpUntil([&] { return colourPane->GetSize().y > 100; }));
    fscv::test::SaveWindowPng(colourPane, "session_gradient_panel");

    review.CloseExperiment();
    EXPECT_FALSE(sweeps->IsEnabled());
    review.SetDataSaved(true);
}

// A fresh window takes its traces at the potential its voltage line shows (0.6 V) before
// the line was ever moved: the reviewed trace, its export and a saved session.
TEST_F(ReviewInFrame, AFreshWindowTakesTheTraceAtThePotentialItsVoltageLineShows)
{
    SweepViews& views = m_Frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    ReviewSide& review = m_Frame->GetReview();
    ASSERT_NEAR(m_Frame->GetInformation().GetVoltageLineSpin()->GetValue(), 0.6, 1e-9);
    ASSERT_NEAR(float(views.GetVoltageLinePotential()), 0.6, 1e-6);
    const int samples = 100;
    const double low = -0.4;
    const double step = 2.0 * (1.1 - low) / samples;
    processor.SetVoltages(low, 1.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(samples));
    fscv::test::TempDir data;
    const std::string path = data.File("fresh.fscv");
    ASSERT_NO_FATAL_FAILURE(
        WriteTenASecond(path, processor, 30, samples, [](int r, int k) { return r * 1000.0 + k; }));
    review.SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
    Menu(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), path);

    // The first sample of the rising half above 0.6 V.
    int above = 0;
    while (low + above * step <= 0.6)
        ++above;
    ASSERT_TRUE(review.GenerateTimeCurrentPlot());
    const ComplexArray& currents = review.GetOfflineReview().GetTraceCurrents();
    ASSERT_GT(currents.GetCount(), 0u);
    for (uint32_t i = 0; i < currents.GetCount(); ++i)
        EXPECT_NEAR(std::fmod(currents.Get(i).re, 1000.0), double(above), 1e-6) << i;
    EXPECT_TRUE(review.SaveTimeCurrentToTsv(data.File("trace.tsv")));

    const std::string session = data.File("fresh.fscv_session");
    ASSERT_TRUE(review.SaveSession(session));
    SessionState state;
    SessionFile::ReadResult read;
    std::string error;
    ASSERT_TRUE(SessionFile::Read(session, state, read, &error)) << error;
    EXPECT_NEAR(state.voltageLine, 0.6, 1e-9);
    review.SetDataSaved(true);
}
