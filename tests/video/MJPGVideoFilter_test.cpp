#include "video/FlipSwapVideoFilter.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoFilter.h"
#include "video/MJPGVideoStore.h"
#include "video/VideoFilter.h"

#include "storage/files/PosixFile.h"
#include "tests/support/FakeVideoCaptureSource.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

using fscv::test::FakeVideoCaptureSource;
using fscv::test::TempDir;

namespace {

struct StoreCloser
{
    void operator()(KVFS_Store* store) const { KVFS_Close(store); }
};
using StorePtr = std::unique_ptr<KVFS_Store, StoreCloser>;

// A clock the test moves by hand, shared by the pacer and the due times.
struct FakeClock
{
    std::atomic<double> seconds{1400000000.0};
    FrameRatePacer::Clock AsClock()
    {
        return [this] { return rzHighTime::FromSeconds(seconds.load()); };
    }
    void Advance(double x) { seconds.store(seconds.load() + x); }
};

// The recorder with a look at its lock, to see what is held during a sync.
class WatchedFilter : public MJPGVideoFilter
{
public:
    using MJPGVideoFilter::MJPGVideoFilter;
    // From a thread that does not hold the lock.
    bool IsLockFree()
    {
        std::unique_lock<std::mutex> lock(m_filterMutex, std::try_to_lock);
        return lock.owns_lock();
    }
};

class MJPGVideoFilterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { static wxInitializer toolkit; }

    void SetUp() override
    {
        store.reset(KVFS_Create(dir.File("video.vfs").c_str()));
        ASSERT_TRUE(store);
        filter.SetClock(clock.AsClock());
        filter.SetKVFSStore(store.get());
    }

    // Top-down RGB frames as the recorder sees them after the first flip.
    void Deliver(int frames, int width = 8, int height = 6, double period = 1.0 / 30.0)
    {
        for (int n = 0; n < frames; ++n) {
            std::vector<uint8_t> frame =
                FakeVideoCaptureSource::MakeSample(n, width, height, false);
            flip.Filter(frame.data(), frame.size(), uint16_t(width), uint16_t(height), nullptr);
            filter.Filter(frame.data(), frame.size(), uint16_t(width), uint16_t(height), nullptr);
            clock.Advance(period);
        }
    }

    // Frames of the test-support camera through flip and recorder, stamped by the
    // clock as if the camera ran at `rate` frames a second, whatever its own pace
    // here; returns the frames handed on, once `frames` were or the recording ended.
    int64_t RecordFromCamera(int64_t frames, double rate, int width = 16, int height = 8)
    {
        FakeVideoCaptureSource::Config config;
        config.width = width;
        config.height = height;
        config.maxFrames = frames;
        FakeVideoCaptureSource camera(config);
        VideoCaptureError error;
        const double start = clock.seconds.load();
        std::atomic<int64_t> handed{0};
        const bool started = camera.Open(0, &error)
                          && camera.Start(
                              [&](const uint8_t* data, size_t length) {
                                  clock.seconds.store(start + double(handed.load()) / rate);
                                  std::vector<uint8_t> frame(data, data + length);
                                  flip.Filter(frame.data(), frame.size(), uint16_t(width),
                                              uint16_t(height), nullptr);
                                  filter.Filter(frame.data(), frame.size(), uint16_t(width),
                                                uint16_t(height), nullptr);
                                  handed.fetch_add(1);
                              },
                              &error);
        if (started)
            fscv::test::WaitUntil([&] { return handed.load() >= frames || !filter.IsRecording(); },
                                  std::chrono::seconds(60));
        camera.Stop();
        return handed.load();
    }

    int64_t FramesInStore(const wxString& name = wxT("video"))
    {
        MJPGVideoStore reader;
        if (!reader.OpenForReading(store.get(), name))
            return 0;
        return reader.GetFrameCount();
    }

    TempDir dir;
    StorePtr store;
    FakeClock clock;
    FlipSwapVideoFilter flip;
    WatchedFilter filter{wxT("video")};
};

TEST_F(MJPGVideoFilterTest, RecordsNothingUntilStarted)
{
    Deliver(5);
    EXPECT_EQ(filter.GetFramesRecorded(), 0);
    EXPECT_FALSE(filter.IsRecording());
}

TEST_F(MJPGVideoFilterTest, StartWithoutStoreFails)
{
    MJPGVideoFilter unbound;
    EXPECT_FALSE(unbound.StartRecording());
    EXPECT_FALSE(unbound.IsRecording());
}

struct RateCase
{
    const char* name;
    bool setRate;
    float rate;
    int expectedOf30;
};

class MJPGVideoFilterRate : public MJPGVideoFilterTest,
                            public ::testing::WithParamInterface<RateCase>
{};

// Frames arrive every 1/30 s; the desired rate decides how many are kept.
TEST_P(MJPGVideoFilterRate, KeepsFramesAtTheDesiredRate)
{
    const RateCase& c = GetParam();
    if (c.setRate)
        filter.SetDesiredFrameRate(c.rate);
    ASSERT_TRUE(filter.StartRecording());
    Deliver(30);
    filter.StopRecording();
    EXPECT_NEAR(double(filter.GetFramesRecorded()), double(c.expectedOf30), 1.0);
    EXPECT_EQ(FramesInStore(), filter.GetFramesRecorded());
}

INSTANTIATE_TEST_SUITE_P(Rates, MJPGVideoFilterRate,
                         ::testing::Values(RateCase{"NeverSet", false, 0.0f, 30},
                                           RateCase{"Ten", true, 10.0f, 10},
                                           RateCase{"Fifteen", true, 15.0f, 15},
                                           RateCase{"Zero", true, 0.0f, 30},
                                           RateCase{"Negative", true, -3.0f, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MJPGVideoFilterTest, QualityAboveHundredIsIgnored)
{
    EXPECT_EQ(filter.GetQuality(), 100u);
    filter.SetQuality(101);
    EXPECT_EQ(filter.GetQuality(), 100u);
    filter.SetQuality(0);
    EXPECT_EQ(filter.GetQuality(), 0u);
    filter.SetQuality(80);
    EXPECT_EQ(filter.GetQuality(), 80u);
}

TEST_F(MJPGVideoFilterTest, RecordedFramesDecodeTopDownWithEvenTimes)
{
    ASSERT_TRUE(filter.StartRecording());
    // A camera a little slower than the pacer: the stamps keep the pacer's even spacing.
    Deliver(4, 16, 8, 1.0 / 29.0);
    filter.StopRecording();

    MJPGVideoStore reader;
    ASSERT_TRUE(reader.OpenForReading(store.get(), wxT("video")));
    ASSERT_EQ(reader.GetFrameCount(), 4);
    wxImage image;
    ASSERT_TRUE(reader.ShowFrame(3, image));
    ASSERT_EQ(image.GetWidth(), 16);
    ASSERT_EQ(image.GetHeight(), 8);
    for (int y : {0, 7}) {
        for (int x : {0, 15}) {
            uint8_t rgb[3];
            FakeVideoCaptureSource::PixelOf(3, x, y, rgb);
            EXPECT_NEAR(image.GetRed(x, y), rgb[0], 16) << x << "," << y;
            EXPECT_NEAR(image.GetGreen(x, y), rgb[1], 16) << x << "," << y;
            EXPECT_NEAR(image.GetBlue(x, y), rgb[2], 16) << x << "," << y;
        }
    }
    const double spacing = (reader.ReadIndexEntry(3) - reader.ReadIndexEntry(0)).ToSeconds() / 3.0;
    EXPECT_NEAR(spacing, 1.0 / MJPGVideoFilter::kPacerRate, 1e-6);
}

// 32x16 and 16x32 frames have the same length: the image must be rebuilt.
TEST_F(MJPGVideoFilterTest, SameLengthOtherShapeRebuildsTheImage)
{
    ASSERT_TRUE(filter.StartRecording());
    Deliver(1, 32, 16);
    Deliver(1, 16, 32);
    filter.StopRecording();
    MJPGVideoStore reader;
    ASSERT_TRUE(reader.OpenForReading(store.get(), wxT("video")));
    wxImage image;
    ASSERT_TRUE(reader.ShowFrame(1, image));
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 32);
}

TEST_F(MJPGVideoFilterTest, RestartContinuesTheSameVideo)
{
    ASSERT_TRUE(filter.StartRecording());
    Deliver(3);
    filter.StopRecording();
    ASSERT_TRUE(filter.StartRecording());
    EXPECT_EQ(filter.GetFramesRecorded(), 0);
    Deliver(2);
    filter.StopRecording();
    EXPECT_EQ(FramesInStore(), 5);
}

TEST_F(MJPGVideoFilterTest, NewStoreForEachRecording)
{
    ASSERT_TRUE(filter.StartRecording());
    Deliver(3);
    filter.StopRecording();
    StorePtr second(KVFS_Create(dir.File("second.vfs").c_str()));
    ASSERT_TRUE(second);
    filter.SetKVFSStore(second.get());
    ASSERT_TRUE(filter.StartRecording());
    Deliver(2);
    filter.StopRecording();
    EXPECT_EQ(FramesInStore(), 3);
    MJPGVideoStore reader;
    ASSERT_TRUE(reader.OpenForReading(second.get(), wxT("video")));
    EXPECT_EQ(reader.GetFrameCount(), 2);
}

TEST_F(MJPGVideoFilterTest, ForeignFileUnderTheVideoNameRefusesToStart)
{
    {
        rzMutexLocker lock(KVFS_StoreMutex(store.get()));
        KVFS_File* file = KVFS_CreateFile(store.get(), "video_index");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(KVFS_Write(file, "not a video index", 17), 17);
        KVFS_FreeFile(file);
    }
    EXPECT_FALSE(filter.StartRecording());
    EXPECT_FALSE(filter.IsRecording());
}

// The capture chain of the program: a fake camera streams on its own thread
// through flip, record, flip, while the GUI side starts, stops and retunes the
// recorder. Clean under ThreadSanitizer; the video stays readable.
TEST_F(MJPGVideoFilterTest, StartAndStopWhileTheCameraStreams)
{
    filter.SetClock(nullptr);
    FakeVideoCaptureSource::Config config;
    config.width = 16;
    config.height = 8;
    // A camera faster than the pacer's rate: its frames are stamped no later
    // than the clock, so the video reads back whole at once.
    config.framePeriod = std::chrono::microseconds(16000);
    FakeVideoCaptureSource camera(config);
    VideoFilterController chain;
    FlipSwapVideoFilter before, after;
    chain.AddVideoFilter(&before);
    chain.AddVideoFilter(&filter);
    chain.AddVideoFilter(&after);
    VideoCaptureError error;
    ASSERT_TRUE(camera.Open(0, &error));
    std::atomic<int64_t> framesPassed{0};
    ASSERT_TRUE(camera.Start(
        [&](const uint8_t* data, size_t length) {
            std::vector<uint8_t> frame(data, data + length);
            if (chain.ApplyFilters(frame.data(), frame.size(), 16, 8) == 3
                && frame == std::vector<uint8_t>(data, data + length))
                framesPassed.fetch_add(1);
        },
        &error));
    int64_t recorded = 0;
    for (int round = 0; round < 5; ++round) {
        filter.SetQuality(unsigned(60 + round));
        filter.SetDesiredFrameRate(round % 2 ? 1000.0f : -1.0f);
        ASSERT_TRUE(filter.StartRecording());
        const int64_t start = camera.FramesSent();
        camera.WaitForFrames(start + 3);
        filter.StopRecording();
        recorded += filter.GetFramesRecorded();
    }
    camera.Stop();
    EXPECT_EQ(framesPassed.load(), camera.FramesSent()) << "the chain leaves the frame as it came";
    EXPECT_GT(recorded, 0);
    EXPECT_EQ(FramesInStore(), recorded);
}

// A camera at 7.6 frames per second, then a kill (nothing more is written): the
// directory was brought up to date about once a second by the clock, so another
// reader of the file finds every frame but about the last second's.
TEST_F(MJPGVideoFilterTest, ASlowCameraKilledLosesAtMostAboutItsLastSecond)
{
    constexpr double kRate = 7.6;
    constexpr int64_t kFrames = 52; // almost 7 s
    ASSERT_TRUE(filter.StartRecording());
    ASSERT_EQ(RecordFromCamera(kFrames, kRate), kFrames);
    ASSERT_EQ(filter.GetFramesRecorded(), kFrames);

    StorePtr killed(KVFS_OpenReadOnly(dir.File("video.vfs").c_str()));
    ASSERT_TRUE(killed);
    MJPGVideoStore reader;
    ASSERT_TRUE(reader.OpenForReading(killed.get(), wxT("video")));
    EXPECT_GE(reader.GetFrameCount(), kFrames - int64_t(kRate) - 2);
    wxImage image;
    for (int64_t i = 0; i < reader.GetFrameCount(); ++i)
        ASSERT_TRUE(reader.ShowFrame(i, image)) << "frame " << i << " is not whole";
    filter.StopRecording();
}

// The size of a camera frame's JPEG at the quality (frame 0; the others are alike).
size_t JpegSizeOfCameraFrame(int width, int height, int quality)
{
    std::vector<uint8_t> frame = FakeVideoCaptureSource::MakeSample(0, width, height, false);
    FlipSwapVideoFilter().Filter(frame.data(), frame.size(), uint16_t(width), uint16_t(height),
                                 nullptr);
    wxImage image(width, height);
    std::copy(frame.begin(), frame.end(), image.GetData());
    image.SetOption(wxIMAGE_OPTION_QUALITY, quality);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    wxMemoryOutputStream jpeg;
    return image.SaveFile(jpeg, wxBITMAP_TYPE_JPEG) ? size_t(jpeg.GetLength()) : 0;
}

// Takes all room of the disk holding the folder but `room` bytes.
bool LeaveRoom(const std::string& folder, uint64_t room)
{
    struct statvfs disk;
    if (::statvfs(folder.c_str(), &disk) != 0)
        return false;
    uint64_t fill = uint64_t(disk.f_bavail) * disk.f_frsize;
    fill = fill > room ? fill - room : 0;
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::vector<char> chunk(4096, 0);
    for (; fd >= 0 && fill >= chunk.size(); fill -= chunk.size())
        if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size()))
            break;
    return fd >= 0 && ::close(fd) == 0;
}

// The disk fills within the first second of a recording: a file size limit (the store
// cannot grow by another block) or a small disk with a few blocks of room. The
// recording ends, and the video keeps every frame that reached the disk whole, in
// order, not only the one of the first flush. On the small disk the frames of the
// block being filled find no room (they were never written).
TEST_F(MJPGVideoFilterTest, ADiskFullWithinTheFirstSecondKeepsEveryFrameWrittenWhole)
{
    constexpr int kWidth = 64, kHeight = 48, kQuality = 90;
    const size_t jpegSize = JpegSizeOfCameraFrame(kWidth, kHeight, kQuality);
    ASSERT_GT(jpegSize, 0u);
    filter.SetQuality(kQuality);
    for (const bool smallDisk : {false, true}) {
        SCOPED_TRACE(smallDisk ? "a small disk" : "a file size limit");
        // Blocks of a few frames, so the disk fills long before 30 frames.
        const uint32_t framesPerBlock = smallDisk ? 3 : 8;
        const uint32_t blockSize =
            std::max<uint32_t>(KVFS_MIN_BLOCK_SIZE, uint32_t(framesPerBlock * jpegSize));
        fscv::test::SmallDisk disk(4 * 1024 * 1024);
        if (smallDisk && !disk.IsMounted()) {
            std::printf("a small disk needs the right to mount: only the file size limit\n");
            continue;
        }
        const std::string path = smallDisk ? disk.File("video.vfs") : dir.File("small.vfs");
        StorePtr small(KVFS_CreateWithBlockSize(path.c_str(), blockSize));
        ASSERT_TRUE(small);
        filter.SetKVFSStore(small.get());
        ASSERT_TRUE(filter.StartRecording());
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        {
            std::optional<fscv::test::FileSizeLimit> limit;
            if (smallDisk)
                ASSERT_TRUE(LeaveRoom(disk.Path(), 4 * uint64_t(blockSize)));
            else
                ASSERT_TRUE(limit.emplace(rlim_t(info.st_size)).IsSet());
            RecordFromCamera(30, 29.97, kWidth, kHeight);
        }
        EXPECT_FALSE(filter.IsRecording());
        EXPECT_EQ(filter.GetFramesFailed(), 1);
        const int64_t recorded = filter.GetFramesRecorded();
        EXPECT_GE(recorded, 4);
        EXPECT_LT(recorded, 30) << "the disk did not fill within the first second";
        filter.StopRecording();
        filter.SetKVFSStore(store.get());
        small.reset();

        StorePtr reopened(KVFS_OpenReadOnly(path.c_str()));
        ASSERT_TRUE(reopened);
        MJPGVideoStore reader;
        ASSERT_TRUE(reader.OpenForReading(reopened.get(), wxT("video")));
        if (smallDisk) {
            EXPECT_GT(reader.GetFrameCount(), 1);
            EXPECT_GE(reader.GetFrameCount(), recorded - int64_t(framesPerBlock) - 1);
        } else {
            EXPECT_EQ(reader.GetFrameCount(), recorded);
        }
        // The camera's red grows with the frame number: the frames are the camera's,
        // in order.
        wxImage image;
        int previousRed = -1;
        for (int64_t i = 0; i < reader.GetFrameCount(); ++i) {
            ASSERT_TRUE(reader.ShowFrame(i, image)) << "frame " << i << " is not whole";
            const int red = image.GetRed(kWidth / 2, kHeight / 2);
            EXPECT_GT(red, previousRed) << "frame " << i;
            previousRed = red;
        }
    }
}

// Each flush of the video (the first frame, then about once a second by the clock) is
// synced to the disk by the recording thread with neither the recorder's nor the
// store's lock held, so the GUI thread never waits for the disk; the first sync also
// syncs the folder entry of the new store file. Stopping (the GUI thread) syncs nothing.
TEST_F(MJPGVideoFilterTest, EachFlushIsSyncedByTheRecordingThreadWithNoLockHeld)
{
    struct SyncSeen
    {
        bool folder = false;
        bool locksFree = false;
    };
    std::vector<SyncSeen> seen;
    fscv::files::SetSyncListener([&](const fscv::files::SyncEvent& event) {
        SyncSeen sync{event.fd < 0, false};
        std::thread other([&] {
            rzMutex* storeMutex = KVFS_StoreMutex(store.get());
            const bool storeFree = storeMutex->TryLock();
            if (storeFree)
                storeMutex->Unlock();
            sync.locksFree = storeFree && filter.IsLockFree();
        });
        other.join();
        seen.push_back(sync);
    });
    ASSERT_TRUE(filter.StartRecording());
    Deliver(25, 8, 6, 0.1); // 2.5 s: flushes near 0, 1 and 2 s
    filter.StopRecording();
    fscv::files::SetSyncListener(nullptr);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[0].folder);
    EXPECT_TRUE(seen[1].folder) << "the new store's name after its first data";
    EXPECT_FALSE(seen[2].folder);
    EXPECT_FALSE(seen[3].folder);
    for (const SyncSeen& sync : seen)
        EXPECT_TRUE(sync.locksFree) << "synced under a lock";
    EXPECT_EQ(FramesInStore(), 25);
}

// A camera at 60 frames per second, a stall, a burst, more frames; the video
// is opened as soon as the recording stops. Every frame reads back, in order,
// stamped no later than the clock and never before the frame ahead of it.
TEST_F(MJPGVideoFilterTest, FastCameraFramesAreStampedNoLaterThanTheClockAndAllReadBack)
{
    // Near the real time, as recordings are: stamps after it would be taken
    // for an unfinished tail when the video is opened.
    clock.seconds.store(rzHighTime::Now().ToSeconds() - 60.0);
    ASSERT_TRUE(filter.StartRecording());
    Deliver(120, 8, 6, 1.0 / 60.0);
    clock.Advance(0.5);
    Deliver(30, 8, 6, 0.001);
    Deliver(60, 8, 6, 1.0 / 60.0);
    filter.StopRecording();
    const rzHighTime stopped = clock.AsClock()();
    ASSERT_EQ(filter.GetFramesRecorded(), 210);

    MJPGVideoStore reader;
    ASSERT_TRUE(reader.OpenForReading(store.get(), wxT("video")));
    ASSERT_EQ(reader.GetFrameCount(), 210);
    EXPECT_LE(reader.GetLastFrameTime(), stopped);
    wxImage image;
    rzHighTime previous;
    for (int64_t i = 0; i < 210; ++i) {
        rzHighTime time;
        ASSERT_TRUE(reader.NextFrame(image, &time)) << i;
        EXPECT_EQ(reader.GetCurrentIndex(), i);
        if (i > 0) {
            ASSERT_GE(time, previous) << "frame " << i;
        }
        ASSERT_LE(time, stopped) << "frame " << i;
        previous = time;
    }
    EXPECT_FALSE(reader.NextFrame(image));
}

} // namespace
