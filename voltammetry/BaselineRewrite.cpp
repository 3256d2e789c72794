/*
 * Takes a linear drift out of a recording in two passes over the source: the first averages a
 * window near each end, the second reads each record again, subtracts the line through the two
 * means and appends the result to a new file. RewriteWithoutLinearBaseline checks the source and
 * target, WriteCopy fills and closes a temporary file, and PutInPlace then gives it the requested
 * name. A step that fails returns false, and the clean-up happens in one place, at the end of the
 * entry point.
 */
#include "voltammetry/BaselineRewrite.h"

#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/PosixFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t kFirstWindowStart = 10;
constexpr uint32_t kWindowLength = 10;
// With at least this many records, count - kWindowLength cannot wrap below zero and the last
// window never starts before the first. From 20 to 29 records the two windows overlap.
constexpr uint32_t kMinimumRecords = kFirstWindowStart + kWindowLength;

// Returns false whatever happens, so a caller can set the reason and leave in one statement; a
// null `error` just drops the reason.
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
    // Sums are kept in double to limit rounding. After a failed read `mean` holds a partial sum,
    // so it is usable only when true is returned.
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

// True when both names lead to one file (another spelling, a hard link).
bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    // A target that does not exist yet makes stat fail, which counts as a different file and lets
    // the copy go ahead.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Writes the copy to `partial`; messages name `path`, where it goes when
// complete. `created` tells the caller whether `partial` was made (to remove
// on failure).
bool WriteCopy(FSCV_BinaryFile& source, FSCV_BinaryFile& copy, const std::string& partial,
               const std::string& path, bool& created, std::string* error)
{
    const uint32_t count = source.GetRecordCount();
    const size_t samples = source.GetSamplesPerSweep();
    std::vector<double> first;
    std::vector<double> last;
    // Averaging comes before Create, so a source that cannot be read here leaves no partial file
    // behind.
    if (!MeanOfRecords(source, kFirstWindowStart, kWindowLength, first)
        || !MeanOfRecords(source, count - kWindowLength, kWindowLength, last))
        return Fail(error, "a record cannot be read: " + source.GetLastError());
    const double firstAt = kFirstWindowStart + (kWindowLength - 1) / 2.0;
    // For 100 records this is 90 + 4.5 = 94.5. Record 0 then gets along = -14.5 / 80 = -0.18125,
    // so the line is extended beyond both window centres.
    const double lastAt = count - kWindowLength + (kWindowLength - 1) / 2.0;

    std::vector<float> waveform;
    if (!source.ReadWaveformSamples(waveform))
        return Fail(error, "the waveform cannot be read: " + source.GetLastError());
    if (!copy.Create(partial))
        return Fail(error, "cannot create " + path + ": " + copy.GetLastError());
    // Stays false when Create fails, so the caller does not then remove a file of that name.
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
        // The level goes as well as the slope: with means 2.0 and 4.0 and along 0.5, a sample of
        // 3.5 becomes 0.5.
        for (size_t k = 0; k < samples; ++k)
            record[k] = float(record[k] - (first[k] + (last[k] - first[k]) * along));
        if (!copy.AppendSamples(record.data(), samples, time))
            return Fail(error, "cannot write " + path + ": " + copy.GetLastError());
    }
    // Synced and closed before the caller renames it, so the final name is not given to data still
    // waiting to be written.
    return (copy.Sync() && copy.Close())
        || Fail(error, "cannot write " + path + ": " + copy.GetLastError());
}

bool PutInPlace(const std::string& partial, const std::string& path, std::string* error)
{
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        return Fail(error, "cannot put " + path + " in place: " + std::strerror(errno));
    // The new name is an entry in the folder, which syncing the file itself does not cover.
    fscv::files::SyncParentFolder(path);
    return true;
}

} // namespace

bool RewriteWithoutLinearBaseline(FSCV_BinaryFile& source, const std::string& path,
                                  std::string* error)
{
    if (!source.IsOpen())
        return Fail(error, "no file is open");
    if (source.GetRecordCount() < kMinimumRecords)
        return Fail(error, "the baseline needs at least 20 records");
    if (path == source.GetPath() || IsSameFile(path, source.GetPath()))
        return Fail(error, "the copy cannot replace the file it is made from");
    // Written beside the name, so a copy that fails half-way leaves the file
    // of that name as it was.
    const std::string partial = path + ".partial";
    FSCV_BinaryFile copy;
    bool created = false;
    if (WriteCopy(source, copy, partial, path, created, error) && PutInPlace(partial, path, error))
        return true;
    // Also reached when the rename fails; `created` is true by then, so the finished partial file
    // is removed too.
    copy.Close();
    if (created)
        std::remove(partial.c_str());
    return false;
}
