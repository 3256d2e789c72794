// Bounded random mutation of valid files for every reader: each damaged file
// must give a clean error or a consistent result, never a crash, a huge
// allocation or a read past a buffer (run it in the sanitizer build too).
// Fixed seeds and iteration counts keep it to a few seconds and repeatable.

#include "storage/files/CharSeparatedValueDataFile.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/FSCV_TSV_File.h"
#include "storage/files/FSCV_TarheelFile.h"

#include "tests/storage/files/FileTestHelpers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

using namespace fscv::test;
using namespace fscv::files;

namespace {

// Applies to each of the four readers; the lower bounds on opened files at the end of three tests
// depend on this number being large enough.
constexpr int kIterationsPerReader = 1500;

// All choices come from one generator, so an image depends on the seed and on every draw before
// it. An added or removed draw, in here or in a test that calls Below, changes all later images of
// that run.
class Mutator
{
public:
    explicit Mutator(uint32_t seed) : m_random(seed) {}

    std::string Mutate(std::string image, bool text)
    {
        // One to three steps work on top of each other, so a later step may meet an image that an
        // earlier one emptied. That is why the steps that pick a position test for emptiness
        // first.
        const int steps = 1 + Below(3);
        for (int s = 0; s < steps; ++s) {
            switch (Below(text ? 7 : 6)) {
            case 0: // flip a few bytes
                // Counting down to 0 inclusive gives one to eight flips, each of a single bit; the
                // same byte may be hit more than once.
                for (int i = Below(8); i >= 0 && !image.empty(); --i)
                    image[Index(image)] ^= char(1 << Below(8));
                break;
            case 1: // a field-sized window set to a telling value
                // Eight bytes are needed for the window, and they also keep size() - 7, the
                // divisor below, from reaching zero.
                if (image.size() >= 8) {
                    static const uint64_t values[] = {0,
                                                      1,
                                                      0xFFFFFFFFull,
                                                      0x7FFFFFFFull,
                                                      0x80000000ull,
                                                      0xFFFFFFFFFFFFFFFFull,
                                                      0x4000000000000000ull};
                    const uint64_t value = Below(2) ? values[Below(7)] : m_random();
                    // Half of the windows start within the first 100 bytes, where the headers have
                    // their fields, the rest anywhere. The remainder keeps the window inside: in
                    // an image of 10 bytes it starts at 0, 1 or 2 and ends at 9 at the latest.
                    const size_t at = Below(2) ? Below(100) % (image.size() - 7)
                                               : Index(image) % (image.size() - 7);
                    // The lowest byte goes first, so the value 1 becomes a 1 followed by seven
                    // zero bytes.
                    for (int i = 0; i < 8; ++i)
                        image[at + size_t(i)] = char(value >> (8 * i));
                }
                break;
            case 2: // cut off
                // The index is below the size, so at least one byte is lost, and an index of 0
                // leaves an empty file.
                image.resize(image.empty() ? 0 : Index(image));
                break;
            case 3: // stray bytes at the end
                for (int i = Below(300); i > 0; --i)
                    image.push_back(char(m_random()));
                break;
            case 4: // bytes inserted in the middle
                if (!image.empty())
                    image.insert(Index(image),
                                 std::string(size_t(1 + Below(20)), char(m_random())));
                break;
            case 5: // a run of bytes removed
                // Up to 39 bytes go, possibly none; erase stops at the end of the string when
                // fewer are left.
                if (!image.empty()) {
                    const size_t at = Index(image);
                    image.erase(at, size_t(Below(40)));
                }
                break;
            case 6: // a character of the text replaced by a telling one
                if (!image.empty()) {
                    static const char replacements[] = {'-', '.', 'e', '\0', '\n', '\t',
                                                        ' ', '9', 'x', ',',  '+'};
                    // The list is an array of single characters and not a string literal, so
                    // sizeof gives the number of choices, with the zero byte as one of them and no
                    // terminator added.
                    image[Index(image)] = replacements[Below(sizeof replacements)];
                }
                break;
            }
        }
        return image;
    }

    // The result lies in 0 to n - 1, and n must not be 0. It is public because the tab-separated
    // test draws its probe times from it.
    int Below(size_t n) { return int(m_random() % n); }

private:
    // The image must not be empty, since its size is the divisor.
    size_t Index(const std::string& image) { return size_t(m_random() % image.size()); }

    std::mt19937_64 m_random;
};

class DataFileFuzzTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::string seedPath = dir.File("seed");
    std::string path = dir.File("mutant");
};

TEST_F(DataFileFuzzTest, BinaryFileReaderSurvivesMutations)
{
    const uint32_t n = 16;
    {
        // The writer lives in its own block, so it is destroyed, and the file with it closed,
        // before the seed bytes are read.
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Create(seedPath));
        const std::vector<float> waveform = SweepSamples(99, n);
        ASSERT_TRUE(file.WriteWaveformSamples(waveform.data(), n));
        for (uint32_t k = 0; k < 6; ++k) {
            const std::vector<float> s = SweepSamples(k, n);
            ASSERT_TRUE(file.AppendSamples(s.data(), n, rzHighTime(1700000000 + k, 0.5)));
        }
    }
    const std::string seed = ReadFileBytes(seedPath);
    Mutator mutator(20261215);
    int opened = 0;
    for (int iteration = 0; iteration < kIterationsPerReader; ++iteration) {
        const std::string image = mutator.Mutate(seed, false);
        WriteFileBytes(path, image);
        FSCV_BinaryFile file;
        if (!file.Open(path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            continue;
        }
        ++opened;
        // Calculated in 64 bits, so a damaged count times the record size cannot wrap in 32 bits
        // and pass the check by accident.
        const uint64_t used = uint64_t(file.GetRecordOffset())
                            + uint64_t(file.GetRecordCount()) * file.GetRecordSize();
        ASSERT_LE(used, image.size())
            << "iteration " << iteration << ": records counted past the end";
        ComplexArray sweep;
        // The result is not looked at: a damaged waveform may be refused, it just must not bring
        // the reader down.
        file.ReadWaveform(sweep);
        // Whatever the file counts as a record must be readable. At most 64 are tried, which keeps
        // a mutant that counts very many small records quick.
        for (uint32_t k = 0; k < file.GetRecordCount() && k < 64; ++k)
            EXPECT_TRUE(file.ReadRecord(k, sweep)) << "iteration " << iteration << " record " << k;
        // The index equal to the count is the first one past the end and must be refused.
        EXPECT_FALSE(file.ReadRecord(file.GetRecordCount(), sweep));
        const double span = (file.GetEndTime() - file.GetStartTime()).ToSeconds();
        for (int probe = 0; probe < 5; ++probe) {
            // The probes fall at 0, 1/4, 1/2, 3/4 and the whole of the span. Damaged times can
            // make the span infinite or not a number, and then all five use the start time.
            const double offset = std::isfinite(span) ? span * probe / 4.0 : 0.0;
            file.SeekTime(rzHighTime::AddSeconds(file.GetStartTime(), offset), sweep);
        }
        file.GetSweepPeriod();
        const float one = 1.0f;
        // A mutant may state another sweep length than one sample, so either answer is accepted.
        // Whatever is appended does no harm to the next round, which writes the file anew.
        file.AppendSamples(&one, 1, rzHighTime(1800000000, 0.0));
    }
    // Without this bound the test would also pass if every mutant were refused on opening and the
    // checks above never ran.
    EXPECT_GT(opened, 10) << "the mutations should leave some files readable";
}

TEST_F(DataFileFuzzTest, TabSeparatedReaderSurvivesMutations)
{
    FSCV_TSV_File writer;
    const std::vector<ComplexArray> columns = {ArrayOf({1, 2, 3, 4, 5}),
                                               ArrayOf({-1e-9, 0, 7.5, 1e6, -3}),
                                               ArrayOf({0.25, 0.5, 0.75, 1, 1.25})};
    ASSERT_TRUE(writer.Write(seedPath, ArrayOf({-0.4, 0, 0.4, 0.8, 1.2}), columns));
    const std::string seed = ReadFileBytes(seedPath);
    Mutator mutator(4017);
    for (int iteration = 0; iteration < kIterationsPerReader; ++iteration) {
        const std::string image = mutator.Mutate(seed, true);
        WriteFileBytes(path, image);
        FSCV_TSV_File file;
        if (!file.Read(path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            EXPECT_EQ(file.GetColumnCount(), 0);
            continue;
        }
        const std::vector<ComplexArray> all = file.GetAllColumns();
        // A table without rows must give no columns at all, even if its header counts some.
        ASSERT_EQ(all.size(), size_t(file.GetRowCount() > 0 ? file.GetColumnCount() : 0));
        for (const ComplexArray& column : all)
            EXPECT_EQ(column.GetCount(), uint32_t(file.GetRowCount()));
        ComplexArray sweep;
        // The times run from 0 to 0.056 s, so they may also lie past the last sweep the mutant
        // still has.
        file.GetRecordAtTime(rzHighTime(0, 0.008 * mutator.Below(8)), sweep);
        file.GetWaveform(sweep);
    }
}

TEST_F(DataFileFuzzTest, TarheelReaderSurvivesMutations)
{
    {
        FSCV_TarheelFile writer;
        ASSERT_TRUE(writer.Create(seedPath, 400, 8, 8));
        ASSERT_TRUE(writer.WriteWaveform(ArrayOf({0, 1, 2, 3, 4, 5, 6, 7})));
        writer.SetSampleScale(0.25f);
        ASSERT_TRUE(writer.WriteParameters());
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(writer.AppendSweep(ArrayOf({1.0 * k, 2, 3, 4, 5, 6, 7, 8})));
        ASSERT_TRUE(writer.Close());
    }
    const std::string seed = ReadFileBytes(seedPath);
    Mutator mutator(4104);
    int read = 0;
    for (int iteration = 0; iteration < kIterationsPerReader; ++iteration) {
        const std::string image = mutator.Mutate(seed, false);
        WriteFileBytes(path, image);
        FSCV_TarheelFile file;
        if (!file.Read(path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            continue;
        }
        ++read;
        // Each sample takes 2 bytes, so the unchanged seed uses 400 + 3 * 2 * 8 = 448 bytes. No
        // mutant may claim more than its own size.
        const uint64_t used =
            uint64_t(file.GetDataOffset())
            + uint64_t(file.GetSweepCount()) * 2 * uint64_t(file.GetSamplesPerSweep());
        ASSERT_LE(used, image.size());
        EXPECT_EQ(file.GetXValues().GetCount(), uint32_t(file.GetSamplesPerSweep()));
        for (const ComplexArray& column : file.GetAllColumns())
            EXPECT_EQ(column.GetCount(), uint32_t(file.GetSamplesPerSweep()));
    }
    EXPECT_GT(read, 10);
}

TEST_F(DataFileFuzzTest, CharSeparatedReaderSurvivesMutations)
{
    {
        CharSeparatedValueDataFile writer;
        ASSERT_TRUE(writer.Create(seedPath, 2, '\t', {"Voltage", "Current"}));
        for (int i = 0; i < 4; ++i)
            ASSERT_GE(writer.WriteRow(rzHighTime(1700000000 + i, 0.0),
                                      std::vector<double>{1.0 * i, -2.0 * i}),
                      0);
    }
    const std::string seed = ReadFileBytes(seedPath);
    Mutator mutator(4220);
    int opened = 0;
    for (int iteration = 0; iteration < kIterationsPerReader; ++iteration) {
        const std::string image = mutator.Mutate(seed, true);
        WriteFileBytes(path, image);
        CharSeparatedValueDataFile file;
        if (!file.Open(path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            continue;
        }
        ++opened;
        // Rows that the header promises but the file does not hold must not be counted, or a later
        // access would go past the end.
        ASSERT_LE(file.GetRowsOffset() + uint64_t(file.GetRowCount()) * file.GetRowLength(),
                  image.size());
        for (int c = 0; c < file.GetChannelCount(); ++c)
            file.GetChannelName(c);
        // Against the name "Current" the star stands for "Cu" and the question mark for "e"; in a
        // mutant the name may be damaged and nothing need be found.
        file.FindChannel("*rr?nt");
        file.GetMeanInterval();
        // Sized by the channel count of the opened file and not by the 2 of the seed, so that the
        // row fits a mutant whose count was changed.
        std::vector<double> values(size_t(file.GetChannelCount()), 1.0);
        // A file accepted on opening must also be fit to go on with: the new row has to be taken
        // and the file closed without an error.
        EXPECT_GE(file.WriteRow(rzHighTime(1700000100, 0.0), values, "fuzz"), 0);
        EXPECT_TRUE(file.Close());
    }
    EXPECT_GT(opened, 10);
}

} // namespace
