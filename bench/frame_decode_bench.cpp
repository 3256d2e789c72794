// Sweep-frame assembly and decoding of a long byte stream, against memcpy of the same
// bytes in the same run. The stream is fed in one buffer and in random chunks (as the
// connection worker delivers whatever the port had ready).

#include "voltammetry/SweepFrame.h"
#include "voltammetry/SweepFrameAssembler.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The stream is 512 frames long but the cycle id is a single byte, so it wraps at 256 and frames
// 256 to 511 repeat frames 0 to 255 byte for byte.
constexpr int kFrames = 512;
constexpr int kSamples = 818;

// A frame as the instrument sends it: a smooth sweep over the 18-bit range.
std::vector<uint8_t> BuildFrame(uint8_t cycleId)
{
    // Filling with '0' first means every byte not set below, including the unused sample slots,
    // holds 0x30.
    std::vector<uint8_t> frame(SweepFrame::kFrameSize, '0');
    std::memcpy(frame.data(), SweepFrame::kHeader, SweepFrame::kHeaderSize);
    frame[SweepFrame::kCycleIdOffset] = cycleId;
    uint8_t* samples = frame.data() + SweepFrame::kSamplesOffset;
    int32_t reference = 0;
    // The bound is inclusive, so 819 words are written, and the last one, k = 818, is the value
    // left in reference after the loop.
    for (int k = 0; k <= kSamples; ++k) {
        int32_t code = static_cast<int32_t>(
            std::lround(120000.0 * std::sin(2 * M_PI * (k + 7.0 * cycleId) / 1000.0)));
        // 0x3030 is what two fill bytes look like, so a code with those low 16 bits is moved up by
        // one to stay distinct from an unused slot.
        if ((code & 0xFFFF) == 0x3030)
            ++code;
        // Only the low 16 bits are stored, high byte first. Neighbouring codes differ by at most
        // about 755, far less than half of 65536, so the dropped bits can be followed from word to
        // word once one full code is known.
        samples[2 * k] = static_cast<uint8_t>((code >> 8) & 0xFF);
        samples[2 * k + 1] = static_cast<uint8_t>(code & 0xFF);
        reference = code;
    }
    // The top two bits of the last code go here as a digit from '0' to '3'. For a code of -70000,
    // the 18-bit value is 192144, which gives '2' here and 0xEE90 in the word itself.
    samples[1999] = static_cast<uint8_t>('0' | ((reference & 0x3FFFF) >> 16));
    // This must follow the cycle id and the samples, since the checksum is taken from the buffer
    // as it stands. A checksum of 0xA7 is then stored as the characters 'A' and '7'.
    const uint8_t checksum = SweepFrame::ComputeChecksum(frame.data());
    static const char kHex[] = "0123456789ABCDEF";
    frame[SweepFrame::kChecksumOffset] = static_cast<uint8_t>(kHex[checksum >> 4]);
    frame[SweepFrame::kChecksumOffset + 1] = static_cast<uint8_t>(kHex[checksum & 0xF]);
    frame[SweepFrame::kTrailerOffset] = SweepFrame::kEtx;
    return frame;
}

const std::vector<uint8_t>& Stream()
{
    // Built on the first call and shared by the benchmarks, which fetch it before their timed
    // loops, so building frames is not measured there.
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> all;
        for (int i = 0; i < kFrames; ++i) {
            const std::vector<uint8_t> frame = BuildFrame(static_cast<uint8_t>(i));
            all.insert(all.end(), frame.begin(), frame.end());
        }
        return all;
    }();
    return stream;
}

// Chunk sizes 1 .. 4096, fixed by the seed, covering the stream.
const std::vector<size_t>& Chunks()
{
    static const std::vector<size_t> chunks = [] {
        std::mt19937 random(1234);
        std::vector<size_t> sizes;
        size_t total = 0;
        while (total < Stream().size()) {
            // The last chunk is cut to what remains, so the sizes add up to exactly the stream's
            // length and a caller advancing by them ends at its last byte. Chunk edges can fall
            // anywhere inside a frame.
            const size_t size = std::min<size_t>(1 + random() % 4096, Stream().size() - total);
            sizes.push_back(size);
            total += size;
        }
        return sizes;
    }();
    return chunks;
}

// Expects the total over all iterations, not the count of one pass: 10 passes are 5120 sweeps,
// which the rate counter divides by the elapsed time.
void Report(benchmark::State& state, int64_t sweeps)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(Stream().size()));
    state.counters["sweeps/s"] =
        benchmark::Counter(static_cast<double>(sweeps), benchmark::Counter::kIsRate);
}

void BM_MemcpyOneBuffer(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    std::vector<uint8_t> copy(stream.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), stream.data(), stream.size());
        benchmark::ClobberMemory();
    }
    Report(state, state.iterations() * kFrames);
}

void BM_MemcpyRandomChunks(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    std::vector<uint8_t> copy(stream.size());
    for (auto _ : state) {
        size_t pos = 0;
        for (size_t chunk : Chunks()) {
            std::memcpy(copy.data() + pos, stream.data() + pos, chunk);
            pos += chunk;
        }
        benchmark::ClobberMemory();
    }
    Report(state, state.iterations() * kFrames);
}

void BM_AssembleOneBuffer(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    int64_t sweeps = 0;
    float sink = 0;
    // The callback captures sweeps and sink by reference, so both are declared before the
    // assembler and outlive it. Adding up one current per sweep gives the decoded data a use.
    SweepFrameAssembler assembler([&](const DecodedSweep& sweep) {
        ++sweeps;
        sink += sweep.currents[100];
    });
    for (auto _ : state)
        assembler.Append(stream.data(), stream.size());
    benchmark::DoNotOptimize(sink);
    // Each pass must deliver all 512 frames, so a fast result that dropped some is reported as an
    // error. The check relies on the callbacks having run by the time the loop ends.
    if (sweeps != static_cast<int64_t>(state.iterations()) * kFrames)
        state.SkipWithError("frames lost");
    Report(state, sweeps);
}

void BM_AssembleRandomChunks(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    int64_t sweeps = 0;
    float sink = 0;
    // One assembler serves all the chunks, because a frame cut by a chunk edge can only be
    // completed from bytes of an earlier Append.
    SweepFrameAssembler assembler([&](const DecodedSweep& sweep) {
        ++sweeps;
        sink += sweep.currents[100];
    });
    for (auto _ : state) {
        size_t pos = 0;
        for (size_t chunk : Chunks()) {
            assembler.Append(stream.data() + pos, chunk);
            pos += chunk;
        }
    }
    benchmark::DoNotOptimize(sink);
    if (sweeps != static_cast<int64_t>(state.iterations()) * kFrames)
        state.SkipWithError("frames lost");
    Report(state, sweeps);
}

// The parts of one frame's work, for locating the cost.
void BM_DecodeOneFrame(benchmark::State& state)
{
    const std::vector<uint8_t> frame = BuildFrame(5);
    int32_t codes[SweepFrame::kWordCount];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DecodeSweepSamples(frame.data() + SweepFrame::kSamplesOffset, codes));
        benchmark::ClobberMemory();
    }
}

void BM_ConvertOneFrame(benchmark::State& state)
{
    // The input is all zeros and stays so, which gives each iteration the same work; only the
    // first kSamples entries are converted.
    int32_t codes[SweepFrame::kWordCount] = {};
    float currents[SweepFrame::kWordCount];
    for (auto _ : state) {
        ConvertSweepCodes(codes, kSamples, 1.2e-6, 0.0, currents);
        benchmark::ClobberMemory();
    }
}

void BM_ChecksumOneFrame(benchmark::State& state)
{
    const std::vector<uint8_t> frame = BuildFrame(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(SweepFrame::ComputeChecksum(frame.data()));
}

} // namespace

BENCHMARK(BM_DecodeOneFrame);
BENCHMARK(BM_ConvertOneFrame);
BENCHMARK(BM_ChecksumOneFrame);
BENCHMARK(BM_MemcpyOneBuffer);
BENCHMARK(BM_MemcpyRandomChunks);
BENCHMARK(BM_AssembleOneBuffer);
BENCHMARK(BM_AssembleRandomChunks);

// Each pair names a benchmark and its baseline. The names are strings, so renaming a function
// means changing them here too. The chunked assembler is set against the chunked copy because both
// walk the same list of sizes.
FSCV_BENCHMARK_MAIN({{"BM_DecodeOneFrame", "BM_MemcpyOneBuffer"},
                     {"BM_ConvertOneFrame", "BM_MemcpyOneBuffer"},
                     {"BM_ChecksumOneFrame", "BM_MemcpyOneBuffer"},
                     {"BM_AssembleOneBuffer", "BM_MemcpyOneBuffer"},
                     {"BM_AssembleRandomChunks", "BM_MemcpyRandomChunks"}})
