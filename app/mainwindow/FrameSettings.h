#pragma once
// The main window's saved settings in the user-preference table: every key under its
// stored name and type, the docking layouts and the window's place.
//
// A key that is missing, of a type that does not convert, or out of range is skipped on
// its own: its default stays, the other keys are still read. Plain class: no window.
//
// Order in the frame: LoadSettings at the end of construction (the frame then hands the
// values to the collaborators, and calls each collaborator's own LoadSettings); at
// destruction the frame collects the values, SaveSettings, then the collaborators'.

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

class ParametersTable;

struct FrameSettingsValues
{
    double gain = 44200.0;            // "FSCV_Gain"
    uint8_t numSweeps = 200;          // "FSCV_NumSweeps": the instrument's cycle count
    double slope = 400.0;             // "FSCV_Slope" (V/s)
    double lowVoltage = -0.4;         // "FSCV_LowVoltage" (V)
    double highVoltage = 1.1;         // "FSCV_HighVoltage" (V)
    int32_t averageCount = 5;         // "FSCV_NumAverage": "Inter-Sweep Average"
    uint32_t medianWidth = 15;        // "FSCV_MedianFilter": "Per Sweep Median" window
    wxString instrumentPort = "COM0"; // "FSCV_LastComPortName"
    wxString pumpPort = "COM1";       // "FSCV_PUMP_COM"
    wxString servoPort;               // "FSCV_SERVO_COM"
    uint16_t bufferPosition = 1000;   // "FSCV_SERVO_BUFFER_POS"
    uint16_t injectPosition = 1000;   // "FSCV_SERVO_INJECT_POS"
    int32_t injectStart = 30;         // "FSCV_INJECT_START_TIME" (s)
    int32_t injectEnd = 40;           // "FSCV_INJECT_END_TIME" (s)
    bool servoConnected = false;      // "FSCV_SERVO_CONNECTED"
    bool pumpConnected = false;       // "FSCV_PUMP_CONNECTED"
    bool instrumentConnected = false; // "FSCV_6230_CONNECTED"
    uint32_t pumpDelay = 10;          // "FSCV_6230_PUMP_DELAY" (s)
    bool checkSave = true;            // "FSCV_6230_CHECK_SAVE"
    bool printAuto = true;            // "FSCV_6230_PRINT_AUTO"
    float printHeight = 3.0f;         // "FSCV_6230_PRINT_HEIGHT" (mm)
    float printWidth = 5.0f;          // "FSCV_6230_PRINT_WIDTH" (mm)
    // The window's place when not maximised; empty when never saved.
    wxRect windowRect; // "FSCV_WINDOW_X", "_Y", "_WIDTH", "_HEIGHT"
};

class FrameSettings
{
public:
    // Ranges a stored value must lie in to be taken.
    static constexpr int32_t kMinAverageCount = 1, kMaxAverageCount = 32;
    static constexpr uint32_t kMinMedianWidth = 3, kMaxMedianWidth = 100;
    static constexpr uint16_t kMinServoPosition = 600, kMaxServoPosition = 2400;
    static constexpr uint32_t kMaxPumpDelay = 24 * 3600;
    static constexpr float kMaxPrintSize = 100000.0f;

    static constexpr const char* kDefaultPerspectiveKey = "FSCV_AUIManager_DEFAULT";
    static constexpr const char* kPerspectiveKey = "FSCV_AUIManager";
    static constexpr const char* kLayoutKey = "FSCV_Layout"; // read only

    // Reads every key present and valid into values (the others keep what they hold).
    // Returns the names of the keys refused as out of range or not convertible.
    static wxArrayString Load(ParametersTable& table, FrameSettingsValues& values);
    static void Save(ParametersTable& table, const FrameSettingsValues& values);

    // Layout texts; reads are false when the key is missing.
    static void StoreDefaultPerspective(ParametersTable& table, const wxString& perspective);
    static bool ReadDefaultPerspective(ParametersTable& table, wxString& perspective);
    static void StorePerspective(ParametersTable& table, const wxString& perspective);
    static bool ReadPerspective(ParametersTable& table, wxString& perspective);
    static bool ReadLayoutOverride(ParametersTable& table, wxString& perspective);

    // The saved window place when it fits the screen's work area (at least 100 x 100,
    // no larger than the area, its title bar inside); an empty rectangle otherwise.
    static wxRect FitOnScreen(const wxRect& saved, const wxRect& workArea);
};
