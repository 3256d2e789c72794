// A motion-JPEG recording written into a block store as the video store lays
// it out: 1,000 noisy 640x480 JPEG frames (pre-encoded, a different order in
// every iteration) appended to "video_frames", one 24-byte entry per frame to
// "video_index" after its 1024-byte header, both flushed on the first frame
// and then every 30 frames (about a second of video, as the recorder does),
// then closed. The baseline in the same run writes the same
// bytes to two plain files with write(). BlockStoreRecordingSynced also syncs
// the store to the disk after each flush, as the recorder does once a second;
// its baseline is the recording without the syncs.
//
// Besides the time, the counters give the bytes the process handed to the
// operating system (/proc/self/io: wchar, rchar) per byte of frame data:
// 1.0 written and 0 read is the floor.

#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 1000;
constexpr int kDistinctFrames = 12;
constexpr int kFlushInterval = 30; // a second of video at 30 frames per second
constexpr int64_t kIndexHeaderSize = 1024;
constexpr int64_t kIndexEntrySize = 24;

class BenchFolder
{
public:
    BenchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kvfs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

// Camera-like pictures: a gradient, moving shapes and sensor noise, so that
// each JPEG is as large as a real frame of a lit scene.
const std::vector<std::string>& Frames()
{
    static const std::vector<std::string> frames = [] {
        static wxInitializer toolkit;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxImage::AddHandler(new wxJPEGHandler);
        std::mt19937 random(8101);
        std::normal_distribution<float> noise(0.0f, 18.0f);
        std::vector<std::string> encoded;
        for (int f = 0; f < kDistinctFrames; ++f) {
            wxImage image(640, 480);
            unsigned char* rgb = image.GetData();
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const bool shape = ((x - 40 * f) / 80 + y / 60) % 3 == 0;
                    for (int c = 0; c < 3; ++c) {
                        float value = 60.0f + 0.2f * float(x) + 0.15f * float(y)
                                    + (shape ? 50.0f : 0.0f) + float(c) * 10.0f + noise(random);
                        *rgb++ = (unsigned char)std::clamp(value, 0.0f, 255.0f);
                    }
                }
            }
            image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
            wxMemoryOutputStream out;
            image.SaveFile(out, wxBITMAP_TYPE_JPEG);
            std::string bytes(size_t(out.GetLength()), '\0');
            out.CopyTo(bytes.data(), bytes.size());
            encoded.push_back(std::move(bytes));
        }
        return encoded;
    }();
    return frames;
}

struct ProcessIo
{
    uint64_t read = 0;
    uint64_t written = 0;
};

ProcessIo ReadProcessIo()
{
    ProcessIo io;
    std::ifstream file("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (file >> key >> value) {
        if (key == "rchar:")
            io.read = value;
        if (key == "wchar:")
            io.written = value;
    }
    return io;
}

// The frame order of one iteration.
std::vector<int> Order(uint32_t seed)
{
    std::vector<int> order(kFrames);
    std::mt19937 random(seed);
    for (int& k : order)
        k = int(random() % kDistinctFrames);
    return order;
}

void IndexEntry(uint8_t (&entry)[kIndexEntrySize], int frame, int64_t offset)
{
    const int64_t seconds = 1700000000 + frame / 30;
    const double fraction = (frame % 30) / 30.0;
    std::memcpy(entry, &seconds, 8);
    std::memcpy(entry + 8, &fraction, 8);
    std::memcpy(entry + 16, &offset, 8);
}

struct Totals
{
    uint64_t frameBytes = 0;
    uint64_t written = 0;
    uint64_t read = 0;
};

void ReportCounters(benchmark::State& state, const Totals& totals)
{
    const double frameBytes = double(totals.frameBytes);
    state.counters["written_per_frame_byte"] = double(totals.written) / frameBytes;
    state.counters["read_per_frame_byte"] = double(totals.read) / frameBytes;
    const double iterations = double(state.iterations());
    state.counters["frame_MB"] = frameBytes / iterations / 1e6;
    state.counters["written_MB"] = double(totals.written) / iterations / 1e6;
    state.counters["read_MB"] = double(totals.read) / iterations / 1e6;
    state.SetBytesProcessed(int64_t(totals.frameBytes));
}

void RecordIntoBlockStore(benchmark::State& state, bool synced)
{
    const std::vector<std::string>& frames = Frames();
    const std::string path = Folder().File("video.kvfs");
    uint8_t header[kIndexHeaderSize];
    std::memset(header, ' ', sizeof header);
    std::memcpy(header, "KVID\0\0\1\0", 8);
    Totals totals;
    uint32_t seed = 1;
    for (auto _ : state) {
        const std::vector<int> order = Order(seed++);
        const ProcessIo before = ReadProcessIo();
        KVFS_Store* store = KVFS_Create(path.c_str());
        KVFS_File* framesFile = KVFS_CreateFile(store, "video_frames");
        KVFS_File* index = KVFS_CreateFile(store, "video_index");
        if (!store || !framesFile || !index) {
            state.SkipWithError("cannot create the store");
            return;
        }
        KVFS_Write(index, header, sizeof header);
        KVFS_FlushFile(index);
        int64_t offset = 0;
        for (int k = 0; k < kFrames; ++k) {
            const std::string& jpeg = frames[size_t(order[size_t(k)])];
            if (KVFS_Write(framesFile, jpeg.data(), int64_t(jpeg.size())) != int64_t(jpeg.size())) {
                state.SkipWithError("a frame was not written");
                return;
            }
            uint8_t entry[kIndexEntrySize];
            IndexEntry(entry, k, offset);
            KVFS_Write(index, entry, sizeof entry);
            if (k % kFlushInterval == 0) {
                KVFS_FlushFile(framesFile);
                KVFS_FlushFile(index);
                if (synced && !KVFS_PrepareSync(store).Run()) {
                    state.SkipWithError("a sync failed");
                    return;
                }
            }
            offset += int64_t(jpeg.size());
            totals.frameBytes += jpeg.size();
        }
        KVFS_FlushFile(framesFile);
        KVFS_FlushFile(index);
        KVFS_FreeFile(framesFile);
        KVFS_FreeFile(index);
        KVFS_Close(store);
        const ProcessIo after = ReadProcessIo();
        totals.written += after.written - before.written;
        totals.read += after.read - before.read;
    }
    ReportCounters(state, totals);
}

void BM_BlockStoreRecording(benchmark::State& state)
{
    RecordIntoBlockStore(state, false);
}
BENCHMARK(BM_BlockStoreRecording)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BlockStoreRecordingSynced(benchmark::State& state)
{
    RecordIntoBlockStore(state, true);
}
// In real time: a sync waits for the disk rather than computing.
BENCHMARK(BM_BlockStoreRecordingSynced)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_BlockStoreRecording)
    ->Name("BM_BlockStoreRecordingRealTime")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseRealTime();

void WritePlain(int fd, const void* data, size_t n)
{
    const char* bytes = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = ::write(fd, bytes, n);
        if (done <= 0)
            std::abort();
        bytes += done;
        n -= size_t(done);
    }
}

void BM_PlainFilesBaseline(benchmark::State& state)
{
    const std::vector<std::string>& frames = Frames();
    const std::string framesPath = Folder().File("frames.bin");
    const std::string indexPath = Folder().File("index.bin");
    uint8_t header[kIndexHeaderSize];
    std::memset(header, ' ', sizeof header);
    Totals totals;
    uint32_t seed = 1;
    for (auto _ : state) {
        const std::vector<int> order = Order(seed++);
        const ProcessIo before = ReadProcessIo();
        int framesFd = ::open(framesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int indexFd = ::open(indexPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        WritePlain(indexFd, header, sizeof header);
        int64_t offset = 0;
        for (int k = 0; k < kFrames; ++k) {
            const std::string& jpeg = frames[size_t(order[size_t(k)])];
            WritePlain(framesFd, jpeg.data(), jpeg.size());
            uint8_t entry[kIndexEntrySize];
            IndexEntry(entry, k, offset);
            WritePlain(indexFd, entry, sizeof entry);
            offset += int64_t(jpeg.size());
            totals.frameBytes += jpeg.size();
        }
        ::close(framesFd);
        ::close(indexFd);
        const ProcessIo after = ReadProcessIo();
        totals.written += after.written - before.written;
        totals.read += after.read - before.read;
    }
    ReportCounters(state, totals);
}
BENCHMARK(BM_PlainFilesBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

FSCV_BENCHMARK_MAIN({{"BM_BlockStoreRecording", "BM_PlainFilesBaseline"},
                     {"BM_BlockStoreRecordingSynced", "BM_BlockStoreRecordingRealTime"},
                     {"BM_BlockStoreRecordingRealTime", ""}})
