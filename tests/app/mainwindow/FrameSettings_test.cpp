/*
 * Checks the window's stored settings and the static tables behind its menus, toolbars and panes.
 * The FrameSettings tests write rows to a preferences database, run Load on a struct of defaults,
 * and look at both the values and the list of refused keys that Load returns. The remaining tests
 * use no database: they check the rule for restoring a window's place and walk the command,
 * shortcut and pane tables for missing texts, duplicates and wrong kinds. A new command, shortcut
 * or pane usually has to satisfy several of these walks at once.
 */
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/CommandTable.h"
#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/PaneLayout.h"
#include "storage/database/PreferencesDatabase.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <set>

using fscv::test::TempDir;

namespace {

// The preferences are reached through free functions and not through an object of the fixture, so
// the open database is shared state that every test must open and close for itself.
class FrameSettingsTest : public ::testing::Test
{
protected:
    // The order matters: the file is created, then opened, and only then is a user bound, whose
    // table Table() hands to the tests.
    void SetUp() override
    {
        const wxString path = m_dir.File("preferences.db3");
        ASSERT_TRUE(CreatePreferencesDatabase(path));
        ASSERT_TRUE(OpenPreferencesDatabase(path));
        ASSERT_TRUE(BindUserPreferences("tester"));
    }
    // Runs before m_dir is destroyed, so the database is closed while its directory still exists.
    // gtest calls it even when SetUp has failed.
    void TearDown() override { ClosePreferencesDatabase(); }

    ParametersTable& Table() { return TheUserPreferences(); }

    TempDir m_dir;
};

} // namespace

TEST_F(FrameSettingsTest, MissingKeysKeepTheDefaults)
{
    FrameSettingsValues values;
    // An empty list means nothing was refused; a key that is simply absent does not count as
    // refused.
    EXPECT_TRUE(FrameSettings::Load(Table(), values).empty());
    const FrameSettingsValues defaults;
    EXPECT_EQ(values.gain, 44200.0);
    EXPECT_EQ(values.numSweeps, 200);
    EXPECT_EQ(values.averageCount, 5);
    EXPECT_EQ(values.medianWidth, 15u);
    EXPECT_EQ(values.instrumentPort, "COM0");
    EXPECT_EQ(values.pumpPort, "COM1");
    EXPECT_TRUE(values.checkSave);
    EXPECT_FLOAT_EQ(values.printHeight, 3.0f);
    // An empty rectangle stands for no saved window place.
    EXPECT_TRUE(values.windowRect.IsEmpty());
}

TEST_F(FrameSettingsTest, EveryKeyRoundTripsUnderItsNameAndType)
{
    // Where the test above shows a default, the value chosen here differs from it, for example 17
    // sweeps against 200 and checkSave false against true, so a key that is not read back is
    // noticed.
    FrameSettingsValues saved;
    saved.gain = 10000.0;
    saved.numSweeps = 17;
    saved.slope = 1000.0;
    saved.lowVoltage = -0.2;
    saved.highVoltage = 1.3;
    saved.averageCount = 7;
    saved.medianWidth = 31;
    saved.instrumentPort = "/dev/ttyUSB3";
    saved.pumpPort = "/dev/ttyS1";
    saved.servoPort = "/dev/ttyACM0";
    saved.bufferPosition = 700;
    saved.injectPosition = 2300;
    saved.injectStart = 12;
    saved.injectEnd = 19;
    saved.servoConnected = true;
    saved.pumpConnected = true;
    saved.instrumentConnected = true;
    saved.pumpDelay = 33;
    saved.checkSave = false;
    saved.printAuto = false;
    // 75.5 and 120.25 are exact in binary, so storing them as float loses nothing.
    saved.printHeight = 75.5f;
    saved.printWidth = 120.25f;
    saved.windowRect = wxRect(20, 30, 800, 600);
    FrameSettings::Save(Table(), saved);

    // The key names and type names are the stored format. Renaming a key or saving it through
    // another setter fails here, even if Save and Load still agree with each other.
    const struct
    {
        const char* key;
        const char* type;
    } rows[] = {
        {"FSCV_Gain", "double"},
        {"FSCV_NumSweeps", "uint8"},
        {"FSCV_Slope", "double"},
        {"FSCV_LowVoltage", "double"},
        {"FSCV_HighVoltage", "double"},
        {"FSCV_NumAverage", "sint32"},
        {"FSCV_MedianFilter", "uint32"},
        {"FSCV_LastComPortName", "string"},
        {"FSCV_PUMP_COM", "string"},
        {"FSCV_SERVO_COM", "string"},
        {"FSCV_SERVO_BUFFER_POS", "uint16"},
        {"FSCV_SERVO_INJECT_POS", "uint16"},
        {"FSCV_INJECT_START_TIME", "sint32"},
        {"FSCV_INJECT_END_TIME", "sint32"},
        {"FSCV_SERVO_CONNECTED", "bool"},
        {"FSCV_PUMP_CONNECTED", "bool"},
        {"FSCV_6230_CONNECTED", "bool"},
        {"FSCV_6230_PUMP_DELAY", "uint32"},
        {"FSCV_6230_CHECK_SAVE", "bool"},
        {"FSCV_6230_PRINT_AUTO", "bool"},
        {"FSCV_6230_PRINT_HEIGHT", "float"},
        {"FSCV_6230_PRINT_WIDTH", "float"},
    };
    // Reads the raw rows past Load, which converts between types and would hide a changed one.
    for (const auto& row : rows) {
        const CoreVariable stored = Table().Read(row.key);
        EXPECT_EQ(stored.GetTypeName(), row.type) << row.key;
    }

    FrameSettingsValues loaded;
    // Save must write only what Load accepts: a value that Load refuses would be lost at the next
    // start.
    EXPECT_TRUE(FrameSettings::Load(Table(), loaded).empty());
    EXPECT_EQ(loaded.gain, saved.gain);
    EXPECT_EQ(loaded.numSweeps, saved.numSweeps);
    EXPECT_EQ(loaded.slope, saved.slope);
    EXPECT_EQ(loaded.lowVoltage, saved.lowVoltage);
    EXPECT_EQ(loaded.highVoltage, saved.highVoltage);
    EXPECT_EQ(loaded.averageCount, saved.averageCount);
    EXPECT_EQ(loaded.medianWidth, saved.medianWidth);
    EXPECT_EQ(loaded.instrumentPort, saved.instrumentPort);
    EXPECT_EQ(loaded.pumpPort, saved.pumpPort);
    EXPECT_EQ(loaded.servoPort, saved.servoPort);
    EXPECT_EQ(loaded.bufferPosition, saved.bufferPosition);
    EXPECT_EQ(loaded.injectPosition, saved.injectPosition);
    EXPECT_EQ(loaded.injectStart, saved.injectStart);
    EXPECT_EQ(loaded.injectEnd, saved.injectEnd);
    EXPECT_TRUE(loaded.servoConnected);
    EXPECT_TRUE(loaded.pumpConnected);
    EXPECT_TRUE(loaded.instrumentConnected);
    EXPECT_EQ(loaded.pumpDelay, saved.pumpDelay);
    EXPECT_FALSE(loaded.checkSave);
    EXPECT_FALSE(loaded.printAuto);
    EXPECT_FLOAT_EQ(loaded.printHeight, saved.printHeight);
    EXPECT_FLOAT_EQ(loaded.printWidth, saved.printWidth);
    // The window's keys are not in the table of types above, so this comparison is their only
    // check in this test.
    EXPECT_EQ(loaded.windowRect, saved.windowRect);
}

// Each stored text is refused on its own key; the key keeps its default and the
// keys around it are still read.
TEST_F(FrameSettingsTest, OutOfRangeOrUnconvertibleValuesAreRefusedKeyByKey)
{
    // Two kinds of bad text: "abc" cannot be converted at all, while texts such as "0", "-1" or
    // "1e9" are numbers outside the range of their key. Both must end the same way, with the key
    // refused and its default kept.
    const struct
    {
        const char* key;
        const char* text;
    } bad[] = {
        {"FSCV_Gain", "0"},
        {"FSCV_NumSweeps", "0"},
        {"FSCV_Slope", "-1"},
        {"FSCV_NumAverage", "0"},
        {"FSCV_MedianFilter", "1000000000"},
        {"FSCV_SERVO_BUFFER_POS", "5"},
        {"FSCV_SERVO_INJECT_POS", "abc"},
        {"FSCV_INJECT_START_TIME", "-1"},
        {"FSCV_6230_PUMP_DELAY", "abc"},
        {"FSCV_6230_CHECK_SAVE", "abc"},
        {"FSCV_6230_PRINT_HEIGHT", "-3"},
        {"FSCV_6230_PRINT_WIDTH", "1e9"},
        {"FSCV_WINDOW_WIDTH", "abc"},
    };
    for (const auto& row : bad)
        ASSERT_TRUE(Table().SetString(row.key, row.text)) << row.key;
    // Two good rows among the bad ones. The injection end is kept although the start is refused,
    // so these two are not judged as a pair the way the voltages are.
    Table().SetSint32("FSCV_INJECT_END_TIME", 55);
    Table().SetString("FSCV_LastComPortName", "/dev/ttyUSB0");

    FrameSettingsValues values;
    // The test asks only that each bad key is in the list; further keys in it would not fail.
    const wxArrayString refused = FrameSettings::Load(Table(), values);
    for (const auto& row : bad)
        EXPECT_NE(refused.Index(row.key), wxNOT_FOUND) << row.key;
    const FrameSettingsValues defaults;
    EXPECT_EQ(values.gain, defaults.gain);
    EXPECT_EQ(values.numSweeps, defaults.numSweeps);
    EXPECT_EQ(values.slope, defaults.slope);
    EXPECT_EQ(values.averageCount, defaults.averageCount);
    EXPECT_EQ(values.medianWidth, defaults.medianWidth);
    EXPECT_EQ(values.bufferPosition, defaults.bufferPosition);
    EXPECT_EQ(values.injectPosition, defaults.injectPosition);
    EXPECT_EQ(values.injectStart, defaults.injectStart);
    EXPECT_EQ(values.pumpDelay, defaults.pumpDelay);
    EXPECT_EQ(values.checkSave, defaults.checkSave);
    EXPECT_EQ(values.printHeight, defaults.printHeight);
    EXPECT_EQ(values.printWidth, defaults.printWidth);
    EXPECT_TRUE(values.windowRect.IsEmpty());
    EXPECT_EQ(values.injectEnd, 55);
    EXPECT_EQ(values.instrumentPort, "/dev/ttyUSB0");
}

TEST_F(FrameSettingsTest, VoltagesAreTakenOnlyAsALowBelowHighPairWithinTheInstrumentRange)
{
    // A value outside the range is refused alone; a pair that is not low below high
    // leaves both defaults.
    const struct
    {
        // The range check comes first and the pair check works on what is left. For -0.6 and 1.0
        // the low value is refused, its default -0.4 lies below 1.0, and the result is -0.4 and
        // 1.0. For 1.2 and -0.3 both are in range but reversed, so both fall back to -0.4 and 1.1;
        // equal values such as 0.5 and 0.5 do the same. These limits are narrower than those of
        // ExperimentParameters, whose test loads a low voltage of -0.6.
        double low, high, expectLow, expectHigh;
    } cases[] = {
        {-0.3, 1.2, -0.3, 1.2}, {1.2, -0.3, -0.4, 1.1}, {0.5, 0.5, -0.4, 1.1},
        {-0.6, 1.0, -0.4, 1.0}, {-0.2, 1.6, -0.2, 1.1},
    };
    for (const auto& c : cases) {
        // Both keys are rewritten for every case, so no row is left over from the case before.
        Table().SetDouble("FSCV_LowVoltage", c.low);
        Table().SetDouble("FSCV_HighVoltage", c.high);
        // Must be a new struct each time, since Load leaves a refused field as it finds it.
        FrameSettingsValues values;
        FrameSettings::Load(Table(), values);
        EXPECT_EQ(values.lowVoltage, c.expectLow) << c.low << " " << c.high;
        EXPECT_EQ(values.highVoltage, c.expectHigh) << c.low << " " << c.high;
    }
}

// FitOnScreen either returns the saved rectangle unchanged or an empty one; in these cases it
// never moves or shrinks a window to make it fit.
TEST(FrameSettingsPlace, SavedWindowIsKeptOnlyWhenItFitsTheScreen)
{
    const wxRect area(0, 0, 1280, 1024);
    // The limits are inclusive: a window of exactly 1280 by 1024 at the origin is kept. One that
    // starts at x = 3000 is dropped, although its size alone would fit.
    const struct
    {
        wxRect saved;
        bool kept;
    } cases[] = {
        {wxRect(10, 10, 800, 600), true},
        {wxRect(0, 0, 1280, 1024), true},
        {wxRect(0, 0, 5000, 600), false},    // wider than the screen
        {wxRect(3000, 10, 800, 600), false}, // off to the right
        {wxRect(10, -50, 800, 600), false},  // title bar above the screen
        {wxRect(10, 10, 50, 50), false},     // below the minimum size
        {wxRect(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameSettings::FitOnScreen(c.saved, area), c.kept ? c.saved : wxRect())
            << c.saved.x << "," << c.saved.y << " " << c.saved.width << "x" << c.saved.height;
}

TEST(CommandTable, EveryLaidOutIdHasItsTextsAndEveryIdIsUnique)
{
    std::set<int> ids;
    // insert reports false in second when the id is already in the set, which is how a duplicate
    // is found.
    for (const CommandInfo& info : CommandTable())
        EXPECT_TRUE(ids.insert(info.id).second) << info.id;

    for (const CommandLayout* menu : {&FileMenuLayout(), &FscvMenuLayout(), &AnalyzeMenuLayout(),
                                      &SettingsMenuLayout(), &HelpMenuLayout()})
        for (int id : *menu) {
            // A separator is a marker in the layout and not a command, so it is not looked up in
            // the command table.
            if (id == kSeparator)
                continue;
            const CommandInfo* info = FindCommand(id);
            // Fatal on purpose, because the pointer is used on the next line; an id laid out
            // without a table entry ends the test here.
            ASSERT_NE(info, nullptr) << id;
            EXPECT_STRNE(info->label, "") << id;
        }
    // A tool needs more than a menu item: a label and help text of its own, plus an icon that
    // leads to actual XPM data.
    for (const CommandLayout* bar : {&ConnectionToolbarLayout(), &FileToolbarLayout(),
                                     &AnalyzeToolbarLayout(), &AnimateToolbarLayout()})
        for (int id : *bar) {
            if (id == kSeparator)
                continue;
            const CommandInfo* info = FindCommand(id);
            ASSERT_NE(info, nullptr) << id;
            EXPECT_STRNE(info->toolLabel, "") << id;
            EXPECT_STRNE(info->toolHelp, "") << id;
            EXPECT_NE(info->toolIcon, CommandIcon::None) << id;
            EXPECT_NE(CommandIconXpm(info->toolIcon), nullptr) << id;
        }
}

// Alt and a letter, or the letter in an open menu, must lead to one item: a letter that
// two items share, or one that is not in the label, leaves a command out of reach.
TEST(CommandTable, EveryMenuItemHasItsOwnLetterOfItsOwnLabel)
{
    for (const CommandLayout* menu : {&FileMenuLayout(), &FscvMenuLayout(), &AnalyzeMenuLayout(),
                                      &SettingsMenuLayout(), &HelpMenuLayout()}) {
        // A new set for each menu, since a letter only has to be unique among the items that are
        // open together.
        std::set<wxUniChar> letters;
        for (int id : *menu) {
            if (id == kSeparator)
                continue;
            const CommandInfo* info = FindCommand(id);
            ASSERT_NE(info, nullptr) << id;
            const wxString text = MenuItemText(*info);
            const int mark = text.Find('&');
            ASSERT_NE(mark, wxNOT_FOUND) << info->label;
            // Lower case on both sides, because the keyboard choice ignores case: "S" and "s" in
            // one menu would clash.
            EXPECT_TRUE(letters.insert(wxTolower(text[size_t(mark) + 1])).second) << info->label;
            // The words stay the label's; the shortcut follows a tab.
            EXPECT_EQ(wxMenuItem::GetLabelText(text), wxString::FromUTF8(info->label));
            // AfterFirst gives an empty string when there is no tab, so a command without a
            // shortcut must have an empty shortcut text.
            EXPECT_EQ(text.AfterFirst('\t'), wxString::FromUTF8(info->shortcut)) << info->label;
        }
    }
}

// wxWidgets reads a single & as the mark of the next letter, so an ampersand that belongs to the
// label has to be doubled. "Tom & Jerry" with J becomes "Tom && &Jerry". With S, "Save Session" is
// marked at its first S and not at the second, and a mnemonic of 0 adds no mark.
TEST(CommandTable, MnemonicMarksTheFirstMatchingLetterAndKeepsAmpersands)
{
    const struct
    {
        const char* label;
        char mnemonic;
        const char* text;
    } cases[] = {
        {"Save Session", 'v', "Sa&ve Session"},
        {"Save Session", 'S', "&Save Session"},
        {"Exit", 'q', "Exit"}, // not in the label: no mark
        {"Tom & Jerry", 'J', "Tom && &Jerry"},
        {"Help", 0, "Help"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithMnemonic(c.label, c.mnemonic), c.text) << c.label;
}

// Commands only a tool carries get keys of the window; Play and Pause share one, and
// the tips name every key.
TEST(CommandTable, ToolOnlyCommandsShareAKeyOnlyWhenOneOfThemRunsAtATime)
{
    std::set<wxString> keys;
    for (const ToolShortcut& shortcut : ToolShortcuts()) {
        // Two entries with the same keys would compete for one key press, so a shared key has to
        // be one entry that lists several commands.
        EXPECT_TRUE(keys.insert(shortcut.keys).second) << shortcut.keys;
        for (int id : shortcut.commands) {
            EXPECT_TRUE(ToolTipText(*FindCommand(id)).EndsWith(" (" + shortcut.keys + ")")) << id;
        }
        // Vector comparison also fixes the order, Play before Pause. Any other command that joins
        // a shared key fails here.
        if (shortcut.commands.size() > 1) {
            EXPECT_EQ(shortcut.commands, (std::vector<int>{ID_Play, ID_Pause}));
        }
    }
    // The complete set, so adding, removing or changing a tool shortcut means changing this line
    // as well.
    EXPECT_EQ(keys, (std::set<wxString>{"Ctrl+R", "Ctrl+Shift+R", "Ctrl+Space"}));
}

TEST(PaneTable, SettingsCommandsShowEveryPaneAndToolbar)
{
    // 87, 89 to 99 show a pane, 100 to 103 toggle a toolbar.
    for (int id = ID_ShowSweepSettings; id <= ID_ToggleAnimateToolbar; ++id) {
        // 88 lies inside the range of ids but is not a pane command, so it is not looked up.
        if (id == 88)
            continue;
        const PaneEntry* entry = FindPaneEntryByCommand(id);
        ASSERT_NE(entry, nullptr) << id;
        // Comparing the two conditions checks both directions: ids from ID_ToggleConnectionToolbar
        // on must be toolbars, and the ids below it must not be.
        EXPECT_EQ(entry->kind == PaneKind::Toolbar, id >= ID_ToggleConnectionToolbar) << id;
    }
    // By the numbers above the loop looks up 16 ids, 87 to 103 without 88, so at least one of the
    // 17 entries is not reached by it and is covered only by this count.
    EXPECT_EQ(PaneTable().size(), 17u);
}
