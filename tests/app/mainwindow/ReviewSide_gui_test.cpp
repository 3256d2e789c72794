/*
 * Drives a ReviewSide against real files in a temporary folder, with a recording host, caught
 * message boxes and scripted file dialogs in place of a user. The fixture writes recordings whose
 * samples come from a formula of record and sample number, so a test can work out what the ring,
 * the trace and the exports should hold. Control runs from a load, save or export on the review
 * into the shared SweepProcessor and out to the host's counters, and the tests read all three. The
 * ring is shared state and is read under the processor's lock. The review has to be destroyed
 * before the frame, and the ring size, averaging and filter settings have to be in place before
 * the load whose result they shape.
 */
#include "app/mainwindow/ReviewSide.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/ReviewProgressDialog.h"
#include "core/rzMutex.h"
#include "storage/files/ByteOrder.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/ExportedTsv.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/SweepProcessor.h"
#include "widgets/WindowUtilities.h"

#include <gtest/gtest.h>
#include <wx/cmndata.h>
#include <wx/dir.h>
#include <wx/dcps.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <functional>
#include <sstream>

using fscv::test::ExportedValues;
using fscv::test::MessageBoxCatcher;
using fscv::test::TempDir;

namespace {

constexpr int kSamples = 100;
constexpr double kPeriod = 0.1;

// The noisy current of sample k of record r: a peak that moves with r plus noise.
double RecordedValue(int r, int k)
{
    // Unsigned arithmetic wraps by definition, so the same r and k give the same value on every
    // platform. The tests rely on this when they compute a recorded value again instead of keeping
    // it.
    uint32_t state = uint32_t(r) * 2654435761u ^ uint32_t(k) * 40503u;
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2^24 lie in [0, 1), so the noise is in [-0.5, 0.5) and adds at
    // most 0.15 to the current after its factor of 0.3.
    const double noise = double(state >> 8) / double(1u << 24) - 0.5;
    // The peak sits at sample 30 + r % 20, for example 45 for record 15, and its place repeats
    // after 20 records. The 0.01 * r term still tells records 0 and 20 apart, by 0.2 before noise.
    return 5.0 * std::exp(-0.01 * (k - 30 - r % 20) * (k - 30 - r % 20)) + 0.3 * noise + 0.01 * r;
}

// What the host saw of the review.
class RecordingHost : public ReviewSideHost
{
public:
    bool recording = false;
    int disconnects = 0;
    int opened = 0;
    int closed = 0;
    int stops = 0;
    int rescales = 0;
    // Stays -1 until a session applies its view, so a test can tell "not applied" from "applied
    // with few items".
    int viewItems = -1;
    // Starts at -2 because -1 is a span the review really passes, as it does for a Tarheel file.
    double layoutSpan = -2.0;
    bool busyAtLayout = false; // the busy cursor was on when the display was laid out
    bool busyAtSave = false;
    std::string videoName;
    // A test clears this to play a video that cannot be opened.
    bool videoOpens = true;
    std::string videoOpened;
    // Serves both ways: CaptureViewState hands it to a session being saved and ApplyViewState
    // overwrites it from a loaded one.
    SessionViewBox colourBox;
    int ringShown = -1; // the "Sweeps:" spin's value, and whether it may be changed
    bool ringEnabled = false;

    bool IsRecording() const override { return recording; }
    void DisconnectInstrument() override { ++disconnects; }
    void StopAcquisition() override { ++stops; }
    void OnExperimentOpened(ExperimentDatabase*, const rzHighTime&, const rzHighTime&,
                            const rzHighTime&) override
    {
        ++opened;
    }
    void OnExperimentClosed() override { ++closed; }
    void LayoutReviewDisplay(double, double, double span) override
    {
        layoutSpan = span;
        busyAtLayout = wxIsBusy();
    }
    void SaveExperimentParameters(ExperimentDatabase&) override { busyAtSave = wxIsBusy(); }
    // The markers are fixed at 0 and 3 and reported as present, so the tests run with a background
    // range without any plot behind it.
    bool GetBackgroundMarkers(double* start, double* end) const override
    {
        *start = 0;
        *end = 3;
        return true;
    }
    void RescaleColourPlot() override { ++rescales; }
    void CaptureViewState(SessionState& state) override { state.colourBox = colourBox; }
    // The item count says how much of the session was read. Below 17 the colour box in the state
    // is not taken over, so a session cut at 15 items leaves the host's box as it was.
    void ApplyViewState(const SessionState& state, int items) override
    {
        viewItems = items;
        if (items >= 17)
            colourBox = state.colourBox;
    }
    std::string GetVideoFileName() const override { return videoName; }
    bool OpenVideoFile(const std::string& path) override
    {
        videoOpened = path;
        return videoOpens;
    }
    void ShowRingSize(int slots, bool enabled) override
    {
        ringShown = slots;
        ringEnabled = enabled;
    }
};

// Lets the given number of updates pass and refuses the ones after it. CancelAfter(5) returns true
// for updates 1 to 5 and false from the sixth on, because the count is compared before it is
// lowered. A large count such as 1000 serves as a progress display that does not cancel a short
// run and puts no dialog on screen.
class CancelAfter : public ReviewProgress
{
public:
    explicit CancelAfter(int updates) : m_Left(updates) {}
    bool Update(int, int, const wxString&) override { return m_Left-- > 0; }

private:
    int m_Left;
};

// Holds one review with its own frame, processor and host for each test. The tests start from the
// same settings: 100 samples per sweep, a period of 0.1 s, a ring of 50, no median filter and no
// averaging. With the last two off, the ring's samples can be compared with RecordedValue
// directly.
class ReviewSideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The image handlers are global to the process and SetUp runs for each test, so they are
        // registered only when the JPEG one is not there yet.
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
            wxInitAllImageHandlers();
        frame = new wxFrame(nullptr, wxID_ANY, "FSCV", wxDefaultPosition, wxSize(640, 480));
        // As the frame's only child the panel is stretched over the whole client area, which is
        // why a captured picture has its colour in the middle.
        panel = new wxPanel(frame, wxID_ANY);
        panel->SetBackgroundColour(wxColour(200, 30, 40));
        processor.SetVoltages(-0.4, 1.1);
        // Record takes its waveform from this processor, so the sample count has to be set before
        // a recording is made. A failure here is fatal and keeps the test body from running.
        ASSERT_TRUE(processor.SetSamplesPerSweep(kSamples));
        processor.SetSweepPeriod(kPeriod);
        processor.SetSweepCount(50);
        processor.SetMedianFilter(false);
        processor.SetAverageCount(1);
        // The review receives the frame, the processor and the host from outside, so these have to
        // outlive it.
        review = std::make_unique<ReviewSide>(frame, processor, &host);
    }
    void TearDown() override
    {
        // The review goes first because it was given a pointer to the frame that is destroyed
        // next.
        review.reset();
        // Destroy only marks a top-level window for deletion; the events pumped afterwards give
        // wxWidgets the chance to delete it before the next test looks at the window list.
        frame->Destroy();
        fscv::test::PumpEvents();
    }

    std::string Record(const std::string& name, int records)
    {
        // Writes through the real file class: the waveform and header values first, then the
        // records in time order. The checks inside are non-fatal, so a failed write shows up as
        // its own failure ahead of those of the calling test. With records = 0 the file ends after
        // the header and the waveform.
        const std::string path = dir.File(name);
        FSCV_BinaryFile file;
        EXPECT_TRUE(file.Create(path)) << file.GetLastError();
        EXPECT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
        EXPECT_TRUE(file.SetLowPotential(-0.4f));
        EXPECT_TRUE(file.SetHighPotential(1.1f));
        EXPECT_TRUE(file.SetSweepPeriod(kPeriod));
        EXPECT_TRUE(file.SetStartTime(start));
        for (int r = 0; r < records; ++r) {
            ComplexArray sweep;
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(RecordedValue(r, k));
            EXPECT_TRUE(file.AppendRecord(sweep, RecordTime(r)));
        }
        EXPECT_TRUE(file.Close());
        return path;
    }
    // Gives the time written with record r: record 15 lies 1.5 s after the start.
    rzHighTime RecordTime(int r) const { return rzHighTime::AddSeconds(start, kPeriod * r); }
    // Takes the processor's lock itself, so callers use it outside their own locked blocks.
    int RingSize()
    {
        rzMutexLocker lock(processor.GetLock());
        return processor.GetRing().GetSize();
    }
    // Collects the samples of the slots under the lock, so a test can compare them with the ring's
    // contents after the ring has been cleared and loaded again.
    std::vector<ComplexArray> RingSamples()
    {
        rzMutexLocker lock(processor.GetLock());
        std::vector<ComplexArray> slots;
        for (int i = 0; i < processor.GetRing().GetSize(); ++i)
            slots.push_back(processor.GetRing().Slot(i).samples);
        return slots;
    }
    // Answers the next file dialog with the path (or cancels it when empty).
    void AnswerFileDialog(const std::string& path)
    {
        // The answer stays in force for all later dialogs until it is replaced, not just for one.
        // The path is captured by value because the caller's string may be gone by then, and the
        // request is noted before the answer is given.
        review->SetFileChooser([this, path](const ReviewSide::FileRequest& request) {
            asked.push_back(request);
            return path;
        });
    }
    // Grows over the whole test; a test that counts dialogs clears it first or looks at the last
    // entry.
    std::vector<ReviewSide::FileRequest> asked;

    TempDir dir;
    MessageBoxCatcher catcher;
    const rzHighTime start{1700000000, 0.25};
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    SweepProcessor processor;
    RecordingHost host;
    // Declared last, so even without TearDown it would be destroyed before the host, the processor
    // and the frame pointer it was built with.
    std::unique_ptr<ReviewSide> review;
};

} // namespace

// Opens a recording shorter than the ring and one longer than it. The ring ends up with the
// smaller of the two counts: 30 records in a ring of 50 give 30 slots, 80 records give 50. The
// slots hold the first records in order, with the times they were written with.
TEST_F(ReviewSideTest, OpensARecordingAndShowsEverySweepOfIt)
{
    struct Case
    {
        int records, ring, expectedSlots;
    };
    for (const Case c : {Case{30, 50, 30}, Case{80, 50, 50}}) {
        // Set again for each case, because the load before may have shrunk the ring: after the 30
        // records it has only 30 slots.
        processor.SetSweepCount(c.ring);
        const std::string path = Record("run" + std::to_string(c.records) + ".fscv", c.records);
        const std::string before = fscv::test::ReadFileBytes(path);
        ASSERT_TRUE(review->LoadFscvFile(path)) << c.records;
        EXPECT_TRUE(catcher.boxes.empty());
        EXPECT_EQ(RingSize(), c.expectedSlots);
        EXPECT_EQ(review->GetDataFileName(), path);
        EXPECT_EQ(frame->GetTitle(), "FSCV: " + path);
        EXPECT_TRUE(review->IsDataSaved());
        EXPECT_EQ(review->GetStartTime(), start);
        EXPECT_NEAR(processor.GetSweepPeriod(), kPeriod, 1e-6);
        // The span runs from the first sweep to the last, so it counts gaps and not slots: 29 *
        // 0.1 = 2.9 s for 30 slots and 4.9 s for 50.
        EXPECT_NEAR(host.layoutSpan, kPeriod * (c.expectedSlots - 1), 1e-6);
        {
            // The block limits the lock to the comparison of the slots; the file checks after it
            // run without holding it.
            rzMutexLocker lock(processor.GetLock());
            const SweepRing& ring = processor.GetRing();
            for (int s = 0; s < ring.GetSize(); ++s) {
                const SweepSlot& slot = ring.Slot(s);
                // Fatal, since the loop below would otherwise index samples that are not there.
                ASSERT_EQ(slot.samples.GetCount(), uint32_t(kSamples)) << s;
                // The file stores samples as 32-bit floats, so the expected value is rounded to
                // float as well and can then be compared exactly.
                for (int k = 0; k < kSamples; ++k)
                    ASSERT_EQ(slot.samples.Get(uint32_t(k)).re, double(float(RecordedValue(s, k))))
                        << s << " " << k;
                EXPECT_EQ(slot.time, RecordTime(s));
            }
        }
        // Reviewing changes neither the recording nor its folder.
        EXPECT_EQ(fscv::test::ReadFileBytes(path), before);
        EXPECT_FALSE(wxFileName::FileExists(path + ".db3"));
    }
}

// Goes through the open command rather than a loader, so it covers the dialog, the choice of
// loader by file ending and the moment the instrument is disconnected. That happens only once a
// file of a known kind has been chosen: neither a cancelled dialog nor an unknown ending raises
// the count.
TEST_F(ReviewSideTest, OpenCommandPicksTheLoaderByEndingInAnyCaseAndSaysWhatItCannotOpen)
{
    const std::string path = Record("run.fscv", 10);
    AnswerFileDialog("");
    review->OpenDataFile();
    EXPECT_EQ(host.disconnects, 0); // a cancelled dialog keeps the instrument
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Select Data File");
    EXPECT_EQ(asked[0].filter,
              "Trivane Files (*.tsv;*.fscv)|*.tsv;*.fscv|Tab Seperated Files (*.tsv) | "
              "*.tsv|Continous Trivane(*.fscv)|*.fscv");
    EXPECT_FALSE(asked[0].save);
    AnswerFileDialog(path);
    review->OpenDataFile();
    EXPECT_EQ(host.disconnects, 1);
    EXPECT_EQ(review->GetDataFileName(), path);

    // The ending picks the loader whatever its case; a tab-separated file opens
    // whether or not its last line ends with a line break.
    struct Case
    {
        const char* name;
        std::string content; // empty: a copy of the recording
        int slots;           // -1: nothing opens
    };
    const std::string recording = fscv::test::ReadFileBytes(path);
    // In the text cases the first line gives the number of sweeps and then of rows, and each row
    // starts with its x value. "3 2" followed by rows of four numbers therefore opens as 3 slots.
    // The last two cases hold usable content under an ending that is not known, so only the name
    // can be the reason for the refusal.
    const Case cases[] = {
        {"RUN.FSCV", "", 10},
        {"Mixed.Fscv", "", 10},
        {"DATA.TSV",
         "3\t2\n0.000000\t1.000000\t2.000000\t3.000000\n"
         "1.000000\t2.000000\t3.000000\t4.000000\n",
         3},
        {"no-break.Tsv", "2\t2\n0.000000\t1.000000\t2.000000\n1.000000\t2.000000\t3.000000", 2},
        {"notes.txt", "2\t2\n0 1 2\n1 2 3\n", -1},
        {"run.fscv.bak", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catcher.boxes.clear();
        // Closed before each case, so that a refused file has to leave the data file name empty
        // instead of showing the one of the case before.
        review->CloseExperiment();
        // The counter runs on through the loop, so each case compares it with its own starting
        // value.
        const int disconnects = host.disconnects;
        const std::string file = dir.File(c.name);
        fscv::test::WriteFileBytes(file, c.content.empty() ? recording : c.content);
        AnswerFileDialog(file);
        review->OpenDataFile();
        if (c.slots < 0) {
            // Told, and nothing else changes: the instrument stays connected.
            ASSERT_EQ(catcher.boxes.size(), 1u);
            // rfind with position 0 can only match at the very start, so this tests for a prefix
            // and lets the rest of the message vary.
            EXPECT_EQ(catcher.boxes[0].message.rfind("Unable to open data file:  " + file, 0), 0u)
                << catcher.boxes[0].message;
            EXPECT_EQ(catcher.boxes[0].caption, "Message");
            EXPECT_EQ(review->GetDataFileName(), "");
            EXPECT_EQ(host.disconnects, disconnects);
            continue;
        }
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(catcher.boxes.empty()) << catcher.boxes.front().message;
        EXPECT_EQ(review->GetDataFileName(), file);
        EXPECT_EQ(RingSize(), c.slots);
        EXPECT_EQ(host.disconnects, disconnects + 1);
    }
}

// Saves one ring in two formats and reads each back. The text file has to agree to 1e-5, the
// Tarheel file to about one step of its 16-bit scale. Both reloads fix the ring size to the sweeps
// in the file, while a recording leaves the size open to change.
TEST_F(ReviewSideTest, SavedTextAndTarheelFilesReopenWithEverySlot)
{
    ASSERT_TRUE(review->LoadFscvFile(Record("run.fscv", 20)));
    // Taken before anything is saved or cleared; both reloads are compared with these samples.
    const std::vector<ComplexArray> recorded = RingSamples();
    // Marked unsaved by hand, so that the check after the save shows that saving sets the flag
    // again.
    review->SetDataSaved(false);

    const std::string tsv = dir.File("ring.tsv");
    ASSERT_TRUE(review->SaveDataAsTsv(tsv));
    EXPECT_TRUE(review->IsDataSaved());
    // A saved ring is titled with " - " and an opened file with ": ", so the title tells which of
    // the two happened last.
    EXPECT_EQ(frame->GetTitle(), "FSCV - " + tsv);
    EXPECT_TRUE(wxFileName::FileExists(tsv + ".db3"));
    const std::string tarheel = dir.File("ring.tarheel");
    ASSERT_TRUE(review->ExportTarheel(tarheel));

    // Emptied first, so the samples compared below can only come from the text file.
    processor.ClearSweeps();
    EXPECT_EQ(host.ringShown, 20);
    EXPECT_TRUE(host.ringEnabled);
    // Put back to -1 because the recording has already reported 20, and the same number would
    // otherwise prove nothing.
    host.ringShown = -1;
    ASSERT_TRUE(review->LoadTsvFile(tsv));
    ASSERT_EQ(RingSize(), 20);
    // A text file's columns are the ring: the spin shows their count, greyed.
    EXPECT_EQ(host.ringShown, 20);
    EXPECT_FALSE(host.ringEnabled);
    std::vector<ComplexArray> reread = RingSamples();
    for (int s = 0; s < 20; ++s)
        for (int k = 0; k < kSamples; ++k)
            ASSERT_NEAR(reread[size_t(s)].Get(uint32_t(k)).re,
                        recorded[size_t(s)].Get(uint32_t(k)).re, 1e-5);
    // The turn is the last potential of the first half of the written x column.
    EXPECT_NEAR(review->GetTurnVoltage(), -0.4 + (kSamples / 2 - 1) * 3.0 / kSamples, 1e-5);

    // A ring of 5 shows that the load grows it to the 20 sweeps of the file instead of filling
    // what is there.
    processor.SetSweepCount(5);
    host.ringShown = -1;
    ASSERT_TRUE(review->LoadTarheelFile(tarheel));
    ASSERT_EQ(RingSize(), 20);
    EXPECT_EQ(host.ringShown, 20);
    EXPECT_FALSE(host.ringEnabled);
    EXPECT_NEAR(processor.GetLowVoltage(), -0.4, 1e-6);
    EXPECT_NEAR(processor.GetHighVoltage(), 1.1, 1e-6);
    EXPECT_NEAR(processor.GetSweepPeriod(), kPeriod, 1e-6);
    // The Tarheel load passes -1 instead of a span in seconds, unlike the recording, whose span
    // follows from its sweep times.
    EXPECT_EQ(host.layoutSpan, -1.0);
    double largest = 0;
    for (const ComplexArray& sweep : recorded)
        for (uint32_t k = 0; k < sweep.GetCount(); ++k)
            largest = std::max(largest, std::fabs(sweep.Get(k).re));
    // One unit of a signed 16-bit scale whose full range is the largest sample. The samples here
    // stay below 5 + 0.15 + 0.19 = 5.34, so a step is at most about 0.00016.
    const double step = largest / 32767.0;
    reread = RingSamples();
    // Just over one whole step is allowed, so a value may be rounded or cut to its neighbour on
    // the scale, but not further.
    for (int s = 0; s < 20; ++s)
        for (int k = 0; k < kSamples; ++k)
            ASSERT_NEAR(reread[size_t(s)].Get(uint32_t(k)).re,
                        recorded[size_t(s)].Get(uint32_t(k)).re, 1.01 * step);
    EXPECT_TRUE(catcher.boxes.empty());
}

// Checks the averaged trace, its export, the time plot and the voltammogram against values worked
// out from the recording formula. The 40 records all fit in the ring of 50, so slot and record
// numbers agree throughout.
TEST_F(ReviewSideTest, ReprocessedTraceAndExportsMatchTheRecording)
{
    const int records = 40;
    const int average = 3;
    ASSERT_TRUE(review->LoadFscvFile(Record("run.fscv", records)));
    processor.SetAverageCount(average);
    processor.ReprocessAllSweeps(false); // as the "Inter-Sweep Average" spin does
    processor.SetTracePotential(0.2);
    const uint32_t b = OfflineReview::TraceIndexForWaveform(processor.GetTriangleAxis(), 0.2);
    // On this axis 0.2 V is first reached 20 steps of 0.03 V after the start, so an index of 0
    // could not be right.
    ASSERT_GT(b, 0u);
    ASSERT_TRUE(review->GenerateTimeCurrentPlot());

    // Point v: the mean of records v - A + 1 .. v, for v = A .. count - A - 1.
    std::vector<double> expected;
    // With 40 records and an average of 3, v runs from 3 to 36 and gives 34 points. The first is
    // the mean of records 1, 2 and 3; record 0 is not part of any point.
    for (int v = average; v < records - average; ++v) {
        double sum = 0;
        // Rounded to float as in the file before summing, because the trace is compared to 1e-9,
        // far finer than the float rounding.
        for (int r = v - average + 1; r <= v; ++r)
            sum += double(float(RecordedValue(r, int(b))));
        expected.push_back(sum / average);
    }
    const ComplexArray& currents = review->GetOfflineReview().GetTraceCurrents();
    const ComplexArray& times = review->GetOfflineReview().GetTraceTimes();
    ASSERT_EQ(currents.GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(currents.Get(uint32_t(i)).re, expected[i], 1e-9) << i;
        // Point i belongs to the newest record in its mean, number i + 3, so the first point lies
        // at 0.3 s.
        EXPECT_NEAR(times.Get(uint32_t(i)).re, kPeriod * double(i + average), 1e-6) << i;
    }

    const std::string trace = dir.File("trace.tsv");
    ASSERT_TRUE(review->SaveTimeCurrentToTsv(trace));
    const auto rows = ExportedValues(trace, 1);
    ASSERT_EQ(rows.size(), expected.size());
    // The tolerance is relative for currents above 1 and absolute below, so values close to zero
    // do not ask for more digits than the text holds.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i][0], expected[i], 1e-4 * std::max(1.0, std::fabs(expected[i]))) << i;

    // Time plot: the slots it draws, 0 .. N - A; voltammogram: one row per sample.
    ASSERT_TRUE(review->SaveTimePlotToTsv(dir.File("timeplot.tsv")));
    // Slots 0 to 37 are drawn, so 40 records averaged by 3 give 38 rows, four more than the trace
    // has points.
    EXPECT_EQ(ExportedValues(dir.File("timeplot.tsv"), 1).size(), size_t(records - average + 1));
    ASSERT_TRUE(review->SaveVoltammogramToTsv(dir.File("cv.tsv")));
    const auto cv = ExportedValues(dir.File("cv.tsv"), 2);
    ASSERT_EQ(cv.size(), size_t(kSamples));
    EXPECT_NEAR(cv[0][0], -0.4, 1e-5);
    // Sample 50 is 50 steps of 0.03 V above -0.4 V, which is the upper turn at 1.1 V.
    EXPECT_NEAR(cv[kSamples / 2][0], 1.1, 1e-5);
    EXPECT_TRUE(catcher.boxes.empty());

    // A cancelled trace keeps the points made so far.
    review->SetProgressFactory(
        [](const wxString&, const wxString&, int) { return std::make_unique<CancelAfter>(5); });
    // Cancelling counts as success here, because the points made up to then are a usable trace.
    // The five updates that pass give the five points checked below.
    EXPECT_TRUE(review->GenerateTimeCurrentPlot());
    EXPECT_EQ(review->GetOfflineReview().GetTraceCurrents().GetCount(), 5u);
}

// Neither the trace nor its export can work without an open file. Each call gives its own box, and
// the export leaves no file behind although it was given a path.
TEST_F(ReviewSideTest, TraceWithoutAFileAsksForOne)
{
    EXPECT_FALSE(review->GenerateTimeCurrentPlot());
    EXPECT_FALSE(review->SaveTimeCurrentToTsv(dir.File("x.tsv")));
    ASSERT_EQ(catcher.boxes.size(), 2u);
    EXPECT_EQ(catcher.boxes[0].message, "Open a file first.");
    EXPECT_EQ(catcher.boxes[0].caption, "Message");
    EXPECT_FALSE(wxFileName::FileExists(dir.File("x.tsv")));
}

// Every file question of the review, with its own texts and mode; a cancelled one
// changes nothing and says nothing.
TEST_F(ReviewSideTest, EachFileDialogAsksWithItsTextsAndACancelChangesNothing)
{
    const std::string data = Record("open.fscv", 10);
    ASSERT_TRUE(review->LoadFscvFile(data));
    const std::string tsvFilter = "Tab Seperated Files (*.tsv) | *.tsv";
    const std::string sessionFilter = "Trivane Session (*.fscv_session) | *.fscv_session";
    struct Case
    {
        const char* title;
        const char* defaultFile;
        std::string filter;
        bool save;
        bool overwritePrompt;
        bool changeDirectory;
        std::function<void()> ask;
    };
    // The order matters: the last two loaders close the experiment, so the cases that need the
    // open recording come before them. Both of these also return true when their dialog is
    // cancelled, while the recording loader returns false.
    const std::vector<Case> cases = {
        {"Save Screen", "*.jpg", "*.jpg", true, true, true, [&] { review->SaveScreenImage(); }},
        {"Where to save data?", "data.tsv", tsvFilter, true, true, false,
         [&] { review->SaveDataAsTsv(); }},
        {"Export to Tarheel", "*.tarheel", "Trivane Session (*.tarheel) | *.tarheel", true, true,
         false, [&] { review->ExportTarheel(); }},
        {"Select Background File", "backgrounds.tsv", tsvFilter, false, false, false,
         [&] { review->OpenBackgroundFile(); }},
        {"Save Session", "*.fscv_session", sessionFilter, true, true, false,
         [&] { review->SaveSession(); }},
        {"Load Session", "*.fscv_session", sessionFilter, false, false, false,
         [&] { review->LoadSession(); }},
        {"Where to save data?", "data.tsv", tsvFilter, true, true, false,
         [&] {
             EXPECT_TRUE(review->GenerateTimeCurrentPlot()); // a trace to save
             review->SaveTimeCurrentToTsv();
         }},
        {"Where to save data?", "data.tsv", tsvFilter, true, true, false,
         [&] { review->SaveVoltammogramToTsv(); }},
        {"Where to save data?", "data.tsv", tsvFilter, true, true, false,
         [&] { review->SaveTimePlotToTsv(); }},
        {"Select Data File", "*.fscv", "Trivane Binary (*.fscv) | *.fscv", false, false, false,
         [&] { EXPECT_FALSE(review->LoadFscvFile("")); }},
        // The two loaders below close the experiment before they ask.
        {"Select Data File", "*", "Tarheel Data Files (*) | *", false, false, false,
         [&] { EXPECT_TRUE(review->LoadTarheelFile("")); }},
        {"Select Data File", "*.tsv", tsvFilter, false, false, false,
         [&] { EXPECT_TRUE(review->LoadTsvFile("")); }},
    };
    const ComplexArray background = processor.GetBackground();
    for (const Case& c : cases) {
        // Cleared for each case, so that exactly one request proves that the command asked once
        // and did not ask again after the cancel.
        asked.clear();
        AnswerFileDialog("");
        c.ask();
        ASSERT_EQ(asked.size(), 1u) << c.title;
        const ReviewSide::FileRequest& request = asked[0];
        EXPECT_EQ(request.title, c.title);
        EXPECT_EQ(request.defaultFile, c.defaultFile) << c.title;
        EXPECT_EQ(request.filter, c.filter) << c.title;
        EXPECT_EQ(request.save, c.save) << c.title;
        EXPECT_EQ(request.overwritePrompt, c.overwritePrompt) << c.title;
        EXPECT_EQ(request.changeDirectory, c.changeDirectory) << c.title;
        EXPECT_TRUE(catcher.boxes.empty()) << c.title << ": " << catcher.boxes.front().message;
        // True for all cases but the last two, whose loaders have closed the recording by now. The
        // default file is compared as a std::string because comparing two char pointers would
        // compare addresses.
        if (std::string(c.title) != "Select Data File" || c.defaultFile == std::string("*.fscv")) {
            EXPECT_EQ(review->GetDataFileName(), data) << c.title;
        }
    }
    EXPECT_EQ(review->GetDataFileName(), "");
    EXPECT_EQ(host.disconnects, 0); // not even for the Tarheel question
    EXPECT_EQ(processor.GetBackground().GetCount(), background.GetCount());
    // Lists the folder after all the cancelled saves: the recording must be alone in it, with no
    // empty, partial or database file beside it.
    wxDir folder(wxString::FromUTF8(dir.Path()));
    wxString name;
    std::vector<std::string> names;
    for (bool more = folder.GetFirst(&name); more; more = folder.GetNext(&name))
        names.push_back(name.utf8_string());
    EXPECT_EQ(names, std::vector<std::string>{"open.fscv"});
}

// A companion database that is not one: the recording is not opened and its
// database is left as it is.
TEST_F(ReviewSideTest, ARecordingWhoseDatabaseCannotBeOpenedIsRefused)
{
    const std::string path = Record("bad_db.fscv", 10);
    const std::string garbage(4096, '\x7e');
    // Placed next to the recording under the name the loader looks for, the recording's full name
    // plus ".db3".
    fscv::test::WriteFileBytes(path + ".db3", garbage);
    EXPECT_FALSE(review->LoadFscvFile(path));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    const std::string& message = catcher.boxes[0].message;
    EXPECT_EQ(message.rfind("Unabled to open parameters database:  " + path + ".db3\n", 0), 0u)
        << message;
    // The message names the database on its first line and gives the reason after the line break,
    // which is searched for separately.
    EXPECT_NE(message.find("file is not a database"), std::string::npos) << message;
    EXPECT_EQ(catcher.boxes[0].caption, "Message");
    EXPECT_EQ(review->GetDataFileName(), "");
    EXPECT_EQ(frame->GetTitle(), "FSCV");
    // The recording itself is sound, so this shows that the failed database also keeps the file
    // from staying open for the offline trace.
    EXPECT_FALSE(review->GetOfflineReview().HasOpenFile());
    EXPECT_EQ(fscv::test::ReadFileBytes(path + ".db3"), garbage);
}

namespace {

// The updates a long operation showed.
class RecordedProgress : public ReviewProgress
{
public:
    // Keeps a reference to the caller's list, because the review owns and destroys the progress
    // object while the test reads the texts afterwards.
    explicit RecordedProgress(std::vector<std::string>& texts) : m_Texts(texts) {}
    bool Update(int, int, const wxString& text) override
    {
        m_Texts.push_back(text.utf8_string());
        return true;
    }

private:
    std::vector<std::string>& m_Texts;
};

} // namespace

// The trace and the exports show their working message with its texts; the
// exported voltammogram and time plot hold the values of the sweeps in the ring,
// each time plot row at its own sweep's time.
TEST_F(ReviewSideTest, ExportedTablesHoldTheRingsSweepsAndShowTheirProgress)
{
    const int records = 12;
    processor.SetSweepCount(records);
    // With the background left in, and with the filter and averaging off, the exported currents
    // are the recorded ones and can be checked against the formula.
    processor.SetRemoveBackground(false);
    ASSERT_TRUE(review->LoadFscvFile(Record("tables.fscv", records)));
    processor.SetTracePotential(0.5);
    const uint32_t b = OfflineReview::TraceIndexForWaveform(processor.GetTriangleAxis(), 0.5);
    ASSERT_GT(b, 0u);
    std::vector<std::string> titles;
    std::vector<std::string> texts;
    // The factory captures the local lists by reference and stays set in the review, so no long
    // operation may run once the test body has ended.
    review->SetProgressFactory([&](const wxString& title, const wxString& message, int) {
        titles.push_back((title + "|" + message).utf8_string());
        return std::make_unique<RecordedProgress>(texts);
    });

    ASSERT_TRUE(review->GenerateTimeCurrentPlot());
    ASSERT_EQ(titles, std::vector<std::string>{"Processing|Processing"});
    ASSERT_FALSE(texts.empty());
    // The trace counts its voltammograms from 1, while the exports below count their points from
    // 0.
    EXPECT_EQ(texts.front(), wxString::Format("Voltammogram:  %d/%d", 1, records).utf8_string());

    const int slot = 7;
    {
        rzMutexLocker lock(processor.GetLock());
        // The voltammogram export takes the sweep at the time cursor; 0.7 s selects slot 7. The
        // cursor is set under the lock, as the ring is read.
        processor.SetTimeCursor(kPeriod * slot);
    }
    // Cleared so that front() is the first text of the next export and not one left over from the
    // trace.
    texts.clear();
    ASSERT_TRUE(review->SaveVoltammogramToTsv(dir.File("cv.tsv")));
    EXPECT_EQ(texts.front(), wxString::Format("Processing Point %d/%d", 0, kSamples).utf8_string());
    const auto cv = ExportedValues(dir.File("cv.tsv"), 2);
    ASSERT_EQ(cv.size(), size_t(kSamples));
    const ComplexArray triangle = processor.GetTriangleAxis();
    for (int k = 0; k < kSamples; ++k) {
        EXPECT_NEAR(cv[size_t(k)][0], triangle.Get(uint32_t(k)).re, 1e-6) << k;
        EXPECT_NEAR(cv[size_t(k)][1], RecordedValue(slot, k), 1e-5) << k;
    }

    texts.clear();
    ASSERT_TRUE(review->SaveTimePlotToTsv(dir.File("timeplot.tsv")));
    // Every slot the time plot draws (A = 1: all of them).
    EXPECT_EQ(texts.front(), wxString::Format("Processing Point %d/%d", 0, records).utf8_string());
    const auto rows = ExportedValues(dir.File("timeplot.tsv"), 1);
    ASSERT_EQ(rows.size(), size_t(records));
    for (int s = 0; s < records; ++s)
        EXPECT_NEAR(rows[size_t(s)][0], RecordedValue(s, int(b)), 1e-5) << s;
    // Seconds since the first row: one sweep period apart, not a fixed 0.2 s.
    std::ifstream in(dir.File("timeplot.tsv"));
    // Skips 512 bytes at the head of the file; the two lines read next are dropped as well, and
    // the rows of values follow.
    in.seekg(512);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::vector<double> seconds;
    while (std::getline(in, line)) {
        std::stringstream split(line);
        std::string field;
        // Reads up to four tab-separated fields and keeps the last one read, so field ends as the
        // fourth column, which holds the seconds.
        for (int f = 0; f < 4 && std::getline(split, field, '\t'); ++f) {}
        seconds.push_back(std::strtod(field.c_str(), nullptr));
    }
    ASSERT_EQ(seconds.size(), size_t(records));
    for (size_t i = 0; i < seconds.size(); ++i)
        EXPECT_NEAR(seconds[i], kPeriod * double(i), 1e-3) << i;
    EXPECT_TRUE(catcher.boxes.empty());
}

// The time display's scroll loads the sweeps from its time, once: back to the
// same time nothing is read again.
TEST_F(ReviewSideTest, ScrollingTheTimeDisplayReloadsOnlyForANewTime)
{
    processor.SetSweepCount(10);
    ASSERT_TRUE(review->LoadFscvFile(Record("scroll.fscv", 40)));
    const auto firstSample = [this] {
        rzMutexLocker lock(processor.GetLock());
        return processor.GetRing().Slot(0).samples.Get(0).re;
    };
    // Plants a value that no recording here contains. If it is still there after a scroll, the
    // ring was not read from the file again. The number -999 is exact as a float, so it can be
    // compared with ==.
    const auto markSlot0 = [this] {
        rzMutexLocker lock(processor.GetLock());
        processor.GetRing().Slot(0).samples.Floats()[0] = -999.0f;
    };
    markSlot0();
    // The recording already starts at this time, so even the first scroll finds nothing new to
    // load.
    review->OnTimeDisplayScroll(review->GetStartTime());
    EXPECT_EQ(firstSample(), -999.0);

    // The ring of 10 now covers records 15 to 24, so slot 0 has to hold record 15 and the last
    // slot the time of record 24.
    review->OnTimeDisplayScroll(RecordTime(15));
    EXPECT_EQ(review->GetStartTime(), RecordTime(15));
    EXPECT_EQ(firstSample(), double(float(RecordedValue(15, 0))));
    markSlot0();
    review->OnTimeDisplayScroll(RecordTime(15));
    EXPECT_EQ(firstSample(), -999.0);
    {
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetRing().Slot(9).time, RecordTime(24));
    }
}

// Saves a session, changes the settings and views it covers, and loads it again. What comes back
// can therefore only stem from the session file, including the trace, which the test does not
// generate a second time.
TEST_F(ReviewSideTest, SessionRestoresTheReviewAndReopensItsFile)
{
    const std::string data = Record("day1.fscv", 30);
    processor.SetSweepCount(12);
    ASSERT_TRUE(review->LoadFscvFile(data));
    processor.SetAverageCount(4);
    processor.SetMedianWidth(7);
    processor.SetTracePotential(0.3);
    processor.SetRemoveBackground(false);
    ASSERT_TRUE(review->GenerateTimeCurrentPlot());
    const uint32_t tracePoints = review->GetOfflineReview().GetTraceCurrents().GetCount();
    const ComplexArray background = processor.GetBackground();
    host.colourBox = {{0, -0.4f, -7}, {1.1f, 2.6f, 9}};
    host.videoName = dir.File("day1.kvfs");

    // The session lies one folder below its data, so the stored names have to be relative ones
    // that begin with "..".
    wxMkdir(dir.File("sessions"));
    const std::string session = dir.File("sessions/review.fscv_session");
    ASSERT_TRUE(review->SaveSession(session));
    const std::string bytes = fscv::test::ReadFileBytes(session);
    // Building a string from the bare pointer stops at the first zero byte. The data file name
    // starts at byte 0 and the video name at byte 1024.
    EXPECT_EQ(std::string(bytes.data()), "../day1.fscv");
    EXPECT_EQ(std::string(bytes.data() + 1024), "../day1.kvfs");

    // Another state, then the session back.
    review->CloseExperiment();
    // Each value here differs from the one saved: 3 against 12 slots, an average of 1 against 4, a
    // median width of 1 against 7. A setting that was not restored would show.
    processor.SetSweepCount(3);
    processor.SetAverageCount(1);
    processor.SetMedianWidth(1);
    processor.SetRemoveBackground(true);
    processor.ZeroBackground();
    host.colourBox = {};
    // The working directory is put back after the load, so the rest of the test does not depend on
    // where the load left it.
    const wxString cwd = wxGetCwd();
    ASSERT_TRUE(review->LoadSession(session));
    wxSetWorkingDirectory(cwd);
    EXPECT_TRUE(catcher.boxes.empty()) << catcher.boxes.front().message;
    EXPECT_EQ(review->GetDataFileName(), data);
    EXPECT_EQ(host.videoOpened, dir.File("day1.kvfs"));
    EXPECT_EQ(RingSize(), 12);
    EXPECT_EQ(processor.GetAverageCount(), 4);
    EXPECT_EQ(processor.GetMedianWidth(), 7);
    EXPECT_FALSE(processor.GetRemoveBackground());
    // Held far more tightly than the background below, so the trace potential has to survive with
    // the precision of a double.
    EXPECT_NEAR(processor.GetTracePotential(), 0.3, 1e-12);
    const ComplexArray restored = processor.GetBackground();
    ASSERT_EQ(restored.GetCount(), background.GetCount());
    for (uint32_t k = 0; k < restored.GetCount(); ++k)
        EXPECT_NEAR(restored.Get(k).re, background.Get(k).re, 1e-5);
    EXPECT_EQ(review->GetOfflineReview().GetTraceCurrents().GetCount(), tracePoints);
    EXPECT_EQ(host.viewItems, SessionFile::kItemCount);
    EXPECT_EQ(host.colourBox, (SessionViewBox{{0, -0.4f, -7}, {1.1f, 2.6f, 9}}));
}

// Feeds three bad sessions to the loader: one cut short, one whose data file has moved, and one
// that is not a session. It keeps what it could read from the first two, returns false for damage
// to the session itself and true when only the data file is missing.
TEST_F(ReviewSideTest, DamagedSessionsAndMissingFilesGiveMessagesAndRestoreWhatTheyCan)
{
    const std::string data = Record("day2.fscv", 10);
    processor.SetSweepCount(8);
    ASSERT_TRUE(review->LoadFscvFile(data));
    processor.SetAverageCount(2);
    const std::string session = dir.File("s.fscv_session");
    ASSERT_TRUE(review->SaveSession(session));
    const std::string whole = fscv::test::ReadFileBytes(session);

    // Cut after the filter settings: the file and ring come back, the views do not.
    const std::string cut = dir.File("cut.fscv_session");
    // The sum is 2507 bytes: the two names of 1024 bytes each and 459 bytes of settings after
    // them. It follows the order of the fields in the session file, so a change to that layout
    // needs a new sum here.
    fscv::test::WriteFileBytes(cut,
                               whole.substr(0, 2048 + 4 + 16 + 4 + 4 * 100 + 8 + 1 + 16 + 8 + 2));
    review->CloseExperiment();
    processor.SetAverageCount(1);
    host.viewItems = -1;
    // False although the file, the ring size and the averaging come back: the result reports the
    // damage, not whether anything was restored.
    EXPECT_FALSE(review->LoadSession(cut));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_NE(catcher.boxes[0].message.find("The session file is damaged"), std::string::npos)
        << catcher.boxes[0].message;
    EXPECT_EQ(review->GetDataFileName(), data);
    EXPECT_EQ(RingSize(), 8);
    EXPECT_EQ(processor.GetAverageCount(), 2);
    // Fewer than the 17 items the host wants before it takes over the colour box.
    EXPECT_EQ(host.viewItems, 15);

    // A session whose data file is gone says so and restores the rest.
    catcher.boxes.clear();
    review->CloseExperiment();
    // The session still names day2.fscv, which no longer exists after the rename.
    ASSERT_EQ(std::rename(data.c_str(), dir.File("moved.fscv").c_str()), 0);
    host.videoOpens = false;
    EXPECT_TRUE(review->LoadSession(session));
    ASSERT_GE(catcher.boxes.size(), 2u);
    EXPECT_EQ(catcher.boxes[0].message.rfind("Unabled able to open datafile:  " + data, 0), 0u);
    EXPECT_TRUE(catcher.Saw("Could not open file:  " + data));
    EXPECT_EQ(host.viewItems, SessionFile::kItemCount);
    EXPECT_EQ(processor.GetAverageCount(), 2);

    // Not a session at all.
    catcher.boxes.clear();
    // Far shorter than the two names alone need, so it gives the message about damage as its only
    // box.
    fscv::test::WriteFileBytes(dir.File("junk.fscv_session"), "not a session");
    EXPECT_FALSE(review->LoadSession(dir.File("junk.fscv_session")));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_NE(catcher.boxes[0].message.find("damaged"), std::string::npos);
    // Leaves whatever folder the loads made current before the temporary one is removed, as some
    // platforms refuse to delete a current directory.
    wxSetWorkingDirectory(wxFileName::GetHomeDir());
}

// First a recording whose last record is incomplete, which opens with the rest, then files that
// cannot be opened at all. The failures run while the first recording is open, because a refused
// file must leave it, its title and its ring in place.
TEST_F(ReviewSideTest, TruncatedAndForeignFilesOpenWhatTheyCanOrSaySo)
{
    const std::string path = Record("cut.fscv", 12);
    std::string bytes = fscv::test::ReadFileBytes(path);
    // A record is a 16-byte head and 100 floats, 416 bytes. Cutting off 208 leaves 11 whole
    // records and half of the twelfth.
    const size_t record = 16 + 4 * kSamples;
    bytes.resize(bytes.size() - record / 2); // the last record cut in half
    fscv::test::WriteFileBytes(path, bytes);
    ASSERT_TRUE(review->LoadFscvFile(path));
    EXPECT_EQ(RingSize(), 11);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_NE(catcher.boxes[0].message.find("11 complete sweeps"), std::string::npos)
        << catcher.boxes[0].message;
    // The incomplete record is ignored in memory only; opening does not trim the file.
    EXPECT_EQ(fscv::test::ReadFileBytes(path), bytes);

    struct Case
    {
        const char* name;
        std::string content;
        // A pointer to a member function lets one loop run the three loaders.
        bool (ReviewSide::*load)(const std::string&);
        const char* message;
    };
    // The header.fscv case stops at 1000 bytes, short of the 1024 that come before the reference
    // sweep. The short.tsv case promises three rows and holds one.
    const std::vector<Case> cases = {
        {"garbage.fscv", std::string(3000, '\x5a'), &ReviewSide::LoadFscvFile,
         "Unabled able to open datafile:  "},
        {"empty.fscv", std::string(), &ReviewSide::LoadFscvFile,
         "Unabled able to open datafile:  "},
        {"header.fscv", bytes.substr(0, 1000), &ReviewSide::LoadFscvFile,
         "Unabled able to open datafile:  "},
        {"garbage.tsv", "2\t3\n0.1\tx\n", &ReviewSide::LoadTsvFile, "Unabled to open data file:  "},
        {"short.tsv", "2\t3\n0.1\t1\t2\n", &ReviewSide::LoadTsvFile,
         "Unabled to open data file:  "},
        {"garbage.tarheel", std::string(500, '\x01'), &ReviewSide::LoadTarheelFile,
         "Unable to open data file:  "},
    };
    for (const Case& c : cases) {
        catcher.boxes.clear();
        const std::string file = dir.File(c.name);
        fscv::test::WriteFileBytes(file, c.content);
        // unique_ptr has no ->* operator, so the review is dereferenced first. The outer
        // parentheses are needed because a call binds more tightly than .* does.
        EXPECT_FALSE(((*review).*(c.load))(file)) << c.name;
        ASSERT_EQ(catcher.boxes.size(), 1u) << c.name;
        EXPECT_EQ(catcher.boxes[0].message.rfind(c.message + file, 0), 0u)
            << catcher.boxes[0].message;
        EXPECT_EQ(catcher.boxes[0].caption, "Message");
        // The file opened before stays, whole.
        EXPECT_EQ(review->GetDataFileName(), path) << c.name;
        EXPECT_EQ(frame->GetTitle(), "FSCV: " + path) << c.name;
        EXPECT_TRUE(review->GetOfflineReview().HasOpenFile()) << c.name;
        EXPECT_EQ(RingSize(), 11) << c.name;
        EXPECT_EQ(fscv::test::ReadFileBytes(file), c.content) << c.name;
        // A refused file must not gain a companion database either.
        EXPECT_FALSE(wxFileName::FileExists(file + ".db3")) << c.name;
    }
    // Still usable: a good recording opens after them.
    catcher.boxes.clear();
    EXPECT_TRUE(review->LoadFscvFile(Record("good.fscv", 5)));
    EXPECT_TRUE(catcher.boxes.empty());
    EXPECT_EQ(RingSize(), 5);
}

// Loading and saving a ring of an hour take seconds and show no working
// message: the busy cursor is on meanwhile, off afterwards, and never over a
// message box.
TEST_F(ReviewSideTest, LoadsAndSavesShowTheBusyCursorButNeverOverAMessage)
{
    std::vector<bool> busyAtBox;
    // Runs while a box is up and notes the cursor state at that moment, which cannot be seen any
    // more once the load has returned.
    catcher.SetDialogHandler([&](wxDialog*) {
        busyAtBox.push_back(wxIsBusy());
        return wxID_NONE;
    });
    const std::string cut = Record("cut.fscv", 12);
    // Taking off 20 bytes leaves the last of the 12 records incomplete, so the file opens and then
    // gives a note.
    fscv::test::WriteFileBytes(
        cut, fscv::test::ReadFileBytes(cut).substr(0, fscv::test::ReadFileBytes(cut).size() - 20));
    ASSERT_TRUE(review->LoadFscvFile(Record("run.fscv", 20)));
    EXPECT_TRUE(host.busyAtLayout);
    EXPECT_FALSE(wxIsBusy());
    const std::string tsv = dir.File("ring.tsv");
    ASSERT_TRUE(review->SaveDataAsTsv(tsv));
    EXPECT_TRUE(host.busyAtSave);
    const std::string tarheel = dir.File("ring.tarheel");
    ASSERT_TRUE(review->ExportTarheel(tarheel));
    EXPECT_FALSE(wxIsBusy());

    struct Case
    {
        std::string path;
        bool (ReviewSide::*load)(const std::string&);
        bool opens;
    };
    fscv::test::WriteFileBytes(dir.File("garbage.tsv"), "2\t3\n0.1\tx\n");
    fscv::test::WriteFileBytes(dir.File("garbage.tarheel"), std::string(500, '\x01'));
    // Pairs files that open with files that fail, for all three loaders. The saved ring and the
    // Tarheel export from above serve as the good inputs.
    const Case cases[] = {
        {tsv, &ReviewSide::LoadTsvFile, true},
        {tarheel, &ReviewSide::LoadTarheelFile, true},
        {cut, &ReviewSide::LoadFscvFile, true}, // opens, then says it was cut
        {dir.File("garbage.tsv"), &ReviewSide::LoadTsvFile, false},
        {dir.File("garbage.tarheel"), &ReviewSide::LoadTarheelFile, false},
        {dir.File("missing.fscv"), &ReviewSide::LoadFscvFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so the flag shows whether this load laid out the display with the
        // busy cursor on. A failed load does not reach the layout, so it stays false.
        host.busyAtLayout = false;
        EXPECT_EQ(((*review).*(c.load))(c.path), c.opens);
        EXPECT_EQ(host.busyAtLayout, c.opens);
        EXPECT_FALSE(wxIsBusy());
    }
    EXPECT_EQ(busyAtBox.size(), 4u); // the cut recording and the three failures
    for (bool busy : busyAtBox)
        EXPECT_FALSE(busy);
}

// The refusal comes before the files are looked at: the recording is a good one, the session does
// not exist, and each gives one box. Nothing is closed either, so the running experiment is left
// alone.
TEST_F(ReviewSideTest, NoFileOpensWhileRecording)
{
    host.recording = true;
    EXPECT_FALSE(review->LoadFscvFile(Record("run.fscv", 5)));
    EXPECT_FALSE(review->LoadSession(dir.File("any.fscv_session")));
    EXPECT_EQ(catcher.boxes.size(), 2u);
    EXPECT_EQ(review->GetDataFileName(), "");
    EXPECT_EQ(host.closed, 0);
}

// Walks through the answers to the question about unsaved data. No closes without saving, Cancel
// keeps the window, and Yes closes only if the save dialog is not cancelled as well. The
// acquisition is stopped only when the close goes ahead, so the counter stays at 1 through both
// refusals.
TEST_F(ReviewSideTest, ClosingWithUnsavedDataAsksOnce)
{
    review->SetDataSaved(false);
    catcher.QueueAnswer(wxID_NO);
    EXPECT_TRUE(review->HandleClose(true));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].message, "Data is unsaved, save?");
    EXPECT_EQ(catcher.boxes[0].caption, "Unsaved");
    // The box has to offer Cancel, or a user could not change their mind about closing.
    EXPECT_TRUE(catcher.boxes[0].style & wxCANCEL);
    EXPECT_EQ(host.stops, 1);

    // Cancel, or a save dialog cancelled after Yes, keeps the window open.
    catcher.QueueAnswer(wxID_CANCEL);
    // The question appears again because answering No did not mark the data as saved.
    EXPECT_FALSE(review->HandleClose(true));
    AnswerFileDialog("");
    catcher.QueueAnswer(wxID_YES);
    EXPECT_FALSE(review->HandleClose(true));
    EXPECT_EQ(host.stops, 1);
    // Yes with a file saves the ring and closes.
    const std::string saved = dir.File("unsaved.tsv");
    AnswerFileDialog(saved);
    catcher.QueueAnswer(wxID_YES);
    EXPECT_TRUE(review->HandleClose(true));
    EXPECT_TRUE(wxFileName::FileExists(saved));
    EXPECT_TRUE(review->IsDataSaved());
    EXPECT_EQ(asked.back().title, "Where to save data?");
    EXPECT_EQ(asked.back().defaultFile, "data.tsv");
    EXPECT_TRUE(asked.back().save && asked.back().overwritePrompt);

    // With "Check Save" off nothing asks.
    catcher.boxes.clear();
    // Marked unsaved again after the successful save, so that only the switched-off check can
    // explain why nothing asks.
    review->SetDataSaved(false);
    review->SetCheckSave(false);
    EXPECT_TRUE(review->HandleClose(true));
    review->PromptSaveUnsavedData();
    EXPECT_TRUE(catcher.boxes.empty());
}

// Saves the window as a JPEG over an existing file, reads it back, and prints the same capture
// into a PostScript file.
TEST_F(ReviewSideTest, WindowPictureSavesAsJpegAndPrints)
{
    // The frame has to be on screen and painted first, or there would be nothing in the window to
    // capture.
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    fscv::test::PumpEvents();
    const std::string path = dir.File("screen.jpg");
    fscv::test::WriteFileBytes(path, "old picture");
    ASSERT_TRUE(review->SaveScreenImage(path));
    wxImage decoded;
    ASSERT_TRUE(decoded.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(decoded.GetSize(), frame->GetClientSize());
    const int x = decoded.GetWidth() / 2;
    const int y = decoded.GetHeight() / 2;
    // JPEG is lossy, so the panel's colour of 200, 30, 40 is only expected to within 12 per
    // channel.
    EXPECT_NEAR(decoded.GetRed(x, y), 200, 12);
    EXPECT_NEAR(decoded.GetGreen(x, y), 30, 12);
    EXPECT_NEAR(decoded.GetBlue(x, y), 40, 12);
    decoded.SaveFile(wxString::FromUTF8(dir.File("screen.png")), wxBITMAP_TYPE_PNG);

    // The print request follows the print settings; the picture prints to a file.
    review->SetPrintSettings(false, 74.6, 3.0);
    // The sizes become whole millimetres within limits: 74.6 is rounded to 75, and 3.0 is raised
    // to 10.
    ReviewSide::PrintRequest request = review->MakePrintRequest();
    EXPECT_EQ(request.mode, 2);
    EXPECT_EQ(request.heightMm, 75);
    EXPECT_EQ(request.widthMm, 10);
    review->SetPrintSettings(true, 20, 20);
    EXPECT_EQ(review->MakePrintRequest().mode, 1);
    wxPrintData print;
    print.SetFilename(wxString::FromUTF8(dir.File("print.ps")));
    print.SetPrintMode(wxPRINT_MODE_FILE);
    // A PostScript context writes to the named file, so the page can be drawn without a printer.
    wxPostScriptDC dc(print);
    ASSERT_TRUE(dc.StartDoc("FSCV Plot"));
    dc.StartPage();
    // Still uses the first request, with mode 2 and 75 by 10 mm; the second one was only asked for
    // its mode.
    EXPECT_TRUE(DrawImageOnPage(dc, review->CaptureWindowImage(), request.mode, request.heightMm,
                                request.widthMm));
    dc.EndPage();
    dc.EndDoc();
    EXPECT_GT(fscv::test::ReadFileBytes(dir.File("print.ps")).size(), 1000u);
}

TEST_F(ReviewSideTest, CommandsRouteToTheReview)
{
    CommandDispatcher dispatcher;
    review->RegisterCommands(dispatcher);
    // These ids have to match the ones RegisterCommands sets up; a missing route is reported with
    // its id.
    for (int id : {59, 61, 63, 64, 65, 66, 75, 110, 111, 113, 114, 115, 116, 203})
        EXPECT_TRUE(dispatcher.IsRouted(id)) << id;
    // Being routed and being enabled are separate: command 114 has its route already but stays
    // disabled while no file is open.
    EXPECT_FALSE(dispatcher.IsEnabled(114)); // no file yet
    review->RescaleColourPlot();
    EXPECT_EQ(host.rescales, 1);
    // The message shows that the dispatcher really reached the review, which refuses for want of a
    // file.
    dispatcher.Dispatch(113);
    EXPECT_TRUE(catcher.Saw("Open a file first."));
}

// A file with several sweeps becomes one background, their mean at each sample. With ten columns,
// sample 40 is the sum of the ten recorded values divided by 10. A file that cannot be read gives
// one message and leaves that mean in place.
TEST_F(ReviewSideTest, BackgroundFileReplacesTheBackgroundOrKeepsIt)
{
    ASSERT_TRUE(review->LoadFscvFile(Record("run.fscv", 10)));
    const std::string tsv = dir.File("backgrounds.tsv");
    ASSERT_TRUE(review->SaveDataAsTsv(tsv));
    ASSERT_TRUE(review->OpenBackgroundFile(tsv));
    ComplexArray background = processor.GetBackground();
    ASSERT_EQ(background.GetCount(), uint32_t(kSamples));
    double mean = 0;
    for (int r = 0; r < 10; ++r)
        mean += RecordedValue(r, 40);
    EXPECT_NEAR(background.Get(40).re, mean / 10, 1e-4);
    fscv::test::WriteFileBytes(dir.File("bad.tsv"), "garbage");
    EXPECT_FALSE(review->OpenBackgroundFile(dir.File("bad.tsv")));
    EXPECT_EQ(catcher.boxes.size(), 1u);
    EXPECT_NEAR(processor.GetBackground().Get(40).re, mean / 10, 1e-4);
}

namespace {

// The review's own progress dialog, with a user who presses its Cancel button
// at the given update.
class ProgressWithUserCancel : public ReviewProgress
{
public:
    // The dialog is built together with this object, so it is on screen from the factory call
    // until the review destroys its progress object.
    ProgressWithUserCancel(wxWindow* parent, const wxString& title, const wxString& message,
                           int maximum, int cancelAt)
        : m_Dialog(parent, title, message, maximum, true),
          m_CancelAt(cancelAt)
    {}
    bool Update(int value, int maximum, const wxString& text) override
    {
        // Cancel is pressed before the update is passed on, so the same call already reports it.
        // With cancelAt = 3, updates 1 and 2 go through and the third returns the refusal.
        if (++m_Updates == m_CancelAt)
            PressCancel();
        return m_Dialog.Update(value, maximum, text);
    }
    // Whether a progress dialog was on screen when Cancel was pressed.
    static inline bool s_DialogShown = false;

private:
    static void PressCancel()
    {
        // The dialog is found through the list of top-level windows, as a user would see it, and
        // only one titled "Processing" is taken.
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
            if (dialog == nullptr || dialog->GetTitle() != "Processing")
                continue;
            // Noted before the click, since cancelling may change what is on screen.
            s_DialogShown = dialog->IsShown();
            fscv::test::SaveWindowPng(dialog, "review_progress_dialog");
            wxWindow* button = dialog->FindWindow(wxID_CANCEL);
            if (button == nullptr)
                continue;
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(button);
            // Handled at once, without a real mouse. A button event travels up to its parents, so
            // it also reaches a handler placed on the dialog itself.
            button->ProcessWindowEvent(click);
        }
    }

    ReviewProgressDialog m_Dialog;
    int m_CancelAt;
    int m_Updates = 0;
};

// Looks for a progress dialog that outlived its operation. Windows already marked for deletion are
// skipped, because wxWidgets may keep them in the list until later events are processed.
bool AnyProgressDialogLeft()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<wxGenericProgressDialog*>(window) != nullptr && !window->IsBeingDeleted())
            return true;
    }
    return false;
}

} // namespace

// The trace and the exports show the "Processing" dialog, and its Cancel
// button stops them: the trace keeps its points so far, a cancelled export
// leaves the previous file of its name as it was and says nothing.
TEST_F(ReviewSideTest, CancelOnTheProgressDialogStopsTheTraceAndTheExports)
{
    ASSERT_TRUE(review->LoadFscvFile(Record("run.fscv", 40)));
    // A trace of 40 records without averaging has 38 points, far below 1000 updates, so this first
    // run goes to its end without a dialog.
    review->SetProgressFactory(
        [](const wxString&, const wxString&, int) { return std::make_unique<CancelAfter>(1000); });
    ASSERT_TRUE(review->GenerateTimeCurrentPlot());
    ASSERT_EQ(review->GetOfflineReview().GetTraceCurrents().GetCount(), 38u);
    review->SetProgressFactory([this](const wxString& title, const wxString& message, int maximum) {
        return std::make_unique<ProgressWithUserCancel>(frame, title, message, maximum, 3);
    });

    const std::string previous = dir.File("trace.tsv");
    fscv::test::WriteFileBytes(previous, "the previous export");
    // Reset before each run, because the flag is static and keeps the result of the one before.
    ProgressWithUserCancel::s_DialogShown = false;
    // A cancelled export returns false, unlike a cancelled trace, because half a table is of no
    // use while half a trace is.
    EXPECT_FALSE(review->SaveTimeCurrentToTsv(previous));
    EXPECT_TRUE(ProgressWithUserCancel::s_DialogShown);
    EXPECT_EQ(fscv::test::ReadFileBytes(previous), "the previous export");
    EXPECT_FALSE(AnyProgressDialogLeft());
    EXPECT_TRUE(catcher.boxes.empty());

    ProgressWithUserCancel::s_DialogShown = false;
    EXPECT_TRUE(review->GenerateTimeCurrentPlot());
    EXPECT_TRUE(ProgressWithUserCancel::s_DialogShown);
    // Updates 1 and 2 passed and the third was cancelled, so two points are left. They replace the
    // 38 of the first trace.
    EXPECT_EQ(review->GetOfflineReview().GetTraceCurrents().GetCount(), 2u);
    EXPECT_FALSE(AnyProgressDialogLeft());
}

// A recording stopped or killed before its first sweep opens as one of 0 sweeps
// with a note, also one of an older version that has no reference sweep.
TEST_F(ReviewSideTest, RecordingsWithoutSweepsOpenAsRecordingsOfNoSweepsWithANote)
{
    struct Case
    {
        const char* name;
        std::string file;
        const char* note;
    };
    const std::string headerOnly = dir.File("header-only.fscv");
    // Works on a copy in the temporary folder, so the file in the source tree is not the one being
    // opened.
    fscv::test::WriteFileBytes(headerOnly,
                               fscv::test::ReadFileBytes(std::string(FSCV_TEST_SOURCE_DIR)
                                                         + "/corpus/fscv/"
                                                           "header_only_killed_before_the_first_"
                                                           "sweep.fscv"));
    // The two notes differ: the first file has no reference sweep, while Record writes the
    // waveform even for 0 records. The colon in the second text keeps it from matching the first
    // note.
    const Case cases[] = {
        {"header only", headerOnly, "holds no sweeps and no reference sweep"},
        {"reference sweep, no records", Record("none.fscv", 0), "holds no sweeps:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catcher.boxes.clear();
        const std::string before = fscv::test::ReadFileBytes(c.file);
        ASSERT_TRUE(review->LoadFscvFile(c.file));
        ASSERT_EQ(catcher.boxes.size(), 1u);
        EXPECT_NE(catcher.boxes[0].message.find(c.note), std::string::npos)
            << catcher.boxes[0].message;
        EXPECT_NE(catcher.boxes[0].message.find(c.file), std::string::npos);
        EXPECT_EQ(review->GetDataFileName(), c.file);
        // The ring keeps its size (the next file is not shown in a ring of one slot)
        // and holds nothing.
        EXPECT_EQ(RingSize(), 50);
        {
            rzMutexLocker lock(processor.GetLock());
            for (int s = 0; s < 50; ++s)
                EXPECT_EQ(processor.GetRing().Slot(s).samples.GetCount(), 0u) << s;
            EXPECT_TRUE(processor.GetTraceSeconds().empty());
        }
        // A trace over no sweeps succeeds with no points, so it is told apart from the refusal
        // given when no file is open.
        EXPECT_TRUE(review->GenerateTimeCurrentPlot());
        EXPECT_EQ(review->GetOfflineReview().GetTraceTimes().GetCount(), 0u);
        EXPECT_EQ(fscv::test::ReadFileBytes(c.file), before);
    }
}

// With no trace there is nothing to save: refused with the reason before any file
// dialog, and no file is written.
TEST_F(ReviewSideTest, SavingTvsIWithoutATraceIsRefusedBeforeTheFileDialog)
{
    const wxString noTrace =
        "There is no T vs I trace to save: generate it first (\"Generate Time vs. Current Plot\").";
    ASSERT_TRUE(review->LoadFscvFile(Record("run.fscv", 20)));
    const std::string path = dir.File("trace.tsv");
    // A path stands ready, so an empty list of requests proves that the refusal came before the
    // dialog and was not a cancel.
    AnswerFileDialog(path);
    EXPECT_FALSE(review->SaveTimeCurrentToTsv());
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].message, noTrace);
    EXPECT_EQ(catcher.boxes[0].caption, "Message");
    EXPECT_FALSE(wxFileName::FileExists(path));

    ASSERT_TRUE(review->GenerateTimeCurrentPlot());
    EXPECT_TRUE(review->SaveTimeCurrentToTsv());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(wxFileName::FileExists(path));
    // The next file has no trace of its own yet.
    ASSERT_TRUE(review->LoadFscvFile(Record("next.fscv", 20)));
    catcher.boxes.clear();
    // Loading another recording drops the trace of the one before, so it cannot be saved under the
    // new file's name.
    EXPECT_FALSE(review->SaveTimeCurrentToTsv(dir.File("next.tsv")));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].message, noTrace);
    EXPECT_FALSE(wxFileName::FileExists(dir.File("next.tsv")));
}

// Samples, reference values or header times that are not numbers: the open says
// how many sweeps hold them; the ring and the traces leave out those values (with
// what the smoothing takes from them) and the sweep whose time is not one.
TEST_F(ReviewSideTest, ValuesThatAreNotNumbersAreCountedAndLeftOutOfTheViews)
{
    const std::string path = Record("nan.fscv", 20);
    std::string bytes = fscv::test::ReadFileBytes(path);
    // Records start after a header of 1024 bytes and the reference sweep of 400, at byte 1424, and
    // follow each other every 416 bytes.
    const size_t firstRecord = 1024 + 4 * kSamples;
    const size_t recordBytes = 16 + 4 * kSamples;
    const auto put32 = [&](size_t at, float value) {
        fscv::files::PutF32LE(reinterpret_cast<uint8_t*>(&bytes[at]), value);
    };
    // Sample 40 of record 3, at 1424 + 3 * 416 + 16 + 160 = byte 2848. With sample 2 of record 7
    // and the time of record 12 spoiled below, this makes the 3 sweeps of 20 that the message
    // counts.
    put32(firstRecord + 3 * recordBytes + 16 + 4 * 40, std::numeric_limits<float>::quiet_NaN());
    put32(firstRecord + 7 * recordBytes + 16 + 4 * 2, -std::numeric_limits<float>::infinity());
    // The time in the head of record 12 is a double 8 bytes in, at byte 6424. Its samples remain
    // good, so only the time can be the reason for leaving the sweep out.
    fscv::files::PutF64LE(reinterpret_cast<uint8_t*>(&bytes[firstRecord + 12 * recordBytes + 8]),
                          std::numeric_limits<double>::quiet_NaN());
    put32(1024 + 4 * 10, std::numeric_limits<float>::quiet_NaN()); // the reference sweep
    fscv::test::WriteFileBytes(path, bytes);

    // Runs the same file with the median filter off and on, since smoothing decides how far one
    // bad sample reaches.
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "as recorded");
        processor.SetMedianFilter(smooth);
        processor.SetMedianWidth(5);
        catcher.boxes.clear();
        ASSERT_TRUE(review->LoadFscvFile(path));
        ASSERT_EQ(catcher.boxes.size(), 1u);
        const wxString& note = catcher.boxes[0].message;
        EXPECT_NE(note.find("3 of its 20 sweeps hold values that are not numbers"),
                  std::string::npos)
            << note;
        EXPECT_NE(note.find("reference sweep"), std::string::npos) << note;
        // Slot s holds record s; the trace of the file gives records 1 .. 18 (one
        // sweep averaged) where the ring has a value at the trace's index.
        std::vector<bool> hasTracePoint(20, false);
        {
            rzMutexLocker lock(processor.GetLock());
            const SweepRing& ring = processor.GetRing();
            ASSERT_EQ(ring.GetSize(), 20);
            const uint32_t b = processor.TraceIndex();
            size_t traced = 0;
            for (int s = 0; s < 20; ++s) {
                const SweepLine& line = ring.Slot(s).secondLine;
                // Holds for slot 12 as well: the slot still gets a usable place on the time axis
                // although its recorded time is not a number.
                EXPECT_TRUE(std::isfinite(ring.SecondsFromStart(s))) << s;
                if (s == 12) { // no time: the sweep is left out
                    EXPECT_EQ(line.GetCount(), 0u);
                    continue;
                }
                ASSERT_EQ(line.GetCount(), uint32_t(kSamples)) << s;
                // The position of the bad sample in slots 3 and 7, and -1 for a slot that has
                // none.
                const int at = s == 3 ? 40 : s == 7 ? 2 : -1;
                for (int k = 0; k < kSamples; ++k) {
                    // For a width of 5 that is 9 points, 4 on each side: in slot 3, samples 36 to
                    // 44 may be affected. Without the filter only the bad sample itself is.
                    const int reach = smooth ? 4 : 0; // 2 w - 1 points about the sample
                    const bool near = at >= 0 && std::abs(k - at) <= reach;
                    if (!near) {
                        EXPECT_TRUE(std::isfinite(line.Data()[k])) << s << " at " << k;
                    } else if (k == at || !smooth) {
                        EXPECT_FALSE(std::isfinite(line.Data()[k])) << s << " at " << k;
                    }
                }
                // Slot 12 was skipped above and keeps its false, so the vector ends up with
                // exactly the slots that can give a trace point.
                hasTracePoint[size_t(s)] = std::isfinite(line.Data()[b]);
                traced += hasTracePoint[size_t(s)] ? 1 : 0;
            }
            EXPECT_EQ(processor.GetTraceSeconds().size(), traced);
        }
        ASSERT_TRUE(review->GenerateTimeCurrentPlot());
        const ComplexArray& currents = review->GetOfflineReview().GetTraceCurrents();
        const ComplexArray& times = review->GetOfflineReview().GetTraceTimes();
        // The first and last entries are left out because the trace of 20 records without
        // averaging covers records 1 to 18. The ring's own trace, checked above, counts all the
        // slots.
        EXPECT_EQ(currents.GetCount(),
                  uint32_t(std::count(hasTracePoint.begin() + 1, hasTracePoint.end() - 1, true)));
        for (uint32_t i = 0; i < currents.GetCount(); ++i) {
            EXPECT_TRUE(std::isfinite(currents.Get(i).re)) << i;
            EXPECT_TRUE(std::isfinite(times.Get(i).re)) << i;
        }
    }
}

// The database an annotation of a reviewed file needs is made whole or not at all:
// one that cannot be made (a full disk) leaves no file that would refuse the next try.
TEST_F(ReviewSideTest, AnAnnotationDatabaseIsMadeWholeOrNotAtAll)
{
    fscv::test::SmallDisk disk(512 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no small disk can be mounted here";
    const std::string path = disk.File("reviewed.fscv");
    // The recording is made in the usual folder and then copied, so the small disk only has to
    // hold the finished file.
    fscv::test::WriteFileBytes(path, fscv::test::ReadFileBytes(Record("reviewed.fscv", 10)));
    ASSERT_TRUE(review->LoadFscvFile(path));
    ASSERT_FALSE(review->GetExperimentDatabase().IsOpen());
    // An empty reason means that nothing speaks against making a database; reviewing alone has not
    // created one.
    EXPECT_EQ(review->WhyNoCompanionDatabase(), "");

    disk.Fill();
    wxString error;
    EXPECT_EQ(review->MakeCompanionDatabase(&error), nullptr);
    EXPECT_NE(error.find("cannot be made"), std::string::npos) << error;
    wxDir folder(wxString::FromUTF8(disk.Path()));
    wxString name;
    std::vector<std::string> names;
    // Without the flag for hidden files the listing leaves them out, so only what the failed
    // attempt left behind could appear next to the recording.
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = folder.GetNext(&name))
        names.push_back(name.utf8_string()); // the disk's filler is hidden
    EXPECT_EQ(names, std::vector<std::string>{"reviewed.fscv"});

    disk.Free();
    // The failed attempt must not count against the next one: with space on the disk again, the
    // same call succeeds.
    EXPECT_EQ(review->WhyNoCompanionDatabase(), "");
    ExperimentDatabase* made = review->MakeCompanionDatabase(&error);
    ASSERT_NE(made, nullptr) << error;
    EXPECT_TRUE(made->AddAnnotation("drug in", start));
    // The annotation lies exactly at the start of the range asked for, so the range has to include
    // its first moment.
    EXPECT_EQ(made->GetAnnotations(start, RecordTime(9)).GetCount(), 1u);
}

// Saving the ring as text replaces its companion database only with a whole
// new one: when the new one cannot be made, the old one stays.
TEST_F(ReviewSideTest, SavingKeepsTheOldDatabaseWhenTheNewOneCannotBeMade)
{
    ASSERT_TRUE(review->LoadFscvFile(Record("run.fscv", 10)));
    const std::string tsv = dir.File("ring.tsv");
    ASSERT_TRUE(review->SaveDataAsTsv(tsv));
    ASSERT_FALSE(fscv::test::ReadFileBytes(tsv + ".db3").empty());
    // The new database is built under this name first; after a good save no such file may remain.
    EXPECT_FALSE(wxFileName::Exists(tsv + ".db3.partial"));
    // The old database, told apart from any new one.
    const std::string database = fscv::test::ReadFileBytes(tsv + ".db3") + "the old one";
    fscv::test::WriteFileBytes(tsv + ".db3", database);

    // A folder of that name is in the way, so no file can be created there.
    ASSERT_TRUE(wxFileName::Mkdir(tsv + ".db3.partial")); // nothing can be made there
    // The save still succeeds, because the text file is written; only the companion database stays
    // as it was.
    ASSERT_TRUE(review->SaveDataAsTsv(tsv));
    EXPECT_EQ(fscv::test::ReadFileBytes(tsv + ".db3"), database);
}
