// One hour of recording at 10 Hz (36,000 sweeps of 1000 samples) written to
// and read back from a ".fscv" file, beside plain write()/read() of the same
// bytes in the same run as the baseline:
//  - Append keeps the header rewrite after every sweep (crash safety).
//  - Sequential read goes record by record as review does (into float buffers,
//    and into ComplexArray sweeps as the main window's ring takes them).
//  - SeekTime finds and reads the record at random times across the hour.
//  - RecordingSecond appends one second of a recording at 100 sweeps a second
//    (100 noisy sweeps, others in every iteration) to a file that grows as a
//    recording does, and with /synced:1 then syncs it to the disk as the
//    recording does once a second; /synced:0 is its baseline. The difference
//    is what the sync adds to each second of the worker's time.
// Files live in a temporary folder removed at exit.

#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/PendingSync.h"
#include "storage/files/SweepArrays.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kSamples = 1000;
constexpr uint32_t kSweeps = 36000;
// A record takes 16 bytes besides its samples, 4016 in all. The plain benchmarks use this size so
// that they move the same number of bytes per sweep.
constexpr uint64_t kRecordSize = 16 + 4 * kSamples;
// 1024 bytes, then the waveform's 4000, then the records: 5024 + 36000 * 4016 = 144,581,024 bytes.
// A change to the file layout must be carried into these constants, or the baselines and
// throughput figures no longer match the file.
constexpr uint64_t kFileBytes = 1024 + 4 * kSamples + kSweeps * kRecordSize;
const rzHighTime kStart(1700000000, 0.0);

rzHighTime SweepTime(uint32_t k)
{
    // Each time is computed from the start instead of from the previous sweep, so rounding errors
    // do not pile up; sweep 600 lies 60 seconds in.
    return rzHighTime::AddSeconds(kStart, 0.1 * k);
}

class BenchFolder
{
public:
    BenchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fscv-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real folder name only after the call.
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~BenchFolder()
    {
        // The error_code overload reports failure without a filesystem exception, which must not
        // leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

BenchFolder& Folder()
{
    // Created on first use and destroyed at normal program exit, which is when the folder and
    // whatever is still in it are removed.
    static BenchFolder folder;
    return folder;
}

std::vector<float> Samples(uint32_t k)
{
    std::vector<float> samples(kSamples);
    // The values depend only on k and i, so every run writes the same data: for k = 100, sample
    // 200 is 3 * 0.5 + 0.2 = 1.7.
    for (uint32_t i = 0; i < kSamples; ++i)
        samples[i] = float(k % 97) * 0.5f + float(i) * 0.001f;
    return samples;
}

// Creates the file, writes the waveform and then appends all the sweeps, stopping with false at
// the first failure.
bool WriteRecording(const std::string& path)
{
    FSCV_BinaryFile file;
    if (!file.Create(path))
        return false;
    const std::vector<float> waveform = Samples(0);
    if (!file.WriteWaveformSamples(waveform.data(), kSamples))
        return false;
    std::vector<float> samples = Samples(1);
    for (uint32_t k = 0; k < kSweeps; ++k) {
        // Only the first sample changes from sweep to sweep, so the timed append loop spends
        // almost nothing on making data.
        samples[0] = float(k);
        if (!file.AppendSamples(samples.data(), kSamples, SweepTime(k)))
            return false;
    }
    return true;
}

// The recording read by the read benchmarks, written once.
const std::string& ReadFixture()
{
    // The library may call a benchmark function several times; the static keeps the 144 MB file
    // from being written again. The read benchmarks call this before their timed loops.
    static const std::string path = [] {
        const std::string p = Folder().File("fixture.fscv");
        if (!WriteRecording(p))
            std::abort();
        return p;
    }();
    return path;
}

void BM_Append(benchmark::State& state)
{
    const std::string path = Folder().File("append.fscv");
    for (auto _ : state) {
        // From the second iteration on, the path already exists, so this also relies on Create
        // starting the recording afresh.
        if (!WriteRecording(path))
            state.SkipWithError("append failed");
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

// Sweeps of an electrode: a background current with a peak and noise.
const std::vector<std::vector<float>>& NoisySweeps()
{
    static const std::vector<std::vector<float>> sweeps = [] {
        std::mt19937 random(4102);
        std::normal_distribution<float> noise(0.0f, 0.4f);
        // 257 shares no factor with the 100 sweeps of an iteration, so successive iterations start
        // at different sweeps: 0, 100, 200, then 43. The starting point repeats only after 257
        // iterations.
        std::vector<std::vector<float>> made(257, std::vector<float>(kSamples));
        for (size_t k = 0; k < made.size(); ++k)
            for (uint32_t i = 0; i < kSamples; ++i) {
                const float x = float(i) / float(kSamples);
                // The peak sits at sample 300 and its height steps from 0 to 18 with k % 7. For k
                // = 5, sample 300 is 6 + 15 = 21 before noise.
                const float peak = 3.0f * std::exp(-(x - 0.3f) * (x - 0.3f) * 400.0f);
                made[k][i] = 20.0f * x + peak * float(k % 7) + noise(random);
            }
        return made;
    }();
    return sweeps;
}

void BM_RecordingSecond(benchmark::State& state)
{
    constexpr uint32_t kSweepsPerSecond = 100;
    const bool synced = state.range(0) != 0;
    const std::string path = Folder().File(synced ? "synced.fscv" : "unsynced.fscv");
    FSCV_BinaryFile file;
    const std::vector<float> waveform = Samples(0);
    if (!file.Create(path) || !file.WriteWaveformSamples(waveform.data(), kSamples)) {
        state.SkipWithError("cannot create the recording");
        return;
    }
    const std::vector<std::vector<float>>& sweeps = NoisySweeps();
    // k runs on across iterations, so times keep rising and the file keeps growing: 300 iterations
    // append 30,000 sweeps, about 120 MB.
    uint32_t k = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kSweepsPerSecond; ++i, ++k) {
            // The sweeps were made before the loop, so drawing the noise is not part of the
            // timing, and both variants write the same data.
            const std::vector<float>& sweep = sweeps[k % sweeps.size()];
            if (!file.AppendSamples(sweep.data(), kSamples, SweepTime(k))) {
                state.SkipWithError("append failed");
                return;
            }
        }
        // With synced off, the && stops before a PendingSync is even constructed, so the two
        // variants differ only by the sync.
        if (synced && !fscv::files::PendingSync(file.GetFileDescriptor(), std::string()).Run()) {
            state.SkipWithError("sync failed");
            return;
        }
    }
    file.Close();
    ::unlink(path.c_str());
    // Counts the appended records only, 401,600 bytes an iteration; the header and waveform were
    // written before the timing began.
    state.SetBytesProcessed(int64_t(state.iterations() * kSweepsPerSecond * kRecordSize));
}

void BM_PlainWrite(benchmark::State& state)
{
    const std::string path = Folder().File("plain.bin");
    // One buffer covers both the header and the waveform, 5024 bytes, so the records start at the
    // same offset as in the recording.
    std::vector<char> header(1024 + 4 * kSamples, 0);
    std::vector<char> record(kRecordSize, 1);
    for (auto _ : state) {
        // O_TRUNC empties the file left by the previous iteration, so each one writes the full
        // length again.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        bool ok = fd >= 0 && ::write(fd, header.data(), header.size()) == ssize_t(header.size());
        // One write per record, as many calls as there are sweeps. A short write counts as a
        // failure, and ok then ends the loop while the descriptor is still closed below.
        for (uint32_t k = 0; ok && k < kSweeps; ++k)
            ok = ::write(fd, record.data(), record.size()) == ssize_t(record.size());
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            state.SkipWithError("plain write failed");
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_SequentialRead(benchmark::State& state)
{
    const std::string& path = ReadFixture();
    std::vector<float> samples(kSamples);
    for (auto _ : state) {
        FSCV_BinaryFile file(path);
        rzHighTime time;
        // Record 0 is read by index to set the starting place; the loop then takes the other
        // 35,999 in order. Opening the file is inside the timing, as it is in BM_PlainRead.
        bool ok = file.ReadRecordSamples(0, samples.data(), &time);
        for (uint32_t k = 1; ok && k < kSweeps; ++k)
            ok = file.ReadNextRecordSamples(samples.data(), &time);
        if (!ok)
            state.SkipWithError("sequential read failed");
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_SequentialReadIntoSweeps(benchmark::State& state)
{
    const std::string& path = ReadFixture();
    // Declared outside the loop so that the same array receives every record of every iteration.
    ComplexArray sweep;
    for (auto _ : state) {
        FSCV_BinaryFile file(path);
        bool ok = file.ReadRecord(0, sweep);
        for (uint32_t k = 1; ok && k < kSweeps; ++k)
            ok = file.ReadNextRecord(sweep);
        if (!ok)
            state.SkipWithError("sequential read failed");
        benchmark::DoNotOptimize(sweep.Data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = ReadFixture();
    std::vector<char> header(1024 + 4 * kSamples);
    std::vector<char> record(kRecordSize);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        // Reading the header and waveform moves the file position to the first record, so the loop
        // needs no seek.
        bool ok = fd >= 0 && ::read(fd, header.data(), header.size()) == ssize_t(header.size());
        for (uint32_t k = 0; ok && k < kSweeps; ++k)
            ok = ::read(fd, record.data(), record.size()) == ssize_t(record.size());
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            state.SkipWithError("plain read failed");
        benchmark::DoNotOptimize(record.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_SeekTime(benchmark::State& state)
{
    FSCV_BinaryFile file(ReadFixture());
    std::mt19937 random(36000);
    // The upper limit is the last sweep's time, 0.1 * 35999 = 3599.9 seconds, so the times asked
    // for stay within the recording.
    std::uniform_real_distribution<double> offset(0.0, 0.1 * (kSweeps - 1));
    std::vector<float> samples(kSamples);
    for (auto _ : state) {
        const rzHighTime time = rzHighTime::AddSeconds(kStart, offset(random));
        uint32_t index = 0;
        // The index is used only if the search succeeded, since || skips the read otherwise.
        if (!file.FindRecordAtTime(time, &index) || !file.ReadRecordSamples(index, samples.data()))
            state.SkipWithError("seek failed");
        benchmark::DoNotOptimize(samples.data());
    }
}

// SeekTime's baseline: one record read with pread() at a random place.
void BM_PlainRecordRead(benchmark::State& state)
{
    const int fd = ::open(ReadFixture().c_str(), O_RDONLY);
    std::mt19937 random(36000);
    std::uniform_int_distribution<uint32_t> record(0, kSweeps - 1);
    std::vector<char> bytes(kRecordSize);
    for (auto _ : state) {
        // Record 2 starts at 5024 + 2 * 4016 = 13056. The highest index, 35999, ends exactly at
        // the file's last byte, so a full read is expected everywhere.
        const off_t at = off_t(1024 + 4 * kSamples + record(random) * kRecordSize);
        if (fd < 0 || ::pread(fd, bytes.data(), bytes.size(), at) != ssize_t(bytes.size()))
            state.SkipWithError("plain record read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    if (fd >= 0)
        ::close(fd);
}

// The iteration count is fixed because each one writes the whole 144 MB. Real time is used since
// waiting for the disk does not show up as CPU time.
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Five minutes of a recording, each way.
BENCHMARK(BM_RecordingSecond)
    ->ArgName("synced")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SequentialReadIntoSweeps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// A single lookup is short, so the library chooses the iteration count here and the unit is
// microseconds.
BENCHMARK(BM_SeekTime)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainRecordRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

// The /synced: parts come from the ArgName and Arg values at the registration and must match them.
FSCV_BENCHMARK_MAIN({{"BM_Append", "BM_PlainWrite"},
                     {"BM_RecordingSecond/synced:1", "BM_RecordingSecond/synced:0"},
                     {"BM_RecordingSecond/synced:0", ""},
                     {"BM_SequentialRead", "BM_PlainRead"},
                     {"BM_SequentialReadIntoSweeps", "BM_PlainRead"},
                     {"BM_SeekTime", "BM_PlainRecordRead"}})
