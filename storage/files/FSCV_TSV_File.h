#pragma once
// FSCV_TSV_File: a set of sweeps as a text table. Line 1 holds the number of
// sweep columns and the number of rows ("%d\t%d"); then each row holds the x
// value (the potential of the sample) and every sweep's value of that sample,
// tab-separated, six decimals. Numbers are written and read in the C locale;
// values are read at single precision.
//
// Reading checks every number: a short, garbled or oversized table gives
// false with GetLastError() and leaves the object empty. Writing goes to a
// file beside the target that replaces it only when complete.
//
// Thread safety: NOT thread safe.

#include "storage/files/DataFileInterface.h"
#include "storage/files/SweepColumnTable.h"

#include <string>
#include <vector>

class FSCV_TSV_File
{
public:
    // Columns x rows above this are refused before anything is allocated.
    static constexpr unsigned long long kMaxValues = 1ull << 26;

    explicit FSCV_TSV_File(const std::string& path = std::string());
    virtual ~FSCV_TSV_File() = default;
    FSCV_TSV_File(const FSCV_TSV_File&) = delete;
    FSCV_TSV_File& operator=(const FSCV_TSV_File&) = delete;

    // An empty path gives true and an empty table.
    bool Read(const std::string& path);
    // Writes the x values and the first `count` columns; every column must hold
    // at least as many values as the x values. The written columns are not
    // kept: GetColumn still answers from the last Read.
    bool Write(const std::string& path, const ComplexArray& xValues, const ComplexArray* columns,
               int count);
    bool Write(const std::string& path, const ComplexArray& xValues,
               const std::vector<ComplexArray>& columns);

    ComplexArray GetXValues() const { return m_table.GetXValues(); }
    ComplexArray GetColumn(int index) const;
    std::vector<ComplexArray> GetAllColumns() const;
    int GetColumnCount() const { return m_columnCount; }
    int GetRowCount() const { return m_rowCount; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetLastError() const { return m_lastError; }

    // The sweep operations of a data file (0 = success, -1 = failure).
    virtual int GetWaveform(ComplexArray& target) { return m_table.GetWaveform(target); }
    virtual int GetRecordAtTime(const rzHighTime& time, ComplexArray& target)
    {
        return m_table.GetRecordAtTime(time, target);
    }
    virtual int AppendRecord(const rzHighTime&, const ComplexArray&) { return -1; }
    virtual int GetChannelCount() { return SingleChannelSweepFile::ChannelCount(); }
    virtual int GetFileType(int = 0) { return SingleChannelSweepFile::FileType(); }
    virtual std::string GetChannelName(int) { return SingleChannelSweepFile::ChannelName(); }
    virtual int FindChannel(std::string) { return SingleChannelSweepFile::FindChannel(); }
    virtual bool ReservedFlag() { return false; }
    virtual int ReservedRequest(int, int, int, int) { return -1; }
    virtual bool ReservedCheck(int) { return false; }

private:
    bool Fail(const std::string& message);

    std::string m_fileName;
    int m_columnCount = 0;
    int m_rowCount = 0;
    SweepColumnTable m_table;
    std::string m_lastError;
};
