#pragma once
// The interfaces every data file offers a viewer: channels, time span and,
// depending on the kind, whole sweeps addressed by time (MapDataFileInterface)
// or rows of values over time (LinearDataFileInterface).
//
// Results are plain values; nothing throws. The integer results of the sweep
// and row operations are 0 for success and non-zero (-1, or 1 where a class
// says so) for failure: callers test against 0.
//
// Thread safety: NOT thread safe. A file object is used by one thread at a time.

#include "core/rzHighTime.h"

#include <string>

class ComplexArray;

class DataFileInterface
{
public:
    // Interface kinds answered by GetInterfaceType.
    static constexpr int kLinearInterface = 1;
    static constexpr int kMapInterface = 3;
    // File kinds answered by GetFileType.
    static constexpr int kSweepFileType = 10;
    static constexpr int kCharSeparatedFileType = 13;

    virtual ~DataFileInterface() = default;

    virtual int GetInterfaceType(int unused = 0) = 0;
    virtual DataFileInterface* GetDataFile(int unused = 0) = 0;
    virtual int GetChannelCount() = 0;
    virtual int GetFileType(int unused = 0) = 0;
    virtual std::string GetChannelName(int channel) = 0;
    // Index of the first channel whose name matches the pattern, -1 when none.
    virtual int FindChannel(std::string pattern) = 0;
    virtual rzHighTime GetStartTime() = 0;
    virtual rzHighTime GetEndTime() = 0;

    // Reserved: no file kind implements them.
    virtual bool ReservedFlag() { return false; }
    virtual int ReservedRequest(int, int, int, int) { return -1; }
    virtual bool ReservedCheck(int) { return false; }
};

class MapDataFileInterface : public DataFileInterface
{
public:
    // The reference sweep: the applied potential of every sample.
    virtual int GetWaveform(ComplexArray& target) = 0;
    // The sweep recorded at, or nearest before, the time.
    virtual int GetRecordAtTime(const rzHighTime& time, ComplexArray& target) = 0;
    virtual int AppendRecord(const rzHighTime& time, const ComplexArray& sweep) = 0;
};

class LinearDataFileInterface : public DataFileInterface
{
public:
    virtual int WriteValues() = 0;
    // Writes one row for the time with the channel's new value.
    virtual int WriteValue(const rzHighTime& time, double value, int channel) = 0;
    // Mean spacing of the rows in seconds.
    virtual float GetMeanInterval(int unused = 0) = 0;
};

// The answers shared by the single-channel sweep formats.
namespace SingleChannelSweepFile {
inline int ChannelCount()
{
    return 1;
}
inline int FileType()
{
    return DataFileInterface::kSweepFileType;
}
inline std::string ChannelName()
{
    return "FSCV";
}
inline int FindChannel()
{
    return 0;
}
} // namespace SingleChannelSweepFile

// Wildcard match of a whole text: '*' any run of characters, '?' one character.
bool MatchesWildcard(const std::string& text, const std::string& pattern);
