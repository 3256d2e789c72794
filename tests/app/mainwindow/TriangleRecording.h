// A recording for the main-window review tests: sweeps of kTriangleSamples samples from
// -0.4 V to 1.1 V and back, `period` seconds apart from 1700000000 s; sample k of record
// r holds current(r, k).
#pragma once

#include "core/ComplexArray.h"
#include "core/rzHighTime.h"
#include "storage/files/FSCV_BinaryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace fscv::test {

constexpr int kTriangleSamples = 100;

inline void WriteTriangleRecording(const std::string& path, int records,
                                   const std::function<double(int, int)>& current,
                                   double period = 0.1)
{
    const double low = -0.4;
    const double high = 1.1;
    const double step = 2.0 * (high - low) / kTriangleSamples;
    ComplexArray waveform;
    for (int k = 0; k < kTriangleSamples; ++k)
        waveform.AppendReal(low + std::min(k, kTriangleSamples - k) * step);
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.WriteWaveform(waveform));
    ASSERT_TRUE(file.SetSweepPeriod(period));
    for (int r = 0; r < records; ++r) {
        ComplexArray sweep;
        for (int k = 0; k < kTriangleSamples; ++k)
            sweep.AppendReal(current(r, k));
        ASSERT_TRUE(file.AppendRecord(
            sweep, rzHighTime::AddSeconds(rzHighTime(1700000000, 0.0), r * period)));
    }
}

} // namespace fscv::test
