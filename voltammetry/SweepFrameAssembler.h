#pragma once

// Cuts sweep frames out of the instrument's received byte stream, decodes
// them into ADC codes and currents and hands each accepted sweep to a sink.
//
// Threads: Append, Reset and the sink run on the receiving thread (the
// connection's worker). SetConverter, GetConverter, ClearRawSamples,
// SetRejectBadChecksum and GetStatistics may be called from any thread.
//
// Resynchronisation: bytes before a frame header are dropped. A candidate
// frame is refused (and the search goes on one byte further) when its last
// byte is not ETX, or when a complete header starts inside it, which means
// the frame was cut short and the next one began early; the search then
// restarts at that inner header. So neither garbage nor a short frame is ever
// published, and the frame after a short one is not lost.
//
// The checksum in the trailer is compared with SweepFrame::ComputeChecksum
// and mismatches (a checksum that is not two hex digits among them) are
// counted; a mismatching frame is refused only when SetRejectBadChecksum(true)
// was called, since the instrument's checksum rule is not known for certain.

#include "voltammetry/DataConverter.h"
#include "voltammetry/SweepFrame.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct SweepFrameStatistics
{
    uint64_t frames = 0;         // sweeps published
    uint64_t bytesDiscarded = 0; // bytes dropped while searching for a header
    uint64_t framesRejected = 0; // candidates with a header but a bad body
    uint64_t checksumMismatches = 0;
    uint64_t emptyFrames = 0; // frames without sample words: not published, counted lost
    uint64_t cycleGaps = 0;   // times the cycle id jumped
    uint64_t lostCycles = 0;  // cycle ids missing in total (modulo 256 per jump)
};

struct DecodedSweep
{
    uint8_t cycleId = 0;
    int sampleCount = 0; // decoded codes: the index of the reference word
    int lostBefore = 0;  // cycle ids skipped since the previous sweep
    bool checksumMatches = false;
    const int32_t* codes = nullptr;  // 1000 entries; those from sampleCount on are 0
    const float* currents = nullptr; // 1000 entries in the converter's unit (nA)
};

class SweepFrameAssembler
{
public:
    using Sink = std::function<void(const DecodedSweep&)>;

    explicit SweepFrameAssembler(Sink sink = Sink());

    SweepFrameAssembler(const SweepFrameAssembler&) = delete;
    SweepFrameAssembler& operator=(const SweepFrameAssembler&) = delete;

    void SetSink(Sink sink);

    // Receiving thread: takes the next bytes of the stream.
    void Append(const uint8_t* data, size_t count);

    // Receiving thread: forgets buffered bytes and the last cycle id (after a
    // reconnect the stream starts afresh).
    void Reset();

    void SetConverter(const DataConverter& converter);
    DataConverter GetConverter() const;
    bool SetConverterGain(double gain);

    void ClearRawSamples();
    void CopyRawSamples(uint8_t* out) const; // 2000 bytes of the last accepted frame

    void SetRejectBadChecksum(bool reject);
    SweepFrameStatistics GetStatistics() const;

    // The buffers of the last sweep; read them only inside the sink or while
    // no bytes are being appended.
    const int32_t* Codes() const { return m_Codes; }
    const float* Currents() const { return m_Currents; }
    int LastCycleId() const { return m_LastCycleId; }

private:
    size_t Scan(const uint8_t* data, size_t length);
    bool IsAcceptable(const uint8_t* frame, size_t& innerHeader, bool& checksumMatches);
    void Publish(const uint8_t* frame, bool checksumMatches);
    void FlushCounters();

    Sink m_Sink;
    std::vector<uint8_t> m_Pending; // bytes of an incomplete candidate frame

    mutable std::mutex m_Mutex; // guards the converter, the raw bytes, the statistics
    DataConverter m_Converter;
    uint8_t m_RawSamples[SweepFrame::kSampleBytes];
    SweepFrameStatistics m_Statistics;
    std::atomic<bool> m_RejectBadChecksum;

    // Counters gathered during one Append, added to the statistics at its end.
    uint64_t m_Discarded = 0;
    uint64_t m_Rejected = 0;

    int m_LastCycleId = -1;
    int32_t m_Codes[SweepFrame::kWordCount];
    float m_Currents[SweepFrame::kWordCount];
};
