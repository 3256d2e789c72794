// The cursor, annotation, colour, print and experiment panes inside the real
// main window: each pane holds its content, a cursor typed in the
// "Information" pane reaches the plot through the frame, and a reviewed
// experiment's parameters come back into the panes and onto the plots.

#include "app/ApplicationStartup.h"
#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/AnnotationsSide.h"
#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/ExperimentParameters.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "storage/database/ExperimentDatabase.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/TypedInput.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/k6230.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/WidgetEvents.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using fscv::test::PumpUntil;
using fscv::test::SpinTo;
using fscv::test::TypeInto;

using ExperimentPanesInFrame = fscv::test::MainWindowTest;

} // namespace

TEST_F(ExperimentPanesInFrame, PanesHoldTheirContentAndCommandsAreRouted)
{
    // The window pointers are compared, so each pane has to hold the very panel its owner hands
    // out. For a name it does not know, wxAUI returns an empty pane info with a null window, so a
    // renamed pane fails here too.
    wxAuiManager& manager = m_Frame->GetPaneLayout().GetManager();
    EXPECT_EQ(manager.GetPane("Information").window, m_Frame->GetInformation().GetPanel());
    EXPECT_EQ(manager.GetPane("Color Controls").window, m_Frame->GetColourPrint().GetColourPanel());
    EXPECT_EQ(manager.GetPane("Print Settings").window, m_Frame->GetColourPrint().GetPrintPanel());
    EXPECT_EQ(manager.GetPane("Experiment Info").window, m_Frame->GetExperimentInfo().GetPanel());
    const CommandDispatcher& dispatcher = m_Frame->GetDispatcher();
    // Routed and enabled are separate answers: the annotation command has a handler from the
    // start, but stays disabled until there is an experiment to annotate.
    for (int id : {ID_VoltammogramX1Spin, ID_TimeLineSpin, ID_CursorT2Line, ID_GradientColorPanel,
                   ID_NextAnnotation, ID_AddAnnotationColorPlot})
        EXPECT_TRUE(dispatcher.IsRouted(id)) << id;
    // No experiment is open: nothing to annotate.
    EXPECT_FALSE(dispatcher.IsEnabled(ID_AddAnnotationColorPlot));

    // A cursor typed into the pane reaches the plot through the frame's dispatcher.
    wxFloatSpinCtrl* x2 = m_Frame->GetInformation().GetVoltammogramX2Spin();
    // The typed value has to arrive in two places: the pane's own difference, 1.1 - 0.4 = 0.700,
    // and the second line of the voltammogram's x pair.
    TypeInto(x2, "1.1");
    // X1 starts at 0.4.
    EXPECT_EQ(m_Frame->GetInformation().GetVoltammogramDXText()->GetLabel(), "0.700");
    // Compared as float because a line's position is held in floats: 1.1 has no exact float value,
    // so a comparison as double would fail.
    EXPECT_FLOAT_EQ(float(m_Frame->GetViews().GetVoltammogramCursorsX().GetSecond()), 1.1f);
}

// A full round trip without a data file: values are saved to a database, loaded into the panes by
// the review host, changed in one field, saved from the panes and read again.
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
    // Loading fills the text and coordinate fields and also moves the injection markers on the
    // plots, to the stored 10 and 20. They are shown because injectionUsed was stored as true.
    host.LoadExperimentParameters(database);
    ExperimentInfoPane& info = m_Frame->GetExperimentInfo();
    EXPECT_EQ(info.GetExperimentNameText()->GetValue(), "Run 12");
    EXPECT_EQ(info.GetNotesText()->GetValue(), "baseline");
    EXPECT_DOUBLE_EQ(info.GetElectrodeDVSpin()->GetValue(), -4.5);
    SweepViews& views = m_Frame->GetViews();
    EXPECT_FLOAT_EQ(float(views.GetInjectMarkers().GetFirst()), 10.0f);
    EXPECT_FLOAT_EQ(float(views.GetInjectMarkers().GetSecond()), 20.0f);
    EXPECT_TRUE(views.GetInjectMarkers().IsShown());

    // Edited and written back when the experiment closes.
    info.GetTestSubjectIdText()->ChangeValue("R-4");
    // ChangeValue sends no text event, so the new subject reaches the database only if saving
    // reads the field itself. The injection start and the electrode depth were not touched and
    // must survive the same save.
    host.SaveExperimentParameters(database);
    ExperimentParameterValues reread;
    ExperimentParameters::Load(database, reread);
    EXPECT_EQ(reread.subjectId, "R-4");
    EXPECT_EQ(reread.injectionStart, 10);
    EXPECT_EQ(reread.electrodeDV, -4.5);

    // The print pane is what the print command reads.
    bool autoFit = false;
    // The flag starts as false, so the true expected below can only have come from the pane.
    double height = 0.0;
    double width = 0.0;
    EXPECT_TRUE(host.GetPrintSettings(&autoFit, &height, &width));
    EXPECT_TRUE(autoFit);
}

// Follows one set of stored settings to the instrument object, to the fields of its panels and to
// the pump, then back out into the same database and into a second, new one. Most values differ
// from each other, so that a setting landing in the wrong field shows up.
TEST_F(ExperimentPanesInFrame, AReviewedExperimentsSettingsReachTheInstrumentAndItsPanes)
{
    ExperimentDatabase database;
    ASSERT_TRUE(database.Create(wxString::FromUTF8(m_Home.File("settings.db3"))));
    ExperimentParameterValues stored;
    stored.desiredSlope = 300.0;
    stored.voltageLow = -0.5;
    stored.voltageHigh = 1.2;
    stored.sweepPeriodMs = 120.5;
    stored.gain = 50.0;
    stored.cycles = 7;
    stored.stimWidth = 0.004;
    stored.stimIntervalMs = 20.5;
    stored.stimDelayMs = 12.3;
    stored.stimMultiplier = 3.6;
    stored.sweepStimSweepDelay = 30.0;
    stored.sweep1Cycles = 11;
    stored.stimCycles = 22;
    stored.sweep2Cycles = 900; // more than the pane takes
    stored.pumpUsed = true;
    stored.pumpVolume = 1.5;
    stored.pumpRate = 2.5;
    ASSERT_TRUE(ExperimentParameters::Save(database, stored));

    ReviewSideHost& host = m_Frame->GetReviewHost();
    host.LoadExperimentParameters(database);

    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    k6230& instrument = acquisition.GetInstrument();
    const k6230SweepSettings sweep = instrument.GetSweepSettings();
    EXPECT_DOUBLE_EQ(sweep.desired_slope, 300.0);
    EXPECT_DOUBLE_EQ(sweep.low_voltage, -0.5);
    EXPECT_DOUBLE_EQ(sweep.high_voltage, 1.2);
    // The period is split into whole milliseconds and steps of 10 us: 120.5 ms becomes 120 and 0.5
    // / 0.01 = 50.
    EXPECT_EQ(sweep.sweep_trigger, 120);
    EXPECT_EQ(sweep.sweep_trigger_10us, 50);
    EXPECT_DOUBLE_EQ(instrument.GetGainValue(), 50.0);
    EXPECT_EQ(instrument.GetCycleCount(), 7);
    const k6230StimSettings stim = instrument.GetStimSettings();
    // The stimulation times are split in the same way: an interval of 20.5 ms gives 20 and 50, and
    // a delay of 12.3 ms gives 12 and 30.
    EXPECT_EQ(stim.interval, 20);
    EXPECT_EQ(stim.interval_10us, 50);
    EXPECT_EQ(stim.trigger, 12);
    EXPECT_EQ(stim.trigger_10us, 30);
    // The achieved width need not equal the requested one exactly; it may differ from 0.004 by up
    // to 1e-5.
    EXPECT_NEAR(stim.achieved_width, 0.004, 1e-5);

    // What a following run reads: the panels' fields.
    k6230_ControlPanel* control = acquisition.GetControlPanel();
    // The checks below go through this pointer and its sub-panels, so a missing panel has to end
    // the test here.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->m_CycleSpin->GetValue(), 7);
    EXPECT_DOUBLE_EQ(control->m_GainValueField->GetValue(), 50.0);
    EXPECT_DOUBLE_EQ(control->m_SweepPanel->m_SlopeField->GetValue(), 300.0);
    EXPECT_DOUBLE_EQ(control->m_SweepPanel->m_LowField->GetValue(), -0.5);
    EXPECT_DOUBLE_EQ(control->m_SweepPanel->m_HighField->GetValue(), 1.2);
    EXPECT_NEAR(control->m_SweepPanel->m_PeriodField->GetValue(), 120.5, 1e-9);
    EXPECT_NEAR(control->m_StimPanel->m_PeriodField->GetValue(), 20.5, 1e-9);
    EXPECT_NEAR(control->m_StimPanel->m_MultiplierField->GetValue(), 3.6, 1e-9);
    SweepStimSweepControlPanel* sweepStimSweep = acquisition.GetSweepStimSweepPanel();
    ASSERT_NE(sweepStimSweep, nullptr);
    const SweepStimSweepCounts counts = sweepStimSweep->GetCounts();
    EXPECT_EQ(counts.sweep1, 11);
    EXPECT_EQ(counts.stim, 22);
    // The stored 900 is cut to the largest count the panel takes; the load is not refused and the
    // other two counts arrive unchanged.
    EXPECT_EQ(counts.sweep2, SweepStimSweepCounts::kMax);
    // This start delay is the stored sweepStimSweepDelay of 30, a separate setting from the
    // stimDelayMs of 12.3 that went to the instrument's trigger. The multiplier of 3.6, by
    // contrast, is shown in both stimulation panels.
    EXPECT_NEAR(sweepStimSweep->GetStimPanel().GetShownStartDelay(), 30.0, 1e-9);
    EXPECT_NEAR(sweepStimSweep->GetStimPanel().m_MultiplierField->GetValue(), 3.6, 1e-9);
    PeripheralsSide& peripherals = m_Frame->GetPeripherals();
    EXPECT_TRUE(peripherals.GetPumpSide().IsPumpWithSweeps());
    EXPECT_DOUBLE_EQ(peripherals.GetPumpSide().GetPumpVolume(), 1.5);
    EXPECT_DOUBLE_EQ(peripherals.GetPumpSide().GetPumpRate(), 2.5);

    // Written back from the panes when the experiment closes.
    peripherals.GetPumpSide().SetPumpRate(4.0);
    // Saving takes the values from the panes, not from what was loaded: the rate changed to 4.0
    // replaces 2.5, and the sweep count that was cut on loading replaces the stored 900.
    host.SaveExperimentParameters(database);
    ExperimentParameterValues reread;
    ExperimentParameters::Load(database, reread);
    EXPECT_EQ(reread.pumpRate, 4.0);
    EXPECT_EQ(reread.pumpUsed, true);
    EXPECT_EQ(reread.sweep2Cycles, uint32_t(SweepStimSweepCounts::kMax));
    EXPECT_EQ(reread.sweepStimSweepDelay, 30.0);
    // The recording's own instrument keys are left as they were recorded.
    EXPECT_DOUBLE_EQ(reread.desiredSlope, 300.0);

    // A text file's new database takes the instrument's keys as well.
    ExperimentDatabase text;
    // Nothing has been saved to this database before, so the instrument values read back from it
    // can only come from the host's save and not from the first database.
    ASSERT_TRUE(text.Create(wxString::FromUTF8(m_Home.File("ring.tsv.db3"))));
    host.SaveExperimentParameters(text);
    ExperimentParameterValues copied;
    ExperimentParameters::Load(text, copied);
    EXPECT_TRUE(copied.sweepVoltagesFound);
    EXPECT_DOUBLE_EQ(copied.desiredSlope, 300.0);
    EXPECT_DOUBLE_EQ(copied.voltageLow, -0.5);
    EXPECT_NEAR(copied.sweepPeriodMs, 120.5, 1e-9);
    EXPECT_EQ(copied.gain, 50.0);
    EXPECT_EQ(copied.cycles, uint8_t(7));
    EXPECT_NEAR(copied.stimIntervalMs, 20.5, 1e-9);
    EXPECT_NEAR(copied.stimDelayMs, 12.3, 1e-9);
    // The multiplier has a wider tolerance than the times: 3.595 would pass here, while the
    // interval and the delay must agree to within 1e-9 ms.
    EXPECT_NEAR(copied.stimMultiplier, 3.6, 0.01);
    // The rate is the edited 4.0, not the 2.5 first stored, as the pump side still holds the edit.
    EXPECT_EQ(copied.pumpRate, 4.0);
}

TEST_F(ExperimentPanesInFrame, ASessionBringsBackTheCursorsAndTheBackgroundSelection)
{
    SweepViews& views = m_Frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    // The period turns sweep numbers into times: with 0.1 s per sweep, background sweeps 3 and 7
    // stand at 0.3 and 0.7, the band ends expected after the session is loaded.
    processor.SetSweepPeriod(0.1);
    // The markers count seconds from this start, which is why the band ends below are 0.3 and 0.7
    // and not values near 1.6e9.
    processor.UpdateSweepTimes(rzHighTime::FromSeconds(1.6e9));
    InformationPane& pane = m_Frame->GetInformation();

    // What the user set, then saved.
    SpinTo(pane.GetBackgroundStartSpin(), 3);
    SpinTo(pane.GetBackgroundEndSpin(), 7);
    TypeInto(pane.GetVoltageLineSpin(), 0.35);
    // One table serves to type the eight cursors, to move them away and to check them after
    // loading. Second minus first in each row gives the labels expected below: 0.75 - 0.1 = 0.650,
    // 3.5 - (-2.0) = 5.500, 4.25 - 1.0 = 3.250 and 3.0 - 0.5 = 2.500.
    const std::pair<wxFloatSpinCtrl*, double> typed[] = {
        {pane.GetVoltammogramX1Spin(), 0.1},  {pane.GetVoltammogramX2Spin(), 0.75},
        {pane.GetVoltammogramY1Spin(), -2.0}, {pane.GetVoltammogramY2Spin(), 3.5},
        {pane.GetTimeI1Spin(), 1.0},          {pane.GetTimeI2Spin(), 4.25},
        {pane.GetTimeT1Spin(), 0.5},          {pane.GetTimeT2Spin(), 3.0}};
    for (const auto& [spin, value] : typed)
        TypeInto(spin, value);
    const std::string session = m_Home.File("cursors.fscv_session");
    ASSERT_TRUE(m_Frame->GetReview().SaveSession(session));

    // Everything moved elsewhere, then the session loaded.
    SpinTo(pane.GetBackgroundStartSpin(), 20);
    SpinTo(pane.GetBackgroundEndSpin(), 30);
    TypeInto(pane.GetVoltageLineSpin(), 0.9);
    // Adding 10 to both ends of a pair moves it but leaves its difference as it was, so it is the
    // spin values checked below, more than the difference labels, that show the cursors came back.
    for (const auto& [spin, value] : typed)
        TypeInto(spin, value + 10.0);
    ASSERT_TRUE(m_Frame->GetReview().LoadSession(session));

    // The selection is read twice, from the pane's own numbers and from the spin controls, because
    // loading has to bring both back together.
    EXPECT_EQ(pane.GetBackgroundStart(), 3);
    EXPECT_EQ(pane.GetBackgroundEnd(), 7);
    EXPECT_EQ(pane.GetBackgroundStartSpin()->GetValue(), 3);
    EXPECT_EQ(pane.GetBackgroundEndSpin()->GetValue(), 7);
    // The load has to move the band on the plot as well as the numbers in the pane: 3 * 0.1 = 0.3
    // and 7 * 0.1 = 0.7.
    EXPECT_NEAR(views.GetBackgroundMarkers().GetBandFrom(), 0.3, 1e-6);
    EXPECT_NEAR(views.GetBackgroundMarkers().GetBandTo(), 0.7, 1e-6);
    EXPECT_NEAR(pane.GetVoltageLineSpin()->GetValue(), 0.35, 1e-9);
    for (const auto& [spin, value] : typed)
        EXPECT_NEAR(spin->GetValue(), value, 1e-6) << spin->GetId();
    EXPECT_EQ(pane.GetVoltammogramDXText()->GetLabel(), "0.650");
    EXPECT_EQ(pane.GetVoltammogramDYText()->GetLabel(), "5.500");
    EXPECT_EQ(pane.GetTimeDIText()->GetLabel(), "3.250");
    EXPECT_EQ(pane.GetTimeDTText()->GetLabel(), "2.500");
    // The label drawn on the current plot has to show the same text as the pane's time difference.
    EXPECT_EQ(views.GetCurrentCursorsT().GetLabelText(), "2.500");
    EXPECT_NEAR(views.GetCurrentCursorsI().GetBandFrom(), 1.0, 1e-6);
    EXPECT_NEAR(views.GetCurrentCursorsI().GetBandTo(), 4.25, 1e-6);

    // The lines' own change events, delivered later, agree with what was restored.
    fscv::test::PumpEvents();
    // A late event that still carried a position from before the load would show here as 20 or 30
    // in the background spins.
    EXPECT_EQ(pane.GetBackgroundStartSpin()->GetValue(), 3);
    EXPECT_EQ(pane.GetBackgroundEndSpin()->GetValue(), 7);
    EXPECT_EQ(pane.GetTimeDTText()->GetLabel(), "2.500");
}

// The colour plot's view change (137) through the frame: the view's scale follows a box
// that was set without it, and the plot is redrawn.
TEST_F(ExperimentPanesInFrame, TheColourPlotsViewChangeRescalesTheView)
{
    ASSERT_TRUE(m_Frame->GetDispatcher().IsRouted(ID_ColorPlotView));
    kgl_wxGLCanvas* canvas = m_Frame->GetViews().GetIntensityPlot()->canvas;
    kglViewport& viewport = canvas->viewport;
    // The scales below divide by the pixel size, so the test first waits until the canvas has been
    // laid out with a real width and height.
    ASSERT_TRUE(PumpUntil([&] { return viewport.pixelWidth > 1 && viewport.pixelHeight > 1; }));
    viewport.viewBox.min.x = 0.0f;
    viewport.viewBox.max.x = 40.0f;
    viewport.viewBox.min.y = -0.5f;
    viewport.viewBox.max.y = 1.5f;
    // The scale is the box's extent over the pixels: 40 - 0 across and 1.5 - (-0.5) = 2 upwards.
    // On a canvas 800 pixels wide, that would be 0.05 units per pixel in x.
    const double perPixelX = 40.0 / viewport.pixelWidth;
    const double perPixelY = 2.0 / viewport.pixelHeight;
    // Writing to the box directly leaves the scale as it was. If it already had the new value, the
    // check after the event would prove nothing.
    ASSERT_NE(viewport.unitsPerPixelX, perPixelX);

    // The event is built by hand with the canvas as its sender and given to the frame.
    // ProcessEvent runs the handler before it returns, so the results can be checked at once
    // without pumping events.
    wxCommandEvent event(wxEVT_COMMAND_VALUE_UPDATED, ID_ColorPlotView);
    event.SetEventObject(canvas);
    m_Frame->GetEventHandler()->ProcessEvent(event);
    EXPECT_DOUBLE_EQ(viewport.unitsPerPixelX, perPixelX);
    EXPECT_DOUBLE_EQ(viewport.unitsPerPixelY, perPixelY);
    // The mask looks at the colour canvas alone: its repaint must not be left waiting, whatever
    // the other canvases still have pending.
    EXPECT_EQ(m_Frame->GetViews().GetPendingRepaints() & SweepViewHost::kColourCanvas, 0u);
}
