#include "tests/support/SimulatedElectrode.h"

#include <algorithm>
#include <cmath>

namespace fscv::test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The cell: double-layer capacitance at the low end of the sweep and the time
// constant of the electrode's resistance with it.
constexpr double kCapacitanceNf = 2.5;
constexpr double kCellSeconds = 120e-6;

// The instrument's ADC: 18 bits over 3.3 V, the amplifier's gain value x 1e-9 in V/nA.
constexpr double kAdcVoltsPerCode = 3.3 / 262144.0;
constexpr int32_t kAdcLowest = -131072;
constexpr int32_t kAdcHighest = 131071;

// Dopamine: oxidation and reduction potentials, sensitivity at 400 V/s, and the time
// course of one release (rise and decay time constants).
constexpr double kOxidationVolts = 0.6;
constexpr double kReductionVolts = -0.2;
constexpr double kNanoamperesPerMicromolar = 25.0;
constexpr double kRiseSeconds = 0.3;
constexpr double kDecaySeconds = 2.0;
constexpr double kReleaseKeptSeconds = 40.0;

constexpr double kNoiseNanoamperes = 0.4;

double Bell(double x, double width)
{
    const double z = x / width;
    return std::exp(-z * z);
}

// One release's concentration at s seconds after it, 1 at its peak.
double ReleaseShape(double s)
{
    if (s <= 0.0)
        return 0.0;
    static const double peakTime = std::log(kDecaySeconds / kRiseSeconds) * kRiseSeconds
                                 * kDecaySeconds / (kDecaySeconds - kRiseSeconds);
    static const double peak =
        std::exp(-peakTime / kDecaySeconds) - std::exp(-peakTime / kRiseSeconds);
    return (std::exp(-s / kDecaySeconds) - std::exp(-s / kRiseSeconds)) / peak;
}

// The background's slow wander: a few tenths of a percent over minutes, so that a
// background taken a minute before an event still shows it on a quiet ground.
double DriftFactor(double seconds)
{
    return 1.0 + 0.002 * std::sin(2.0 * kPi * seconds / 300.0)
         + 0.0007 * std::sin(2.0 * kPi * seconds / 97.0 + 1.0);
}

} // namespace

SimulatedElectrode::SimulatedElectrode(uint32_t seed) : m_random(seed), m_nextSpontaneous(6.0) {}

double SimulatedElectrode::SamplePotential(const Sweep& sweep, int k)
{
    const int leg = sweep.dacStart - sweep.dacEnd;
    const long moved = static_cast<long>(k) * sweep.adStep * sweep.dacStep;
    long code = sweep.dacStart;
    if (leg > 0) {
        if (moved <= leg)
            code = sweep.dacStart - moved;
        else if (moved <= 2L * leg)
            code = sweep.dacEnd + (moved - leg);
    }
    return kPotentialAtCodeZero - static_cast<double>(code) * kDacVolts;
}

bool SimulatedElectrode::IsRising(const Sweep& sweep, int k)
{
    const long moved = static_cast<long>(k) * sweep.adStep * sweep.dacStep;
    return moved <= sweep.dacStart - sweep.dacEnd;
}

double SimulatedElectrode::ScanRate(const Sweep& sweep)
{
    return sweep.dacStep * kDacVolts / kDacUpdateSeconds;
}

int32_t SimulatedElectrode::CodeForCurrent(double nanoamperes, double gainValue)
{
    const double code = std::floor(nanoamperes * gainValue * 1e-9 / kAdcVoltsPerCode);
    if (!(code > kAdcLowest))
        return kAdcLowest;
    if (code > kAdcHighest)
        return kAdcHighest;
    return static_cast<int32_t>(code);
}

void SimulatedElectrode::Stimulate(double seconds)
{
    std::uniform_real_distribution<double> size(1.4, 1.9);
    m_releases.push_back({seconds, size(m_random)});
}

void SimulatedElectrode::ScheduleSpontaneous(double until)
{
    std::uniform_real_distribution<double> size(0.6, 1.5);
    std::uniform_real_distribution<double> interval(10.0, 20.0);
    while (m_nextSpontaneous <= until) {
        m_releases.push_back({m_nextSpontaneous, size(m_random)});
        m_nextSpontaneous += interval(m_random);
    }
}

double SimulatedElectrode::Dopamine(double seconds)
{
    ScheduleSpontaneous(seconds);
    m_releases.erase(std::remove_if(m_releases.begin(), m_releases.end(),
                                    [seconds](const Release& release) {
                                        return seconds - release.start > kReleaseKeptSeconds;
                                    }),
                     m_releases.end());
    double micromolar = 0.0;
    for (const Release& release : m_releases)
        micromolar += release.micromolar * ReleaseShape(seconds - release.start);
    return micromolar;
}

double SimulatedElectrode::DopamineShape(double potential, bool rising, double apex)
{
    if (rising) {
        // A peak with the slower fall of a diffusing species after it.
        const double x = potential - kOxidationVolts;
        return x < 0.0 ? Bell(x, 0.12) : 0.3 + 0.7 * Bell(x, 0.16);
    }
    const double y = potential - kReductionVolts;
    const double reduction = y > 0.0 ? Bell(y, 0.13) : 0.25 + 0.75 * Bell(y, 0.13);
    // The oxidation current left at the top dies away as the sweep turns back.
    return 0.3 * std::exp(-(apex - potential) / 0.08) - 0.65 * reduction;
}

void SimulatedElectrode::Background(const Sweep& sweep, std::vector<double>& nanoamperes)
{
    const int count = std::max(sweep.samples, 0) + 1;
    nanoamperes.assign(static_cast<size_t>(count), 0.0);
    const double rate = ScanRate(sweep);
    const double low = SamplePotential(sweep, 0);
    const double sampleSeconds = sweep.adStep * kDacUpdateSeconds;
    const double follow = 1.0 - std::exp(-sampleSeconds / kCellSeconds);
    double current = 0.0; // the electrode rests at the low voltage between sweeps
    for (int k = 0; k < count; ++k) {
        const double e = SamplePotential(sweep, k);
        const bool rising = IsRising(sweep, k);
        const double direction = rising ? 1.0 : -1.0;
        // The capacitance grows a little with the potential.
        const double charging = kCapacitanceNf * (0.8 + 0.25 * (e - low)) * rate;
        double target = direction * charging;
        // Surface groups: a broad hump each way.
        target += direction * 0.15 * charging * Bell(e - (rising ? 0.25 : -0.05), 0.18);
        // The carbon surface starts to oxidise near the top of the sweep.
        if (rising)
            target += 0.35 * charging * std::exp((e - 1.1) / 0.09);
        current += follow * (target - current);
        nanoamperes[static_cast<size_t>(k)] = current;
    }
}

void SimulatedElectrode::Currents(const Sweep& sweep, double seconds,
                                  std::vector<double>& nanoamperes)
{
    Background(sweep, nanoamperes);
    const double drift = DriftFactor(seconds);
    const double dopamine = Dopamine(seconds) * kNanoamperesPerMicromolar * ScanRate(sweep) / 400.0;
    const double apex = kPotentialAtCodeZero - sweep.dacEnd * kDacVolts;
    std::normal_distribution<double> noise(0.0, kNoiseNanoamperes);
    for (size_t k = 0; k < nanoamperes.size(); ++k) {
        const int sample = static_cast<int>(k);
        nanoamperes[k] =
            nanoamperes[k] * drift
            + dopamine
                  * DopamineShape(SamplePotential(sweep, sample), IsRising(sweep, sample), apex)
            + noise(m_random);
    }
}

} // namespace fscv::test
