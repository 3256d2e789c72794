/*
 * Checks the conversion between integer codes and physical values in both directions, for a rising
 * 18-bit input range and a falling 12-bit output range. Two helpers build those configured
 * converters, and the tests then probe rounding, rescaling, refused settings and saturation on
 * them.
 */
#include "voltammetry/DataConverter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

DataConverter AdcAtInitialGain()
{
    DataConverter adc;
    // EXPECT rather than ASSERT, because a failing ASSERT returns void and this function returns a
    // value.
    EXPECT_TRUE(adc.Configure(18, 4.42e-5, 3.3, 0.0));
    return adc;
}

DataConverter StimulusDac()
{
    DataConverter dac;
    EXPECT_TRUE(dac.Configure(12, 1.0, 0.0, 10.0));
    return dac;
}

// A fresh converter reads 16-bit codes over 0 .. 5 V at gain 1, and a new gain rescales
// that same range.
TEST(DataConverter, AFreshConverterReadsSixteenBitCodesOverFiveVolts)
{
    DataConverter c;
    const double step = 5.0 / 65536;
    EXPECT_DOUBLE_EQ(c.ToValue(0), 0.5 * step);
    EXPECT_DOUBLE_EQ(c.ToValue(65535), 5.0 - 0.5 * step);
    EXPECT_EQ(c.ToCode(2.5), 32768);
    EXPECT_EQ(c.ToCode(c.ToValue(12345)), 12345);
    ASSERT_TRUE(c.SetGain(2.0));
    EXPECT_DOUBLE_EQ(c.ToValue(65535), (5.0 - 0.5 * step) / 2.0);
    // Gain multiplies the value before scaling: 1.25 * 2 / 5 * 65536 = 32768.
    EXPECT_EQ(c.ToCode(1.25), 32768);
}

TEST(DataConverter, AdcValuesAreTheMiddleOfTheCodeInterval)
{
    const DataConverter adc = AdcAtInitialGain();
    EXPECT_EQ(adc.Counts(), 262144u);
    EXPECT_NEAR(adc.ToValue(0), 0.5 * 3.3 / 262144 / 4.42e-5, 1e-12);
    EXPECT_NEAR(adc.ToValue(0), 0.1424, 1e-4);
    EXPECT_NEAR(adc.ToValue(1) - adc.ToValue(0), 0.285, 1e-3);
    // Codes below zero are extrapolated, not clamped: -99.5 steps of 0.285 is about -28.3.
    EXPECT_LT(adc.ToValue(-100), 0.0);
}

TEST(DataConverter, CodeToValueAndBackIsTheSameCode)
{
    const DataConverter adc = AdcAtInitialGain();
    // The half-step offset keeps truncation away from code boundaries, so small rounding errors
    // cannot shift the code.
    for (int32_t code : {0, 1, 2, 1000, 131071, 262143})
        EXPECT_EQ(adc.ToCode(adc.ToValue(code)), code) << code;
}

TEST(DataConverter, StimulusDacRunsFromTenVoltsDownToZero)
{
    const DataConverter dac = StimulusDac();
    // One past the last 12-bit code, 4095: ToCode does not clamp to the converter's range, so
    // callers must.
    EXPECT_EQ(dac.ToCode(0.0), 4096);
    EXPECT_EQ(dac.ToCode(10.0), 0);
    EXPECT_LT(dac.ToCode(10.5), 0);
    // (10 - 9.0833) * 409.6 is about 375.48, which truncates to 375.
    const double v = 9.0833;
    EXPECT_EQ(dac.ToCode(v), static_cast<int32_t>(std::trunc((10 - v) * 409.6)));
}

TEST(DataConverter, SetGainKeepsBitsAndRangeAndRescales)
{
    DataConverter adc = AdcAtInitialGain();
    const double before = adc.ToValue(1000);
    ASSERT_TRUE(adc.SetGain(44750.0 * 1e-9));
    EXPECT_EQ(adc.Bits(), 18);
    EXPECT_DOUBLE_EQ(adc.Full(), 3.3);
    EXPECT_NEAR(adc.ToValue(1000), before * 4.42e-5 / (44750.0 * 1e-9), 1e-9);
}

// Settings that would divide by zero are refused and the old ones stay.
TEST(DataConverter, RefusesSettingsThatDivideByZero)
{
    DataConverter adc = AdcAtInitialGain();
    const double before = adc.ToValue(7);
    EXPECT_FALSE(adc.SetGain(0.0));
    EXPECT_FALSE(adc.SetGain(-1.0));
    // NaN fails every ordered comparison, so a plain "gain <= 0" test would let it through.
    EXPECT_FALSE(adc.SetGain(NAN));
    EXPECT_FALSE(adc.Configure(0, 1.0, 3.3, 0.0));
    EXPECT_FALSE(adc.Configure(32, 1.0, 3.3, 0.0));
    EXPECT_FALSE(adc.Configure(12, 1.0, 2.0, 2.0));
    EXPECT_DOUBLE_EQ(adc.ToValue(7), before);
    EXPECT_EQ(adc.Bits(), 18);
}

TEST(DataConverter, ToCodeSaturatesInsteadOfOverflowing)
{
    const DataConverter dac = StimulusDac();
    // The range falls, so a hugely negative value gives a hugely positive code.
    EXPECT_EQ(dac.ToCode(-1e300), INT32_MAX);
    EXPECT_EQ(dac.ToCode(1e300), INT32_MIN);
    EXPECT_EQ(dac.ToCode(NAN), 0);
}

} // namespace
