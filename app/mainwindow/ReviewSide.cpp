#include "app/mainwindow/ReviewSide.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/SweepViews.h"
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

using BusyCursor = std::optional<wxBusyCursor>;

wxString FromUtf8(const std::string& text)
{
    return ReviewDialogs::FromUtf8(text);
}

wxString WithReason(const wxString& text, const std::string& reason)
{
    return ReviewDialogs::WithReason(text, reason);
}

wxString FileNameOf(const std::string& path)
{
    return wxFileName(FromUtf8(path)).GetFullName();
}

// Reads a table of sweeps (a TSV or Tarheel file) under a busy cursor. Empty when it holds
// sweeps to show, else the message: `failure`, the path and the reason.
template <class TableFile>
wxString ReadSweepTable(TableFile& file, const std::string& path, const wxString& failure)
{
    const auto fail = [&](const std::string& reason) {
        return WithReason(failure + FromUtf8(path), reason);
    };
    bool read = false;
    {
        wxBusyCursor reading;
        read = file.Read(path);
    }
    if (!read)
        return fail(file.GetLastError());
    if (file.GetXValues().GetCount() < uint32_t(SweepProcessor::kMinSamplesPerSweep)
        || file.GetColumnCount() < 1)
        return fail("The file holds no sweeps of at least two samples.");
    return wxString();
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

// --- The kinds of data file ---------------------------------------------------------------

class ReviewSide::DataFileLoader
{
public:
    // What the closing of a load shows of the file now in place.
    struct Shown
    {
        int sweeps = 0;
        // The slot the time line stands on (its own when negative); none leaves it.
        std::optional<int> timeLineSlot;
        // Told the user, with the path, once the file is shown; empty for nothing.
        wxString note;
        // Why the plots over time draw nothing (the status bar's note); empty when they draw.
        wxString emptyPlots;
    };

    virtual ~DataFileLoader() = default;
    virtual wxString DefaultFile() const = 0;
    virtual wxString Filter() const = 0;
    // The file dialog was cancelled: what that does, and the load's result.
    virtual bool NoFileChosen() = 0;
    // Reads the file whole beside the one shown; what the user is told when it
    // cannot be shown, empty when it can.
    virtual wxString Read(const std::string& path) = 0;
    // The experiment before is closed and the title names the file: it fills the
    // ring and the views. The busy cursor goes on where the long work starts.
    virtual Shown Show(const std::string& path, BusyCursor& busy) = 0;
};

// A recording (".fscv") with its experiment database: played into the ring from
// its start.
class ReviewSide::FscvLoader final : public ReviewSide::DataFileLoader
{
public:
    explicit FscvLoader(ReviewSide& side) : m_Side(side) {}
    wxString DefaultFile() const override { return "*.fscv"; }
    wxString Filter() const override { return "Trivane Binary (*.fscv) | *.fscv"; }
    bool NoFileChosen() override { return false; }
    wxString Read(const std::string& path) override;
    Shown Show(const std::string& path, BusyCursor& busy) override;

private:
    ReviewSide& m_Side;
    std::unique_ptr<ExperimentDatabase> m_Database = std::make_unique<ExperimentDatabase>();
    std::unique_ptr<FSCV_BinaryFile> m_File = std::make_unique<FSCV_BinaryFile>();
    bool m_HasReferenceSweep = false;
    uint32_t m_SamplesPerSweep = 0;
    FSCV_BinaryFile::NonFiniteValues m_NotNumbers;
};

wxString ReviewSide::FscvLoader::Read(const std::string& path)
{
    if (!m_Side.OpenCompanionDatabase(path, *m_Database))
        return WithReason("Unabled to open parameters database:  " + FromUtf8(path) + ".db3",
                          m_Database->GetLastError().utf8_string());
    const auto failOpen = [&](const std::string& reason) {
        return WithReason("Unabled able to open datafile:  " + FromUtf8(path), reason);
    };
    if (!m_File->OpenForReading(path))
        return failOpen(m_File->GetLastError());
    // A recording stopped (or killed) before its first sweep holds none; one
    // from an older version may lack its reference sweep too, and is then
    // laid out from its header.
    ComplexArray waveform;
    m_HasReferenceSweep = m_File->ReadWaveform(waveform);
    if (!m_HasReferenceSweep && m_File->GetRecordCount() > 0)
        return failOpen("The file's reference sweep cannot be read.");
    m_SamplesPerSweep = m_HasReferenceSweep ? waveform.GetCount() : m_File->GetSamplesPerSweep();
    if (m_SamplesPerSweep < uint32_t(SweepProcessor::kMinSamplesPerSweep))
        return failOpen("The file's sweeps hold fewer than two samples.");
    bool whole = false;
    {
        wxBusyCursor reading; // every record is read
        whole = m_File->FindNonFiniteValues(&m_NotNumbers);
    }
    if (!whole)
        return failOpen(m_File->GetLastError());
    return wxString();
}

ReviewSide::DataFileLoader::Shown ReviewSide::FscvLoader::Show(const std::string& /*path*/,
                                                               BusyCursor& busy)
{
    ReviewSide& side = m_Side;
    SweepProcessor& processor = side.m_Processor;
    ReviewSideHost& host = *side.m_Host;
    side.m_ReviewFile = std::move(m_File);
    side.m_ExperimentDb = std::move(m_Database);
    side.m_ReadsCompanion = true;
    FSCV_BinaryFile& file = *side.m_ReviewFile;
    ExperimentDatabase& database = *side.m_ExperimentDb;

    // The header's potentials, unless the experiment's parameters say otherwise.
    const double low = file.GetLowPotential();
    const double high = file.GetHighPotential();
    if (std::isfinite(low) && std::isfinite(high) && low < high)
        processor.SetVoltages(low, high);
    if (database.IsOpen())
        host.LoadExperimentParameters(database);

    const uint32_t records = file.GetRecordCount();
    int ringSize = 0;
    {
        rzMutexLocker lock(processor.GetLock());
        ringSize = processor.GetRing().GetSize();
    }
    const int average = processor.GetAverageCount();
    const int slots = ReviewRingSlots(ringSize, records, average);
    // Filling and reprocessing a large ring takes seconds, and no working
    // message is shown for it; the cursor says the program is busy.
    busy.emplace();
    host.ShowRingSize(slots, true);
    // The resized ring's slots stand at the file's period from the start.
    const double period = file.GetSweepPeriod();
    processor.SetSweepPeriod(period);
    side.m_Playback.ResizeRing(slots);
    processor.SetSamplesPerSweep(int(m_SamplesPerSweep));

    side.m_ExperimentStart = file.GetStartTime();
    side.m_ExperimentEnd = file.GetEndTime();
    side.m_Playback.SetStartTime(side.m_ExperimentStart);
    host.ShowReviewTime(side.m_ExperimentStart, side.m_ExperimentEnd, slots * period * 0.25, true);

    // The ring is filled from the review time (the file's start) on; the
    // background is then taken from the selection and the ring reprocessed.
    OfflineReview& review = side.m_Playback.GetOfflineReview();
    side.m_Playback.SetFile(&file);
    review.SetReviewTime(side.m_ExperimentStart);
    side.m_Prompt.SetDataSaved(true);
    host.OnExperimentOpened(database.IsOpen() ? &database : nullptr, side.m_ExperimentStart,
                            side.m_ExperimentStart, side.m_ExperimentEnd);
    review.LoadSweepsFromFile(true, [&] {
        double span = 0.0;
        {
            rzMutexLocker lock(processor.GetLock());
            span = processor.ShownSpanSeconds();
        }
        host.LayoutReviewDisplay(processor.GetLowVoltage(), processor.GetHighVoltage(), span);
        side.SetBackgroundFromSelection();
    });
    Shown shown;
    shown.sweeps = int(std::min<uint32_t>(records, uint32_t(std::numeric_limits<int>::max())));
    shown.note = OpenNote(file, m_HasReferenceSweep, m_NotNumbers);
    if (records > 0)
        shown.emptyPlots = SweepViews::EmptyTimePlotsNote(slots, records, average);
    return shown;
}

// A tab-separated file: a column per sweep, no times, and maybe a companion database.
class ReviewSide::TsvLoader final : public ReviewSide::DataFileLoader
{
public:
    explicit TsvLoader(ReviewSide& side) : m_Side(side) {}
    wxString DefaultFile() const override { return "*.tsv"; }
    wxString Filter() const override { return kTsvFilter; }
    bool NoFileChosen() override;
    wxString Read(const std::string& path) override;
    Shown Show(const std::string& path, BusyCursor& busy) override;

private:
    ReviewSide& m_Side;
    FSCV_TSV_File m_File;
};

bool ReviewSide::TsvLoader::NoFileChosen()
{
    m_Side.CloseExperiment();
    m_Side.m_Processor.InvalidateAllSurfaceStrips();
    return true;
}

wxString ReviewSide::TsvLoader::Read(const std::string& path)
{
    return ReadSweepTable(m_File, path, "Unabled to open data file:  ");
}

ReviewSide::DataFileLoader::Shown ReviewSide::TsvLoader::Show(const std::string& path,
                                                              BusyCursor& busy)
{
    ReviewSide& side = m_Side;
    SweepProcessor& processor = side.m_Processor;
    ReviewSideHost& host = *side.m_Host;
    ExperimentDatabase& database = *side.m_ExperimentDb;
    side.m_ReadsCompanion = true;
    if (side.OpenCompanionDatabase(path, database) && database.IsOpen()) {
        const ExperimentInformationRecord info = database.GetExperimentInformation();
        side.m_ExperimentStart = info.m_StartTime;
        side.m_ExperimentEnd = info.m_EndTime;
    }
    const rzHighTime start;
    side.m_Playback.SetStartTime(start);
    host.OnExperimentOpened(database.IsOpen() ? &database : nullptr, start, side.m_ExperimentStart,
                            side.m_ExperimentEnd);
    if (database.IsOpen())
        host.LoadExperimentParameters(database);

    const ComplexArray x = m_File.GetXValues();
    const uint32_t samples = x.GetCount();
    side.m_TurnVoltage = x.Get(samples / 2 - 1).re;
    busy.emplace();
    // The file has no times: the slots keep the instrument's sweep period.
    processor.SetSamplesPerSweep(int(samples));
    side.m_Playback.ResizeRing(m_File.GetColumnCount());
    side.ShowFixedRingSize();
    side.ApplyColumns(m_File.GetAllColumns());
    processor.UpdateSweepTimes(start);

    side.SetBackgroundFromSelection();
    processor.SetTimeCursor(0.0);
    processor.ReprocessAllSweeps(true);
    double span = 0.0;
    {
        rzMutexLocker lock(processor.GetLock());
        span = processor.ShownSpanSeconds();
    }
    const double low = processor.GetLowVoltage();
    host.SetVoltammogramRange(low, side.m_TurnVoltage);
    host.LayoutReviewDisplay(low, processor.GetHighVoltage(), span);
    side.m_Prompt.SetDataSaved(true);
    processor.InvalidateAllSurfaceStrips();
    Shown shown;
    shown.sweeps = m_File.GetColumnCount();
    shown.timeLineSlot = 0;
    shown.emptyPlots = SweepViews::EmptyTimePlotsNote(
        m_File.GetColumnCount(), uint32_t(m_File.GetColumnCount()), processor.GetAverageCount());
    return shown;
}

// A Tarheel file: its sweeps, their potentials, frequency and acquisition time;
// no database.
class ReviewSide::TarheelLoader final : public ReviewSide::DataFileLoader
{
public:
    explicit TarheelLoader(ReviewSide& side) : m_Side(side) {}
    wxString DefaultFile() const override { return "*"; }
    wxString Filter() const override { return "Tarheel Data Files (*) | *"; }
    bool NoFileChosen() override;
    wxString Read(const std::string& path) override;
    Shown Show(const std::string& path, BusyCursor& busy) override;

private:
    ReviewSide& m_Side;
    FSCV_TarheelFile m_File;
};

bool ReviewSide::TarheelLoader::NoFileChosen()
{
    m_Side.m_Processor.InvalidateAllSurfaceStrips();
    return true;
}

wxString ReviewSide::TarheelLoader::Read(const std::string& path)
{
    return ReadSweepTable(m_File, path, "Unable to open data file:  ");
}

ReviewSide::DataFileLoader::Shown ReviewSide::TarheelLoader::Show(const std::string& /*path*/,
                                                                  BusyCursor& busy)
{
    ReviewSide& side = m_Side;
    SweepProcessor& processor = side.m_Processor;
    busy.emplace();
    const ComplexArray x = m_File.GetXValues();
    const uint32_t samples = x.GetCount();
    // The file keeps the first half of the potentials and the reader continues
    // them by their span, so the apex sits one past the middle.
    processor.SetVoltages(x.Get(0).re, x.Get(std::min(samples / 2 + 1, samples - 1)).re);
    processor.SetSamplesPerSweep(int(samples));
    side.m_Playback.ResizeRing(m_File.GetColumnCount());
    side.ShowFixedRingSize();
    const double frequency = m_File.GetSweepFrequency();
    if (std::isfinite(frequency) && frequency > 0.0)
        processor.SetSweepPeriod(1.0 / frequency);
    side.m_ExperimentStart = rzHighTime(m_File.GetAcquisitionTime(), 0.0);
    processor.UpdateSweepTimes(side.m_ExperimentStart);
    side.ApplyColumns(m_File.GetAllColumns());
    side.SetBackgroundFromSelection();
    processor.ReprocessAllSweeps(true);
    double first = 0.0;
    {
        rzMutexLocker lock(processor.GetLock());
        const ComplexArray& waveform = processor.GetTriangleAxis();
        first = waveform.Get(0).re;
        side.m_TurnVoltage = waveform.Get(samples / 2).re;
    }
    side.m_Host->SetVoltammogramRange(first, side.m_TurnVoltage);
    side.m_Host->LayoutReviewDisplay(processor.GetLowVoltage(), processor.GetHighVoltage(), -1.0);
    side.m_Prompt.SetDataSaved(true);
    processor.InvalidateAllSurfaceStrips();
    Shown shown;
    shown.sweeps = m_File.GetColumnCount();
    shown.timeLineSlot = -1;
    if (m_File.GetPartialSweepBytes() != 0)
        shown.note = wxString::Format(
            "The data file ends inside a sweep: its %d complete sweeps were opened.",
            m_File.GetColumnCount());
    return shown;
}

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

int ReviewSide::ReviewRingSlots(int ringSize, uint32_t records, int average)
{
    // A file without sweeps keeps the ring as it is, so that the next file is not
    // shown in a ring of one slot.
    if (records == 0)
        return ringSize;
    const int needed = std::max(average, 1) + 1;
    int slots = ringSize;
    // A ring left small (by a text file's few columns) would show nothing of this file.
    if (slots < needed)
        slots = std::max(needed, SweepViews::kDefaultRingSize);
    slots = std::min(slots, SweepRing::kMaxSlots);
    return int(std::min<uint32_t>(uint32_t(slots), records));
}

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
    // The ending decides the loader whatever its case ("RUN.FSCV"), as for a session.
    // The instrument is left only once the file has been read whole.
    if (ReviewDialogs::EndsWithNoCase(path, ".tsv")) {
        TsvLoader loader(*this);
        LoadDataFile(loader, path, true);
    } else if (ReviewDialogs::EndsWithNoCase(path, ".fscv")) {
        FscvLoader loader(*this);
        LoadDataFile(loader, path, true);
    } else {
        m_Dialogs.ShowMessage("Unable to open data file:  " + FromUtf8(path)
                              + "\nOnly recordings (.fscv) and tab-separated files (.tsv) open "
                                "here.");
    }
}

bool ReviewSide::LoadDataFile(DataFileLoader& loader, const std::string& chosen,
                              bool leavesInstrument)
{
    if (m_Dialogs.RefuseWhileRecording())
        return false;
    const std::string path = chosen.empty()
                               ? m_Dialogs.AskForFile(kDataFileTitle, loader.DefaultFile(),
                                                      loader.Filter(), false, false)
                               : chosen;
    if (path.empty())
        return loader.NoFileChosen();
    // Read whole before anything shown changes: a file that fails leaves the window as
    // it was (title, status bar, plots and ring) and says why.
    const wxString failure = loader.Read(path);
    if (!failure.empty()) {
        m_Dialogs.ShowMessage(failure);
        return false;
    }
    // A file about to be shown: a live instrument is left for it, and the user told.
    const bool leftInstrument = leavesInstrument && m_Host->IsInstrumentConnected();
    if (leavesInstrument)
        m_Host->DisconnectInstrument();
    CloseExperiment();
    m_Host->ReleaseLiveRing();
    m_DataFileName = path;
    m_Dialogs.SetTitle(wxString::Format("%s: %s", "FSCV", FromUtf8(path)));
    BusyCursor busy;
    const DataFileLoader::Shown shown = loader.Show(path, busy);
    // Off before any message: a box never shows under the busy cursor.
    busy.reset();
    m_Host->ShowFileSweepCount(shown.sweeps);
    wxString status =
        leftInstrument ? "Disconnected from the instrument to review " + FileNameOf(path) : "";
    if (!status.empty() && !shown.emptyPlots.empty())
        status += ". ";
    m_Dialogs.ShowStatusNote(status + shown.emptyPlots);
    if (shown.timeLineSlot)
        m_Host->ShowSweepAtTimeLine(*shown.timeLineSlot);
    if (!shown.note.empty())
        m_Dialogs.ShowMessage(shown.note + "\n" + FromUtf8(path));
    return true;
}

bool ReviewSide::LoadFscvFile(const std::string& path)
{
    FscvLoader loader(*this);
    return LoadDataFile(loader, path, false);
}

bool ReviewSide::LoadTsvFile(const std::string& path)
{
    TsvLoader loader(*this);
    return LoadDataFile(loader, path, false);
}

bool ReviewSide::LoadTarheelFile(const std::string& path)
{
    TarheelLoader loader(*this);
    return LoadDataFile(loader, path, true);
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
    // A new one holds what the recording itself tells of its experiment, its times, and
    // nothing else.
    if (!existed && m_ReviewFile->IsOpen()) {
        ExperimentInformationRecord information = m_ExperimentDb->GetExperimentInformation();
        information.SetStartTime(m_ExperimentStart);
        information.SetEndTime(m_ExperimentEnd);
        m_ExperimentDb->SetExperimentInformation(information);
    }
    return m_ExperimentDb.get();
}

void ReviewSide::CloseExperiment()
{
    m_DataFileName.clear();
    m_ReadsCompanion = false;
    if (m_ExperimentDb->IsOpen()) {
        m_Host->SaveReviewedParameters(*m_ExperimentDb);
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
    // What the note said of the file (why its plots stayed empty, that the instrument
    // was left for it) no longer holds.
    m_Dialogs.ShowStatusNote(wxString());
    // A run names its own title before its sweeps come; one still naming the file goes.
    wxTopLevelWindow* frame = m_Dialogs.GetFrame();
    if (frame != nullptr && !reviewed.empty() && frame->GetTitle().Contains(reviewed))
        m_Dialogs.SetTitle("FSCV");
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
    m_Dialogs.ShowStatusNote(
        wxString::Format("Saved %zu sweeps as text to %s", columns.size(), FromUtf8(path)));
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
    m_Dialogs.ShowStatusNote(
        wxString::Format("Exported %zu sweeps as Tarheel to %s", sweeps.size(), FromUtf8(path)));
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
