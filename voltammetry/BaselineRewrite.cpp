#include "voltammetry/BaselineRewrite.h"

#include "storage/files/FSCV_BinaryFile.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kFirstWindowStart = 10;
constexpr uint32_t kWindowLength = 10;
constexpr uint32_t kMinimumRecords = kFirstWindowStart + kWindowLength;

bool Fail(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

// Element-wise mean of `length` records from `first` on.
bool MeanOfRecords(FSCV_BinaryFile& source, uint32_t first, uint32_t length,
                   std::vector<double>& mean)
{
    const size_t samples = source.GetSamplesPerSweep();
    std::vector<float> record(samples);
    mean.assign(samples, 0.0);
    for (uint32_t r = first; r < first + length; ++r) {
        if (!source.ReadRecordSamples(r, record.data()))
            return false;
        for (size_t k = 0; k < samples; ++k)
            mean[k] += record[k];
    }
    for (double& value : mean)
        value /= length;
    return true;
}

// `created` tells the caller whether a file was made at `path` (to remove on failure).
bool WriteCopy(FSCV_BinaryFile& source, FSCV_BinaryFile& copy, const std::string& path,
               bool& created, std::string* error)
{
    const uint32_t count = source.GetRecordCount();
    const size_t samples = source.GetSamplesPerSweep();
    std::vector<double> first;
    std::vector<double> last;
    if (!MeanOfRecords(source, kFirstWindowStart, kWindowLength, first)
        || !MeanOfRecords(source, count - kWindowLength, kWindowLength, last))
        return Fail(error, "a record cannot be read: " + source.GetLastError());
    const double firstAt = kFirstWindowStart + (kWindowLength - 1) / 2.0;
    const double lastAt = count - kWindowLength + (kWindowLength - 1) / 2.0;

    std::vector<float> waveform;
    if (!source.ReadWaveformSamples(waveform))
        return Fail(error, "the waveform cannot be read: " + source.GetLastError());
    if (!copy.Create(path))
        return Fail(error, "cannot create " + path + ": " + copy.GetLastError());
    created = true;
    if (!copy.SetScanRate(source.GetScanRate()) || !copy.SetLowPotential(source.GetLowPotential())
        || !copy.SetHighPotential(source.GetHighPotential())
        || !copy.SetSweepPeriod(source.GetSweepPeriod())
        || !copy.WriteWaveformSamples(waveform.data(), waveform.size()))
        return Fail(error, "cannot write " + path + ": " + copy.GetLastError());

    std::vector<float> record(samples);
    for (uint32_t v = 0; v < count; ++v) {
        rzHighTime time;
        if (!source.ReadRecordSamples(v, record.data(), &time))
            return Fail(error, "a record cannot be read: " + source.GetLastError());
        // With a single window (20 records) the line is flat at its mean.
        const double along = lastAt > firstAt ? (v - firstAt) / (lastAt - firstAt) : 0.0;
        for (size_t k = 0; k < samples; ++k)
            record[k] = float(record[k] - (first[k] + (last[k] - first[k]) * along));
        if (!copy.AppendSamples(record.data(), samples, time))
            return Fail(error, "cannot write " + path + ": " + copy.GetLastError());
    }
    return copy.Close() || Fail(error, "cannot write " + path + ": " + copy.GetLastError());
}

} // namespace

bool RewriteWithoutLinearBaseline(FSCV_BinaryFile& source, const std::string& path,
                                  std::string* error)
{
    if (!source.IsOpen())
        return Fail(error, "no file is open");
    if (source.GetRecordCount() < kMinimumRecords)
        return Fail(error, "the baseline needs at least 20 records");
    if (path == source.GetPath())
        return Fail(error, "the copy cannot replace the file it is made from");
    FSCV_BinaryFile copy;
    bool created = false;
    if (WriteCopy(source, copy, path, created, error))
        return true;
    copy.Close();
    if (created)
        std::remove(path.c_str());
    return false;
}
