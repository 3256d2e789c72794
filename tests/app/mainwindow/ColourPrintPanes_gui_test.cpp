// The "Color Controls", "Print Settings" and "Experiment Info" panes beside
// the plots in a plain test frame: colour limits typed into the gradient panel
// read back from the colour plot's pixels, clamped sizes and coordinates, and
// the experiment texts and coordinates into and out of the parameters.

#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/ExperimentParameters.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxGradientColorPanel.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "tests/app/mainwindow/TypedInput.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/WidgetEvents.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

// The ring is flat: 20 sweeps of 100 samples, all holding -300. Every point of the colour plot
// then has the same colour, and one pixel is enough to check it.
constexpr int kSlots = 20;
constexpr int kSamples = 100;
constexpr double kPeriod = 0.1;
constexpr double kCurrent = -300.0;

// The folder is shared by the tests and kept after them, so a later run overwrites its pictures.
// With the full-path flag, Mkdir also accepts a folder that is already there.
wxString OutputFolder()
{
    wxString folder = wxFileName::GetTempDir() + "/fscv_side_panes";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

// Copies the pane from the screen, so it must be visible and at rest. A pane that keeps moving
// fails the test, but the picture is still taken.
wxImage Grab(wxWindow* window)
{
    EXPECT_TRUE(fscv::test::PumpUntilSettled(window)) << "the pane kept moving";
    wxScreenDC screen;
    const wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    wxMemoryDC dc(bitmap);
    dc.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // The bitmap has to be released from the DC before it is converted.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// Colour channels run from 0 to 1 and are scaled to the image's 0 to 255: 0.5 becomes 128, and a
// tolerance of 12 accepts 116 to 140. Each channel has to be within the tolerance by itself. The
// point must lie inside the image.
bool Near(const wxImage& image, wxPoint p, const kglColor& c, int tolerance)
{
    const auto channel = [](float v) { return int(std::lround(v * 255)); };
    return std::abs(image.GetRed(p.x, p.y) - channel(c.red)) <= tolerance
        && std::abs(image.GetGreen(p.x, p.y) - channel(c.green)) <= tolerance
        && std::abs(image.GetBlue(p.x, p.y) - channel(c.blue)) <= tolerance;
}

class SidePanesWindow : public ::testing::Test
{
protected:
    // Builds the panes and plots without the real main window. The views come first because the
    // colour and print panes are made from them. Both register with one dispatcher, which takes
    // the place of the main window's command handling.
    void SetUp() override
    {
        m_Frame =
            new wxFrame(nullptr, wxID_ANY, "side panes", wxDefaultPosition, wxSize(1200, 800));
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_Views = std::make_unique<SweepViews>();
        m_Panes = std::make_unique<ColourPrintPanes>(*m_Views);
        column->Add(m_Panes->CreateColourPane(m_Frame), 0, wxEXPAND);
        column->Add(m_Panes->CreatePrintPane(m_Frame), 0, wxEXPAND);
        column->Add(m_Info.CreatePane(m_Frame), 1, wxEXPAND);
        m_Panes->GetColourPanel()->SetMinSize(wxSize(128, 324));
        m_Info.GetPanel()->SetMinSize(wxSize(350, 250));
        row->Add(column, 0, wxEXPAND);
        row->Add(m_Views->CreatePlotsNotebookPane(m_Frame), 1, wxEXPAND);
        m_Frame->SetSizer(row);
        m_Views->RegisterCommands(m_Dispatcher);
        m_Panes->RegisterCommands(m_Dispatcher);
        // The gradient panel's change climbs to the frame as this event. One that the dispatcher
        // has no route for is skipped, so that it goes on to other handlers.
        m_Frame->Bind(wxEVT_COMMAND_VALUE_UPDATED, [this](wxCommandEvent& e) {
            if (!m_Dispatcher.Dispatch(e))
                e.Skip();
        });
        ASSERT_TRUE(fscv::test::ShowAndWait(m_Frame));
        // The colour test reads pixels from this canvas, so the test waits until the canvas itself
        // is on the screen, not just the frame.
        ASSERT_TRUE(
            PumpUntil([this] { return m_Views->GetIntensityPlot()->canvas->IsShownOnScreen(); }));
    }

    // The order matters. Destroy only schedules the frame's deletion and PumpEvents carries it
    // out, so the windows are gone before the objects they report to. The panes refer to the views
    // and therefore go before them.
    void TearDown() override
    {
        m_Frame->Destroy();
        PumpEvents();
        m_Panes.reset();
        m_Views.reset();
    }

    // Background removal and the median filter are off and the average is over one sweep, so the
    // plot shows the stored current unchanged. Failed assertions in here leave only this helper;
    // the test itself goes on.
    void FillFlatRing()
    {
        SweepProcessor& processor = m_Views->GetProcessor();
        processor.SetRemoveBackground(false);
        processor.SetMedianFilter(false);
        processor.SetAverageCount(1);
        processor.SetSweepPeriod(kPeriod);
        ASSERT_TRUE(processor.SetSamplesPerSweep(kSamples));
        ASSERT_EQ(m_Views->SetSweepCount(kSlots), kSlots);
        // The lock is held for the whole fill, so that whoever else takes it sees either none or
        // all of the new sweeps.
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < kSlots; ++s) {
            ComplexArray sweep;
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(kCurrent);
            // The raw samples go into the slot, the sweep is processed, and then its strips are
            // marked as out of date so that the plot rebuilds them.
            processor.GetRing().Slot(s).samples = sweep;
            processor.ProcessSweep(s, sweep);
            processor.InvalidateSurfaceStrips(s);
        }
    }

    wxFrame* m_Frame = nullptr;
    std::unique_ptr<SweepViews> m_Views;
    std::unique_ptr<ColourPrintPanes> m_Panes;
    ExperimentInfoPane m_Info;
    CommandDispatcher m_Dispatcher;
    fscv::test::MessageBoxCatcher m_Boxes;
};

} // namespace

TEST_F(SidePanesWindow, ColourLimitsReachTheColourPlot)
{
    FillFlatRing();
    kgl_wxTimePlot* colour = m_Views->GetIntensityPlot();
    // Lines and markers are drawn over the colours and could cover the pixel that is read.
    m_Views->SetColourPlotLinesShown(false);
    m_Views->GetBackgroundMarkers().SetShown(false);
    // Starting from the current box keeps its other limits. In x it spans the whole ring: 20 slots
    // 0.1 s apart reach from 0 to 19 * 0.1 = 1.9, so the centre of the picture lies at 0.95, well
    // among the filled sweeps.
    kglBox box = colour->canvas->viewport.viewBox;
    box.min.x = 0.0f;
    box.max.x = float((kSlots - 1) * kPeriod);
    box.min.y = -0.4f;
    box.max.y = 2.6f;
    colour->canvas->SetViewBox(box);
    kgl_wxGradientColorPanel* gradientPanel = m_Panes->GetGradientPanel();
    EXPECT_DOUBLE_EQ(gradientPanel->upperSpin->GetIncrement(), 0.05);
    EXPECT_DOUBLE_EQ(gradientPanel->lowerSpin->GetIncrement(), 0.05);

    const auto centre = [](const wxImage& image) {
        return wxPoint(image.GetWidth() / 2, image.GetHeight() / 2);
    };
    // Types both limits, then takes screenshots until the centre pixel has the colour that the
    // gradient gives for -300. The upper limit goes first; on the second call the range passes
    // through -1000 .. -250 and never turns upside down.
    const auto showLimits = [&](const char* lower, const char* upper) {
        fscv::test::TypeInto(gradientPanel->upperSpin, upper);
        fscv::test::TypeInto(gradientPanel->lowerSpin, lower);
        // The panel posts its change; the plot is redrawn with the new strips.
        const kglColor expected = m_Views->GetColorGradient().GetColor(float(kCurrent));
        EXPECT_TRUE(PumpUntil([&] {
            const wxImage shot = colour->canvas->GetScreenshot();
            return Near(shot, centre(shot), expected, 12);
        })) << lower
            << " .. " << upper;
        return expected;
    };
    const kglColor wide = showLimits("-1000", "1000");
    // -300 lies 35% of the way up the range -1000 .. 1000, but halfway up -350 .. -250, so the two
    // colours must differ. Without the comparison below, a gradient that ignored its limits would
    // match the plot both times.
    const kglColor narrow = showLimits("-350", "-250");
    EXPECT_GT(std::fabs(wide.red - narrow.red) + std::fabs(wide.green - narrow.green)
                  + std::fabs(wide.blue - narrow.blue),
              0.2f);
    EXPECT_TRUE(Grab(m_Panes->GetColourPanel())
                    .SaveFile(OutputFolder() + "/colour_controls.png", wxBITMAP_TYPE_PNG));
}

TEST_F(SidePanesWindow, PrintSizesStayInTheirRange)
{
    bool autoFit = false;
    double height = 0.0;
    double width = 0.0;
    ASSERT_TRUE(m_Panes->GetPrintSettings(&autoFit, &height, &width));
    EXPECT_TRUE(autoFit);
    EXPECT_DOUBLE_EQ(height, 75.0);
    EXPECT_DOUBLE_EQ(m_Panes->GetHeightSpin()->GetIncrement(), 10.0);
    // ChangeValue sends no event, so the spins are never told of the new text. GetPrintSettings
    // has to read the fields itself and bring the numbers into range: 3 becomes 10 and 250000
    // becomes 100000.
    m_Panes->GetHeightSpin()->GetTextCtrl()->ChangeValue("3");
    m_Panes->GetWidthSpin()->GetTextCtrl()->ChangeValue("250000");
    ASSERT_TRUE(m_Panes->GetPrintSettings(&autoFit, &height, &width));
    EXPECT_DOUBLE_EQ(height, 10.0);
    EXPECT_DOUBLE_EQ(width, 100000.0);
    // Stored settings from an older file (3 x 5 mm) come in at the minimum.
    m_Panes->ShowPrintSettings(false, 3.0, 5.0);
    ASSERT_TRUE(m_Panes->GetPrintSettings(&autoFit, &height, &width));
    EXPECT_FALSE(autoFit);
    EXPECT_DOUBLE_EQ(height, 10.0);
    EXPECT_DOUBLE_EQ(width, 10.0);
    EXPECT_TRUE(Grab(m_Panes->GetPrintPanel())
                    .SaveFile(OutputFolder() + "/print_settings.png", wxBITMAP_TYPE_PNG));
    // The widest size fits its field.
    wxTextCtrl* field = m_Panes->GetWidthSpin()->GetTextCtrl();
    // The text is the largest size with its three decimals; the 8 pixels leave room for the
    // field's border.
    EXPECT_GE(field->GetSize().x, field->GetTextExtent("100000.000").x + 8);
}

TEST_F(SidePanesWindow, ExperimentInfoGoesIntoAndComesBackFromTheParameters)
{
    EXPECT_EQ(m_Info.GetExperimentNameText()->GetValue(), "Experiment");
    EXPECT_EQ(m_Info.GetTestSubjectIdText()->GetValue(), "Animal");
    EXPECT_EQ(m_Info.GetUserNameText()->GetValue(), ExperimentInfoPane::LoginName());
    // Without this check, the comparison above would also pass if the login name and the field
    // were both empty.
    EXPECT_FALSE(ExperimentInfoPane::LoginName().empty());
    EXPECT_EQ(m_Info.GetNotesText()->GetId(), ExperimentInfoPane::kNotesId);

    // Typed but not confirmed, as with the print sizes: FillValues has to pick up the text and
    // limit it to -1000 .. 1000, so 1500 becomes 1000 and -2000 becomes -1000.
    m_Info.GetElectrodeAPSpin()->GetTextCtrl()->ChangeValue("1500");
    m_Info.GetStimDVSpin()->GetTextCtrl()->ChangeValue("-2000");
    m_Info.GetNotesText()->ChangeValue("slice 2");
    ExperimentParameterValues values;
    m_Info.FillValues(values);
    EXPECT_EQ(values.electrodeAP, 1000.0);
    EXPECT_EQ(values.stimDV, -1000.0);
    EXPECT_EQ(values.comments, "slice 2");
    EXPECT_EQ(values.experimentName, "Experiment");

    // Only some members are set. The electrode's AP coordinate is left out on purpose: the pane
    // must go on showing 1000, the limited form of the 1500 typed above.
    ExperimentParameterValues loaded;
    loaded.experimentName = "Run 4";
    loaded.subjectId = "R-9";
    loaded.userName = "someone";
    loaded.electrodeML = 2.5;
    loaded.stimAP = 5000.0; // written by something else: brought into range
    m_Info.ShowValues(loaded);
    EXPECT_EQ(m_Info.GetExperimentNameText()->GetValue(), "Run 4");
    EXPECT_EQ(m_Info.GetUserNameText()->GetValue(), "someone");
    EXPECT_DOUBLE_EQ(m_Info.GetElectrodeMLSpin()->GetValue(), 2.5);
    EXPECT_DOUBLE_EQ(m_Info.GetStimAPSpin()->GetValue(), 1000.0);
    // Coordinates not in the parameters keep what the pane shows.
    EXPECT_DOUBLE_EQ(m_Info.GetElectrodeAPSpin()->GetValue(), 1000.0);

    const wxImage shot = Grab(m_Info.GetPanel());
    EXPECT_TRUE(shot.SaveFile(OutputFolder() + "/experiment_info.png", wxBITMAP_TYPE_PNG));
    // The notes field takes the height the other rows leave.
    EXPECT_GT(m_Info.GetNotesText()->GetSize().y, m_Info.GetExperimentNameText()->GetSize().y * 2);
}
