/*
 * Keeps a recording in one binary file: a fixed header, a reference sweep of 4-byte floats, then
 * records of equal size, each a time and one sweep. Opening checks the header and reconciles its
 * record count with the file size; appending writes the record first and the header after it. The
 * reference sweep has to be in the file before the first append, and its length is fixed once
 * records exist. Readers share scratch buffers, a current record index and a read-ahead block.
 * Failures return false, a null pointer or a short count, mostly with the text in m_lastError.
 */
#include "storage/files/FSCV_BinaryFile.h"

#include "storage/files/ByteOrder.h"
#include "storage/files/SweepArrays.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <unistd.h>

using namespace fscv::files;

namespace {

constexpr char kMagic[4] = {'F', 'S', 'C', 'V'};
// Records start right after the reference sweep in every file this program
// writes; a record offset beyond this is a damaged header, not a layout.
constexpr int64_t kMaxRecordOffset = int64_t(1) << 40;
// How much a block read takes from the file at a time.
constexpr uint64_t kBlockReadBytes = 1 << 20;

// Field offsets in the header.
enum HeaderOffset : size_t
{
    // The fields are packed without gaps, so some sit at unaligned offsets: the 14 identifier
    // bytes at 40 end where the scan rate starts at 54. EncodeHeader and ReadHeader both go by
    // these offsets, and changing one makes existing files unreadable.
    kMagicAt = 0,
    kVersionAt = 4,
    kReserved8At = 5,
    kReserved16At = 6,
    kStartSecondsAt = 8,
    kStartFractionAt = 16,
    kEndSecondsAt = 24,
    kEndFractionAt = 32,
    kIdentifierAt = 40,
    kScanRateAt = 54,
    kLowPotentialAt = 58,
    kHighPotentialAt = 62,
    kSweepFrequencyAt = 66,
    kSamplesPerSweepAt = 70,
    kRecordCountAt = 74,
    kWaveformOffsetAt = 78,
    kRecordOffsetAt = 86,
};

// A sample takes 4 bytes, so 1000 samples put the first record 4000 bytes past the end of the
// header. The sum is done in 64 bits because four times a 32-bit count may not fit in 32.
int64_t FirstRecordOffset(uint32_t samplesPerSweep)
{
    return int64_t(FSCV_BinaryFile::kHeaderSize) + 4 * int64_t(samplesPerSweep);
}

// Seconds beyond this (the year 36812) come from damaged bytes, not a clock;
// keeping times below it also keeps their arithmetic far from overflow.
constexpr int64_t kMaxPlausibleSeconds = int64_t(1) << 40;

// A time that a recording can have written: seconds not negative and the
// fraction within [0, 1].
bool IsPlausibleRecordTime(int64_t seconds, double fraction)
{
    // A NaN fraction fails both comparisons and is refused, while a fraction of exactly 1.0 is let
    // through.
    return seconds >= 0 && seconds < kMaxPlausibleSeconds && fraction >= 0.0 && fraction <= 1.0;
}
bool IsPlausibleTime(const rzHighTime& time)
{
    return IsPlausibleRecordTime(time.seconds, time.fraction);
}

bool IsZeroTime(const rzHighTime& time)
{
    // GetRecordTime answers a default time when it has none to give, and the recovery code
    // recognises that answer here. A record really stamped zero therefore counts as having no
    // time.
    return time.seconds == 0 && time.fraction == 0.0;
}

} // namespace

FSCV_BinaryFile::FSCV_BinaryFile(const std::string& path)
{
    if (!path.empty())
        Open(path);
}

FSCV_BinaryFile::~FSCV_BinaryFile()
{
    // The result is lost here, so a caller who has to know whether the file got its final name
    // calls Close before destroying the object.
    Close();
}

bool FSCV_BinaryFile::Fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

bool FSCV_BinaryFile::FailIo(const std::string& action)
{
    // An error code of 0 after a failed call is taken to mean that the bytes ran out, since the
    // system reported no error of its own.
    const int error = m_file.LastError();
    if (error == 0)
        return Fail(action + ": unexpected end of file");
    return Fail(action + ": " + m_file.LastErrorText());
}

bool FSCV_BinaryFile::CheckOpen()
{
    if (!m_file.IsOpen())
        return Fail("no file is open");
    return true;
}

bool FSCV_BinaryFile::CheckWritable()
{
    if (!CheckOpen())
        return false;
    // Tested before the plain read-only case: a file with a damaged header is reopened for reading
    // only, so both tests would hold, and this one gives the caller the real reason.
    if (!m_readOnlyReason.empty())
        return Fail(m_readOnlyReason);
    if (m_file.IsReadOnly())
        return Fail("the file is open for reading only");
    return true;
}

void FSCV_BinaryFile::ResetHeaderValues()
{
    m_version = kVersion;
    m_reserved8 = 0;
    m_reserved16 = 0;
    m_startTime = rzHighTime::Now();
    m_endTime = rzHighTime::Now();
    // The identifier is the object's own: a caller may set it before Create.
    m_scanRate = 400.0f;
    m_lowPotential = -0.4f;
    m_highPotential = 1.2f;
    m_sweepFrequency = 10.0f;
    m_samplesPerSweep = kDefaultSamplesPerSweep;
    m_recordCount = 0;
    m_waveformOffset = kHeaderSize;
    // Has to follow from the same sample count as set above, because ReadHeader refuses an offset
    // that lies inside the reference sweep.
    m_recordOffset = FirstRecordOffset(kDefaultSamplesPerSweep);
}

void FSCV_BinaryFile::StartOver(const std::string& path)
{
    // Close comes first, while m_path still names the old file: it may have to rename a temporary
    // file to that path. Its result is not passed on, so a failure to finish the old file does not
    // stop the new one from being opened.
    Close();
    ForgetReadAhead();
    m_path = path;
    m_openReport = OpenReport();
    m_trimBeforeAppend = false;
    m_readOnlyReason.clear();
    m_hasReferenceSweep = false;
    m_headerNotFinite = false;
    m_currentIndex = 0;
    m_currentTime = rzHighTime();
    m_syncDue = false;
}

bool FSCV_BinaryFile::Open(const std::string& path)
{
    StartOver(path);
    if (path.empty())
        return Fail("no file name given");
    if (!m_file.OpenReadWrite(path, true))
        return Fail("cannot open \"" + path + "\": " + m_file.LastErrorText());
    return ReadOpenedHeader(path);
}

bool FSCV_BinaryFile::OpenForReading(const std::string& path)
{
    StartOver(path);
    if (path.empty())
        return Fail("no file name given");
    if (!m_file.OpenReadOnly(path))
        return Fail("cannot open \"" + path + "\": " + m_file.LastErrorText());
    return ReadOpenedHeader(path);
}

bool FSCV_BinaryFile::ReadOpenedHeader(const std::string& path)
{
    if (!ReadHeader()) {
        // A refused header leaves no file open, so later calls fail in CheckOpen instead of
        // working with half-read values.
        m_file.Close();
        return false;
    }
    if (!m_readOnlyReason.empty() && !m_file.IsReadOnly()) {
        // Reopened for reading only, so that nothing can write where the
        // damaged header points.
        const std::string reason = m_readOnlyReason;
        if (!m_file.Close() || !m_file.OpenReadOnly(path))
            return Fail("cannot reopen \"" + path + "\" for reading: " + m_file.LastErrorText());
        m_readOnlyReason = reason;
        // The open still succeeds. The reason stays in m_lastError so that the caller can learn
        // why CheckWritable will refuse every write.
        m_lastError = reason;
    }
    return true;
}

bool FSCV_BinaryFile::Create(const std::string& path)
{
    StartOver(path);
    if (path.empty())
        return Fail("no file name given");
    // 0666: open() leaves what the umask allows.
    if (!m_file.Create(path, 0666))
        return Fail("cannot create \"" + path + "\": " + m_file.LastErrorText());
    // The file carries its final name from the start here, unlike in CreateUnderTemporaryName; if
    // the header cannot be written, the file is deleted again.
    if (!WriteFreshHeader(path))
        return false;
    // The recording's name must survive a power loss as well as its records.
    SyncParentFolder(path);
    return true;
}

bool FSCV_BinaryFile::CreateUnderTemporaryName(const std::string& path)
{
    StartOver(path);
    if (path.empty())
        return Fail("no file name given");
    // The recording grows under this other name until PutInPlace or PutSyncedInPlace renames it,
    // so a file already at the path keeps its contents until then.
    const std::string temporary = MakeFileBeside(path, DefaultFileMode());
    if (temporary.empty())
        return Fail("cannot create \"" + path + "\": " + std::strerror(errno));
    if (!m_file.OpenReadWrite(temporary, false)) {
        ::unlink(temporary.c_str());
        return Fail("cannot create \"" + path + "\": " + m_file.LastErrorText());
    }
    m_temporaryPath = temporary;
    if (!WriteFreshHeader(temporary)) {
        // WriteFreshHeader has already deleted the file, so its name is forgotten to keep Discard
        // and Close from acting on it.
        m_temporaryPath.clear();
        return false;
    }
    return true;
}

// Takes the name the file really has on disk, which is the temporary one for
// CreateUnderTemporaryName, so that the clean-up deletes this file and not the one at m_path.
bool FSCV_BinaryFile::WriteFreshHeader(const std::string& writtenPath)
{
    ResetHeaderValues();
    if (WriteHeader())
        return true;
    // A full disk: the file would hold nothing, so none is left.
    m_file.Close();
    ::unlink(writtenPath.c_str());
    return false;
}

bool FSCV_BinaryFile::PutInPlace()
{
    // No temporary name means that the file already has its own, so a repeated call does nothing
    // and succeeds.
    if (m_temporaryPath.empty())
        return true;
    if (!CheckOpen())
        return false;
    // Header and reference sweep reach the disk before the name does, so a
    // power loss never leaves the name on a file without them.
    if (!m_file.Sync())
        return FailIo("cannot flush \"" + m_temporaryPath + "\" to the disk before naming it");
    fscv::files::PendingSync folderSync;
    if (!PutSyncedInPlace(&folderSync))
        return false;
    // A failure from here on comes after the rename: the file is open under its final name, and
    // only the survival of that name after a power loss is in doubt.
    std::string why;
    if (!folderSync.Run(&why))
        return Fail("the folder entry of \"" + m_path + "\": " + why);
    return true;
}

// Does the rename without flushing the contents, so the caller has to run the sync from TakeSync
// first. The folder's own sync is handed back for the caller to run, which lets both slow steps
// happen outside this object.
bool FSCV_BinaryFile::PutSyncedInPlace(fscv::files::PendingSync* folderSync)
{
    if (m_temporaryPath.empty())
        return true;
    if (!CheckOpen())
        return false;
    // On POSIX systems rename replaces an existing file in one step, so the path leads to either
    // the old file or the new one. The open descriptor stays with the renamed file, and appending
    // goes on as before.
    if (::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return Fail("cannot put \"" + m_path + "\" in place (it stays \"" + m_temporaryPath
                    + "\"): " + std::strerror(errno));
    m_temporaryPath.clear();
    m_lastSync = std::chrono::steady_clock::now();
    // The recording's name must survive a power loss as well as its records.
    *folderSync = fscv::files::PendingSync(-1, m_path);
    return true;
}

fscv::files::PendingSync FSCV_BinaryFile::TakeSync()
{
    if (!m_file.IsOpen())
        return {};
    // The sync handed out covers everything written so far, so the mark set by AppendPrepared is
    // cleared and TakeDueSync will not hand out another until the interval has passed again.
    m_syncDue = false;
    return fscv::files::PendingSync(m_file.Descriptor(), std::string());
}

void FSCV_BinaryFile::Discard()
{
    // Without a temporary name it is the file at m_path that gets deleted, even one that was
    // opened and not created. A file that is already closed stays on disk. The descriptor is
    // closed directly and not through Close, which would put the temporary file in place first.
    const std::string name = m_temporaryPath.empty() ? m_path : m_temporaryPath;
    const bool wasOpen = m_file.IsOpen();
    m_temporaryPath.clear();
    m_file.Close();
    if (wasOpen && !name.empty())
        ::unlink(name.c_str());
}

// The file is closed even when it cannot be put in place, and the result is then false. With no
// file open the placing step is skipped.
bool FSCV_BinaryFile::Close()
{
    // A file closed before it was put in place is whole as it stands; one that
    // cannot take its name keeps its sweeps under the temporary name.
    const bool placed = !m_file.IsOpen() || PutInPlace();
    m_temporaryPath.clear();
    if (!m_file.Close())
        return FailIo("cannot close the file");
    return placed;
}

bool FSCV_BinaryFile::Sync()
{
    if (!CheckOpen())
        return false;
    if (!m_file.Sync())
        return FailIo("cannot flush the file to disk");
    return true;
}

void FSCV_BinaryFile::EncodeHeader(uint8_t* bytes) const
{
    // Zeroing the whole buffer gives the bytes that no field covers a fixed value instead of
    // leftover stack contents. The caller has to supply kHeaderSize bytes.
    std::memset(bytes, 0, kHeaderSize);
    std::memcpy(bytes + kMagicAt, kMagic, 4);
    bytes[kVersionAt] = m_version;
    bytes[kReserved8At] = m_reserved8;
    PutU16LE(bytes + kReserved16At, m_reserved16);
    PutI64LE(bytes + kStartSecondsAt, m_startTime.seconds);
    PutF64LE(bytes + kStartFractionAt, m_startTime.fraction);
    PutI64LE(bytes + kEndSecondsAt, m_endTime.seconds);
    PutF64LE(bytes + kEndFractionAt, m_endTime.fraction);
    std::memcpy(bytes + kIdentifierAt, m_identifier, kIdentifierSize);
    PutF32LE(bytes + kScanRateAt, m_scanRate);
    PutF32LE(bytes + kLowPotentialAt, m_lowPotential);
    PutF32LE(bytes + kHighPotentialAt, m_highPotential);
    PutF32LE(bytes + kSweepFrequencyAt, m_sweepFrequency);
    PutU32LE(bytes + kSamplesPerSweepAt, m_samplesPerSweep);
    PutU32LE(bytes + kRecordCountAt, m_recordCount);
    PutI64LE(bytes + kWaveformOffsetAt, m_waveformOffset);
    PutI64LE(bytes + kRecordOffsetAt, m_recordOffset);
}

bool FSCV_BinaryFile::WriteHeader()
{
    if (!CheckWritable())
        return false;
    uint8_t bytes[kHeaderSize];
    EncodeHeader(bytes);
    // One write of the whole header: the fields and the padding land together.
    if (!m_file.WriteAt(0, bytes, kHeaderSize))
        return FailIo("cannot write the header");
    return true;
}

bool FSCV_BinaryFile::ReadHeader()
{
    if (!CheckOpen())
        return false;
    uint64_t fileSize = 0;
    if (!m_file.Size(&fileSize))
        return FailIo("cannot read the file size");
    uint8_t bytes[kHeaderSize] = {};
    const long long got = m_file.ReadSomeAt(0, bytes, kHeaderSize);
    if (got < 0)
        return FailIo("cannot read the header");
    // The signature is tested before the length, so a short file of another kind is reported as
    // foreign and only a cut-off recording as truncated.
    if (got < 4 || std::memcmp(bytes + kMagicAt, kMagic, 4) != 0)
        return Fail("not an .fscv file (no \"FSCV\" signature)");
    if (got < static_cast<long long>(kHeaderSize))
        return Fail("truncated .fscv header: " + std::to_string(got) + " of "
                    + std::to_string(kHeaderSize) + " bytes");

    const uint8_t version = bytes[kVersionAt];
    const uint32_t samplesPerSweep = GetU32LE(bytes + kSamplesPerSweepAt);
    const int64_t recordOffset = GetI64LE(bytes + kRecordOffsetAt);
    if (version != kVersion)
        return Fail("unsupported .fscv version " + std::to_string(version));
    if (samplesPerSweep == 0 || samplesPerSweep > kMaxSamplesPerSweep)
        return Fail("invalid samples per sweep in the header: " + std::to_string(samplesPerSweep));
    // The offset is signed, so a negative one fails the lower bound. An offset larger than
    // expected but within the limit passes here, and ValidateAndRecover then compares it with the
    // file size.
    if (recordOffset < FirstRecordOffset(samplesPerSweep) || recordOffset > kMaxRecordOffset)
        return Fail("invalid record offset in the header: " + std::to_string(recordOffset));

    // The members change only after the version, sample count and offset have passed, so a header
    // refused above leaves the earlier values in place.
    m_version = version;
    m_reserved8 = bytes[kReserved8At];
    m_reserved16 = GetU16LE(bytes + kReserved16At);
    m_startTime = rzHighTime(GetI64LE(bytes + kStartSecondsAt), GetF64LE(bytes + kStartFractionAt));
    m_endTime = rzHighTime(GetI64LE(bytes + kEndSecondsAt), GetF64LE(bytes + kEndFractionAt));
    std::memcpy(m_identifier, bytes + kIdentifierAt, kIdentifierSize);
    // The 14 bytes on disk carry no terminator, so the two spare bytes after them are cleared.
    m_identifier[kIdentifierSize] = m_identifier[kIdentifierSize + 1] = 0;
    m_scanRate = GetF32LE(bytes + kScanRateAt);
    m_lowPotential = GetF32LE(bytes + kLowPotentialAt);
    m_highPotential = GetF32LE(bytes + kHighPotentialAt);
    m_sweepFrequency = GetF32LE(bytes + kSweepFrequencyAt);
    m_samplesPerSweep = samplesPerSweep;
    m_recordCount = GetU32LE(bytes + kRecordCountAt);
    m_waveformOffset = GetI64LE(bytes + kWaveformOffsetAt);
    m_recordOffset = recordOffset;
    const double headerNumbers[] = {m_startTime.fraction, m_endTime.fraction, m_scanRate,
                                    m_lowPotential,       m_highPotential,    m_sweepFrequency};
    // Worked out before implausible times are replaced below; afterwards a NaN fraction could no
    // longer be seen.
    m_headerNotFinite = !AllFinite(headerNumbers, std::size(headerNumbers));
    // Impossible start or end times are taken from the records instead.
    m_openReport.timesRepaired = !IsPlausibleTime(m_startTime) || !IsPlausibleTime(m_endTime);
    if (m_openReport.timesRepaired)
        m_startTime = m_endTime = rzHighTime();
    return ValidateAndRecover(fileSize);
}

bool FSCV_BinaryFile::ValidateAndRecover(uint64_t fileSize)
{
    // Suppose the header counts 10 records of 4016 bytes, 12.5 are on disk and the twelfth has a
    // time before the eleventh. Ten are taken from the header and one more is accepted, so the
    // count becomes 11 and the remaining 1.5 records, 6024 bytes, are reported as trailing.
    const uint32_t headerCount = m_recordCount;
    const uint64_t recordSize = GetRecordSize();
    const uint64_t firstRecord = uint64_t(m_recordOffset);
    // With a header count of 0 a file this short is accepted, since a new recording holds only its
    // header until the reference sweep is written.
    if (fileSize < firstRecord && headerCount > 0)
        return Fail("the file ends before its first record (" + std::to_string(fileSize)
                    + " bytes): it was cut off");
    // Records start where the reference sweep ends; an offset elsewhere is
    // taken only while it lies within the file. Beyond it, the first append
    // would write far past the end (a 1 KB file grown to a terabyte).
    m_readOnlyReason.clear();
    // An offset past the end gets this far only with a header count of 0, because the test above
    // has already refused files that claim records.
    if (m_recordOffset != FirstRecordOffset(m_samplesPerSweep) && firstRecord > fileSize)
        m_readOnlyReason = "the header's record offset " + std::to_string(m_recordOffset)
                         + " lies past the end of the file (" + std::to_string(fileSize)
                         + " bytes) instead of after the reference sweep ("
                         + std::to_string(FirstRecordOffset(m_samplesPerSweep))
                         + "): the file is damaged and open for reading only";

    m_hasReferenceSweep = fileSize >= uint64_t(kHeaderSize) + 4ull * m_samplesPerSweep;

    // The comparison keeps the unsigned subtraction from wrapping when the file is shorter than
    // the offset, and the division drops a cut-off last record.
    uint64_t onDisk = fileSize > firstRecord ? (fileSize - firstRecord) / recordSize : 0;
    if (onDisk > std::numeric_limits<uint32_t>::max())
        onDisk = std::numeric_limits<uint32_t>::max();
    const uint32_t completeOnDisk = uint32_t(onDisk);

    // Records past the header's count were written just before a crash that
    // left the header one step behind; keep those that carry a real time.
    uint32_t count = headerCount < completeOnDisk ? headerCount : completeOnDisk;
    // Set before the search for more records, because GetRecordTime refuses any index at or past
    // m_recordCount and the search needs the time of the last counted record.
    m_recordCount = count;
    if (completeOnDisk > headerCount)
        count += CountValidRecordsAfter(headerCount, completeOnDisk);
    m_recordCount = count;

    const uint64_t usedEnd = firstRecord + uint64_t(count) * recordSize;
    m_openReport.headerRecordCount = headerCount;
    m_openReport.recordCount = count;
    m_openReport.trailingBytes = fileSize > usedEnd ? fileSize - usedEnd : 0;
    // Trailing bytes also include complete records that were rejected above. They stay in the file
    // until the first append cuts them off, so opening a file alone does not change it.
    m_trimBeforeAppend = m_openReport.trailingBytes != 0;

    // A repaired file ends with its last kept record, unless that record's
    // own time is damaged too.
    if (m_openReport.Repaired() && count > 0) {
        const rzHighTime first = GetRecordTime(0);
        const rzHighTime last = GetRecordTime(count - 1);
        // The start is replaced only when the header knew of no records or its times were
        // implausible; otherwise the header's start is kept. The end follows the last record after
        // any repair.
        if ((headerCount == 0 || m_openReport.timesRepaired) && !IsZeroTime(first))
            m_startTime = first;
        if (!IsZeroTime(last))
            m_endTime = last;
    }
    // An end time that was never brought up to date (less than a second after
    // the start) is taken from the last record.
    if (count != 0 && (m_endTime - m_startTime).ToSeconds() < 1.0) {
        const rzHighTime last = GetRecordTime(count - 1);
        if (!IsZeroTime(last))
            m_endTime = last;
    }
    return true;
}

uint32_t FSCV_BinaryFile::CountValidRecordsAfter(uint32_t first, uint32_t limit)
{
    // m_recordCount is `first` here, so GetRecordTime cannot read past it:
    // read the candidates directly.
    rzHighTime previous = first > 0 ? GetRecordTime(first - 1) : rzHighTime();
    uint32_t accepted = 0;
    for (uint32_t index = first; index < limit; ++index) {
        uint8_t bytes[kRecordTimeSize];
        if (!m_file.ReadAt(RecordPosition(index), bytes, sizeof bytes))
            break;
        const rzHighTime time(GetI64LE(bytes), GetF64LE(bytes + 8));
        // Stops at the first candidate that fails, so the accepted records have no gap. Equal
        // times are allowed: after a last time of 10.0, candidates at 10.1, 10.1, 9.0 and 10.3
        // give 2.
        if (!IsPlausibleRecordTime(time.seconds, time.fraction) || IsZeroTime(time)
            || time < previous)
            break;
        previous = time;
        ++accepted;
    }
    return accepted;
}

bool FSCV_BinaryFile::SetStartTime(const rzHighTime& time)
{
    // As in the other setters here, the member keeps its new value even when the header cannot be
    // written. The first record appended to an empty file replaces this start with its own time.
    m_startTime = time;
    return WriteHeader();
}

bool FSCV_BinaryFile::SetEndTime(const rzHighTime& time)
{
    // Lasts only until the next append, which moves the end to the time of the new record.
    m_endTime = time;
    return WriteHeader();
}

bool FSCV_BinaryFile::SetScanRate(float voltsPerSecond)
{
    m_scanRate = voltsPerSecond;
    return WriteHeader();
}

bool FSCV_BinaryFile::SetLowPotential(float volts)
{
    m_lowPotential = volts;
    return WriteHeader();
}

bool FSCV_BinaryFile::SetHighPotential(float volts)
{
    m_highPotential = volts;
    return WriteHeader();
}

bool FSCV_BinaryFile::SetSweepFrequency(float hertz)
{
    m_sweepFrequency = hertz;
    return WriteHeader();
}

bool FSCV_BinaryFile::SetSweepPeriod(double seconds)
{
    // Written as a negated comparison so that NaN is refused too. An infinite period passes this
    // test but gives 0 Hz and is refused below. A period of 0.1 s is stored as 10 Hz.
    if (!(seconds > 0.0))
        return Fail("the sweep period must be a positive number of seconds");
    const float hertz = NarrowToFloat(1.0 / seconds);
    if (!std::isfinite(hertz) || hertz <= 0.0f)
        return Fail("the sweep period is out of range");
    return SetSweepFrequency(hertz);
}

double FSCV_BinaryFile::GetSweepPeriod()
{
    if (std::isfinite(m_sweepFrequency) && m_sweepFrequency > 0.0f)
        return 1.0 / double(m_sweepFrequency);
    // Without a usable frequency the mean spacing of the records serves: 101 records spanning 10 s
    // have 100 intervals, which gives 0.1 s. If that fails too, the answer is the period of the
    // default 10 Hz.
    if (IsOpen() && m_recordCount >= 2) {
        const double span = (GetRecordTime(m_recordCount - 1) - GetRecordTime(0)).ToSeconds();
        if (span > 0.0)
            return span / double(m_recordCount - 1);
    }
    return 1.0 / 10.0;
}

std::string FSCV_BinaryFile::GetIdentifier() const
{
    // The text ends at the first zero byte or after 14 characters, whichever comes first.
    return std::string(m_identifier, strnlen(m_identifier, kIdentifierSize));
}

bool FSCV_BinaryFile::SetIdentifier(const std::string& text)
{
    if (text.size() < kIdentifierSize)
        return Fail("an identifier needs at least 14 characters");
    // Longer text is cut to its first 14 bytes. With no file open the call returns false, yet the
    // identifier is kept and goes into the header of the next file created.
    std::memcpy(m_identifier, text.data(), kIdentifierSize);
    return WriteHeader();
}

bool FSCV_BinaryFile::ReadWaveformSamples(std::vector<float>& samples)
{
    if (!CheckOpen())
        return false;
    m_recordBytes.resize(4ull * m_samplesPerSweep);
    // The sweep lies directly after the header, the same place that FirstRecordOffset counts from.
    // The caller's vector is resized only after the read, so a failed read leaves it unchanged.
    if (!m_file.ReadAt(kHeaderSize, m_recordBytes.data(), m_recordBytes.size()))
        return FailIo("cannot read the reference sweep");
    samples.resize(m_samplesPerSweep);
    DecodeF32LEArray(m_recordBytes.data(), samples.data(), m_samplesPerSweep);
    return true;
}

bool FSCV_BinaryFile::ReadWaveform(ComplexArray& target)
{
    if (!ReadWaveformSamples(m_samples))
        return false;
    if (!AssignRealParts(target, m_samples.data(), m_samples.size()))
        return Fail("out of memory for the reference sweep");
    return true;
}

bool FSCV_BinaryFile::WriteWaveformSamples(const float* samples, size_t count)
{
    if (!CheckWritable())
        return false;
    if (count == 0 || samples == nullptr)
        return Fail("an empty reference sweep cannot be written");
    if (count > kMaxSamplesPerSweep)
        return Fail("a reference sweep of " + std::to_string(count) + " samples is too long");
    // The sample count decides both where records start and how long each one is, so a new count
    // would misplace every existing record. A sweep of the same length may be replaced at any
    // time.
    if (count != m_samplesPerSweep) {
        if (m_recordCount > 0)
            return Fail("the samples per sweep cannot change once records exist");
        const uint32_t oldCount = m_samplesPerSweep;
        const int64_t oldOffset = m_recordOffset;
        m_samplesPerSweep = uint32_t(count);
        m_recordOffset = FirstRecordOffset(m_samplesPerSweep);
        // The header goes to disk before the samples, and if that fails the old count and offset
        // return, so memory does not describe a layout that was not saved.
        if (!WriteHeader()) {
            m_samplesPerSweep = oldCount;
            m_recordOffset = oldOffset;
            return false;
        }
    }
    m_recordBytes.resize(4 * count);
    EncodeF32LEArray(samples, m_recordBytes.data(), count);
    if (!m_file.WriteAt(kHeaderSize, m_recordBytes.data(), m_recordBytes.size()))
        return FailIo("cannot write the reference sweep");
    // From here on AppendPrepared accepts records.
    m_hasReferenceSweep = true;
    return true;
}

bool FSCV_BinaryFile::WriteWaveform(const ComplexArray& waveform)
{
    m_samples.resize(waveform.GetCount());
    CopyRealParts(waveform, m_samples.data(), m_samples.size());
    return WriteWaveformSamples(m_samples.data(), m_samples.size());
}

// The pointer leads into the read-ahead buffer and is good only until the next record is read.
// Reading record 5 loads it alone; reading 6 next loads a block starting at 6, and the following
// records come from memory. A jump to 100 loads that one alone again.
const uint8_t* FSCV_BinaryFile::ReadRecordBytes(uint32_t index)
{
    if (!CheckOpen())
        return nullptr;
    if (index >= m_recordCount) {
        Fail("record " + std::to_string(index) + " is past the last record ("
             + std::to_string(m_recordCount) + " records)");
        return nullptr;
    }
    const uint64_t recordSize = GetRecordSize();
    const bool held = index >= m_aheadFirst && index - m_aheadFirst < m_aheadCount;
    // A record after the one read last starts a read of the records after it
    // too, as a whole block; a record elsewhere is read alone.
    if (!held && m_aheadCount > 0 && index == m_aheadFirst + m_aheadCount)
        ReadAhead(index);
    if (index >= m_aheadFirst && index - m_aheadFirst < m_aheadCount)
        return m_aheadBytes.data() + (index - m_aheadFirst) * recordSize;
    // Read into a separate buffer, so that a failed read far from the held block does not destroy
    // the block.
    m_recordBytes.resize(recordSize);
    if (!m_file.ReadAt(RecordPosition(index), m_recordBytes.data(), m_recordBytes.size())) {
        FailIo("cannot read record " + std::to_string(index));
        return nullptr;
    }
    // The next record read comes from a block read from here.
    m_aheadBytes.assign(m_recordBytes.begin(), m_recordBytes.end());
    m_aheadFirst = index;
    m_aheadCount = 1;
    return m_aheadBytes.data();
}

void FSCV_BinaryFile::ReadAhead(uint32_t first)
{
    const uint64_t recordSize = GetRecordSize();
    // The caller has checked that first is below m_recordCount, so the subtraction cannot wrap.
    // Records of 4016 bytes give 261 to a block, and a record longer than the block size is still
    // read whole.
    const uint32_t wanted = uint32_t(std::min<uint64_t>(
        std::max<uint64_t>(1, kBlockReadBytes / recordSize), m_recordCount - first));
    m_aheadBytes.resize(size_t(wanted * recordSize));
    const long long got =
        m_file.ReadSomeAt(RecordPosition(first), m_aheadBytes.data(), m_aheadBytes.size());
    // A failed or short block leaves the records to be read one by one.
    m_aheadFirst = first;
    // The division keeps only complete records. A count of 0 sends ReadRecordBytes on to its
    // single read, which then reports the error for the record asked for.
    m_aheadCount = got > 0 ? uint32_t(uint64_t(got) / recordSize) : 0;
}

void FSCV_BinaryFile::ForgetReadAhead()
{
    m_aheadCount = 0;
    m_aheadFirst = 0;
}

bool FSCV_BinaryFile::ReadRecordSamples(uint32_t index, float* samples, rzHighTime* time)
{
    const uint8_t* bytes = ReadRecordBytes(index);
    if (bytes == nullptr)
        return false;
    // The position moves only after a successful read, so a failed ReadNextRecord can be tried
    // again for the same record. The caller's buffer has to hold m_samplesPerSweep floats.
    m_currentIndex = index;
    m_currentTime = rzHighTime(GetI64LE(bytes), GetF64LE(bytes + 8));
    if (time != nullptr)
        *time = m_currentTime;
    DecodeF32LEArray(bytes + kRecordTimeSize, samples, m_samplesPerSweep);
    return true;
}

// Returns how many records were stored, without gaps from the start of the arrays; a result below
// count means an error was recorded. The samples array needs count times m_samplesPerSweep floats,
// while times may be null. The read-ahead block is neither used nor changed.
uint32_t FSCV_BinaryFile::ReadRecordBlock(uint32_t first, uint32_t count, float* samples,
                                          rzHighTime* times)
{
    if (!CheckOpen())
        return 0;
    const uint64_t recordSize = GetRecordSize();
    const uint32_t n = m_samplesPerSweep;
    // Whole records per read, about a megabyte at a time.
    uint32_t perRead = uint32_t(std::max<uint64_t>(1, kBlockReadBytes / recordSize));
    uint32_t done = 0;
    while (done < count) {
        // Added in 64 bits, because first plus done could wrap in 32 and point back to an early
        // record.
        const uint64_t index = uint64_t(first) + done;
        if (index >= m_recordCount) {
            Fail("record " + std::to_string(index) + " is past the last record ("
                 + std::to_string(m_recordCount) + " records)");
            break;
        }
        // With 261 records per read, a request for 1000 is served as 261, 261, 261 and 217.
        const uint32_t wanted =
            uint32_t(std::min<uint64_t>({perRead, count - done, m_recordCount - index}));
        m_recordBytes.resize(size_t(wanted * recordSize));
        const long long got = m_file.ReadSomeAt(RecordPosition(uint32_t(index)),
                                                m_recordBytes.data(), m_recordBytes.size());
        if (got < 0 && wanted > 1) {
            // The records before a bad spot still come back, as one by one.
            perRead = 1;
            // Nothing was stored and done is unchanged, so the loop asks for the same record
            // again, now alone. The rest of this call stays at one record per read.
            continue;
        }
        const uint32_t whole = got > 0 ? uint32_t(uint64_t(got) / recordSize) : 0;
        for (uint32_t r = 0; r < whole; ++r) {
            const uint8_t* bytes = m_recordBytes.data() + r * recordSize;
            const size_t at = size_t(done) + r;
            m_currentTime = rzHighTime(GetI64LE(bytes), GetF64LE(bytes + 8));
            if (times != nullptr)
                times[at] = m_currentTime;
            DecodeF32LEArray(bytes + kRecordTimeSize, samples + at * n, n);
        }
        done += whole;
        if (whole > 0)
            m_currentIndex = uint32_t(index) + whole - 1;
        // The complete records of a short read have been stored and counted already, so the error
        // names the first one that is absent.
        if (whole < wanted) {
            const std::string record = "cannot read record " + std::to_string(index + whole);
            if (got < 0)
                FailIo(record);
            else
                Fail(record + ": unexpected end of file");
            break;
        }
    }
    return done;
}

bool FSCV_BinaryFile::IsPossibleRecordTime(const rzHighTime& time)
{
    return IsPlausibleTime(time);
}

bool FSCV_BinaryFile::IsFiniteRecord(const rzHighTime& time, const float* samples, uint32_t count)
{
    return std::isfinite(time.fraction) && AllFinite(samples, count);
}

bool FSCV_BinaryFile::FindNonFiniteValues(NonFiniteValues* found)
{
    *found = NonFiniteValues();
    // Taken from the flag that ReadHeader set, since implausible times have been replaced in the
    // members by now.
    found->header = m_headerNotFinite;
    std::vector<float> samples;
    if (m_hasReferenceSweep) {
        if (!ReadWaveformSamples(samples))
            return false;
        found->referenceSweep = !AllFinite(samples.data(), samples.size());
    }
    const uint32_t n = m_samplesPerSweep;
    const uint32_t perBlock = uint32_t(std::max<uint64_t>(1, kBlockReadBytes / GetRecordSize()));
    samples.resize(size_t(perBlock) * n);
    std::vector<rzHighTime> times(perBlock);
    // ReadRecordBlock moves the current position, so it is saved here and restored after the scan,
    // even one that broke off. Otherwise a scan would change which record ReadNextRecord returns.
    const uint32_t currentIndex = m_currentIndex;
    const rzHighTime currentTime = m_currentTime;
    bool ok = true;
    for (uint32_t first = 0; first < m_recordCount; first += perBlock) {
        const uint32_t wanted = std::min(perBlock, m_recordCount - first);
        const uint32_t read = ReadRecordBlock(first, wanted, samples.data(), times.data());
        for (uint32_t r = 0; r < read; ++r)
            found->records += IsFiniteRecord(times[r], samples.data() + size_t(r) * n, n) ? 0 : 1;
        if (read < wanted) {
            // The scan ends at the first unreadable record, so the number of bad records then
            // covers only those read before it.
            ok = false;
            break;
        }
    }
    m_currentIndex = currentIndex;
    m_currentTime = currentTime;
    return ok;
}

bool FSCV_BinaryFile::ReadRecord(uint32_t index, ComplexArray& target, rzHighTime* time)
{
    m_samples.resize(m_samplesPerSweep);
    if (!ReadRecordSamples(index, m_samples.data(), time))
        return false;
    if (!AssignRealParts(target, m_samples.data(), m_samples.size()))
        return Fail("out of memory for record " + std::to_string(index));
    return true;
}

bool FSCV_BinaryFile::ReadNextRecordSamples(float* samples, rzHighTime* time)
{
    // Adding 1 to the largest index would wrap to 0 and return the first record as the next. After
    // an open the current index is 0, so the first call reads record 1.
    if (m_currentIndex == std::numeric_limits<uint32_t>::max())
        return Fail("no record follows the last one");
    return ReadRecordSamples(m_currentIndex + 1, samples, time);
}

bool FSCV_BinaryFile::ReadNextRecord(ComplexArray& target, rzHighTime* time)
{
    if (m_currentIndex == std::numeric_limits<uint32_t>::max())
        return Fail("no record follows the last one");
    return ReadRecord(m_currentIndex + 1, target, time);
}

rzHighTime FSCV_BinaryFile::GetRecordTime(uint32_t index)
{
    // Every failure here gives a default time and leaves m_lastError alone, so callers have to
    // test the time itself. The read goes straight to the file and moves neither the current
    // record nor the read-ahead block.
    if (!m_file.IsOpen() || index >= m_recordCount)
        return rzHighTime();
    uint8_t bytes[kRecordTimeSize];
    if (!m_file.ReadAt(RecordPosition(index), bytes, sizeof bytes))
        return rzHighTime();
    const int64_t seconds = GetI64LE(bytes);
    const double fraction = GetF64LE(bytes + 8);
    if (!IsPlausibleRecordTime(seconds, fraction))
        return rzHighTime();
    return rzHighTime(seconds, fraction);
}

bool FSCV_BinaryFile::FindRecordAtTime(const rzHighTime& time, uint32_t* index)
{
    if (!CheckOpen())
        return false;
    if (m_recordCount == 0)
        return Fail("the file holds no records");
    // The limits are the header's start and end, not the first and last record times, so a header
    // with a wrong end hides the records after it.
    if (time < m_startTime || time > m_endTime)
        return Fail("the time lies outside the recording");

    const uint32_t count = m_recordCount;
    const uint32_t last = count - 1;
    // The start in the header may be earlier than the first record; a time between the two is
    // answered with that record, although it lies after the time asked for.
    if (time < GetRecordTime(0)) {
        *index = 0;
        return true;
    }
    // Records are close to evenly spaced: try the interpolated index first.
    const double span = (m_endTime - m_startTime).ToSeconds();
    if (count > 1 && span > 0.0) {
        // With 100 records over 10 s the spacing is 0.1 s, so a time 2.55 s after the start gives
        // 25.5 and a guess of record 25.
        double estimate = (time - m_startTime).ToSeconds() / (span / double(count));
        // The negated test also catches NaN. Both limits have to be applied before the cast,
        // because converting a double outside the range of uint32_t is undefined.
        if (!(estimate >= 0.0))
            estimate = 0.0;
        if (estimate > double(last))
            estimate = double(last);
        const uint32_t guess = uint32_t(estimate);
        // The guess counts only if the time falls between this record and the next; uneven spacing
        // fails the test and leaves the work to the search below.
        if (GetRecordTime(guess) <= time && (guess == last || time < GetRecordTime(guess + 1))) {
            *index = guess;
            return true;
        }
    }
    // Otherwise the last record whose time is not after the requested one.
    uint32_t low = 0;      // t(low) <= time
    uint32_t high = count; // t(high) > time, or the end
    // For records at 0, 1, 2, 3 and 4 s and a time of 2.5 s, low and high go from 0 and 5 to 2 and
    // 5, then to 2 and 3, and the answer is record 2. This relies on times that do not decrease.
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        if (GetRecordTime(middle) <= time)
            low = middle;
        else
            high = middle;
    }
    *index = low;
    return true;
}

bool FSCV_BinaryFile::SeekTime(const rzHighTime& time, ComplexArray& target)
{
    uint32_t index = 0;
    if (!FindRecordAtTime(time, &index))
        return false;
    return ReadRecord(index, target);
}

bool FSCV_BinaryFile::AppendSamples(const float* samples, size_t count, const rzHighTime& time)
{
    const uint32_t n = m_samplesPerSweep;
    m_samples.resize(n);
    // A sweep that is too long is cut and one that is too short is filled with zeros, so each
    // record has the full length. A null pointer gives a record of zeros.
    const size_t copied = samples == nullptr ? 0 : (count < n ? count : n);
    if (copied > 0)
        std::memcpy(m_samples.data(), samples, copied * sizeof(float));
    std::fill(m_samples.begin() + copied, m_samples.end(), 0.0f);
    return AppendPrepared(time);
}

bool FSCV_BinaryFile::AppendRecord(const ComplexArray& sweep, const rzHighTime& time)
{
    m_samples.resize(m_samplesPerSweep);
    CopyRealParts(sweep, m_samples.data(), m_samples.size());
    return AppendPrepared(time);
}

bool FSCV_BinaryFile::AppendPrepared(const rzHighTime& givenTime)
{
    if (!CheckWritable())
        return false;
    // One more record would wrap the 32-bit count to 0 and make the file look empty.
    if (m_recordCount == std::numeric_limits<uint32_t>::max())
        return Fail("the file holds the largest number of records");
    // A record written now would land after a hole where the reference sweep
    // belongs, and the hole would read back as a zero potential axis.
    if (!m_hasReferenceSweep)
        return Fail("the file has no reference sweep after its header ("
                    + std::to_string(4ull * m_samplesPerSweep)
                    + " bytes of potentials): records cannot be appended to it");

    const rzHighTime time = givenTime.Normalized();
    const uint64_t position = RecordPosition(m_recordCount);
    m_recordBytes.resize(GetRecordSize());
    uint8_t* bytes = m_recordBytes.data();
    PutI64LE(bytes, time.seconds);
    PutF64LE(bytes + 8, time.fraction);
    EncodeF32LEArray(m_samples.data(), bytes + kRecordTimeSize, m_samplesPerSweep);

    // Whatever a crash left after the known records goes first, so that it
    // cannot be taken for records later.
    if (m_trimBeforeAppend) {
        if (!m_file.Truncate(position))
            return FailIo("cannot remove the partial record at the end");
        m_trimBeforeAppend = false;
    }
    // The record goes to disk before the header counts it. If the program stops in between, the
    // next open finds a complete record past the count and can accept it by its time.
    if (!m_file.WriteAt(position, bytes, m_recordBytes.size())) {
        FailIo("cannot write record " + std::to_string(m_recordCount));
        // Removes whatever part of the record was written, so the file again ends with its last
        // counted record.
        m_file.Truncate(position);
        return false;
    }

    // Kept for the case that the header cannot be written, when the times have to go back together
    // with the count.
    const rzHighTime oldStart = m_startTime;
    const rzHighTime oldEnd = m_endTime;
    if (m_recordCount == 0)
        m_startTime = time;
    m_endTime = time;
    ++m_recordCount;
    if (!WriteHeader()) {
        // Take the record back so that the header on disk and the records agree.
        const std::string error = m_lastError;
        --m_recordCount;
        m_startTime = oldStart;
        m_endTime = oldEnd;
        m_file.Truncate(position);
        // The failed write may have left some of the new values on disk, so the old header is
        // written again. That call can replace m_lastError, which is why the first error was
        // saved.
        WriteHeader();
        m_lastError = error;
        return false;
    }
    if (m_syncIntervalSeconds > 0.0) {
        const auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - m_lastSync).count() >= m_syncIntervalSeconds) {
            // Only marks the sync as due; the flush waits until the caller runs what TakeDueSync
            // returns. The interval restarts now, not when the flush is done, so a slow disk does
            // not shift the schedule.
            m_lastSync = now;
            m_syncDue = true;
        }
    }
    return true;
}

fscv::files::PendingSync FSCV_BinaryFile::TakeDueSync()
{
    // An empty PendingSync means that nothing is due, so this can be called after every append.
    if (!m_syncDue)
        return {};
    return TakeSync();
}
