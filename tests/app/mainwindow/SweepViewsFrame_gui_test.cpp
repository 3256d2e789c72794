// The views inside the real main window: the centre pane holds the plots
// notebook, the views' commands arrive from the menus and controls through
// the frame, and the colour plot shows sweeps put into the ring.

#include "app/ApplicationStartup.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/SweepViewMath.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "widgets/kwxAuiPopoutNotebook.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>

namespace {

using fscv::test::PumpUntil;

using SweepViewsInFrame = fscv::test::MainWindowTest;

TEST_F(SweepViewsInFrame, CentrePaneIsThePlotsNotebookAndTheCommandsReachTheViews)
{
    SweepViews& views = m_Frame->GetViews();
    wxAuiPaneInfo& pane = m_Frame->GetPaneLayout().GetManager().GetPane("PlotsNoteBook");
    ASSERT_TRUE(pane.IsOk());
    EXPECT_EQ(pane.window, views.GetPlotsNotebookPanel());
    EXPECT_TRUE(pane.IsShown());
    // The four plot pages, then the two video pages; the window opens on the first.
    ASSERT_EQ(views.GetNotebook()->m_Notebook->GetPageCount(), 6u);
    EXPECT_EQ(views.GetNotebook()->m_Notebook->GetSelection(), 0);
    EXPECT_EQ(views.GetRingSize(), SweepViews::kDefaultRingSize);
    EXPECT_EQ(views.GetLineCount(), SweepViews::kDefaultRingSize);
    // "FSCV_NumAverage" and "FSCV_MedianFilter" at their defaults.
    EXPECT_EQ(views.GetProcessor().GetAverageCount(), 5);
    EXPECT_EQ(views.GetProcessor().GetMedianWidth(), 15);

    // Menu commands of the views are routed and enabled; the plots' annotation
    // commands wait for an open experiment.
    EXPECT_TRUE(m_Frame->GetDispatcher().IsEnabled(ID_ZeroBackground));
    EXPECT_TRUE(m_Frame->GetDispatcher().IsEnabled(ID_SecondaryPan));
    EXPECT_TRUE(m_Frame->GetDispatcher().IsRouted(ID_AddAnnotationColorPlot));
    EXPECT_FALSE(m_Frame->GetDispatcher().IsEnabled(ID_AddAnnotationColorPlot));

    SweepProcessor& processor = views.GetProcessor();
    const bool median = processor.GetMedianFilter();
    Menu(ID_MedianFilter);
    EXPECT_NE(processor.GetMedianFilter(), median);
    // The menu item and the analysis toolbar's tool follow the switch.
    wxMenuItem* item = m_Frame->GetMenuBar()->FindItem(ID_MedianFilter);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->IsChecked(), processor.GetMedianFilter());
    int toolbars = 0;
    for (wxWindow* child : m_Frame->GetChildren()) {
        auto* toolbar = dynamic_cast<wxToolBar*>(child);
        if (toolbar != nullptr && toolbar->FindById(ID_MedianFilter) != nullptr) {
            ++toolbars;
            EXPECT_EQ(toolbar->GetToolState(ID_MedianFilter), processor.GetMedianFilter());
        }
    }
    EXPECT_EQ(toolbars, 1);
    Menu(ID_RemoveBackground, 0);
    EXPECT_FALSE(processor.GetRemoveBackground());

    // The "Remove Background?" check box of quad pane 3, through the window tree.
    wxCheckBox* check = views.GetRemoveBackgroundCheck();
    check->SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, ID_RemoveBackgroundCheck);
    checked.SetInt(1);
    checked.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(checked);
    EXPECT_TRUE(views.GetShowBackgroundView());

    // The analysis toolbar's "Sweeps:" spin resizes the ring; the sweep-index spins of
    // "Information" follow it.
    auto* spin = dynamic_cast<wxSpinCtrl*>(m_Frame->FindWindow(ID_SweepCountSpin));
    ASSERT_NE(spin, nullptr);
    wxSpinCtrl* timeLine = m_Frame->GetInformation().GetTimeLineSpin();
    ASSERT_NE(timeLine, nullptr);
    spin->SetValue(12);
    wxSpinEvent spun(wxEVT_SPINCTRL, ID_SweepCountSpin);
    spun.SetInt(12);
    spun.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(spun);
    EXPECT_EQ(views.GetRingSize(), 12);
    EXPECT_EQ(views.GetLineCount(), 12);
    EXPECT_EQ(timeLine->GetMax(), SweepViewMath::SweepIndexRange(12).last);
    EXPECT_TRUE(m_Boxes.boxes.empty());
}

TEST_F(SweepViewsInFrame, ColourPlotShowsARingOfKnownSweepsAndTheWindowClosesCleanly)
{
    SweepViews& views = m_Frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    processor.SetMedianFilter(false);
    processor.SetRemoveBackground(false);
    processor.SetSweepPeriod(0.1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(50));
    ASSERT_EQ(views.SetSweepCount(10), 10);
    {
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < 10; ++s) {
            ComplexArray sweep;
            for (int k = 0; k < 50; ++k)
                sweep.AppendReal(s < 5 ? -400.0 : 1400.0);
            processor.GetRing().Slot(s).samples = sweep;
            processor.ProcessSweep(s, sweep);
            processor.InvalidateSurfaceStrips(s);
        }
    }
    views.RequestRepaint(SweepViewHost::kAllViews);
    EXPECT_TRUE(views.RepaintViews());

    kgl_wxTimePlot* colour = views.GetIntensityPlot();
    views.SetColourPlotLinesShown(false);
    views.GetBackgroundMarkers().SetShown(false);
    colour->canvas->SetViewBox(kglBox(0.0f, -0.4f, -10000.0f, 0.9f, 2.5f, 10000.0f));
    const wxImage shot = colour->canvas->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    const auto expectColour = [&](double seconds, float current) {
        const int x = int(seconds / 0.9 * shot.GetWidth());
        const int y = shot.GetHeight() / 2;
        const kglColor c = views.GetColorGradient().GetColor(current);
        EXPECT_NEAR(shot.GetRed(x, y), c.red * 255, 10) << seconds;
        EXPECT_NEAR(shot.GetGreen(x, y), c.green * 255, 10) << seconds;
        EXPECT_NEAR(shot.GetBlue(x, y), c.blue * 255, 10) << seconds;
    };
    expectColour(0.15, -400.0f);
    expectColour(0.75, 1400.0f);
}

} // namespace
