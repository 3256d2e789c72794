#include "voltammetry/OfflineReview.h"

#include "core/ComplexFilters.h"
#include "core/rzMutex.h"
#include "storage/files/CharSeparatedValueDataFile.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "voltammetry/SweepAveraging.h"
#include "voltammetry/SweepProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

bool Report(ReviewProgress* progress, int value, int maximum, const wxString& text)
{
    return progress == nullptr || progress->Update(value, maximum, text);
}

bool Fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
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
    {
        rzMutexLocker lock(m_Processor.GetLock());
        SweepRing& ring = m_Processor.GetRing();
        SweepSlot& first = ring.Slot(0);
        if (m_File->SeekTime(m_ReviewTime, first.samples)) {
            first.time = m_File->GetCurrentRecordTime();
            filled = 1;
            while (filled < ring.GetSize()) {
                SweepSlot& slot = ring.Slot(filled);
                if (!m_File->ReadNextRecord(slot.samples, &slot.time))
                    break;
                ++filled;
            }
        }
        for (int i = filled; i < ring.GetSize(); ++i) {
            ring.Slot(i).samples.Clear();
            m_Processor.ClearSlotLines(i);
        }
        m_FileStart = m_File->GetStartTime();
        m_FileEnd = m_File->GetEndTime();
    }
    if (m_Host != nullptr)
        m_Host->OnReviewTimeOrigin(m_ReviewTime);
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
    const double low = waveform.Get(0).re;
    const double high = waveform.Max().re;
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
    if (count > 2 * average) {
        const uint32_t n = m_File->GetSamplesPerSweep();
        // Only the samples the value at b depends on are summed and smoothed.
        const uint32_t used = std::min(n, smooth ? SmoothedPrefix(b, width) : b + 1);
        std::vector<float> record(n);
        std::vector<float> history(size_t(average) * used); // the last A records' prefixes
        std::vector<Complex> sum(used, Complex{0.0, 0.0});
        std::vector<Complex> mean(used);
        std::vector<Complex> smoothed(used);
        RunningMedian median;
        const auto read = [&](int r, rzHighTime* time) {
            if (!m_File->ReadRecordSamples(uint32_t(r), record.data(), time))
                return false;
            float* oldest = history.data() + size_t(r % average) * used;
            for (uint32_t k = 0; k < used; ++k) {
                sum[k] += Complex{double(record[k]), 0.0};
                if (r >= average)
                    sum[k] -= Complex{double(oldest[k]), 0.0};
                oldest[k] = record[k];
            }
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
            if (b >= n)
                continue;
            for (uint32_t k = 0; k < used; ++k)
                mean[k] = Complex{sum[k].re / double(average), sum[k].im / double(average)};
            double current = mean[b].re;
            if (smooth) {
                median.Filter(mean.data(), used, width, mean.data());
                CentredMovingAverage(mean.data(), used, width, smoothed.data());
                current = smoothed[b].re;
            }
            const double t = (time - start).ToSeconds();
            m_TraceTimes.AppendReal(t);
            m_TraceCurrents.AppendReal(current);
        }
    }
    if (m_Host != nullptr)
        m_Host->OnFileTraceReady();
    return ok;
}

void OfflineReview::SetFileTrace(const ComplexArray& times, const ComplexArray& currents)
{
    m_TraceTimes.Clear();
    m_TraceCurrents.Clear();
    const uint32_t points = std::min(times.GetCount(), currents.GetCount());
    for (uint32_t i = 0; i < points; ++i) {
        const double t = times.Get(i).re;
        const double current = currents.Get(i).re;
        m_TraceTimes.AppendReal(t);
        m_TraceCurrents.AppendReal(current);
    }
    if (m_Host != nullptr)
        m_Host->OnFileTraceReady();
}

bool OfflineReview::SaveTimeCurrentToTsv(const std::string& path, ReviewProgress* progress,
                                         std::string* error)
{
    if (!HasOpenFile())
        return Fail(error, kNoFileMessage);
    CharSeparatedValueDataFile file;
    if (!file.Create(path, 1, '\t', {"Current"}))
        return Fail(error, file.GetLastError());
    const rzHighTime start = m_File->GetStartTime();
    const int rows = int(std::min(m_TraceTimes.GetCount(), m_TraceCurrents.GetCount()));
    bool ok = true;
    for (int i = 0; i < rows && ok; ++i) {
        Report(progress, i, rows, wxString::Format("Processing Point %d/%d", i, rows));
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
    ComplexArray currents;
    rzHighTime time;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        // The slot the voltammogram view shows for the cursor (always inside the ring).
        const SweepSlot& slot = ring.Slot(ring.FindSlotAtSeconds(m_Processor.GetTimeCursor()));
        triangle = m_Processor.GetTriangleAxis();
        currents = slot.secondLine;
        time = slot.time;
    }
    const int rows = int(std::min(triangle.GetCount(), currents.GetCount()));
    if (rows == 0)
        return Fail(error, "There is no sweep at the cursor.");
    CharSeparatedValueDataFile file;
    if (!file.Create(path, 2, '\t', {"Voltage", "Current"}))
        return Fail(error, file.GetLastError());
    bool ok = true;
    for (int k = 0; k < rows && ok; ++k) {
        Report(progress, k, rows, wxString::Format("Processing Point %d/%d", k, rows));
        const double values[2] = {triangle.Get(uint32_t(k)).re, currents.Get(uint32_t(k)).re};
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
        const int shown =
            ring.GetSize() - std::clamp(m_Processor.GetAverageCount(), 1, ring.GetSize());
        for (int s = 0; s < shown; ++s) {
            const SweepSlot& slot = ring.Slot(s);
            if (slot.secondLine.GetCount() <= b)
                continue;
            times.push_back(slot.time);
            values.push_back(slot.secondLine.Get(b).re);
        }
    }
    CharSeparatedValueDataFile file;
    if (!file.Create(path, 1, '\t', {"Current"}))
        return Fail(error, file.GetLastError());
    const int rows = int(values.size());
    bool ok = true;
    for (int i = 0; i < rows && ok; ++i) {
        Report(progress, i, rows, wxString::Format("Processing Point %d/%d", i, rows));
        ok = file.WriteRow(times[size_t(i)], &values[size_t(i)]) >= 0;
    }
    if (!file.Close() || !ok)
        return Fail(error, file.GetLastError());
    return true;
}
