// A recorded video's store file, cut, foreign, garbage or with absurd counts,
// opened the way playback opens it: every complete frame shows with its true
// picture and time, or the open fails with a reason; memory stays far below
// what a count taken on trust would ask for, and the file is never changed.
// Run it in the sanitizer build too.

#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"

#include "storage/files/ByteOrder.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/DamagedInput.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace fscv::test;

namespace {

struct StoreCloser
{
    void operator()(KVFS_Store* store) const { KVFS_Close(store); }
};
using StorePtr = std::unique_ptr<KVFS_Store, StoreCloser>;

constexpr uint32_t kBlockSize = 1024;
constexpr int64_t kStride = KVFS_BLOCK_HEADER_SIZE + kBlockSize;
constexpr int64_t kPayload = kBlockSize - 8; // data bytes per block
constexpr int kFrames = 5;
constexpr uint64_t kMemoryAllowance = 64ull << 20;
const rzHighTime kStart(1400000000, 0.0);

rzHighTime FrameTime(int i)
{
    return rzHighTime::AddSeconds(kStart, 0.1 * i);
}

// Solid pictures whose red channel tells the frame apart despite JPEG loss.
wxImage Picture(int i)
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), (unsigned char)(i * 40), 100, 50);
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    return image;
}

uint8_t* MutableBytes(std::string& bytes, size_t at)
{
    return reinterpret_cast<uint8_t*>(&bytes[at]);
}

int NumberOf(const wxImage& image)
{
    return (image.GetRed(8, 8) + 20) / 40;
}

// Where the sound store keeps what: the data blocks of both files in order
// and the frames' offsets, to tell which frames a cut leaves whole.
struct Layout
{
    int64_t indexRoot = -1;
    int64_t framesRoot = -1;
    std::vector<int64_t> indexBlocks;
    std::vector<int64_t> framesBlocks;
    std::vector<int64_t> frameOffsets;
    int64_t framesSize = 0;
};

std::vector<int64_t> DataChain(KVFS_Store* store, const char* name, int64_t* root)
{
    std::vector<int64_t> chain;
    KVFS_File* file = KVFS_OpenFile(store, name);
    EXPECT_TRUE(file) << name;
    if (!file)
        return chain;
    *root = file->entry.rootIndexOffset;
    KVFS_IndexBlock index;
    EXPECT_EQ(KVFS_ReadIndexBlock(store, *root, &index), KVFS_OK);
    for (const KVFS_IndexEntry& entry : index.entries)
        chain.push_back(entry.blockOffset);
    // One index block holds the whole chain of a file this small.
    EXPECT_EQ(int64_t(chain.size()), (KVFS_FileSize(file) + kPayload - 1) / kPayload) << name;
    KVFS_FreeFile(file);
    return chain;
}

std::string SoundStore(const std::string& path, Layout* layout)
{
    {
        StorePtr store(KVFS_CreateWithBlockSize(path.c_str(), kBlockSize));
        EXPECT_TRUE(store);
        MJPGVideoStore video;
        EXPECT_TRUE(video.OpenForWriting(store.get(), "video"));
        for (int i = 0; i < kFrames; ++i)
            EXPECT_TRUE(video.AppendFrame(Picture(i), FrameTime(i)));
        EXPECT_TRUE(video.Close());
    }
    StorePtr store(KVFS_OpenReadOnly(path.c_str()));
    EXPECT_TRUE(store);
    layout->indexBlocks = DataChain(store.get(), "video_index", &layout->indexRoot);
    layout->framesBlocks = DataChain(store.get(), "video_frames", &layout->framesRoot);
    MJPGVideoStore video;
    EXPECT_TRUE(video.OpenForReading(store.get(), "video"));
    wxImage image;
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_TRUE(video.ShowFrame(i, image));
        layout->frameOffsets.push_back(video.GetCurrentFrameOffset());
    }
    KVFS_File* frames = KVFS_OpenFile(store.get(), "video_frames");
    layout->framesSize = KVFS_FileSize(frames);
    KVFS_FreeFile(frames);
    return ReadFileBytes(path);
}

// What a store cut to `length` bytes must give: the number of index entries
// and of frames whose bytes all survive (-1: the open must fail). A cut keeps
// the whole blocks before it.
struct Expected
{
    int entries = -1;
    int whole = -1;
};

Expected WhenCut(const Layout& layout, int64_t length)
{
    const int64_t blocks = length < KVFS_HEADER_SIZE ? 0 : (length - KVFS_HEADER_SIZE) / kStride;
    const auto kept = [&](int64_t offset) {
        return offset + kStride <= KVFS_HEADER_SIZE + blocks * kStride;
    };
    const auto bytesKept = [&](const std::vector<int64_t>& chain, int64_t from, int64_t to) {
        for (int64_t b = from / kPayload; b <= (to - 1) / kPayload; ++b)
            if (b >= int64_t(chain.size()) || !kept(chain[size_t(b)]))
                return false;
        return true;
    };
    Expected expected;
    if (blocks < 1 || !kept(layout.indexRoot) || !kept(layout.framesRoot)
        || !bytesKept(layout.framesBlocks, 0, 1) || !bytesKept(layout.indexBlocks, 0, 4))
        return expected;
    int entries = 0;
    while (entries < kFrames
           && bytesKept(layout.indexBlocks, 1024 + 24 * entries, 1024 + 24 * (entries + 1)))
        ++entries;
    if (entries == 0)
        return expected;
    int whole = 0;
    while (whole < entries) {
        const int64_t end =
            whole + 1 < kFrames ? layout.frameOffsets[size_t(whole + 1)] : layout.framesSize;
        if (!bytesKept(layout.framesBlocks, layout.frameOffsets[size_t(whole)], end))
            break;
        ++whole;
    }
    expected.entries = entries;
    expected.whole = whole;
    return expected;
}

// What playback made of a file.
struct ReadOutcome
{
    bool opened = false;
    std::string error;
    int entries = 0;
    std::vector<int> shown; // per entry: the picture's number, -1 when it did not show
    std::vector<rzHighTime> times;
};

ReadOutcome ReadAsPlayback(const std::string& path)
{
    ReadOutcome outcome;
    // As the playback panel: for reading and writing, else for reading only.
    std::string why;
    StorePtr store(KVFS_Open(path.c_str(), &why));
    if (!store)
        store.reset(KVFS_OpenReadOnly(path.c_str(), &why));
    if (!store) {
        outcome.error = why;
        return outcome;
    }
    MJPGVideoStore video;
    outcome.opened = video.OpenForReading(store.get(), "video");
    if (!outcome.opened) {
        outcome.error = std::string(video.GetErrorText().utf8_str());
        return outcome;
    }
    outcome.entries = int(video.GetFrameCount());
    wxImage image;
    for (int i = 0; i < outcome.entries && i <= kFrames; ++i) {
        outcome.shown.push_back(video.ShowFrame(i, image) ? NumberOf(image) : -1);
        outcome.times.push_back(video.ReadIndexEntry(i));
    }
    // Stepping and seeking end, whatever the file holds.
    for (int probe : {-2, kFrames / 2, kFrames + 2})
        video.SeekTime(FrameTime(probe), image);
    video.ShowFrame(0, image);
    int steps = 0;
    while (video.NextFrame(image) && steps <= kFrames)
        ++steps;
    EXPECT_LT(steps, outcome.entries);
    return outcome;
}

class DamagedVideoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { static wxInitializer toolkit; }
    void SetUp() override { sound = SoundStore(dir.File("sound.vfs"), &layout); }

    // Feeds the bytes to playback and checks what every read owes.
    ReadOutcome Feed(const std::string& bytes, bool watchMemory = true)
    {
        std::remove(path.c_str());
        WriteFileBytes(path, bytes);
        const FileSnapshot before = Snapshot(path);
        ReadOutcome outcome;
        const auto read = [&] { outcome = ReadAsPlayback(path); };
        if (watchMemory) {
            EXPECT_LE(PeakMemoryGrowth(read), kMemoryAllowance)
                << "memory for a file of " << bytes.size() << " bytes";
        } else {
            read();
        }
        EXPECT_TRUE(Snapshot(path) == before) << "the file was changed";
        if (!outcome.opened) {
            EXPECT_FALSE(outcome.error.empty()) << "a failure without a reason";
        }
        return outcome;
    }

    // The first `whole` frames show with their true pictures and times; no
    // more than `entries` frames are listed.
    static void ExpectFrames(const ReadOutcome& outcome, int entries, int whole)
    {
        ASSERT_TRUE(outcome.opened) << outcome.error;
        EXPECT_EQ(outcome.entries, entries);
        for (int i = 0; i < whole && i < int(outcome.shown.size()); ++i) {
            EXPECT_EQ(outcome.shown[size_t(i)], i) << "frame " << i;
            EXPECT_EQ(outcome.times[size_t(i)], FrameTime(i)) << "frame " << i;
        }
    }

    TempDir dir;
    std::string path = dir.File("damaged.vfs");
    Layout layout;
    std::string sound;
};

TEST_F(DamagedVideoTest, StoresCutAnywhereShowEveryWholeFrameOrFail)
{
    bool sawFailure = false;
    bool sawPart = false; // a cut that keeps some frames and loses others
    // What a cut keeps changes only at block edges (and the header's end):
    // every length near one, and every 13th between them.
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= sound.size(); ++length) {
        const int64_t fromEdge = (int64_t(length) - KVFS_HEADER_SIZE) % kStride;
        const bool nearEdge =
            length <= size_t(KVFS_HEADER_SIZE) + 2 || fromEdge <= 2 || fromEdge >= kStride - 2;
        if (nearEdge || length % 13 == 0 || length == sound.size())
            lengths.push_back(length);
    }
    for (size_t length : lengths) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(sound.size())
                     + " bytes");
        const ReadOutcome outcome = Feed(sound.substr(0, length), false);
        const Expected expected = WhenCut(layout, int64_t(length));
        if (expected.entries < 0) {
            EXPECT_FALSE(outcome.opened);
            sawFailure = true;
        } else {
            ExpectFrames(outcome, expected.entries, expected.whole);
            sawPart = sawPart || (expected.whole > 0 && expected.whole < kFrames);
        }
        if (HasFatalFailure() || HasFailure())
            break;
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(sawPart);
    EXPECT_EQ(WhenCut(layout, int64_t(sound.size())).whole, kFrames);
}

std::string Garbage(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// A store holding other files, or a store's own bytes changed (lambda).
std::string StoreWith(const std::string& path, const std::function<void(KVFS_Store*)>& fill)
{
    std::remove(path.c_str());
    {
        StorePtr store(KVFS_CreateWithBlockSize(path.c_str(), kBlockSize));
        fill(store.get());
    }
    return ReadFileBytes(path);
}

void AddFile(KVFS_Store* store, const char* name, const std::string& bytes)
{
    KVFS_File* file = KVFS_CreateFile(store, name);
    ASSERT_TRUE(file);
    ASSERT_EQ(KVFS_Write(file, bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
    ASSERT_EQ(KVFS_FlushFile(file), KVFS_OK);
    KVFS_FreeFile(file);
}

TEST_F(DamagedVideoTest, ForeignGarbageAndEmptyFilesFailWithAReason)
{
    const std::string recording = [&] {
        FSCV_BinaryFile file;
        EXPECT_TRUE(file.Create(dir.File("run.fscv")));
        const std::vector<float> samples(16, 1.0f);
        EXPECT_TRUE(file.WriteWaveformSamples(samples.data(), 16));
        EXPECT_TRUE(file.AppendSamples(samples.data(), 16, kStart));
        file.Close();
        return ReadFileBytes(dir.File("run.fscv"));
    }();
    const std::string other = dir.File("other.vfs");
    struct Bad
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Bad> bad = {
        {"zero-length file", ""},
        {"garbage", Garbage(4096, 19)},
        {"garbage of a megabyte", Garbage(1 << 20, 20)},
        {"a PNG picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + Garbage(600, 21)},
        {"plain text", "These are my notes of the day.\n"},
        {"only zeros", std::string(3000, '\0')},
        {"a recording", recording},
        {"the store mark on garbage", "KVFS" + Garbage(5000, 22)},
        {"an empty store", StoreWith(other, [](KVFS_Store*) {})},
        {"a store of other files",
         StoreWith(other, [](KVFS_Store* s) { AddFile(s, "notes", "a few words"); })},
        {"a foreign index", StoreWith(other,
                                      [](KVFS_Store* s) {
                                          AddFile(s, "video_frames", Garbage(2000, 23));
                                          AddFile(s, "video_index", std::string(1100, 'j'));
                                      })},
        {"an index without frames",
         StoreWith(other,
                   [&](KVFS_Store* s) {
                       std::string index(1024, ' ');
                       index.replace(0, 8, std::string("KVID\0\0\1\0", 8));
                       AddFile(s, "video_index", index + sound.substr(0, 48));
                   })},
        {"a header-only index", StoreWith(other,
                                          [](KVFS_Store* s) {
                                              std::string index(1024, ' ');
                                              index.replace(0, 8, std::string("KVID\0\0\1\0", 8));
                                              AddFile(s, "video_frames", "");
                                              AddFile(s, "video_index", index);
                                          })},
    };
    for (const Bad& file : bad) {
        SCOPED_TRACE(file.name);
        EXPECT_FALSE(Feed(file.bytes).opened);
    }
}

// The directory entry of a file: the root block's entries, 272 bytes each.
size_t DirectoryEntryOf(const std::string& store, const char* name)
{
    for (size_t at = KVFS_HEADER_SIZE + KVFS_BLOCK_HEADER_SIZE;
         at + 272 <= size_t(KVFS_HEADER_SIZE + kStride); at += 272)
        if (store.compare(at + 16, std::strlen(name) + 1, std::string(name) + '\0') == 0)
            return at;
    ADD_FAILURE() << name;
    return 0;
}

// Counts and offsets in the store that would ask for gigabytes, point outside
// the file, or promise more than was written.
TEST_F(DamagedVideoTest, AbsurdCountsAndOffsetsAreRefusedOrTrimmed)
{
    using fscv::files::PutI64LE;
    using fscv::files::PutU32LE;
    const size_t indexEntry = DirectoryEntryOf(sound, "video_index");
    const auto with = [&](const std::function<void(std::string&)>& change) {
        std::string bytes = sound;
        change(bytes);
        return bytes;
    };
    const auto indexByte = [&](int64_t position) {
        return size_t(layout.indexBlocks[size_t(position / kPayload)] + KVFS_BLOCK_HEADER_SIZE + 8
                      + position % kPayload);
    };
    const auto indexSize = [&](int64_t size) {
        return with([=](std::string& b) { PutI64LE(MutableBytes(b, indexEntry + 8), size); });
    };
    const int64_t soundIndexSize = 1024 + 24 * kFrames;
    struct Case
    {
        const char* name;
        std::string bytes;
        int entries; // -1: refused
        int whole;
    };
    const std::vector<Case> cases = {
        {"block size 0", with([](std::string& b) { PutU32LE(MutableBytes(b, 8), 0); }), -1, 0},
        {"block size 4 GiB",
         with([](std::string& b) { PutU32LE(MutableBytes(b, 8), 0xFFFFFFFFu); }), -1, 0},
        {"block size 64 MiB on a small file",
         with([](std::string& b) { PutU32LE(MutableBytes(b, 8), 64u << 20); }), -1, 0},
        {"root directory past the end",
         with([](std::string& b) { PutI64LE(MutableBytes(b, 12), int64_t(1) << 40); }), -1, 0},
        {"two billion directory entries", with([](std::string& b) {
             PutU32LE(MutableBytes(b, KVFS_HEADER_SIZE + 25), 0x7FFFFFFFu);
         }),
         -1, 0},
        {"an index of a terabyte", indexSize(int64_t(1) << 40), -1, 0},
        {"a negative index size", indexSize(-24), -1, 0},
        {"one entry more than written", indexSize(soundIndexSize + 24), kFrames, kFrames},
        {"ten entries more than written", indexSize(soundIndexSize + 240), kFrames, kFrames},
        {"half an entry more", indexSize(soundIndexSize + 12), kFrames, kFrames},
        {"a frame past the end of the frames", with([&](std::string& b) {
             PutI64LE(MutableBytes(b, indexByte(1024 + 24 * 2 + 16)), int64_t(1) << 62);
         }),
         kFrames, 2},
        {"a negative frame offset", with([&](std::string& b) {
             PutI64LE(MutableBytes(b, indexByte(1024 + 24 * 3 + 16)), -5);
         }),
         kFrames, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = Feed(c.bytes);
        if (c.entries < 0) {
            EXPECT_FALSE(outcome.opened);
        } else {
            ExpectFrames(outcome, c.entries, c.whole);
            // A frame whose offset is damaged does not show; the rest do.
            for (int i = c.whole + 1; i < int(outcome.shown.size()); ++i)
                EXPECT_EQ(outcome.shown[size_t(i)], i) << "frame " << i;
            if (c.whole < kFrames && c.whole < int(outcome.shown.size())) {
                EXPECT_EQ(outcome.shown[size_t(c.whole)], -1);
            }
        }
    }
}

// A kill while the frames grew, after a new block of them was indexed and before its
// header was stored (the block before it not yet linked to it, its bytes stored up to
// the last flush): every frame before plays, and a frame recorded into the store
// afterwards is refused or kept, never acknowledged and then lost.
TEST_F(DamagedVideoTest, AKillWhileTheFramesGrewPlaysWhatIsWholeAndLosesNoLaterFrame)
{
    using fscv::files::PutI64LE;
    using fscv::files::PutU32LE;
    const size_t blocks = layout.framesBlocks.size();
    ASSERT_GE(blocks, 3u);
    const int64_t lost = layout.framesBlocks[blocks - 1];
    const int64_t before = layout.framesBlocks[blocks - 2];
    const int32_t storedInBefore = int32_t(kPayload - 10); // a new frame fills it
    const int64_t size = int64_t(blocks - 2) * kPayload + storedInBefore;
    std::string bytes = sound;
    std::fill_n(bytes.begin() + lost, KVFS_BLOCK_HEADER_SIZE + 8, '\0');
    PutI64LE(MutableBytes(bytes, size_t(before + 17)), -1);
    PutU32LE(MutableBytes(bytes, size_t(before + 25)), uint32_t(storedInBefore));
    PutI64LE(MutableBytes(bytes, DirectoryEntryOf(sound, "video_frames") + 8), size);
    int whole = 0;
    while (whole + 1 < kFrames && layout.frameOffsets[size_t(whole + 1)] <= size)
        ++whole;
    ExpectFrames(Feed(bytes), kFrames, whole);

    bool acknowledged = false;
    std::string why;
    {
        StorePtr store(KVFS_Open(path.c_str()));
        ASSERT_TRUE(store);
        MJPGVideoStore video;
        acknowledged = video.OpenForWriting(store.get(), "video")
                    && video.AppendFrame(Picture(6), FrameTime(kFrames));
        why = std::string(video.GetErrorText().utf8_str());
        video.Close();
    }
    if (!acknowledged) {
        EXPECT_FALSE(why.empty());
        return;
    }
    StorePtr store(KVFS_OpenReadOnly(path.c_str()));
    ASSERT_TRUE(store);
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(store.get(), "video"));
    wxImage image;
    ASSERT_GT(video.GetFrameCount(), kFrames);
    ASSERT_TRUE(video.ShowFrame(kFrames, image)) << "an acknowledged frame was lost";
    EXPECT_EQ(NumberOf(image), 6);
}

} // namespace
