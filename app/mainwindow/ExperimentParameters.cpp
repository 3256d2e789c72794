/*
 * Stores experiment parameters in a recording's database and reads them back. Numbers and flags go
 * to the extra parameters table under string keys, names and comments to the experiment
 * information record. Saving goes on after a failed write and reports the failure at the end.
 * Loading replaces a parameter only when a value is found and passes its check, if it has one, so
 * the caller's initial values serve as defaults. A key changed for saving must change for loading
 * too, and values stored under the old key would no longer be found.
 */
#include "app/mainwindow/ExperimentParameters.h"

#include "storage/database/ExperimentDatabase.h"
#include "storage/database/ExperimentExtraParametersTable.h"

#include <cmath>

namespace {

// What the instrument can be configured with; a stored value outside is ignored.
bool IsUsablePeriod(double ms)
{
    // Both ends are excluded: 255.9 passes, 0 and 256 do not, nor does a NaN.
    return std::isfinite(ms) && ms > 0.0 && ms < 256.0;
}
bool IsPositive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// Gathers the outcome of a run of writes: one failure turns Ok() false for good, but the writes
// after it are still made.
class Writer
{
public:
    explicit Writer(ExperimentExtraParametersTable& table) : m_Table(table) {}
    void Double(const char* key, double value) { m_Ok &= m_Table.SetDouble(key, value); }
    // An empty value writes nothing and is no failure, so what the table already holds under the
    // key stays there. The inner call picks the plain double overload, since the dereferenced
    // value is a double.
    void Double(const char* key, const std::optional<double>& value)
    {
        if (value)
            Double(key, *value);
    }
    void Bool(const char* key, const std::optional<bool>& value)
    {
        if (value)
            m_Ok &= m_Table.SetBool(key, *value ? 1 : 0);
    }
    void Uint8(const char* key, const std::optional<uint8_t>& value)
    {
        if (value)
            m_Ok &= m_Table.SetUint8(key, *value);
    }
    void Uint32(const char* key, const std::optional<uint32_t>& value)
    {
        if (value)
            m_Ok &= m_Table.SetUint32(key, *value);
    }
    void Sint32(const char* key, const std::optional<int32_t>& value)
    {
        if (value)
            m_Ok &= m_Table.SetSint32(key, *value);
    }
    bool Ok() const { return m_Ok; }

private:
    ExperimentExtraParametersTable& m_Table;
    bool m_Ok = true;
};

// Reads into a local first, so a missing key leaves the field as it was, set or empty. No range is
// checked here; Load checks gain and cycles itself.
template <typename T>
void ReadOptional(ExperimentExtraParametersTable& table, const char* key, std::optional<T>& field)
{
    T value{};
    if (table.GetValue(key, &value))
        field = value;
}

void ReadChecked(ExperimentExtraParametersTable& table, const char* key, double& field,
                 bool (*usable)(double))
{
    double value = 0.0;
    if (table.GetValue(key, &value) && usable(value))
        field = value;
}

bool IsFinite(double value)
{
    return std::isfinite(value);
}

} // namespace

bool ExperimentParameters::Save(ExperimentDatabase& database,
                                const ExperimentParameterValues& values)
{
    Writer write(database.GetExtraParametersTable());
    write.Double("6230::DesiredSlope", values.desiredSlope);
    write.Double("6230::Voltage_Low", values.voltageLow);
    write.Double("6230::Voltage_High", values.voltageHigh);
    write.Double("6230::SweepPeriod", values.sweepPeriodMs);
    write.Double("6230::Gain", values.gain);
    write.Uint8("6230::Cycles", values.cycles);
    write.Double("6230::StimWidth", values.stimWidth);
    write.Double("6230::StimInterval", values.stimIntervalMs);
    // This key is not the FSCV::StimDelay that SavePaneValues writes; the two hold different
    // fields.
    write.Double("6230::StimDelay", values.stimDelayMs);
    write.Double("6230::StimMultiplier", values.stimMultiplier);
    // The pane values come first in this expression: with the operands swapped, an earlier failure
    // would skip saving them.
    return SavePaneValues(database, values) && write.Ok();
}

bool ExperimentParameters::SavePaneValues(ExperimentDatabase& database,
                                          const ExperimentParameterValues& values,
                                          bool withInformation)
{
    Writer write(database.GetExtraParametersTable());
    write.Double("FSCV::StimDelay", values.sweepStimSweepDelay);
    write.Bool("6230::StimUsed", values.stimUsed);
    write.Double("6230::StimStart", values.stimStart);
    write.Double("6230::StimEnd", values.stimEnd);
    write.Uint32("FSCV::SweepStimSweep::Sweep1", values.sweep1Cycles);
    write.Uint32("FSCV::SweepStimSweep::Stim", values.stimCycles);
    write.Uint32("FSCV::SweepStimSweep::Sweep2", values.sweep2Cycles);
    write.Bool("FSCV::Injection::Used", values.injectionUsed);
    write.Sint32("FSCV::Injection::Start", values.injectionStart);
    write.Sint32("FSCV::Injection::End", values.injectionEnd);
    write.Bool("FSCV::Pump::Used", values.pumpUsed);
    write.Double("FSCV::Pump::Volume", values.pumpVolume);
    write.Double("FSCV::Pump::Rate", values.pumpRate);
    write.Double("FSCV::Stim::AP", values.stimAP);
    write.Double("FSCV::Stim::ML", values.stimML);
    write.Double("FSCV::Stim::DV", values.stimDV);
    write.Double("FSCV::Electrode::AP", values.electrodeAP);
    write.Double("FSCV::Electrode::ML", values.electrodeML);
    write.Double("FSCV::Electrode::DV", values.electrodeDV);

    if (!withInformation)
        return write.Ok();
    // The other fields of the record (times, channels) stay as the recording set them.
    ExperimentInformationRecord record = database.GetExperimentInformation();
    record.SetExperimentId(values.experimentName);
    record.SetAnimalId(values.subjectId);
    record.SetResearcher(values.userName);
    record.SetComments(values.comments);
    // Written before the results are combined, so a failed parameter does not keep the names and
    // comments from being stored.
    const bool recordWritten = database.SetExperimentInformation(record);
    return write.Ok() && recordWritten;
}

void ExperimentParameters::Load(ExperimentDatabase& database, ExperimentParameterValues& values)
{
    ExperimentExtraParametersTable& table = database.GetExtraParametersTable();
    // The voltage range is judged as a pair, on copies: a stored low of 1.0 with a stored high of
    // 0.5 changes neither value, and a single stored end counts only if it fits the default of the
    // other.
    double slope = values.desiredSlope;
    double low = values.voltageLow;
    double high = values.voltageHigh;
    ReadChecked(table, "6230::DesiredSlope", slope, IsPositive);
    ReadChecked(table, "6230::Voltage_Low", low, IsFinite);
    ReadChecked(table, "6230::Voltage_High", high, IsFinite);
    // A slope of 0 or an empty voltage range would give a sweep without samples.
    values.desiredSlope = slope;
    if (low < high) {
        values.voltageLow = low;
        values.voltageHigh = high;
        // ReadChecked does not tell whether a key was there, so the table is asked again; the flag
        // becomes true only when both keys are present.
        double unused = 0.0;
        values.sweepVoltagesFound = table.GetValue("6230::Voltage_Low", &unused)
                                 && table.GetValue("6230::Voltage_High", &unused);
    }
    ReadChecked(table, "6230::SweepPeriod", values.sweepPeriodMs, IsUsablePeriod);

    // Gain and cycles go through locals, since reading straight into the values would replace a
    // usable one before a stored 0 could be refused.
    std::optional<double> gain;
    ReadOptional(table, "6230::Gain", gain);
    if (gain && IsPositive(*gain))
        values.gain = gain;
    std::optional<uint8_t> cycles;
    ReadOptional(table, "6230::Cycles", cycles);
    if (cycles && *cycles > 0)
        values.cycles = cycles;

    ReadChecked(table, "6230::StimWidth", values.stimWidth, IsPositive);
    ReadChecked(table, "6230::StimInterval", values.stimIntervalMs, IsUsablePeriod);
    ReadChecked(table, "6230::StimDelay", values.stimDelayMs, IsUsablePeriod);
    ReadOptional(table, "FSCV::StimDelay", values.sweepStimSweepDelay);
    double multiplier = 0.0;
    // Zero and negative multipliers are accepted; only a NaN or an infinity is refused. The flag
    // lets a caller tell a stored multiplier from the default.
    if (table.GetValue("6230::StimMultiplier", &multiplier) && std::isfinite(multiplier)) {
        values.stimMultiplier = multiplier;
        values.stimMultiplierFound = true;
    }
    ReadOptional(table, "6230::StimUsed", values.stimUsed);
    ReadOptional(table, "6230::StimStart", values.stimStart);
    ReadOptional(table, "6230::StimEnd", values.stimEnd);
    ReadOptional(table, "FSCV::SweepStimSweep::Sweep1", values.sweep1Cycles);
    ReadOptional(table, "FSCV::SweepStimSweep::Stim", values.stimCycles);
    ReadOptional(table, "FSCV::SweepStimSweep::Sweep2", values.sweep2Cycles);
    ReadOptional(table, "FSCV::Injection::Used", values.injectionUsed);
    ReadOptional(table, "FSCV::Injection::Start", values.injectionStart);
    ReadOptional(table, "FSCV::Injection::End", values.injectionEnd);
    ReadOptional(table, "FSCV::Pump::Used", values.pumpUsed);
    ReadOptional(table, "FSCV::Pump::Volume", values.pumpVolume);
    ReadOptional(table, "FSCV::Pump::Rate", values.pumpRate);
    ReadOptional(table, "FSCV::Stim::AP", values.stimAP);
    ReadOptional(table, "FSCV::Stim::ML", values.stimML);
    ReadOptional(table, "FSCV::Stim::DV", values.stimDV);
    ReadOptional(table, "FSCV::Electrode::AP", values.electrodeAP);
    ReadOptional(table, "FSCV::Electrode::ML", values.electrodeML);
    ReadOptional(table, "FSCV::Electrode::DV", values.electrodeDV);

    const ExperimentInformationRecord record = database.GetExperimentInformation();
    values.experimentName = record.GetExperimentId();
    values.subjectId = record.GetAnimalId();
    values.userName = record.GetResearcher();
    values.comments = record.GetComments();
}

ExperimentParameters::SplitPeriod ExperimentParameters::Split(double periodMs)
{
    // Rounding comes before the split so that it can carry: 99.96 becomes 1000 tenths and gives
    // 100 and 0, while 12.34 becomes 123 tenths and gives 12 and 30. The second part counts
    // hundredths in steps of ten.
    const long tenths = std::lround(periodMs * 10.0);
    return SplitPeriod{int(tenths / 10), int(tenths % 10) * 10};
}
