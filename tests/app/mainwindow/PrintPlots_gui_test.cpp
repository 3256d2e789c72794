// Print writes the plots where the print dialog says: every print command of the main
// window, through the dialog's "Print to File", leaves a one-page PDF that shows them.
// Every print and export then says in the status bar what it wrote and where.
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/VideoPages.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/TriangleRecording.h"
#include "tests/support/PrintToFile.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"
#include "widgets/UserMessages.h"
#include "widgets/kwxAuiPopoutNotebook.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/statusbr.h>
#include <wx/filename.h>
#include <wx/printdlg.h>

#include <functional>

using namespace fscv::test;

namespace {

// Drives printing and exporting through a live main window, then checks the files left on disk and
// the text of the status bar. The fixture lets print dialogs really run and collects message
// boxes, so a test can tell a quiet success from a reported failure. Two tests walk a table of
// commands: each row is made ready, run, and judged by its output file and status note. The last
// test takes the opposite case, a plot on a hidden page, and expects an error box in place of a
// print.
class PrintPlotsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The print dialog is GTK's own: it runs, and the answerer presses "Print".
        m_Boxes.SetDialogHandler([](wxDialog* dialog) -> int {
            return dynamic_cast<wxPrintDialogBase*>(dialog) != nullptr
                     ? MessageBoxCatcher::kShowDialog
                     : wxID_NONE;
        });
    }

    void ShowPage(int index)
    {
        m_Frame->GetViews().GetNotebook()->m_Notebook->SetSelection(index);
        // A failed ASSERT leaves this helper alone; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(PumpUntilSettled(m_Frame.get())) << "the window kept moving";
    }

    // The plot's print tool, as its toolbar sends it.
    static void PressPrintTool(wxWindow* plot)
    {
        wxCommandEvent event(wxEVT_TOOL, kgl_wxPlotBase::kPrintId);
        event.SetEventObject(plot);
        // ProcessEvent runs the handler before it returns, so the caller can look at the results
        // straight away.
        plot->GetEventHandler()->ProcessEvent(event);
    }
    std::string StatusNote()
    {
        // Taken as UTF-8 so that it compares byte for byte with the std::string paths the tests
        // build.
        return m_Frame->GetMainStatusBar()->GetStatusText(kStatusNoteField).utf8_string();
    }

    TempDir m_Out;
};

TEST_F(PrintPlotsTest, EveryPrintCommandWritesOnePdfPageOfThePlots)
{
    SweepViews& views = m_Frame->GetViews();
    struct Route
    {
        const char* name;
        // The notebook page that holds the plot. It must be showing, because a plot on a hidden
        // page has no picture to print.
        int page;
        std::function<void()> print;
    };
    const Route routes[] = {
        {"window", 0, [&] { ASSERT_TRUE(m_Frame->GetDispatcher().Dispatch(ID_Print)); }},
        {"intensity-plot", 0, [&] { PressPrintTool(views.GetIntensityPlot()); }},
        {"current-plot", 0, [&] { PressPrintTool(views.GetCurrentPlot()); }},
        {"voltammogram-plotter", 1, [&] { views.GetVoltammogramPlotter()->Print(); }},
        {"time-current-plot", 3, [&] { PressPrintTool(views.GetTimeCurrentPlot()); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ShowPage(route.page);
        const std::string path = m_Out.File(std::string(route.name) + ".pdf");
        // Must exist before the print starts: the dialog runs inside route.print(), which does not
        // return until it has been answered.
        PrintDialogAnswerer answerer(path);
        answerer.pictureName = wxString("print-dialog-") + route.name;
        route.print();
        EXPECT_EQ(answerer.Answers(), 1);
        // The streamed text is evaluated only when the check fails, which means the list is not
        // empty, so front() is valid there.
        EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.front().message;
        ASSERT_TRUE(wxFileExists(wxString::FromUTF8(path)));
        const PrintedPdf pdf = ReadPrintedPdf(path);
        EXPECT_TRUE(pdf.isPdf);
        EXPECT_EQ(pdf.pages, 1);
        ASSERT_TRUE(pdf.firstPage.IsOk());
        // The plots' axes, labels and grid: far more than a stray mark (a blank page
        // has none).
        EXPECT_GT(InkedPixels(pdf.firstPage), 1000);
        SavePng(pdf.firstPage, wxString("printed-") + route.name);
        // rfind with position 0 can match only at the start, so this is a prefix test. For the
        // first route the note has the form: Printed "..." to <folder>/window.pdf.
        EXPECT_EQ(StatusNote().rfind("Printed \"", 0), 0u) << StatusNote();
        EXPECT_NE(StatusNote().find("\" to " + path), std::string::npos) << StatusNote();
    }
}

TEST_F(PrintPlotsTest, EveryExportSaysInTheStatusBarWhatItWroteAndWhere)
{
    const std::string recording = m_Out.File("run1.fscv");
    WriteTriangleRecording(recording, 60, [](int r, int k) { return 10.0 * r + k; });
    // Shared by reference with the file choosers below: whatever it holds when a command runs is
    // the path that command gets.
    std::string target = recording;
    ReviewSide& review = m_Frame->GetReview();
    review.SetFileChooser([&](const ReviewSide::FileRequest&) { return target; });
    Menu(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), recording);
    Menu(ID_GenerateTimeVsCurrentPlot);
    // The trace fills in after the menu command has returned, and the trace.tsv export below needs
    // its points.
    ASSERT_TRUE(PumpUntil([&] { return review.GetOfflineReview().GetTraceTimes().GetCount() > 0; },
                          std::chrono::seconds(60)));
    const std::string video = m_Out.File("recorded.vfs");
    {
        KVFS_Store* store = KVFS_Create(video.c_str());
        ASSERT_NE(store, nullptr);
        MJPGVideoStore frames;
        ASSERT_TRUE(frames.OpenForWriting(store, wxT("video")));
        // Red steps through 0, 40, 80 and 120, so the frames differ. The count of 4 reappears in
        // the AVI row's expected text; change both together.
        for (int i = 0; i < 4; ++i) {
            wxImage picture(24, 16);
            picture.SetRGB(wxRect(0, 0, 24, 16), (unsigned char)(40 * i), 120, 30);
            ASSERT_TRUE(frames.AppendFrame(picture, rzHighTime(1700000000 + i, 0.0)));
        }
        // The frames are closed before the store they write into, and both before playback opens
        // the same file.
        ASSERT_TRUE(frames.Close());
        KVFS_Close(store);
    }
    ASSERT_TRUE(m_Frame->GetVideoPages().OpenPlayback(video));
    // The choosers of the plots and the video pages are the toolkit's.
    m_Boxes.SetDialogHandler([&](wxDialog* dialog) {
        if (dynamic_cast<wxSingleChoiceDialog*>(dialog) != nullptr)
            return int(wxID_OK);
        if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
            // Returning OK with the path set stands for a user's choice, without the chooser being
            // shown.
            chooser->SetPath(wxString::FromUTF8(target));
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    SweepViews& views = m_Frame->GetViews();
    struct Export
    {
        const char* file;
        std::function<void()> run;
        // The note up to the path. The whole note must equal this text plus target, so the
        // trailing space counts.
        const char* says;
    };
    const Export exports[] = {
        {"ring.tsv", [&] { Menu(ID_Save); }, "Saved 50 sweeps as text to "},
        {"ring.tarheel", [&] { Menu(ID_ExportTarheel); }, "Exported 50 sweeps as Tarheel to "},
        {"window.jpg", [&] { Menu(ID_SaveImage); }, "Saved the window's picture to "},
        {"view.fscv_session", [&] { Menu(ID_SaveSession); }, "Saved the session to "},
        {"voltammogram.tsv", [&] { Menu(ID_SaveVoltammogramToTsv); }, "Saved the voltammogram to "},
        {"current.tsv", [&] { Menu(ID_SaveTimePlotToTsv); },
         "Saved the current-versus-time trace to "},
        {"trace.tsv", [&] { Menu(ID_SaveTvsIToTsv); },
         "Saved the file's time-versus-current trace to "},
        {"plotter.jpg",
         [&] { views.GetVoltammogramPlotter()->SaveJpeg(wxString::FromUTF8(target)); },
         "Saved the plot's picture to "},
        {"frame.jpg", [&] { Menu(ID_SaveVideoFrame); }, "Saved the video frame as JPEG to "},
        {"video.avi", [&] { Menu(ID_SaveVideoAvi); }, "Saved the video's 4 frames as AVI to "},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.file);
        // Set before the run, since the choosers and the JPEG row read it during the command.
        target = m_Out.File(e.file);
        e.run();
        EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.front().message;
        // Emptied so that a box raised by one export is not counted against the next.
        m_Boxes.boxes.clear();
        EXPECT_TRUE(wxFileExists(wxString::FromUTF8(target)));
        EXPECT_EQ(StatusNote(), e.says + target);
    }
    SaveWholeWindowPng(m_Frame.get(), "export-status");
}

TEST_F(PrintPlotsTest, APlotWithoutAPictureSaysItCannotPrint)
{
    ShowPage(1); // the T vs I page is hidden: its plot has no picture
    PrintDialogAnswerer answerer(m_Out.File("hidden.pdf"));
    // Called directly, not through the tool event, because the return value is part of what is
    // tested.
    EXPECT_FALSE(m_Frame->GetViews().GetTimeCurrentPlot()->Print());
    // ASSERT, not EXPECT, as the next lines index the first box.
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].message, "Unable to print");
    EXPECT_EQ(m_Boxes.boxes[0].caption, "Error");
}

} // namespace
