/*
 * Converts between codes and physical values with a scale worked out once per change of settings.
 * Configure and SetGain validate before they store anything and then call Derive, so the derived
 * fields match the stored inputs.
 */
#include "voltammetry/DataConverter.h"

#include <cmath>
#include <limits>

DataConverter::DataConverter()
    : m_Bits(16),
      m_Counts(0),
      m_Full(5.0),
      m_Zero(0.0),
      m_Gain(1.0),
      m_StepPerGain(0.0),
      m_ZeroPerGain(0.0),
      m_Step(0.0)
{
    Derive();
}

bool DataConverter::IsValidSetting(uint8_t bits, double gain, double full, double zero)
{
    // 2^31 still fits the uint32_t count; 2^32 would not.
    if (bits == 0 || bits > 31)
        return false;
    if (!std::isfinite(gain) || gain <= 0.0)
        return false;
    if (!std::isfinite(full) || !std::isfinite(zero) || full == zero)
        return false;
    return true;
}

bool DataConverter::Configure(uint8_t bits, double gain, double full, double zero)
{
    if (!IsValidSetting(bits, gain, full, zero))
        return false;
    m_Bits = bits;
    m_Gain = gain;
    m_Full = full;
    m_Zero = zero;
    Derive();
    return true;
}

bool DataConverter::SetGain(double gain)
{
    if (!IsValidSetting(m_Bits, gain, m_Full, m_Zero))
        return false;
    m_Gain = gain;
    Derive();
    return true;
}

void DataConverter::Derive()
{
    // The count is 2^bits computed in single precision; exact for bits <= 31.
    m_Counts = static_cast<uint32_t>(std::pow(2.0f, static_cast<float>(m_Bits)));
    m_Step = (m_Full - m_Zero) / static_cast<double>(m_Counts);
    m_StepPerGain = m_Step / m_Gain;
    m_ZeroPerGain = m_Zero / m_Gain;
}

double DataConverter::ToValue(int32_t code) const
{
    // The half step lets ToCode's truncation give back the same non-negative code: 3 becomes 3.5
    // steps and truncates to 3.
    return (static_cast<double>(code) + 0.5) * m_StepPerGain + m_ZeroPerGain;
}

int32_t DataConverter::ToCode(double value) const
{
    const double code = std::trunc((value - m_ZeroPerGain) / m_StepPerGain);
    // NaN compares false with both limits and would reach the cast, which is undefined for NaN and
    // for values out of range.
    if (std::isnan(code))
        return 0;
    if (code <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (code >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(code);
}
