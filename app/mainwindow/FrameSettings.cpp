/*
 * Moves the main window's settings between a FrameSettingsValues and the preference table, one key
 * at a time. Load passes each stored value through a check and leaves the field as it was when the
 * key is missing or refused; the names of refused keys are gathered in one list and returned. Two
 * groups stand or fall together: the two sweep voltages and the four window numbers. Save writes
 * the same keys without checks, so the ranges are enforced on the way in. Layout texts have their
 * own small store and read calls, and FitOnScreen judges a saved window place against a work area.
 */
#include "app/mainwindow/FrameSettings.h"

#include "storage/database/ParametersTable.h"
#include "voltammetry/k6230_SweepControlPanel.h"

#include <cmath>

namespace {

// Reads the key into *value when it exists, converts and passes the check.
template <typename T, typename Check>
void ReadKey(ParametersTable& table, const char* key, T* value, Check valid, wxArrayString& refused)
{
    // With no target this call only asks whether the key is there. A missing key is no error: it
    // returns before anything can reach the refused list.
    if (!table.GetValue(key, nullptr))
        return;
    // The value lands in a local first, so a failed conversion or check leaves *value untouched.
    T stored{};
    if (table.GetValue(key, &stored) && valid(stored))
        *value = stored;
    else
        refused.Add(key);
}

template <typename T>
void ReadKey(ParametersTable& table, const char* key, T* value, wxArrayString& refused)
{
    // A check that accepts every value leaves conversion as the one way to be refused.
    ReadKey(
        table, key, value, [](const T&) { return true; }, refused);
}

void ReadText(ParametersTable& table, const char* key, wxString& value)
{
    // A text has no range to check, so nothing is refused here; the local keeps a failed read from
    // changing the caller's default.
    wxString stored;
    if (table.GetString(key, stored))
        value = stored;
}

// The core converts any text to a flag (all but "true" read as false); a flag key takes
// only the texts a flag prints as.
void ReadFlag(ParametersTable& table, const char* key, bool* value, wxArrayString& refused)
{
    wxString text;
    if (!table.GetString(key, text))
        return;
    if (text == "true" || text == "1")
        *value = true;
    else if (text == "false" || text == "0")
        *value = false;
    else
        refused.Add(key);
}

bool IsVoltage(double volts)
{
    // The limits are those of the sweep control panel and are inclusive. Infinities and NaN are
    // refused.
    return std::isfinite(volts) && volts >= k6230_SweepControlPanel::kVoltageMin
        && volts <= k6230_SweepControlPanel::kVoltageMax;
}

} // namespace

wxArrayString FrameSettings::Load(ParametersTable& table, FrameSettingsValues& values)
{
    wxArrayString refused;
    auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    auto slope = [](double v) {
        return std::isfinite(v) && v >= k6230_SweepControlPanel::kSlopeMin
            && v <= k6230_SweepControlPanel::kSlopeMax;
    };
    // Both servo positions share this check, limits included: 600 and 2400 are taken, 599 and 2401
    // are refused.
    auto servo = [](uint16_t v) { return v >= kMinServoPosition && v <= kMaxServoPosition; };
    auto seconds = [](int32_t v) { return v >= 0; };
    auto printSize = [](float v) { return std::isfinite(v) && v > 0.0f && v <= kMaxPrintSize; };

    ReadKey(table, "FSCV_Gain", &values.gain, positive, refused);
    ReadKey(
        table, "FSCV_NumSweeps", &values.numSweeps, [](uint8_t v) { return v >= 1; }, refused);
    ReadKey(table, "FSCV_Slope", &values.slope, slope, refused);
    // The voltages are read into copies, because each may be valid alone while the pair is not. A
    // missing or refused key leaves the current value in its copy, so a stored low is then
    // compared with the current high.
    double low = values.lowVoltage;
    double high = values.highVoltage;
    ReadKey(table, "FSCV_LowVoltage", &low, IsVoltage, refused);
    ReadKey(table, "FSCV_HighVoltage", &high, IsVoltage, refused);
    // A sweep needs low below high; otherwise both keep their defaults.
    if (low < high) {
        values.lowVoltage = low;
        values.highVoltage = high;
    } else {
        refused.Add("FSCV_LowVoltage");
        refused.Add("FSCV_HighVoltage");
    }
    ReadKey(
        table, "FSCV_NumAverage", &values.averageCount,
        [](int32_t v) { return v >= kMinAverageCount && v <= kMaxAverageCount; }, refused);
    ReadKey(
        table, "FSCV_MedianFilter", &values.medianWidth,
        [](uint32_t v) { return v >= kMinMedianWidth && v <= kMaxMedianWidth; }, refused);
    ReadText(table, "FSCV_LastComPortName", values.instrumentPort);
    ReadText(table, "FSCV_PUMP_COM", values.pumpPort);
    ReadText(table, "FSCV_SERVO_COM", values.servoPort);
    // The inject position is read with the same servo check, and the two inject times below are
    // each tested for being non-negative. Their order is not tested here;
    // InformationPane::LoadSettings sorts them.
    ReadKey(table, "FSCV_SERVO_BUFFER_POS", &values.bufferPosition, servo, refused);
    ReadKey(table, "FSCV_SERVO_INJECT_POS", &values.injectPosition, servo, refused);
    ReadKey(table, "FSCV_INJECT_START_TIME", &values.injectStart, seconds, refused);
    ReadKey(table, "FSCV_INJECT_END_TIME", &values.injectEnd, seconds, refused);
    ReadFlag(table, "FSCV_SERVO_CONNECTED", &values.servoConnected, refused);
    ReadFlag(table, "FSCV_PUMP_CONNECTED", &values.pumpConnected, refused);
    ReadFlag(table, "FSCV_6230_CONNECTED", &values.instrumentConnected, refused);
    ReadKey(
        table, "FSCV_6230_PUMP_DELAY", &values.pumpDelay,
        [](uint32_t v) { return v <= kMaxPumpDelay; }, refused);
    ReadFlag(table, "FSCV_6230_CHECK_SAVE", &values.checkSave, refused);
    ReadFlag(table, "FSCV_6230_PRINT_AUTO", &values.printAuto, refused);
    ReadKey(table, "FSCV_6230_PRINT_HEIGHT", &values.printHeight, printSize, refused);
    ReadKey(table, "FSCV_6230_PRINT_WIDTH", &values.printWidth, printSize, refused);

    // The window's numbers start at zero and have a refused list of their own, so that one bad
    // number drops the whole place instead of mixing stored and default parts.
    int32_t x = 0, y = 0, width = 0, height = 0;
    wxArrayString refusedPlace;
    ReadKey(table, "FSCV_WINDOW_X", &x, refusedPlace);
    ReadKey(table, "FSCV_WINDOW_Y", &y, refusedPlace);
    ReadKey(table, "FSCV_WINDOW_WIDTH", &width, refusedPlace);
    ReadKey(table, "FSCV_WINDOW_HEIGHT", &height, refusedPlace);
    // A missing width or height is still 0 here and leaves windowRect as it was. A missing x or y
    // counts as 0, and negative positions are accepted; FitOnScreen decides whether the place is
    // usable.
    if (refusedPlace.empty() && width > 0 && height > 0)
        values.windowRect = wxRect(x, y, width, height);
    for (const wxString& key : refusedPlace)
        refused.Add(key);
    return refused;
}

// Each setter must match the type of its field, since Load reads the key back into that same
// field. A new setting needs a line in both methods under the same key.
void FrameSettings::Save(ParametersTable& table, const FrameSettingsValues& values)
{
    table.SetDouble("FSCV_Gain", values.gain);
    table.SetUint8("FSCV_NumSweeps", values.numSweeps);
    table.SetDouble("FSCV_Slope", values.slope);
    table.SetDouble("FSCV_LowVoltage", values.lowVoltage);
    table.SetDouble("FSCV_HighVoltage", values.highVoltage);
    table.SetSint32("FSCV_NumAverage", values.averageCount);
    table.SetUint32("FSCV_MedianFilter", values.medianWidth);
    table.SetString("FSCV_LastComPortName", values.instrumentPort);
    table.SetString("FSCV_PUMP_COM", values.pumpPort);
    table.SetString("FSCV_SERVO_COM", values.servoPort);
    table.SetUint16("FSCV_SERVO_BUFFER_POS", values.bufferPosition);
    table.SetUint16("FSCV_SERVO_INJECT_POS", values.injectPosition);
    table.SetSint32("FSCV_INJECT_START_TIME", values.injectStart);
    table.SetSint32("FSCV_INJECT_END_TIME", values.injectEnd);
    table.SetBool("FSCV_SERVO_CONNECTED", values.servoConnected);
    table.SetBool("FSCV_PUMP_CONNECTED", values.pumpConnected);
    table.SetBool("FSCV_6230_CONNECTED", values.instrumentConnected);
    table.SetUint32("FSCV_6230_PUMP_DELAY", values.pumpDelay);
    table.SetBool("FSCV_6230_CHECK_SAVE", values.checkSave);
    table.SetBool("FSCV_6230_PRINT_AUTO", values.printAuto);
    table.SetFloat("FSCV_6230_PRINT_HEIGHT", values.printHeight);
    table.SetFloat("FSCV_6230_PRINT_WIDTH", values.printWidth);
    // An empty rectangle writes nothing, so a place stored earlier stays in the table.
    if (!values.windowRect.IsEmpty()) {
        table.SetSint32("FSCV_WINDOW_X", values.windowRect.x);
        table.SetSint32("FSCV_WINDOW_Y", values.windowRect.y);
        table.SetSint32("FSCV_WINDOW_WIDTH", values.windowRect.width);
        table.SetSint32("FSCV_WINDOW_HEIGHT", values.windowRect.height);
    }
}

void FrameSettings::StoreDefaultPerspective(ParametersTable& table, const wxString& perspective)
{
    table.SetString(kDefaultPerspectiveKey, perspective);
}

bool FrameSettings::ReadDefaultPerspective(ParametersTable& table, wxString& perspective)
{
    return table.GetString(kDefaultPerspectiveKey, perspective);
}

void FrameSettings::StorePerspective(ParametersTable& table, const wxString& perspective)
{
    table.SetString(kPerspectiveKey, perspective);
}

bool FrameSettings::ReadPerspective(ParametersTable& table, wxString& perspective)
{
    return table.GetString(kPerspectiveKey, perspective);
}

// This key has no store call in the class; the text can only be read here.
bool FrameSettings::ReadLayoutOverride(ParametersTable& table, wxString& perspective)
{
    return table.GetString(kLayoutKey, perspective);
}

wxRect FrameSettings::FitOnScreen(const wxRect& saved, const wxRect& workArea)
{
    // A rectangle left at its default has width 0 and ends here, so a place that was never saved
    // needs no separate test.
    if (saved.width < 100 || saved.height < 100 || saved.width > workArea.width
        || saved.height > workArea.height)
        return wxRect();
    // The title bar (top 30 pixels) must be reachable to move the window.
    const wxRect titleBar(saved.x, saved.y, saved.width, 30);
    // The whole width of the strip must lie inside, but the rest of the window may hang below the
    // area. In an area 1040 high starting at 0, y = 1010 passes (rows 1010 to 1039) and y = 1011
    // does not.
    if (!workArea.Contains(titleBar))
        return wxRect();
    return saved;
}
