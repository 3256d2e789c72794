#include "voltammetry/OfflineReview.h"

#include "core/VectorClones.h"
#include "core/rzMutex.h"
#include "storage/files/CharSeparatedValueDataFile.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/SweepArrays.h"
#include "voltammetry/SweepAveraging.h"
#include "voltammetry/SweepGaps.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/TraceSmoother.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

bool Report(ReviewProgress* progress, int value, int maximum, const wxString& text)
{
    return progress == nullptr || progress->Update(value, maximum, text);
}

// The row text is only made when something shows it (a trace has tens of
// thousands of rows).
bool ReportRow(ReviewProgress* progress, int row, int rows)
{
    return progress == nullptr
        || progress->Update(row, rows, wxString::Format("Processing Point %d/%d", row, rows));
}

bool Fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

// A cancelled export: the unfinished file goes, the one at its path stays.
bool Cancelled(CharSeparatedValueDataFile& file, std::string* error)
{
    file.Abandon();
    return Fail(error, std::string());
}

// The length of the leading part of a sweep that gives sample b, smoothed
// by the running median and then the moving average of `width`, the very
// value the whole sweep gives: both filters read at most `width` samples
// either side in their middle, the moving average's running sum starts at
// sample 0 either way, and the filters' trailing edges (the last width / 2 + 2
// samples of the part) stay clear of b and of what b reads.
uint32_t SmoothedPrefix(uint32_t b, int width)
{
    return b + 2 * uint32_t(std::max(width, 1)) + 8;
}

// Records per block read from the file (about a megabyte of 1000-sample sweeps).
constexpr int kBlockRecords = 256;
// The trace reads smaller blocks: memory touched for the first time costs far
// more than the extra reads (a quarter megabyte of 1000-sample sweeps).
constexpr int kTraceBlockRecords = 64;

// The trace's running sums of the last A records take the next record, and
// the oldest record's samples leave (once there are A of them) and give it
// their place in the history: sum = (sum + record) - oldest, the order a
// complex sum of the records would take (they have no imaginary parts).
template <VectorPath Path>
FSCV_VECTOR_BODY void SlideRunningSumsOn(const float* record, float* oldest, double* sums,
                                         uint32_t count, bool full)
{
    if (full) {
        for (uint32_t k = 0; k < count; ++k)
            sums[k] = (sums[k] + double(record[k])) - double(oldest[k]);
    } else {
        for (uint32_t k = 0; k < count; ++k)
            sums[k] += double(record[k]);
    }
    std::copy(record, record + count, oldest);
}

FSCV_VECTOR_PATHS(void, SlideRunningSums,
                  (const float* record, float* oldest, double* sums, uint32_t count, bool full),
                  (record, oldest, sums, count, full))

// The samples of a record (from the first one the trace reads) with those that are not
// numbers made 0, into `patched`; false when the point at b (counted from the same
// sample) is one the processing leaves out for them.
bool TakeOutOfTheTrace(const float* samples, uint32_t count, uint32_t b, bool smooth, int width,
                       SweepGaps& gaps, std::vector<float>& patched)
{
    std::vector<Complex> values(count);
    for (uint32_t k = 0; k < count; ++k)
        values[k] = Complex{samples[k], 0.0};
    gaps.TakeOut(values.data(), count, smooth, width);
    patched.resize(count);
    for (uint32_t k = 0; k < count; ++k)
        patched[k] = float(values[k].re);
    return !gaps.IsLeftOut(b);
}

} // namespace

OfflineReview::OfflineReview(SweepProcessor& processor) : m_Processor(processor) {}

bool OfflineReview::HasOpenFile() const
{
    return m_File != nullptr && m_File->IsOpen();
}

int OfflineReview::LoadSweepsFromFile(bool autoscale, const std::function<void()>& beforeReprocess)
{
    if (!HasOpenFile())
        return 0;
    int filled = 0;
    rzHighTime origin = m_ReviewTime;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        SweepRing& ring = m_Processor.GetRing();
        SweepSlot& first = ring.Slot(0);
        ComplexArray firstSamples;
        const double period = m_Processor.GetSweepPeriod();
        // A record whose time no recording can have written is left out; its
        // slot stands a period after the one before, so the ring stays the
        // time axis.
        const auto place = [&](SweepSlot& slot, const rzHighTime& time,
                               const rzHighTime& expected) {
            if (FSCV_BinaryFile::IsPossibleRecordTime(time)) {
                slot.time = time;
            } else {
                slot.samples.Clear();
                slot.time = expected;
            }
        };
        if (m_File->SeekTime(m_ReviewTime, firstSamples)) {
            first.samples = firstSamples;
            place(first, m_File->GetCurrentRecordTime(), m_ReviewTime);
            filled = 1;
            // The records after it, a block at a time, until the ring is full
            // or a record cannot be read.
            const uint32_t n = m_File->GetSamplesPerSweep();
            std::vector<float> block(size_t(kBlockRecords) * n);
            std::vector<rzHighTime> times(static_cast<size_t>(kBlockRecords));
            while (filled < ring.GetSize()) {
                const uint32_t wanted = uint32_t(std::min(kBlockRecords, ring.GetSize() - filled));
                const uint32_t read = m_File->ReadRecordBlock(m_File->GetCurrentRecordIndex() + 1,
                                                              wanted, block.data(), times.data());
                for (uint32_t r = 0; r < read; ++r, ++filled) {
                    SweepSlot& slot = ring.Slot(filled);
                    slot.samples.Assign(block.data() + size_t(r) * n, n);
                    place(slot, times[r],
                          rzHighTime::AddSeconds(ring.Slot(filled - 1).time, period));
                }
                if (read < wanted)
                    break;
            }
        }
        // The slots past the file's end hold no sweep; they keep the file's
        // period after its last record (after the review time in a file without
        // records), so the ring stays the time axis.
        for (int i = filled; i < ring.GetSize(); ++i) {
            SweepSlot& slot = ring.Slot(i);
            slot.samples.Clear();
            slot.time = filled > 0 ? rzHighTime::AddSeconds(ring.Slot(filled - 1).time,
                                                            double(i - filled + 1) * period)
                                   : rzHighTime::AddSeconds(m_ReviewTime, double(i) * period);
            m_Processor.ClearSlotLines(i);
        }
        m_FileStart = m_File->GetStartTime();
        m_FileEnd = m_File->GetEndTime();
        origin = ring.Slot(0).time;
    }
    // The plots count their seconds from slot 0, and the annotations with them.
    if (m_Host != nullptr)
        m_Host->OnReviewTimeOrigin(origin);
    if (beforeReprocess)
        beforeReprocess();
    m_Processor.ReprocessAllSweeps(autoscale);
    m_Processor.UpdateSurfaceBounds();
    m_Processor.InvalidateAllSurfaceStrips();
    if (m_Host != nullptr)
        m_Host->OnSweepsLoaded(m_FileStart);
    return filled;
}

uint32_t OfflineReview::TraceIndexForWaveform(const ComplexArray& waveform, double potential)
{
    const uint32_t n = waveform.GetCount();
    if (n < 2)
        return 0;
    // The axis from the first potential and the largest that are numbers: a
    // damaged value of the reference sweep does not move every point.
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = -std::numeric_limits<double>::infinity();
    for (uint32_t k = 0; k < n; ++k) {
        const double value = waveform.Get(k).re;
        if (!std::isfinite(value))
            continue;
        if (std::isnan(low))
            low = value;
        high = std::max(high, value);
    }
    if (std::isnan(low))
        return 0;
    const double step = 2.0 * (high - low) / double(n);
    for (uint32_t k = 0; k < n; ++k) {
        if (low + double(k) * step > potential)
            return k;
    }
    return 0;
}

bool OfflineReview::GenerateTimeCurrentPlot(ReviewProgress* progress, wxString* message)
{
    const auto fail = [&](const wxString& text) {
        if (message != nullptr)
            *message = text;
        return false;
    };
    if (!HasOpenFile())
        return fail(kNoFileMessage);

    // The axis comes from the file itself: its sweeps need not match the live settings.
    ComplexArray waveform;
    m_File->ReadWaveform(waveform);
    const uint32_t b = TraceIndexForWaveform(waveform, m_Processor.GetTracePotential());
    const int count = int(
        std::min<uint32_t>(m_File->GetRecordCount(), uint32_t(std::numeric_limits<int>::max())));
    const int average = std::max(1, m_Processor.GetAverageCount());
    const bool smooth = m_Processor.GetMedianFilter();
    const int width = m_Processor.GetMedianWidth();
    const rzHighTime start = m_File->GetStartTime();

    m_TraceTimes.Clear();
    m_TraceCurrents.Clear();
    bool ok = true;
    const uint32_t n = m_File->GetSamplesPerSweep();
    if (count > 2 * average) {
        // Room for every point at once, not a growth every few points.
        m_TraceTimes.Reserve(uint32_t(count - 2 * average));
        m_TraceCurrents.Reserve(uint32_t(count - 2 * average));
        // Only the samples the value at b depends on are summed (and smoothed):
        // the prefix up to it when smoothing, else sample b alone.
        const uint32_t first = smooth ? 0 : std::min(b, n);
        const uint32_t used = std::min(n, smooth ? SmoothedPrefix(b, width) : b + 1) - first;
        std::vector<float> history(size_t(average) * used); // the last A records' samples
        // The running sums of the real parts (the records have no imaginary
        // parts), added and subtracted in the order a complex sum would take.
        std::vector<double> sum(used, 0.0);
        // A record whose time is not one, or whose values that are not numbers leave
        // out the point at b (see SweepGaps), counts as zeros in the sums, and the
        // points whose means it would take part in are left out: one such record
        // never spoils the rest. Its other values that are not numbers count as 0.
        const std::vector<float> zeros(used, 0.0f);
        SweepGaps gaps;
        std::vector<float> patched;
        std::vector<char> unusable(size_t(average), 0);
        int unusableInWindow = 0;
        TraceSmoother smoother(used, b, width, average, smooth ? count - 2 * average : 0,
                               [this](double t, double current) { AddTracePoint(t, current); });
        // Records come from the file a block at a time, only as far as the last point needs.
        const int needed = count - average;
        std::vector<float> block(size_t(kTraceBlockRecords) * n);
        std::vector<rzHighTime> blockTimes(kTraceBlockRecords);
        int blockFirst = 0;
        int blockCount = 0;
        const auto read = [&](int r, rzHighTime* time) {
            if (r >= blockFirst + blockCount) {
                blockFirst = r;
                const uint32_t wanted = uint32_t(std::min(kTraceBlockRecords, needed - r));
                blockCount = int(
                    m_File->ReadRecordBlock(uint32_t(r), wanted, block.data(), blockTimes.data()));
                if (blockCount == 0)
                    return false;
            }
            const float* whole = block.data() + size_t(r - blockFirst) * n;
            const rzHighTime& recordTime = blockTimes[size_t(r - blockFirst)];
            if (time != nullptr)
                *time = recordTime;
            const float* samples = whole + first;
            bool usable = std::isfinite(recordTime.fraction);
            if (usable && !FSCV_BinaryFile::IsFiniteRecord(recordTime, samples, used)) {
                usable = TakeOutOfTheTrace(samples, used, b - first, smooth, width, gaps, patched);
                samples = patched.data();
            }
            char& unusableSlot = unusable[size_t(r % average)];
            unusableInWindow += (usable ? 0 : 1) - (r >= average ? unusableSlot : 0);
            unusableSlot = usable ? 0 : 1;
            SlideRunningSums(usable ? samples : zeros.data(),
                             history.data() + size_t(r % average) * used, sum.data(), used,
                             r >= average);
            return true;
        };
        for (int r = 0; r < average; ++r) {
            if (!read(r, nullptr))
                return fail(wxString::Format("Record %d of the file cannot be read.", r));
        }
        for (int v = average; v < count - average; ++v) {
            if (progress != nullptr
                && !progress->Update(v, count, wxString::Format("Voltammogram:  %d/%d", v, count)))
                break;
            rzHighTime time;
            if (!read(v, &time)) {
                ok = fail(wxString::Format("Record %d of the file cannot be read.", v));
                break;
            }
            if (b >= n || unusableInWindow > 0)
                continue;
            const double t = (time - start).ToSeconds();
            if (smooth) {
                smoother.Add(t, sum.data());
                smoother.PassOnIfFull();
            } else {
                AddTracePoint(t, sum[b - first] / double(average));
            }
        }
        smoother.Finish();
    }
    if (m_Host != nullptr)
        m_Host->OnFileTraceReady();
    return ok;
}

void OfflineReview::AddTracePoint(double seconds, double current)
{
    m_TraceTimes.AppendReal(seconds);
    m_TraceCurrents.AppendReal(current);
}

void OfflineReview::SetFileTrace(const ComplexArray& times, const ComplexArray& currents)
{
    m_TraceTimes.Clear();
    m_TraceCurrents.Clear();
    const uint32_t points = std::min(times.GetCount(), currents.GetCount());
    for (uint32_t i = 0; i < points; ++i) {
        const double t = times.Get(i).re;
        const double current = currents.Get(i).re;
        // A point that is not a number would be drawn as a spike: it is left out.
        if (std::isfinite(t) && std::isfinite(current))
            AddTracePoint(t, current);
    }
    if (m_Host != nullptr)
        m_Host->OnFileTraceReady();
}

bool OfflineReview::SaveTimeCurrentToTsv(const std::string& path, ReviewProgress* progress,
                                         std::string* error)
{
    if (!HasOpenFile())
        return Fail(error, kNoFileMessage);
    if (m_TraceTimes.GetCount() == 0 || m_TraceCurrents.GetCount() == 0)
        return Fail(error, kNoTraceMessage);
    CharSeparatedValueDataFile file;
    if (!file.Create(path, 1, '\t', {"Current"}))
        return Fail(error, file.GetLastError());
    const rzHighTime start = m_File->GetStartTime();
    const int rows = int(std::min(m_TraceTimes.GetCount(), m_TraceCurrents.GetCount()));
    bool ok = true;
    for (int i = 0; i < rows && ok; ++i) {
        if (!ReportRow(progress, i, rows))
            return Cancelled(file, error);
        const double value = m_TraceCurrents.Get(uint32_t(i)).re;
        ok = file.WriteRow(rzHighTime::AddSeconds(start, m_TraceTimes.Get(uint32_t(i)).re), &value)
          >= 0;
    }
    if (!file.Close() || !ok)
        return Fail(error, file.GetLastError());
    return true;
}

bool OfflineReview::SaveVoltammogramToTsv(const std::string& path, ReviewProgress* progress,
                                          std::string* error)
{
    // Copied under the lock, written without it.
    ComplexArray triangle;
    std::vector<double> currents;
    rzHighTime time;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        // The slot the voltammogram view shows for the cursor (always inside the ring).
        const int slot = ring.FindSlotAtSeconds(m_Processor.GetTimeCursor());
        triangle = m_Processor.GetTriangleAxis();
        currents = m_Processor.ExactProcessedLineOf(slot);
        time = ring.Slot(slot).time;
    }
    const int rows = int(std::min(size_t(triangle.GetCount()), currents.size()));
    if (rows == 0)
        return Fail(error, "There is no sweep at the cursor.");
    CharSeparatedValueDataFile file;
    if (!file.Create(path, 2, '\t', {"Voltage", "Current"}))
        return Fail(error, file.GetLastError());
    bool ok = true;
    for (int k = 0; k < rows && ok; ++k) {
        if (!Report(progress, k, rows, wxString::Format("Processing Point %d/%d", k, rows)))
            return Cancelled(file, error);
        const double values[2] = {triangle.Get(uint32_t(k)).re, currents[size_t(k)]};
        ok = file.WriteRow(time, values) >= 0;
    }
    if (!file.Close() || !ok)
        return Fail(error, file.GetLastError());
    return true;
}

bool OfflineReview::SaveTimePlotToTsv(const std::string& path, ReviewProgress* progress,
                                      std::string* error)
{
    std::vector<rzHighTime> times;
    std::vector<double> values;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        const uint32_t b = m_Processor.TraceIndex();
        // The points the time plot draws: every slot with a value at b (the
        // slots the inter-sweep average cannot fill hold none).
        for (int s = 0; s < ring.GetSize(); ++s) {
            const SweepSlot& slot = ring.Slot(s);
            if (!slot.shown || slot.secondLine.GetCount() <= b)
                continue;
            times.push_back(slot.time);
            values.push_back(m_Processor.ExactProcessedLineOf(s)[b]);
        }
    }
    CharSeparatedValueDataFile file;
    if (!file.Create(path, 1, '\t', {"Current"}))
        return Fail(error, file.GetLastError());
    const int rows = int(values.size());
    bool ok = true;
    for (int i = 0; i < rows && ok; ++i) {
        if (!Report(progress, i, rows, wxString::Format("Processing Point %d/%d", i, rows)))
            return Cancelled(file, error);
        ok = file.WriteRow(times[size_t(i)], &values[size_t(i)]) >= 0;
    }
    if (!file.Close() || !ok)
        return Fail(error, file.GetLastError());
    return true;
}
