#include "app/mainwindow/ReviewSide.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FrameSettings.h"
#include "core/rzMutex.h"
#include "storage/files/ExperimentRecords.h"
#include "storage/files/FSCV_TSV_File.h"
#include "storage/files/FSCV_TarheelFile.h"
#include "voltammetry/SweepProcessor.h"

#include <wx/event.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr const char* kDataFileTitle = "Select Data File";
constexpr const char* kTsvFilter = "Tab Seperated Files (*.tsv) | *.tsv";

wxString FromUtf8(const std::string& text)
{
    return ReviewDialogs::FromUtf8(text);
}

wxString WithReason(const wxString& text, const std::string& reason)
{
    return ReviewDialogs::WithReason(text, reason);
}

// What the user is told about a recording that opened with less than a whole
// account of its sweeps; empty when it opened as written.
wxString OpenNote(FSCV_BinaryFile& file, bool hasReferenceSweep,
                  const FSCV_BinaryFile::NonFiniteValues& notNumbers)
{
    wxString note;
    const auto add = [&note](const wxString& line) { note += (note.empty() ? "" : "\n") + line; };
    const FSCV_BinaryFile::OpenReport& report = file.GetOpenReport();
    const uint32_t records = file.GetRecordCount();
    if (report.headerRecordCount != report.recordCount || report.trailingBytes != 0)
        add(wxString::Format("The data file was cut short or damaged: its %u complete sweeps were "
                             "opened (the header named %u).",
                             report.recordCount, report.headerRecordCount));
    else if (records == 0 && !hasReferenceSweep)
        add("The data file holds no sweeps and no reference sweep: its recording ended before "
            "its first sweep (a file of an older version). It is shown as a recording of 0 "
            "sweeps, laid out from its header.");
    else if (records == 0)
        add("The data file holds no sweeps: its recording ended before its first sweep.");
    if (notNumbers.records != 0)
        add(wxString::Format("%u of its %u sweeps hold values that are not numbers (NaN or "
                             "infinite); the plots leave them out.",
                             notNumbers.records, records));
    if (notNumbers.referenceSweep)
        add("Its reference sweep holds values that are not numbers (NaN or infinite).");
    if (notNumbers.header)
        add("Its header holds values that are not numbers (NaN or infinite); they are not "
            "used (its times are taken from its sweeps).");
    return note;
}

} // namespace

// --- ReviewSide -----------------------------------------------------------------------------

ReviewSide::ReviewSide(wxTopLevelWindow* frame, SweepProcessor& processor, ReviewSideHost* host)
    : m_Processor(processor),
      m_Host(host != nullptr ? host : &m_NullHost),
      m_Dialogs(frame, *m_Host),
      m_Playback(m_Dialogs, processor, *m_Host),
      m_Session(*this, m_Playback, m_Dialogs, processor, *m_Host),
      m_Pictures(m_Dialogs, *m_Host),
      m_Prompt(frame, *this, *m_Host)
{}

ReviewSide::~ReviewSide()
{
    m_Playback.SetFile(nullptr);
}

// --- Commands and settings -----------------------------------------------------------

void ReviewSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    const auto hasFile = [this] { return m_Playback.GetOfflineReview().HasOpenFile(); };
    dispatcher.Route(ID_Save, [this](wxCommandEvent&) { SaveDataAsTsv(); });
    dispatcher.Route(ID_CheckSave,
                     [this](wxCommandEvent& event) { m_Prompt.SetCheckSave(event.IsChecked()); });
    dispatcher.Route(ID_Open, [this](wxCommandEvent&) { OpenDataFile(); });
    dispatcher.Route(ID_OpenTarheel, [this](wxCommandEvent&) { LoadTarheelFile(std::string()); });
    dispatcher.Route(ID_SaveSession, [this](wxCommandEvent&) { m_Session.SaveSession(); });
    dispatcher.Route(ID_LoadSession, [this](wxCommandEvent&) { m_Session.LoadSession(); });
    dispatcher.Route(ID_ExportTarheel, [this](wxCommandEvent&) { ExportTarheel(); });
    dispatcher.Route(ID_OpenBackground, [this](wxCommandEvent&) { OpenBackgroundFile(); });
    dispatcher.Route(ID_SaveImage, [this](wxCommandEvent&) { m_Pictures.SaveScreenImage(); });
    dispatcher.Route(ID_Print, [this](wxCommandEvent&) { m_Pictures.PrintPlots(); });
    dispatcher.Route(ID_GenerateTimeVsCurrentPlot,
                     [this](wxCommandEvent&) { m_Playback.GenerateTimeCurrentPlot(); });
    dispatcher.Route(
        ID_SaveTvsIToTsv, [this](wxCommandEvent&) { m_Playback.SaveTimeCurrentToTsv(); }, hasFile);
    dispatcher.Route(ID_SaveVoltammogramToTsv,
                     [this](wxCommandEvent&) { m_Playback.SaveVoltammogramToTsv(); });
    dispatcher.Route(ID_SaveTimePlotToTsv,
                     [this](wxCommandEvent&) { m_Playback.SaveTimePlotToTsv(); });
    dispatcher.Route(ID_VideoDeviceCombo, [this](wxCommandEvent& event) {
        OnVideoDeviceSelected(event.GetSelection());
    });
    dispatcher.Route(ID_TimeControlPanel, [this](wxCommandEvent&) {
        rzHighTime time;
        if (m_Host->GetTimeDisplayTime(&time))
            m_Playback.OnTimeDisplayScroll(time);
    });
}

void ReviewSide::LoadSettings(const FrameSettingsValues& settings)
{
    m_Prompt.SetCheckSave(settings.checkSave);
    m_Pictures.SetPrintSettings(settings.printAuto, settings.printHeight, settings.printWidth);
}

void ReviewSide::SaveSettings(FrameSettingsValues& settings)
{
    m_Pictures.TakePrintPaneSettings();
    settings.checkSave = m_Prompt.GetCheckSave();
    settings.printAuto = m_Pictures.GetPrintAuto();
    settings.printHeight = float(m_Pictures.GetPrintHeight());
    settings.printWidth = float(m_Pictures.GetPrintWidth());
}

// --- Helpers --------------------------------------------------------------------------

bool ReviewSide::OpenCompanionDatabase(const std::string& dataPath, ExperimentDatabase& database)
{
    database.Close();
    const wxString path = FromUtf8(dataPath) + ".db3";
    // Review never writes a new database next to the data: without one the
    // sweeps open without parameters or annotations.
    if (!wxFileName::FileExists(path))
        return true;
    return database.Open(path);
}

void ReviewSide::SetBackgroundFromSelection()
{
    double start = 0.0;
    double end = 0.0;
    if (m_Host->GetBackgroundMarkers(&start, &end))
        m_Processor.SetBackgroundFromSelection(start, end);
}

// A text file's columns are the ring: the spin shows their count, greyed.
void ReviewSide::ShowFixedRingSize()
{
    int slots = 0;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        slots = m_Processor.GetRing().GetSize();
    }
    m_Host->ShowRingSize(slots, false);
}

void ReviewSide::ApplyColumns(const std::vector<ComplexArray>& columns)
{
    rzMutexLocker lock(m_Processor.GetLock());
    SweepRing& ring = m_Processor.GetRing();
    const int count = std::min(int(columns.size()), ring.GetSize());
    for (int i = 0; i < count; ++i)
        ring.Slot(i).samples = columns[size_t(i)];
}

// --- Data files -----------------------------------------------------------------------

void ReviewSide::OpenDataFile()
{
    // Before the dialog and the disconnect, which would end the recording.
    if (m_Dialogs.RefuseWhileRecording())
        return;
    const std::string path = m_Dialogs.AskForFile(
        kDataFileTitle, wxString(),
        "Trivane Files (*.tsv;*.fscv)|*.tsv;*.fscv|Tab Seperated Files (*.tsv) | "
        "*.tsv|Continous Trivane(*.fscv)|*.fscv",
        false, false);
    if (path.empty())
        return;
    // Asked first, so a cancelled dialog leaves the instrument connected. The
    // ending decides the loader whatever its case ("RUN.FSCV"), as for a session.
    if (ReviewDialogs::EndsWithNoCase(path, ".tsv")) {
        m_Host->DisconnectInstrument();
        LoadTsvFile(path);
    } else if (ReviewDialogs::EndsWithNoCase(path, ".fscv")) {
        m_Host->DisconnectInstrument();
        LoadFscvFile(path);
    } else {
        m_Dialogs.ShowMessage("Unable to open data file:  " + FromUtf8(path)
                              + "\nOnly recordings (.fscv) and tab-separated files (.tsv) open "
                                "here.");
    }
}

wxString ReviewSide::WhyNoCompanionDatabase() const
{
    if (m_DataFileName.empty())
        return "no data file is open; record or open one first";
    const wxString data = FromUtf8(m_DataFileName);
    if (!m_ReadsCompanion)
        return wxString::Format("%s keeps no annotations", data);
    // A database that appeared since the file was opened is opened when annotating.
    const wxString path = data + ".db3";
    if (!wxFileName::FileExists(path) && !wxFileName::IsDirWritable(wxFileName(data).GetPath()))
        return wxString::Format("the folder of %s cannot be written", data);
    return wxString();
}

ExperimentDatabase* ReviewSide::MakeCompanionDatabase(wxString* error)
{
    const wxString why = WhyNoCompanionDatabase();
    if (!why.empty()) {
        *error = why;
        return nullptr;
    }
    const wxString path = FromUtf8(m_DataFileName) + ".db3";
    const bool existed = wxFileName::FileExists(path);
    // Open makes a missing database whole or not at all.
    if (!m_ExperimentDb->Open(path)) {
        *error = wxString::Format(existed ? "the experiment database %s cannot be opened: %s"
                                          : "the experiment database %s cannot be made: %s",
                                  path, m_ExperimentDb->GetLastError());
        return nullptr;
    }
    return m_ExperimentDb.get();
}

void ReviewSide::CloseExperiment()
{
    m_DataFileName.clear();
    m_ReadsCompanion = false;
    if (m_ExperimentDb->IsOpen()) {
        m_Host->SaveExperimentParameters(*m_ExperimentDb);
        m_ExperimentDb->Close();
    }
    // The review file goes with its experiment, so that scrolling the time
    // display never reloads it over other data; so does its trace, which the
    // next file must not show or export as its own.
    m_Playback.SetFile(nullptr);
    m_ReviewFile->Close();
    m_Playback.GetOfflineReview().SetFileTrace(ComplexArray(), ComplexArray());
    m_Host->OnExperimentClosed();
}

bool ReviewSide::LetGoOfReviewedFile()
{
    if (m_DataFileName.empty() && !m_ReviewFile->IsOpen())
        return false;
    const wxString reviewed = FromUtf8(m_DataFileName);
    CloseExperiment();
    // A run names its own title before its sweeps come; one still naming the file goes.
    wxTopLevelWindow* frame = m_Dialogs.GetFrame();
    if (frame != nullptr && !reviewed.empty() && frame->GetTitle().Contains(reviewed))
        m_Dialogs.SetTitle("FSCV");
    return true;
}

bool ReviewSide::LoadFscvFile(const std::string& chosen)
{
    if (m_Dialogs.RefuseWhileRecording())
        return false;
    const std::string path =
        chosen.empty() ? m_Dialogs.AskForFile(kDataFileTitle, "*.fscv",
                                              "Trivane Binary (*.fscv) | *.fscv", false, false)
                       : chosen;
    if (path.empty())
        return false;
    // The file and its database open beside the ones shown: one that fails leaves the
    // window as it was (title, status bar, plots and ring) and says why.
    auto database = std::make_unique<ExperimentDatabase>();
    if (!OpenCompanionDatabase(path, *database)) {
        m_Dialogs.ShowMessage("Unabled to open parameters database");
        return false;
    }
    auto file = std::make_unique<FSCV_BinaryFile>();
    const auto failOpen = [&](const std::string& reason) {
        m_Dialogs.ShowMessage(
            WithReason("Unabled able to open datafile:  " + FromUtf8(path), reason));
        return false;
    };
    if (!file->OpenForReading(path))
        return failOpen(file->GetLastError());
    const uint32_t records = file->GetRecordCount();
    // A recording stopped (or killed) before its first sweep holds none; one
    // from an older version may lack its reference sweep too, and is then
    // laid out from its header.
    ComplexArray waveform;
    const bool hasReferenceSweep = file->ReadWaveform(waveform);
    if (!hasReferenceSweep && records > 0)
        return failOpen("The file's reference sweep cannot be read.");
    const uint32_t samplesPerSweep =
        hasReferenceSweep ? waveform.GetCount() : file->GetSamplesPerSweep();
    if (samplesPerSweep < uint32_t(SweepProcessor::kMinSamplesPerSweep))
        return failOpen("The file's sweeps hold fewer than two samples.");
    FSCV_BinaryFile::NonFiniteValues notNumbers;
    {
        wxBusyCursor busy; // every record is read
        if (!file->FindNonFiniteValues(&notNumbers))
            return failOpen(file->GetLastError());
    }

    CloseExperiment();
    m_ReviewFile = std::move(file);
    m_ExperimentDb = std::move(database);
    m_ReadsCompanion = true;
    m_DataFileName = path;
    m_Dialogs.SetTitle(wxString::Format("%s: %s", "FSCV", FromUtf8(path)));

    // The header's potentials, unless the experiment's parameters say otherwise.
    const double low = m_ReviewFile->GetLowPotential();
    const double high = m_ReviewFile->GetHighPotential();
    if (std::isfinite(low) && std::isfinite(high) && low < high)
        m_Processor.SetVoltages(low, high);
    if (m_ExperimentDb->IsOpen())
        m_Host->LoadExperimentParameters(*m_ExperimentDb);

    int ringSize = 0;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        ringSize = m_Processor.GetRing().GetSize();
    }
    // A file without sweeps keeps the ring as it is, so that the next file is not
    // shown in a ring of one slot.
    const int slots =
        records == 0 ? ringSize : int(std::min<uint32_t>(uint32_t(ringSize), records));
    // Filling and reprocessing a large ring takes seconds, and no working
    // message is shown for it; the cursor says the program is busy.
    std::optional<wxBusyCursor> busy(std::in_place);
    m_Host->ShowRingSize(slots, true);
    // The resized ring's slots stand at the file's period from the start.
    const double period = m_ReviewFile->GetSweepPeriod();
    m_Processor.SetSweepPeriod(period);
    m_Playback.ResizeRing(slots);
    m_Processor.SetSamplesPerSweep(int(samplesPerSweep));

    m_ExperimentStart = m_ReviewFile->GetStartTime();
    m_ExperimentEnd = m_ReviewFile->GetEndTime();
    m_Playback.SetStartTime(m_ExperimentStart);
    m_Host->ShowReviewTime(m_ExperimentStart, m_ExperimentEnd, slots * period * 0.25, true);

    // The ring is filled from the review time (the file's start) on; the
    // background is then taken from the selection and the ring reprocessed.
    m_Playback.SetFile(m_ReviewFile.get());
    m_Playback.GetOfflineReview().SetReviewTime(m_ExperimentStart);
    m_Prompt.SetDataSaved(true);
    m_Host->OnExperimentOpened(m_ExperimentDb->IsOpen() ? m_ExperimentDb.get() : nullptr,
                               m_ExperimentStart);
    double span = 0.0;
    m_Playback.GetOfflineReview().LoadSweepsFromFile(true, [&] {
        {
            rzMutexLocker lock(m_Processor.GetLock());
            span = m_Processor.ShownSpanSeconds();
        }
        m_Host->LayoutReviewDisplay(m_Processor.GetLowVoltage(), m_Processor.GetHighVoltage(),
                                    span);
        SetBackgroundFromSelection();
    });
    busy.reset();
    m_Host->ShowFileSweepCount(
        int(std::min<uint32_t>(records, uint32_t(std::numeric_limits<int>::max()))));

    const wxString note = OpenNote(*m_ReviewFile, hasReferenceSweep, notNumbers);
    if (!note.empty())
        m_Dialogs.ShowMessage(note + "\n" + FromUtf8(path));
    return true;
}

bool ReviewSide::LoadTsvFile(const std::string& chosen)
{
    if (m_Dialogs.RefuseWhileRecording())
        return false;
    const std::string path =
        chosen.empty() ? m_Dialogs.AskForFile(kDataFileTitle, "*.tsv", kTsvFilter, false, false)
                       : chosen;
    if (path.empty()) {
        CloseExperiment();
        m_Processor.InvalidateAllSurfaceStrips();
        return true;
    }
    // Read whole before anything shown changes: a file that fails leaves the window as
    // it was.
    const auto fail = [&](const std::string& reason) {
        m_Dialogs.ShowMessage(WithReason("Unabled to open data file:  " + FromUtf8(path), reason));
        return false;
    };
    std::optional<wxBusyCursor> busy(std::in_place);
    if (!m_TsvFile.Read(path)) {
        busy.reset();
        return fail(m_TsvFile.GetLastError());
    }
    busy.reset();
    const ComplexArray x = m_TsvFile.GetXValues();
    const uint32_t samples = x.GetCount();
    if (samples < uint32_t(SweepProcessor::kMinSamplesPerSweep) || m_TsvFile.GetColumnCount() < 1)
        return fail("The file holds no sweeps of at least two samples.");

    CloseExperiment();
    m_DataFileName = path;
    m_ReadsCompanion = true;
    if (OpenCompanionDatabase(path, *m_ExperimentDb) && m_ExperimentDb->IsOpen()) {
        m_ExperimentInfo = m_ExperimentDb->GetExperimentInformation();
        m_ExperimentStart = m_ExperimentInfo.m_StartTime;
        m_ExperimentEnd = m_ExperimentInfo.m_EndTime;
    }
    m_Playback.SetStartTime(rzHighTime());
    m_Host->OnExperimentOpened(m_ExperimentDb->IsOpen() ? m_ExperimentDb.get() : nullptr,
                               m_Playback.GetStartTime());
    if (m_ExperimentDb->IsOpen())
        m_Host->LoadExperimentParameters(*m_ExperimentDb);

    m_TurnVoltage = x.Get(samples / 2 - 1).re;
    busy.emplace();
    // The file has no times: the slots keep the instrument's sweep period.
    m_Processor.SetSamplesPerSweep(int(samples));
    m_Playback.ResizeRing(m_TsvFile.GetColumnCount());
    ShowFixedRingSize();
    ApplyColumns(m_TsvFile.GetAllColumns());
    m_Processor.UpdateSweepTimes(m_Playback.GetStartTime());

    SetBackgroundFromSelection();
    m_Processor.SetTimeCursor(0.0);
    m_Processor.ReprocessAllSweeps(true);
    m_Dialogs.SetTitle(wxString::Format("%s: %s", "FSCV", FromUtf8(path)));
    double span = 0.0;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        span = m_Processor.ShownSpanSeconds();
    }
    const double low = m_Processor.GetLowVoltage();
    m_Host->SetVoltammogramRange(low, m_TurnVoltage);
    m_Host->LayoutReviewDisplay(low, m_Processor.GetHighVoltage(), span);
    m_Prompt.SetDataSaved(true);
    m_Processor.InvalidateAllSurfaceStrips();
    m_Host->ShowFileSweepCount(m_TsvFile.GetColumnCount());
    m_Host->ShowSweepAtTimeLine(0);
    return true;
}

bool ReviewSide::LoadTarheelFile(const std::string& chosen)
{
    if (m_Dialogs.RefuseWhileRecording())
        return false;
    const std::string path =
        chosen.empty()
            ? m_Dialogs.AskForFile(kDataFileTitle, "*", "Tarheel Data Files (*) | *", false, false)
            : chosen;
    if (path.empty()) {
        m_Processor.InvalidateAllSurfaceStrips();
        return true;
    }
    m_Host->DisconnectInstrument();
    // Read whole before anything shown changes: a file that fails leaves the window as
    // it was.
    const auto fail = [&](const std::string& reason) {
        m_Dialogs.ShowMessage(WithReason("Unable to open data file:  " + FromUtf8(path), reason));
        return false;
    };
    std::optional<wxBusyCursor> busy(std::in_place);
    if (!m_TarheelFile.Read(path)) {
        busy.reset();
        return fail(m_TarheelFile.GetLastError());
    }
    busy.reset();
    const ComplexArray x = m_TarheelFile.GetXValues();
    const uint32_t samples = x.GetCount();
    if (samples < uint32_t(SweepProcessor::kMinSamplesPerSweep)
        || m_TarheelFile.GetColumnCount() < 1)
        return fail("The file holds no sweeps of at least two samples.");

    CloseExperiment();
    m_DataFileName = path;
    busy.emplace();
    // The file keeps the first half of the potentials and the reader continues
    // them by their span, so the apex sits one past the middle.
    m_Processor.SetVoltages(x.Get(0).re, x.Get(std::min(samples / 2 + 1, samples - 1)).re);
    m_Processor.SetSamplesPerSweep(int(samples));
    m_Playback.ResizeRing(m_TarheelFile.GetColumnCount());
    ShowFixedRingSize();
    const double frequency = m_TarheelFile.GetSweepFrequency();
    if (std::isfinite(frequency) && frequency > 0.0)
        m_Processor.SetSweepPeriod(1.0 / frequency);
    m_ExperimentStart = rzHighTime(m_TarheelFile.GetAcquisitionTime(), 0.0);
    m_Processor.UpdateSweepTimes(m_ExperimentStart);
    ApplyColumns(m_TarheelFile.GetAllColumns());
    SetBackgroundFromSelection();
    m_Processor.ReprocessAllSweeps(true);
    m_Dialogs.SetTitle(wxString::Format("%s: %s", "FSCV", FromUtf8(path)));
    double first = 0.0;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const ComplexArray& waveform = m_Processor.GetTriangleAxis();
        first = waveform.Get(0).re;
        m_TurnVoltage = waveform.Get(samples / 2).re;
    }
    m_Host->SetVoltammogramRange(first, m_TurnVoltage);
    m_Host->LayoutReviewDisplay(m_Processor.GetLowVoltage(), m_Processor.GetHighVoltage(), -1.0);
    m_Prompt.SetDataSaved(true);
    m_Processor.InvalidateAllSurfaceStrips();
    busy.reset();
    m_Host->ShowFileSweepCount(m_TarheelFile.GetColumnCount());
    m_Host->ShowSweepAtTimeLine(-1);
    if (m_TarheelFile.GetPartialSweepBytes() != 0)
        m_Dialogs.ShowMessage(wxString::Format(
            "The data file ends inside a sweep: its %d complete sweeps were opened.\n%s",
            m_TarheelFile.GetColumnCount(), FromUtf8(path)));
    return true;
}

bool ReviewSide::SaveDataAsTsv(const std::string& chosen)
{
    const std::string path =
        chosen.empty()
            ? m_Dialogs.AskForFile("Where to save data?", "data.tsv", kTsvFilter, true, true)
            : chosen;
    if (path.empty())
        return false;
    std::optional<wxBusyCursor> busy(std::in_place);
    ComplexArray axis;
    std::vector<ComplexArray> columns;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        axis = m_Processor.GetUnfoldedAxis();
        columns.resize(size_t(ring.GetSize()));
        for (int i = 0; i < ring.GetSize(); ++i) {
            columns[size_t(i)] = ring.Slot(i).samples;
            // A blank slot is written as zeros: every column needs a value per row.
            if (columns[size_t(i)].GetCount() < axis.GetCount())
                columns[size_t(i)].Resize(axis.GetCount());
        }
    }
    FSCV_TSV_File file;
    if (!file.Write(path, axis, columns)) {
        busy.reset();
        m_Dialogs.ShowMessage(
            WithReason("Unable to save data file:  " + FromUtf8(path), file.GetLastError()));
        return false;
    }
    // The text file gets a database of its own; the reviewed experiment's
    // stays as it is. It is made beside its name and put in place whole, so a
    // database that cannot be made never costs the one there before.
    const wxString databasePath = FromUtf8(path) + ".db3";
    const wxString unfinishedPath = databasePath + ".partial";
    ExperimentDatabase database;
    if (database.Create(unfinishedPath)) {
        m_Host->SaveExperimentParameters(database);
        database.Close();
        if (!wxRenameFile(unfinishedPath, databasePath, true))
            wxRemoveFile(unfinishedPath);
    }
    m_Prompt.SetDataSaved(true);
    m_Dialogs.SetTitle(wxString::Format("FSCV - %s", FromUtf8(path)));
    return true;
}

bool ReviewSide::ExportTarheel(const std::string& chosen)
{
    const std::string path =
        chosen.empty() ? m_Dialogs.AskForFile("Export to Tarheel", "*.tarheel",
                                              "Trivane Session (*.tarheel) | *.tarheel", true, true)
                       : chosen;
    if (path.empty())
        return false;
    std::optional<wxBusyCursor> busy(std::in_place);
    ComplexArray waveform;
    std::vector<ComplexArray> sweeps;
    double smallest = 1e8;
    double largest = -1e8;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        waveform = m_Processor.GetTriangleAxis();
        sweeps.resize(size_t(ring.GetSize()));
        for (int i = 0; i < ring.GetSize(); ++i) {
            const ComplexArray& samples = ring.Slot(i).samples;
            for (uint32_t k = 0; k < samples.GetCount(); ++k) {
                smallest = std::min(smallest, samples.Get(k).re);
                largest = std::max(largest, samples.Get(k).re);
            }
            sweeps[size_t(i)] = samples;
            if (sweeps[size_t(i)].GetCount() < waveform.GetCount())
                sweeps[size_t(i)].Resize(waveform.GetCount());
        }
    }
    const int samples = int(waveform.GetCount());
    const double period = m_Processor.GetSweepPeriod();
    FSCV_TarheelFile file;
    bool ok = samples >= FSCV_TarheelFile::kMinSamplesPerSweep
           && file.Create(path, 10000, samples, samples) && file.WriteWaveform(waveform);
    if (ok) {
        file.SetSweepFrequency(period > 0.0 ? 1.0 / period : 0.0);
        file.SetSampleScale(FSCV_TarheelFile::ChooseSampleScale(smallest, largest));
        ok = file.WriteParameters();
        for (size_t i = 0; ok && i < sweeps.size(); ++i)
            ok = file.AppendSweep(sweeps[i]);
    }
    ok = file.Close() && ok;
    busy.reset();
    if (!ok) {
        m_Dialogs.ShowMessage(WithReason("Unable to export to Tarheel:  " + FromUtf8(path),
                                         samples < FSCV_TarheelFile::kMinSamplesPerSweep
                                             ? "There are no sweeps to export."
                                             : file.GetLastError()));
        return false;
    }
    m_Prompt.SetDataSaved(true);
    return true;
}

bool ReviewSide::OpenBackgroundFile(const std::string& chosen)
{
    const std::string path =
        chosen.empty() ? m_Dialogs.AskForFile(SweepProcessor::kBackgroundSelectorTitle,
                                              SweepProcessor::kBackgroundDefaultFile,
                                              SweepProcessor::kBackgroundFilter, false, false)
                       : chosen;
    if (path.empty())
        return false;
    std::string error;
    bool loaded;
    {
        wxBusyCursor busy; // every sweep is reprocessed against the new background
        loaded = m_Processor.LoadBackgroundFile(path, &error);
    }
    if (!loaded) {
        m_Dialogs.ShowMessage(
            WithReason("Unable to open background file:  " + FromUtf8(path), error));
        return false;
    }
    return true;
}

void ReviewSide::RescaleColourPlot()
{
    m_Host->RescaleColourPlot();
}

void ReviewSide::OnVideoDeviceSelected(int index)
{
    if (index >= 0)
        m_Host->SelectVideoDevice(index);
}
