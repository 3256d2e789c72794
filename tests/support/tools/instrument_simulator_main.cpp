// Runs the simulated instrument by hand: on a pseudo-terminal (the default; the port
// name to open in the program is printed; --port gives it a fixed one, so that a simulator
// started again after it was stopped comes back behind the same name, as a re-plugged
// adapter does) or on a loopback TCP port (--tcp). It answers
// commands and streams frames until interrupted: the sweeps of a carbon-fibre electrode
// with dopamine released every 10 to 20 s and at every stimulation, or with --sine the
// fixed travelling sine the tests decode.
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

void Usage()
{
    std::puts("usage: instrument_simulator [--tcp | --port PATH] [--period MS] [--chunks MAX] "
              "[--sine]\n"
              "  --tcp         listen on 127.0.0.1 instead of a pseudo-terminal\n"
              "  --port PATH   the pseudo-terminal's port name (a link made at PATH, whose\n"
              "                folder must exist; one left by an earlier run is replaced)\n"
              "  --period MS   frame period in milliseconds (default: the instrument's)\n"
              "  --chunks MAX  write the byte stream in random pieces of up to MAX bytes\n"
              "  --sine        send the tests' travelling sine instead of voltammograms");
}

} // namespace

int main(int argc, char** argv)
{
    bool tcp = false;
    double periodMs = 0;
    size_t chunks = 0;
    bool sine = false;
    std::string portPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tcp") == 0) {
            tcp = true;
        } else if (std::strcmp(argv[i], "--sine") == 0) {
            sine = true;
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            portPath = argv[++i];
        } else if (std::strcmp(argv[i], "--period") == 0 && i + 1 < argc) {
            periodMs = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--chunks") == 0 && i + 1 < argc) {
            chunks = size_t(std::atol(argv[++i]));
        } else {
            Usage();
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::unique_ptr<fscv::test::PtyPair> pty;
    std::unique_ptr<fscv::test::InstrumentSimulator> simulator;
    if (tcp && !portPath.empty()) {
        Usage();
        return 2;
    }
    if (tcp) {
        simulator = fscv::test::InstrumentSimulator::ListenOnLoopback();
        if (!simulator) {
            std::fputs("cannot listen on 127.0.0.1\n", stderr);
            return 1;
        }
        std::printf("Simulated 6230 listening on 127.0.0.1:%u\n", unsigned(simulator->Port()));
    } else {
        pty = portPath.empty()
                ? std::make_unique<fscv::test::PtyPair>()
                : std::make_unique<fscv::test::PtyPair>(fscv::test::PtyPair::AtPath(portPath));
        if (!pty->IsValid()) {
            std::fprintf(stderr, "cannot open a pseudo-terminal%s%s\n",
                         portPath.empty() ? "" : " at ", portPath.c_str());
            return 1;
        }
        simulator = std::make_unique<fscv::test::InstrumentSimulator>(*pty);
        std::printf("Simulated 6230 on serial port %s\n", pty->PortName().c_str());
    }
    simulator->SetSweepShape(sine ? fscv::test::InstrumentSimulator::SweepShape::TravellingSine
                                  : fscv::test::InstrumentSimulator::SweepShape::Voltammetry);
    if (periodMs > 0)
        simulator->SetFramePeriodMs(periodMs);
    if (chunks > 0)
        simulator->SetRandomChunks(chunks);
    std::fflush(stdout);

    size_t reported = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto commands = simulator->Commands();
        for (; reported < commands.size(); ++reported)
            std::printf("command %04X %s %s\n", unsigned(commands[reported].id),
                        commands[reported].name.c_str(), commands[reported].payload.c_str());
        std::fflush(stdout);
    }
    std::printf("%llu frames sent\n", static_cast<unsigned long long>(simulator->FramesSent()));
    return 0;
}
