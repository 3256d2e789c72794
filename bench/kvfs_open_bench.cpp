// Opening a block store checks its whole structure once: every block a file
// reaches is read (its header; the entries of index and directory blocks) and
// each index is matched against its data chain. The cost grows with the number
// of blocks, not with their size, so the store here has 1024-byte blocks and
// the block count of long recordings with the program's 1 MiB blocks: 1,000
// and 10,000 data blocks (about 1 GB and 10 GB of video, an hour of 640x480
// frames at 30 fps being some 10,000), in "video_frames" and "video_index"
// written in turns as the recorder writes them (noisy bytes). The baseline in
// the same run reads the 37-byte head of every block of the same file in
// offset order with pread: the least any whole check reads. Both run on a
// file in the page cache.

#include "video/KVFS_Store.h"

#include "bench/BenchReport.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kBlockSize = 1024;
constexpr int64_t kStride = KVFS_BLOCK_HEADER_SIZE + kBlockSize;
constexpr int64_t kPayload = kBlockSize - 8;
constexpr int64_t kChunk = 3000; // frame bytes between two index entries
constexpr int64_t kIndexEntry = 24;

fscv::test::TempDir& Folder()
{
    static fscv::test::TempDir folder;
    return folder;
}

// The store with about `dataBlocks` data blocks, written once per size.
const std::string& StoreWith(int64_t dataBlocks)
{
    static std::vector<std::pair<int64_t, std::string>> made;
    for (const auto& [blocks, path] : made)
        if (blocks == dataBlocks)
            return path;
    const std::string path = Folder().File("store-" + std::to_string(dataBlocks) + ".kvfs");
    KVFS_Store* store = KVFS_CreateWithBlockSize(path.c_str(), kBlockSize);
    KVFS_File* frames = store ? KVFS_CreateFile(store, "video_frames") : nullptr;
    KVFS_File* index = store ? KVFS_CreateFile(store, "video_index") : nullptr;
    if (!frames || !index)
        std::abort();
    std::mt19937 random(8101);
    std::vector<uint8_t> chunk(kChunk);
    const int64_t chunks = dataBlocks * kPayload / (kChunk + kIndexEntry);
    for (int64_t k = 0; k < chunks; ++k) {
        for (uint8_t& byte : chunk)
            byte = uint8_t(random());
        KVFS_Write(frames, chunk.data(), kChunk);
        KVFS_Write(index, chunk.data(), kIndexEntry);
        if (k % 10 == 0) {
            KVFS_FlushFile(frames);
            KVFS_FlushFile(index);
        }
    }
    KVFS_FlushFile(frames);
    KVFS_FlushFile(index);
    KVFS_FreeFile(frames);
    KVFS_FreeFile(index);
    KVFS_Close(store);
    made.emplace_back(dataBlocks, path);
    return made.back().second;
}

void ReportBlocks(benchmark::State& state, const std::string& path)
{
    const int64_t blocks = int64_t((std::filesystem::file_size(path) - 1 - 1024) / kStride);
    state.counters["blocks"] = double(blocks);
    state.counters["us_per_block"] =
        benchmark::Counter(double(blocks) * double(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OpenCheckedStore(benchmark::State& state)
{
    const std::string& path = StoreWith(state.range(0));
    for (auto _ : state) {
        KVFS_Store* store = KVFS_Open(path.c_str());
        if (!store || KVFS_IsDamaged(store)) {
            state.SkipWithError("the store does not open sound");
            return;
        }
        KVFS_Close(store);
    }
    ReportBlocks(state, path);
}
BENCHMARK(BM_OpenCheckedStore)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadEveryBlockHeadBaseline(benchmark::State& state)
{
    const std::string& path = StoreWith(state.range(0));
    const int64_t end = int64_t(std::filesystem::file_size(path)) - 1;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        uint8_t head[KVFS_BLOCK_HEADER_SIZE + 8];
        uint64_t sum = 0;
        for (int64_t offset = 1024; offset < end; offset += kStride) {
            if (::pread(fd, head, sizeof head, offset) != ssize_t(sizeof head))
                std::abort();
            sum += head[0];
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    ReportBlocks(state, path);
}
BENCHMARK(BM_ReadEveryBlockHeadBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

FSCV_BENCHMARK_MAIN({{"BM_OpenCheckedStore", "BM_ReadEveryBlockHeadBaseline"}})
