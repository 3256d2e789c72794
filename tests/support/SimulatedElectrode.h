#pragma once
// The currents a carbon-fibre microelectrode in tissue gives under fast-scan
// voltammetry, for the simulated instrument when it is run by hand: what a newcomer
// should recognise on the program's plots.
//
// Per sweep:
//   - a large charging current over the whole triangle, the double-layer capacitance
//     times the scan rate (about +1 uA on the way up and -1 uA on the way back at
//     400 V/s), relaxing with the cell's time constant after the sweep starts and
//     after it turns, with the surface-group humps and the rise of surface oxidation
//     near the top that carbon shows;
//   - a dopamine-like pair whose size follows the concentration at the electrode:
//     oxidation peaking near +0.6 V on the way up, reduction near -0.2 V on the way
//     back (about 25 nA per uM at 400 V/s);
//   - a slow drift of the background (a few nA over minutes) and white noise.
// Dopamine is released spontaneously every 10 to 20 s and at every stimulation: the
// concentration rises within a second and decays over a few seconds.
//
// The sweep's potentials come from the instrument's Setup codes: the sweep DAC starts
// at dac_start (the low voltage: higher potentials have lower codes), moves dac_step
// codes per DAC update (every kDacUpdateSeconds) to dac_end and back, and the ADC
// samples every ad_step updates. Currents become ADC codes through the instrument's
// current amplifier and its 18-bit ADC over 3.3 V (CodeForCurrent).
//
// Times are on the sweep clock (seconds of sweeps streamed), so a simulator that falls
// behind the wall clock still shows every release whole. Not thread-safe: the
// simulator calls it under its own lock.

#include <cstdint>
#include <random>
#include <vector>

namespace fscv::test {

class SimulatedElectrode
{
public:
    // The sweep as the instrument's Setup command sets it.
    struct Sweep
    {
        uint16_t dacStart = 2808;
        uint16_t dacEnd = 350;
        uint8_t dacStep = 2;
        uint8_t adStep = 3;
        int samples = 818;
    };

    static constexpr double kDacVolts = 2.5 / 4096.0;     // one sweep DAC code
    static constexpr double kPotentialAtCodeZero = 1.314; // V
    static constexpr double kDacUpdateSeconds = 3.04167e-6;
    static constexpr double kDefaultGain = 44200.0; // the gain value before any gain command

    explicit SimulatedElectrode(uint32_t seed = 1);

    // The electrode's potential (V) at sample k of the sweep, and whether the sweep
    // is still rising there.
    static double SamplePotential(const Sweep& sweep, int k);
    static bool IsRising(const Sweep& sweep, int k);
    // V/s; 0 for a sweep without a DAC step.
    static double ScanRate(const Sweep& sweep);

    // The gain value the instrument converts with after a gain command of that index.
    static double GainOfIndex(unsigned index) { return 1000.0 + 6250.0 * index; }
    // The 18-bit ADC code of a current (nA) through the amplifier's gain value (the
    // code's low end; codes beyond the ADC saturate).
    static int32_t CodeForCurrent(double nanoamperes, double gainValue);

    // A stimulation at that time releases dopamine there.
    void Stimulate(double seconds);
    // Dopamine at the electrode (uM). Times asked for should not go backwards by more
    // than the releases kept (about half a minute).
    double Dopamine(double seconds);
    // The sweep's currents (nA), samples + 1 of them (the last one for the reference
    // word that follows the samples), at that time, noise included.
    void Currents(const Sweep& sweep, double seconds, std::vector<double>& nanoamperes);
    // The same without dopamine, drift and noise: the background a sweep starts from.
    static void Background(const Sweep& sweep, std::vector<double>& nanoamperes);

private:
    struct Release
    {
        double start;
        double micromolar;
    };
    void ScheduleSpontaneous(double until);
    // Sweep shape of the dopamine pair, 1 at the oxidation peak; apex: the sweep's top.
    static double DopamineShape(double potential, bool rising, double apex);

    std::mt19937 m_random;
    std::vector<Release> m_releases;
    double m_nextSpontaneous;
};

} // namespace fscv::test
