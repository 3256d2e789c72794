// Print writes the plots where the print dialog says: every print command of the main
// window, through the dialog's "Print to File", leaves a one-page PDF that shows them.
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/PrintToFile.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/kwxAuiPopoutNotebook.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/printdlg.h>

#include <functional>

using namespace fscv::test;

namespace {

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
        ASSERT_TRUE(PumpUntilSettled(m_Frame.get())) << "the window kept moving";
    }

    // The plot's print tool, as its toolbar sends it.
    static void PressPrintTool(wxWindow* plot)
    {
        wxCommandEvent tool(wxEVT_TOOL, kgl_wxPlotBase::kPrintId);
        tool.SetEventObject(plot);
        plot->GetEventHandler()->ProcessEvent(tool);
    }

    TempDir m_Out;
};

TEST_F(PrintPlotsTest, EveryPrintCommandWritesOnePdfPageOfThePlots)
{
    SweepViews& views = m_Frame->GetViews();
    struct Route
    {
        const char* name;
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
        PrintDialogAnswerer answerer(path);
        answerer.pictureName = wxString("print-dialog-") + route.name;
        route.print();
        EXPECT_EQ(answerer.Answers(), 1);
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
    }
}

TEST_F(PrintPlotsTest, APlotWithoutAPictureSaysItCannotPrint)
{
    ShowPage(1); // the T vs I page is hidden: its plot has no picture
    PrintDialogAnswerer answerer(m_Out.File("hidden.pdf"));
    EXPECT_FALSE(m_Frame->GetViews().GetTimeCurrentPlot()->Print());
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].message, "Unable to print");
    EXPECT_EQ(m_Boxes.boxes[0].caption, "Error");
}

} // namespace
