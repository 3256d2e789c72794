#pragma once

// The arithmetic that turns the user's sweep and stimulation settings (volts,
// volts per second, milliseconds, seconds, a multiplier) into the codes the
// 6230 instrument is set with, and the gain table. Pure functions: every
// output is written only when the inputs are within the instrument's range,
// so a refused setting never leaves half-written codes behind.

#include "voltammetry/DataConverter.h"

#include <cstdint>

namespace SweepArithmetic {

// One DAC step: 2.5 V / 2^12.
extern const double kDacStep;
// ADC code range, 2^18.
extern const double kAdcRange;

constexpr double kElectrodeOrigin = 1.314;    // V, potential at DAC code 0
constexpr double kDacUpdateTime = 3.04167e-6; // s between DAC updates
constexpr double kSlopeFactor = 328766.76299532823;
constexpr double kAdcSampleBudget = 1000.0;         // samples per sweep at most
constexpr int kDacMaxCode = 4095;                   // 12-bit sweep and stimulus DACs
constexpr double kStimTick = 2.0833333333333335e-8; // s, 1 / 48 MHz
constexpr int kStimMaxMultiplier = 253;
constexpr uint8_t kNoStimulusTrigger = 255; // stim start delay meaning "no stimulus"

// Gain table: entry i = 1000 + 6250 * i for i = 0 .. 32.
constexpr int kGainTableSize = 33;
double GainTableEntry(int index); // 0.0 for an index outside the table

// --- Sweep codes -----------------------------------------------------------

struct SweepCodes
{
    uint16_t dac_start = 0;
    uint16_t dac_end = 0;
    uint8_t dac_step = 0;
    uint8_t ad_step = 0;
    double span = 0.0; // V
    uint16_t steps = 0;
    uint16_t sample_value = 0; // samples per sweep
    double actual_slope = 0.0; // V/s
};

enum class SweepCodeResult
{
    Ok,
    NotFinite,      // a NaN or infinite input
    HighBelowLow,   // high voltage below the low voltage
    SpanTooSmall,   // the sweep covers no DAC step, or leaves no sample
    LowOutOfRange,  // low voltage beyond the DAC range
    HighOutOfRange, // high voltage beyond the DAC range
    SlopeTooLow,    // the slope rounds to a DAC step of 0
    SlopeTooHigh,   // the DAC step does not fit 8 bits
    TooManySamples, // more samples per sweep than a frame carries (999)
};

const char* SweepCodeResultText(SweepCodeResult result);

// Computes the sweep codes for a slope (V/s) and a low and high voltage (V).
// The DAC codes must lie within 0 .. 4095 (the sweep DAC is 12 bits), which
// limits the voltages to about -1.185 V .. 1.314 V. `out` is written only on
// Ok.
SweepCodeResult ComputeSweepCodes(double slope, double low, double high, SweepCodes& out);

// The three settings a user gives, each the subject of some refusals.
enum class SweepSetting
{
    Slope,
    LowVoltage,
    HighVoltage,
};

// The setting a refusal of ComputeSweepCodes is about: the voltage whose code falls
// outside the DAC or the high voltage for a span that is negative or too small, the
// slope for a DAC step outside 1 .. 255.
SweepSetting RefusedSetting(SweepCodeResult result);

// The values of one setting that ComputeSweepCodes accepts with the other two as given,
// searched within [lowest, highest] (a field's range): the closed range [min, max]
// around the accepted values found there, which form one interval. False when none is
// accepted. The ends are exact to about 1e-9 of the searched range.
bool AcceptedSweepRange(SweepSetting setting, double slope, double low, double high, double lowest,
                        double highest, double& min, double& max);

// The values that follow from sweep codes given directly (edited rather than
// computed): span = (dac_start - dac_end) DAC steps, steps = dac_start -
// dac_end, the sample value and the actual slope as ComputeSweepCodes derives
// them. Refuses codes beyond the 12-bit DAC, a start not above the end, a
// DAC or AD step of 0, and codes that leave no sample or more than a frame
// carries. `out` (codes included) is written only on Ok.
SweepCodeResult DeriveSweepFromCodes(uint8_t dac_step, uint8_t ad_step, uint16_t dac_start,
                                     uint16_t dac_end, SweepCodes& out);

// --- Periods ---------------------------------------------------------------

// A time in milliseconds split into whole milliseconds and the rest in units
// of 10 us at 0.1 ms resolution (0, 10, ... 90).
struct PeriodCode
{
    uint8_t whole_ms = 0;
    uint8_t part_10us = 0;
};

// whole = floor(t), part = 10 * floor((t - whole) * 10 + 0.5); a rest that
// rounds up to a full millisecond carries into `whole` (16.96 ms gives 17 and
// 0, not 16 and 100). Refuses negative and non-finite times and times whose
// whole part exceeds `max_whole_ms` (false, `out` untouched).
bool SplitPeriodMs(double t_ms, PeriodCode& out, uint8_t max_whole_ms = 255);

// Milliseconds of a split period: whole + part * 0.01.
double JoinPeriodMs(uint8_t whole_ms, uint8_t part_10us);

// Packed BCD of the two lowest decimal digits: 40 -> 0x40, 70 -> 0x70.
uint8_t ToPackedBcd(uint8_t value);

// --- Stimulation -----------------------------------------------------------

struct StimWidthCode
{
    uint8_t width_mult = 254;
    uint16_t width_count = 0;    // 65535 - tick count per multiplier step
    double achieved_width = 0.0; // s
};

// Searches multipliers 1 .. 253 for the tick count per step (at most 65534,
// at least 1) whose product with the multiplier comes nearest the width;
// the smallest multiplier wins among equal errors and an exact hit ends the
// search. False for a width no multiplier reaches (above about 0.345 s),
// below one tick, or not a positive finite number; `out` is then untouched.
bool ComputeStimWidth(double width_s, StimWidthCode& out);

// The stimulus DAC code for a multiplier: the level (multiplier + 2.4) / 1.2
// through the stimulus DAC converter, clamped to 0 .. 4095. `clamped` (when
// given) tells whether the converter's code lay outside that range (a
// multiplier below -2.4 or above 9.6; the code 4096 of level 0.0 counts as in
// range). False for a non-finite multiplier.
bool StimulusDacCode(const DataConverter& dac, double multiplier, uint16_t& code,
                     bool* clamped = nullptr);

} // namespace SweepArithmetic
