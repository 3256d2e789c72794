#pragma once
// A simulated 6230 instrument that speaks its serial protocol byte for byte, for tests
// and benchmarks. It is written independently of the program's own encoder and decoder
// so that each checks the other.
//
// Commands (host -> instrument): STX, four hex digits of the command id, the payload as
// uppercase hex, two hex digits of checksum, ETX; the checksum is the ones' complement of
// the 8-bit sum of the ASCII codes of the id digits and the payload characters.
// Every well-formed command is answered with an Ack packet (id 0000, STX "00003F" ETX);
// a packet with a bad checksum, an unknown id or a wrong payload length gets a Nack
// (id 0001, STX "00013E" ETX), and so does every command while RefuseCommands(true).
//
// Modes: Begin streams the Cycle count of frames, Continuous streams until the next mode
// command, DoStim streams sweep1 + stim + sweep2 frames, Condition and Idle stop.
// Frames go out every sweep period (the Setup period, or SetFramePeriodMs).
//
// Frame contents (2016 bytes): STX "000B07D151" ETX, the cycle id, 1000 big-endian words,
// two hex checksum characters, ETX. For n samples per sweep (from Setup:
// n = trunc(2 (dac_start - dac_end) / (ad_step dac_step) - 1), at most 998) the frame
// carries n + 1 sample words, the last of them the reference word, then ASCII "00"
// padding up to word 998; word 999 is '0', '0' | (top two bits of the reference code).
// Sample k of the sweep with cycle id c has the 18-bit code SampleCode(c, k):
//     round(120000 sin(2 pi (k + 7 c) / 1000)), moved up by one when its low 16 bits
//     would read as a padding word (0x3030).
// That fixed travelling sine is what tests check the decoding against. Run by hand, the
// simulator sends SweepShape::Voltammetry instead: the currents of a carbon-fibre
// electrode (SimulatedElectrode) at the potentials of the Setup it was sent, as codes
// through the gain the program converts with (44200 until a SetGain command, then that
// index's table entry), with a release of dopamine at every DoStim's stimulation.
// The trailer checksum is the ones' complement of the 8-bit sum of the cycle id and the
// 2000 sample bytes.
//
// Thread safety: the simulator runs one thread of its own; every public operation may be
// called from any thread.

#include "tests/support/PtyPair.h"
#include "tests/support/SimulatedElectrode.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fscv::test {

class InstrumentSimulator
{
public:
    // Damage applied to the next frame sent.
    enum class Garble
    {
        None,
        CorruptHeader, // one header byte changed: the frame must be dropped
        CutShort,      // only the first half of the frame is sent
        WrongTrailer,  // the final ETX replaced: the frame must be dropped
        CorruptSample, // one sample byte flipped, checksum left as it was
        GarbageBefore, // 37 random bytes before the frame (the frame itself is good)
        NoSamples,     // a whole frame whose only word is the reference (no sample)
    };

    struct Command
    {
        uint16_t id = 0;
        std::string name;
        std::string payload;                    // the hex text as received
        std::map<std::string, uint32_t> fields; // decoded arguments by layout name
        bool checksumOk = false;
    };

    enum class SweepShape
    {
        TravellingSine, // SampleCode: the fixed shape of the tests
        Voltammetry,    // what a carbon-fibre electrode gives (SimulatedElectrode)
    };

    // --- Pure protocol helpers -------------------------------------------------------
    static int32_t SampleCode(uint8_t cycleId, int sample);
    static std::vector<uint8_t> BuildFrame(uint8_t cycleId, int samplesPerSweep);
    // A frame of these codes: the samples, then the reference word (at most 999 words;
    // codes whose low 16 bits read as padding are moved up by one).
    static std::vector<uint8_t> BuildFrameOfCodes(uint8_t cycleId, std::vector<int32_t> codes);
    static uint8_t PacketChecksum(const std::string& idAndPayload);
    static std::string BuildPacket(uint16_t id, const std::string& payloadHex);
    static const char* CommandName(uint16_t id);
    // Samples per sweep of the default Setup (2808, 350, 2, 3): 818.
    static int SamplesFromSetup(uint16_t dacStart, uint16_t dacEnd, uint8_t dacStep,
                                uint8_t adStep);

    // --- Running simulator ----------------------------------------------------------
    // Plays the instrument at the master side of `pty` (which must outlive it).
    explicit InstrumentSimulator(PtyPair& pty);
    // Plays the instrument as a TCP server on 127.0.0.1; Port() tells the port.
    static std::unique_ptr<InstrumentSimulator> ListenOnLoopback();
    ~InstrumentSimulator();
    InstrumentSimulator(const InstrumentSimulator&) = delete;
    InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

    uint16_t Port() const { return m_port; }

    // Overrides the sweep period of the frames (0 restores the Setup period).
    void SetFramePeriodMs(double ms);
    // Splits every write into chunks of 1 .. maxChunk bytes (0 turns it off).
    void SetRandomChunks(size_t maxChunk, uint32_t seed = 1);
    void GarbleNextFrame(Garble garble);
    // The next frame's cycle id jumps by `skipped` + 1.
    void SkipCycleIds(int skipped);
    void RefuseCommands(bool refuse);
    // Refuses (Nack) every command of this id from now on, and does not act on it.
    void RefuseCommand(uint16_t id);
    // Receives but neither answers nor streams.
    void SetSilent(bool silent);
    // Unplugs the link: the pty's master is closed and a new pair is made behind the
    // same port name (the program's port sees a hang-up and must reopen); a TCP client
    // is disconnected and the next one accepted. Streaming state is kept.
    void DropLink();
    // The instrument goes away (pty only): the master is closed and nothing takes its
    // place, so the port name leads nowhere, until PlugIn makes a new pair behind it.
    // It sweeps on meanwhile, unheard, as an instrument whose cable was pulled.
    void Unplug();
    void PlugIn();
    // Starts streaming frames as if Continuous had been received (for benchmarks and
    // decoder tests that need no host).
    void StartStreaming();
    // What the frames carry from the next one on (the travelling sine by default).
    void SetSweepShape(SweepShape shape);

    std::vector<Command> Commands() const;
    void ClearCommands();
    // Waits until at least `count` commands were received; false on time-out.
    bool WaitForCommands(size_t count, int timeoutMs);
    // Waits until `count` frames were sent in total; false on time-out.
    bool WaitForFrames(uint64_t count, int timeoutMs);
    uint64_t FramesSent() const { return m_framesSent.load(); }
    // The cycle id of the last frame queued for the link; -1 before the first. Once the
    // simulator is silent, a host that has taken in this id has everything that was sent.
    int LastSentCycleId() const { return m_lastSentCycleId.load(); }
    uint8_t NextCycleId() const;
    int SamplesPerSweep() const;
    bool IsStreaming() const;

private:
    enum class Transport
    {
        Pty,
        Tcp
    };
    InstrumentSimulator(Transport transport, PtyPair* pty);

    void Run();
    int CurrentFd();
    void HandleInput(const uint8_t* data, size_t count);
    void HandlePacket(const std::string& packet);
    void ApplyCommand(const Command& command);
    void Queue(const std::vector<uint8_t>& bytes);
    void Queue(const std::string& bytes);
    void Flush(int fd);
    void SendFrameIfDue();
    std::vector<uint8_t> BuildNextFrame(int samples);
    enum LinkRequest : int
    {
        kNoRequest,
        kDrop,
        kUnplug,
        kPlugIn
    };
    void DoDrop(LinkRequest request);
    double FramePeriodMs() const;

    Transport m_transport;
    PtyPair* m_pty = nullptr;
    int m_listenFd = -1;
    int m_clientFd = -1;
    uint16_t m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    std::atomic<bool> m_running{true};
    std::atomic<int> m_linkRequest{kNoRequest};
    void RequestLink(LinkRequest request);

    // Guarded by m_mutex.
    std::vector<Command> m_commands;
    std::string m_input;
    std::deque<uint8_t> m_output;
    double m_periodOverrideMs = 0.0;
    size_t m_maxChunk = 0;
    std::mt19937 m_random{1};
    std::deque<Garble> m_garbles;
    int m_skip = 0;
    bool m_refuse = false;
    std::set<uint16_t> m_refusedIds;
    bool m_silent = false;
    // Instrument state.
    uint16_t m_dacStart = 2808, m_dacEnd = 350;
    uint8_t m_dacStep = 2, m_adStep = 3;
    uint8_t m_sweepTrigger = 199, m_sweepTrigger10us = 0;
    uint8_t m_cycleCount = 200;
    long m_framesLeft = 0; // -1: continuous
    uint8_t m_cycleId = 0;
    double m_nextFrameMs = 0.0; // on the simulator's clock
    SweepShape m_shape = SweepShape::TravellingSine;
    SimulatedElectrode m_electrode;
    double m_gainValue = SimulatedElectrode::kDefaultGain;
    double m_sweepSeconds = 0.0; // sweeps streamed so far, in seconds of sweep periods
    std::atomic<uint64_t> m_framesSent{0};
    std::atomic<int> m_lastSentCycleId{-1};
};

} // namespace fscv::test
