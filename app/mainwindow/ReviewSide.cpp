#include "app/mainwindow/ReviewSide.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/ReviewProgressDialog.h"
#include "core/rzMutex.h"
#include "plotting/gl/kgl_wxGLCanvas.h"
#include "voltammetry/SweepProcessor.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr double kMaxPrintMillimetres = 100000.0;

constexpr const char* kDataFileTitle = "Select Data File";
constexpr const char* kTsvFilter = "Tab Seperated Files (*.tsv) | *.tsv";

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

bool EndsWithNoCase(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size())
        return false;
    return wxString(FromUtf8(text.substr(text.size() - ending.size())))
        .IsSameAs(FromUtf8(ending), false);
}

// The message of a failed open, with the reason on a line of its own.
wxString WithReason(const wxString& text, const std::string& reason)
{
    return reason.empty() ? text : text + "\n" + FromUtf8(reason);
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

std::string FolderOf(const std::string& path)
{
    wxFileName name(FromUtf8(path));
    name.MakeAbsolute();
    return name.GetPath().utf8_string();
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    wxFileName name(FromUtf8(path));
    name.MakeAbsolute();
    return name.GetFullPath().utf8_string();
}

} // namespace

ReviewSide::ReviewSide(wxTopLevelWindow* frame, SweepProcessor& processor, ReviewSideHost* host)
    : m_Frame(frame),
      m_Processor(processor),
      m_Host(host != nullptr ? host : &m_NullHost),
      m_Review(processor)
{
    m_Review.SetHost(this);
}

ReviewSide::~ReviewSide()
{
    m_Review.SetHost(nullptr);
    m_Review.SetFile(nullptr);
}

// --- Commands and settings -----------------------------------------------------------

void ReviewSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    const auto hasFile = [this] { return m_Review.HasOpenFile(); };
    dispatcher.Route(ID_Save, [this](wxCommandEvent&) { SaveDataAsTsv(); });
    dispatcher.Route(ID_CheckSave,
                     [this](wxCommandEvent& event) { m_CheckSave = event.IsChecked(); });
    dispatcher.Route(ID_Open, [this](wxCommandEvent&) { OpenDataFile(); });
    dispatcher.Route(ID_OpenTarheel, [this](wxCommandEvent&) { LoadTarheelFile(std::string()); });
    dispatcher.Route(ID_SaveSession, [this](wxCommandEvent&) { SaveSession(); });
    dispatcher.Route(ID_LoadSession, [this](wxCommandEvent&) { LoadSession(); });
    dispatcher.Route(ID_ExportTarheel, [this](wxCommandEvent&) { ExportTarheel(); });
    dispatcher.Route(ID_OpenBackground, [this](wxCommandEvent&) { OpenBackgroundFile(); });
    dispatcher.Route(ID_SaveImage, [this](wxCommandEvent&) { SaveScreenImage(); });
    dispatcher.Route(ID_Print, [this](wxCommandEvent&) { PrintPlots(); });
    dispatcher.Route(ID_GenerateTimeVsCurrentPlot,
                     [this](wxCommandEvent&) { GenerateTimeCurrentPlot(); });
    dispatcher.Route(
        ID_SaveTvsIToTsv, [this](wxCommandEvent&) { SaveTimeCurrentToTsv(); }, hasFile);
    dispatcher.Route(ID_SaveVoltammogramToTsv,
                     [this](wxCommandEvent&) { SaveVoltammogramToTsv(); });
    dispatcher.Route(ID_SaveTimePlotToTsv, [this](wxCommandEvent&) { SaveTimePlotToTsv(); });
    dispatcher.Route(ID_VideoDeviceCombo, [this](wxCommandEvent& event) {
        OnVideoDeviceSelected(event.GetSelection());
    });
    dispatcher.Route(ID_TimeControlPanel, [this](wxCommandEvent&) {
        rzHighTime time;
        if (m_Host->GetTimeDisplayTime(&time))
            OnTimeDisplayScroll(time);
    });
}

void ReviewSide::LoadSettings(const FrameSettingsValues& settings)
{
    m_CheckSave = settings.checkSave;
    SetPrintSettings(settings.printAuto, settings.printHeight, settings.printWidth);
}

void ReviewSide::SaveSettings(FrameSettingsValues& settings)
{
    bool autoFit = m_PrintAuto;
    double height = m_PrintHeight;
    double width = m_PrintWidth;
    if (m_Host->GetPrintSettings(&autoFit, &height, &width))
        SetPrintSettings(autoFit, height, width);
    settings.checkSave = m_CheckSave;
    settings.printAuto = m_PrintAuto;
    settings.printHeight = float(m_PrintHeight);
    settings.printWidth = float(m_PrintWidth);
}

void ReviewSide::SetPrintSettings(bool autoFit, double heightMm, double widthMm)
{
    // The print pane's spins run from 10 mm; stored values outside are brought in.
    const auto clampMm = [](double mm) {
        return std::isfinite(mm) ? std::clamp(mm, kMinPrintMillimetres, kMaxPrintMillimetres)
                                 : kMinPrintMillimetres;
    };
    m_PrintAuto = autoFit;
    m_PrintHeight = clampMm(heightMm);
    m_PrintWidth = clampMm(widthMm);
}

// --- Helpers --------------------------------------------------------------------------

std::string ReviewSide::AskForFile(const wxString& title, const wxString& defaultFile,
                                   const wxString& filter, bool save, bool overwritePrompt,
                                   bool changeDirectory)
{
    if (m_FileChooser)
        return m_FileChooser(
            FileRequest{title, defaultFile, filter, save, overwritePrompt, changeDirectory});
    long style = save ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (save && overwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    if (changeDirectory)
        style |= wxFD_CHANGE_DIR;
    wxFileDialog dialog(m_Frame, title, wxString(), defaultFile, PlainWildcard(filter), style);
    const int answer = dialog.ShowModal();
    // A file chosen is read next, for seconds: the window shows again first, rather than
    // the closed chooser's picture over a frozen window.
    RepaintNow(m_Frame);
    if (answer != wxID_OK)
        return std::string();
    return dialog.GetPath().utf8_string();
}

void ReviewSide::ShowMessage(const wxString& text)
{
    ShowUserMessage(text, kCaption, wxOK | wxCENTRE, m_Frame);
}

bool ReviewSide::RefuseWhileRecording()
{
    if (!m_Host->IsRecording())
        return false;
    ShowMessage("A recording is running. Stop it before opening another file.");
    return true;
}

void ReviewSide::SetTitle(const wxString& title)
{
    if (m_Frame != nullptr)
        m_Frame->SetTitle(title);
}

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

void ReviewSide::ResizeRing(int slots)
{
    if (!m_Host->ResizeRing(slots))
        m_Processor.SetSweepCount(slots);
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

std::unique_ptr<ReviewProgress> ReviewSide::MakeProgress(const wxString& title,
                                                         const wxString& message, int maximum)
{
    if (m_ProgressFactory)
        return m_ProgressFactory(title, message, maximum);
    return std::make_unique<ReviewProgressDialog>(m_Frame, title, message, maximum, true);
}

// --- Data files -----------------------------------------------------------------------

void ReviewSide::OpenDataFile()
{
    // Before the dialog and the disconnect, which would end the recording.
    if (RefuseWhileRecording())
        return;
    const std::string path =
        AskForFile(kDataFileTitle, wxString(),
                   "Trivane Files (*.tsv;*.fscv)|*.tsv;*.fscv|Tab Seperated Files (*.tsv) | "
                   "*.tsv|Continous Trivane(*.fscv)|*.fscv",
                   false, false);
    if (path.empty())
        return;
    // Asked first, so a cancelled dialog leaves the instrument connected. The
    // ending decides the loader whatever its case ("RUN.FSCV"), as for a session.
    if (EndsWithNoCase(path, ".tsv")) {
        m_Host->DisconnectInstrument();
        LoadTsvFile(path);
    } else if (EndsWithNoCase(path, ".fscv")) {
        m_Host->DisconnectInstrument();
        LoadFscvFile(path);
    } else {
        ShowMessage("Unable to open data file:  " + FromUtf8(path)
                    + "\nOnly recordings (.fscv) and tab-separated files (.tsv) open here.");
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
    m_Review.SetFile(nullptr);
    m_ReviewFile->Close();
    m_Review.SetFileTrace(ComplexArray(), ComplexArray());
    m_Host->OnExperimentClosed();
}

bool ReviewSide::LetGoOfReviewedFile()
{
    if (m_DataFileName.empty() && !m_ReviewFile->IsOpen())
        return false;
    const wxString reviewed = FromUtf8(m_DataFileName);
    CloseExperiment();
    // A run names its own title before its sweeps come; one still naming the file goes.
    if (m_Frame != nullptr && !reviewed.empty() && m_Frame->GetTitle().Contains(reviewed))
        SetTitle("FSCV");
    return true;
}

bool ReviewSide::LoadFscvFile(const std::string& chosen)
{
    if (RefuseWhileRecording())
        return false;
    const std::string path =
        chosen.empty()
            ? AskForFile(kDataFileTitle, "*.fscv", "Trivane Binary (*.fscv) | *.fscv", false, false)
            : chosen;
    if (path.empty())
        return false;
    // The file and its database open beside the ones shown: one that fails leaves the
    // window as it was (title, status bar, plots and ring) and says why.
    auto database = std::make_unique<ExperimentDatabase>();
    if (!OpenCompanionDatabase(path, *database)) {
        ShowMessage("Unabled to open parameters database");
        return false;
    }
    auto file = std::make_unique<FSCV_BinaryFile>();
    const auto failOpen = [&](const std::string& reason) {
        ShowMessage(WithReason("Unabled able to open datafile:  " + FromUtf8(path), reason));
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
    SetTitle(wxString::Format("%s: %s", "FSCV", FromUtf8(path)));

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
    ResizeRing(slots);
    m_Processor.SetSamplesPerSweep(int(samplesPerSweep));

    m_ExperimentStart = m_ReviewFile->GetStartTime();
    m_ExperimentEnd = m_ReviewFile->GetEndTime();
    m_StartTime = m_ExperimentStart;
    m_Host->ShowReviewTime(m_ExperimentStart, m_ExperimentEnd, slots * period * 0.25, true);

    // The ring is filled from the review time (the file's start) on; the
    // background is then taken from the selection and the ring reprocessed.
    m_Review.SetFile(m_ReviewFile.get());
    m_Review.SetReviewTime(m_StartTime);
    m_DataSaved = true;
    m_Host->OnExperimentOpened(m_ExperimentDb->IsOpen() ? m_ExperimentDb.get() : nullptr,
                               m_ExperimentStart);
    double span = 0.0;
    m_Review.LoadSweepsFromFile(true, [&] {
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
        ShowMessage(note + "\n" + FromUtf8(path));
    return true;
}

bool ReviewSide::LoadTsvFile(const std::string& chosen)
{
    if (RefuseWhileRecording())
        return false;
    const std::string path =
        chosen.empty() ? AskForFile(kDataFileTitle, "*.tsv", kTsvFilter, false, false) : chosen;
    if (path.empty()) {
        CloseExperiment();
        m_Processor.InvalidateAllSurfaceStrips();
        return true;
    }
    // Read whole before anything shown changes: a file that fails leaves the window as
    // it was.
    const auto fail = [&](const std::string& reason) {
        ShowMessage(WithReason("Unabled to open data file:  " + FromUtf8(path), reason));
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
    m_StartTime = rzHighTime();
    m_Host->OnExperimentOpened(m_ExperimentDb->IsOpen() ? m_ExperimentDb.get() : nullptr,
                               m_StartTime);
    if (m_ExperimentDb->IsOpen())
        m_Host->LoadExperimentParameters(*m_ExperimentDb);

    m_TurnVoltage = x.Get(samples / 2 - 1).re;
    busy.emplace();
    // The file has no times: the slots keep the instrument's sweep period.
    m_Processor.SetSamplesPerSweep(int(samples));
    ResizeRing(m_TsvFile.GetColumnCount());
    ShowFixedRingSize();
    ApplyColumns(m_TsvFile.GetAllColumns());
    m_Processor.UpdateSweepTimes(m_StartTime);

    SetBackgroundFromSelection();
    m_Processor.SetTimeCursor(0.0);
    m_Processor.ReprocessAllSweeps(true);
    SetTitle(wxString::Format("%s: %s", "FSCV", FromUtf8(path)));
    double span = 0.0;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        span = m_Processor.ShownSpanSeconds();
    }
    const double low = m_Processor.GetLowVoltage();
    m_Host->SetVoltammogramRange(low, m_TurnVoltage);
    m_Host->LayoutReviewDisplay(low, m_Processor.GetHighVoltage(), span);
    m_DataSaved = true;
    m_Processor.InvalidateAllSurfaceStrips();
    m_Host->ShowFileSweepCount(m_TsvFile.GetColumnCount());
    m_Host->ShowSweepAtTimeLine(0);
    return true;
}

bool ReviewSide::LoadTarheelFile(const std::string& chosen)
{
    if (RefuseWhileRecording())
        return false;
    const std::string path =
        chosen.empty() ? AskForFile(kDataFileTitle, "*", "Tarheel Data Files (*) | *", false, false)
                       : chosen;
    if (path.empty()) {
        m_Processor.InvalidateAllSurfaceStrips();
        return true;
    }
    m_Host->DisconnectInstrument();
    // Read whole before anything shown changes: a file that fails leaves the window as
    // it was.
    const auto fail = [&](const std::string& reason) {
        ShowMessage(WithReason("Unable to open data file:  " + FromUtf8(path), reason));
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
    ResizeRing(m_TarheelFile.GetColumnCount());
    ShowFixedRingSize();
    const double frequency = m_TarheelFile.GetSweepFrequency();
    if (std::isfinite(frequency) && frequency > 0.0)
        m_Processor.SetSweepPeriod(1.0 / frequency);
    m_ExperimentStart = rzHighTime(m_TarheelFile.GetAcquisitionTime(), 0.0);
    m_Processor.UpdateSweepTimes(m_ExperimentStart);
    ApplyColumns(m_TarheelFile.GetAllColumns());
    SetBackgroundFromSelection();
    m_Processor.ReprocessAllSweeps(true);
    SetTitle(wxString::Format("%s: %s", "FSCV", FromUtf8(path)));
    double first = 0.0;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const ComplexArray& waveform = m_Processor.GetTriangleAxis();
        first = waveform.Get(0).re;
        m_TurnVoltage = waveform.Get(samples / 2).re;
    }
    m_Host->SetVoltammogramRange(first, m_TurnVoltage);
    m_Host->LayoutReviewDisplay(m_Processor.GetLowVoltage(), m_Processor.GetHighVoltage(), -1.0);
    m_DataSaved = true;
    m_Processor.InvalidateAllSurfaceStrips();
    busy.reset();
    m_Host->ShowFileSweepCount(m_TarheelFile.GetColumnCount());
    m_Host->ShowSweepAtTimeLine(-1);
    if (m_TarheelFile.GetPartialSweepBytes() != 0)
        ShowMessage(wxString::Format(
            "The data file ends inside a sweep: its %d complete sweeps were opened.\n%s",
            m_TarheelFile.GetColumnCount(), FromUtf8(path)));
    return true;
}

bool ReviewSide::SaveDataAsTsv(const std::string& chosen)
{
    const std::string path =
        chosen.empty() ? AskForFile("Where to save data?", "data.tsv", kTsvFilter, true, true)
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
        ShowMessage(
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
    m_DataSaved = true;
    SetTitle(wxString::Format("FSCV - %s", FromUtf8(path)));
    return true;
}

bool ReviewSide::ExportTarheel(const std::string& chosen)
{
    const std::string path = chosen.empty()
                               ? AskForFile("Export to Tarheel", "*.tarheel",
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
        ShowMessage(WithReason("Unable to export to Tarheel:  " + FromUtf8(path),
                               samples < FSCV_TarheelFile::kMinSamplesPerSweep
                                   ? "There are no sweeps to export."
                                   : file.GetLastError()));
        return false;
    }
    m_DataSaved = true;
    return true;
}

bool ReviewSide::OpenBackgroundFile(const std::string& chosen)
{
    const std::string path = chosen.empty()
                               ? AskForFile(SweepProcessor::kBackgroundSelectorTitle,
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
        ShowMessage(WithReason("Unable to open background file:  " + FromUtf8(path), error));
        return false;
    }
    return true;
}

// --- Offline reprocessing and exports -----------------------------------------------------

void ReviewSide::OnReviewTimeOrigin(const rzHighTime& origin)
{
    m_Host->SetAnnotationTimeOrigin(origin);
}

void ReviewSide::OnSweepsLoaded(const rzHighTime& fileStart)
{
    m_Host->OnReviewSweepsLoaded(fileStart);
    // The reprocessed ring shows the sweep at the processor's cursor, which need not be
    // where the time line stands (a ring resized, a live run before).
    m_Host->ShowSweepAtTimeLine(-1);
}

void ReviewSide::OnFileTraceReady()
{
    m_Host->OnFileTraceReady(m_Review.GetTraceTimes(), m_Review.GetTraceCurrents());
}

bool ReviewSide::GenerateTimeCurrentPlot()
{
    if (!m_Review.HasOpenFile()) {
        ShowMessage(OfflineReview::kNoFileMessage);
        return false;
    }
    wxString message;
    bool ok = false;
    {
        auto progress =
            MakeProgress(OfflineReview::kProgressTitle, OfflineReview::kProgressMessage,
                         int(std::min<uint32_t>(m_ReviewFile->GetRecordCount(), 1u << 30)));
        ok = m_Review.GenerateTimeCurrentPlot(progress.get(), &message);
    }
    if (!ok)
        ShowMessage(message);
    return ok;
}

bool ReviewSide::RunExport(const std::string& chosen,
                           bool (OfflineReview::*write)(const std::string&, ReviewProgress*,
                                                        std::string*))
{
    const std::string path = chosen.empty() ? AskForFile(OfflineReview::kSaveDialogTitle,
                                                         OfflineReview::kSaveDefaultFile,
                                                         OfflineReview::kSaveFilter, true, true)
                                            : chosen;
    if (path.empty())
        return false;
    std::string error;
    bool ok = false;
    {
        auto progress =
            MakeProgress(OfflineReview::kProgressTitle, OfflineReview::kProgressMessage, 1);
        ok = (m_Review.*write)(path, progress.get(), &error);
    }
    // A cancelled export says nothing: the user asked for it.
    if (!ok && !error.empty())
        ShowMessage(WithReason("Unable to save data file:  " + FromUtf8(path), error));
    return ok;
}

bool ReviewSide::SaveTimeCurrentToTsv(const std::string& path)
{
    if (!m_Review.HasOpenFile()) {
        ShowMessage(OfflineReview::kNoFileMessage);
        return false;
    }
    // Refused before the file dialog: an empty export would only look like data.
    if (m_Review.GetTraceTimes().GetCount() == 0) {
        ShowMessage(OfflineReview::kNoTraceMessage);
        return false;
    }
    return RunExport(path, &OfflineReview::SaveTimeCurrentToTsv);
}

bool ReviewSide::SaveVoltammogramToTsv(const std::string& path)
{
    return RunExport(path, &OfflineReview::SaveVoltammogramToTsv);
}

bool ReviewSide::SaveTimePlotToTsv(const std::string& path)
{
    return RunExport(path, &OfflineReview::SaveTimePlotToTsv);
}

bool ReviewSide::LoadSweepsFromFile(bool autoscale)
{
    if (!m_Review.HasOpenFile())
        return false;
    m_Review.SetReviewTime(m_StartTime);
    m_Review.LoadSweepsFromFile(autoscale);
    return true;
}

void ReviewSide::OnTimeDisplayScroll(const rzHighTime& time)
{
    if (time == m_StartTime)
        return;
    m_StartTime = time;
    m_Review.SetReviewTime(time);
    m_Review.LoadSweepsFromFile();
}

// --- Session ---------------------------------------------------------------------------

void ReviewSide::CaptureState(SessionState& state, const std::string& folder)
{
    state.dataFile = SessionFile::MakeRelative(AbsolutePath(m_DataFileName), folder);
    state.videoFile = SessionFile::MakeRelative(AbsolutePath(m_Host->GetVideoFileName()), folder);
    state.startSeconds = m_StartTime.GetSeconds();
    state.startFraction = m_StartTime.GetFraction();
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        state.ringSize = ring.GetSize();
        const ComplexArray background = m_Processor.GetBackground();
        state.background.clear();
        for (uint32_t k = 0; k < background.GetCount(); ++k)
            state.background.push_back(float(background.Get(k).re));
        state.backgroundStart = m_Processor.GetLastBackgroundStart();
        state.backgroundEnd = m_Processor.GetLastBackgroundEnd();
        state.removeBackground = m_Processor.GetRemoveBackground() ? 1 : 0;
        state.backgroundStartMarker = float(state.backgroundStart);
        state.backgroundEndMarker = float(state.backgroundEnd);
        state.averageCount = m_Processor.GetAverageCount();
        state.medianWidth = m_Processor.GetMedianWidth();
        state.voltageLine = m_Processor.GetTracePotential();
        state.timeLine = float(m_Processor.GetTimeCursor());
        state.currentIndex = std::max(0, m_Processor.GetCursorSlot());
        for (SessionPlotterView* view : {&state.plotter, &state.secondaryPlotter}) {
            view->lineEnabled.assign(size_t(ring.GetSize()), 1);
            for (int i = 0; i < ring.GetSize(); ++i)
                view->lineEnabled[size_t(i)] = ring.Slot(i).shown ? 1 : 0;
        }
    }
    const ComplexArray& times = m_Review.GetTraceTimes();
    const ComplexArray& currents = m_Review.GetTraceCurrents();
    state.traceX.clear();
    state.traceY.clear();
    for (uint32_t i = 0; i < times.GetCount(); ++i)
        state.traceX.push_back(float(times.Get(i).re));
    for (uint32_t i = 0; i < currents.GetCount(); ++i)
        state.traceY.push_back(float(currents.Get(i).re));
    m_Host->CaptureViewState(state);
}

bool ReviewSide::SaveSession(const std::string& chosen)
{
    const std::string path = chosen.empty()
                               ? AskForFile(SessionFile::kSaveTitle, SessionFile::kDefaultFile,
                                            SessionFile::kFilter, true, true)
                               : chosen;
    if (path.empty())
        return false;
    SessionState state;
    CaptureState(state, FolderOf(path));
    std::string error;
    if (!SessionFile::Write(path, state, &error)) {
        ShowMessage(WithReason("Unable to save the session:  " + FromUtf8(path), error));
        return false;
    }
    return true;
}

void ReviewSide::ApplyState(const SessionState& state, int itemsRead, const std::string& folder)
{
    const auto has = [itemsRead](int item) { return itemsRead >= item; };
    if (has(1) && !state.dataFile.empty()) {
        // The stored file itself decides whether the loaded data stay.
        const std::string path = SessionFile::Resolve(state.dataFile, folder);
        if (path != AbsolutePath(m_DataFileName)) {
            if (EndsWithNoCase(path, ".fscv")) {
                if (!LoadFscvFile(path))
                    ShowMessage("Could not open file:  " + FromUtf8(path));
            } else if (EndsWithNoCase(path, ".tsv")) {
                LoadTsvFile(path);
            } else {
                LoadTarheelFile(path);
            }
        }
    }
    if (has(2) && !state.videoFile.empty()) {
        const std::string path = SessionFile::Resolve(state.videoFile, folder);
        if (!m_Host->OpenVideoFile(path))
            ShowMessage("Unable to open video file:  " + FromUtf8(path));
    }
    if (has(3)) {
        int size = 0;
        {
            rzMutexLocker lock(m_Processor.GetLock());
            size = m_Processor.GetRing().GetSize();
        }
        m_Host->ShowRingSize(state.ringSize, m_Review.HasOpenFile());
        // A ring of the same size keeps the sweeps of a text file just loaded.
        if (size != state.ringSize)
            ResizeRing(state.ringSize);
    }
    if (has(5)) {
        m_StartTime = rzHighTime(state.startSeconds, state.startFraction);
        m_Host->ShowCurrentReviewTime(m_StartTime);
    }
    if (has(6)) {
        ComplexArray background;
        for (float v : state.background)
            background.AppendReal(v);
        m_Processor.SetBackground(background);
    }
    if (has(9))
        m_Processor.SetRemoveBackground(state.removeBackground != 0);
    if (has(14))
        m_Processor.SetAverageCount(state.averageCount);
    if (has(15))
        m_Processor.SetMedianWidth(state.medianWidth);
    if (has(18)) {
        m_Processor.SetTracePotential(state.voltageLine);
        rzMutexLocker lock(m_Processor.GetLock());
        m_Processor.RefreshTimePlot();
    }
    if (has(20)) {
        rzMutexLocker lock(m_Processor.GetLock());
        m_Processor.SetTimeCursor(std::isfinite(state.timeLine) ? state.timeLine : 0.0);
        m_Processor.ShowVoltammogramAtCursor();
    }
    if (has(26) && m_Review.HasOpenFile()) {
        m_Review.SetReviewTime(m_StartTime);
        m_Review.LoadSweepsFromFile();
    }
    if (has(34)) {
        ComplexArray times;
        ComplexArray currents;
        for (float v : state.traceX)
            times.AppendReal(v);
        for (float v : state.traceY)
            currents.AppendReal(v);
        m_Review.SetFileTrace(times, currents);
    }
    m_Host->ApplyViewState(state, itemsRead);
}

bool ReviewSide::LoadSession(const std::string& chosen)
{
    if (RefuseWhileRecording())
        return false;
    const std::string path = chosen.empty()
                               ? AskForFile(SessionFile::kLoadTitle, SessionFile::kDefaultFile,
                                            SessionFile::kFilter, false, false)
                               : chosen;
    if (path.empty())
        return false;
    SessionState state;
    SessionFile::ReadResult result;
    std::string error;
    if (!SessionFile::Read(path, state, result, &error)) {
        ShowMessage(WithReason("Unable to open the session file:  " + FromUtf8(path), error));
        return false;
    }
    // Relative names in the file and in later dialogs resolve against its folder.
    const std::string folder = FolderOf(path);
    wxSetWorkingDirectory(FromUtf8(folder));
    {
        // Its data file and video are opened and every view rebuilt: seconds of work.
        wxBusyCursor busy;
        ApplyState(state, result.itemsRead, folder);
    }
    if (!result.Complete()) {
        ShowMessage(
            wxString::Format("The session file is damaged (%s): only the settings before that were "
                             "restored.\n%s",
                             FromUtf8(result.problem), FromUtf8(path)));
    } else if (result.extraBytes != 0) {
        ShowMessage(wxString::Format(
            "The session file holds %llu bytes more than this program writes (another "
            "version?); they were ignored.\n%s",
            static_cast<unsigned long long>(result.extraBytes), FromUtf8(path)));
    }
    return result.Complete();
}

// --- Window ---------------------------------------------------------------------------------

wxImage ReviewSide::CaptureWindowImage()
{
    if (m_Frame == nullptr)
        return wxImage();
    m_Frame->Refresh();
    m_Frame->Update();
    wxYield();
    // The client area: window decorations belong to the window manager, and
    // GL canvases are not in the window's drawable, so each is read back itself.
    const wxSize size = m_Frame->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    wxBitmap bitmap(size);
    {
        wxClientDC window(m_Frame);
        wxMemoryDC memory(bitmap);
        memory.SetBackground(*wxWHITE_BRUSH);
        memory.Clear();
        memory.Blit(0, 0, size.x, size.y, &window, 0, 0, wxCOPY);
    }
    wxImage image = bitmap.ConvertToImage();
    std::vector<wxWindow*> pending(m_Frame->GetChildren().begin(), m_Frame->GetChildren().end());
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        if (!window->IsShownOnScreen() || window->IsTopLevel())
            continue;
        if (auto* canvas = dynamic_cast<kgl_wxGLCanvas*>(window)) {
            const wxImage shot = canvas->GetScreenshot();
            if (shot.IsOk()) {
                const wxPoint at = m_Frame->ScreenToClient(canvas->GetScreenPosition());
                image.Paste(shot, at.x, at.y);
            }
            continue;
        }
        pending.insert(pending.end(), window->GetChildren().begin(), window->GetChildren().end());
    }
    return image;
}

bool ReviewSide::SaveScreenImage(const std::string& chosen)
{
    const std::string path =
        chosen.empty() ? AskForFile("Save Screen", "*.jpg", "*.jpg", true, true, true) : chosen;
    if (path.empty())
        return false;
    const wxImage image = CaptureWindowImage();
    std::string error = "The picture of the window cannot be made.";
    const bool ok = image.IsOk() && SaveImageAsJpeg(image, path, &error);
    if (!ok)
        ShowMessage(WithReason("Unable to save the picture:  " + FromUtf8(path), error));
    return ok;
}

ReviewSide::PrintRequest ReviewSide::MakePrintRequest()
{
    bool autoFit = m_PrintAuto;
    double height = m_PrintHeight;
    double width = m_PrintWidth;
    if (m_Host->GetPrintSettings(&autoFit, &height, &width))
        SetPrintSettings(autoFit, height, width);
    PrintRequest request;
    if (m_PrintAuto)
        return request;
    request.mode = 2;
    request.heightMm = std::max(1, int(std::lround(m_PrintHeight)));
    request.widthMm = std::max(1, int(std::lround(m_PrintWidth)));
    return request;
}

void ReviewSide::PrintPlots()
{
    const wxImage image = CaptureWindowImage();
    const PrintRequest request = MakePrintRequest();
    PrintImage(m_Frame, image, request.mode, request.heightMm, request.widthMm);
}

void ReviewSide::PromptSaveUnsavedData()
{
    if (!m_CheckSave || m_DataSaved)
        return;
    if (ShowUserMessage("Data is unsaved, save?", "Unsaved", wxYES_NO, m_Frame) == wxYES)
        SaveDataAsTsv();
}

bool ReviewSide::HandleClose(bool canVeto)
{
    if (m_CheckSave && !m_DataSaved) {
        // Where the close can be refused, Cancel keeps the window and a save
        // that did not happen keeps it too: the data are never lost unasked.
        const long buttons = canVeto ? (wxYES_NO | wxCANCEL) : wxYES_NO;
        const int answer = ShowUserMessage("Data is unsaved, save?", "Unsaved", buttons, m_Frame);
        if (answer == wxCANCEL && canVeto)
            return false;
        if (answer == wxYES && !SaveDataAsTsv() && canVeto)
            return false;
    }
    m_Host->StopAcquisition();
    CloseExperiment();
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
