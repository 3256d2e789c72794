// Checks a recording against the frames the instrument simulator sent: the first
// record tells the cycle id, each next one is one on, except after lost sweeps.
#pragma once

#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/InstrumentSimulator.h"
#include "voltammetry/DataConverter.h"
#include "voltammetry/SweepFrame.h"
#include "voltammetry/k6230.h"

#include <cstdint>
#include <vector>
#include <gtest/gtest.h>

namespace fscv::test {

constexpr int kDefaultSetupSamples = 818; // samples per sweep of the instrument's default Setup

// The currents the program must compute from the frame of this cycle id.
inline std::vector<float> ExpectedCurrents(k6230& instrument, uint8_t cycleId, int samples)
{
    std::vector<int32_t> codes(SweepFrame::kWordCount, 0);
    for (int k = 0; k < samples; ++k)
        codes[size_t(k)] = InstrumentSimulator::SampleCode(cycleId, k);
    std::vector<float> currents(SweepFrame::kWordCount);
    const DataConverter adc = instrument.GetAdcConverter();
    ConvertSweepCodes(codes.data(), samples, adc.StepPerGain(), adc.ZeroPerGain(), currents.data());
    return currents;
}

inline bool RecordIs(const float* record, const std::vector<float>& expected, int samples)
{
    for (int k = 0; k < samples; ++k)
        if (record[k] != expected[size_t(k)])
            return false;
    return true;
}

// Every record against the frames; the number of cycle ids skipped, -1 when a record
// is no frame at all or comes more than maxStep ids after the one before.
inline int CheckRecordsAgainstFrames(FSCV_BinaryFile& file, k6230& instrument,
                                     int samples = kDefaultSetupSamples, int maxStep = 3)
{
    std::vector<float> record(static_cast<size_t>(samples));
    EXPECT_TRUE(file.ReadRecordSamples(0, record.data()));
    int id = -1;
    for (int c = 0; c < 256 && id < 0; ++c)
        if (RecordIs(record.data(), ExpectedCurrents(instrument, uint8_t(c), samples), samples))
            id = c;
    EXPECT_GE(id, 0) << "the first record matches no frame";
    int skipped = 0;
    for (uint32_t i = 1; i < file.GetRecordCount() && id >= 0; ++i) {
        EXPECT_TRUE(file.ReadRecordSamples(i, record.data())) << i;
        int step = 1;
        while (step <= maxStep
               && !RecordIs(record.data(),
                            ExpectedCurrents(instrument, uint8_t(id + step), samples), samples))
            ++step;
        EXPECT_LE(step, maxStep) << "record " << i << " is no frame after cycle " << id;
        if (step > maxStep)
            return -1;
        skipped += step - 1;
        id = (id + step) & 0xFF;
    }
    return skipped;
}

} // namespace fscv::test
