#pragma once
// FSCV_BinaryFile: the ".fscv" recording. A 1024-byte header, the reference
// sweep (N float32 potentials at offset 1024) and then one record per sweep:
// int64 seconds, float64 fraction and N float32 samples. Every number is
// little-endian on every host.
//
// Header (zero-padded to 1024 bytes):
//   0 "FSCV" | 4 u8 version (1) | 5 u8, 6 u16 reserved | 8 i64 + 16 f64 start
//   24 i64 + 32 f64 end | 40 identifier, 14 bytes | 54 f32 scan rate
//   58 f32 low potential | 62 f32 high potential | 66 f32 sweep frequency
//   70 u32 samples per sweep N | 74 u32 record count | 78 i64 waveform offset
//   86 i64 record offset (1024 + 4N)
//
// Crash safety: each append writes its record at the end of the known records
// and then rewrites the header, so the header always describes the records
// before it. A file cut off by a crash or a power loss opens with every
// complete record (the count is taken from the records on disk, not trusted
// from the header) and GetOpenReport() tells what was repaired; the next
// append overwrites a partial last record. A failed append removes what it
// wrote and leaves header and records as they were.
//
// Thread safety: NOT thread safe. The recording appends on the connection's
// worker thread and the review reads on the GUI thread; the owner serialises
// every use of one object.

#include "storage/files/DataFileInterface.h"
#include "storage/files/PendingSync.h"
#include "storage/files/PosixFile.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class ComplexArray;

class FSCV_BinaryFile : public MapDataFileInterface
{
public:
    static constexpr uint32_t kHeaderSize = 1024;
    static constexpr uint32_t kHeaderFieldBytes = 94;
    static constexpr uint32_t kIdentifierSize = 14;
    static constexpr uint32_t kRecordTimeSize = 16;
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kDefaultSamplesPerSweep = 1000;
    // Far beyond any instrument (1000 samples); keeps damaged headers from
    // asking for huge buffers.
    static constexpr uint32_t kMaxSamplesPerSweep = 65536;

    // What Open found beside the header's own account of the file.
    struct OpenReport
    {
        uint32_t headerRecordCount = 0; // the count the header claimed
        uint32_t recordCount = 0;       // complete records found and kept
        uint64_t trailingBytes = 0;     // bytes after the last kept record (a partial record)
        bool timesRepaired = false;     // the header's start or end time was impossible
        bool Repaired() const
        {
            return headerRecordCount != recordCount || trailingBytes != 0 || timesRepaired;
        }
    };

    // Values that are not numbers (NaN, infinities) found in an opened file.
    struct NonFiniteValues
    {
        uint32_t records = 0;        // records whose time or samples hold one
        bool referenceSweep = false; // the reference sweep holds one
        bool header = false;         // the header's times, potentials, scan rate or frequency
        bool Any() const { return records != 0 || referenceSweep || header; }
    };

    // Opens the path unless it is empty.
    explicit FSCV_BinaryFile(const std::string& path = std::string());
    ~FSCV_BinaryFile() override;
    FSCV_BinaryFile(const FSCV_BinaryFile&) = delete;
    FSCV_BinaryFile& operator=(const FSCV_BinaryFile&) = delete;

    // Closes any open file, then opens the path for reading and writing (for
    // reading only when writing is refused, e.g. read-only media) and reads the
    // header. False with GetLastError() for a missing, damaged or foreign file.
    // A header whose record offset is neither where the reference sweep ends
    // nor within the file opens for reading only, the reason in GetLastError().
    bool Open(const std::string& path);
    // The same for review: the file is opened for reading only, so nothing
    // done with this object can change it.
    bool OpenForReading(const std::string& path);
    // Closes any open file, creates or truncates the path (with the permissions
    // the umask leaves of 0666, as every file the program writes) and writes a
    // fresh header: version 1, start = end = now, N = 1000, no records. A header
    // that cannot be written (a full disk) removes the file again.
    bool Create(const std::string& path);
    // The same for a recording: the file is made under a temporary name beside
    // the path and takes the path only at PutInPlace (or Close), so that no file
    // under the path ever lacks the header values and the reference sweep
    // written before. A kill before that leaves the path as it was.
    bool CreateUnderTemporaryName(const std::string& path);
    // Forces the file to the disk, renames a file made by
    // CreateUnderTemporaryName onto its path (replacing a file there) and
    // flushes the folder entry; true at once for a file that has its name
    // already. False with the reason when the flush or the rename fails (the
    // file stays open under its temporary name) or the folder entry cannot be
    // flushed (the file has its name).
    bool PutInPlace();
    // The same for a file that a sync (TakeSync, run) has made durable since
    // its header and reference sweep were written: renames it, and hands out
    // the sync of the folder entry instead of running it, so that the writer
    // runs both outside the locks another thread waits for.
    bool PutSyncedInPlace(fscv::files::PendingSync* folderSync);
    bool IsInPlace() const { return m_temporaryPath.empty(); }
    // Closes the file and removes it, under whichever name it has.
    void Discard();
    // Closes the file (putting it in place first); the header on disk is
    // already current.
    bool Close();
    // Forces the written records and header to the disk (fdatasync).
    bool Sync();
    // When above 0, an append makes a sync of the file due once this many
    // seconds have passed since the last one, so that a power loss costs at
    // most about that much of a recording. 0 (the default) leaves it to the
    // system.
    void SetSyncInterval(double seconds) { m_syncIntervalSeconds = seconds; }
    double GetSyncInterval() const { return m_syncIntervalSeconds; }
    // The sync that appends made due (none when none is due), to be run by the
    // appending thread once it holds no lock another thread waits for.
    fscv::files::PendingSync TakeDueSync();
    // A sync of the file as it stands, to be run the same way.
    fscv::files::PendingSync TakeSync();

    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsReadOnly() const { return m_file.IsReadOnly(); }
    // The descriptor, -1 when no file is open. Close through Close(), never directly.
    int GetFileDescriptor() const { return m_file.Descriptor(); }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetLastError() const { return m_lastError; }
    const OpenReport& GetOpenReport() const { return m_openReport; }

    bool ReadHeader();
    bool WriteHeader();

    // Header values. Every setter stores the value and rewrites the header; the
    // result is that of the rewrite (false on a closed or read-only file).
    rzHighTime GetStartTime() override { return m_startTime; }
    rzHighTime GetEndTime() override { return m_endTime; }
    bool SetStartTime(const rzHighTime& time);
    bool SetEndTime(const rzHighTime& time);
    float GetScanRate() const { return m_scanRate; }
    bool SetScanRate(float voltsPerSecond);
    float GetLowPotential() const { return m_lowPotential; }
    bool SetLowPotential(float volts);
    float GetHighPotential() const { return m_highPotential; }
    bool SetHighPotential(float volts);
    float GetSweepFrequency() const { return m_sweepFrequency; }
    bool SetSweepFrequency(float hertz);
    // The recorder's form: stores the true frequency, 1 / the instrument's
    // sweep period. A period that is not a positive number changes nothing
    // and gives false.
    bool SetSweepPeriod(double seconds);
    // Seconds per sweep for review: 1 / the stored frequency, or, when that is
    // 0 or not a number, the mean spacing of the records (0.1 s without two).
    double GetSweepPeriod();
    // The identifier up to its first zero byte (at most 14 characters).
    std::string GetIdentifier() const;
    // Needs at least 14 characters and stores the first 14; a shorter text
    // changes nothing and gives false.
    bool SetIdentifier(const std::string& text);
    uint8_t GetVersion() const { return m_version; }
    uint32_t GetSamplesPerSweep() const { return m_samplesPerSweep; }
    uint32_t GetRecordCount() const { return m_recordCount; }
    int64_t GetWaveformOffset() const { return m_waveformOffset; }
    int64_t GetRecordOffset() const { return m_recordOffset; }
    uint64_t GetRecordSize() const { return RecordSize(m_samplesPerSweep); }
    static uint64_t RecordSize(uint32_t samplesPerSweep)
    {
        return kRecordTimeSize + 4ull * samplesPerSweep;
    }

    // The reference sweep, N values. False on a closed file or a short file.
    bool ReadWaveform(ComplexArray& target);
    bool ReadWaveformSamples(std::vector<float>& samples);
    // Writes the reference sweep; its length becomes N. Changing N is refused
    // once records exist (they would be misread).
    bool WriteWaveform(const ComplexArray& waveform);
    bool WriteWaveformSamples(const float* samples, size_t count);

    // Record index: its N samples and optionally its time. An index at or past
    // the record count gives false and leaves the target untouched.
    bool ReadRecord(uint32_t index, ComplexArray& target, rzHighTime* time = nullptr);
    // The same into samples[0..N-1].
    bool ReadRecordSamples(uint32_t index, float* samples, rzHighTime* time = nullptr);
    // Records first .. first + count - 1 in one call, record after record:
    // N samples each into samples[0 .. count x N - 1] and, when given, their
    // times into times[0 .. count - 1]. The same values and the same stop as
    // ReadRecordSamples one record at a time: the result is the number of
    // records read, fewer than count only where the records end or a read
    // fails (the reason in GetLastError()); the rest of the buffers is left
    // untouched. The record read last becomes the current one.
    uint32_t ReadRecordBlock(uint32_t first, uint32_t count, float* samples,
                             rzHighTime* times = nullptr);
    // Reads the reference sweep and every record (a block at a time) for values
    // that are not numbers; the header was looked at when it was read. False
    // when a read fails (the reason in GetLastError()). The record read last
    // stays the current one.
    bool FindNonFiniteValues(NonFiniteValues* found);
    // Whether a record's time and samples are all numbers.
    static bool IsFiniteRecord(const rzHighTime& time, const float* samples, uint32_t count);
    // A time a recording can have written: seconds from 1970 on, not far in the
    // future, and a fraction within [0, 1].
    static bool IsPossibleRecordTime(const rzHighTime& time);

    // The record after the one read last.
    bool ReadNextRecord(ComplexArray& target, rzHighTime* time = nullptr);
    bool ReadNextRecordSamples(float* samples, rzHighTime* time = nullptr);
    // The time of a record without reading its samples; the zero time when the
    // record cannot be read or holds an impossible time.
    rzHighTime GetRecordTime(uint32_t index);
    uint32_t GetCurrentRecordIndex() const { return m_currentIndex; }
    rzHighTime GetCurrentRecordTime() const { return m_currentTime; }

    // The record recorded at the time, or the last one before it. False before
    // the start, after the end, or without records.
    bool SeekTime(const rzHighTime& time, ComplexArray& target);
    bool FindRecordAtTime(const rzHighTime& time, uint32_t* index);

    // Appends one record: the real parts of the sweep (0 past its end, the
    // elements past N ignored) stamped with the time; then rewrites the header.
    // Refused while the file has no reference sweep (a new file before
    // WriteWaveform, or one cut off after its header).
    bool AppendRecord(const ComplexArray& sweep, const rzHighTime& time);
    // The same with count plain samples.
    bool AppendSamples(const float* samples, size_t count, const rzHighTime& time);

    // MapDataFileInterface: 0 for success, 1 for failure.
    int GetInterfaceType(int = 0) override { return kMapInterface; }
    DataFileInterface* GetDataFile(int = 0) override { return this; }
    int GetChannelCount() override { return SingleChannelSweepFile::ChannelCount(); }
    int GetFileType(int = 0) override { return SingleChannelSweepFile::FileType(); }
    std::string GetChannelName(int) override { return SingleChannelSweepFile::ChannelName(); }
    int FindChannel(std::string) override { return SingleChannelSweepFile::FindChannel(); }
    int GetWaveform(ComplexArray& target) override { return ReadWaveform(target) ? 0 : 1; }
    int GetRecordAtTime(const rzHighTime& time, ComplexArray& target) override
    {
        return SeekTime(time, target) ? 0 : 1;
    }
    int AppendRecord(const rzHighTime& time, const ComplexArray& sweep) override
    {
        return AppendRecord(sweep, time) ? 0 : 1;
    }

private:
    void ResetHeaderValues();
    // Forgets the file open before and what was read from it.
    void StartOver(const std::string& path);
    bool WriteFreshHeader(const std::string& writtenPath);
    bool ReadOpenedHeader(const std::string& path);
    void EncodeHeader(uint8_t* bytes) const;
    bool Fail(const std::string& message);
    bool FailIo(const std::string& action);
    bool CheckOpen();
    bool CheckWritable();
    bool ValidateAndRecover(uint64_t fileSize);
    uint32_t CountValidRecordsAfter(uint32_t first, uint32_t limit);
    // The record's bytes (held until the next read), null on failure.
    const uint8_t* ReadRecordBytes(uint32_t index);
    // Reads the records from `first` on, about a megabyte of them, into the
    // read-ahead block (none held when the read fails).
    void ReadAhead(uint32_t first);
    void ForgetReadAhead();
    bool AppendPrepared(const rzHighTime& time);
    uint64_t RecordPosition(uint32_t index) const
    {
        return uint64_t(m_recordOffset) + uint64_t(index) * GetRecordSize();
    }

    fscv::files::PosixFile m_file;
    std::string m_path;
    // Where a file made by CreateUnderTemporaryName stays until PutInPlace.
    std::string m_temporaryPath;
    std::string m_lastError;
    OpenReport m_openReport;
    // Set when Open found bytes after the last complete record.
    bool m_trimBeforeAppend = false;
    // Why a damaged file is open for reading only (empty when it is not).
    std::string m_readOnlyReason;
    // The reference sweep is in the file: written since Create, or found by Open.
    bool m_hasReferenceSweep = false;
    // The header as read held a value that is not a number.
    bool m_headerNotFinite = false;

    rzHighTime m_currentTime;
    uint32_t m_currentIndex = 0;

    uint8_t m_version = 0;
    uint8_t m_reserved8 = 0;
    uint16_t m_reserved16 = 0;
    rzHighTime m_startTime;
    rzHighTime m_endTime;
    char m_identifier[kIdentifierSize + 2] = {};
    float m_scanRate = 0;
    float m_lowPotential = 0;
    float m_highPotential = 0;
    float m_sweepFrequency = 0;
    uint32_t m_samplesPerSweep = 0;
    uint32_t m_recordCount = 0;
    int64_t m_waveformOffset = 0;
    int64_t m_recordOffset = 0;

    double m_syncIntervalSeconds = 0.0;
    std::chrono::steady_clock::time_point m_lastSync{};
    bool m_syncDue = false;

    // Reused buffers: one record's bytes and its decoded samples.
    std::vector<uint8_t> m_recordBytes;
    std::vector<float> m_samples;
    // Records m_aheadFirst .. + m_aheadCount - 1 as read last: reading record
    // after record reads blocks. Records once in the file never change (appends
    // go after them, a trim only cuts a partial record past them).
    std::vector<uint8_t> m_aheadBytes;
    uint32_t m_aheadFirst = 0;
    uint32_t m_aheadCount = 0;
};
