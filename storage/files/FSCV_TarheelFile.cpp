/*
 * Loads and exports binary sweep files with big-endian fields: a 12-byte header, potentials, a
 * parameter block, and 16-bit samples from the data offset on. Read checks the header against the
 * file size, rebuilds the x axis from its stored half and multiplies the samples by the block's
 * scale. An export runs Create, WriteWaveform, WriteParameters, one AppendSweep per sweep and
 * Close, in that order. Read and the export share m_samplesPerSweep and m_parameters, so a Read
 * must not fall between Create and Close. A failed write sets m_writeFailed, which makes later
 * steps fail and Close discard the file.
 */
#include "storage/files/FSCV_TarheelFile.h"

#include "storage/files/ByteOrder.h"
#include "storage/files/PosixFile.h"
#include "storage/files/SweepArrays.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace fscv::files;

namespace {

constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kPotentialsAt = 12;
// D beyond this would only pad the file with zeros.
constexpr int64_t kMaxDataOffset = int64_t(1) << 28;

// The constant bytes the writer lays at block offsets 8 to 207 before the
// fields; they match the defaults wherever both exist.
constexpr uint8_t kBlockTemplate[FSCV_TarheelFile::kTemplateSize] = {
    0x3F, 0xC9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A, 0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x40, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x79, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x40, 0xFC, 0xB8, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x40, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x50, 0x54, 0x48, 0x30, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C,
    0x00, 0x00, 0x00, 0x18, 0x40, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x03, 0xAE, 0x14,
    0x7A, 0xE1, 0x47, 0xAE, 0x00, 0x00, 0x40, 0x56, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x13, 0x88, 0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x32, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x01, 0x30, 0x00, 0x00, 0x00, 0x04, 0x3D, 0x7A, 0x00, 0x00, 0x3C, 0xFA, 0x00, 0x00, 0x3C,
    0xFA, 0x00, 0x00, 0x3C, 0xFA, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00,
    0x04, 0x43, 0x48, 0x00, 0x00, 0x42, 0xC8, 0x00, 0x00, 0x42, 0xC8, 0x00, 0x00, 0x42, 0xC8, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x25, 0x63, 0x00, 0x00,
};

// The ranges of the block that hold fields; the gaps between them keep the
// template's bytes.
struct BlockRun
{
    uint32_t begin;
    uint32_t end;
};
// The end offsets are not included: {143, 147} is the four-byte float at 143. EncodeBlockFields,
// DecodeBlockFields and these runs have to change together, as a field outside the runs would be
// encoded but not written.
constexpr BlockRun kFieldRuns[] = {{0, 92}, {94, 114}, {118, 130}, {143, 147}};

void EncodeBlockFields(const TarheelParameters& p, uint8_t* block)
{
    for (int i = 0; i < 7; ++i)
        PutF64BE(block + 8 * i, p.doubles0to48[i]);
    for (int i = 0; i < 5; ++i)
        PutI32BE(block + 56 + 4 * i, p.ints56to72[i]);
    PutF64BE(block + 76, p.doubles76and84[0]);
    PutF64BE(block + 84, p.doubles76and84[1]);
    PutF64BE(block + 94, p.double94);
    PutI32BE(block + 102, p.int102);
    PutF64BE(block + 106, p.double106);
    for (int i = 0; i < 3; ++i)
        PutI32BE(block + 118 + 4 * i, p.ints118to126[i]);
    PutF32BE(block + 143, p.sampleScale);
}

TarheelParameters DecodeBlockFields(const uint8_t* block)
{
    TarheelParameters p{};
    for (int i = 0; i < 7; ++i)
        p.doubles0to48[i] = GetF64BE(block + 8 * i);
    for (int i = 0; i < 5; ++i)
        p.ints56to72[i] = GetI32BE(block + 56 + 4 * i);
    p.doubles76and84[0] = GetF64BE(block + 76);
    p.doubles76and84[1] = GetF64BE(block + 84);
    p.double94 = GetF64BE(block + 94);
    p.int102 = GetI32BE(block + 102);
    p.double106 = GetF64BE(block + 106);
    for (int i = 0; i < 3; ++i)
        p.ints118to126[i] = GetI32BE(block + 118 + 4 * i);
    p.sampleScale = GetF32BE(block + 143);
    return p;
}

// The potentials start at byte 12, and the block takes over at the last of their N slots: 12 + 8 *
// (N - 1) is 8 * N + 4. For 1000 samples the block starts at 8004.
int64_t ParameterBlockOffset(int64_t samplesPerSweep)
{
    return 8 * samplesPerSweep + 4;
}
int64_t MinimumDataOffset(int64_t samplesPerSweep)
{
    return ParameterBlockOffset(samplesPerSweep) + FSCV_TarheelFile::kParameterBlockSize;
}

} // namespace

TarheelParameters TarheelParameters::Defaults()
{
    TarheelParameters p{};
    const double doubles[7] = {-0.4, 0.2, 3.0, 8.5, 400.0, 117647.0625, 10.0};
    std::copy(doubles, doubles + 7, p.doubles0to48);
    const int32_t ints[5] = {FSCV_TarheelFile::kTag, 4, 0, 60, 24};
    std::copy(ints, ints + 5, p.ints56to72);
    p.doubles76and84[0] = 4.0;
    p.doubles76and84[1] = 2.46;
    p.double94 = 90.5;
    p.int102 = 5000;
    p.double106 = 1.0;
    p.ints118to126[0] = 50;
    p.ints118to126[1] = 100;
    p.ints118to126[2] = 1;
    p.sampleScale = 0.06103515625f;
    return p;
}

FSCV_TarheelFile::FSCV_TarheelFile(const std::string& path)
    : m_parameters(TarheelParameters::Defaults())
{
    if (!path.empty())
        Read(path);
    m_parameters = TarheelParameters::Defaults();
}

FSCV_TarheelFile::~FSCV_TarheelFile()
{
    // An export nobody closed still lands, as long as every step succeeded.
    if (m_writer.IsActive() && !m_writeFailed)
        m_writer.Commit();
}

bool FSCV_TarheelFile::Fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

bool FSCV_TarheelFile::FailWriting(const std::string& message)
{
    m_writeFailed = true;
    return Fail(message);
}

// Picks the size of one sample step so that the larger absolute extreme fits in 32767 steps:
// -65534 and 100 give 2.0, and -65534 is then stored as -32767. NaN and infinite extremes are
// ignored; with nothing but zero left the scale is 1, which AppendSweep accepts as positive.
float FSCV_TarheelFile::ChooseSampleScale(double smallest, double largest)
{
    double magnitude = 0.0;
    if (std::isfinite(smallest))
        magnitude = std::max(magnitude, std::fabs(smallest));
    if (std::isfinite(largest))
        magnitude = std::max(magnitude, std::fabs(largest));
    if (magnitude == 0.0)
        return 1.0f;
    const double wanted = magnitude / 32767.0;
    float scale = NarrowToFloat(wanted);
    if (!std::isfinite(scale))
        return std::numeric_limits<float>::max();
    // Never round the step down: the extreme must still fit in 32767 steps.
    if (double(scale) < wanted)
        scale = std::nextafter(scale, std::numeric_limits<float>::infinity());
    return scale;
}

int16_t FSCV_TarheelFile::SampleForValue(double value, float scale)
{
    const double steps = std::ceil(value / double(scale));
    if (std::isnan(steps))
        return 0;
    // The limits are tested while the number is still a double, because converting one outside the
    // int16_t range is undefined behavior.
    if (steps >= 32767.0)
        return 32767;
    if (steps <= -32768.0)
        return -32768;
    return int16_t(steps);
}

bool FSCV_TarheelFile::Read(const std::string& path)
{
    m_sweepCount = 0;
    m_table.Clear();
    m_fileName = path;
    m_partialBytes = 0;
    m_fileTime = 0;
    m_lastError.clear();
    if (path.empty())
        return Fail("no file name given");

    PosixFile file;
    if (!file.OpenReadOnly(path))
        return Fail("cannot open \"" + path + "\": " + file.LastErrorText());
    struct stat info;
    if (::fstat(file.Descriptor(), &info) != 0)
        return Fail("cannot read the size of \"" + path + "\"");
    const uint64_t fileSize = uint64_t(info.st_size);

    uint8_t header[kHeaderBytes];
    if (fileSize < kHeaderBytes || !file.ReadAt(0, header, sizeof header))
        return Fail("the file is too short for a Tarheel header");
    // The header holds the data offset minus one. The sum is made in 64 bits because a stored
    // 2147483647 would overflow an int32_t; the INT_MAX test below then refuses it.
    const int64_t dataOffset = int64_t(GetI32BE(header)) + 1;
    const int64_t samplesPerSweep = GetI32BE(header + 4);
    if (samplesPerSweep < kMinSamplesPerSweep || samplesPerSweep > kMaxSamplesPerSweep)
        return Fail("invalid samples per sweep in the header: " + std::to_string(samplesPerSweep));
    // An offset that passes lies past the parameter block and inside the file, so the potentials
    // and the block can be read in full. An offset equal to the file size is valid and means no
    // sweeps.
    if (dataOffset < MinimumDataOffset(samplesPerSweep) || uint64_t(dataOffset) > fileSize
        || dataOffset > INT_MAX)
        return Fail("invalid data offset in the header: " + std::to_string(dataOffset)
                    + " (file of " + std::to_string(fileSize) + " bytes)");

    const uint32_t n = uint32_t(samplesPerSweep);
    const uint32_t half = n / 2;
    std::vector<uint8_t> bytes(8ull * half);
    if (!file.ReadAt(kPotentialsAt, bytes.data(), bytes.size()))
        return Fail("cannot read the potentials: " + file.LastErrorText());
    uint8_t block[kParameterBlockSize];
    if (!file.ReadAt(uint64_t(ParameterBlockOffset(n)), block, sizeof block))
        return Fail("cannot read the parameter block: " + file.LastErrorText());
    const TarheelParameters parameters = DecodeBlockFields(block);
    const double scale = double(parameters.sampleScale);
    if (!std::isfinite(scale))
        return Fail("invalid sample scale in the parameter block");

    const uint64_t sweepBytes = 2ull * n;
    const uint64_t dataBytes = fileSize - uint64_t(dataOffset);
    const uint64_t sweeps = dataBytes / sweepBytes;
    if (sweeps * n > kMaxSamples)
        return Fail("the file holds " + std::to_string(sweeps) + " sweeps: too many to load");

    // x: the stored first half, then the same shifted by its span.
    std::vector<double> x(n);
    for (uint32_t i = 0; i < half; ++i)
        x[i] = GetF64BE(bytes.data() + 8 * i);
    // Six samples with 0, 1, 2 stored have a shift of 2 and give 0, 1, 2, 2, 3, 4. x[half - 1]
    // needs at least one stored potential, so kMinSamplesPerSweep must not drop below 2.
    const double shift = x[half - 1] - x[0];
    for (uint32_t i = 0; i < half; ++i)
        x[half + i] = x[i] + shift;
    if (n % 2 != 0)
        x[n - 1] = x[n - 2]; // one x value for every sample of an odd sweep

    std::vector<ComplexArray> columns(sweeps);
    std::vector<double> values(n);
    // Reads about 1 MiB at a time in whole sweeps: with 1000 samples a sweep is 2000 bytes and a
    // block holds 524. The max keeps a sweep larger than 1 MiB from giving 0, which would leave
    // the loop without progress.
    const uint64_t sweepsPerBlock = std::max<uint64_t>(1, (1u << 20) / sweepBytes);
    for (uint64_t first = 0; first < sweeps; first += sweepsPerBlock) {
        const uint64_t inBlock = std::min(sweepsPerBlock, sweeps - first);
        bytes.resize(inBlock * sweepBytes);
        if (!file.ReadAt(uint64_t(dataOffset) + first * sweepBytes, bytes.data(), bytes.size()))
            return Fail("cannot read the sweeps: " + file.LastErrorText());
        for (uint64_t s = 0; s < inBlock; ++s) {
            const uint8_t* sweep = bytes.data() + s * sweepBytes;
            for (uint32_t i = 0; i < n; ++i)
                values[i] = double(GetI16BE(sweep + 2 * i)) * scale;
            if (!AssignRealParts(columns[first + s], values.data(), n))
                return Fail("out of memory for the sweeps");
        }
    }
    if (!AssignRealParts(m_table.XValues(), x.data(), n))
        return Fail("out of memory for the potentials");

    m_table.Columns() = std::move(columns);
    m_parameters = parameters;
    m_samplesPerSweep = int(n);
    m_dataOffset = int(dataOffset);
    m_sweepCount = int(sweeps);
    // Bytes after the last whole sweep are counted but not loaded: 5000 data bytes with 2000-byte
    // sweeps give 2 sweeps and 1000 partial bytes.
    m_partialBytes = dataBytes % sweepBytes;
    m_fileTime = int64_t(info.st_mtime);
    return true;
}

bool FSCV_TarheelFile::Create(const std::string& path, int dataOffset, int samplesPerSweep,
                              int thirdCount)
{
    // An export still running is dropped here, not saved; Close has to come first to keep it.
    m_writer.Abandon();
    m_writeFailed = false;
    m_lastError.clear();
    if (path.empty())
        return Fail("no file name given");
    if (samplesPerSweep < kMinSamplesPerSweep || samplesPerSweep > kMaxSamplesPerSweep)
        return Fail("invalid samples per sweep: " + std::to_string(samplesPerSweep));
    // The sweeps must not overwrite the parameter block.
    const int64_t offset = std::max<int64_t>(dataOffset, MinimumDataOffset(samplesPerSweep));
    if (offset > kMaxDataOffset)
        return Fail("invalid data offset: " + std::to_string(dataOffset));
    if (!m_writer.Begin(path))
        return Fail(m_writer.GetError());

    // Zeros up to the data offset, in pieces: the writer flushes as it goes.
    const std::vector<uint8_t> zeros(64 * 1024, 0);
    // The append position has to end exactly at the data offset, so the last piece is cut to fit:
    // an offset of 100000 takes 65536 and then 34464 bytes.
    for (int64_t left = offset; left > 0; left -= int64_t(zeros.size()))
        m_writer.Append(zeros.data(), size_t(std::min<int64_t>(left, int64_t(zeros.size()))));
    uint8_t header[kHeaderBytes];
    // Stored one lower than the real offset, matching the + 1 in Read. The header then replaces
    // the first 12 of the zeros already appended.
    PutI32BE(header, int32_t(offset - 1));
    PutI32BE(header + 4, samplesPerSweep);
    PutI32BE(header + 8, thirdCount);
    if (!m_writer.WriteAt(0, header, sizeof header)) {
        m_writer.Abandon();
        return Fail(m_writer.GetError());
    }
    m_dataOffset = int(offset);
    m_samplesPerSweep = samplesPerSweep;
    m_sweepsWritten = 0;
    return true;
}

bool FSCV_TarheelFile::CheckWriting()
{
    if (!m_writer.IsActive())
        return Fail("no Tarheel file is being written");
    // A failure lasts until the next Create: later steps end here, and passing m_lastError back
    // keeps its message.
    if (m_writeFailed || m_writer.Failed())
        return FailWriting(m_writer.Failed() ? m_writer.GetError() : m_lastError);
    return true;
}

// Makes the input exactly m_samplesPerSweep long, using its real parts. Longer input loses its
// tail, empty input becomes zeros, and shorter input is centered with its end values repeated: 7
// values in 10 places get 1 copy in front and 2 behind.
std::vector<double> FSCV_TarheelFile::FitToSamplesPerSweep(const ComplexArray& values) const
{
    const size_t n = size_t(m_samplesPerSweep);
    std::vector<double> fitted(n, 0.0);
    const size_t count = values.GetCount();
    if (count == 0)
        return fitted;
    const Complex* in = values.Data();
    if (count >= n) {
        for (size_t i = 0; i < n; ++i)
            fitted[i] = in[i].re;
        return fitted;
    }
    const size_t pad = (n - count) / 2;
    for (size_t i = 0; i < n; ++i) {
        if (i < pad)
            fitted[i] = in[0].re;
        else if (i < pad + count)
            fitted[i] = in[i - pad].re;
        else
            fitted[i] = in[count - 1].re;
    }
    return fitted;
}

bool FSCV_TarheelFile::WriteWaveform(const ComplexArray& potentials)
{
    if (!CheckWriting())
        return false;
    const std::vector<double> values = FitToSamplesPerSweep(potentials);
    std::vector<uint8_t> bytes(8 * values.size() + kTemplateSize);
    for (size_t i = 0; i < values.size(); ++i)
        PutF64BE(bytes.data() + 8 * i, values[i]);
    // The template starts right after the N potentials, at 12 + 8 * N, which is block offset 8. It
    // covers field positions too, so WriteParameters has to run after this or its values would be
    // lost.
    std::copy(kBlockTemplate, kBlockTemplate + kTemplateSize, bytes.begin() + 8 * values.size());
    // The last potential slot is the block's first field, which WriteParameters
    // writes next: the format keeps N - 1 potentials.
    if (!m_writer.WriteAt(kPotentialsAt, bytes.data(), bytes.size()))
        return FailWriting(m_writer.GetError());
    return true;
}

bool FSCV_TarheelFile::WriteParameters()
{
    if (!CheckWriting())
        return false;
    uint8_t block[kParameterBlockSize] = {};
    // The sample scale goes to the file here and is used again by AppendSweep, so it has to stay
    // the same from this call to the last sweep.
    EncodeBlockFields(m_parameters, block);
    const uint64_t blockAt = uint64_t(ParameterBlockOffset(m_samplesPerSweep));
    // Writing the whole block instead would put the local array's zeros over the template's bytes
    // between the fields.
    for (const BlockRun& run : kFieldRuns) {
        if (!m_writer.WriteAt(blockAt + run.begin, block + run.begin, run.end - run.begin))
            return FailWriting(m_writer.GetError());
    }
    return true;
}

bool FSCV_TarheelFile::AppendSweep(const ComplexArray& sweep)
{
    if (!CheckWriting())
        return false;
    const float scale = m_parameters.sampleScale;
    if (!std::isfinite(scale) || scale <= 0.0f)
        return FailWriting("the sample scale must be a positive number");
    const std::vector<double> values = FitToSamplesPerSweep(sweep);
    std::vector<uint8_t> bytes(2 * values.size());
    for (size_t i = 0; i < values.size(); ++i)
        PutI16BE(bytes.data() + 2 * i, SampleForValue(values[i], scale));
    // Sweeps follow one another from the data offset, which is where the
    // appended zeros of Create ended.
    if (!m_writer.Append(bytes.data(), bytes.size()))
        return FailWriting(m_writer.GetError());
    ++m_sweepsWritten;
    return true;
}

bool FSCV_TarheelFile::Close()
{
    if (!m_writer.IsActive())
        return true;
    // An export with a failed step is dropped rather than put in place of the target, and the
    // message carries the earlier error along.
    if (m_writeFailed) {
        m_writer.Abandon();
        return Fail("the export failed and was not saved: " + m_lastError);
    }
    if (!m_writer.Commit())
        return Fail(m_writer.GetError());
    return true;
}
