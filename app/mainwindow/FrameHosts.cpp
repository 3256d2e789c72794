/*
 * Passes what the acquisition, the recording, the device panes, the review, the annotations and
 * the views ask on to whichever collaborator can answer. Many methods are a single forwarded call;
 * the others keep an order of steps (preparing a run, storing its parameters), choose between the
 * recording's database and the reviewed file's, or guard against a window that is absent. The
 * sweep ring is shared state, so its size and first slot are read under the sweep processor's
 * lock. Servo moves and cursor times can arrive on the worker thread; cursor times reach the video
 * through a relay that posts to the GUI thread.
 */
#include "app/mainwindow/FrameHosts.h"

#include "app/CountDownDialog.h"
#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/ReviewedParameters.h"
#include "app/mainwindow/VideoPages.h"
#include "core/rzMutex.h"
#include "storage/database/ExperimentDatabase.h"
#include "voltammetry/SweepProcessor.h"
#include "widgets/wx_rzHighTimeControlPanel.h"

#include <wx/toolbar.h>

namespace {

// Shared by WhyNoCompanionDatabase and MakeCompanionDatabase, so the reason given beforehand and
// the error of an attempt read the same.
const char* const kNoRecordingDatabase =
    "the experiment database of the recording could not be made";

} // namespace

// --- Acquisition ---------------------------------------------------------------------------

FrameAcquisitionHost::FrameAcquisitionHost(FSCV_wxFrame& frame, SweepViews& views,
                                           InformationPane& information,
                                           PeripheralsSide& peripherals, ReviewSide& review,
                                           ReviewSideHost& reviewHost)
    : m_Frame(frame),
      m_Views(views),
      m_Information(information),
      m_Peripherals(peripherals),
      m_Review(review),
      m_ReviewHost(reviewHost)
{}

void FrameAcquisitionHost::OnConnectionChanged(bool connected)
{
    // This host is bound before the toolbars and the menu bar are made, so the menu pointer can
    // still be null here. The toolbars come as a plain reference and must exist by the time this
    // runs.
    if (MainMenuBar* menu = m_Frame.GetMainMenuBar())
        menu->EnableFscvMenu(connected);
    m_Frame.GetToolbars().ShowConnected(connected);
}

// The tool and the menu item share one id and are both set to the state passed in, not flipped, so
// a repeated call with the same state leaves them in step.
void FrameAcquisitionHost::OnContinuousChanged(bool running)
{
    if (wxToolBar* toolbar = m_Frame.GetToolbars().GetConnectionToolbar())
        toolbar->ToggleTool(ID_Continuous, running);
    if (MainMenuBar* menu = m_Frame.GetMainMenuBar())
        menu->Check(ID_Continuous, running);
}

void FrameAcquisitionHost::RepaintLiveViews()
{
    m_Views.RepaintViews();
}

bool FrameAcquisitionHost::ShowsReviewedFile() const
{
    return m_Review.IsReviewingFile();
}

int FrameAcquisitionHost::GetCurrentSweep() const
{
    return m_Views.GetCurrentIndex();
}

void FrameAcquisitionHost::ShowPlaybackSlot(int slot)
{
    m_Information.ShowPlaybackSweep(slot);
}

void FrameAcquisitionHost::ShowStimMarkers(bool shown, double startSeconds, double endSeconds)
{
    m_Views.ShowStimMarkers(shown, startSeconds, endSeconds);
}

// Runs before the first sweep of a run: lays the display out for the new potential range, shows
// the ring's size in the spin, then leaves the reviewed file. The range arrives unfolded, the way
// back of the ramp laid out beyond its peak.
void FrameAcquisitionHost::OnAcquisitionPrepared(double low, double unfoldedHigh,
                                                 double lastSlotSeconds)
{
    // Copied out under the lock so that the spin control is updated after the lock is released.
    int slots = 0;
    {
        // One lock covers the time ranges, the layout and the reading of the size, so no sweep can
        // be processed between them and the size belongs to the display just laid out.
        rzMutexLocker lock(m_Views.GetProcessor().GetLock());
        m_Views.SetTimeRanges(lastSlotSeconds);
        // The midpoint of the unfolded range is the peak potential: with low -0.4 and unfoldedHigh
        // 3.0 it is (-0.4 + 3.0) / 2 = 1.3.
        m_ReviewHost.LayoutReviewDisplay(low, (low + unfoldedHigh) / 2.0, -1.0);
        slots = m_Views.GetProcessor().GetRing().GetSize();
    }
    // "Sweeps:" shows the live ring as it is; the run sizes it, not the spin.
    if (wxSpinCtrl* spin = m_Frame.GetToolbars().GetSweepsSpin()) {
        spin->SetValue(slots);
        spin->Disable();
    }
    // The run's sweeps take the place of a reviewed file's: the file is let go (with
    // its annotations) and the views go back to the ranges of live work. Fitting
    // them to the first sweeps would fit noise once the background is subtracted.
    m_Review.LetGoOfReviewedFile();
    m_Views.RestoreLiveRanges();
}

// Annotation times are counted from the sweep in slot 0, so the origin has to move whenever the
// ring starts again. FrameAnnotationsHost::GetStartTime reads the same slot from the ring.
void FrameAcquisitionHost::OnRingRestarted(const rzHighTime& slot0Time)
{
    m_ReviewHost.SetAnnotationTimeOrigin(slot0Time);
}

bool FrameAcquisitionHost::PromptSaveUnsavedData()
{
    m_Review.PromptSaveUnsavedData();
    return true;
}

void FrameAcquisitionHost::OnDataSavedChanged(bool saved)
{
    m_Review.SetDataSaved(saved);
}

bool FrameAcquisitionHost::IsPumpWithSweeps() const
{
    return m_Peripherals.GetPumpSide().IsPumpWithSweeps();
}

// Continuous acquisition started.
void FrameAcquisitionHost::StartPump()
{
    m_Peripherals.GetPumpSide().PumpWithContinuous();
}

// A recording stopped, the instrument went or the ring wrapped.
void FrameAcquisitionHost::StopPump()
{
    m_Peripherals.GetPumpSide().StopPumpWithSweeps();
}

// The pump side decides whether a wait is needed and calls back with its seconds. The dialog
// pointer is captured by value, and without a dialog the answer is to proceed, so a missing window
// does not hold up the sweeps.
bool FrameAcquisitionHost::PumpBeforeSweeps()
{
    CountDownDialog* countDown = m_Frame.GetCountDownDialog();
    return m_Peripherals.GetPumpSide().PumpBeforeSweeps([countDown](int seconds) {
        return countDown != nullptr ? countDown->Run(seconds)
                                    : int(CountDownDialog::RESULT_PROCEED);
    });
}

// The injection band is asked for at each call, not kept from the start of the run, so a band
// changed during a run counts from the next call on. Being on the worker thread, this must not
// touch any window.
void FrameAcquisitionHost::MoveServoForSweep(double runSeconds)
{
    m_Peripherals.GetServoSide().MoveServoForSweep(runSeconds, m_Information.GetInjectStart(),
                                                   m_Information.GetInjectEnd());
}

// --- Recording -----------------------------------------------------------------------------

FrameRecordingHost::FrameRecordingHost(FSCV_wxFrame& frame, AcquisitionSide& acquisition,
                                       ExperimentReviewHost& panes, PeripheralsSide& peripherals,
                                       VideoPages& video)
    : m_Frame(frame),
      m_Acquisition(acquisition),
      m_Panes(panes),
      m_Peripherals(peripherals),
      m_Video(video)
{}

void FrameRecordingHost::ShowRecordingTitle(const wxString& title)
{
    m_Frame.SetTitle(title);
}

// Gathers the run's values from the panes, corrects those that do not come from the panes, and
// only then saves them, so the corrections have to stay between FillValues and SavePaneValues. The
// information record is only filled in here; storing it is left to the caller.
void FrameRecordingHost::WriteRunParameters(ExperimentDatabase& database,
                                            ExperimentInformationRecord& information)
{
    m_Acquisition.WriteSweepStimSweepParameters(database);
    ExperimentParameterValues values;
    m_Panes.FillValues(values);
    // The band shown belongs to a run before this recording: the recording keeps the
    // windows of its own runs only.
    values.stimUsed.reset();
    values.stimStart.reset();
    values.stimEnd.reset();
    const PumpSide& pump = m_Peripherals.GetPumpSide();
    // Set after FillValues so that the pump side's present state is what gets stored, whatever the
    // panes put in these fields.
    values.pumpUsed = pump.IsPumpWithSweeps();
    values.pumpVolume = pump.GetPumpVolume();
    values.pumpRate = pump.GetPumpRate();
    ExperimentParameters::SavePaneValues(database, values);
    // The record takes its texts from the same values just saved, so the two agree.
    information.SetExperimentId(values.experimentName);
    information.SetAnimalId(values.subjectId);
    information.SetResearcher(values.userName);
    information.SetComments(values.comments);
}

// Video is recorded beside a recording when "Capture Video" is chosen.
bool FrameRecordingHost::IsVideoChosen() const
{
    return m_Video.IsCaptureVideoChosen();
}

bool FrameRecordingHost::StartVideo(const wxString& path)
{
    return m_Video.StartRecording(path);
}

void FrameRecordingHost::StopVideo()
{
    m_Video.StopRecording();
}

// --- Peripherals ---------------------------------------------------------------------------

FramePeripheralsHost::FramePeripheralsHost(AcquisitionSide& acquisition, SweepViews& views)
    : m_Acquisition(acquisition),
      m_Views(views)
{}

bool FramePeripheralsHost::IsContinuous() const
{
    return m_Acquisition.IsContinuous();
}

// The connection is tested first, so nothing is sent without one. False means either no connection
// or a send that failed; the caller cannot tell which.
bool FramePeripheralsHost::SendInstrumentDoStim(uint8_t sweeps1, uint8_t stimSweeps,
                                                uint8_t sweeps2)
{
    return m_Acquisition.IsConnected()
        && m_Acquisition.GetInstrument().SendDoStim(sweeps1, stimSweeps, sweeps2);
}

// Writes only to the recording's database and does not fall back on a reviewed experiment's,
// unlike GetAnnotationDatabase. False means that the database is closed or that the annotation
// could not be added.
bool FramePeripheralsHost::StoreAnnotation(const wxString& text, const rzHighTime& time)
{
    ExperimentDatabase& database = m_Acquisition.GetRecording().GetDatabase();
    return database.IsOpen() && database.AddAnnotation(text, time);
}

// The flag is set before the repaint is requested, so the views are drawn with the new state.
void FramePeripheralsHost::ShowInjectionMarkers(bool show)
{
    m_Views.GetInjectMarkers().SetShown(show);
    m_Views.RequestRepaint(SweepViewHost::kAllViews);
}

// --- Review --------------------------------------------------------------------------------

FrameReviewHost::FrameReviewHost(wxFrame& frame, SweepViews& views, InformationPane& information,
                                 ExperimentInfoPane& experimentInfo, ColourPrintPanes& colourPrint,
                                 AnnotationsSide& annotations, AcquisitionSide& acquisition,
                                 VideoPages& video, PeripheralsSide& peripherals)
    : ExperimentReviewHost(views, information, experimentInfo, colourPrint, annotations),
      m_Frame(frame),
      m_Acquisition(acquisition),
      m_Video(video),
      m_Peripherals(peripherals)
{}

bool FrameReviewHost::IsRecording() const
{
    return m_Acquisition.IsRecording();
}

bool FrameReviewHost::IsInstrumentConnected() const
{
    return m_Acquisition.IsConnected();
}

bool FrameReviewHost::IsRunActive() const
{
    return m_Acquisition.IsRunActive();
}

void FrameReviewHost::DisconnectInstrument()
{
    m_Acquisition.DisconnectDevice();
}

// ToggleContinuous flips the state, so the test before it is essential: called while nothing runs,
// it would start continuous acquisition instead of stopping it. The recording is told to stop in
// either case.
void FrameReviewHost::StopAcquisition()
{
    if (m_Acquisition.IsContinuous())
        m_Acquisition.ToggleContinuous();
    m_Acquisition.StopRecording();
}

void FrameReviewHost::ReleaseLiveRing()
{
    m_Acquisition.GetIntake().EndRun();
}

// The name leaves as UTF-8 and OpenVideoFile decodes it as UTF-8, so a path with accented letters
// survives the round trip. Change both together.
std::string FrameReviewHost::GetVideoFileName() const
{
    return std::string(m_Video.GetPlaybackFileName().utf8_str());
}

// Without a playback panel this answers false and does not try to open the file.
bool FrameReviewHost::OpenVideoFile(const std::string& path)
{
    return m_Video.GetPlaybackPanel() && m_Video.OpenPlayback(wxString::FromUTF8(path));
}

// The weak reference is null until SetSweepsSpin is called and again once the spin is destroyed;
// the call then does nothing.
void FrameReviewHost::ShowRingSize(int slots, bool enabled)
{
    if (m_SweepsSpin) {
        m_SweepsSpin->SetValue(slots);
        m_SweepsSpin->Enable(enabled);
    }
}

// The base class goes first, so the spin ends up disabled even if closing the experiment passes
// through ShowRingSize.
void FrameReviewHost::OnExperimentClosed()
{
    ExperimentReviewHost::OnExperimentClosed();
    if (m_SweepsSpin)
        m_SweepsSpin->Disable();
}

// wxFrame::SetStatusText asserts when the frame has no status bar, hence the test.
void FrameReviewHost::ShowFileSweepCount(int sweeps)
{
    if (m_Frame.GetStatusBar() != nullptr)
        m_Frame.SetStatusText(wxString::Format("# Sweeps: %d", sweeps));
}

// The base applies the state before the filter values are shown, so that what is shown follows
// what was applied. With itemsRead at 14 they are left alone; from 15 on they are refreshed.
void FrameReviewHost::ApplyViewState(const SessionState& state, int itemsRead)
{
    ExperimentReviewHost::ApplyViewState(state, itemsRead);
    if (itemsRead >= 15)
        m_Acquisition.ShowFilterValues();
}

// Counterpart of FillAcquisitionValues: a value added to one of the two needs its place in the
// other, or it will not survive being filled in and applied again.
void FrameReviewHost::ApplyAcquisitionValues(const ExperimentParameterValues& values)
{
    ReviewedParameters::ApplyToAcquisition(values, m_Acquisition);
    ReviewedParameters::ApplyToPump(values, m_Peripherals.GetPumpSide());
}

void FrameReviewHost::FillAcquisitionValues(ExperimentParameterValues& values) const
{
    ReviewedParameters::FillFromAcquisition(values, m_Acquisition);
    ReviewedParameters::FillFromPump(values, m_Peripherals.GetPumpSide());
}

bool FrameReviewHost::FillInstrumentValues(ExperimentParameterValues& values) const
{
    ReviewedParameters::FillFromInstrument(values, m_Acquisition.GetInstrument());
    return true;
}

// --- Annotations ---------------------------------------------------------------------------

FrameAnnotationsHost::FrameAnnotationsHost(SweepViews& views, AcquisitionSide& acquisition,
                                           ReviewSide& review)
    : m_Views(views),
      m_Acquisition(acquisition),
      m_Review(review)
{}

// A recording's database while one runs, otherwise the reviewed experiment's.
ExperimentDatabase* FrameAnnotationsHost::GetAnnotationDatabase()
{
    // A reviewed file's annotations are its own, never those of the last recording, whose
    // database may stay open after it stopped.
    if (m_Review.IsReviewingFile())
        return m_Review.GetExperimentDatabase().IsOpen() ? &m_Review.GetExperimentDatabase()
                                                         : nullptr;
    // With no file under review, the test is whether the database is open, not whether a recording
    // runs, so the last recording's database still takes annotations while it stays open.
    if (m_Acquisition.GetRecording().GetDatabase().IsOpen())
        return &m_Acquisition.GetRecording().GetDatabase();
    return nullptr;
}

// A reviewed file without its database gets one at its first annotation. A recording
// whose database could not be made gets none (the disk is likely full).
wxString FrameAnnotationsHost::WhyNoCompanionDatabase() const
{
    // The same test as in MakeCompanionDatabase; keep the two alike, or a reason could be given
    // for an attempt that would succeed.
    if (m_Acquisition.IsRecording())
        return kNoRecordingDatabase;
    return m_Review.WhyNoCompanionDatabase();
}

// Null means no database was made. During a recording the reason is written through error
// unchecked, so the caller must pass a valid string.
ExperimentDatabase* FrameAnnotationsHost::MakeCompanionDatabase(wxString* error)
{
    if (m_Acquisition.IsRecording()) {
        *error = kNoRecordingDatabase;
        return nullptr;
    }
    return m_Review.MakeCompanionDatabase(error);
}

// The time is copied into the return value before the lock is released, so the caller holds
// nothing that belongs to the ring. An empty ring gives a default-constructed time.
rzHighTime FrameAnnotationsHost::GetStartTime() const
{
    SweepProcessor& processor = m_Views.GetProcessor();
    rzMutexLocker lock(processor.GetLock());
    const SweepRing& ring = processor.GetRing();
    return ring.GetSize() > 0 ? ring.Slot(0).time : rzHighTime();
}

// The review is told of the new start directly, so it follows even when there is no time control
// panel.
void FrameAnnotationsHost::ShowSweepsFrom(const rzHighTime& start)
{
    if (wx_rzHighTimeControlPanel* panel = m_Views.GetTimeControlPanel())
        panel->SetCurrentTime(start);
    m_Review.OnTimeDisplayScroll(start);
}

// --- Views ---------------------------------------------------------------------------------

FrameViewsListener::FrameViewsListener(wxEvtHandler& window, AcquisitionSide& acquisition,
                                       VideoPages& video, InformationPane& information,
                                       ReviewSide& review, ColourPrintPanes& colourPrint)
    : m_Acquisition(acquisition),
      m_Video(video),
      m_Information(information),
      m_Review(review),
      m_ColourPrint(colourPrint),
      // With no instrument connected the video playback shows the sweep at the time
      // line. Told once per live sweep: the relay keeps one seek pending at the most.
      m_CursorTimeRelay(
          [&window](std::function<void()> call) { window.CallAfter(std::move(call)); },
          [this](const rzHighTime& time) {
              // Tested again on delivery, because the instrument may have been connected between
              // the post and this call.
              if (!m_Acquisition.IsConnected())
                  m_Video.SeekPlayback(time);
          })
{}

void FrameViewsListener::OnCursorSweepTime(const rzHighTime& time)
{
    // Live sweeps come only while connected, when the seek does nothing: they are not
    // posted, so streaming does not wake the GUI thread for them.
    if (!m_Acquisition.GetInstrument().IsConnectionOpen())
        m_CursorTimeRelay.Post(time);
}

void FrameViewsListener::OnRingResized(int slots)
{
    m_Information.SetSweepCount(slots);
}

bool FrameViewsListener::ReloadRing()
{
    return m_Review.LoadSweepsFromFile(true);
}

// The gradient is not handed on; the colour pane is only told to show its gradient again.
void FrameViewsListener::OnGradientReplaced(const kglGradientColor& /*gradient*/)
{
    m_ColourPrint.ShowGradient();
}
