#include "voltammetry/SweepFrameAssembler.h"

#include <algorithm>
#include <cstring>

using namespace SweepFrame;

SweepFrameAssembler::SweepFrameAssembler(Sink sink)
    : m_Sink(std::move(sink)),
      m_RejectBadChecksum(false)
{
    m_Pending.reserve(kFrameSize);
    std::memset(m_RawSamples, 0, sizeof(m_RawSamples));
    std::memset(m_Codes, 0, sizeof(m_Codes));
    std::fill(m_Currents, m_Currents + kWordCount, 0.0f);
}

void SweepFrameAssembler::SetSink(Sink sink)
{
    m_Sink = std::move(sink);
}

void SweepFrameAssembler::Append(const uint8_t* data, size_t count)
{
    while (count > 0) {
        if (m_Pending.empty()) {
            // Frames that arrive whole are decoded in place; only the tail of
            // an incomplete frame is kept.
            const size_t used = Scan(data, count);
            m_Pending.assign(data + used, data + count);
            break;
        }
        const size_t take = std::min(count, kFrameSize - m_Pending.size());
        m_Pending.insert(m_Pending.end(), data, data + take);
        data += take;
        count -= take;
        const size_t used = Scan(m_Pending.data(), m_Pending.size());
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + used);
    }
    FlushCounters();
}

// Publishes every acceptable frame in data[0, length) and returns the number
// of bytes that are finished with; the rest is the start of a frame that may
// still complete (shorter than a frame).
size_t SweepFrameAssembler::Scan(const uint8_t* data, size_t length)
{
    size_t pos = 0;
    while (pos < length) {
        const void* stx = std::memchr(data + pos, kStx, length - pos);
        if (!stx) {
            m_Discarded += length - pos;
            return length;
        }
        const size_t start = static_cast<const uint8_t*>(stx) - data;
        m_Discarded += start - pos;
        pos = start;

        const size_t available = length - pos;
        const size_t compared = std::min(available, kHeaderSize);
        if (std::memcmp(data + pos, kHeader, compared) != 0) {
            ++m_Discarded;
            ++pos;
            continue;
        }
        if (available < kFrameSize)
            return pos;

        size_t innerHeader = 0;
        bool checksumMatches = false;
        if (!IsAcceptable(data + pos, innerHeader, checksumMatches)) {
            ++m_Rejected;
            const size_t skip = innerHeader ? innerHeader : 1;
            m_Discarded += skip;
            pos += skip;
            continue;
        }
        Publish(data + pos, checksumMatches);
        pos += kFrameSize;
    }
    return pos;
}

bool SweepFrameAssembler::IsAcceptable(const uint8_t* frame, size_t& innerHeader,
                                       bool& checksumMatches)
{
    // A header inside the frame means this one was cut short.
    const size_t lastHeaderStart = kFrameSize - kHeaderSize;
    for (size_t i = 1; i <= lastHeaderStart;) {
        const void* stx = std::memchr(frame + i, kStx, lastHeaderStart + 1 - i);
        if (!stx)
            break;
        i = static_cast<const uint8_t*>(stx) - frame;
        if (std::memcmp(frame + i, kHeader, kHeaderSize) == 0) {
            innerHeader = i;
            return false;
        }
        ++i;
    }
    if (frame[kTrailerOffset] != kEtx)
        return false;
    // The trailer's checksum rule is not confirmed on the instrument, so a checksum
    // that is not even hex text is only a mismatch, like a wrong one.
    uint8_t received = 0;
    checksumMatches = ReadChecksum(frame, received) && received == ComputeChecksum(frame);
    if (!checksumMatches) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Statistics.checksumMismatches;
    }
    return checksumMatches || !m_RejectBadChecksum.load(std::memory_order_relaxed);
}

void SweepFrameAssembler::Publish(const uint8_t* frame, bool checksumMatches)
{
    const uint8_t cycleId = frame[kCycleIdOffset];
    // A frame without sample words (all padding, or the reference word alone at
    // index 0) holds no sweep: it is not published, and it leaves the last cycle
    // id as it was, so the next sweep counts it as lost and the gap is reported.
    const int sampleCount = DecodeSweepSamples(frame + kSamplesOffset, m_Codes);
    if (sampleCount <= 0) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Statistics.emptyFrames;
        return;
    }

    int lost = 0;
    if (m_LastCycleId >= 0)
        lost = (cycleId - (m_LastCycleId + 1)) & 0xFF;
    m_LastCycleId = cycleId;

    DataConverter converter;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        CopySampleArea(frame, m_RawSamples);
        converter = m_Converter;
        if (lost > 0) {
            ++m_Statistics.cycleGaps;
            m_Statistics.lostCycles += lost;
        }
    }

    ConvertSweepCodes(m_Codes, sampleCount, converter.StepPerGain(), converter.ZeroPerGain(),
                      m_Currents);

    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Statistics.frames;
    }

    if (m_Sink) {
        DecodedSweep sweep;
        sweep.cycleId = cycleId;
        sweep.sampleCount = sampleCount;
        sweep.lostBefore = lost;
        sweep.checksumMatches = checksumMatches;
        sweep.codes = m_Codes;
        sweep.currents = m_Currents;
        m_Sink(sweep);
    }
}

void SweepFrameAssembler::FlushCounters()
{
    if (m_Discarded == 0 && m_Rejected == 0)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Statistics.bytesDiscarded += m_Discarded;
    m_Statistics.framesRejected += m_Rejected;
    m_Discarded = 0;
    m_Rejected = 0;
}

void SweepFrameAssembler::Reset()
{
    m_Pending.clear();
    m_LastCycleId = -1;
}

void SweepFrameAssembler::SetConverter(const DataConverter& converter)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Converter = converter;
}

DataConverter SweepFrameAssembler::GetConverter() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Converter;
}

bool SweepFrameAssembler::SetConverterGain(double gain)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Converter.SetGain(gain);
}

void SweepFrameAssembler::ClearRawSamples()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::memset(m_RawSamples, 0, sizeof(m_RawSamples));
}

void SweepFrameAssembler::CopyRawSamples(uint8_t* out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::memcpy(out, m_RawSamples, sizeof(m_RawSamples));
}

void SweepFrameAssembler::SetRejectBadChecksum(bool reject)
{
    m_RejectBadChecksum.store(reject, std::memory_order_relaxed);
}

SweepFrameStatistics SweepFrameAssembler::GetStatistics() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Statistics;
}
