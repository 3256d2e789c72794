/*
 * Checks the binary sweep file through its export and its reader. A file holds a big-endian
 * header, the potentials, a parameter block, zeros up to the data offset D, and then sweeps of N
 * 16-bit samples. Exports go through Create, WriteWaveform, the setters, WriteParameters,
 * AppendSweep and Close; the target path keeps its old content until Close. Some tests look at
 * single bytes of the result, others read it back through a new object, and the damage test alters
 * a good export before reading it.
 */
#include "storage/files/FSCV_TarheelFile.h"

#include "tests/storage/files/FileTestHelpers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace fscv::test;
using namespace fscv::files;

namespace {

class TarheelFileTest : public ::testing::Test
{
protected:
    // The main window's export: D = 10000, both counts N.
    void Export(const std::string& target, int n, int sweeps, float scale)
    {
        // ASSERT macros return without a value, so this helper has to be void; a failure here ends
        // the helper but not the test that called it.
        FSCV_TarheelFile file;
        ASSERT_TRUE(file.Create(target, 10000, n, n)) << file.GetLastError();
        ComplexArray potentials;
        // The first half rises from -0.4 and the second falls from 1.2, both in steps of 0.01. The
        // halves differ, so a reader that mixed them up would show it in its x values.
        for (int i = 0; i < n; ++i)
            potentials.AppendReal(i < n / 2 ? -0.4 + 0.01 * i : 1.2 - 0.01 * (i - n / 2));
        ASSERT_TRUE(file.WriteWaveform(potentials));
        // Frequency and scale are set first because WriteParameters stores them in the block, and
        // AppendSweep divides the samples by the same scale.
        file.SetSweepFrequency(10.0);
        file.SetSampleScale(scale);
        ASSERT_TRUE(file.WriteParameters());
        for (int k = 0; k < sweeps; ++k) {
            ComplexArray sweep;
            // Sweep k starts at (k + 1) * 0.5 and falls by 0.001 per sample, which lets the
            // reading tests tell sweeps apart.
            for (int i = 0; i < n; ++i)
                sweep.AppendReal((k + 1) * 0.5 - i * 0.001);
            ASSERT_TRUE(file.AppendSweep(sweep));
        }
        ASSERT_TRUE(file.Close()) << file.GetLastError();
    }

    TempDir dir;
    std::string path = dir.File("run.tarheel");
};

TEST_F(TarheelFileTest, ExportHasTheFixedLayout)
{
    const int n = 1000;
    Export(path, n, 3, 0.06103515625f);
    const std::string image = ReadFileBytes(path);
    // The data offset plus 3 sweeps of 1000 samples at 2 bytes.
    ASSERT_EQ(image.size(), 10000u + 3 * 2000);
    EXPECT_EQ(GetI32BE(BytesAt(image, 0)), 9999) << "D - 1";
    EXPECT_EQ(GetI32BE(BytesAt(image, 4)), 1000);
    EXPECT_EQ(GetI32BE(BytesAt(image, 8)), 1000);
    // The potentials follow three 4-byte integers, hence offset 12.
    EXPECT_EQ(GetF64BE(BytesAt(image, 12)), -0.4);
    EXPECT_EQ(GetF64BE(BytesAt(image, 12 + 8 * 998)), 1.2 - 0.01 * 498) << "potential 999 of 1000";
    // The slot of the last potential would start at 12 + 8 * 999 = 8004, exactly where the block
    // starts, so N - 1 potentials are stored. Moving either one shifts the fields checked below.
    const size_t block = 8 * n + 4;
    EXPECT_EQ(block, 8004u);
    EXPECT_EQ(GetF64BE(BytesAt(image, block)), -0.4)
        << "the block's first field takes the last slot";
    EXPECT_EQ(GetF64BE(BytesAt(image, block + 48)), 10.0);
    EXPECT_EQ(image.substr(block + 56, 4), "PTH0");
    EXPECT_EQ(GetI32BE(BytesAt(image, block + 102)), 5000);
    EXPECT_EQ(GetF32BE(BytesAt(image, block + 143)), 0.06103515625f);
    // Template bytes in the gaps and at the block's end.
    EXPECT_EQ(uint8_t(image[block + 138]), 0x30);
    EXPECT_EQ(uint8_t(image[block + 204]), 0x25);
    EXPECT_EQ(uint8_t(image[block + 205]), 0x63);
    EXPECT_EQ(block + 208, 8212u);
    // Sweep 0, sample 0 = 0.5: ceil(0.5 / scale) = ceil(8.192) = 9, bytes 00 09.
    EXPECT_EQ(image.find_first_not_of('\0', 8212), 10001u) << "zeros up to the data offset";
    EXPECT_EQ(GetI16BE(BytesAt(image, 10000)), 9);
}

TEST_F(TarheelFileTest, RoundTripGivesSweepsXValuesAndParameters)
{
    const int n = 1000;
    Export(path, n, 4, 0.06103515625f);
    FSCV_TarheelFile file;
    ASSERT_TRUE(file.Read(path)) << file.GetLastError();
    EXPECT_EQ(file.GetSweepCount(), 4);
    EXPECT_EQ(file.GetColumnCount(), 4);
    EXPECT_EQ(file.GetPartialSweepBytes(), 0u);
    EXPECT_EQ(file.GetSweepFrequency(), 10.0);
    EXPECT_GT(file.GetAcquisitionTime(), 0);

    // x: the first 500 stored potentials, then the same shifted by their span.
    const ComplexArray x = file.GetXValues();
    ASSERT_EQ(x.GetCount(), 1000u);
    const double w0 = -0.4, w499 = -0.4 + 0.01 * 499;
    EXPECT_EQ(x.Get(0).re, w0);
    EXPECT_EQ(x.Get(499).re, w499);
    // The span is 4.99, so x runs from 4.59 at sample 500 to 9.58 at sample 999 and does not fall
    // as the exported potentials do. These values come from a sum, hence the tolerant comparison,
    // while the first half is compared exactly.
    EXPECT_DOUBLE_EQ(x.Get(500).re, w0 + (w499 - w0));
    EXPECT_DOUBLE_EQ(x.Get(999).re, w499 + (w499 - w0));

    const ComplexArray sweep = file.GetColumn(2);
    ASSERT_EQ(sweep.GetCount(), 1000u);
    for (int i : {0, 17, 999}) {
        // Column 2 is the third sweep, which starts at 3 * 0.5 = 1.5. The tolerance of 0.0611 is
        // just above one step of the scale.
        const double value = 1.5 - i * 0.001;
        EXPECT_NEAR(sweep.Get(uint32_t(i)).re, value, 0.0611) << "within one step at " << i;
        EXPECT_GE(sweep.Get(uint32_t(i)).re, value) << "ceil never stores below the value";
    }
    ComplexArray target;
    // 0.024 s at 8 ms per sweep is sweep 3, the last of the four.
    EXPECT_EQ(file.GetRecordAtTime(rzHighTime(0, 0.024), target), 0);
    EXPECT_EQ(RealParts(target), RealParts(file.GetColumn(3)));
    EXPECT_EQ(file.GetWaveform(target), 0);
    EXPECT_EQ(target.GetCount(), 1000u);
}

TEST_F(TarheelFileTest, ConstructorReadKeepsTheSweepsButReportsDefaultParameters)
{
    Export(path, 8, 2, 0.5f);
    FSCV_TarheelFile read;
    ASSERT_TRUE(read.Read(path));
    EXPECT_EQ(read.GetSampleScale(), 0.5f);
    // The samples are still converted with the stored 0.5, as the equal columns show, but the
    // getter afterwards reports the default. Code that needs the file's own scale has to call
    // Read.
    FSCV_TarheelFile constructed(path);
    EXPECT_EQ(constructed.GetSweepCount(), 2);
    EXPECT_EQ(RealParts(constructed.GetColumn(1)), RealParts(read.GetColumn(1)));
    EXPECT_EQ(constructed.GetSampleScale(), 0.06103515625f);
}

TEST_F(TarheelFileTest, SampleConversionRoundsUpAndSaturates)
{
    // 1 / 0.06103515625 = 16.384. Rounding up gives 17, and for the negative value -16, towards
    // zero.
    EXPECT_EQ(FSCV_TarheelFile::SampleForValue(1.0, 0.06103515625f), 17);
    EXPECT_EQ(FSCV_TarheelFile::SampleForValue(-1.0, 0.06103515625f), -16);
    // 1e9 / 0.5 = 2e9 does not fit int16 and is held at the limit; NaN has no order to clamp by
    // and becomes 0.
    EXPECT_EQ(FSCV_TarheelFile::SampleForValue(1e9, 0.5f), 32767);
    EXPECT_EQ(FSCV_TarheelFile::SampleForValue(-1e9, 0.5f), -32768);
    EXPECT_EQ(FSCV_TarheelFile::SampleForValue(std::nan(""), 0.5f), 0);

    // Data offset from zero (90..100 nA): the scale from the magnitude keeps
    // every sample in range, where span / 32767 would overflow int16.
    const float scale = FSCV_TarheelFile::ChooseSampleScale(90.0, 100.0);
    EXPECT_LE(std::ceil(100.0 / scale), 32767.0);
    // Zero data would lead to a zero scale, which cannot be divided by, so 1 is used.
    EXPECT_EQ(FSCV_TarheelFile::ChooseSampleScale(0.0, 0.0), 1.0f) << "all-zero data";
    // The larger magnitude decides, whichever sign it has: both ranges are scaled for 5.
    EXPECT_EQ(FSCV_TarheelFile::ChooseSampleScale(-5.0, 2.0),
              FSCV_TarheelFile::ChooseSampleScale(-2.0, 5.0));
}

TEST_F(TarheelFileTest, OffsetDataDoesNotWrap)
{
    const int n = 4;
    FSCV_TarheelFile file;
    ASSERT_TRUE(file.Create(path, 10000, n, n));
    ASSERT_TRUE(file.WriteWaveform(ArrayOf({0, 1, 2, 3})));
    file.SetSampleScale(FSCV_TarheelFile::ChooseSampleScale(90.0, 100.0));
    ASSERT_TRUE(file.WriteParameters());
    ASSERT_TRUE(file.AppendSweep(ArrayOf({90, 95, 100, 99.5})));
    // The new step is about 0.000305, so even the smallest value, 90, needs about 294900 steps
    // against a limit of 32767.
    file.SetSampleScale(float(10.0 / 32767)); // the span rule: 100 nA is far out of range
    // Rewrites the block with a sweep already behind it. The next sweep must still go after the
    // first, which the count of 2 checks.
    ASSERT_TRUE(file.WriteParameters());
    ASSERT_TRUE(file.AppendSweep(ArrayOf({90, 95, 100, 99.5})));
    ASSERT_TRUE(file.Close());

    FSCV_TarheelFile reader;
    ASSERT_TRUE(reader.Read(path));
    ASSERT_EQ(reader.GetSweepCount(), 2);
    // Both sweeps read with the block's last scale; the second saturated at
    // +32767 steps instead of wrapping to negative currents.
    const ComplexArray saturated = reader.GetColumn(1);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_GT(saturated.Get(i).re, 0.0);
}

TEST_F(TarheelFileTest, ShortAndLongArraysAreFittedToExactlyNValues)
{
    const int n = 6;
    FSCV_TarheelFile file;
    ASSERT_TRUE(file.Create(path, 0, n, n)) << "an offset inside the block is moved after it";
    // The block starts at 8 * 6 + 4 = 52 and takes 208 bytes, so the lowest offset for N = 6 is
    // 260.
    EXPECT_EQ(file.GetDataOffset(), 8 * n + 212);
    ASSERT_TRUE(file.WriteWaveform(ArrayOf({1, 2, 3}))); // N - count odd
    file.SetSampleScale(1.0f);
    ASSERT_TRUE(file.WriteParameters());
    // Three values are missing: 3 / 2 = 1 copy of the first goes in front and the other 2 are
    // copies of the last, giving 5, 5, 6, 7, 7, 7. Nine values are cut to the first six, and an
    // empty array becomes zeros.
    ASSERT_TRUE(file.AppendSweep(ArrayOf({5, 6, 7})));
    ASSERT_TRUE(file.AppendSweep(ArrayOf({1, 2, 3, 4, 5, 6, 7, 8, 9})));
    ASSERT_TRUE(file.AppendSweep(ComplexArray()));
    ASSERT_TRUE(file.Close());

    const std::string image = ReadFileBytes(path);
    EXPECT_EQ(image.size(), size_t(8 * n + 212 + 3 * 2 * n)) << "every sweep exactly N samples";
    // The waveform is padded by the same rule, so the stored potentials start 1, 1, 2.
    EXPECT_EQ(GetF64BE(BytesAt(image, 12)), 1.0);
    EXPECT_EQ(GetF64BE(BytesAt(image, 20)), 1.0);
    EXPECT_EQ(GetF64BE(BytesAt(image, 28)), 2.0);
    EXPECT_EQ(uint8_t(image[8 * n + 4 + 8]), 0x3F) << "the template starts at block offset 8";

    FSCV_TarheelFile reader;
    ASSERT_TRUE(reader.Read(path));
    EXPECT_EQ(RealParts(reader.GetColumn(0)), (std::vector<double>{5, 5, 6, 7, 7, 7}));
    EXPECT_EQ(RealParts(reader.GetColumn(1)), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(RealParts(reader.GetColumn(2)), (std::vector<double>(6, 0.0)));

    // Reuses the path with no waveform, parameters or sweeps; Close still leaves a file that
    // reaches the data offset, with D - 1 in the header.
    FSCV_TarheelFile wide;
    ASSERT_TRUE(wide.Create(path, 150001, n, n)) << "zeros up to an offset of several pieces";
    ASSERT_TRUE(wide.Close());
    EXPECT_EQ(FileSize(path), 150001u);
    EXPECT_EQ(GetI32BE(BytesAt(ReadFileBytes(path), 0)), 150000);
}

TEST_F(TarheelFileTest, OddSampleCountsGetAnXValueForEverySample)
{
    const int n = 5;
    FSCV_TarheelFile file;
    ASSERT_TRUE(file.Create(path, 10000, n, n));
    ASSERT_TRUE(file.WriteWaveform(ArrayOf({0, 1, 2, 3, 4})));
    file.SetSampleScale(1.0f);
    ASSERT_TRUE(file.WriteParameters());
    ASSERT_TRUE(file.AppendSweep(ArrayOf({1, 2, 3, 4, 5})));
    ASSERT_TRUE(file.Close());
    FSCV_TarheelFile reader;
    ASSERT_TRUE(reader.Read(path));
    // Half of 5 is 2, so the potentials 0, 1 are used and then shifted by their span of 1 to 1, 2.
    // The fifth sample would be left without a value by two halves of 2; it gets 2.
    EXPECT_EQ(RealParts(reader.GetXValues()), (std::vector<double>{0, 1, 1, 2, 2}));
    EXPECT_EQ(reader.GetColumn(0).GetCount(), 5u);
}

TEST_F(TarheelFileTest, FailedExportKeepsThePreviousFile)
{
    WriteFileBytes(path, "previous export");
    {
        FSCV_TarheelFile file;
        ASSERT_TRUE(file.Create(path, 10000, 4, 4));
        ASSERT_TRUE(file.WriteWaveform(ArrayOf({0, 1, 2, 3})));
        // The setter takes the zero; the refusal comes from AppendSweep, where the scale is used.
        file.SetSampleScale(0.0f);
        EXPECT_FALSE(file.AppendSweep(ArrayOf({1, 2, 3, 4}))) << "no division by a zero scale";
        EXPECT_EQ(ReadFileBytes(path), "previous export") << "nothing replaced before Close";
    }
    FSCV_TarheelFile file;
    // One sample per sweep is refused. After the failed Create the writing calls must fail too,
    // while Close has nothing to do and succeeds.
    EXPECT_FALSE(file.Create(path, 10000, 1, 1));
    EXPECT_FALSE(file.WriteWaveform(ArrayOf({1})));
    EXPECT_FALSE(file.AppendSweep(ArrayOf({1})));
    EXPECT_TRUE(file.Close()) << "nothing open";
    EXPECT_FALSE(file.Create(dir.File("missing/x.tarheel"), 10000, 4, 4));
}

TEST_F(TarheelFileTest, DamagedFilesGiveAClearError)
{
    const int n = 8; // D = 10000, 3 sweeps of 16 bytes
    // Returns a function that runs later, inside the case loop, so size is captured by value; a
    // reference to the parameter would dangle by then.
    const auto cut = [](size_t size) { return [size](std::string& image) { image.resize(size); }; };
    const auto putI32 = [](size_t at, int32_t v) {
        return [=](std::string& image) { PutI32BE(MutableBytesAt(image, at), v); };
    };
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* errorPart; // null: reads
        int sweeps;
        uint64_t partial;
    };
    // The header stores D - 1, so -2 means D = -1, and 0x7FFFFFFF means a D one past the int32
    // range. With N = 8 the block ends at 276, so the stored 164 (D = 165) lies inside it. A cut
    // to 40 bytes is reported as a bad offset because the header still says 10000. A D equal to
    // the file length is valid and gives no sweeps.
    const std::vector<Case> cases = {
        {"empty", cut(0), "too short for a Tarheel header", 0, 0},
        {"eleven bytes", cut(11), "too short for a Tarheel header", 0, 0},
        {"cut in the potentials", cut(40), "invalid data offset", 0, 0},
        {"cut before the data", cut(9999), "invalid data offset", 0, 0},
        {"no sweeps", cut(10000), nullptr, 0, 0},
        {"cut inside sweep 2", cut(10000 + 2 * 16 + 5), nullptr, 2, 5},
        {"samples per sweep 0", putI32(4, 0), "invalid samples per sweep", 0, 0},
        {"samples per sweep 1", putI32(4, 1), "invalid samples per sweep", 0, 0},
        {"negative samples per sweep", putI32(4, -8), "invalid samples per sweep", 0, 0},
        {"huge samples per sweep", putI32(4, 0x7FFFFFFF), "invalid samples per sweep", 0, 0},
        {"data offset inside the block", putI32(0, 8 * n + 100), "invalid data offset", 0, 0},
        {"data offset past the end", putI32(0, 1 << 30), "invalid data offset", 0, 0},
        {"largest data offset", putI32(0, 0x7FFFFFFF), "invalid data offset", 0, 0},
        {"negative data offset", putI32(0, -2), "invalid data offset", 0, 0},
        {"scale not a number",
         [=](std::string& image) {
             // The scale sits 143 bytes into the block, which starts at 8 * N + 4.
             PutF32BE(MutableBytesAt(image, 8 * n + 4 + 143), std::nanf(""));
         },
         "invalid sample scale", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exported anew for each case, because the previous one left its damaged image at this
        // path.
        Export(path, n, 3, 0.5f);
        std::string image = ReadFileBytes(path);
        c.damage(image);
        WriteFileBytes(path, image);
        FSCV_TarheelFile file;
        const bool read = file.Read(path);
        if (c.errorPart != nullptr) {
            EXPECT_FALSE(read);
            EXPECT_NE(file.GetLastError().find(c.errorPart), std::string::npos)
                << file.GetLastError();
            EXPECT_EQ(file.GetColumnCount(), 0);
            continue;
        }
        ASSERT_TRUE(read) << file.GetLastError();
        EXPECT_EQ(file.GetSweepCount(), c.sweeps);
        // Bytes after the last whole sweep are reported, not treated as an error: 10037 - 10000 =
        // 2 * 16 + 5.
        EXPECT_EQ(file.GetPartialSweepBytes(), c.partial);
    }
    FSCV_TarheelFile file;
    EXPECT_FALSE(file.Read(""));
    EXPECT_FALSE(file.Read(dir.File("missing")));
}

TEST_F(TarheelFileTest, InterfaceAnswers)
{
    Export(path, 8, 2, 0.5f);
    FSCV_TarheelFile file;
    ASSERT_TRUE(file.Read(path));
    // Calls go through the base reference, so they test what a caller sees that knows just the
    // interface.
    MapDataFileInterface& map = file;
    EXPECT_EQ(map.GetInterfaceType(), 3);
    EXPECT_EQ(map.GetDataFile(), &file);
    EXPECT_EQ(map.GetChannelCount(), 1);
    EXPECT_EQ(map.GetFileType(), 10);
    EXPECT_EQ(map.GetChannelName(5), "FSCV");
    EXPECT_EQ(map.FindChannel("*"), 0);
    ComplexArray sweep;
    EXPECT_EQ(map.AppendRecord(rzHighTime(), sweep), -1);
    EXPECT_FALSE(map.ReservedFlag());
    EXPECT_EQ(map.ReservedRequest(0, 0, 0, 0), -1);
    EXPECT_FALSE(map.ReservedCheck(0));
    // Start and end are the time of the call.
    const rzHighTime before = rzHighTime::Now();
    const rzHighTime start = map.GetStartTime();
    // The bound drops the fraction of a second, so a start time kept in whole seconds passes as
    // well.
    EXPECT_GE(start, rzHighTime(before.seconds, 0.0));
    EXPECT_GE(map.GetEndTime(), start);
}

} // namespace
