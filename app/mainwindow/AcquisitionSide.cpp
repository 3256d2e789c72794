/*
 * Runs the instrument side of the main window: it builds the settings panes, opens and ends the
 * connection, starts and stops sweep runs and recordings, watches whether data still arrives, and
 * steps through the ring for playback. Commands come in through the dispatcher, while sweeps go
 * from the instrument to the intake, which calls back here as its host; callbacks from the worker
 * that need windows are posted to the GUI thread. The connected, continuous and counted-run state
 * together decide whether a run is active. A run needs an open connection, and taking the
 * connection down first finishes a recording.
 */
#include "app/mainwindow/AcquisitionSide.h"

#include "app/LogFile.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/PaneLayout.h"
#include "core/rzMutex.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "platform/HeapPages.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/SweepStimSweepInstrumentSteps.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/awxLed.h"
#include "widgets/wxFileTextCtrl.h"
#include "widgets/wxFloatSpinCtrl.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>

namespace {

// Ranges of the two filter spin controls. A processor value outside them is clamped for display: a
// median width of 200 shows as 100, and the code here does not write the 100 back.
constexpr int kAverageMin = 1;
constexpr int kAverageMax = 32;
constexpr int kMedianMin = 3;
constexpr int kMedianMax = 100;
// Stimulus trigger that SendNoStim puts in place of the current one.
constexpr uint8_t kNoStimulus = 255;

} // namespace

AcquisitionSide::AcquisitionSide(wxFrame* frame, SweepProcessor& processor)
    : m_Frame(frame),
      m_Processor(processor),
      m_Intake(m_Instrument, processor),
      m_Recording(m_Instrument, processor, m_Intake, m_GapQueue),
      m_StatusTimer(this, ID_StatusTimer),
      m_PlaybackTimer(this, ID_PlaybackTimer)
{
    // The intake gets its host before it is added as a listener below, so the first sweep
    // delivered already finds one.
    m_Intake.SetHost(this);
    // Each wrap of a continuous run reaches StopPump, which asks the host whether the
    // pump runs with the sweeps at that moment.
    m_Intake.SetPumpWithSweeps(true);
    // "ALL" also brings the streams' own events; the intake acts on data only.
    m_Instrument.AddListener(&m_Intake, "ALL");
    m_Recording.SetParent(frame);
    m_Recording.SetHost(this);
    m_Connection.AddListener(&m_LinkEvents);
    // Both timers name this object as their owner, so both arrive in OnTimer, which tells them
    // apart by id.
    Bind(wxEVT_TIMER, &AcquisitionSide::OnTimer, this);
    // The status timer runs while an instrument is connected: without one it has
    // nothing to show or repaint (ConnectDevice starts it, DisconnectDevice stops it).
}

AcquisitionSide::~AcquisitionSide()
{
    // Harmless after an earlier ShutDown: delivery is already stopped, the connected flag is down
    // so no Condition is sent, and the remaining steps set null again.
    ShutDown();
    // A dialog handed in through SetConnectionDialog belongs to the caller and is left alone.
    if (m_ConnectionDialog && m_OwnsConnectionDialog)
        m_ConnectionDialog->Destroy();
}

void AcquisitionSide::ShutDown()
{
    // Both files complete, no sweep reaching the intake and no host call, first.
    StopSweepDelivery();
    // The panels were given a pointer to m_Instrument when they were created. It is taken back
    // here because their windows may live longer than this object.
    if (m_SweepStimSweepPanel)
        m_SweepStimSweepPanel->SetInstrument(nullptr);
    if (m_ControlPanel)
        m_ControlPanel->SetDevice(nullptr);
    // Has to come before the connection is taken from the instrument below, since the command
    // still needs the open link.
    ReturnToCondition();
    m_Connection.RemoveListener(&m_LinkEvents);
    m_LinkWatch.Stop();
    m_Radio.SetConnection(nullptr);
    // The radio and the instrument both let go of the connection before it is deleted, so neither
    // is left with a dangling pointer.
    m_Instrument.SetConnection(nullptr);
    if (m_Connection.GetConnection() != nullptr)
        m_Connection.DeleteConnection();
    m_InstrumentConnected = false;
    m_Continuous = false;
}

void AcquisitionSide::WriteRunParameters(ExperimentDatabase& database,
                                         ExperimentInformationRecord& /*information*/)
{
    WriteSweepStimSweepParameters(database);
}

void AcquisitionSide::WriteSweepStimSweepParameters(ExperimentDatabase& database) const
{
    // Without the pane there are no counts to store, and the database gets none of these keys.
    if (!m_SweepStimSweepPanel)
        return;
    const SweepStimSweepCounts counts = m_SweepStimSweepPanel->GetCounts();
    database.SetUint32(SweepStimSweepControlPanel::kSweep1Key, uint32_t(counts.sweep1));
    database.SetUint32(SweepStimSweepControlPanel::kStimKey, uint32_t(counts.stim));
    database.SetUint32(SweepStimSweepControlPanel::kSweep2Key, uint32_t(counts.sweep2));
    // The delay is read from its field, so the key is written only when the stimulus panel has
    // that field.
    if (wxFloatSpinCtrl* delay = m_SweepStimSweepPanel->GetStimPanel().m_StartDelayField)
        database.SetDouble("FSCV::StimDelay", delay->GetValue());
}

void AcquisitionSide::ShowMessage(const wxString& text)
{
    ShowUserMessage(text, "Message", wxOK | wxCENTRE);
}

void AcquisitionSide::SetTitle(const wxString& title)
{
    if (m_Frame != nullptr)
        m_Frame->SetTitle(title);
}

void AcquisitionSide::SetConnectionLed(awxLed* led)
{
    m_Led = led;
}

// --- Panes ------------------------------------------------------------------------------

void AcquisitionSide::RegisterPanes(PaneLayout& layout)
{
    // The callbacks build their pane when the layout calls them and capture this object, which
    // must still exist then. The members that point to panes stay null until that happens, so code
    // using them checks first.
    layout.RegisterContent("SettingsNoteBook",
                           [this](wxWindow* parent) { return CreateInstrumentPane(parent); });
    layout.RegisterContent("FilterSettings",
                           [this](wxWindow* parent) { return CreateFilterPane(parent); });
    layout.RegisterContent("SweepStimSweep",
                           [this](wxWindow* parent) { return CreateSweepStimSweepPane(parent); });
    layout.RegisterContent("File Settings",
                           [this](wxWindow* parent) { return CreateFileSettingsPane(parent); });
}

wxWindow* AcquisitionSide::CreateInstrumentPane(wxWindow* parent)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* host = new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxHSCROLL, "panel");
    auto* panel = new k6230_ControlPanel(host, "k6230_ControlPanel");
    panel->SetDevice(&m_Instrument);
    // The window shows the connection and runs the modes itself.
    panel->HideModeAndConnectionControls();
    // A recording's file keeps the sweep it was started with.
    if (panel->m_SweepPanel != nullptr)
        panel->m_SweepPanel->SetChangeRefusal(
            [this] { return IsRecording() ? wxString(kSweepChangeRefusal) : wxString(); });
    // ... and the gain its records are converted with.
    panel->SetGainChangeRefusal(
        [this] { return IsRecording() ? wxString(kGainChangeRefusal) : wxString(); });
    // Kept for later: runs take their cycle count and their sweep check from this panel, and
    // connecting or loading settings refreshes it.
    m_ControlPanel = panel;
    sizer->Add(panel, 0, wxEXPAND, 0);
    host->SetSizer(sizer);
    // A scrolled window does not scroll until it has a non-zero rate.
    host->SetScrollRate(20, 20);
    host->EnableScrolling(true, true);
    return host;
}

wxWindow* AcquisitionSide::CreateFilterPane(wxWindow* parent)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    // The start values are brought into range here in the same way as in ShowFilterValues, so the
    // controls never start outside their limits.
    const int average = std::clamp(m_Processor.GetAverageCount(), kAverageMin, kAverageMax);
    const int median = std::clamp(m_Processor.GetMedianWidth(), kMedianMin, kMedianMax);
    auto* averageSpin = new wxSpinCtrl(
        panel, ID_InterSweepAverageSpin, wxString::Format("%d", average), wxDefaultPosition,
        wxDefaultSize, wxSP_ARROW_KEYS, kAverageMin, kAverageMax, average, "wxSpinCtrl");
    auto* medianSpin = new wxSpinCtrl(panel, ID_PerSweepMedianSpin, wxString::Format("%d", median),
                                      wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, kMedianMin,
                                      kMedianMax, median, "wxSpinCtrl");
    grid->Add(new wxStaticText(panel, wxID_ANY, "Inter-Sweep Average"), 0, wxALL, 3);
    grid->Add(averageSpin);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Per Sweep Median"), 0, wxALL, 3);
    grid->Add(medianSpin);
    panel->SetSizer(grid);
    m_InterSweepAverageSpin = averageSpin;
    m_MedianWidthSpin = medianSpin;
    return panel;
}

wxWindow* AcquisitionSide::CreateSweepStimSweepPane(wxWindow* parent)
{
    auto* host = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new SweepStimSweepControlPanel(host);
    panel->SetInstrument(&m_Instrument);
    m_SweepStimSweepPanel = panel;
    // A second, atomic copy of the pointer for OnSweepCounted, which runs on the worker thread.
    // StopSweepDelivery sets it back to null.
    m_SequencerPanel.store(panel);
    auto* run = new wxButton(host, ID_SweepStimSweepRun, "Run", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
    sizer->Add(panel);
    sizer->Add(run);
    host->SetSizer(sizer);
    return host;
}

wxWindow* AcquisitionSide::CreateFileSettingsPane(wxWindow* parent)
{
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    // The suggested file names lie in the folder that is current when the pane is created; a later
    // change of the working folder does not move them.
    const wxString folder = wxFileName::GetCwd();
    auto* dataFile = new wxFileTextCtrl(panel, wxID_ANY, "Save", wxString(),
                                        folder + "/experiement.fscv", "*.fscv", wxFD_SAVE);
    auto* videoFile = new wxFileTextCtrl(panel, wxID_ANY, "Save", wxString(),
                                         folder + "/video.kvfs", "*.kvfs", wxFD_SAVE);
    auto makeCheck = [panel](bool checked) {
        auto* check = new wxCheckBox(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     0, wxDefaultValidator, "check");
        check->SetValue(checked);
        return check;
    };
    auto* appendDate = makeCheck(true);
    auto* appendTime = makeCheck(true);
    auto* recordVideo = makeCheck(false);
    grid->AddGrowableCol(1, 1);
    auto label = [panel](const char* text) { return new wxStaticText(panel, wxID_ANY, text); };
    grid->Add(label("Data File:"));
    grid->Add(dataFile, 1, wxEXPAND | wxALL, 0);
    grid->Add(label("Append Date:"));
    grid->Add(appendDate);
    grid->Add(label("Append Time:"));
    grid->Add(appendTime);
    // Two spacers fill both cells of one row, so the labels that follow stay in the first column.
    grid->AddStretchSpacer(1);
    grid->AddStretchSpacer(1);
    grid->Add(label("Record Video:"));
    grid->Add(recordVideo);
    grid->Add(label("Video File:"));
    grid->Add(videoFile, 1, wxEXPAND | wxALL, 0);
    outer->Add(grid, 0, wxEXPAND, 0);
    outer->AddStretchSpacer(1);
    panel->SetSizer(outer);
    // The default tab order is the order of creation, and the video field was created right after
    // the data field. Without this call it would come second instead of last.
    SetTabOrder({dataFile, appendDate, appendTime, recordVideo, videoFile});
    return panel;
}

// --- Commands and settings ----------------------------------------------------------------

void AcquisitionSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    // Condition for the commands that need an instrument. It reads the flag each time it is
    // called, so connecting or disconnecting later takes effect without registering again.
    auto connected = [this] { return m_InstrumentConnected; };
    dispatcher.Route(ID_Connect, [this](wxCommandEvent&) { Connect(); });
    dispatcher.Route(ID_Disconnect, [this](wxCommandEvent&) { Disconnect(); });
    dispatcher.Route(
        ID_SimpleRun, [this](wxCommandEvent&) { StartSweeps(); }, connected);
    dispatcher.Route(
        ID_SweepStimSweep, [this](wxCommandEvent&) { StartSweepStimSweep(); }, connected);
    // The pane's own button has no condition, unlike the menu command above. Without a connection
    // the click is accepted, and CanRun makes StartSweepStimSweep return with nothing done.
    dispatcher.Route(ID_SweepStimSweepRun, [this](wxCommandEvent&) { StartSweepStimSweep(); });
    dispatcher.Route(
        ID_Continuous, [this](wxCommandEvent&) { ToggleContinuous(); }, connected);
    dispatcher.Route(
        ID_Record, [this](wxCommandEvent&) { Record(); },
        [this] { return m_InstrumentConnected && !IsRecording(); });
    dispatcher.Route(
        ID_StopRecording, [this](wxCommandEvent&) { StopRecording(); },
        [this] { return IsRecording(); });
    // Play and Pause have opposite conditions, so one of them is available at a time. Single steps
    // wait until playback is paused, otherwise the timer and the user would both move the slot.
    dispatcher.Route(
        ID_Play, [this](wxCommandEvent&) { PlaybackPlay(); }, [this] { return !m_Playing; });
    dispatcher.Route(
        ID_Pause, [this](wxCommandEvent&) { PlaybackPause(); }, [this] { return m_Playing; });
    dispatcher.Route(
        ID_Forward, [this](wxCommandEvent&) { PlaybackForward(); }, [this] { return !m_Playing; });
    dispatcher.Route(
        ID_Back, [this](wxCommandEvent&) { PlaybackBack(); }, [this] { return !m_Playing; });
}

void AcquisitionSide::LoadSettings(const FrameSettingsValues& values)
{
    // The values go into the instrument object first and the panel is refreshed afterwards,
    // because the panel takes what it shows from the instrument.
    m_Instrument.SetGainValue(values.gain);
    m_Instrument.SetCycleCount(values.numSweeps);
    // Setup and Cycle go out only when connected; the codes are computed anyway.
    const k6230SweepSettings sweep = m_Instrument.GetSweepSettings();
    // The trigger already set is passed back unchanged; the voltages and the slope are what the
    // saved settings replace.
    m_Instrument.ConfigureSweep(sweep.sweep_trigger, 0, values.lowVoltage, values.highVoltage,
                                values.slope);
    if (m_Instrument.IsConnectionOpen())
        m_Instrument.SendCycle();
    // Settings without a port keep the current name rather than blanking it.
    if (!values.instrumentPort.empty())
        m_InstrumentPort = values.instrumentPort;
    if (m_ControlPanel)
        m_ControlPanel->UpdateFromDevice();
    ShowFilterValues();
}

void AcquisitionSide::ShowFilterValues()
{
    if (m_InterSweepAverageSpin)
        m_InterSweepAverageSpin->SetValue(
            std::clamp(m_Processor.GetAverageCount(), kAverageMin, kAverageMax));
    if (m_MedianWidthSpin)
        m_MedianWidthSpin->SetValue(
            std::clamp(m_Processor.GetMedianWidth(), kMedianMin, kMedianMax));
}

void AcquisitionSide::SaveSettings(FrameSettingsValues& values)
{
    // Reads from the instrument object, the same place LoadSettings writes to, and not from the
    // panel, so saving also works when the pane was never created.
    const k6230SweepSettings sweep = m_Instrument.GetSweepSettings();
    values.gain = m_Instrument.GetGainValue();
    values.numSweeps = m_Instrument.GetCycleCount();
    values.slope = sweep.desired_slope;
    values.lowVoltage = sweep.low_voltage;
    values.highVoltage = sweep.high_voltage;
    values.instrumentPort = m_InstrumentPort;
    values.instrumentConnected = m_InstrumentConnected;
}

void AcquisitionSide::StopSweepDelivery()
{
    // Stopping is final: nothing in this class raises the flag again. It makes a second call do
    // nothing, and WatchLink, OnReconnectAttempt and ConnectDevice test it so that calls already
    // posted do not restart the watch or the timer.
    if (!m_Delivering)
        return;
    m_Delivering = false;
    m_StatusTimer.Stop();
    m_PlaybackTimer.Stop();
    const wxString failure = m_Recording.StopRecording();
    if (!failure.empty())
        LogMessage(failure, rzHighTime::Now()); // no window is left to show it in
    // Waits for a sweep being delivered (under the stream's lock).
    m_Instrument.RemoveListener(&m_Intake);
    // Cleared after the listener is removed, because a sweep still being delivered until then may
    // call the host.
    m_Intake.SetHost(nullptr);
    m_SequencerPanel.store(nullptr);
}

// --- Connection -----------------------------------------------------------------------------

void AcquisitionSide::SetConnectionDialog(IOConnectionSettingsDialog* dialog,
                                          SerialIOConnectionSettingsPanel* page)
{
    // A dialog made here is destroyed before it is replaced, whereas one handed in earlier is just
    // forgotten.
    if (m_ConnectionDialog && m_OwnsConnectionDialog)
        m_ConnectionDialog->Destroy();
    m_ConnectionDialog = dialog;
    m_ConnectionSerialPanel = page;
    m_OwnsConnectionDialog = false;
}

IOConnectionSettingsDialog* AcquisitionSide::GetConnectionDialog()
{
    // Created on first use and kept, so a later Connect shows the same dialog with the choices
    // made before.
    if (!m_ConnectionDialog) {
        m_ConnectionDialog = CreateInstrumentConnectionDialog(m_Frame, &m_ConnectionSerialPanel);
        m_OwnsConnectionDialog = true;
        ShowConnectionDefaults();
    }
    return m_ConnectionDialog.get();
}

void AcquisitionSide::ShowConnectionDefaults()
{
    if (!m_ConnectionSerialPanel)
        return;
    // The port name alone comes from the settings. The baud rate and the framing are fixed
    // starting values for the dialog.
    SerialIOConnectionSettings defaults(m_InstrumentPort.ToStdString(), 460800, 8,
                                        SerialStopBits_One, SerialParity_None,
                                        SerialFlowControl_None, 0);
    m_ConnectionSerialPanel->SetSettings(&defaults);
}

SerialIOConnectionSettingsPanel* AcquisitionSide::GetConnectionSerialPanel()
{
    // Called for its side effect: creating the dialog is what fills m_ConnectionSerialPanel.
    GetConnectionDialog();
    return m_ConnectionSerialPanel;
}

void AcquisitionSide::Connect()
{
    IOConnectionSettingsDialog* dialog = GetConnectionDialog();
    m_ConnectionSerialPanel->RefreshPortList();
    // The refresh falls back to the first listed port; a port typed last time (an rfcomm
    // link the list does not offer, say) is what the user wants to see again.
    if (m_InstrumentPort != kNoPortName)
        m_ConnectionSerialPanel->ShowPort(m_InstrumentPort.ToStdString());
    if (dialog->ShowModal() != IOConnectionSettingsDialog::kOkId)
        return; // an existing connection stays as it is
    IOConnectionSettings* selected = dialog->GetSelectedSettings();
    if (selected == nullptr)
        return;
    // The rest of the method works on its own copy, so it does not depend on the dialog's object
    // while a question is shown and the old connection is taken down.
    const std::unique_ptr<IOConnectionSettings> settings(selected->Clone());
    // Asked after the dialog was confirmed, so cancelling the dialog never ends a recording.
    if (!MayEndRecording())
        return;
    // Remembered before the attempt, so a port that fails to open is still the one offered next
    // time.
    m_InstrumentPort = settings->GetDescription();
    DisconnectDevice();
    ConnectDevice(*settings);
}

void AcquisitionSide::Disconnect()
{
    if (MayEndRecording())
        DisconnectDevice();
}

// True means that no recording is left: either there was none, or the user agreed and it has been
// stopped here. An answer other than Yes, such as closing the box, keeps both the recording and
// the connection.
bool AcquisitionSide::MayEndRecording()
{
    if (!IsRecording())
        return true;
    const int answer = ShowUserMessage(kDisconnectWhileRecordingQuestion, "Message",
                                       wxYES_NO | wxICON_QUESTION, m_Frame);
    if (answer != wxYES)
        return false;
    StopRecording();
    return true;
}

bool AcquisitionSide::ConnectDevice(const IOConnectionSettings& settings)
{
    // Sweeps count from the first run on this connection.
    m_Intake.EndRun();
    // A reviewed file stays on screen as it is, not played on under a live connection.
    PlaybackPause();
    // The error text is read for the message before DisconnectDevice deletes the connection it
    // comes from.
    if (!m_Connection.Open(&settings) || !m_Connection.IsOpen()) {
        ShowMessage(wxString::Format("Serial I/O Error: %s", m_Connection.GetErrorText()));
        DisconnectDevice();
        return false;
    }
    m_Connection.DisableReconnectOnClose();
    m_Radio.SetConnection(&m_Connection);
    // Sent also when no radio sits on the link; a failed write ends the sequence.
    m_Radio.SendSetupSequence();
    m_Instrument.SetConnection(&m_Connection);
    // An open port does not prove that an instrument is behind it. The ping has to succeed as
    // well, and the port has to be open still after it, before the connection counts.
    const bool answered =
        m_Instrument.GetConnection() != nullptr && m_Instrument.SendCommand(k6230::CmdPing);
    if (answered && m_Connection.IsOpen()) {
        if (m_ControlPanel)
            m_ControlPanel->UpdateFromDevice();
        if (m_Led) {
            m_Led->SetColour(awxLed::COLOUR_GREEN);
            m_Led->SetState(awxLed::STATE_ON);
        }
        // Raised before the status timer starts, because OnStatusTimer and WatchLink return early
        // while it is down.
        m_InstrumentConnected = true;
        StartWatching();
        if (m_Delivering)
            m_StatusTimer.Start(kStatusPeriodMs);
        m_Host->OnConnectionChanged(true);
        return true;
    }
    ShowMessage("Unable to communication with selected device.");
    // Undoes a connection that got only halfway. If the connected flag has not been raised, no
    // Condition is sent and the host gets no OnConnectionChanged(false).
    DisconnectDevice();
    return false;
}

// Serves both as the normal disconnect and as the clean-up after a failed connect, so it must work
// from a partly built state: each step checks what exists. The recording ends first and the
// instrument is stopped while the link is open; the connection is deleted after that, and the
// display and the host follow.
void AcquisitionSide::DisconnectDevice()
{
    // A recording must stay stoppable: it is finished, complete, first.
    if (IsRecording())
        StopRecording();
    if (m_Continuous) {
        m_Continuous = false;
        m_Intake.SetContinuous(false);
        m_Host->OnContinuousChanged(false);
    }
    ReturnToCondition();
    m_Radio.SetConnection(nullptr);
    m_Instrument.SetConnection(nullptr);
    if (m_Connection.GetConnection() != nullptr)
        m_Connection.DeleteConnection();
    // Refreshed after the connection is gone, so the panel shows an instrument without one.
    if (m_ControlPanel)
        m_ControlPanel->UpdateFromDevice();
    if (m_Led)
        m_Led->SetState(awxLed::STATE_OFF);
    if (m_Host->IsPumpWithSweeps())
        m_Host->StopPump();
    // Kept because the flag drops here while the host is told at the very end, and only if there
    // was a connection to lose.
    const bool wasConnected = m_InstrumentConnected;
    m_InstrumentConnected = false;
    // The loss is queried before the watch is stopped below, so the status bar can still say that
    // the instrument had gone missing.
    if (m_LinkWatch.IsLost() && !m_Host->ShowsReviewedFile() && m_Frame != nullptr
        && m_Frame->GetStatusBar() != nullptr)
        m_Frame->SetStatusText(m_LinkWatch.DisconnectedStatusText(m_InstrumentPort));
    m_LinkWatch.Stop();
    CloseLostNotice();
    // Zero sweeps means no counted run, so IsRunActive cannot report a run from the old connection
    // after a quick reconnect.
    NoteCountedRun(0);
    m_StatusTimer.Stop();
    m_Intake.EndRun();
    LogDroppedSweeps();
    // Gaps still waiting for their posted call are handled now rather than left in the queue.
    m_Recording.WritePendingGaps();
    ShowRunTitle();
    if (wasConnected)
        m_Host->OnConnectionChanged(false);
}

void AcquisitionSide::ReturnToCondition()
{
    // An instrument left sweeping would go on with nothing listening. One that never
    // answered was never started (and would only make the disconnect wait).
    if (m_InstrumentConnected && m_Instrument.IsConnectionOpen())
        m_Instrument.SendCondition();
}

// --- Runs ---------------------------------------------------------------------------------------

bool AcquisitionSide::CanRun()
{
    return m_Instrument.IsConnectionOpen();
}

// With no instrument pane there are no sweep fields that could be wrong, and the run is allowed
// with the sweep the instrument object holds.
bool AcquisitionSide::SweepMayRun()
{
    k6230_SweepControlPanel* sweep = m_ControlPanel ? m_ControlPanel->m_SweepPanel : nullptr;
    return sweep == nullptr || sweep->AcceptsFieldSweep();
}

bool AcquisitionSide::PrepareRun(LiveSweepIntake::RunLength length)
{
    PlaybackPause();
    // Logged before the preparation, so sweeps dropped since the last run are reported ahead of
    // the new one.
    LogDroppedSweeps();
    // The intake receives the sending of Cycle as a callback and runs it within its own
    // preparation. With the pane the count comes from its field, otherwise the instrument's stored
    // count is sent. A false result ends in the message with the intake's own error.
    const bool prepared = m_Intake.PrepareAcquisition(
        [this] {
            return m_ControlPanel ? m_ControlPanel->ApplyCycles() : m_Instrument.SendCycle();
        },
        0, length);
    if (!prepared)
        ShowMessage(wxString(m_Intake.GetLastError()));
    return prepared;
}

// Starts a run of as many sweeps as the ring has slots, without a stimulus. The order of sending
// matters: Cycle goes out during the preparation, then the stimulus is switched off, and Begin
// comes last because it sets the instrument sweeping.
void AcquisitionSide::StartSweeps()
{
    // The tests run from left to right and stop at the first refusal, so the user is not asked to
    // save data for a run that could not start anyway.
    if (!CanRun() || !SweepMayRun() || !m_Host->PromptSaveUnsavedData())
        return;
    if (!m_Host->PumpBeforeSweeps())
        return;
    m_Host->ShowStimMarkers(false, 0.0, 0.0);
    SetDataSaved(false);
    SetTitle("FSCV - Unsaved Data");
    // Clears the previous counted run, so a failure further down does not leave IsRunActive
    // answering for it.
    NoteCountedRun(0);
    if (!PrepareRun(LiveSweepIntake::RunLength::OneRing))
        return;
    // A counted run has no stimulus.
    SendNoStim();
    if (!m_Instrument.SendBegin()) {
        ShowMessage("Could not begin sweeping");
        return;
    }
    NoteCountedRun(RingSize());
}

// Records how many sweeps a counted run should bring and the latest time it can still be running;
// 0 clears it. With 100 sweeps and a period of 0.1 s the end lies 101 * 0.1 = 10.1 s from now,
// plus kCountedRunGraceSeconds.
void AcquisitionSide::NoteCountedRun(int32_t sweeps)
{
    m_CountedRunSweeps = sweeps;
    double period = 0.0;
    {
        // The processor's lock covers just the reading of the period; the time is computed after
        // it is released.
        rzMutexLocker lock(m_Processor.GetLock());
        period = m_Processor.GetSweepPeriod();
    }
    // The run's last sweep, one sweep's time of slack, then the grace.
    m_CountedRunEnd = rzHighTime::AddSeconds(rzHighTime::Now(),
                                             double(sweeps + 1) * period + kCountedRunGraceSeconds);
}

// A continuous run lasts until its flag drops. A counted one ends when its sweeps have arrived or
// its time is up, whichever is first; without the time limit, a single lost sweep would leave the
// run active for good.
bool AcquisitionSide::IsRunActive() const
{
    if (!m_InstrumentConnected)
        return false;
    if (m_Continuous)
        return true;
    // Sweep-stim-sweep runs are counted runs too.
    return m_CountedRunSweeps > 0 && m_Intake.GetSweepCount() < m_CountedRunSweeps
        && rzHighTime::Now() < m_CountedRunEnd;
}

void AcquisitionSide::StartSweepStimSweep()
{
    if (!CanRun() || !m_SweepStimSweepPanel || !SweepMayRun() || !m_Host->PromptSaveUnsavedData())
        return;
    PlaybackPause();
    // Cycle, Setup and Stim go out first; the intake then prepares the run with
    // the sweep the instrument now holds, and the markers stand on its slots.
    double stimStart = 0.0;
    double stimEnd = 0.0;
    // The callback carries the stimulus times out of the start sequence into the two locals, which
    // the markers and the recording use afterwards.
    SweepStimSweepInstrumentSteps steps(m_Instrument, m_ControlPanel.get(),
                                        m_SweepStimSweepPanel->GetStimPanel(), &m_Intake,
                                        [&stimStart, &stimEnd](double start, double end) {
                                            stimStart = start;
                                            stimEnd = end;
                                        });
    // Cleared before the start, so a refused run counts as none; the real total is set once the
    // sequence reports Started.
    NoteCountedRun(0);
    const SweepStimSweepStart result = m_SweepStimSweepPanel->StartRun(steps);
    if (result == SweepStimSweepStart::Started)
        NoteCountedRun(m_SweepStimSweepPanel->GetSequencer().GetRunCounts().TotalSweeps());
    if (result != SweepStimSweepStart::Started) {
        // A failed ring preparation has a specific text from the steps, which is preferred when it
        // is not empty. The other results use the sequencer's standard text.
        ShowMessage(result == SweepStimSweepStart::RingFailed && !steps.GetLastError().empty()
                        ? wxString(steps.GetLastError())
                        : wxString(SweepStimSweepSequencer::StartFailureText(result)));
        return;
    }
    // Reached only after a successful start, so a refused run leaves the markers, the title and
    // the saved state as they were.
    m_Host->ShowStimMarkers(true, stimStart, stimEnd);
    if (IsRecording())
        m_Recording.NoteStimulation(stimStart, stimEnd);
    if (m_Frame != nullptr && m_Frame->GetStatusBar() != nullptr)
        m_Frame->SetStatusText(wxString::Format("# Sweeps: %d", 0));
    SetDataSaved(false);
    SetTitle("FSCV - Unsaved Data");
}

// Changes the trigger alone in a copy of the current settings and sends the whole set, so the
// other stimulus values are kept.
bool AcquisitionSide::SendNoStim()
{
    k6230StimSettings stim = m_Instrument.GetStimSettings();
    stim.trigger = kNoStimulus;
    m_Instrument.SetStimSettings(stim);
    return m_Instrument.SendStim();
}

void AcquisitionSide::ToggleContinuous()
{
    if (m_Continuous)
        StopContinuous();
    else
        StartContinuous(RunStimulus::PanelStim);
    // The menu and the tool toggle their own mark when clicked; a start refused or
    // cancelled must not leave it set.
    m_Host->OnContinuousChanged(m_Continuous);
}

// Starts sweeping until stopped, together with a recording. The panel's stimulus goes out before
// the preparation. For RunStimulus::None the trigger is replaced after it, so a failed preparation
// leaves the stimulus settings untouched. The command that starts the sweeps comes last; when it
// fails, UndoContinuousStart takes the earlier steps back.
void AcquisitionSide::StartContinuous(RunStimulus stimulus)
{
    if (!CanRun() || !SweepMayRun() || !m_Host->PromptSaveUnsavedData())
        return;
    NoteCountedRun(0);
    m_Continuous = true;
    // Remembered for ResumeContinuous, which has to send the same kind of stimulus again.
    m_ContinuousStimulus = stimulus;
    m_Host->OnContinuousChanged(true);
    m_Host->ShowStimMarkers(false, 0.0, 0.0);
    if (stimulus == RunStimulus::PanelStim)
        SendRunStimulus(stimulus);
    if (!PrepareRun(LiveSweepIntake::RunLength::UntilStopped)) {
        m_Continuous = false;
        m_Host->OnContinuousChanged(false);
        return;
    }
    // A plain recording never arms a stimulus the user did not ask for.
    if (stimulus == RunStimulus::None)
        SendRunStimulus(stimulus);
    // The intake's mode and the recording are set up before the instrument is told to sweep, so
    // the first sweeps already belong to the run and can reach the file.
    m_Intake.SetContinuous(true);
    // The result is not tested: if no file was started the run goes on without one, and
    // SetDataSaved below then marks the data as unsaved.
    m_Recording.StartRecording();
    if (!m_Instrument.SendContinuous()) {
        ShowMessage(UndoContinuousStart());
        return;
    }
    // The pump waits until the instrument has taken the command, so a failed start does not leave
    // it running.
    if (m_Host->IsPumpWithSweeps())
        m_Host->StartPump();
    // Unsaved unless the sweeps go to a file.
    SetDataSaved(IsRecording());
    ShowAcquisitionState();
}

// Takes back what StartContinuous had set up and returns the text for the user. It leaves showing
// the message to the caller, so the title and the lamp are right before the box opens.
wxString AcquisitionSide::UndoContinuousStart()
{
    // It may have taken the command all the same (an answer lost): it stops sweeping.
    m_Instrument.SendCondition();
    m_Intake.SetContinuous(false);
    m_Continuous = false;
    m_Host->OnContinuousChanged(false);
    wxString message = "Could not set continuous mode: the instrument did not take it.";
    if (IsRecording()) {
        const wxString path = m_Recording.GetPath();
        // Noting this title as the one shown lets ShowRunTitle recognise it and replace it once
        // the recording is gone.
        m_RunTitleShown = wxString::Format("FSCV - %s", path); // the recording named it
        // The path was read beforehand because the recording ends here. The number returned picks
        // the wording: 0 means that the file was removed, otherwise it was kept with that many
        // sweeps.
        const uint32_t kept = m_Recording.AbandonRecording();
        message += kept == 0 ? wxString::Format(" No recording was made (%s was removed).", path)
                             : wxString::Format(" The recording %s was stopped with %u sweeps.",
                                                path, kept);
    }
    ShowAcquisitionState();
    return message;
}

// Without the sweep-stim-sweep pane there is no panel stimulus to send, and the result is false.
bool AcquisitionSide::SendRunStimulus(RunStimulus stimulus)
{
    if (stimulus == RunStimulus::None)
        return SendNoStim();
    return m_SweepStimSweepPanel && m_SweepStimSweepPanel->ApplyStim();
}

// Runs as a posted call after OnCountedRunEnded, so the state may have changed since it was
// queued; that is why everything is tested again here.
void AcquisitionSide::ResumeContinuous()
{
    // Stopped, left or another run started since the run ended: nothing to resume.
    if (!m_Continuous || !CanRun() || !m_Intake.AwaitsResumedStream())
        return;
    SendRunStimulus(m_ContinuousStimulus);
    if (!m_Instrument.SendContinuous())
        ShowMessage("Could not set continuous mode");
}

void AcquisitionSide::LogDroppedSweeps()
{
    const uint64_t dropped = m_Intake.TakeDroppedSweeps();
    // With nothing dropped no line is written, so the method can be called at each start, at a
    // disconnect and from the timer without filling the log. The cast makes the argument match
    // %llu on platforms where uint64_t is unsigned long.
    if (dropped > 0)
        LogMessage(wxString::Format("%llu sweeps arrived outside a run and were dropped",
                                    static_cast<unsigned long long>(dropped)),
                   rzHighTime::Now());
}

void AcquisitionSide::StopContinuous()
{
    m_Instrument.SendCondition();
    m_Intake.SetContinuous(false);
    m_Continuous = false;
    m_Host->OnContinuousChanged(false);
    // The recording stays open until "Stop".
    ShowAcquisitionState();
}

// Without a continuous run this starts one, which opens the recording itself. During one it adds a
// recording to the sweeps already coming, and the data counts as saved only if that succeeded.
void AcquisitionSide::Record()
{
    if (!CanRun())
        return;
    if (!m_Continuous) {
        StartContinuous(RunStimulus::None); // asks for the files itself
        return;
    }
    if (m_Recording.StartRecording())
        SetDataSaved(true);
    ShowAcquisitionState();
}

// Ends the file, not the run: a continuous run goes on sweeping, although the pump stops if it was
// tied to the sweeps. The failure message comes last, so the display is already up to date while
// the box is open.
void AcquisitionSide::StopRecording()
{
    const wxString failure = m_Recording.StopRecording();
    ShowAcquisitionState();
    if (m_Host->IsPumpWithSweeps())
        m_Host->StopPump();
    if (!failure.empty())
        ShowMessage(failure);
}

void AcquisitionSide::SetDataSaved(bool saved)
{
    m_DataSaved = saved;
    m_Host->OnDataSavedChanged(saved);
}

void AcquisitionSide::ShowAcquisitionState()
{
    // Goes first because it may close the notice, in which case RenewLostNotice at the end finds
    // nothing to renew.
    FollowReconnecting();
    ShowLamp();
    ShowRunTitle();
    RenewLostNotice();
}

// The first state that applies wins: not connected, then data lost, then recording, then idle. A
// loss during a recording therefore shows yellow and not red.
void AcquisitionSide::ShowLamp()
{
    if (!m_Led)
        return;
    if (!m_InstrumentConnected) {
        m_Led->SetState(awxLed::STATE_OFF);
    } else if (m_LinkWatch.IsLost()) {
        // Blinking while the connection tries again, which it does while the
        // instrument is kept continuous.
        m_Led->SetColour(awxLed::COLOUR_YELLOW);
        m_Led->SetState(m_Instrument.IsContinuous() ? awxLed::STATE_BLINKING : awxLed::STATE_ON);
    } else if (IsRecording()) {
        m_Led->SetColour(awxLed::COLOUR_RED);
        m_Led->SetState(awxLed::STATE_BLINKING);
    } else {
        m_Led->SetColour(awxLed::COLOUR_GREEN);
        m_Led->SetState(awxLed::STATE_ON);
    }
}

// Empty when nothing runs. A recording's path takes precedence over "Continuous", and a loss is
// added at the end, as in "FSCV - Continuous (no data from the instrument)".
wxString AcquisitionSide::RunTitle() const
{
    wxString running;
    if (IsRecording())
        running = m_Recording.GetPath();
    else if (m_Continuous)
        running = "Continuous";
    else
        return wxString();
    if (m_LinkWatch.IsLost())
        running += " (no data from the instrument)";
    return "FSCV - " + running;
}

void AcquisitionSide::ShowRunTitle()
{
    const wxString title = RunTitle();
    // The title set is remembered, so that a later call can tell whether the frame still shows it
    // or someone else has changed it since.
    if (!title.empty()) {
        SetTitle(title);
        m_RunTitleShown = title;
        return;
    }
    // Nothing runs: a run's title still shown goes (a reviewed file or a counted run
    // names its own).
    if (!m_RunTitleShown.empty() && m_Frame != nullptr && m_Frame->GetTitle() == m_RunTitleShown)
        SetTitle(m_DataSaved ? "FSCV" : "FSCV - Unsaved Data");
    m_RunTitleShown.clear();
}

// --- The instrument's presence ---------------------------------------------------------------

void AcquisitionSide::LinkEvents::OnIOEvent(AsyncIOEvent* event)
{
    // Runs on the thread that reports the event, so it touches no window and just posts to the
    // side. The values are captured by copy, because the event and the connection's error text may
    // have changed when the call runs. Calls still pending when the side is destroyed are
    // discarded with it.
    if (event == nullptr)
        return;
    if (event->GetIOType() == AsyncIOEvent_Closed) {
        m_Side.CallAfter([side = &m_Side] { side->WatchLink(); });
    } else if (event->GetIOType() == AsyncIOEvent_Reconnected) {
        // Read here, where the attempt has just been made: by the time the GUI thread
        // runs, the next one may have been.
        const bool opened = m_Side.m_Connection.IsOpen();
        const wxString error = opened ? wxString() : wxString(m_Side.m_Connection.GetErrorText());
        m_Side.CallAfter(
            [side = &m_Side, opened, error] { side->OnReconnectAttempt(opened, error); });
    }
}

// Meant for measuring intervals, so only the difference between two values is useful. Times that
// are shown or logged come from rzHighTime::Now() instead.
double AcquisitionSide::SteadySeconds() const
{
    return std::chrono::duration<double>(m_Clock.Now().time_since_epoch()).count();
}

void AcquisitionSide::StartWatching()
{
    // Read before Start begins a new watch. The lamp and the title need redrawing only if they
    // were showing a loss.
    const bool wasLost = m_LinkWatch.IsLost();
    m_LinkWatch.Start(SteadySeconds(), rzHighTime::Now(), m_Intake.GetSweepCount());
    CloseLostNotice();
    if (wasLost)
        ShowAcquisitionState();
}

// Called both from the status timer and from a posted close event. The latter can arrive after a
// disconnect or during shutdown, hence the test at the top.
void AcquisitionSide::WatchLink()
{
    if (!m_InstrumentConnected || !m_Delivering)
        return;
    FollowReconnecting(); // a run stopped from the instrument's own panel
    ReportLinkChanges(m_LinkWatch.Observe(SteadySeconds(), rzHighTime::Now(), m_Connection.IsOpen(),
                                          m_Intake.GetSweepCount()));
}

void AcquisitionSide::OnReconnectAttempt(bool opened, const wxString& error)
{
    // One posted before the run stopped is not an attempt of what is left.
    if (!m_InstrumentConnected || !m_Delivering || !m_Instrument.IsContinuous())
        return;
    // The watch is told of the attempt before its texts are requested, so the log line and the
    // status text can include this attempt.
    const InstrumentLinkWatch::Changes changes = m_LinkWatch.OnReconnectAttempt(SteadySeconds());
    ReportLinkChanges(changes, m_LinkWatch.AttemptLogText(m_InstrumentPort, opened, error));
    ShowLossStatus(); // the attempt's number
}

// Turns what the watch has noticed into log lines and display. The lines are written in the order
// loss, attempt, return and share one time, so the log reads as a sequence even when several
// happen in one call.
void AcquisitionSide::ReportLinkChanges(const InstrumentLinkWatch::Changes& changes,
                                        const wxString& attemptLine)
{
    const rzHighTime now = rzHighTime::Now();
    if (changes.lost)
        LogMessage(m_LinkWatch.LossLogText(m_InstrumentPort), now);
    if (!attemptLine.empty())
        LogMessage(attemptLine, now);
    if (changes.returned) {
        LogMessage(m_LinkWatch.ReturnLogText(m_InstrumentPort), now);
        CloseLostNotice();
        ShowLiveSweepCount();
    }
    // The lamp and the title are updated for both changes, while the status text for a loss
    // follows separately because ShowAcquisitionState does not write it.
    if (changes.lost || changes.returned)
        ShowAcquisitionState();
    if (changes.lost)
        ShowLossStatus();
    if (changes.notAnswering)
        ShowNotAnsweringNotice();
}

void AcquisitionSide::ShowLossStatus()
{
    // A reviewed file keeps its own count, as the status timer leaves it.
    if (m_LinkWatch.IsLost() && !m_Host->ShowsReviewedFile() && m_Frame != nullptr
        && m_Frame->GetStatusBar() != nullptr)
        m_Frame->SetStatusText(m_LinkWatch.LossStatusText(m_InstrumentPort, m_Connection.IsOpen()));
}

// Acts when the watch still expects reconnecting but the instrument is no longer kept continuous,
// for example after a stop from its own panel. It updates the lamp directly, since
// ShowAcquisitionState would call back into this method.
void AcquisitionSide::FollowReconnecting()
{
    if (!m_LinkWatch.IsReconnecting() || m_Instrument.IsContinuous())
        return;
    m_LinkWatch.EndReconnecting();
    LogMessage(m_LinkWatch.ReconnectEndLogText(m_InstrumentPort), rzHighTime::Now());
    CloseLostNotice();
    ShowLamp();
    ShowLossStatus();
}

wxString AcquisitionSide::NotAnsweringText() const
{
    // An empty path tells the watch's text that no recording is affected.
    const wxString recording = IsRecording() ? m_Recording.GetPath() : wxString();
    return m_LinkWatch.NotAnsweringText(m_InstrumentPort, recording);
}

void AcquisitionSide::ShowNotAnsweringNotice()
{
    // The old notice goes first, so there is at most one on screen.
    CloseLostNotice();
    m_LostNotice = new NoticeWindow(m_Frame, NotAnsweringText());
}

void AcquisitionSide::RenewLostNotice()
{
    // The text is rebuilt and compared, so the window is replaced only when its content has
    // changed, for example because the recording it mentions has been stopped. With no notice
    // open, none is created.
    if (m_LostNotice && m_LostNotice->GetText() != NotAnsweringText())
        ShowNotAnsweringNotice();
}

void AcquisitionSide::CloseLostNotice()
{
    if (m_LostNotice)
        m_LostNotice->Destroy();
    // Dropped at once, so the next call cannot destroy the same window again.
    m_LostNotice = nullptr;
}

// --- Worker-side host calls -----------------------------------------------------------------------

void AcquisitionSide::OnSweepGap(const wxString& message, const rzHighTime& time)
{
    LogMessage(message, time);
    // The gap waits in the queue until the GUI thread writes it. The posted call, the status timer
    // and a disconnect all empty the queue, so a late post does not lose it, while the log line
    // above is written straight away.
    m_GapQueue.Push(message, time);
    CallAfter([this] { m_Recording.WritePendingGaps(); });
}

void AcquisitionSide::OnRecordingFailed()
{
    // Finished as "Stop" finishes it, unless that happened meanwhile: a new
    // recording started since has the intake writing again.
    CallAfter([this] {
        // The recording still counts as open although the intake has stopped writing: that
        // combination marks a failed recording that nobody has finished yet.
        if (m_Recording.IsRecording() && !m_Intake.IsRecording())
            StopRecording();
    });
}

// Loads the pointer once and uses that copy, so a null stored by StopSweepDelivery between the
// test and the call does no harm.
void AcquisitionSide::OnSweepCounted(int32_t count)
{
    // The panel's sequencer takes reports from the worker under its own lock.
    if (SweepStimSweepControlPanel* panel = m_SequencerPanel.load())
        panel->ReportSweepCount(count);
}

void AcquisitionSide::OnRingRestarted(const rzHighTime& slot0Time)
{
    // The time is captured by copy, as the caller's reference may be gone when the posted call
    // runs.
    CallAfter([this, slot0Time] { m_Host->OnRingRestarted(slot0Time); });
}

void AcquisitionSide::StopPump()
{
    // The condition is tested when the posted call runs, so a choice the user changed in the
    // meantime counts.
    CallAfter([this] {
        if (m_Host->IsPumpWithSweeps())
            m_Host->StopPump();
    });
}

// Not posted like the calls around it: the host is called directly on the thread that delivers the
// sweep, so MoveServoForSweep must not touch windows there.
void AcquisitionSide::OnNextSlotTime(double runSeconds)
{
    m_Host->MoveServoForSweep(runSeconds);
}

void AcquisitionSide::OnCountedRunEnded()
{
    CallAfter([this] { ResumeContinuous(); });
}

// Works on the status bar and the views without posting, so it relies on being called on the GUI
// thread.
void AcquisitionSide::OnAcquisitionPrepared(double lowVoltage, double unfoldedHigh,
                                            double lastSlotSeconds)
{
    m_Host->OnAcquisitionPrepared(lowVoltage, unfoldedHigh, lastSlotSeconds);
    // The run's count starts at 0: its sweeps are watched from now.
    if (m_InstrumentConnected)
        StartWatching();
    // The run's sweeps take the place of what was shown: the count starts with them, and
    // the emptied views are drawn at once rather than at the next status tick.
    ShowLiveSweepCount();
    m_Host->RepaintLiveViews();
}

// --- Status timer and playback -----------------------------------------------------------------

void AcquisitionSide::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == ID_StatusTimer)
        OnStatusTimer();
    else if (event.GetId() == ID_PlaybackTimer)
        PlaybackForward();
}

// The first steps run on each tick, connected or not; the link and the views are looked at only
// for an instrument that has answered.
void AcquisitionSide::OnStatusTimer()
{
    // Annotations the posted call has not written yet.
    m_Recording.WritePendingGaps();
    // Streaming frees and reallocates the drawing's temporaries around memory that
    // stays: without this the freed stretches stay resident, hour after hour.
    if (++m_StatusTicks % kStatusTicksPerHeapReturn == 0) {
        ReturnFreeHeapPages();
        LogDroppedSweeps(); // a stream that belongs to no run fills the log no faster
    }
    // Only an instrument that answered counts sweeps; one that is lost is shown as lost.
    if (!m_InstrumentConnected)
        return;
    // Done before the test for a loss, so a loss found on this tick already keeps the sweep count
    // from overwriting its status text.
    WatchLink();
    AsyncIOConnection* connection = m_Radio.GetConnection();
    if (m_LinkWatch.IsLost() || connection == nullptr || !connection->IsOpen())
        return;
    // A reviewed file keeps its own count until a run's sweeps replace it.
    if (!m_Host->ShowsReviewedFile())
        ShowLiveSweepCount();
    m_Host->RepaintLiveViews();
}

void AcquisitionSide::ShowLiveSweepCount()
{
    if (m_Frame != nullptr && m_Frame->GetStatusBar() != nullptr)
        m_Frame->SetStatusText(wxString::Format("# Sweeps: %d", m_Intake.GetSweepCount()));
}

// Steps forward and returns to 0 before the last `average` slots. With 100 slots and an average of
// 4 the limit is 96: 94 goes to 95, and 95 goes to 0. If there are no more slots than the average,
// the result is 0.
int AcquisitionSide::NextPlaybackIndex(int index, int slots, int average)
{
    const int next = index + 1;
    return next >= slots - average ? 0 : next;
}

// Steps back and wraps to the last slot: with 100 slots, 0 goes to 99. An index beyond the ring,
// such as 150, is also brought to 99, and an empty ring gives 0.
int AcquisitionSide::PreviousPlaybackIndex(int index, int slots)
{
    const int previous = index - 1;
    return previous < 0 ? std::max(slots - 1, 0) : std::min(previous, std::max(slots - 1, 0));
}

// Playback is a repeated forward step: each tick of the timer calls PlaybackForward, the same
// method as the command.
void AcquisitionSide::PlaybackPlay()
{
    m_Playing = true;
    m_PlaybackTimer.Start(kPlaybackPeriodMs);
}

void AcquisitionSide::PlaybackPause()
{
    m_Playing = false;
    m_PlaybackTimer.Stop();
}

// Takes the processor's lock itself, so a caller must not rely on already holding it.
int AcquisitionSide::RingSize()
{
    rzMutexLocker lock(m_Processor.GetLock());
    return m_Processor.GetRing().GetSize();
}

void AcquisitionSide::PlaybackForward()
{
    const int slots = RingSize();
    // An empty ring has no slot to show, and the host is not called.
    if (slots < 1)
        return;
    m_Host->ShowPlaybackSlot(
        NextPlaybackIndex(m_Host->GetCurrentSweep(), slots, m_Processor.GetAverageCount()));
}

void AcquisitionSide::PlaybackBack()
{
    const int slots = RingSize();
    if (slots < 1)
        return;
    // The host keeps the current position; this side works out the neighbouring slot from it and
    // stores no index of its own.
    m_Host->ShowPlaybackSlot(PreviousPlaybackIndex(m_Host->GetCurrentSweep(), slots));
}
