#pragma once
// FSCV_TarheelFile: the big-endian sweep file of an outside acquisition
// program, read into the sweep ring and written as an export.
//
// Layout (N samples per sweep, D data offset; every number big-endian):
//   0 i32 D - 1 | 4 i32 N | 8 i32 third count (not read)
//   12 the potentials as float64 | 8N + 4 the 208-byte parameter block ("PTH0")
//   D  the sweeps, N int16 samples each; value = sample x scale
//
// Reading validates N, D and the scale against the file before allocating
// and reports a partial last sweep; writing fits every waveform and sweep to
// exactly N values, saturates samples to the int16 range, and puts the file in
// place only when Close() finds every write succeeded.
//
// Thread safety: NOT thread safe.

#include "storage/files/DataFileInterface.h"
#include "storage/files/ReplacingFileWriter.h"
#include "storage/files/SweepColumnTable.h"

#include <cstdint>
#include <string>
#include <vector>

// The parameter block fields in block order (offset from the block start).
// Only the sweep frequency and the scale have a meaning here; the others are
// stored and restored as they are.
struct TarheelParameters
{
    double doubles0to48[7];   // offsets 0, 8, ..., 48; [6] is the sweep frequency (Hz)
    int32_t ints56to72[5];    // offsets 56 ... 72; [0] is the tag "PTH0"
    double doubles76and84[2]; // offsets 76, 84
    double double94;          // offset 94
    int32_t int102;           // offset 102
    double double106;         // offset 106
    int32_t ints118to126[3];  // offsets 118, 122, 126
    float sampleScale;        // offset 143

    static TarheelParameters Defaults();
};

class FSCV_TarheelFile : public MapDataFileInterface
{
public:
    static constexpr uint32_t kParameterBlockSize = 208;
    static constexpr uint32_t kTemplateSize = 200;
    static constexpr int32_t kTag = 0x50544830; // "PTH0"
    static constexpr int kMinSamplesPerSweep = 2;
    static constexpr int kMaxSamplesPerSweep = 65536;
    // Sweeps x samples above this are refused before anything is allocated.
    static constexpr unsigned long long kMaxSamples = 1ull << 26;

    // Reads the path unless it is empty, then sets the parameter defaults (a
    // file read this way keeps its samples and potentials only).
    explicit FSCV_TarheelFile(const std::string& path = std::string());
    ~FSCV_TarheelFile() override;
    FSCV_TarheelFile(const FSCV_TarheelFile&) = delete;
    FSCV_TarheelFile& operator=(const FSCV_TarheelFile&) = delete;

    // Reads the whole file: x values, one column per sweep and the parameter
    // block. False with GetLastError() for a damaged or foreign file.
    bool Read(const std::string& path);

    // Writing, in this order: Create, WriteWaveform, set the sweep frequency and
    // the scale, WriteParameters, AppendSweep per sweep, Close. A data offset
    // that would overlap the parameter block is moved to just after it.
    bool Create(const std::string& path, int dataOffset, int samplesPerSweep, int thirdCount);
    bool WriteWaveform(const ComplexArray& potentials);
    bool WriteParameters();
    bool AppendSweep(const ComplexArray& sweep);
    // Puts the written file in place; false (and the old file kept) when any
    // step of the export failed.
    bool Close();
    bool IsWriting() const { return m_writer.IsActive(); }

    // A scale that keeps every value within +-32767 steps: the larger magnitude
    // of the two extremes / 32767, or 1 when both are 0 or not finite.
    static float ChooseSampleScale(double smallest, double largest);
    // int16 sample of a value: ceil(value / scale), saturated; NaN gives 0.
    static int16_t SampleForValue(double value, float scale);

    const TarheelParameters& GetParameters() const { return m_parameters; }
    void SetParameters(const TarheelParameters& parameters) { m_parameters = parameters; }
    void SetDefaultParameters() { m_parameters = TarheelParameters::Defaults(); }
    double GetSweepFrequency() const { return m_parameters.doubles0to48[6]; }
    void SetSweepFrequency(double hertz) { m_parameters.doubles0to48[6] = hertz; }
    float GetSampleScale() const { return m_parameters.sampleScale; }
    void SetSampleScale(float scale) { m_parameters.sampleScale = scale; }

    // The format stores no acquisition time: this is the modification time of
    // the file last read (whole seconds since 1970), 0 before a read.
    int64_t GetAcquisitionTime() const { return m_fileTime; }

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetLastError() const { return m_lastError; }
    int GetSweepCount() const { return m_sweepCount; }
    int GetSamplesPerSweep() const { return m_samplesPerSweep; }
    int GetDataOffset() const { return m_dataOffset; }
    // Bytes after the last complete sweep of the file read (a cut-off sweep).
    uint64_t GetPartialSweepBytes() const { return m_partialBytes; }

    ComplexArray GetXValues() const { return m_table.GetXValues(); }
    ComplexArray GetColumn(int index) const { return m_table.GetColumn(index); }
    std::vector<ComplexArray> GetAllColumns() const { return m_table.GetAllColumns(); }
    int GetColumnCount() const { return m_table.GetColumnCount(); }

    // MapDataFileInterface (0 = success, -1 = failure); the times are the
    // time of the call.
    int GetInterfaceType(int = 0) override { return kMapInterface; }
    DataFileInterface* GetDataFile(int = 0) override { return this; }
    int GetChannelCount() override { return SingleChannelSweepFile::ChannelCount(); }
    int GetFileType(int = 0) override { return SingleChannelSweepFile::FileType(); }
    std::string GetChannelName(int) override { return SingleChannelSweepFile::ChannelName(); }
    int FindChannel(std::string) override { return SingleChannelSweepFile::FindChannel(); }
    rzHighTime GetStartTime() override { return rzHighTime::Now(); }
    rzHighTime GetEndTime() override { return rzHighTime::Now(); }
    int GetWaveform(ComplexArray& target) override { return m_table.GetWaveform(target); }
    int GetRecordAtTime(const rzHighTime& time, ComplexArray& target) override
    {
        return m_table.GetRecordAtTime(time, target);
    }
    int AppendRecord(const rzHighTime&, const ComplexArray&) override { return -1; }

private:
    bool Fail(const std::string& message);
    // A failed step of an export: the export is not put in place.
    bool FailWriting(const std::string& message);
    bool CheckWriting();
    // The N values written for an array of any length: a shorter one is centred
    // between copies of its first and last values, a longer one cut.
    std::vector<double> FitToSamplesPerSweep(const ComplexArray& values) const;

    fscv::files::ReplacingFileWriter m_writer;
    std::string m_fileName;
    int m_sweepCount = 0;
    int m_samplesPerSweep = 0;
    int m_dataOffset = 0;
    SweepColumnTable m_table;
    TarheelParameters m_parameters;

    int m_sweepsWritten = 0;
    bool m_writeFailed = false;
    int64_t m_fileTime = 0;
    uint64_t m_partialBytes = 0;
    std::string m_lastError;
};
