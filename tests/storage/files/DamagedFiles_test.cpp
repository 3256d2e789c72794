// Every reader of this folder against cut, foreign, garbage and absurd files:
// each opens every complete record (and only those, with their true values)
// or fails with a reason, never takes memory far beyond what the file holds,
// and never changes the file. Run it in the sanitizer build too.

#include "storage/files/CharSeparatedValueDataFile.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/FSCV_TSV_File.h"
#include "storage/files/FSCV_TarheelFile.h"

#include "tests/storage/files/FileTestHelpers.h"
#include "tests/support/DamagedInput.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>

using namespace fscv::test;
using namespace fscv::files;

namespace {

// Far more than any file here needs, far less than a count taken on trust would.
constexpr uint64_t kMemoryAllowance = 64ull << 20;

// What a reader made of a file: whether it opened, why not, and how many
// complete units (records, sweeps, rows) it took, each checked against the
// sound file it came from.
struct ReadOutcome
{
    // On a failed open only the reason is set, units stays 0, and mismatch may still report a
    // broken promise of the failure itself.
    bool opened = false;
    std::string error;
    long long units = 0;
    std::string mismatch; // the first unit that does not hold its true values
};

// One reader: a sound file and how many units a file cut to a length must
// give (-1: it must fail).
struct Reader
{
    const char* name;
    std::string sound;
    // Writes nothing to the test log itself; whatever it finds goes into the ReadOutcome, which
    // Feed and the tests then judge.
    std::function<ReadOutcome(const std::string& path)> read;
    // Gives the expected units for the first length bytes of the sound file, worked out from the
    // layout and not by asking the reader under test.
    std::function<long long(size_t length)> unitsWhenCut;
};

constexpr uint32_t kSamples = 16;
constexpr uint32_t kRecords = 5;
const rzHighTime kStart(1700000000, 0.25);

// The writer and the check both take a record's time from this one calculation, so the times can
// be compared for equality without a tolerance.
rzHighTime RecordTime(uint32_t index)
{
    return rzHighTime::AddSeconds(kStart, 0.1 * index);
}

// --- ".fscv" ------------------------------------------------------------------

constexpr uint64_t kFirstRecord = 1024 + 4 * kSamples;
// With 16 samples a record takes 16 + 64 = 80 bytes and the first one starts at 1024 + 64 = 1088,
// so five records end at byte 1488.
constexpr uint64_t kRecordBytes = 16 + 4 * kSamples;

std::string SoundRecording(const std::string& path)
{
    FSCV_BinaryFile file;
    EXPECT_TRUE(file.Create(path)) << file.GetLastError();
    // The index 999 lies well away from the record indices 0 to 4, which keeps the waveform's
    // samples apart from those of the sweeps.
    const std::vector<float> waveform = SweepSamples(999, kSamples);
    EXPECT_TRUE(file.WriteWaveformSamples(waveform.data(), kSamples));
    for (uint32_t k = 0; k < kRecords; ++k) {
        const std::vector<float> samples = SweepSamples(k, kSamples);
        EXPECT_TRUE(file.AppendSamples(samples.data(), kSamples, RecordTime(k)));
    }
    // The bytes are read back only after closing, so that nothing the writer still holds is
    // missing from the sound image.
    file.Close();
    return ReadFileBytes(path);
}

// The records of an opened recording, read one by one and as one block.
std::string RecordMismatch(FSCV_BinaryFile& file)
{
    const uint32_t count = file.GetRecordCount();
    // A recording cut before its first complete record is still valid with a count of 0, and then
    // its sweep length is not checked.
    if (count > 0 && file.GetSamplesPerSweep() != kSamples)
        return "samples per sweep " + std::to_string(file.GetSamplesPerSweep());
    // One record more than the file holds is asked for, and the buffer has room for it, filled
    // with -1 as a guard. With five records the block is 96 floats: 0 to 79 must be filled and
    // float 80 must still be -1 afterwards.
    std::vector<float> block(size_t(count + 1) * kSamples, -1.0f);
    std::vector<rzHighTime> times(count + 1);
    // The read must hand over the records that exist and return their number, not fail as a whole
    // because the request runs one past the end.
    if (file.ReadRecordBlock(0, count + 1, block.data(), times.data()) != count)
        return "the block read did not stop at the last record";
    // This is looked at before any call of ReadRecord, so the text is still the one left by the
    // block read.
    if (file.GetLastError().find("past the last record") == std::string::npos)
        return "the block read past the end gave \"" + file.GetLastError() + "\"";
    for (uint32_t k = 0; k < count; ++k) {
        ComplexArray sweep;
        if (!file.ReadRecord(k, sweep))
            return "record " + std::to_string(k) + ": " + file.GetLastError();
        // Each sample is compared with the true value on both paths, so a fault in only the single
        // read or only the block read shows up too.
        for (uint32_t i = 0; i < kSamples; ++i) {
            if (sweep.Get(i).re != SampleValue(k, i)
                || block[k * kSamples + i] != SampleValue(k, i))
                return "record " + std::to_string(k) + " sample " + std::to_string(i);
        }
        if (!(times[k] == RecordTime(k)))
            return "record " + std::to_string(k) + " time";
    }
    if (block[count * kSamples] != -1.0f)
        return "the block read wrote past the records it read";
    return std::string();
}

// Returns early on a refused file, but only after checking that the writable open refused it as
// well. The error handed on is that of the read-only open; the other one's text appears only when
// the two disagree.
ReadOutcome ReadRecording(const std::string& path)
{
    ReadOutcome outcome;
    // Review opens for reading only; recording reopens for appending: both
    // must see the same records.
    FSCV_BinaryFile review;
    FSCV_BinaryFile writable;
    outcome.opened = review.OpenForReading(path);
    outcome.error = review.GetLastError();
    if (writable.Open(path) != outcome.opened)
        outcome.mismatch = "the two ways of opening disagree: " + writable.GetLastError();
    if (!outcome.opened || !outcome.mismatch.empty())
        return outcome;
    outcome.units = review.GetRecordCount();
    // The counts are compared first, since the samples and times are then checked through the
    // read-only object alone.
    if (writable.GetRecordCount() != review.GetRecordCount())
        outcome.mismatch = "the two ways of opening count different records";
    else
        outcome.mismatch = RecordMismatch(review);
    return outcome;
}

long long RecordsWhenCut(size_t length)
{
    // Below 1088 bytes the header or the waveform is incomplete, so the file must be refused. At
    // exactly 1088 it opens with no records.
    if (length < kFirstRecord)
        return -1;
    // The division drops a partly written record: a cut to 1247 bytes leaves 159 bytes of records,
    // which is one whole record and 79 bytes that must not count.
    return (long long)((length - kFirstRecord) / kRecordBytes);
}

// --- tab-separated sweeps -----------------------------------------------------

const std::vector<double> kTsvX = {-0.4, 0.0, 0.4, 0.8, 1.2};
// Three sweeps of five rows, one inner list for each column of the table. Whole, negative,
// fractional and large values are mixed so that different spellings of numbers pass through the
// text.
const std::vector<std::vector<double>> kTsvColumns = {
    {1, 2, 3, 4, 5}, {-1e-3, 0, 7.5, 1e6, -3}, {0.25, 0.5, 0.75, 1, 1.25}};

std::string SoundTable(const std::string& path)
{
    std::vector<ComplexArray> columns;
    for (const auto& values : kTsvColumns)
        columns.push_back(ArrayOf(values));
    FSCV_TSV_File file;
    EXPECT_TRUE(file.Write(path, ArrayOf(kTsvX), columns)) << file.GetLastError();
    return ReadFileBytes(path);
}

ReadOutcome ReadTable(const std::string& path)
{
    ReadOutcome outcome;
    FSCV_TSV_File file;
    outcome.opened = file.Read(path);
    outcome.error = file.GetLastError();
    if (!outcome.opened) {
        // A refused table must leave the object empty, so that a caller who overlooks the result
        // cannot go on with half a table.
        if (file.GetColumnCount() != 0 || file.GetXValues().GetCount() != 0)
            outcome.mismatch = "a failed read left values behind";
        return outcome;
    }
    outcome.units = file.GetColumnCount();
    // Values are read at single precision.
    const auto asRead = [](std::vector<double> values) {
        // A value such as -0.4 has no exact float, so the expected numbers take the same trip
        // through float and back before they are compared for equality.
        for (double& v : values)
            v = double(float(v));
        return values;
    };
    if (RealParts(file.GetXValues()) != asRead(kTsvX))
        outcome.mismatch = "x values";
    for (int c = 0; c < file.GetColumnCount() && outcome.mismatch.empty(); ++c) {
        // Comparing whole vectors compares their lengths too, so a column that lost a row is a
        // mismatch even if the rest is right.
        if (RealParts(file.GetColumn(c)) != asRead(kTsvColumns[size_t(c)]))
            outcome.mismatch = "column " + std::to_string(c);
    }
    return outcome;
}

// Any cut loses the last rows of every sweep or digits of the last value: only
// the whole table opens, with or without its final line break.
std::function<long long(size_t)> ColumnsWhenCut(size_t wholeSize)
{
    // For a table of 200 bytes the lengths 199 and 200 give three columns and 198 gives -1. Adding
    // 1 to length, instead of taking 1 from the size, keeps the unsigned arithmetic from wrapping.
    // The size is captured by value because the function outlives this call.
    return [wholeSize](size_t length) {
        return length + 1 >= wholeSize ? (long long)kTsvColumns.size() : -1;
    };
}

// --- Tarheel --------------------------------------------------------------------

constexpr int kTarheelSamples = 8;
constexpr int kTarheelDataOffset = 400;
constexpr int kTarheelSweeps = 3;
constexpr float kTarheelScale = 0.25f;

double TarheelValue(int sweep, int i)
{
    // The multiplier runs from -10 (sweep 0, sample 0, value -2.5) to 5 (sweep 2, sample 7, value
    // 1.25). Being whole multiples of the scale, the values can be compared for equality after
    // reading.
    return kTarheelScale * double(4 * sweep + i - 10); // exact in the file's steps
}

std::string SoundTarheel(const std::string& path)
{
    FSCV_TarheelFile file;
    EXPECT_TRUE(file.Create(path, kTarheelDataOffset, kTarheelSamples, kTarheelSamples));
    EXPECT_TRUE(file.WriteWaveform(ArrayOf({0, 1, 2, 3, 4, 5, 6, 7})));
    // The scale is set before the parameters and the sweeps are written, so that both are written
    // with the same one in force.
    file.SetSampleScale(kTarheelScale);
    EXPECT_TRUE(file.WriteParameters());
    for (int k = 0; k < kTarheelSweeps; ++k) {
        ComplexArray sweep;
        for (int i = 0; i < kTarheelSamples; ++i)
            sweep.AppendReal(TarheelValue(k, i));
        EXPECT_TRUE(file.AppendSweep(sweep));
    }
    // Closing is checked as a step that can fail, and it comes before the bytes are taken as the
    // sound image.
    EXPECT_TRUE(file.Close()) << file.GetLastError();
    return ReadFileBytes(path);
}

ReadOutcome ReadTarheel(const std::string& path)
{
    ReadOutcome outcome;
    FSCV_TarheelFile file;
    outcome.opened = file.Read(path);
    outcome.error = file.GetLastError();
    if (!outcome.opened)
        return outcome;
    outcome.units = file.GetSweepCount();
    // The loop below walks the columns while the test judges the sweeps, so the two counts have to
    // agree for the check to cover every counted sweep.
    if (file.GetColumnCount() != file.GetSweepCount())
        outcome.mismatch = "columns and sweeps differ";
    for (int k = 0; k < file.GetColumnCount() && outcome.mismatch.empty(); ++k) {
        const ComplexArray column = file.GetColumn(k);
        // The length is checked before any sample is fetched, so the loop below never asks a short
        // column for a sample it lacks.
        if (column.GetCount() != uint32_t(kTarheelSamples)) {
            outcome.mismatch = "sweep " + std::to_string(k) + " length";
            break;
        }
        for (int i = 0; i < kTarheelSamples; ++i) {
            if (column.Get(uint32_t(i)).re != TarheelValue(k, i))
                outcome.mismatch = "sweep " + std::to_string(k) + " sample " + std::to_string(i);
        }
    }
    return outcome;
}

long long SweepsWhenCut(size_t length)
{
    if (length < size_t(kTarheelDataOffset))
        return -1;
    // A sweep is 8 samples of 2 bytes, 16 in all. The whole file ends at 400 + 3 * 16 = 448, and a
    // cut to 431 leaves 31 bytes after the offset, which is one complete sweep.
    return (long long)((length - kTarheelDataOffset) / (2 * kTarheelSamples));
}

// --- character-separated time series ---------------------------------------------

constexpr int kCsvRows = 4;

// The layout of the log as its own writer reports it, so the expected rows of a cut file need no
// header or row sizes fixed in this test.
struct CsvShape
{
    uint64_t rowsOffset = 0;
    uint64_t rowLength = 0;
};

std::string SoundLog(const std::string& path, CsvShape* shape)
{
    CharSeparatedValueDataFile file;
    EXPECT_TRUE(file.Create(path, 2, '\t', {"Voltage", "Current"})) << file.GetLastError();
    // The rows lie one second apart, which lets the end time reveal how many rows a reader took
    // into account.
    for (int i = 0; i < kCsvRows; ++i)
        EXPECT_GE(
            file.WriteRow(rzHighTime(1700000000 + i, 0.0), std::vector<double>{1.0 * i, -2.0}), 0);
    // The layout is asked for while the file is still open, before Close ends the writer's use of
    // it.
    shape->rowsOffset = file.GetRowsOffset();
    shape->rowLength = file.GetRowLength();
    EXPECT_TRUE(file.Close()) << file.GetLastError();
    return ReadFileBytes(path);
}

// Unlike the sweeps, the rows are not compared value by value here: the row count, the channels
// and the first and last times stand for them.
ReadOutcome ReadLog(const std::string& path)
{
    ReadOutcome outcome;
    CharSeparatedValueDataFile file;
    outcome.opened = file.Open(path);
    outcome.error = file.GetLastError();
    if (!outcome.opened)
        return outcome;
    outcome.units = file.GetRowCount();
    if (file.GetChannelCount() != 2 || file.GetChannelName(1) != "Current")
        outcome.mismatch = "channels";
    // Times come back from six-decimal day numbers: within a tenth of a second.
    else if (outcome.units > 0 && std::fabs(file.GetStartTime().ToSeconds() - 1700000000.0) > 0.1)
        outcome.mismatch = "start time";
    else if (outcome.units > 0
             && std::fabs(file.GetEndTime().ToSeconds()
                          - (1700000000.0 + double(outcome.units - 1)))
                    > 0.1)
        outcome.mismatch = "end time";
    return outcome; // closing without a row written must leave the file as it was
}

std::function<long long(size_t)> RowsWhenCut(const CsvShape& shape)
{
    return [shape](size_t length) {
        // A cut inside the header must fail. From the first row's offset on, the file opens, and
        // the division leaves out a row that was only partly kept. The shape is copied into the
        // function because the caller's own is a local variable.
        if (length < shape.rowsOffset)
            return -1ll;
        return (long long)((length - shape.rowsOffset) / shape.rowLength);
    };
}

// --- the readers and the bad files ---------------------------------------------------

class DamagedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SoundLog fills this while the list below is being built, so the function that depends on
        // it can only be made afterwards. The order of the list matters too: tests pick readers by
        // index, 0 recording, 1 table, 2 Tarheel, 3 log.
        CsvShape shape;
        readers = {
            {".fscv recording", SoundRecording(dir.File("sound.fscv")), ReadRecording,
             RecordsWhenCut},
            {"tab-separated sweeps", SoundTable(dir.File("sound.tsv")), ReadTable, nullptr},
            {"Tarheel sweeps", SoundTarheel(dir.File("sound.tarheel")), ReadTarheel, SweepsWhenCut},
            {"character-separated log", SoundLog(dir.File("sound.log.tsv"), &shape), ReadLog,
             nullptr},
        };
        // The table's expectation needs the size of its own sound bytes, which are known only once
        // the list exists.
        readers[1].unitsWhenCut = ColumnsWhenCut(readers[1].sound.size());
        readers[3].unitsWhenCut = RowsWhenCut(shape);
    }

    // Reads the bytes as the reader's file and checks what every reader owes
    // (the memory only where asked: a cut sound file names no absurd size).
    ReadOutcome Feed(const Reader& reader, const std::string& bytes, bool watchMemory = true)
    {
        // A fresh file each time: rewriting one in place makes the file
        // system flush it on every close, which only costs time here.
        std::remove(path.c_str());
        WriteFileBytes(path, bytes);
        // The snapshot is taken between writing and reading, so any difference found later comes
        // from the reader.
        const FileSnapshot before = Snapshot(path);
        ReadOutcome outcome;
        const auto read = [&] { outcome = reader.read(path); };
        if (watchMemory) {
            // PeakMemoryGrowth is what runs the reader here; outcome is filled through the
            // captured reference, just as in the direct call of the other branch.
            EXPECT_LE(PeakMemoryGrowth(read), kMemoryAllowance)
                << "memory for a file of " << bytes.size() << " bytes";
        } else {
            read();
        }
        // By now the reader's file objects have been destroyed, so a change made while closing is
        // caught as well as one made while opening.
        EXPECT_TRUE(Snapshot(path) == before) << "the file was changed";
        if (!outcome.opened) {
            EXPECT_FALSE(outcome.error.empty()) << "a failure without a reason";
        }
        EXPECT_EQ(outcome.mismatch, "");
        return outcome;
    }

    // Must stay declared before path, whose initializer calls dir.File: members are initialized in
    // the order of declaration.
    TempDir dir;
    std::string path = dir.File("damaged");
    std::vector<Reader> readers;
};

TEST_F(DamagedFilesTest, FilesCutAnywhereOpenEveryCompleteUnitOrFail)
{
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        bool sawFailure = false;
        // The last round uses the full size, so the uncut file is checked by the same rule as the
        // cut ones, and the first round is an empty file.
        for (size_t length = 0; length <= reader.sound.size(); ++length) {
            SCOPED_TRACE("cut to " + std::to_string(length) + " of "
                         + std::to_string(reader.sound.size()) + " bytes");
            const ReadOutcome outcome = Feed(reader, reader.sound.substr(0, length), false);
            const long long expected = reader.unitsWhenCut(length);
            if (expected < 0) {
                EXPECT_FALSE(outcome.opened);
                sawFailure = true;
            } else {
                // An assertion that ends the test, because the unit count of a file that did not
                // open says nothing.
                ASSERT_TRUE(outcome.opened) << outcome.error;
                EXPECT_EQ(outcome.units, expected);
            }
        }
        // These two checks guard the test itself: an expectation that never asks for a failure, or
        // that finds no units in the whole file, would let the loop pass without proving much.
        EXPECT_TRUE(sawFailure);
        EXPECT_GT(reader.unitsWhenCut(reader.sound.size()), 0);
    }
}

// The standard fixes the number sequence of mt19937 for a given seed, so the same garbage comes
// back in every run. Only the low byte of each number is kept.
std::string Garbage(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

TEST_F(DamagedFilesTest, ForeignGarbageAndEmptyFilesFailWithAReason)
{
    struct Bad
    {
        const char* name;
        std::string bytes;
    };
    // The picture's start is given with its length of 16 because it contains zero bytes, at which
    // a string built from the bare literal would end.
    std::vector<Bad> bad = {
        {"zero-length file", ""},
        {"one newline", "\n"},
        {"garbage", Garbage(4096, 19)},
        {"garbage of a megabyte", Garbage(1 << 20, 20)},
        {"a PNG picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + Garbage(600, 21)},
        {"plain text", "These are my notes of the day.\nNothing here is a number.\n"},
        {"only zeros", std::string(3000, '\0')},
    };
    // Each sound file is also a foreign file to the other three readers, which is harder to refuse
    // than garbage since it is well formed in its own way.
    for (const Reader& reader : readers)
        bad.push_back({reader.name, reader.sound});
    for (const Reader& reader : readers) {
        for (const Bad& file : bad) {
            // Compared by content, so a reader skips exactly its own sound bytes whatever the
            // entry is called.
            if (file.bytes == reader.sound)
                continue; // its own format
            SCOPED_TRACE(std::string(reader.name) + " fed " + file.name);
            EXPECT_FALSE(Feed(reader, file.bytes).opened);
        }
    }
}

// Headers whose counts and sizes would ask for gigabytes, or are negative.
TEST_F(DamagedFilesTest, AbsurdCountsAndSizesAreRefusedBeforeAnythingIsAllocated)
{
    // Takes the bytes by value, so each case damages its own copy and the sound image stays whole
    // for the next one.
    const auto with = [](std::string bytes, const std::function<void(std::string&)>& change) {
        change(bytes);
        return bytes;
    };
    const std::string& recording = readers[0].sound;
    const std::string& tarheel = readers[2].sound;
    const std::string& log = readers[3].sound;
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        // If the text is not in the log, replace throws std::out_of_range on the position npos, so
        // a case cannot quietly feed an unchanged file.
        const size_t at = text.find(from);
        text.replace(at, from.size(), to);
        if (at < 512) { // the log's header keeps its 512 bytes
            if (to.size() > from.size())
                text.erase(400, to.size() - from.size());
            else
                text.insert(400, from.size() - to.size(), ' ');
        }
        return text;
    };
    struct Case
    {
        size_t reader;
        const char* name;
        std::string bytes;
        long long units; // -1: refused
    };
    // A recording's fields are overwritten in little-endian order, a Tarheel file's in big-endian.
    // Where a count promises too much but complete units are there, the file must open with those:
    // 5 records, or 4 rows. The 65536 samples would need 262144 bytes for the waveform alone, in a
    // file of under 1500.
    const std::vector<Case> cases = {
        {0, "4 billion records on a header alone",
         with(recording.substr(0, 1024),
              [](std::string& b) { PutU32LE(MutableBytesAt(b, 74), 0xFFFFFFFFu); }),
         -1},
        {0, "4 billion records after five",
         with(recording, [](std::string& b) { PutU32LE(MutableBytesAt(b, 74), 0xFFFFFFFFu); }),
         kRecords},
        {0, "4 billion samples per sweep",
         with(recording, [](std::string& b) { PutU32LE(MutableBytesAt(b, 70), 0xFFFFFFFFu); }), -1},
        {0, "the largest samples per sweep with no room for them",
         with(recording, [](std::string& b) { PutU32LE(MutableBytesAt(b, 70), 65536); }), -1},
        {0, "negative record offset",
         with(recording, [](std::string& b) { PutI64LE(MutableBytesAt(b, 86), -1); }), -1},
        {0, "record offset of an exabyte",
         with(recording, [](std::string& b) { PutI64LE(MutableBytesAt(b, 86), int64_t(1) << 60); }),
         -1},
        {1, "two billion columns and rows", "2000000000\t2000000000\n1 2\n", -1},
        {1, "a million rows promised, one given", "1\t1000000\n0 1\n", -1},
        {1, "negative columns", "-3\t2\n0 1\n1 2\n", -1},
        {1, "counts past the integers", "99999999999999999999\t1\n0 1\n", -1},
        {1, "a count in exponent form", "1e9\t1\n0 1\n", -1},
        {2, "negative samples per sweep",
         with(tarheel, [](std::string& b) { PutI32BE(MutableBytesAt(b, 4), -8); }), -1},
        {2, "two billion samples per sweep",
         with(tarheel, [](std::string& b) { PutI32BE(MutableBytesAt(b, 4), 0x7FFFFFFF); }), -1},
        {2, "data offset of two gigabytes",
         with(tarheel, [](std::string& b) { PutI32BE(MutableBytesAt(b, 0), 0x7FFFFFFE); }), -1},
        {2, "negative data offset",
         with(tarheel, [](std::string& b) { PutI32BE(MutableBytesAt(b, 0), -100); }), -1},
        {3, "a million channels", replaced(log, "Channels:\t2", "Channels:\t1000000"), -1},
        {3, "negative channels", replaced(log, "Channels:\t2", "Channels:\t-2"), -1},
        {3, "a trillion rows promised", replaced(log, "Count:\t4", "Count:\t1000000000000"),
         kCsvRows},
        {3, "negative rows", replaced(log, "Count:\t4", "Count:\t-4"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(readers[c.reader].name) + ": " + c.name);
        // Feed watches the memory here by default, so a reader that first allocates by the stated
        // count and then refuses still fails the test.
        const ReadOutcome outcome = Feed(readers[c.reader], c.bytes);
        if (c.units < 0) {
            EXPECT_FALSE(outcome.opened);
        } else {
            EXPECT_TRUE(outcome.opened) << outcome.error;
            EXPECT_EQ(outcome.units, c.units);
        }
    }
}

} // namespace
