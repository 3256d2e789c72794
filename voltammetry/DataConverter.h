#pragma once

#include <cstdint>

// Linear conversion between the integer codes of an n-bit converter chip and
// physical values: code 0 is `zero`, code 2^bits is `full`, and values are
// divided by `gain` (for the instrument's ADC the gain is volts per nA, so
// ToValue yields nA).
//
// A plain value type, copied by value. Not synchronised: owners that share one
// between threads guard it themselves.
class DataConverter
{
public:
    // 16 bits, full scale 5.0, zero 0.0, gain 1.0.
    DataConverter();

    // Stores the four inputs and derives counts, step, step/gain and
    // zero/gain. Settings that would make the conversion divide by zero or
    // overflow (bits 0 or above 31, a gain that is not a positive finite
    // number, full equal to zero, non-finite full or zero) are refused: the
    // converter keeps its previous settings and false is returned.
    bool Configure(uint8_t bits, double gain, double full, double zero);

    // Replaces the gain and re-derives the rest from the stored bits, full
    // and zero. A gain that is not a positive finite number is refused
    // (false, nothing changes).
    bool SetGain(double gain);

    // The middle of the code's interval: (code + 0.5) * step/gain + zero/gain.
    double ToValue(int32_t code) const;

    // (value - zero/gain) / (step/gain), truncated toward zero; saturates at
    // the int32 range, and a NaN gives 0.
    int32_t ToCode(double value) const;

    static bool IsValidSetting(uint8_t bits, double gain, double full, double zero);

    uint8_t Bits() const { return m_Bits; }
    uint32_t Counts() const { return m_Counts; }
    double Full() const { return m_Full; }
    double Zero() const { return m_Zero; }
    double Gain() const { return m_Gain; }
    double StepPerGain() const { return m_StepPerGain; }
    double ZeroPerGain() const { return m_ZeroPerGain; }
    double Step() const { return m_Step; }

private:
    void Derive();

    uint8_t m_Bits;
    uint32_t m_Counts;
    double m_Full;
    double m_Zero;
    double m_Gain;
    double m_StepPerGain;
    double m_ZeroPerGain;
    double m_Step;
};
