/*
 * Tests the recording file class against real files in a fresh temporary folder per test, checking
 * both its answers and the raw bytes on disk. A file is a 1024-byte header, then the reference
 * sweep of n floats, then records of a 16-byte time and n floats; the offsets in the tests follow
 * from that. Most tests write a recording with a helper, alter or cut the byte image where needed,
 * reopen it and compare the result with values regenerated from the record index. Writing follows
 * a fixed order: create, reference sweep, then appends. Others cover failing writes, a killed
 * process, file permissions and the order of syncs.
 */
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/PosixFile.h"

#include "tests/storage/files/FileTestHelpers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace fscv::test;
using namespace fscv::files;

namespace {

// A recording of `records` sweeps of n samples at 10 Hz from t0.
const rzHighTime kT0(1700000000, 0.25);

// Computed from the start time rather than added up record by record, so the writer and the later
// checks get bit-identical times and can compare them with plain equality.
rzHighTime RecordTime(uint32_t index)
{
    return rzHighTime::AddSeconds(kT0, 0.1 * index);
}

// Leaves a closed file behind, since the object ends with the function. With records = 0 the file
// holds just the header and the reference sweep. A failed ASSERT in here ends this helper but not
// the calling test, which is also why it returns void.
void WriteRecording(const std::string& path, uint32_t n, uint32_t records)
{
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path)) << file.GetLastError();
    // Pattern 999 lies above the record indexes used in these tests, so a reference sweep read in
    // place of a record would show up as a mismatch.
    const std::vector<float> waveform = SweepSamples(999, n);
    ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), n));
    for (uint32_t k = 0; k < records; ++k) {
        const std::vector<float> samples = SweepSamples(k, n);
        ASSERT_TRUE(file.AppendSamples(samples.data(), n, RecordTime(k))) << file.GetLastError();
    }
}

// A new object of this class is built for every test, so no test sees another's files.
class BinaryFileTest : public ::testing::Test
{
protected:
    // Must stay declared before path: members are initialised in declaration order and path asks
    // dir for its name.
    TempDir dir;
    std::string path = dir.File("run.fscv");
};

// Pins the byte offsets, so that a change that writes and reads a different layout consistently
// still fails. With 1000 samples the reference sweep ends at 1024 + 4000 = 5024, and one record of
// 16 + 4000 bytes brings the file to 9040.
TEST_F(BinaryFileTest, CreateWaveformAndFirstAppendGiveTheExactLayout)
{
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    // The header is on disk as soon as Create returns, before anything is closed.
    EXPECT_EQ(FileSize(path), 1024u);

    std::string image = ReadFileBytes(path);
    EXPECT_EQ(image.substr(0, 4), "FSCV");
    EXPECT_EQ(image[4], 1);
    EXPECT_EQ(GetF32LE(BytesAt(image, 54)), 400.0f);
    EXPECT_EQ(GetF32LE(BytesAt(image, 58)), -0.4f);
    EXPECT_EQ(GetF32LE(BytesAt(image, 62)), 1.2f);
    EXPECT_EQ(GetF32LE(BytesAt(image, 66)), 10.0f);
    EXPECT_EQ(GetU32LE(BytesAt(image, 70)), 1000u);
    EXPECT_EQ(GetU32LE(BytesAt(image, 74)), 0u);
    // Offsets 78 and 86 hold where the reference sweep and the first record begin. A new header
    // already assumes 1000 samples, hence 5024 although those bytes are not there yet.
    EXPECT_EQ(GetI64LE(BytesAt(image, 78)), 1024);
    EXPECT_EQ(GetI64LE(BytesAt(image, 86)), 5024);
    // The last field is the 8-byte record offset at 86, so the padding starts at 94.
    EXPECT_EQ(image.find_first_not_of('\0', 94), std::string::npos) << "padding must be zeros";

    ComplexArray waveform;
    for (int i = 0; i < 1000; ++i)
        waveform.AppendReal(-0.4 + i * 0.0016);
    ASSERT_TRUE(file.WriteWaveform(waveform));
    EXPECT_EQ(FileSize(path), 5024u);
    EXPECT_EQ(file.GetSamplesPerSweep(), 1000u);

    const rzHighTime stamp(1700000123, 0.5);
    // The stamp differs from kT0, and the first record sets both the start and the end time in the
    // header, so bytes 8 to 39 hold the same time twice.
    const std::vector<float> samples = SweepSamples(3, 1000);
    ASSERT_TRUE(file.AppendSamples(samples.data(), samples.size(), stamp));
    EXPECT_EQ(FileSize(path), 9040u);

    // The image is a copy in memory; it has to be read again to see the append.
    image = ReadFileBytes(path);
    EXPECT_EQ(GetU32LE(BytesAt(image, 74)), 1u);
    EXPECT_EQ(GetI64LE(BytesAt(image, 8)), stamp.seconds) << "start = the record's time";
    EXPECT_EQ(GetF64LE(BytesAt(image, 16)), 0.5);
    EXPECT_EQ(GetI64LE(BytesAt(image, 24)), stamp.seconds) << "end = the record's time";
    EXPECT_EQ(GetF64LE(BytesAt(image, 32)), 0.5);
    // Potentials are given as doubles but stored as floats, so the expected value is narrowed the
    // same way before the exact comparison.
    EXPECT_EQ(GetF32LE(BytesAt(image, 1024 + 4)), float(-0.4 + 0.0016));
    EXPECT_EQ(GetI64LE(BytesAt(image, 5024)), stamp.seconds);
    EXPECT_EQ(GetF64LE(BytesAt(image, 5032)), 0.5);
    EXPECT_EQ(GetF32LE(BytesAt(image, 5040)), samples[0]);
    // Sample 999 starts at 5040 + 3996 = 9036 and fills the last four bytes of the file.
    EXPECT_EQ(GetF32LE(BytesAt(image, 5040 + 4 * 999)), samples[999]);
}

// A record appended without the reference sweep would land after a hole that
// reads back as a zero potential axis. A new file, one killed right after its
// header was written, and one cut inside the reference sweep all refuse it and
// stay as they are; once the reference sweep is written the record follows it.
TEST_F(BinaryFileTest, NoRecordIsAppendedBeforeTheReferenceSweep)
{
    const std::string headerOnly =
        ReadFileBytes(std::string(FSCV_TEST_SOURCE_DIR)
                      + "/corpus/fscv/"
                        "header_only_killed_before_the_first_sweep.fscv");
    ASSERT_EQ(headerOnly.size(), 1024u);
    const std::vector<float> waveform = SweepSamples(999, 1000);
    const std::vector<float> samples = SweepSamples(1, 1000);
    // Each entry leaves the object open on a file that lacks a complete reference sweep. An ASSERT
    // failing inside a lambda leaves just the lambda.
    const std::function<void(FSCV_BinaryFile&)> cases[] = {
        [&](FSCV_BinaryFile& file) { ASSERT_TRUE(file.Create(path)); },
        [&](FSCV_BinaryFile& file) {
            WriteFileBytes(path, headerOnly);
            ASSERT_TRUE(file.Open(path)) << file.GetLastError();
        },
        [&](FSCV_BinaryFile& file) {
            std::string cut = headerOnly;
            cut.append(2000, '\x01'); // half of the potentials
            WriteFileBytes(path, cut);
            ASSERT_TRUE(file.Open(path)) << file.GetLastError();
        },
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(c);
        // A new object per case keeps the state of the previous file out of the next one; the path
        // itself is reused and overwritten.
        FSCV_BinaryFile file;
        cases[c](file);
        // Taken after the file is opened, so the comparison below covers what the refused append
        // did and not what Open or Create wrote.
        const std::string before = ReadFileBytes(path);
        EXPECT_FALSE(file.AppendSamples(samples.data(), samples.size(), kT0));
        EXPECT_NE(file.GetLastError().find("no reference sweep"), std::string::npos)
            << file.GetLastError();
        EXPECT_EQ(file.GetRecordCount(), 0u);
        EXPECT_TRUE(ReadFileBytes(path) == before) << "a refused append changed the file";

        ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), waveform.size()));
        ASSERT_TRUE(file.AppendSamples(samples.data(), samples.size(), kT0)) << file.GetLastError();
        // The same 9040 bytes in all three cases: the full sweep replaces the 2000 bytes of the
        // cut one instead of following them.
        EXPECT_EQ(FileSize(path), 9040u);
        ComplexArray axis;
        ASSERT_TRUE(file.ReadWaveform(axis));
        // The last potential lies in the half that the cut file did not have, so this shows that
        // the axis was really filled to its end.
        EXPECT_EQ(axis.Get(999).re, waveform[999]);
    }
}

// The length of the reference sweep fixes both the size of a record and where the first one
// starts, so it can change freely until a record exists. For 500 samples the first record starts
// at 1024 + 2000 = 3024.
TEST_F(BinaryFileTest, WaveformLengthSetsSamplesPerSweepOnlyWhileNoRecordsExist)
{
    FSCV_BinaryFile file(std::string{});
    ASSERT_TRUE(file.Create(path));
    const std::vector<float> five = SweepSamples(1, 500);
    ASSERT_TRUE(file.WriteWaveformSamples(five.data(), 500));
    EXPECT_EQ(file.GetSamplesPerSweep(), 500u);
    EXPECT_EQ(file.GetRecordOffset(), 3024);
    EXPECT_EQ(FileSize(path), 3024u);

    ASSERT_TRUE(file.AppendSamples(five.data(), 500, kT0));
    const std::vector<float> other = SweepSamples(2, 600);
    // A sweep of 600 would reach to 1024 + 2400 = 3424, 400 bytes into the record that starts at
    // 3024.
    EXPECT_FALSE(file.WriteWaveformSamples(other.data(), 600)) << "records would be misread";
    EXPECT_EQ(file.GetSamplesPerSweep(), 500u);
    EXPECT_TRUE(file.WriteWaveformSamples(other.data(), 500)) << "same length rewrites in place";
    EXPECT_FALSE(file.WriteWaveformSamples(other.data(), 0));
}

// Everything set or appended through one object must come back through a second one, so the values
// can come from nowhere but the disk. The settings differ from the defaults that the layout test
// finds in a new header; otherwise a setter that wrote nothing would pass.
TEST_F(BinaryFileTest, RoundTripKeepsHeaderWaveformAndEveryRecord)
{
    const uint32_t n = 64, records = 25;
    {
        FSCV_BinaryFile file;
        // The return value says whether the header was written. The name is still remembered, and
        // Create then writes it, cut to the 14 bytes of its field.
        ASSERT_TRUE(file.SetIdentifier("rat-07-left-striatum") == false)
            << "closed: stored, not written";
        ASSERT_TRUE(file.Create(path));
        EXPECT_EQ(file.GetIdentifier(), "rat-07-left-st");
        ASSERT_TRUE(file.SetScanRate(399.5f));
        ASSERT_TRUE(file.SetLowPotential(-0.45f));
        ASSERT_TRUE(file.SetHighPotential(1.35f));
        ASSERT_TRUE(file.SetSweepFrequency(8.0f));
        const std::vector<float> waveform = SweepSamples(999, n);
        ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), n));
        file.SetSyncInterval(1e-9); // flush after every append
        for (uint32_t k = 0; k < records; ++k) {
            const std::vector<float> s = SweepSamples(k, n);
            ComplexArray sweep;
            for (float v : s)
                sweep.Append(Complex{v, 123.0}); // imaginary parts are not stored
            ASSERT_TRUE(file.AppendRecord(sweep, RecordTime(k)));
        }
    }
    FSCV_BinaryFile file(path);
    ASSERT_TRUE(file.IsOpen()) << file.GetLastError();
    EXPECT_FALSE(file.GetOpenReport().Repaired());
    EXPECT_EQ(file.GetIdentifier(), "rat-07-left-st");
    EXPECT_EQ(file.GetScanRate(), 399.5f);
    EXPECT_EQ(file.GetLowPotential(), -0.45f);
    EXPECT_EQ(file.GetHighPotential(), 1.35f);
    EXPECT_EQ(file.GetSweepFrequency(), 8.0f);
    // The period is the inverse of the stored frequency: 1 / 8 = 0.125 s.
    EXPECT_DOUBLE_EQ(file.GetSweepPeriod(), 0.125);
    EXPECT_EQ(file.GetRecordCount(), records);
    EXPECT_EQ(file.GetStartTime(), RecordTime(0));
    EXPECT_EQ(file.GetEndTime(), RecordTime(records - 1));

    ComplexArray waveform;
    ASSERT_TRUE(file.ReadWaveform(waveform));
    const std::vector<float> expectedWaveform = SweepSamples(999, n);
    // Widening a float to a double is exact, so the stored samples can be compared without a
    // tolerance.
    EXPECT_EQ(RealParts(waveform),
              std::vector<double>(expectedWaveform.begin(), expectedWaveform.end()));

    for (uint32_t k = 0; k < records; ++k) {
        ComplexArray sweep;
        rzHighTime time;
        ASSERT_TRUE(file.ReadRecord(k, sweep, &time));
        const std::vector<float> expected = SweepSamples(k, n);
        EXPECT_EQ(RealParts(sweep), std::vector<double>(expected.begin(), expected.end()))
            << "record " << k;
        EXPECT_TRUE(AllImaginaryZero(sweep));
        EXPECT_EQ(time, RecordTime(k));
        // The time can be asked for without reading the samples and must agree with the one
        // ReadRecord gave.
        EXPECT_EQ(file.GetRecordTime(k), RecordTime(k));
    }

    // Sequential reading continues after the record read last.
    ComplexArray sweep;
    ASSERT_TRUE(file.ReadRecord(10, sweep));
    rzHighTime time;
    ASSERT_TRUE(file.ReadNextRecord(sweep, &time));
    EXPECT_EQ(time, RecordTime(11));
    // The index names the record just returned, not the one that comes next.
    EXPECT_EQ(file.GetCurrentRecordIndex(), 11u);
}

// Record after record is read in blocks: each record as written, across the
// blocks' ends, after a jump back and with records appended meanwhile.
TEST_F(BinaryFileTest, RecordsReadOneAfterAnotherAreThoseWritten)
{
    const uint32_t n = 1000, records = 600; // more than two blocks of records
    WriteRecording(path, n, records);
    FSCV_BinaryFile file(path);
    ASSERT_TRUE(file.IsOpen()) << file.GetLastError();
    std::vector<float> samples(n);
    // Checks the shared samples buffer, which every read below overwrites. It also checks the
    // current index, because a record served from a block already in memory must still move the
    // position.
    const auto expectRecord = [&](uint32_t k, const rzHighTime& time) {
        EXPECT_EQ(samples, SweepSamples(k, n)) << "record " << k;
        EXPECT_EQ(time, RecordTime(k)) << "record " << k;
        EXPECT_EQ(file.GetCurrentRecordIndex(), k);
    };
    rzHighTime time;
    ASSERT_TRUE(file.ReadRecordSamples(0, samples.data(), &time));
    expectRecord(0, time);
    // Stops at 399, well before the end, so the jump back to 17 comes while later records have not
    // been read yet.
    for (uint32_t k = 1; k < 400; ++k) {
        ASSERT_TRUE(file.ReadNextRecordSamples(samples.data(), &time)) << file.GetLastError();
        expectRecord(k, time);
    }
    ASSERT_TRUE(file.ReadRecordSamples(17, samples.data(), &time));
    expectRecord(17, time);
    // Appended through the object that is reading, right after a read. The new record has index
    // 600, and the loop below must reach it even though the file had 600 records when it was
    // opened.
    const std::vector<float> appended = SweepSamples(records, n);
    ASSERT_TRUE(file.AppendSamples(appended.data(), n, RecordTime(records)));
    for (uint32_t k = 18; k <= records; ++k) {
        // Consecutive indexes through the direct call, not ReadNextRecordSamples: both ways of
        // going forward have to give the same records.
        ASSERT_TRUE(file.ReadRecordSamples(k, samples.data(), &time)) << file.GetLastError();
        expectRecord(k, time);
    }
    EXPECT_FALSE(file.ReadNextRecordSamples(samples.data(), &time)) << "no record after the last";
}

// The first index past the end equals the record count, here 3. A failed read must leave the
// caller's sweep and time untouched, so a caller can keep showing what it had.
TEST_F(BinaryFileTest, RecordPastTheEndFailsAndLeavesTheTargetAlone)
{
    WriteRecording(path, 8, 3);
    FSCV_BinaryFile file(path);
    ComplexArray target = ArrayOf({1, 2, 3});
    rzHighTime time(42, 0.5);
    EXPECT_FALSE(file.ReadRecord(3, target, &time));
    // The largest index: adding one to it in 32 bits wraps to 0, so a bounds check written as
    // index + 1 <= count would let it through.
    EXPECT_FALSE(file.ReadRecord(0xFFFFFFFFu, target, &time));
    EXPECT_EQ(RealParts(target), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(time, rzHighTime(42, 0.5));
    ASSERT_TRUE(file.ReadRecord(2, target));
    EXPECT_FALSE(file.ReadNextRecord(target)) << "no record after the last";
    // There is no return value for failure here; a default-constructed time stands for it.
    EXPECT_EQ(file.GetRecordTime(3), rzHighTime());
}

// The field is exactly 14 bytes without a terminator. Shorter names are refused and change
// nothing, longer ones are cut.
TEST_F(BinaryFileTest, IdentifierNeedsFourteenCharacters)
{
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    // Thirteen characters, one too few.
    EXPECT_FALSE(file.SetIdentifier("thirteen-char"));
    EXPECT_EQ(file.GetIdentifier(), "");
    EXPECT_TRUE(file.SetIdentifier("abcdefghijklmnopqrst"));
    EXPECT_EQ(file.GetIdentifier(), "abcdefghijklmn");
    const std::string image = ReadFileBytes(path);
    EXPECT_EQ(image.substr(40, 14), "abcdefghijklmn");
    // Byte 53 is the last of the field; the scan rate follows directly at 54, so a terminating
    // zero would overwrite it.
    EXPECT_EQ(image[54 - 1], 'n');
}

// The header's end time can lag behind the records, so opening has to correct it from the last
// record. The 16 bytes copied are one whole time, seconds and fraction, from offset 8 to offset
// 24.
TEST_F(BinaryFileTest, StaleEndTimeIsTakenFromTheLastRecord)
{
    WriteRecording(path, 8, 4);
    std::string image = ReadFileBytes(path);
    // End = start, as a recorder that never updated the end would leave it.
    std::memcpy(MutableBytesAt(image, 24), BytesAt(image, 8), 16);
    WriteFileBytes(path, image);
    FSCV_BinaryFile file(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetEndTime(), RecordTime(3));
}

// The period normally comes from the stored frequency. If that is zero or not a number, it is
// derived from the records: 11 records span 1.0 s with 10 gaps, which gives 0.1 s.
TEST_F(BinaryFileTest, SweepFrequencyIsStoredAndAZeroOneFallsBackToTheRecordSpacing)
{
    WriteRecording(path, 8, 11);
    {
        FSCV_BinaryFile file(path);
        // The value a new header starts with, as nothing has set it.
        EXPECT_EQ(file.GetSweepFrequency(), 10.0f);
        ASSERT_TRUE(file.SetSweepFrequency(0.0f));
    }
    FSCV_BinaryFile file(path);
    EXPECT_EQ(file.GetSweepFrequency(), 0.0f);
    EXPECT_NEAR(file.GetSweepPeriod(), 0.1, 1e-9);
    // The setter accepts the NaN; it is the period that has to cope with it, since dividing by it
    // would pass the NaN on to every caller.
    ASSERT_TRUE(file.SetSweepFrequency(std::nanf("")));
    EXPECT_NEAR(file.GetSweepPeriod(), 0.1, 1e-9);
}

// Setting a period stores its inverse as a float: 0.0125 s becomes 80 Hz.
TEST_F(BinaryFileTest, RecorderStoresTheTrueSweepFrequencyAndOldFilesKeepTheirs)
{
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.SetSweepPeriod(0.0125)) << "an 80 Hz instrument";
        // Zero and negative periods have no usable frequency, and a NaN would be stored as one.
        // The inverse of 1e-300 is about 1e300, beyond the range of the float in the header.
        for (double bad : {0.0, -0.1, std::nan(""), 1e-300})
            EXPECT_FALSE(file.SetSweepPeriod(bad)) << bad;
        EXPECT_EQ(file.GetSweepFrequency(), 80.0f) << "a refused period changes nothing";
    }
    std::string image = ReadFileBytes(path);
    EXPECT_EQ(GetF32LE(BytesAt(image, 66)), 80.0f);
    {
        FSCV_BinaryFile file(path);
        EXPECT_DOUBLE_EQ(file.GetSweepPeriod(), 0.0125);
    }
    // Recordings made with the fixed 5 Hz header still open and review at 0.2 s.
    PutF32LE(MutableBytesAt(image, 66), 5.0f);
    WriteFileBytes(path, image);
    FSCV_BinaryFile old(path);
    ASSERT_TRUE(old.IsOpen()) << old.GetLastError();
    EXPECT_DOUBLE_EQ(old.GetSweepPeriod(), 0.2);
}

// Every record takes 16 + 4n bytes whatever the caller passes, because a record is found by
// multiplying its index by that size. With n = 4 a record is 32 bytes, and the three appends of 2,
// 7 and 0 samples give 1024 + 16 + 96 = 1136.
TEST_F(BinaryFileTest, AppendZeroFillsShortSweepsAndIgnoresSamplesPastN)
{
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    const std::vector<float> waveform = SweepSamples(0, 4);
    ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), 4));
    const float two[] = {1.5f, 2.5f};
    ASSERT_TRUE(file.AppendSamples(two, 2, RecordTime(0)));
    ASSERT_TRUE(file.AppendRecord(ArrayOf({1, 2, 3, 4, 5, 6, 7}), RecordTime(1)));
    ASSERT_TRUE(file.AppendRecord(ComplexArray(), RecordTime(2)));
    EXPECT_EQ(FileSize(path), 1024u + 16 + 3 * (16 + 16));

    ComplexArray sweep;
    ASSERT_TRUE(file.ReadRecord(0, sweep));
    EXPECT_EQ(RealParts(sweep), (std::vector<double>{1.5, 2.5, 0, 0}));
    ASSERT_TRUE(file.ReadRecord(1, sweep));
    EXPECT_EQ(RealParts(sweep), (std::vector<double>{1, 2, 3, 4}));
    ASSERT_TRUE(file.ReadRecord(2, sweep));
    EXPECT_EQ(RealParts(sweep), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(BinaryFileTest, SeekTimeFindsTheRecordAtOrBeforeEveryTime)
{
    // Uneven spacing (a 3 s pause after record 40) defeats the interpolated
    // guess, so both search paths run.
    const uint32_t n = 4, records = 120;
    // Kept because the uneven times are not those of RecordTime.
    std::vector<rzHighTime> times;
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Create(path));
        const std::vector<float> waveform = SweepSamples(0, n);
        ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), n));
        for (uint32_t k = 0; k < records; ++k) {
            // The small offset runs through 0, 0.013 and 0.026 s, so gaps are 0.113 or 0.074 s and
            // the times still rise strictly. With the pause, record 41 is at 7.126 s of a 14.926 s
            // span; a straight line over 119 gaps would put it near record 57.
            const double seconds = 0.1 * k + (k > 40 ? 3.0 : 0.0) + 0.013 * (k % 3);
            times.push_back(rzHighTime::AddSeconds(kT0, seconds));
            const std::vector<float> s = SweepSamples(k, n);
            ASSERT_TRUE(file.AppendSamples(s.data(), n, times.back()));
        }
    }
    FSCV_BinaryFile file(path);
    ComplexArray sweep;
    for (uint32_t k = 0; k < records; ++k) {
        uint32_t index = 0;
        ASSERT_TRUE(file.FindRecordAtTime(times[k], &index));
        EXPECT_EQ(index, k) << "at record " << k;
        // The last record has no successor; times after it are outside the recording and are
        // refused below.
        if (k + 1 < records) {
            // Halfway to the next record the answer must still be the earlier one: the search
            // rounds down and does not pick the nearest.
            const rzHighTime between =
                rzHighTime::AddSeconds(times[k], (times[k + 1] - times[k]).ToSeconds() / 2);
            ASSERT_TRUE(file.FindRecordAtTime(between, &index));
            EXPECT_EQ(index, k) << "between " << k << " and " << k + 1;
        }
    }
    // The end time itself belongs to the recording, while a millisecond beyond either end does
    // not.
    ASSERT_TRUE(file.SeekTime(times.back(), sweep)) << "exactly the end time";
    EXPECT_EQ(sweep.Get(0).re, SampleValue(records - 1, 0));
    EXPECT_FALSE(file.SeekTime(rzHighTime::AddSeconds(times.front(), -0.001), sweep));
    EXPECT_FALSE(file.SeekTime(rzHighTime::AddSeconds(times.back(), 0.001), sweep));
    // This form answers 0 for success and 1 for failure, the reverse of the bool that SeekTime
    // returns.
    EXPECT_EQ(file.GetRecordAtTime(times[7], sweep), 0);
    EXPECT_EQ(sweep.Get(1).re, SampleValue(7, 1));
    EXPECT_EQ(file.GetRecordAtTime(rzHighTime(1, 0.0), sweep), 1);
}

TEST_F(BinaryFileTest, SeekTimeOnOneRecordAndOnNoRecords)
{
    WriteRecording(path, 4, 1);
    FSCV_BinaryFile one(path);
    ComplexArray sweep;
    ASSERT_TRUE(one.SeekTime(RecordTime(0), sweep)) << "start = end: no division by the zero span";
    EXPECT_EQ(sweep.Get(0).re, SampleValue(0, 0));

    const std::string emptyPath = dir.File("empty.fscv");
    WriteRecording(emptyPath, 4, 0);
    FSCV_BinaryFile empty(emptyPath);
    // Asks for the very time the header gives as its start, so the refusal comes from the lack of
    // records and not from a time out of range.
    EXPECT_FALSE(empty.SeekTime(empty.GetStartTime(), sweep));
}

// An object without an open file must answer each call with a failure, and a failed Open or Create
// must leave it closed but usable, as the successful Open further down shows.
TEST_F(BinaryFileTest, ClosedObjectFailsEveryOperation)
{
    FSCV_BinaryFile file;
    ComplexArray sweep;
    const float one = 1.0f;
    EXPECT_EQ(file.GetFileDescriptor(), -1);
    EXPECT_FALSE(file.ReadHeader());
    EXPECT_FALSE(file.WriteHeader());
    EXPECT_FALSE(file.ReadWaveform(sweep));
    EXPECT_FALSE(file.ReadRecord(0, sweep));
    EXPECT_FALSE(file.AppendSamples(&one, 1, kT0));
    EXPECT_FALSE(file.SeekTime(kT0, sweep));
    EXPECT_EQ(file.GetWaveform(sweep), 1);
    // Two overloads differ in the order of their arguments: with the time first the result is an
    // int, 1 for failure; with the sweep first it is a bool.
    EXPECT_EQ(file.AppendRecord(kT0, sweep), 1);
    EXPECT_FALSE(file.Open(""));
    EXPECT_FALSE(file.Create(""));
    EXPECT_FALSE(file.Open(dir.File("missing.fscv")));
    EXPECT_FALSE(file.Open(dir.Path())) << "a folder is not a data file";

    WriteRecording(path, 4, 2);
    ASSERT_TRUE(file.Open(path));
    EXPECT_GE(file.GetFileDescriptor(), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetFileDescriptor(), -1);
    // Closing puts the object back into the state it had before its first open.
    EXPECT_FALSE(file.ReadRecord(0, sweep));
}

// A damaged file: what Open must say about it.
struct DamageCase
{
    const char* name;
    // Edits the bytes of an intact recording of five records in memory; the result is then written
    // back over the file.
    std::function<void(std::string& image)> damage;
    const char* errorPart; // null: opens
    uint32_t records;      // kept records when it opens
    uint64_t trailing;     // bytes after them
};

// Damage to what is needed to find the records makes Open fail with a message. Damage that can be
// made good from the records themselves must not: the file opens, and the count and times are
// worked out again.
TEST_F(BinaryFileTest, DamagedFilesGiveAClearErrorOrEveryCompleteRecord)
{
    // With n = 16 a record is 80 bytes and the first one starts at 1088, so the undamaged file has
    // 1088 + 400 = 1488 bytes.
    const uint32_t n = 16, recordSize = 16 + 4 * n, first = 1024 + 4 * n;
    // The helpers return lambdas that run long after the helper has returned, so they capture
    // their arguments by value.
    const auto cut = [](size_t size) { return [size](std::string& image) { image.resize(size); }; };
    const auto putU32 = [](size_t at, uint32_t v) {
        return [=](std::string& image) { PutU32LE(MutableBytesAt(image, at), v); };
    };
    const auto putI64 = [](size_t at, int64_t v) {
        return [=](std::string& image) { PutI64LE(MutableBytesAt(image, at), v); };
    };
    // The magic is judged before the length: three bytes are no .fscv file, four correct ones are
    // a truncated header. One byte short leaves 1487 bytes, so four records end at 1408 and 79
    // bytes trail. Neither the header count nor the file size is enough alone: a count of 3 still
    // yields five records because the other two are intact, while 83 zero bytes at the end hold no
    // record although a whole one would fit.
    const std::vector<DamageCase> cases = {
        {"empty file", cut(0), "not an .fscv file", 0, 0},
        {"three bytes", cut(3), "not an .fscv file", 0, 0},
        {"magic only", cut(4), "truncated .fscv header", 0, 0},
        {"inside header fields", cut(60), "truncated .fscv header", 0, 0},
        {"inside header padding", cut(1023), "truncated .fscv header", 0, 0},
        {"inside the waveform", cut(1024 + 10), "ends before its first record", 0, 0},
        {"before the first record", cut(first), nullptr, 0, 0},
        {"inside record 0", cut(first + 20), nullptr, 0, 20},
        {"inside record 2", cut(first + 2 * recordSize + 7), nullptr, 2, 7},
        {"one byte short", cut(first + 5 * recordSize - 1), nullptr, 4, recordSize - 1},
        {"wrong magic", [](std::string& image) { image[3] = 'X'; }, "not an .fscv file", 0, 0},
        {"version 2", [](std::string& image) { image[4] = 2; }, "unsupported .fscv version", 0, 0},
        {"zero samples per sweep", putU32(70, 0), "invalid samples per sweep", 0, 0},
        {"absurd samples per sweep", putU32(70, 0x40000000), "invalid samples per sweep", 0, 0},
        {"record offset inside the waveform", putI64(86, 1024), "invalid record offset", 0, 0},
        {"negative record offset", putI64(86, -5), "invalid record offset", 0, 0},
        {"record offset far past the end", putI64(86, int64_t(1) << 50), "invalid record offset", 0,
         0},
        {"record offset past the end", putI64(86, 1 << 20), "ends before its first record", 0, 0},
        {"count far beyond the records", putU32(74, 0xFFFFFFFFu), nullptr, 5, 0},
        {"count behind the records (crash before the header write)", putU32(74, 3), nullptr, 5, 0},
        {"count zero with records", putU32(74, 0), nullptr, 5, 0},
        {"impossible start time", putI64(8, -5), nullptr, 5, 0},
        {"end time not a number", putI64(32, int64_t(0x7FF8000000000000)), nullptr, 5, 0},
        {"stray bytes after the records",
         [=](std::string& image) { image.append(recordSize + 3, '\0'); }, nullptr, 5,
         recordSize + 3},
        {"stray bytes and a garbled last record time",
         [=](std::string& image) {
             // Record 4 lies within the header's count of five, so it stays a record despite its
             // time of -1. The end time checked below must still be RecordTime(4), which the
             // untouched header holds.
             PutI64LE(MutableBytesAt(image, first + 4 * recordSize), -1);
             image.append(7, '\0');
         },
         nullptr, 5, 7},
        {"zeroed record after the count",
         [=](std::string& image) {
             // Records 3 and 4 become zeros beyond a count of 3. Unlike intact records past the
             // count they are not taken in, and their 160 bytes are reported as trailing.
             PutU32LE(MutableBytesAt(image, 74), 3);
             std::memset(MutableBytesAt(image, first + 3 * recordSize), 0, 2 * recordSize);
         },
         nullptr, 3, 2 * recordSize},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for every case, so damage does not pile up.
        WriteRecording(path, n, 5);
        std::string image = ReadFileBytes(path);
        c.damage(image);
        WriteFileBytes(path, image);

        FSCV_BinaryFile file;
        const bool opened = file.Open(path);
        if (c.errorPart != nullptr) {
            EXPECT_FALSE(opened);
            EXPECT_NE(file.GetLastError().find(c.errorPart), std::string::npos)
                << file.GetLastError();
            EXPECT_FALSE(file.IsOpen());
            continue;
        }
        ASSERT_TRUE(opened) << file.GetLastError();
        EXPECT_EQ(file.GetRecordCount(), c.records);
        EXPECT_EQ(file.GetOpenReport().trailingBytes, c.trailing);
        ComplexArray sweep;
        for (uint32_t k = 0; k < c.records; ++k) {
            ASSERT_TRUE(file.ReadRecord(k, sweep));
            // The last sample of a record shows that it was read to its full length and from the
            // right offset.
            EXPECT_EQ(sweep.Get(n - 1).re, SampleValue(k, n - 1));
        }
        EXPECT_FALSE(file.ReadRecord(c.records, sweep));
        // Without records there is no time to compare with.
        if (c.records > 0) {
            EXPECT_EQ(file.GetStartTime(), RecordTime(0));
            EXPECT_EQ(file.GetEndTime(), RecordTime(c.records - 1));
        }
    }
}

// A header without records whose record offset lies far past the end: the
// first append would have grown a 1 KB file to a terabyte. It opens for
// reading only, says why, and nothing is written.
TEST_F(BinaryFileTest, ARecordOffsetPastTheEndOpensReadOnlyAndNothingIsWritten)
{
    const uint32_t n = 16;
    // The offsets are just under a terabyte, one megabyte, and 1089, a single byte past the
    // 1088-byte file. With records in the header's count an offset past the end makes Open fail,
    // as the damage cases show; with none there is nothing to lose, so it opens for reading.
    for (const int64_t offset :
         {(int64_t(1) << 40) - 100, int64_t(1) << 20, int64_t(1024 + 4 * n + 1)}) {
        SCOPED_TRACE(offset);
        WriteRecording(path, n, 0);
        std::string image = ReadFileBytes(path);
        ASSERT_EQ(image.size(), 1024u + 4 * n);
        PutI64LE(MutableBytesAt(image, 86), offset);
        WriteFileBytes(path, image);

        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Open(path)) << file.GetLastError();
        EXPECT_TRUE(file.IsReadOnly());
        // Open succeeded and still leaves a message: it is how the caller learns why a file asked
        // for with Open came back read-only.
        EXPECT_NE(file.GetLastError().find("record offset"), std::string::npos)
            << file.GetLastError();
        EXPECT_NE(file.GetLastError().find("reading only"), std::string::npos)
            << file.GetLastError();
        EXPECT_EQ(file.GetRecordCount(), 0u);
        const std::vector<float> samples = SweepSamples(1, n);
        EXPECT_FALSE(file.AppendSamples(samples.data(), n, RecordTime(0)));
        EXPECT_NE(file.GetLastError().find("record offset"), std::string::npos)
            << file.GetLastError();
        // The refusal covers the header as well as the records.
        EXPECT_FALSE(file.SetScanRate(300.0f));
        // Closed before the comparison, so that anything written on closing would be caught too.
        file.Close();
        EXPECT_TRUE(ReadFileBytes(path) == image) << "the damaged file was written";
    }
    // Where the reference sweep ends, or within the file, the offset is sound.
    WriteRecording(path, n, 0);
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.IsReadOnly());
    EXPECT_EQ(file.GetLastError(), "");
}

// The file is cut from 1408 to 1368 bytes, which leaves three complete records up to 1328 and 40
// bytes of the fourth. The new record must start at 1328, over the remains, and not at the end of
// the file.
TEST_F(BinaryFileTest, AppendAfterACrashContinuesAfterTheLastCompleteRecord)
{
    const uint32_t n = 16, recordSize = 16 + 4 * n;
    WriteRecording(path, n, 4);
    std::string image = ReadFileBytes(path);
    image.resize(image.size() - recordSize / 2); // record 3 half written
    PutU32LE(MutableBytesAt(image, 74), 2);      // header one append behind
    WriteFileBytes(path, image);
    {
        FSCV_BinaryFile file(path);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.GetOpenReport().Repaired());
        // The report keeps the count the header had, while GetRecordCount gives the corrected one.
        EXPECT_EQ(file.GetOpenReport().headerRecordCount, 2u);
        EXPECT_EQ(file.GetRecordCount(), 3u);
        const std::vector<float> s = SweepSamples(3, n);
        ASSERT_TRUE(file.AppendSamples(s.data(), n, RecordTime(3)));
    }
    // A second open finds nothing left to repair, so the append also brought the header up to
    // date.
    FSCV_BinaryFile file(path);
    EXPECT_FALSE(file.GetOpenReport().Repaired());
    EXPECT_EQ(file.GetRecordCount(), 4u);
    // 1088 + 4 * 80 = 1408: had the 40 stray bytes been kept, the file would be longer and record
    // 3 out of place.
    EXPECT_EQ(FileSize(path), 1024u + 4 * n + 4 * recordSize);
    ComplexArray sweep;
    ASSERT_TRUE(file.ReadRecord(3, sweep));
    EXPECT_EQ(sweep.Get(5).re, SampleValue(3, 5));
}

// Writes that fail because the file may not grow (FileSizeLimit, as a full
// disk would refuse them) must leave header and records as they were.
TEST_F(BinaryFileTest, FailedAppendReportsFailureAndKeepsTheFileConsistent)
{
    const uint32_t n = 256;
    WriteRecording(path, n, 3);
    const uint64_t sizeBefore = FileSize(path);
    FSCV_BinaryFile file(path);
    ASSERT_TRUE(file.IsOpen());
    const std::vector<float> s = SweepSamples(3, n);
    {
        // A record here takes 16 + 1024 = 1040 bytes, so the write stops partway. The limit lasts
        // until the end of this block.
        FileSizeLimit limit(sizeBefore + 100); // room for part of a record only
        EXPECT_FALSE(file.AppendSamples(s.data(), n, RecordTime(3)));
        EXPECT_FALSE(file.GetLastError().empty());
    }
    EXPECT_EQ(file.GetRecordCount(), 3u);
    EXPECT_EQ(FileSize(path), sizeBefore) << "the partial record is removed";
    {
        // A second object reads the file from disk while the first is still open; it would see a
        // count or end time that ran ahead of the records.
        FSCV_BinaryFile reader(path);
        EXPECT_FALSE(reader.GetOpenReport().Repaired());
        EXPECT_EQ(reader.GetRecordCount(), 3u);
        EXPECT_EQ(reader.GetEndTime(), RecordTime(2));
    }
    // The same object goes on: a failed append must not leave its position or count behind in a
    // state that blocks the next one.
    ASSERT_TRUE(file.AppendSamples(s.data(), n, RecordTime(3))) << "works again once there is room";
    FSCV_BinaryFile reader(path);
    EXPECT_EQ(reader.GetRecordCount(), 4u);
}

// Create works directly on the path, so the old content is gone once it starts; on failure it has
// to remove the file too, or a recording without a header would remain. Creating under a temporary
// name is the way that keeps the old file.
TEST_F(BinaryFileTest, CreateOnAFullDiskLeavesNoFileBehind)
{
    WriteFileBytes(path, "an old recording the user agreed to replace");
    FSCV_BinaryFile file;
    {
        FileSizeLimit limit(100); // not even the header fits
        EXPECT_FALSE(file.Create(path));
    }
    EXPECT_FALSE(file.GetLastError().empty());
    EXPECT_FALSE(file.IsOpen());
    struct stat info;
    EXPECT_NE(::stat(path.c_str(), &info), 0) << "an empty file was left";
}

// The umask decides, as for the file's database and every other file the
// program writes (other accounts of a lab read the recordings they may read).
TEST_F(BinaryFileTest, NewFilesTakeThePermissionsTheUmaskLeaves)
{
    // umask can be read only by setting it, and it applies to the whole process, so the old value
    // is kept and put back at the end.
    const mode_t saved = ::umask(022);
    for (mode_t mask : {mode_t(022), mode_t(027), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        ::umask(mask);
        const std::string direct = dir.File("direct.fscv");
        const std::string placed = dir.File("placed.fscv");
        FSCV_BinaryFile first;
        ASSERT_TRUE(first.Create(direct)) << first.GetLastError();
        FSCV_BinaryFile second;
        // The second way of making a file goes through a temporary name, and the permissions of
        // that file are the ones that end up on the path.
        ASSERT_TRUE(second.CreateUnderTemporaryName(placed)) << second.GetLastError();
        ASSERT_TRUE(second.PutInPlace()) << second.GetLastError();
        for (const std::string& made : {direct, placed}) {
            struct stat info;
            ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
            // New files ask for 0666 and the mask takes bits away: 022 leaves 0644, 027 leaves
            // 0640, 077 leaves 0600.
            EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << made;
        }
        // Both files are removed before the next mask, because a file that already exists keeps
        // the permissions it was made with.
        first.Close();
        second.Close();
        ::unlink(direct.c_str());
        ::unlink(placed.c_str());
    }
    ::umask(saved);
}

// The names in the folder of path that a file being made beside it has.
std::vector<std::string> PartialFilesBeside(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* open = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(open)) {
            const std::string name = entry->d_name;
            if (name.find(".partial-") != std::string::npos)
                names.push_back(name);
        }
        ::closedir(open);
    }
    return names;
}

// A power loss must never leave the recording's name on a file without its header and
// reference sweep: the file is synced before it takes its name, the folder after.
TEST_F(BinaryFileTest, PuttingARecordingInPlaceSyncsItBeforeTheNameAndTheFolderAfter)
{
    struct SyncSeen
    {
        bool folder = false;
        bool named = false;  // the path existed at the sync
        off_t fileSize = -1; // of the file synced
    };
    std::vector<SyncSeen> seen;
    // Called at each sync, so it can record what the disk looked like at that moment; afterwards
    // the order could no longer be told. A negative descriptor marks the sync of a folder.
    fscv::files::SetSyncListener([&](const fscv::files::SyncEvent& event) {
        SyncSeen sync{event.fd < 0, ::access(path.c_str(), F_OK) == 0, -1};
        struct stat info;
        if (event.fd >= 0 && ::fstat(event.fd, &info) == 0)
            sync.fileSize = info.st_size;
        seen.push_back(sync);
    });
    const std::vector<float> waveform = SweepSamples(999, 8);
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.CreateUnderTemporaryName(path)) << file.GetLastError();
    ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), waveform.size()));
    // Drops the syncs made while creating and writing, so that exactly those of PutInPlace are
    // counted.
    seen.clear();
    ASSERT_TRUE(file.PutInPlace()) << file.GetLastError();
    // The listener is global and refers to local variables of this test, so it must be gone before
    // they are.
    fscv::files::SetSyncListener(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].folder);
    EXPECT_FALSE(seen[0].named);
    // 1024 + 32 = 1056 bytes: the file is complete at the sync, not merely synced at some point.
    EXPECT_EQ(seen[0].fileSize, 1024 + 4 * 8) << "header and reference sweep";
    // The path exists by the time the folder is synced, so the new name is part of what that sync
    // makes durable.
    EXPECT_TRUE(seen[1].folder);
    EXPECT_TRUE(seen[1].named);
}

// A recording is made under a temporary name and takes its path only with its
// header values and reference sweep in it: a kill before that leaves the path
// as it was (here an old recording the user chose to replace).
TEST_F(BinaryFileTest, ARecordingTakesItsNameOnlyWithItsHeaderAndReferenceSweep)
{
    WriteFileBytes(path, "an old recording");
    const std::vector<float> waveform = SweepSamples(999, 8);
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.CreateUnderTemporaryName(path)) << file.GetLastError();
        EXPECT_FALSE(file.IsInPlace());
        ASSERT_TRUE(file.SetLowPotential(-0.45f));
        ASSERT_TRUE(file.SetSweepPeriod(0.199));
        ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), waveform.size()));
        // All writes so far went to the temporary file; a reader of the path still gets the old
        // content.
        EXPECT_EQ(ReadFileBytes(path), "an old recording");
        EXPECT_EQ(PartialFilesBeside(dir.Path()).size(), 1u);
        ASSERT_TRUE(file.PutInPlace()) << file.GetLastError();
        EXPECT_TRUE(file.IsInPlace());
        EXPECT_TRUE(PartialFilesBeside(dir.Path()).empty());
        // Appending continues through the same object after the name has changed.
        ASSERT_TRUE(file.AppendSamples(waveform.data(), waveform.size(), kT0));
    }
    FSCV_BinaryFile reread;
    ASSERT_TRUE(reread.OpenForReading(path)) << reread.GetLastError();
    EXPECT_EQ(reread.GetLowPotential(), -0.45f);
    // The period passes through a float frequency of about 5.025 Hz, so it comes back close to
    // 0.199 but not exactly.
    EXPECT_NEAR(reread.GetSweepPeriod(), 0.199, 1e-6);
    EXPECT_EQ(reread.GetSamplesPerSweep(), 8u);
    EXPECT_EQ(reread.GetRecordCount(), 1u);
    reread.Close();

    // Closed before its reference sweep: the file is whole as it stands. Discarded:
    // nothing is left, and the path keeps what it held.
    {
        FSCV_BinaryFile closed;
        ASSERT_TRUE(closed.CreateUnderTemporaryName(path));
        // Close puts the file in place by itself, as the 1024 bytes then found at the path show.
        // Discard is the way to give it up.
        ASSERT_TRUE(closed.Close());
        EXPECT_EQ(FileSize(path), 1024u);
        FSCV_BinaryFile discarded;
        ASSERT_TRUE(discarded.CreateUnderTemporaryName(dir.File("never.fscv")));
        discarded.Discard();
        EXPECT_EQ(FileSize(dir.File("never.fscv")), 0u);
        EXPECT_TRUE(PartialFilesBeside(dir.Path()).empty());
    }

    // Killed between its header and its reference sweep.
    WriteFileBytes(path, "an old recording");
    // The child reports through the pipe once its header is written, so the kill falls after that
    // point without relying on a delay.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FSCV_BinaryFile file;
        const bool made = file.CreateUnderTemporaryName(path) && file.SetLowPotential(-0.45f);
        const char mark = made ? 'y' : 'n';
        (void)!::write(ready[1], &mark, 1);
        // The child must not leave this block: ending normally would close the file and put it in
        // place, which is just what a kill does not do. It waits here until the signal comes.
        for (;;)
            ::pause();
    }
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    // An EXPECT, not an ASSERT, so that the child is still killed and waited for if it reported a
    // failure.
    EXPECT_EQ(mark, 'y');
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so the path is checked after its last possible write.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(ReadFileBytes(path), "an old recording");
}

// Values that are not numbers: a review says how many records hold them and
// leaves those records out.
TEST_F(BinaryFileTest, ValuesThatAreNotNumbersAreFoundWhereverTheyAre)
{
    constexpr uint32_t n = 8;
    constexpr size_t kFirstRecord = 1024 + 4 * n;
    constexpr size_t kRecordBytes = 16 + 4 * n;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One value to overwrite. Samples and potentials are 4-byte floats, the fraction of a time is
    // an 8-byte double, and isDouble chooses the width written.
    struct Patch
    {
        size_t offset;
        bool isDouble;
        double value;
    };
    struct Case
    {
        const char* name;
        std::vector<Patch> patches;
        // Counts records, not values: two NaN samples in record 0 make one.
        uint32_t records;
        bool referenceSweep, header;
    };
    // Skips the 16-byte time of the record: sample 3 of record 2 is at 1056 + 96 + 16 + 12 = 1180.
    const auto sample = [&](uint32_t record, uint32_t k) {
        return kFirstRecord + record * kRecordBytes + 16 + 4 * k;
    };
    // The fraction follows the 8 bytes of whole seconds, which as an integer cannot hold a NaN.
    const auto fraction = [&](uint32_t record) { return kFirstRecord + record * kRecordBytes + 8; };
    const Case cases[] = {
        {"as written", {}, 0, false, false},
        {"a NaN sample", {{sample(2, 3), false, nan}}, 1, false, false},
        {"an infinite sample and a NaN time",
         {{sample(4, 0), false, -inf}, {fraction(5), true, nan}},
         2,
         false,
         false},
        {"every sample of a record",
         {{sample(0, 0), false, nan}, {sample(0, 7), false, nan}},
         1,
         false,
         false},
        {"the reference sweep", {{1024 + 4 * 5, false, inf}}, 0, true, false},
        {"the header's low potential", {{58, false, nan}}, 0, false, true},
        {"the header's start time", {{16, true, nan}}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRecording(path, n, 6);
        std::string image = ReadFileBytes(path);
        for (const Patch& patch : c.patches) {
            if (patch.isDouble)
                PutF64LE(MutableBytesAt(image, patch.offset), patch.value);
            else
                PutF32LE(MutableBytesAt(image, patch.offset), float(patch.value));
        }
        WriteFileBytes(path, image);
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.OpenForReading(path)) << file.GetLastError();
        // Even the record with the NaN time, the last one, still counts as a record.
        ASSERT_EQ(file.GetRecordCount(), 6u);
        FSCV_BinaryFile::NonFiniteValues found;
        ASSERT_TRUE(file.FindNonFiniteValues(&found)) << file.GetLastError();
        EXPECT_EQ(found.records, c.records);
        EXPECT_EQ(found.referenceSweep, c.referenceSweep);
        EXPECT_EQ(found.header, c.header);
        EXPECT_EQ(found.Any(), c.records != 0 || c.referenceSweep || c.header);
    }
}

// Goes through the base class, as a caller that knows only the interface would. The numbers are
// fixed answers such callers compare with, so changing one breaks them and not this class.
TEST_F(BinaryFileTest, InterfaceAnswersAreFixed)
{
    WriteRecording(path, 4, 2);
    FSCV_BinaryFile file(path);
    MapDataFileInterface& map = file;
    EXPECT_EQ(map.GetInterfaceType(), 3);
    EXPECT_EQ(map.GetDataFile(), &file);
    EXPECT_EQ(map.GetChannelCount(), 1);
    EXPECT_EQ(map.GetFileType(), 10);
    EXPECT_EQ(map.GetChannelName(0), "FSCV");
    // There is a single channel, so the index is not looked at, and FindChannel answers 0 for a
    // name that matches nothing.
    EXPECT_EQ(map.GetChannelName(-7), "FSCV");
    EXPECT_EQ(map.FindChannel("anything*"), 0);
    EXPECT_EQ(map.GetStartTime(), RecordTime(0));
    EXPECT_EQ(map.GetEndTime(), RecordTime(1));
    EXPECT_FALSE(map.ReservedFlag());
    EXPECT_EQ(map.ReservedRequest(1, 2, 3, 4), -1);
    EXPECT_FALSE(map.ReservedCheck(0));
    ComplexArray waveform;
    EXPECT_EQ(map.GetWaveform(waveform), 0);
    EXPECT_EQ(waveform.GetCount(), 4u);
    // The waveform just read serves as a sweep of the right length; the interface answers 0 for
    // success, and the object behind it sees the new record at once.
    EXPECT_EQ(map.AppendRecord(RecordTime(2), waveform), 0);
    EXPECT_EQ(file.GetRecordCount(), 3u);
}

} // namespace
