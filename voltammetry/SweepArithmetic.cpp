/*
 * Converts slopes, voltages, periods, stimulus widths and multipliers into the instrument's
 * integer codes, and converts periods and edited sweep codes back into physical values.
 * ComputeSweepCodes holds the sweep rules, and AcceptedSweepRange calls it repeatedly as a
 * yes-or-no test, so a changed rule also moves the range reported. DeriveSweepFromCodes repeats
 * the sample and slope formulas for codes given directly, so the two must be changed together. The
 * functions keep no state between calls and write their results only after the checks have passed.
 */
#include "voltammetry/SweepArithmetic.h"

#include <cmath>
#include <limits>

namespace SweepArithmetic {

namespace {

// 2^n by repeated squaring in single precision, as the instrument's own
// constants were derived (exact for the powers used here).
double PowerOfTwo(int n)
{
    float result = 1.0f;
    float base = 2.0f;
    while (n > 0) {
        if (n & 1)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

} // namespace

// Both constants come from a function call, so they may be set only at program start-up; static
// initialisers in other source files must not depend on them.
const double kDacStep = 2.5 / PowerOfTwo(12);
const double kAdcRange = PowerOfTwo(18);

double GainTableEntry(int index)
{
    if (index < 0 || index >= kGainTableSize)
        return 0.0;
    return 1000.0 + 6250.0 * index;
}

const char* SweepCodeResultText(SweepCodeResult result)
{
    // With no default case, a compiler that warns about enum switches can point out a result added
    // without a text.
    switch (result) {
    case SweepCodeResult::Ok:
        return "Ok";
    case SweepCodeResult::NotFinite:
        return "Sweep settings are not finite numbers";
    case SweepCodeResult::HighBelowLow:
        return "High voltage is below the low voltage";
    case SweepCodeResult::SpanTooSmall:
        return "Sweep span is too small";
    case SweepCodeResult::LowOutOfRange:
        return "Low voltage is outside the DAC range";
    case SweepCodeResult::HighOutOfRange:
        return "High voltage is outside the DAC range";
    case SweepCodeResult::SlopeTooLow:
        return "Slope is too low for one DAC step";
    case SweepCodeResult::SlopeTooHigh:
        return "Slope is too high for the DAC step";
    case SweepCodeResult::TooManySamples:
        return "Sweep has more samples than a frame carries";
    }
    return "Unknown";
}

SweepCodeResult ComputeSweepCodes(double slope, double low, double high, SweepCodes& out)
{
    if (!std::isfinite(slope) || !std::isfinite(low) || !std::isfinite(high))
        return SweepCodeResult::NotFinite;

    const double k = 1.0 / kDacStep;
    // Higher voltages give lower codes. Truncation goes toward zero, so a voltage less than one
    // step above the origin still gets code 0 and is accepted.
    const double start = std::trunc((kElectrodeOrigin - low) * k);
    const double end = std::trunc((kElectrodeOrigin - high) * k);
    const double span = high - low;
    if (span < 0.0)
        return SweepCodeResult::HighBelowLow;
    // Codes outside the 12-bit DAC would wrap in their 16-bit fields and
    // sweep a quite different potential.
    if (start < 0.0 || start > kDacMaxCode)
        return SweepCodeResult::LowOutOfRange;
    if (end < 0.0 || end > kDacMaxCode)
        return SweepCodeResult::HighOutOfRange;

    // The factor 0.4 is 1 / 2.5 V. The count comes from the span, not from the truncated codes, so
    // it can differ by one from start - end: 2785 against 2786 in the example.
    const double steps = std::floor(4096.0 * (span * 0.4));
    if (steps < 1.0)
        return SweepCodeResult::SpanTooSmall;

    const double dacStep = std::floor(slope * kDacUpdateTime * k + 0.5);
    if (dacStep < 1.0)
        return SweepCodeResult::SlopeTooLow;
    if (dacStep > 255.0)
        return SweepCodeResult::SlopeTooHigh;

    // The sweep runs up and back, hence twice the steps. Rounding up keeps the quotient below at
    // no more than 1000, so the sample value stays within 999.
    const double adStep = std::ceil((steps * 2.0) / (dacStep * kAdcSampleBudget));
    if (adStep > 255.0)
        return SweepCodeResult::SlopeTooHigh;

    const double sampleValue = std::trunc((steps * 2.0) / (adStep * dacStep) - 1.0);
    if (sampleValue < 1.0)
        return SweepCodeResult::SpanTooSmall;

    out.dac_start = static_cast<uint16_t>(start);
    out.dac_end = static_cast<uint16_t>(end);
    out.span = span;
    out.steps = static_cast<uint16_t>(steps);
    out.dac_step = static_cast<uint8_t>(dacStep);
    out.ad_step = static_cast<uint8_t>(adStep);
    out.sample_value = static_cast<uint16_t>(sampleValue);
    out.actual_slope = dacStep * kDacStep * kSlopeFactor;
    return SweepCodeResult::Ok;
}

SweepSetting RefusedSetting(SweepCodeResult result)
{
    switch (result) {
    case SweepCodeResult::LowOutOfRange:
        return SweepSetting::LowVoltage;
    case SweepCodeResult::SlopeTooLow:
    case SweepCodeResult::SlopeTooHigh:
    case SweepCodeResult::TooManySamples:
        return SweepSetting::Slope;
    // NotFinite and Ok also end here, so the answer has meaning only for a refusal tied to one
    // setting.
    default:
        return SweepSetting::HighVoltage;
    }
}

bool AcceptedSweepRange(SweepSetting setting, double slope, double low, double high, double lowest,
                        double highest, double& min, double& max)
{
    if (!std::isfinite(lowest) || !std::isfinite(highest) || highest < lowest)
        return false;
    const auto accepts = [&](double value) {
        double s = slope, l = low, h = high;
        (setting == SweepSetting::Slope ? s : setting == SweepSetting::LowVoltage ? l : h) = value;
        SweepCodes codes;
        return ComputeSweepCodes(s, l, h, codes) == SweepCodeResult::Ok;
    };
    // Every condition of ComputeSweepCodes bounds each setting from one side, so the
    // accepted values are one interval: find one of them on a fine grid, then its ends.
    constexpr int kGrid = 20000;
    double inside = 0.0;
    bool found = false;
    for (int i = 0; i <= kGrid && !found; ++i) {
        inside = lowest + (highest - lowest) * i / kGrid;
        found = accepts(inside);
    }
    if (!found)
        return false;
    // Bisects between an accepted value and a refused limit. `in` only ever moves to accepted
    // values, so the end returned is itself accepted. Example: for -0.4 V to 1.3 V and slopes
    // searched from 0 to 1000, min is about 100.3 V/s, where the DAC step first rounds to 1, and
    // max is 1000.
    const auto end = [&](double limit) {
        if (accepts(limit))
            return limit;
        double in = inside, out = limit;
        for (int i = 0; i < 64; ++i) {
            const double middle = 0.5 * (in + out);
            (accepts(middle) ? in : out) = middle;
        }
        return in;
    };
    min = end(lowest);
    max = end(highest);
    return true;
}

SweepCodeResult DeriveSweepFromCodes(uint8_t dac_step, uint8_t ad_step, uint16_t dac_start,
                                     uint16_t dac_end, SweepCodes& out)
{
    if (dac_start > kDacMaxCode)
        return SweepCodeResult::LowOutOfRange;
    if (dac_end > kDacMaxCode)
        return SweepCodeResult::HighOutOfRange;
    // Higher potentials have lower codes: the start (low voltage) lies above the end.
    if (dac_start < dac_end)
        return SweepCodeResult::HighBelowLow;
    if (dac_start == dac_end)
        return SweepCodeResult::SpanTooSmall;
    // Both step checks must come before the division by their product.
    if (dac_step == 0)
        return SweepCodeResult::SlopeTooLow;
    if (ad_step == 0)
        return SweepCodeResult::TooManySamples;

    const int steps = dac_start - dac_end;
    const double sampleValue = std::trunc((steps * 2.0) / (ad_step * dac_step) - 1.0);
    if (sampleValue < 1.0)
        return SweepCodeResult::SpanTooSmall;
    // The AD step is given here, not chosen to fit, so the upper limit needs its own test: 2786
    // steps with a DAC step of 2 and an AD step of 2 would give 1392 samples.
    if (sampleValue > kAdcSampleBudget - 1.0)
        return SweepCodeResult::TooManySamples;

    out.dac_start = dac_start;
    out.dac_end = dac_end;
    out.dac_step = dac_step;
    out.ad_step = ad_step;
    out.span = steps * kDacStep;
    out.steps = static_cast<uint16_t>(steps);
    out.sample_value = static_cast<uint16_t>(sampleValue);
    out.actual_slope = dac_step * kDacStep * kSlopeFactor;
    return SweepCodeResult::Ok;
}

bool SplitPeriodMs(double t_ms, PeriodCode& out, uint8_t max_whole_ms)
{
    if (!std::isfinite(t_ms) || t_ms < 0.0)
        return false;
    double whole = std::floor(t_ms);
    double part = 10.0 * std::floor((t_ms - whole) * 10.0 + 0.5);
    if (part >= 100.0) {
        whole += 1.0;
        part = 0.0;
    }
    // Tested after the carry, so 255.96 ms, which becomes 256, is refused instead of wrapping to 0
    // in the 8-bit field.
    if (whole > max_whole_ms)
        return false;
    out.whole_ms = static_cast<uint8_t>(whole);
    out.part_10us = static_cast<uint8_t>(part);
    return true;
}

double JoinPeriodMs(uint8_t whole_ms, uint8_t part_10us)
{
    return whole_ms + part_10us * 0.01;
}

uint8_t ToPackedBcd(uint8_t value)
{
    // The hundreds digit is dropped: 255 gives 0x55.
    return static_cast<uint8_t>((value % 10) + 16 * ((value / 10) % 10));
}

bool ComputeStimWidth(double width_s, StimWidthCode& out)
{
    if (!std::isfinite(width_s) || width_s <= 0.0)
        return false;

    double bestError = std::numeric_limits<double>::max();
    int bestMultiplier = 0;
    double bestCount = 0.0;
    double bestCandidate = 0.0;
    for (int m = 1; m <= kStimMaxMultiplier; ++m) {
        // Rounds down to whole ticks per multiplier step. A 10 ms width is about 480000 ticks, so
        // multipliers up to 7 are skipped (68571 is too many) and 8 is the first to fit, with
        // about 60000.
        const double count = std::floor(width_s / kStimTick / m);
        if (count >= 65535.0)
            continue;
        if (count < 1.0)
            break; // larger multipliers give no tick either
        const double candidate = (count * m) * kStimTick;
        const double error = std::fabs(candidate - width_s);
        if (error < bestError) {
            bestError = error;
            bestMultiplier = m;
            bestCount = count;
            bestCandidate = candidate;
            if (error == 0.0)
                break;
        }
    }
    if (bestMultiplier == 0)
        return false;
    out.width_mult = static_cast<uint8_t>(bestMultiplier);
    // The count lies in 1 .. 65534, so the stored complement does too.
    out.width_count = static_cast<uint16_t>(65535 - static_cast<int>(bestCount));
    out.achieved_width = bestCandidate;
    return true;
}

bool StimulusDacCode(const DataConverter& dac, double multiplier, uint16_t& code, bool* clamped)
{
    if (!std::isfinite(multiplier))
        return false;
    // A multiplier of 1.2 asks for level 3.0. An out-of-range code still returns true with the
    // nearest limit, so only `clamped` reveals it.
    const int32_t raw = dac.ToCode((multiplier + 2.4) / 1.2);
    bool outside = false;
    int32_t result = raw;
    if (raw < 0) {
        result = 0;
        outside = true;
    } else if (raw > kDacMaxCode) {
        result = kDacMaxCode;
        outside = raw > kDacMaxCode + 1;
    }
    code = static_cast<uint16_t>(result);
    if (clamped)
        *clamped = outside;
    return true;
}

} // namespace SweepArithmetic
