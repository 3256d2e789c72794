#pragma once
// CharSeparatedValueDataFile: a text log of values over time.
//   0    512-byte header text ("Channels:", "Count:", "Start:", "End:" lines,
//        separator at byte 9), padded with spaces, byte 511 a newline
//   512  column-title line: "\nDate", "Time", "Time Stamp", "Time from Start"
//        and one name per channel, joined by the separator
//   then rows of L = 16 K + 164 bytes: date, time, time stamp (OLE day number in
//        local time), seconds since the first row, one "%e" slot of 16 bytes per
//        channel, a 99-byte comment and a newline
// Dates and times are written in the C locale ("%x", "%X") in the local zone of
// each row's own time, so rows on both sides of a daylight-saving change and
// zones with half-hour offsets show their true local time.
//
// The header's counts and times are rewritten when the file is closed; a file
// reopened after a crash takes its row count from the rows on disk. A new file
// is written beside its name and put in place by Close once every byte was
// written, so a failed export leaves the previous file of that name as it was.
//
// Thread safety: NOT thread safe.

#include "storage/files/DataFileInterface.h"
#include "storage/files/PosixFile.h"
#include "storage/files/ReplacingFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class CharSeparatedValueDataFile : public LinearDataFileInterface
{
public:
    static constexpr size_t kHeaderSize = 512;
    static constexpr size_t kSlotWidth = 16;
    static constexpr size_t kCommentWidth = 99;
    static constexpr size_t kNameLength = 25;
    static constexpr int kMaxChannels = 1024;

    struct OpenReport
    {
        long long headerRowCount = 0; // the count the header claimed
        long long rowCount = 0;       // complete rows on disk
        uint64_t trailingBytes = 0;   // a cut-off last row
        bool Repaired() const { return headerRowCount != rowCount || trailingBytes != 0; }
    };

    // Opens the path; when no file exists there, creates it with the channel
    // count and separator (an existing file that cannot be opened is left alone).
    CharSeparatedValueDataFile(const std::string& path = std::string(), char separator = '\t',
                               int channelCount = 1);
    ~CharSeparatedValueDataFile() override;
    CharSeparatedValueDataFile(const CharSeparatedValueDataFile&) = delete;
    CharSeparatedValueDataFile& operator=(const CharSeparatedValueDataFile&) = delete;

    // Closes an open file (rewriting its header), then opens an existing log
    // for appending rows. False for a missing, damaged or foreign file.
    bool Open(const std::string& path);
    // Closes an open file, then starts a new file for the path with
    // channelCount channels; Close puts it in place. Names past the given ones
    // are "Channel_%02d"; a name is cut to 25 characters.
    bool Create(const std::string& path, int channelCount, char separator,
                const std::vector<std::string>& names = {});
    // Rewrites the header with the final counts and times (when rows were
    // written since it was) and closes the file. A new file replaces the one
    // at its path only now, and only when every write succeeded.
    bool Close();
    // Drops a new file unfinished: the file at its path stays as it was. A
    // reopened log is closed without rewriting its header.
    void Abandon();
    bool IsOpen() const { return m_file.IsOpen() || m_newFile.IsActive(); }

    // Appends one row of K values (NaN leaves a slot blank) with an optional
    // comment (first 99 characters). Result: the offset of the comment within
    // the row, or -1 when nothing was written.
    int WriteRow(const rzHighTime& time, const double* values,
                 const std::string& comment = std::string());
    int WriteRow(const rzHighTime& time, const std::vector<double>& values,
                 const std::string& comment = std::string());

    bool WriteHeader();
    bool WriteColumnLine();
    bool ReadHeader();

    // LinearDataFileInterface.
    int GetInterfaceType(int = 0) override { return kLinearInterface; }
    DataFileInterface* GetDataFile(int = 0) override { return this; }
    int GetChannelCount() override { return m_channelCount; }
    int GetFileType(int = 0) override { return kCharSeparatedFileType; }
    std::string GetChannelName(int channel) override;
    int FindChannel(std::string pattern) override;
    rzHighTime GetStartTime() override { return m_startTime; }
    rzHighTime GetEndTime() override { return m_endTime; }
    int WriteValues() override { return -1; }
    // Stores the channel's value and writes a row with all current values.
    int WriteValue(const rzHighTime& time, double value, int channel) override;
    // (end - start) / rows in seconds; 0 without rows.
    float GetMeanInterval(int = 0) override;

    char GetSeparator() const { return m_separator; }
    long long GetRowCount() const { return m_rowCount; }
    size_t GetRowLength() const { return m_rowLength; }
    uint64_t GetRowsOffset() const { return m_rowsOffset; }
    const OpenReport& GetOpenReport() const { return m_openReport; }
    const std::string& GetLastError() const { return m_lastError; }
    // The zone of the process at construction: whole hours east of UTC and
    // whether the zone has a daylight-saving rule.
    int GetZoneHours() const { return m_zoneHours; }
    int GetDaylightFlag() const { return m_daylight; }

private:
    bool Fail(const std::string& message);
    void AllocateForChannels(int channelCount);
    bool RecoverRows(uint64_t fileSize);
    bool TimeFromRowStamp(long long row, rzHighTime* time);
    void PutField(size_t at, size_t width, const std::string& text);
    bool WriteBytes(uint64_t at, const void* bytes, size_t n, const std::string& what);

    char m_separator = '\t';
    fscv::files::PosixFile m_file;              // a log opened to append to
    fscv::files::ReplacingFileWriter m_newFile; // a new file until Close
    int m_channelCount = 0;
    long long m_rowCount = 0;
    std::vector<std::string> m_names;
    std::string m_row;
    size_t m_rowLength = 0;
    std::vector<double> m_values;
    uint64_t m_rowsOffset = 0;
    rzHighTime m_startTime;
    rzHighTime m_endTime;
    rzHighTime m_timeFromStart;
    std::string m_dateText;
    std::string m_timeText;
    double m_timeStamp = 0.0;
    int m_zoneHours = 0;
    int m_daylight = 0;
    OpenReport m_openReport;
    std::string m_lastError;
    // Rows were written since the header was: Close rewrites it.
    bool m_headerStale = false;
};
