#include "app/mainwindow/RecordingSide.h"

#include "app/LogFile.h"
#include "core/rzMutex.h"
#include "storage/database/DatabaseSupport.h"
#include "voltammetry/GapAnnotationQueue.h"
#include "voltammetry/LiveSweepIntake.h"
#include "voltammetry/SweepArithmetic.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <cmath>

namespace {

double SweepPeriodSeconds(const k6230SweepSettings& sweep)
{
    return (sweep.sweep_trigger + sweep.sweep_trigger_10us * 0.01) * 0.001;
}

double Milliseconds(uint8_t whole, uint8_t tenMicroseconds)
{
    return whole + tenMicroseconds * 0.01;
}

} // namespace

RecordingSide::RecordingSide(k6230& instrument, SweepProcessor& processor, LiveSweepIntake& intake,
                             GapAnnotationQueue& gaps)
    : m_Instrument(instrument),
      m_Processor(processor),
      m_Intake(intake),
      m_Gaps(gaps)
{}

RecordingSide::~RecordingSide()
{
    LogStopFailure(StopRecording());
}

void RecordingSide::ShowMessage(const wxString& text) const
{
    ShowUserMessage(text, "Message", wxOK, m_Parent);
}

wxString RecordingSide::AskRecordingPath()
{
    // The replace question is asked here rather than by the toolkit's dialog, so
    // that the database beside the data file is covered too.
    wxFileDialog dialog(m_Parent, kDataDialogTitle, wxString(), kDataDefaultFile,
                        PlainWildcard(kDataFilter), wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    if (path.empty())
        return wxString();
    if (wxFileName::FileExists(path) || wxFileName::FileExists(path + kDatabaseSuffix)) {
        const int answer = ShowUserMessage(
            wxString::Format("File '%s' already exists, do you really want to overwrite it?", path),
            "Confirm", wxYES_NO | wxICON_QUESTION, m_Parent);
        if (answer != wxYES)
            return wxString();
    }
    return path;
}

bool RecordingSide::OpenRecordingFiles(const wxString& path)
{
    if (path.empty())
        return false;
    // A recording still open is finished first: the worker must never append
    // to a file being closed.
    LogStopFailure(StopRecording());
    if (m_DataFile.IsOpen())
        m_DataFile.Close();
    m_Database.Close();
    // The data file takes its name once its header and reference sweep are in it
    // (LiveSweepIntake::StartRecording), so a kill never leaves one without them.
    if (!m_DataFile.CreateUnderTemporaryName(path.utf8_string())) {
        ShowMessage(wxString::Format("Unable to create the data file %s: %s", path,
                                     wxString(m_DataFile.GetLastError())));
        return false;
    }
    // The old recording the user chose to replace goes with its database: a kill
    // before the new file is in place never pairs it with the new database.
    if (wxFileName::FileExists(path))
        wxRemoveFile(path);
    if (m_Database.Create(path + kDatabaseSuffix)) {
        // The end of the recording is written even when the disk fills meanwhile.
        m_Database.SetJournalSpaceKept(true);
        WriteRunParameters();
        m_Information.m_NumChannels = 1;
        m_Database.SetExperimentInformation(m_Information);
        WriteChannelInformation(path);
    } else {
        LogMessage(wxString::Format("Unable to create the experiment database %s%s: %s", path,
                                    kDatabaseSuffix, m_Database.GetLastError()),
                   rzHighTime::Now());
    }
    m_Path = path;
    return true;
}

void RecordingSide::DiscardRecordingFiles()
{
    m_DataFile.Discard();
    m_Database.Close();
    RemoveDatabaseFile(m_Path + kDatabaseSuffix);
    m_Path.clear();
}

void RecordingSide::WriteChannelInformation(const wxString& path)
{
    const double sweepsPerSecond = 1.0 / SweepPeriodSeconds(m_Instrument.GetSweepSettings());
    m_Channel = ExperimentChannelInformation();
    m_Channel.name = SingleChannelSweepFile::ChannelName();
    m_Channel.type = SingleChannelSweepFile::FileType();
    m_Channel.filename = path;
    m_Channel.unit = m_Instrument.GetSweepStream().GetDescription();
    m_Channel.dataRate = int32_t(std::lround(sweepsPerSecond));
    m_Channel.dataRateFloat = sweepsPerSecond;
    m_Channel.startTime = m_Information.GetStartTime();
    m_Channel.endTime = m_Information.GetEndTime();
    m_Database.GetChannelInformationTable().Replace(m_Channel);
}

void RecordingSide::WriteRunParameters()
{
    const k6230SweepSettings sweep = m_Instrument.GetSweepSettings();
    m_Database.SetDouble("6230::DesiredSlope", sweep.desired_slope);
    m_Database.SetDouble("6230::Voltage_Low", sweep.low_voltage);
    m_Database.SetDouble("6230::Voltage_High", sweep.high_voltage);
    m_Database.SetDouble("6230::SweepPeriod",
                         Milliseconds(sweep.sweep_trigger, sweep.sweep_trigger_10us));
    m_Database.SetDouble("6230::Gain", m_Instrument.GetGainValue());
    m_Database.SetUint8("6230::Cycles", m_Instrument.GetCycleCount());
    WriteStimParameters();
    // No run inside the recording has stimulated yet: no window (NoteStimulation).
    m_Database.SetBool("6230::StimUsed", 0);
    m_Host->WriteRunParameters(m_Database, m_Information);
}

void RecordingSide::WriteStimParameters()
{
    const k6230StimSettings stim = m_Instrument.GetStimSettings();
    m_Database.SetDouble("6230::StimWidth", stim.achieved_width);
    m_Database.SetDouble("6230::StimInterval", Milliseconds(stim.interval, stim.interval_10us));
    // "No stimulus" is stored as its own trigger value, not as a delay in ms with the
    // 10-us part of an earlier stimulation after it.
    const bool delivers = stim.trigger != SweepArithmetic::kNoStimulusTrigger;
    m_Database.SetDouble("6230::StimDelay", delivers ? Milliseconds(stim.trigger, stim.trigger_10us)
                                                     : double(stim.trigger));
    const double multiplier =
        stim.dac < 4096 ? m_Instrument.GetStimulusDacConverter().ToValue(stim.dac) * 1.2 - 2.4
                        : 8.5;
    m_Database.SetDouble("6230::StimMultiplier", multiplier);
}

void RecordingSide::NoteStimulation(double startSeconds, double endSeconds)
{
    if (!m_Recording || !m_Database.IsOpen())
        return;
    // Review counts time from the file's first record; the run's sweeps come after
    // those recorded before it (none yet: its first sweep is the first record).
    double offset = 0.0;
    rzHighTime runStart;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        if (ring.GetSize() > 0)
            runStart = ring.Slot(0).time;
        if (m_DataFile.GetRecordCount() > 0 && ring.GetSize() > 0)
            offset = (runStart - m_DataFile.GetRecordTime(0)).ToSeconds();
    }
    WriteStimParameters();
    m_Database.SetBool("6230::StimUsed", 1);
    m_Database.SetDouble("6230::StimStart", offset + startSeconds);
    m_Database.SetDouble("6230::StimEnd", offset + endSeconds);
    // The keys hold one window; every run's stands in the annotations at its times.
    m_Database.AddAnnotation(kStimStartAnnotation, rzHighTime::AddSeconds(runStart, startSeconds));
    m_Database.AddAnnotation(kStimEndAnnotation, rzHighTime::AddSeconds(runStart, endSeconds));
}

bool RecordingSide::WriteHeaderFromInstrument()
{
    const k6230SweepSettings sweep = m_Instrument.GetSweepSettings();
    // The true sweep frequency, so that review spaces the sweeps right.
    return m_DataFile.SetScanRate(float(sweep.desired_slope))
        && m_DataFile.SetLowPotential(float(sweep.low_voltage))
        && m_DataFile.SetHighPotential(float(sweep.high_voltage))
        && m_DataFile.SetSweepPeriod(SweepPeriodSeconds(sweep));
}

bool RecordingSide::StartRecording()
{
    m_Information.SetStartTime(rzHighTime::Now());
    const wxString path = AskRecordingPath();
    if (path.empty())
        return false;
    return StartRecordingTo(path, m_Host->IsVideoChosen() ? AskVideoPath() : wxString());
}

wxString RecordingSide::AskVideoPath()
{
    wxFileDialog dialog(m_Parent, kVideoDialogTitle, wxString(), kVideoDefaultFile,
                        PlainWildcard(kVideoFilter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    return path;
}

bool RecordingSide::StartRecordingTo(const wxString& path, const wxString& videoPath)
{
    if (!m_Recording)
        m_Information.SetStartTime(rzHighTime::Now());
    m_Information.SetEndTime(m_Information.GetStartTime());
    if (!OpenRecordingFiles(path))
        return false;
    bool started = false;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        started = WriteHeaderFromInstrument() && m_Intake.StartRecording(&m_DataFile);
    }
    if (!started) {
        // Typically a full disk: no file that holds nothing is left behind.
        const wxString reason(m_DataFile.GetLastError());
        DiscardRecordingFiles();
        ShowMessage(wxString::Format("Unable to write the data file %s: %s", path, reason));
        return false;
    }
    m_VideoPath = videoPath;
    if (!m_VideoPath.empty() && !m_Host->StartVideo(m_VideoPath)) {
        ShowMessage(wxString::Format(
            "Unable to record video to %s. The data are recorded without video.", m_VideoPath));
        m_VideoPath.clear();
    }
    m_Recording = true;
    m_Host->ShowRecordingTitle(wxString::Format("FSCV - %s", path));
    return true;
}

wxString RecordingSide::StopRecording()
{
    if (!m_Recording)
        return wxString();
    m_Intake.StopRecording(); // no sweep is appended after this
    m_Recording = false;
    const std::optional<LiveSweepIntake::RecordingFailure> failure =
        m_Intake.TakeRecordingFailure();
    WritePendingGaps();
    // A recording that failed ended with its last record, not now.
    const bool endsWithLastRecord = failure && m_DataFile.GetRecordCount() > 0;
    m_Information.SetEndTime(endsWithLastRecord ? m_DataFile.GetEndTime() : rzHighTime::Now());
    bool endStored = true;
    if (m_Database.IsOpen()) {
        endStored = m_Database.SetExperimentInformation(m_Information);
        m_Channel.endTime = m_Information.GetEndTime();
        endStored = m_Database.GetChannelInformationTable().Replace(m_Channel) && endStored;
        m_Database.SetJournalSpaceKept(false);
    }
    const uint32_t records = m_DataFile.GetRecordCount();
    if (m_DataFile.IsOpen())
        m_DataFile.Close();
    m_Host->StopVideo();
    if (!failure)
        return wxString();
    wxString message = wxString::Format(
        "The recording stopped: a sweep could not be written to %s (%s). The file holds %u "
        "sweeps.",
        m_Path, wxString(failure->reason), records);
    if (!endStored)
        message +=
            wxString::Format(" The end time could not be stored in %s%s.", m_Path, kDatabaseSuffix);
    return message;
}

uint32_t RecordingSide::AbandonRecording()
{
    if (!m_Recording)
        return 0;
    m_Intake.StopRecording(); // no sweep is appended after this
    const uint32_t records = m_DataFile.GetRecordCount();
    if (records > 0) {
        LogStopFailure(StopRecording());
        return records;
    }
    m_Recording = false;
    m_Intake.TakeRecordingFailure();
    m_Gaps.Take();
    m_Host->StopVideo();
    DiscardRecordingFiles();
    return 0;
}

void RecordingSide::LogStopFailure(const wxString& message)
{
    if (!message.empty())
        LogMessage(message, rzHighTime::Now());
}

void RecordingSide::WritePendingGaps()
{
    if (!m_Database.IsOpen()) {
        m_Gaps.Take();
        return;
    }
    m_Gaps.WriteTo(m_Database);
}
