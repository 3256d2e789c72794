/*
 * Checks, without an instrument or a connection, the arithmetic that turns volts, slopes, periods
 * and pulse widths into the small integers the instrument takes. Most tests walk a table of inputs
 * with the codes worked out for them and stream the input on failure, so that a failing row can be
 * found. The sweep and stimulation refusal tests first fill the output with marker values and then
 * look for them again, because a refused setting must not leave half-written codes behind. DAC
 * codes run against the voltage: the low end of a sweep has the larger code.
 */
#include "voltammetry/SweepArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SweepArithmetic;

namespace {

// The gain of each index the instrument takes; an index it does not have gives none.
TEST(SweepArithmetic, GainTableEntriesAndIndicesOutsideIt)
{
    // The gain is linear in the index, 1000 + 6250 * index: index 7 gives 1000 + 43750 = 44750.
    // Index 32 is the last one; on either side of the table the result is 0.0, which a caller must
    // not divide by.
    EXPECT_DOUBLE_EQ(GainTableEntry(0), 1000.0);
    EXPECT_DOUBLE_EQ(GainTableEntry(1), 7250.0);
    EXPECT_DOUBLE_EQ(GainTableEntry(7), 44750.0);
    EXPECT_DOUBLE_EQ(GainTableEntry(32), 201000.0);
    EXPECT_DOUBLE_EQ(GainTableEntry(33), 0.0);
    EXPECT_DOUBLE_EQ(GainTableEntry(-1), 0.0);
}

// Slope and voltages go in; the rest is expected back.
struct SweepCase
{
    double slope, low, high;
    uint16_t dacStart, dacEnd;
    double span;
    uint16_t steps;
    uint8_t dacStep, adStep;
    uint16_t sampleValue;
    double actualSlope;
};

TEST(SweepArithmetic, SweepCodesOfTheWorkedExamples)
{
    const SweepCase cases[] = {
        {400, -0.4, 1.1, 2808, 350, 1.5, 2457, 2, 3, 818, 401.3266},
        {1000, -0.4, 1.3, 2808, 22, 1.7, 2785, 5, 2, 556, 1003.3165},
    };
    for (const SweepCase& c : cases) {
        SweepCodes codes;
        ASSERT_EQ(ComputeSweepCodes(c.slope, c.low, c.high, codes), SweepCodeResult::Ok);
        EXPECT_EQ(codes.dac_start, c.dacStart);
        EXPECT_EQ(codes.dac_end, c.dacEnd);
        EXPECT_DOUBLE_EQ(codes.span, c.span);
        // The steps come from the span in volts, not from the two codes: 2808 - 350 is 2458, but
        // 1.5 V holds 2457 whole steps.
        EXPECT_EQ(codes.steps, c.steps);
        EXPECT_EQ(codes.dac_step, c.dacStep);
        EXPECT_EQ(codes.ad_step, c.adStep);
        // Samples are trunc(2 * steps / (dac_step * ad_step) - 1): 2 * 2457 / 6 - 1 = 818, and 2 *
        // 2785 / 10 - 1 = 556.
        EXPECT_EQ(codes.sample_value, c.sampleValue);
        // The slope reached is a whole multiple of about 200.663 V/s, one per unit of dac_step, so
        // 400 becomes 2 * 200.663 = 401.33.
        EXPECT_NEAR(codes.actual_slope, c.actualSlope, 1e-4);
    }
}

// Refused settings write nothing, so the codes sent stay those of the last
// valid sweep; a voltage beyond the DAC never wraps into a 16-bit code.
TEST(SweepArithmetic, RefusedSweepSettingsLeaveTheCodesUntouched)
{
    struct Refused
    {
        double slope, low, high;
        SweepCodeResult expected;
    } cases[] = {
        {400, 1.1, -0.4, SweepCodeResult::HighBelowLow},
        {400, 0.5, 0.5, SweepCodeResult::SpanTooSmall},
        {400, -0.4, 1.4, SweepCodeResult::HighOutOfRange}, // would be -140 -> 65396
        {400, -1.3, 1.1, SweepCodeResult::LowOutOfRange},
        {50, -0.4, 1.1, SweepCodeResult::SlopeTooLow},     // DAC step 0 -> x / 0
        {60000, -0.4, 1.1, SweepCodeResult::SlopeTooHigh}, // DAC step above 255
        {NAN, -0.4, 1.1, SweepCodeResult::NotFinite},
        {400, -0.4, INFINITY, SweepCodeResult::NotFinite},
    };
    for (const Refused& c : cases) {
        SweepCodes codes;
        // Markers that none of the refused rows would produce, one near each end of the
        // calculation.
        codes.dac_start = 1234;
        codes.sample_value = 77;
        EXPECT_EQ(ComputeSweepCodes(c.slope, c.low, c.high, codes), c.expected)
            << c.slope << " " << c.low << " " << c.high;
        EXPECT_EQ(codes.dac_start, 1234);
        EXPECT_EQ(codes.sample_value, 77);
    }
}

TEST(SweepArithmetic, SweepCodesAtTheEdgesOfTheDacRange)
{
    SweepCodes codes;
    // About 4094 steps at 400 V/s: with the worked example's steps of 2 and 3 this would be some
    // 1363 samples, so ad_step has to grow to keep the count within 999.
    ASSERT_EQ(ComputeSweepCodes(400, -1.185, 1.314, codes), SweepCodeResult::Ok);
    EXPECT_EQ(codes.dac_end, 0);
    EXPECT_LE(codes.dac_start, 4095);
    EXPECT_LE(codes.sample_value, 999);
}

// Codes given by hand: the samples per sweep follow from them (the DAC runs from start
// down to end), and codes the instrument cannot sweep or a frame cannot carry are refused.
TEST(SweepArithmetic, ValuesDerivedFromEditedCodes)
{
    SweepCodes codes;
    // Here steps is the plain difference of the codes, 4095 - 22, so it can be one more than
    // ComputeSweepCodes finds for the same pair.
    ASSERT_EQ(DeriveSweepFromCodes(5, 2, 4095, 22, codes), SweepCodeResult::Ok);
    EXPECT_EQ(codes.steps, 4073);
    EXPECT_EQ(codes.sample_value, 813); // trunc(2 * 4073 / 10 - 1)
    EXPECT_DOUBLE_EQ(codes.span, 4073 * kDacStep);
    EXPECT_NEAR(codes.actual_slope, 1003.3165, 1e-4);
    EXPECT_EQ(codes.dac_start, 4095);

    struct Refused
    {
        uint8_t dacStep, adStep;
        uint16_t dacStart, dacEnd;
        SweepCodeResult expected;
    } cases[] = {
        {2, 3, 4096, 350, SweepCodeResult::LowOutOfRange},
        {2, 3, 2808, 65396, SweepCodeResult::HighOutOfRange},
        {2, 3, 350, 2808, SweepCodeResult::HighBelowLow},
        {2, 3, 350, 350, SweepCodeResult::SpanTooSmall},
        {2, 3, 351, 350, SweepCodeResult::SpanTooSmall}, // no whole sample
        {0, 3, 2808, 350, SweepCodeResult::SlopeTooLow},
        {2, 0, 2808, 350, SweepCodeResult::TooManySamples},
        {2, 1, 2808, 350, SweepCodeResult::TooManySamples}, // 2457 samples
    };
    // The range is checked before the order: 65396 also lies above the start code 2808, yet the
    // answer is HighOutOfRange.
    for (const Refused& c : cases) {
        SweepCodes untouched;
        untouched.sample_value = 77;
        EXPECT_EQ(DeriveSweepFromCodes(c.dacStep, c.adStep, c.dacStart, c.dacEnd, untouched),
                  c.expected)
            << c.dacStart << " " << c.dacEnd;
        EXPECT_EQ(untouched.sample_value, 77);
    }
}

TEST(SweepArithmetic, PeriodSplit)
{
    // The part counts units of 10 us but is rounded to a tenth of a millisecond, so it is a
    // multiple of ten from 0 to 90: 16.04 loses its 0.04.
    struct Case
    {
        double ms;
        uint8_t whole, part;
    } cases[] = {
        {16.7, 16, 70}, {199, 199, 0},  {16.04, 16, 0}, {0.1, 0, 10},
        {255, 255, 0},  {16.96, 17, 0}, // the rest rounds to a full millisecond and carries
        {0.0, 0, 0},
    };
    for (const Case& c : cases) {
        PeriodCode code;
        ASSERT_TRUE(SplitPeriodMs(c.ms, code)) << c.ms;
        EXPECT_EQ(code.whole_ms, c.whole) << c.ms;
        EXPECT_EQ(code.part_10us, c.part) << c.ms;
    }
}

TEST(SweepArithmetic, PeriodSplitRefusesWhatDoesNotFitTheByte)
{
    PeriodCode code{9, 90};
    EXPECT_FALSE(SplitPeriodMs(256.0, code));
    EXPECT_FALSE(SplitPeriodMs(255.96, code)); // carries to 256
    EXPECT_FALSE(SplitPeriodMs(-0.1, code));
    EXPECT_FALSE(SplitPeriodMs(NAN, code));
    EXPECT_FALSE(SplitPeriodMs(255.0, code, 254)); // 255 is reserved for the start delay
    // The limit applies to the whole milliseconds after rounding, not to the period itself, so
    // 254.9 passes a limit of 254.
    EXPECT_TRUE(SplitPeriodMs(254.9, code, 254));
    EXPECT_EQ(code.whole_ms, 254);
    EXPECT_EQ(code.part_10us, 90);
    EXPECT_DOUBLE_EQ(JoinPeriodMs(16, 70), 16.7);
}

TEST(SweepArithmetic, PackedBcd)
{
    EXPECT_EQ(ToPackedBcd(40), 0x40);
    EXPECT_EQ(ToPackedBcd(70), 0x70);
    EXPECT_EQ(ToPackedBcd(0), 0x00);
    // Two decimal digits fit in the byte, so the hundreds are dropped without notice; a caller has
    // to keep the value below 100.
    EXPECT_EQ(ToPackedBcd(100), 0x00);
    EXPECT_EQ(ToPackedBcd(199), 0x99);
}

TEST(SweepArithmetic, StimulationWidths)
{
    // The multiplier is the smallest that brings the ticks within 16 bits, and the count is stored
    // as 65535 minus the ticks. At 48 ticks per microsecond, 0.002 s is 96000 ticks: too many for
    // 1, so 2 * 48000, stored as 17535. For 0.345 s, 252 would still need 65714 ticks, hence 253.
    struct Case
    {
        double width;
        uint8_t mult;
        uint16_t widthCount;
    } cases[] = {
        {0.002, 2, 17535},      // count 48000
        {0.0001, 1, 60735},     // count 4800
        {4e-6, 1, 65535 - 191}, // 191.99999... ticks floor to 191
        {0.345, 253, 65535 - 65454},
    };
    for (const Case& c : cases) {
        StimWidthCode code;
        ASSERT_TRUE(ComputeStimWidth(c.width, code)) << c.width;
        EXPECT_EQ(code.width_mult, c.mult) << c.width;
        EXPECT_EQ(code.width_count, c.widthCount) << c.width;
        const double ticks = 65535 - code.width_count;
        EXPECT_DOUBLE_EQ(code.achieved_width, ticks * code.width_mult * kStimTick);
    }
    // The floor to 191 ticks shows in the width reported back: 191 / 48 MHz is 3.979 us, not 4.
    StimWidthCode fourMicro;
    ComputeStimWidth(4e-6, fourMicro);
    EXPECT_NEAR(fourMicro.achieved_width, 3.979e-6, 1e-9);
}

TEST(SweepArithmetic, UnreachableStimulationWidthsAreRefused)
{
    // Half a second would need more than 65535 ticks even with the multiplier at 255, and half a
    // tick floors to none.
    for (double width : {0.5, 0.0, -0.001, kStimTick * 0.5, double(NAN)}) {
        StimWidthCode code{9, 1234, 0.001};
        EXPECT_FALSE(ComputeStimWidth(width, code)) << width;
        EXPECT_EQ(code.width_mult, 9);
        EXPECT_EQ(code.width_count, 1234);
        EXPECT_DOUBLE_EQ(code.achieved_width, 0.001);
    }
}

TEST(SweepArithmetic, StimulusAmplitudeCodes)
{
    DataConverter dac;
    ASSERT_TRUE(dac.Configure(12, 1.0, 0.0, 10.0));
    // With this converter the code is trunc((9.6 - multiplier) * 4096 / 12): 8.5 gives 1.1 *
    // 341.33 = 375. Code 4096, one past the top, becomes 4095 without counting as clamped.
    struct Case
    {
        double multiplier;
        uint16_t code;
        bool clamped;
    } cases[] = {
        {8.5, 375, false},  {9.6, 0, false},
        {0.0, 3276, false}, {-2.4, 4095, false}, // level 0.0 is code 4096, the DAC's top is 4095
        {-5.0, 4095, true}, {12.0, 0, true}, // a negative code is the highest level, not the lowest
    };
    for (const Case& c : cases) {
        uint16_t code = 1;
        // Starts as the opposite of the expected flag, so the row fails unless the call writes it
        // in both cases.
        bool clamped = !c.clamped;
        ASSERT_TRUE(StimulusDacCode(dac, c.multiplier, code, &clamped));
        EXPECT_EQ(code, c.code) << c.multiplier;
        EXPECT_EQ(clamped, c.clamped) << c.multiplier;
    }
    uint16_t code = 7;
    // NaN has no nearest code to clamp to, so it is refused and the code stays as it was. The flag
    // pointer may be left out.
    EXPECT_FALSE(StimulusDacCode(dac, NAN, code));
    EXPECT_EQ(code, 7);
}

} // namespace
