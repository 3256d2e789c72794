// Throughput, first-byte latency and worker CPU of AsyncIOConnection over a pty pair
// and over loopback TCP, each against a bare poll-and-read loop on the same kind of
// descriptor in the same run.
//
// Counters:
//   bytes_per_second    bytes delivered per second of the run
//   median_latency_us   write of one byte on the far end -> its arrival at the reader
//   worker_cpu_percent  CPU time of the reading thread (getrusage RUSAGE_THREAD) as a
//                       percentage of one core over the run
//   lost_bytes          bytes written but not delivered (must be 0)
// The instrument streams 2016-byte frames at 100 Hz; the *TenTimesInstrumentRate runs
// offer ten times that (2016 bytes every millisecond) for two seconds.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/wxSocketIOConnection.h"
#include "platform/SerialPort.h"
#include "tests/support/LoopbackTcpServer.h"
#include "tests/support/PtyPair.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using fscv::test::LoopbackTcpServer;
using fscv::test::PtyPair;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kFrameBytes = 2016;
constexpr size_t kThroughputBytes = 8u << 20;
constexpr int kLatencySamples = 200;

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
         + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The far end of a link: writes bytes the reader under test receives.
struct FarEnd
{
    std::function<bool(const uint8_t*, size_t)> write;
};

// What a reader under test reports back: bytes counted, the arrival of the first byte
// after each Mark, and its own thread's CPU time between Begin and End.
class ReaderProbe
{
public:
    void Received(size_t count)
    {
        if (m_waitingForByte.load()) {
            m_arrival.store(Clock::now().time_since_epoch().count()); // before the flag drops
            m_waitingForByte.store(false);
        }
        m_bytes.fetch_add(count);
    }
    void MarkSent() { m_waitingForByte.store(true); }
    bool WaitArrival(Clock::rep& at, int timeoutMs = 2000)
    {
        auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_waitingForByte.load() && Clock::now() < until)
            std::this_thread::yield();
        at = m_arrival.load();
        return !m_waitingForByte.load();
    }
    size_t Bytes() const { return m_bytes.load(); }
    // Called on the reading thread.
    void SampleCpu(bool begin)
    {
        double now = ThreadCpuSeconds();
        if (begin)
            m_cpuBegin.store(now);
        else
            m_cpuEnd.store(now);
    }
    double CpuSeconds() const { return m_cpuEnd.load() - m_cpuBegin.load(); }
    std::atomic<int> cpuRequest{0}; // 1 = sample begin, 2 = sample end (on the reader thread)

private:
    std::atomic<size_t> m_bytes{0};
    std::atomic<bool> m_waitingForByte{false};
    std::atomic<Clock::rep> m_arrival{0};
    std::atomic<double> m_cpuBegin{0};
    std::atomic<double> m_cpuEnd{0};
};

void ServeCpuRequest(ReaderProbe& probe)
{
    int request = probe.cpuRequest.exchange(0);
    if (request)
        probe.SampleCpu(request == 1);
}

// The listener of the wrapper under test.
class ProbeListener : public AsyncIOListener
{
public:
    explicit ProbeListener(ReaderProbe& probe) : m_probe(probe) {}
    void OnIOEvent(AsyncIOEvent* event) override
    {
        ServeCpuRequest(m_probe);
        if (event->GetIOType() == AsyncIOEvent_Data)
            m_probe.Received(event->GetLength());
    }

private:
    ReaderProbe& m_probe;
};

// The baseline: a thread blocking in poll and reading whatever is there.
class BareReadLoop
{
public:
    BareReadLoop(int fd, ReaderProbe& probe) : m_fd(fd), m_probe(probe), m_thread([this] { Run(); })
    {}
    ~BareReadLoop()
    {
        m_running.store(false);
        m_thread.join();
    }

private:
    void Run()
    {
        std::vector<uint8_t> buffer(65536);
        while (m_running.load()) {
            ServeCpuRequest(m_probe);
            pollfd ready{m_fd, POLLIN, 0};
            if (poll(&ready, 1, 1) <= 0)
                continue;
            ssize_t n = read(m_fd, buffer.data(), buffer.size());
            if (n > 0)
                m_probe.Received(static_cast<size_t>(n));
        }
    }
    int m_fd;
    ReaderProbe& m_probe;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

// Asks the reading thread to sample its CPU clock. The wrapper's thread runs listener
// code only when an event comes, so one byte is sent to make it look.
void RequestCpuSample(ReaderProbe& probe, FarEnd& far, int request)
{
    probe.cpuRequest.store(request);
    uint8_t poke = 0;
    far.write(&poke, 1);
    auto until = Clock::now() + std::chrono::milliseconds(2000);
    while (probe.cpuRequest.load() != 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void WaitForBytes(const ReaderProbe& probe, size_t count, int timeoutMs)
{
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (probe.Bytes() < count && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Writes `total` bytes as fast as the link takes them; the time until all arrived.
void MeasureThroughput(benchmark::State& state, FarEnd& far, ReaderProbe& probe)
{
    std::vector<uint8_t> block(64 * 1024);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i);
    for (auto _ : state) {
        size_t start = probe.Bytes();
        auto begin = Clock::now();
        std::thread writer([&] {
            for (size_t sent = 0; sent < kThroughputBytes; sent += block.size())
                if (!far.write(block.data(), block.size()))
                    break;
        });
        WaitForBytes(probe, start + kThroughputBytes, 30000);
        writer.join();
        double elapsed = Seconds(Clock::now() - begin);
        state.SetIterationTime(elapsed);
        state.counters["bytes_per_second"] = (probe.Bytes() - start) / elapsed;
        state.counters["lost_bytes"] =
            static_cast<double>(start + kThroughputBytes - probe.Bytes());
    }
}

void MeasureLatency(benchmark::State& state, FarEnd& far, ReaderProbe& probe)
{
    for (auto _ : state) {
        std::vector<double> latencies;
        for (int i = 0; i < kLatencySamples; ++i) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(1500 + (i * 37) % 1000)); // off the poll phase
            uint8_t byte = static_cast<uint8_t>(i);
            probe.MarkSent();
            Clock::rep sent = Clock::now().time_since_epoch().count();
            far.write(&byte, 1);
            Clock::rep arrived = 0;
            if (!probe.WaitArrival(arrived))
                continue;
            latencies.push_back(Seconds(Clock::duration(arrived - sent)) * 1e6);
        }
        std::sort(latencies.begin(), latencies.end());
        double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
        state.SetIterationTime(median / 1e6);
        state.counters["median_latency_us"] = median;
        state.counters["p90_latency_us"] =
            latencies.empty() ? 0 : latencies[latencies.size() * 9 / 10];
        state.counters["samples"] = static_cast<double>(latencies.size());
    }
}

// 2016-byte frames every millisecond for two seconds, paced by the clock.
void MeasureTenTimesInstrumentRate(benchmark::State& state, FarEnd& far, ReaderProbe& probe)
{
    std::vector<uint8_t> frame(kFrameBytes, 0x5A);
    const int frames = 2000;
    for (auto _ : state) {
        RequestCpuSample(probe, far, 1);
        WaitForBytes(probe, probe.Bytes() + 1, 1000); // the poke itself
        size_t start = probe.Bytes();
        auto begin = Clock::now();
        for (int i = 0; i < frames; ++i) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(i));
            far.write(frame.data(), frame.size());
        }
        WaitForBytes(probe, start + frames * kFrameBytes, 5000);
        size_t delivered = probe.Bytes() - start;
        double elapsed = Seconds(Clock::now() - begin);
        RequestCpuSample(probe, far, 2);
        state.SetIterationTime(elapsed);
        state.counters["bytes_per_second"] = delivered / elapsed;
        state.counters["worker_cpu_percent"] = 100.0 * probe.CpuSeconds() / elapsed;
        state.counters["lost_bytes"] = static_cast<double>(frames * kFrameBytes - delivered);
    }
}

using Measurement = void (*)(benchmark::State&, FarEnd&, ReaderProbe&);

// --- pty -------------------------------------------------------------------------

void RunOverPty(benchmark::State& state, Measurement measure, bool async)
{
    PtyPair pty;
    if (!pty.IsValid()) {
        state.SkipWithError("no pty");
        return;
    }
    FarEnd far{[&](const uint8_t* data, size_t count) { return pty.Write(data, count, 10000); }};
    ReaderProbe probe;
    SerialIOConnectionSettings settings(pty.PortName(), 115200);
    if (async) {
        SerialIOConnection port(&settings);
        AsyncIOConnection wrapper(&port);
        ProbeListener listener(probe);
        wrapper.AddListener(&listener);
        measure(state, far, probe);
        wrapper.RemoveListener(&listener);
    } else {
        SerialIOConnection port(&settings); // same configuration, then read its descriptor directly
        BareReadLoop loop(static_cast<int>(port.GetHandle()), probe);
        measure(state, far, probe);
    }
}

void BM_Pty_Throughput_Async(benchmark::State& s)
{
    RunOverPty(s, MeasureThroughput, true);
}
void BM_Pty_Throughput_BareLoop(benchmark::State& s)
{
    RunOverPty(s, MeasureThroughput, false);
}
void BM_Pty_FirstByteLatency_Async(benchmark::State& s)
{
    RunOverPty(s, MeasureLatency, true);
}
void BM_Pty_FirstByteLatency_BareLoop(benchmark::State& s)
{
    RunOverPty(s, MeasureLatency, false);
}
void BM_Pty_TenTimesInstrumentRate_Async(benchmark::State& s)
{
    RunOverPty(s, MeasureTenTimesInstrumentRate, true);
}
void BM_Pty_TenTimesInstrumentRate_BareLoop(benchmark::State& s)
{
    RunOverPty(s, MeasureTenTimesInstrumentRate, false);
}

// --- loopback TCP ------------------------------------------------------------------

void RunOverTcp(benchmark::State& state, Measurement measure, bool async)
{
    LoopbackTcpServer server;
    wxSocketIOConnectionSettings settings("127.0.0.1", server.Port());
    wxSocketIOConnection client(&settings);
    if (!client.IsOpen() || !server.Accept()) {
        state.SkipWithError("no loopback TCP");
        return;
    }
    FarEnd far{[&](const uint8_t* data, size_t count) { return server.Send(data, count, 10000); }};
    ReaderProbe probe;
    if (async) {
        AsyncIOConnection wrapper(&client);
        ProbeListener listener(probe);
        wrapper.AddListener(&listener);
        measure(state, far, probe);
        wrapper.RemoveListener(&listener);
    } else {
        BareReadLoop loop(static_cast<int>(client.GetHandle()), probe);
        measure(state, far, probe);
    }
}

void BM_Tcp_Throughput_Async(benchmark::State& s)
{
    RunOverTcp(s, MeasureThroughput, true);
}
void BM_Tcp_Throughput_BareLoop(benchmark::State& s)
{
    RunOverTcp(s, MeasureThroughput, false);
}
void BM_Tcp_FirstByteLatency_Async(benchmark::State& s)
{
    RunOverTcp(s, MeasureLatency, true);
}
void BM_Tcp_FirstByteLatency_BareLoop(benchmark::State& s)
{
    RunOverTcp(s, MeasureLatency, false);
}
void BM_Tcp_TenTimesInstrumentRate_Async(benchmark::State& s)
{
    RunOverTcp(s, MeasureTenTimesInstrumentRate, true);
}
void BM_Tcp_TenTimesInstrumentRate_BareLoop(benchmark::State& s)
{
    RunOverTcp(s, MeasureTenTimesInstrumentRate, false);
}

} // namespace

#define FSCV_LINK_BENCH(name)                                                                      \
    BENCHMARK(name)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
FSCV_LINK_BENCH(BM_Pty_Throughput_BareLoop);
FSCV_LINK_BENCH(BM_Pty_Throughput_Async);
FSCV_LINK_BENCH(BM_Pty_FirstByteLatency_BareLoop);
FSCV_LINK_BENCH(BM_Pty_FirstByteLatency_Async);
FSCV_LINK_BENCH(BM_Pty_TenTimesInstrumentRate_BareLoop);
FSCV_LINK_BENCH(BM_Pty_TenTimesInstrumentRate_Async);
FSCV_LINK_BENCH(BM_Tcp_Throughput_BareLoop);
FSCV_LINK_BENCH(BM_Tcp_Throughput_Async);
FSCV_LINK_BENCH(BM_Tcp_FirstByteLatency_BareLoop);
FSCV_LINK_BENCH(BM_Tcp_FirstByteLatency_Async);
FSCV_LINK_BENCH(BM_Tcp_TenTimesInstrumentRate_BareLoop);
FSCV_LINK_BENCH(BM_Tcp_TenTimesInstrumentRate_Async);

FSCV_BENCHMARK_MAIN(
    {{"BM_Pty_Throughput_Async", "BM_Pty_Throughput_BareLoop"},
     {"BM_Pty_FirstByteLatency_Async", "BM_Pty_FirstByteLatency_BareLoop"},
     {"BM_Pty_TenTimesInstrumentRate_Async", "BM_Pty_TenTimesInstrumentRate_BareLoop"},
     {"BM_Tcp_Throughput_Async", "BM_Tcp_Throughput_BareLoop"},
     {"BM_Tcp_FirstByteLatency_Async", "BM_Tcp_FirstByteLatency_BareLoop"},
     {"BM_Tcp_TenTimesInstrumentRate_Async", "BM_Tcp_TenTimesInstrumentRate_BareLoop"}})
