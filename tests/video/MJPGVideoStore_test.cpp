/*
 * Checks that recorded videos read back frame for frame and that missing, damaged or cut-short
 * data ends in a refusal or a shorter video. A video lives in a block store as two files:
 * "video_frames" with the JPEGs and "video_index" with a 1024-byte header and one 24-byte entry
 * per frame. Tests usually write with one MJPGVideoStore, close it, sometimes alter the stored
 * bytes, and read with a second one. Each frame's number is coded in its colour and its time is
 * computed from its number, so a wrong, lost or shifted frame shows up after decoding. The store
 * handle has to outlive the video objects opened on it, which the order of declarations takes care
 * of.
 */
#include "video/MJPGVideoStore.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>

using fscv::test::ReadFileBytes;
using fscv::test::TempDir;
using fscv::test::WriteFileBytes;

namespace {

struct StoreCloser
{
    void operator()(KVFS_Store* store) const { KVFS_Close(store); }
};
using StorePtr = std::unique_ptr<KVFS_Store, StoreCloser>;

// A fixed base in the past, so stamps counted from it are not taken for entries in the future.
// Tests that need such entries start from the real time instead.
const rzHighTime kStart(1400000000, 0.0);

// Expected times go through the same arithmetic as the recorded ones, which is why tests may
// compare them with exact equality.
rzHighTime At(double seconds)
{
    return rzHighTime::AddSeconds(kStart, seconds);
}
// A million seconds is more than eleven days ahead, so the stamp is still in the future however
// slowly the test runs.
rzHighTime InTheFuture()
{
    return rzHighTime::AddSeconds(rzHighTime::Now(), 1e6);
}

// Solid pictures: the decoded colour tells frames apart despite JPEG loss.
wxImage Solid(unsigned char red, unsigned char green, unsigned char blue, int width = 16,
              int height = 16)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    return image;
}

// Frame numbers 0 to 29 coded in the red channel, in steps JPEG keeps apart.
wxImage Numbered(int i)
{
    // The factor 8 keeps the largest value at 29 * 8 = 232, inside a byte. Numbers wrap at 30, so
    // frame 31 looks like frame 1.
    return Solid((unsigned char)((i % 30) * 8), 100, 50);
}

// Adding half a step before dividing rounds to the nearest number: frame 3 is written as red 24,
// and any decoded value from 20 to 27 still gives 3. The pixel is the middle of the 16x16
// pictures, so smaller ones cannot be passed.
int NumberOf(const wxImage& image)
{
    return (image.GetRed(8, 8) + 4) / 8;
}

class MJPGVideoStoreTest : public ::testing::Test
{
protected:
    // The local static sets up wxWidgets once, and it stays up until the process ends.
    static void SetUpTestSuite() { static wxInitializer toolkit; }
    void SetUp() override
    {
        m_path = m_dir.File("video.vfs");
        m_store.reset(KVFS_Create(m_path.c_str()));
        ASSERT_TRUE(m_store);
    }
    // Writes a whole video and closes it. The time source is a plain function pointer, so a lambda
    // passed here cannot capture. With 0 frames the loop is skipped and only what opening and
    // closing write remains.
    void Record(int frames, rzHighTime (*timeOf)(int))
    {
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForWriting(m_store.get(), "video"));
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(video.AppendFrame(Numbered(i), timeOf(i))) << i;
        ASSERT_TRUE(video.Close());
    }
    // Returns -1 for a file that is not in the store, so a missing file differs from an empty one.
    int64_t SizeOf(const char* name)
    {
        KVFS_File* file = KVFS_OpenFile(m_store.get(), name);
        int64_t size = file ? KVFS_FileSize(file) : -1;
        KVFS_FreeFile(file);
        return size;
    }
    // Changes bytes of a stored file behind the video's back. Writing at the file's size makes it
    // longer, which is how an entry cut short is made.
    void Overwrite(const char* name, int64_t position, const void* bytes, int64_t n)
    {
        KVFS_File* file = KVFS_OpenFile(m_store.get(), name);
        ASSERT_TRUE(file);
        ASSERT_EQ(KVFS_Seek(file, position), KVFS_OK);
        ASSERT_EQ(KVFS_Write(file, bytes, n), n);
        ASSERT_EQ(KVFS_FlushFile(file), KVFS_OK);
        KVFS_FreeFile(file);
    }

    TempDir m_dir;
    std::string m_path;
    StorePtr m_store;
};

rzHighTime TenthSeconds(int i)
{
    return At(0.1 * i);
}

} // namespace

TEST_F(MJPGVideoStoreTest, AFreshVideoHasAHeaderOnlyIndexAndCannotBeRead)
{
    Record(0, TenthSeconds);
    ASSERT_EQ(SizeOf("video_index"), 1024);
    KVFS_File* index = KVFS_OpenFile(m_store.get(), "video_index");
    char header[1024];
    ASSERT_EQ(KVFS_Read(index, header, 1024), 1024);
    KVFS_FreeFile(index);
    // The length is given because the signature holds zero bytes, at which a string comparison
    // would stop.
    EXPECT_EQ(std::memcmp(header, "KVID\0\0\1\0", 8), 0);
    EXPECT_EQ(std::string(header + 8, 1016), std::string(1016, ' '));
    MJPGVideoStore video;
    // A video without frames is refused for reading, although its header is sound.
    EXPECT_FALSE(video.OpenForReading(m_store.get(), "video"));
    EXPECT_EQ(video.GetFrameCount(), 0);
}

TEST_F(MJPGVideoStoreTest, FramesReadBackInOrderWithTheirTimes)
{
    Record(3, TenthSeconds);
    // The header and three entries: 1024 + 3 * 24 = 1096.
    EXPECT_EQ(SizeOf("video_index"), 1096);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(m_store.get(), "video"));
    EXPECT_EQ(video.GetFrameCount(), 3);
    // The two means differ in the divisor. Three frames span 0.2 s: the period divides by the 3
    // frames, the interval by the 2 gaps between them, which gives 0.1.
    EXPECT_NEAR(video.GetMeanFramePeriod(), 0.2 / 3, 1e-9);
    EXPECT_NEAR(video.GetMeanFrameInterval(), 0.1, 1e-9);
    EXPECT_EQ(video.GetCurrentTime(), kStart);
    // An index past the end gives the last entry's time, here that of frame 2.
    EXPECT_EQ(video.ReadIndexEntry(3 + 5), At(0.2));

    wxImage image;
    rzHighTime time;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(video.NextFrame(image, &time)) << i;
        EXPECT_EQ(NumberOf(image), i);
        EXPECT_EQ(time, At(0.1 * i)); // the time belongs to the frame shown
        EXPECT_EQ(video.GetCurrentIndex(), i);
    }
    EXPECT_FALSE(video.NextFrame(image));
    EXPECT_EQ(video.GetWidth(), 16);
    // Showing a frame also moves the reading position, even after the end was reached: the next
    // frame after 0 is 1.
    ASSERT_TRUE(video.ShowFrame(0, image));
    ASSERT_TRUE(video.NextFrame(image));
    EXPECT_EQ(NumberOf(image), 1);
    EXPECT_FALSE(video.ShowFrame(3, image));
    EXPECT_FALSE(video.ShowFrame(-1, image));
}

TEST_F(MJPGVideoStoreTest, SeekTimeShowsTheFrameOnScreenAtThatTime)
{
    Record(30, TenthSeconds);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(m_store.get(), "video"));
    struct Case
    {
        double seconds;
        int frame;
        bool inside;
    };
    // A time between two stamps belongs to the earlier frame: 0.25 lies between 0.2 and 0.3, so
    // frame 2 is shown. Times before the first stamp or after the last (2.9) land on the nearest
    // end and return false. All cases run on one reader, so they also cover seeking forward,
    // backward and to the frame already shown. The last stamp is spelled 0.1 * 29 to get the very
    // double that was recorded.
    const Case cases[] = {
        {0.0, 0, true},       {0.25, 2, true},   {0.25, 2, true},  {1.05, 10, true},
        {0.1 * 29, 29, true}, {2.95, 29, false}, {2.85, 28, true}, {-1.0, 0, false},
        {3.9, 29, false},     {1.55, 15, true},  {0.05, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        wxImage image;
        EXPECT_EQ(video.SeekTime(At(c.seconds), image), c.inside);
        EXPECT_EQ(video.GetCurrentIndex(), c.frame);
        // The image is new for each case, so the number is compared only when the seek filled it.
        if (image.IsOk()) {
            EXPECT_EQ(NumberOf(image), c.frame);
        }
    }
}

TEST_F(MJPGVideoStoreTest, TheScanTrimsAnInvalidTailAndKeepsEveryValidFrame)
{
    struct Case
    {
        int entries;
        int firstInvalid;
        rzHighTime (*invalid)();
        int expectedCount;
    };
    // Three kinds of invalid time are covered: in the future, a fraction of a second not below 1,
    // and negative seconds. The invalid entries run from firstInvalid to the end, so the expected
    // count equals firstInvalid, down to a single valid frame.
    const Case cases[] = {
        {100, 90, InTheFuture, 90},
        {5, 4, InTheFuture, 4},
        {3, 2, InTheFuture, 2},
        {2, 1, InTheFuture, 1},
        {6, 5, [] { return rzHighTime(1400000000, 1.5); }, 5},
        {6, 3, [] { return rzHighTime(-3, 0.0); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.entries << " entries, invalid from " << c.firstInvalid);
        // Each case needs a new store, since opening an existing video for writing would continue
        // it.
        m_store.reset(KVFS_Create(m_path.c_str()));
        MJPGVideoStore writer;
        ASSERT_TRUE(writer.OpenForWriting(m_store.get(), "video"));
        for (int i = 0; i < c.entries; ++i)
            ASSERT_TRUE(writer.AppendFrame(Numbered(i),
                                           i < c.firstInvalid ? TenthSeconds(i) : c.invalid()));
        writer.Close();
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForReading(m_store.get(), "video"));
        EXPECT_EQ(video.GetFrameCount(), c.expectedCount);
        EXPECT_EQ(video.GetLastFrameTime(), TenthSeconds(c.expectedCount - 1));
    }
}

TEST_F(MJPGVideoStoreTest, AnIndexWithoutAValidStartStillSeeksByItsEntries)
{
    // A camera clock far ahead: every entry is "in the future".
    static rzHighTime base;
    // The base is static so that the lambda below can use it without capturing. Assigning it here
    // rather than in the declaration renews it when the test is repeated in one process.
    base = rzHighTime::AddSeconds(rzHighTime::Now(), 1e6);
    Record(8, [](int i) { return rzHighTime::AddSeconds(base, 0.5 * i); });
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(m_store.get(), "video"));
    // With not even the first entry valid there is no valid part to trim to, so all 8 frames stay,
    // while the mean period and the duration are reported as zero.
    EXPECT_EQ(video.GetFrameCount(), 8);
    EXPECT_EQ(video.GetMeanFramePeriod(), 0.0);
    EXPECT_EQ(video.GetDuration(), rzHighTime());
    wxImage image;
    // Frames are 0.5 s apart, so 1.7 s falls between frame 3 at 1.5 and frame 4 at 2.0.
    EXPECT_TRUE(video.SeekTime(rzHighTime::AddSeconds(base, 1.7), image));
    EXPECT_EQ(video.GetCurrentIndex(), 3);
}

TEST_F(MJPGVideoStoreTest, ReopeningForWritingContinuesTheVideoPastAPartialEntry)
{
    Record(2, TenthSeconds);
    const char partial[5] = {1, 2, 3, 4, 5}; // an entry cut short
    // Two entries end at 1024 + 48 = 1072, and the five bytes bring the file to 1077. The next
    // entry has to start at 1072 again; after the leftover bytes it would be read shifted by five.
    Overwrite("video_index", SizeOf("video_index"), partial, sizeof partial);
    {
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForWriting(m_store.get(), "video"));
        ASSERT_TRUE(video.AppendFrame(Numbered(2), TenthSeconds(2)));
        ASSERT_TRUE(video.Close());
    }
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(m_store.get(), "video"));
    ASSERT_EQ(video.GetFrameCount(), 3);
    wxImage image;
    ASSERT_TRUE(video.ShowFrame(2, image));
    EXPECT_EQ(NumberOf(image), 2);
    EXPECT_EQ(video.GetCurrentTime(), TenthSeconds(2));
}

TEST_F(MJPGVideoStoreTest, ARecordingThatIsNeverClosedKeepsTheFramesOfTheLastFlush)
{
    MJPGVideoStore recorder;
    // Flushes after the first frame depend on this clock, so holding it still leaves frames 1 and
    // 2 unflushed.
    recorder.SetClock([] { return kStart; }); // no second passes
    ASSERT_TRUE(recorder.OpenForWriting(m_store.get(), "video"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(recorder.AppendFrame(Numbered(i), TenthSeconds(i)));
    // Another store object sees what reached the disk: the first frame.
    StorePtr playback(KVFS_OpenReadOnly(m_path.c_str()));
    ASSERT_TRUE(playback);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(playback.get(), "video"));
    EXPECT_EQ(video.GetFrameCount(), 1);
    wxImage image;
    EXPECT_TRUE(video.NextFrame(image));
    EXPECT_EQ(NumberOf(image), 0);
}

// The directory is brought up to date about once a second, so a recording that is
// killed (never closed) keeps all but about its last second, every frame whole.
TEST_F(MJPGVideoStoreTest, ARecordingNeverClosedLosesAtMostItsLastSecond)
{
    MJPGVideoStore recorder;
    rzHighTime now = kStart;
    // The clock reads the variable by reference. The loop sets it before each append, so the stamp
    // and the flush timing move together.
    recorder.SetClock([&now] { return now; });
    ASSERT_TRUE(recorder.OpenForWriting(m_store.get(), "video"));
    const int frames = 50; // five seconds
    for (int i = 0; i < frames; ++i) {
        now = TenthSeconds(i);
        ASSERT_TRUE(recorder.AppendFrame(Numbered(i), now));
    }
    StorePtr playback(KVFS_OpenReadOnly(m_path.c_str()));
    ASSERT_TRUE(playback);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(playback.get(), "video"));
    // At ten frames a second, one second is 10 frames; one more is allowed for the flush not
    // falling exactly on the second. At least 39 of the 50 have to be there.
    EXPECT_GE(video.GetFrameCount(), frames - 10 - 1);
    wxImage image;
    for (int64_t i = 0; i < video.GetFrameCount(); ++i) {
        ASSERT_TRUE(video.ShowFrame(i, image)) << i;
        // The colour repeats after 30 frames, so frame 42 is expected to read as 12.
        EXPECT_EQ(NumberOf(image), i % 30);
    }
}

// A disk that fills during a recording: the append that cannot be stored fails, so do
// all after it, and after Close the video holds every frame stored before, each whole
// (not only those of an earlier flush).
TEST_F(MJPGVideoStoreTest, AFullDiskEndsTheAppendsAndKeepsEveryFrameStoredBefore)
{
    // Declared before the stores on it, so it is destroyed after they are closed.
    fscv::test::SmallDisk disk(3 * 1024 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "a small disk needs the right to mount";
    const std::string path = disk.File("video.vfs");
    // The fixed seed gives the same noise, and so the same pictures, in each run.
    std::mt19937 random(5);
    int appended = 0;
    {
        StorePtr store(KVFS_Create(path.c_str()));
        ASSERT_TRUE(store);
        MJPGVideoStore recorder;
        // The clock follows the number of frames appended, as if a camera ran at 29.97 frames a
        // second, so flushes happen however fast the loop runs.
        recorder.SetClock([&appended] { return At(appended / 29.97); });
        ASSERT_TRUE(recorder.OpenForWriting(store.get(), "video"));
        // Noisy pictures, so the JPEGs are some kilobytes each.
        wxImage noise(96, 72);
        noise.SetOption(wxIMAGE_OPTION_QUALITY, 90);
        // The limit only ends the loop if the disk never fills; the assertion after it then fails.
        while (appended < 5000) {
            unsigned char* pixels = noise.GetData();
            for (int k = 0; k < 96 * 72 * 3; ++k)
                pixels[k] = (unsigned char)random();
            if (!recorder.AppendFrame(noise, At(appended / 29.97)))
                break;
            ++appended;
        }
        ASSERT_LT(appended, 5000) << "the disk never filled";
        EXPECT_FALSE(recorder.GetErrorText().empty());
        // The failure has to last: a frame accepted after a lost one would leave a gap in the
        // video.
        EXPECT_FALSE(recorder.AppendFrame(noise, At(appended / 29.97))) << "appends go on";
        EXPECT_FALSE(recorder.Close());
    }
    StorePtr reopened(KVFS_OpenReadOnly(path.c_str()));
    ASSERT_TRUE(reopened);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(reopened.get(), "video"));
    // More than 60 frames are over two seconds, so flushes after the first one took place before
    // the disk was full.
    EXPECT_GT(appended, 60);
    // The bytes of the current block since the last flush find no room.
    const int framesPerFlush = 30;
    EXPECT_GE(video.GetFrameCount(), appended - framesPerFlush - 1)
        << appended << " frames were appended";
    EXPECT_LE(video.GetFrameCount(), appended);
    wxImage image;
    for (int64_t i = 0; i < video.GetFrameCount(); ++i)
        ASSERT_TRUE(video.ShowFrame(i, image)) << "frame " << i << " is not whole";
}

TEST_F(MJPGVideoStoreTest, ForeignIndexFilesAreNeitherReadNorAppendedTo)
{
    for (const char* name : {"video_frames", "video_index"}) {
        KVFS_File* file = KVFS_CreateFile(m_store.get(), name);
        // 1100 bytes are enough for a header and three entries, so the refusal has to come from
        // the content and not from a short file.
        const std::string junk(1100, 'j');
        ASSERT_EQ(KVFS_Write(file, junk.data(), int64_t(junk.size())), int64_t(junk.size()));
        KVFS_FlushFile(file);
        KVFS_FreeFile(file);
    }
    MJPGVideoStore video;
    EXPECT_FALSE(video.OpenForReading(m_store.get(), "video"));
    EXPECT_FALSE(video.OpenForWriting(m_store.get(), "video"));
    EXPECT_FALSE(video.AppendFrame(Numbered(1), kStart));
    // An unchanged size shows that neither the refused open nor the append after it added to the
    // foreign file.
    EXPECT_EQ(SizeOf("video_index"), 1100);
    EXPECT_FALSE(video.OpenForReading(nullptr, "video"));
    EXPECT_FALSE(video.OpenForReading(m_store.get(), ""));
    EXPECT_FALSE(video.OpenForWriting(nullptr, "video"));
}

TEST_F(MJPGVideoStoreTest, DamagedFramesFailToShowAndLeaveThePicture)
{
    Record(2, TenthSeconds);
    const int64_t hugeOffset = int64_t(1) << 40;
    // An entry holds seconds, fraction and frame offset, 8 bytes each. Skipping the header, entry
    // 0 and the two time fields of entry 1 leads to 1064, the offset of frame 1, which now points
    // far beyond the frames file.
    Overwrite("video_index", 1024 + 24 + 16, &hugeOffset, 8);
    const char garbage[16] = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    // Frame 0 starts at position 0, so this destroys the start of its JPEG while its index entry
    // stays sound.
    Overwrite("video_frames", 0, garbage, sizeof garbage);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(m_store.get(), "video"));
    // A picture of known colour, to prove that a failed ShowFrame leaves the caller's image alone.
    wxImage image = Solid(1, 2, 3);
    EXPECT_FALSE(video.ShowFrame(0, image));
    EXPECT_FALSE(video.ShowFrame(1, image));
    EXPECT_EQ(image.GetRed(0, 0), 1);
    EXPECT_EQ(image.GetBlue(0, 0), 3);
}

// Garbage in the index (any seconds, fractions incl. NaN, any offsets): the
// reader's scan, time search and stepping end with a result.
TEST_F(MJPGVideoStoreTest, GarbageIndexEntriesNeverCrashPlayback)
{
    std::mt19937_64 random(77);
    const int64_t seconds[] = {0, -1, 1400000000, INT64_MAX, INT64_MIN, 1LL << 40};
    const double fractions[] = {0.0, 0.5, 1.0, -0.25, 7.0, std::nan(""), INFINITY, 1e300};
    for (int iteration = 0; iteration < 100; ++iteration) {
        // Small blocks: the index and the frames then also cross block
        // boundaries, and each of the many stores is a few kilobytes.
        m_store.reset(KVFS_CreateWithBlockSize(m_path.c_str(), 1024));
        Record(20, TenthSeconds);
        for (int k = 0; k < 4; ++k) {
            const int64_t entry = int64_t(random() % 20);
            uint8_t bytes[24];
            int64_t s = seconds[random() % 6];
            double f = fractions[random() % 8];
            int64_t offset = (random() % 2) ? int64_t(random() % 4000) : int64_t(random());
            std::memcpy(bytes, &s, 8);
            std::memcpy(bytes + 8, &f, 8);
            std::memcpy(bytes + 16, &offset, 8);
            // One 8-byte field of one entry is replaced by any of the three values, so the bits of
            // a fraction may land in the seconds or the offset. The write ends at 1024 + 24 * 19 +
            // 24 = 1504 at most, the size of the index, so the file never grows.
            Overwrite("video_index", 1024 + 24 * entry + int64_t(random() % 3) * 8,
                      bytes + 8 * (random() % 3), 8);
        }
        MJPGVideoStore video;
        if (!video.OpenForReading(m_store.get(), "video"))
            continue;
        ASSERT_LE(video.GetFrameCount(), 20);
        wxImage image;
        // The times run from -1.0 to 2.9 s around a video of 0 to 1.9 s. The cast to a signed type
        // comes before subtracting 10, since an unsigned result would wrap to a huge time.
        for (int probe = 0; probe < 5; ++probe)
            video.SeekTime(
                rzHighTime::AddSeconds(kStart, double(int64_t(random() % 40) - 10) * 0.1), image);
        int steps = 0;
        // The cap of 100 turns endless stepping into a failed assertion instead of a hanging test.
        while (video.NextFrame(image) && steps < 100)
            ++steps;
        ASSERT_LE(steps, 20);
    }
}

// A damaged frame header that claims a huge picture would make the decoder
// allocate and fill over a gigabyte, then report success: such frames are
// refused.
TEST_F(MJPGVideoStoreTest, FramesClaimingAHugePictureAreRefusedBeforeDecoding)
{
    Record(2, TenthSeconds);
    KVFS_File* file = KVFS_OpenFile(m_store.get(), "video_frames");
    ASSERT_TRUE(file);
    std::string frames(size_t(KVFS_FileSize(file)), '\0');
    ASSERT_EQ(KVFS_Read(file, &frames[0], int64_t(frames.size())), int64_t(frames.size()));
    KVFS_FreeFile(file);
    // Finds the first baseline frame header (SOF0), which is that of frame 0.
    const size_t sof = frames.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    const uint8_t huge[4] = {0x4E, 0x20, 0x4E, 0x20}; // height, width 20000 (big-endian)
    // The marker takes two bytes, the segment length two and the sample precision one, so height
    // and width start 5 bytes in.
    Overwrite("video_frames", int64_t(sof) + 5, huge, 4);

    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(m_store.get(), "video"));
    wxImage image = Solid(1, 2, 3);
    EXPECT_FALSE(video.ShowFrame(0, image));
    EXPECT_EQ(image.GetWidth(), 16);
    // Only the damaged frame is lost; the one after it still decodes.
    EXPECT_TRUE(video.ShowFrame(1, image));
    EXPECT_EQ(NumberOf(image), 1);
}

// Fixed-seed mutations of a whole small video store (frames, index and block
// structure): opening, showing, seeking and stepping end with a result, and
// nothing is decoded into a picture larger than a frame may be.
TEST_F(MJPGVideoStoreTest, MutatedVideoStoresNeverCrashPlayback)
{
    const std::string soundPath = m_dir.File("sound.kvfs");
    {
        StorePtr small(KVFS_CreateWithBlockSize(soundPath.c_str(), 1024));
        ASSERT_TRUE(small);
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForWriting(small.get(), "video"));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(video.AppendFrame(Numbered(i), TenthSeconds(i)));
        ASSERT_TRUE(video.Close());
    }
    const std::string sound = ReadFileBytes(soundPath);
    const std::string path = m_dir.File("fuzz.kvfs");
    const char* jpegBits[] = {"\xFF\xC0", "\xFF\xD8",         "\xFF\xDA",
                              "\xFF\xD9", "\xFF\xFF\xFF\xFF", "\x7F\xFF\x7F\xFF"};
    std::mt19937_64 random(424242);
    // A fixed number of cases, not a time budget: a loaded machine must see the same cases.
    int opened = 0;
    for (int iterations = 0; iterations < 1000; ++iterations) {
        std::string bytes = sound;
        for (int m = 1 + int(random() % 4); m > 0; --m) {
            // The first 1024 bytes are left as they are. Damage starts with the block after them,
            // which holds the directory.
            const size_t at = 1024 + size_t(random() % (bytes.size() - 1024));
            if (random() % 2) {
                bytes[at] = char(random());
            } else {
                const std::string bits = jpegBits[random() % 6];
                // Both lengths are cut to what remains of the file, so a mutation near the end
                // replaces bytes without changing the file's size.
                bytes.replace(at, std::min(bits.size(), bytes.size() - at),
                              bits.substr(0, bytes.size() - at));
            }
        }
        WriteFileBytes(path, bytes);
        StorePtr store(KVFS_Open(path.c_str()));
        if (!store)
            continue;
        MJPGVideoStore video;
        if (!video.OpenForReading(store.get(), "video"))
            continue;
        ++opened;
        ASSERT_LE(video.GetFrameCount(), 6);
        wxImage image;
        for (int64_t i = 0; i < video.GetFrameCount(); ++i)
            video.ShowFrame(i, image);
        // Frames end at 0.5 s, so seeks to 0.6 and 0.7 s also try times past the end.
        video.SeekTime(TenthSeconds(int(random() % 8)), image);
        int steps = 0;
        while (video.NextFrame(image) && steps < 10)
            ++steps;
        ASSERT_LE(steps, 6);
        ASSERT_LE(image.IsOk() ? int64_t(image.GetWidth()) * image.GetHeight() : 0,
                  MJPGVideoStore::kMaxFramePixels);
    }
    // Guards against an empty test: if nearly all mutated stores were refused on opening, playback
    // would hardly be tried.
    EXPECT_GT(opened, 50);
}

// A disk that fills up (here: a file size limit) makes the append fail rather
// than report success, and the frames stored before stay readable.
TEST_F(MJPGVideoStoreTest, AFullDiskFailsTheAppendAndKeepsWhatWasStored)
{
    const std::string path = m_dir.File("small.kvfs");
    StorePtr store(KVFS_CreateWithBlockSize(path.c_str(), 1024));
    ASSERT_TRUE(store);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForWriting(store.get(), "video"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(video.AppendFrame(Numbered(i), TenthSeconds(i)));
    ASSERT_TRUE(video.Close());
    // The first three frames are closed into the store before the limit is set, so they must
    // survive whatever fails later.
    ASSERT_TRUE(video.OpenForWriting(store.get(), "video"));

    bool refused = false;
    {
        fscv::test::FileSizeLimit full(rlim_t(ReadFileBytes(path).size())); // the file may not grow
        ASSERT_TRUE(full.IsSet());
        // A few appends may still fit into blocks the file already has, so the loop goes on until
        // one is refused.
        for (int i = 3; i < 40 && !refused; ++i)
            refused = !video.AppendFrame(Numbered(i), TenthSeconds(i));
        // Closed while the limit still holds, so its last writes meet the full disk too. Its
        // result is not checked, as only the stored frames matter here.
        video.Close();
    }
    EXPECT_TRUE(refused);

    store.reset();
    StorePtr reopened(KVFS_Open(path.c_str()));
    ASSERT_TRUE(reopened) << "the store must still open";
    MJPGVideoStore reader;
    ASSERT_TRUE(reader.OpenForReading(reopened.get(), "video"));
    // More than three is fine, since appends that succeeded before the refusal may be kept as
    // well.
    ASSERT_GE(reader.GetFrameCount(), 3);
    wxImage image;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(reader.ShowFrame(i, image)) << i;
        EXPECT_EQ(NumberOf(image), i);
    }
}

namespace {

// Copies the bytes because the offsets used here, such as 29 into a block, need not be aligned for
// a 64-bit read.
int64_t GetI64At(const std::string& bytes, int64_t offset)
{
    int64_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}

void PutI64At(std::string& bytes, int64_t offset, int64_t value)
{
    std::memcpy(bytes.data() + offset, &value, 8);
}

// Directory entries of a store whose first files are "video_frames" and "video_index".
constexpr int64_t kFramesEntry = 1024 + KVFS_BLOCK_HEADER_SIZE;
constexpr int64_t kIndexEntry = kFramesEntry + KVFS_DIRECTORY_ENTRY_SIZE;

} // namespace

// A damaged index or frames file is refused for writing with the reason; no
// second file of the same name hides it, and the store file stays as it was.
TEST_F(MJPGVideoStoreTest, ADamagedVideoIsRefusedForWritingNeverShadowed)
{
    struct DamageCase
    {
        const char* name;
        void (*damage)(std::string& bytes);
        const char* errorText;
    };
    const DamageCase cases[] = {
        {"index data block of a wrong type",
         [](std::string& b) {
             // The directory entry starts with the position of the file's index block. In that
             // block, pairs of 16 bytes start at 29 + 8: a position in the file, then the place of
             // its data block. This follows the first pair to its data block and changes the type
             // in the first byte.
             const int64_t index = GetI64At(b, kIndexEntry);
             b[size_t(GetI64At(b, index + 29 + 8 + 8))] = 9;
         },
         "cannot be opened"},
        {"index size beyond the store",
         [](std::string& b) { PutI64At(b, kIndexEntry + 8, int64_t(1) << 40); },
         "cannot be opened"},
        {"frames index: last position one too large",
         [](std::string& b) {
             // The count of pairs in use is at 25 in the index block. With three in use, the last
             // position is at 29 + 8 + 32 = 69, and adding 1 makes it disagree with the data.
             const int64_t index = GetI64At(b, kFramesEntry);
             int32_t used = 0;
             std::memcpy(&used, b.data() + index + 25, 4);
             const int64_t last = index + 29 + 8 + 16 * (used - 1);
             PutI64At(b, last, GetI64At(b, last) + 1);
         },
         "is damaged"},
    };
    const std::string path = m_dir.File("small.kvfs");
    {
        StorePtr store(KVFS_CreateWithBlockSize(path.c_str(), 1024));
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForWriting(store.get(), "video"));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(video.AppendFrame(Numbered(i), TenthSeconds(i)));
        ASSERT_TRUE(video.Close());
    }
    const std::string sound = ReadFileBytes(path);
    // Each block gives 8 of its 1024 bytes to its header, so two hold 2032 bytes and anything
    // longer needs a third. The last pair changed above is then not the first one.
    ASSERT_GT(GetI64At(sound, kFramesEntry + 8), 2 * (1024 - 8)) << "the frames span three blocks";
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound;
        c.damage(bytes);
        WriteFileBytes(path, bytes);
        {
            StorePtr store(KVFS_Open(path.c_str()));
            // The store itself still opens; the damage is only met when the video's files are
            // opened.
            ASSERT_TRUE(store);
            MJPGVideoStore video;
            EXPECT_FALSE(video.OpenForWriting(store.get(), "video"));
            EXPECT_NE(video.GetErrorText().Find(c.errorText), wxNOT_FOUND) << video.GetErrorText();
            EXPECT_FALSE(video.AppendFrame(Numbered(7), TenthSeconds(7)));
        }
        // Compared after the store is closed, so that anything written on closing counts too.
        EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the damaged store was written";
    }
    // The sound store still continues.
    WriteFileBytes(path, sound);
    StorePtr store(KVFS_Open(path.c_str()));
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForWriting(store.get(), "video"));
    // The count is known as soon as the video is opened for writing, and appends go on from there.
    EXPECT_EQ(video.GetFrameCount(), 6);
    ASSERT_TRUE(video.AppendFrame(Numbered(6), TenthSeconds(6)));
    ASSERT_TRUE(video.Close());
    ASSERT_TRUE(video.OpenForReading(store.get(), "video"));
    EXPECT_EQ(video.GetFrameCount(), 7);
}

// A video recorded now is byte for byte the one the writer that stored whole
// blocks recorded (tests/corpus/video_store/sound.kvfs): either version reads
// the other's videos.
TEST_F(MJPGVideoStoreTest, AVideoRecordedNowHoldsTheSameBytesAsOneRecordedBefore)
{
    const std::string path = m_dir.File("small.kvfs");
    {
        StorePtr store(KVFS_CreateWithBlockSize(path.c_str(), 1024));
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForWriting(store.get(), "video"));
        // Whole seconds keep the fraction at exactly 0.0. Block size, frame count, pictures and
        // times all enter the bytes, so changing any of them here breaks the match with the stored
        // file.
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(video.AppendFrame(Numbered(i), rzHighTime(1400000000 + i, 0.0)));
        ASSERT_TRUE(video.Close());
    }
    const std::string before =
        ReadFileBytes(std::string(FSCV_TEST_SOURCE_DIR) + "/corpus/video_store/sound.kvfs");
    EXPECT_TRUE(ReadFileBytes(path) == before);
}
