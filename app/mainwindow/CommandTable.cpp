/*
 * Describes the main window's commands in one table and lists, as sequences of ids, which of them
 * appear in each menu and toolbar. An id from a layout leads through FindCommand to its row, and
 * MenuItemText or ToolTipText turns that row into the text shown. Each layout id other than
 * kSeparator therefore needs a row in the table. Shortcuts of commands that have no menu label are
 * gathered separately by ToolShortcuts. The table and the lists are built on first use and stay
 * unchanged afterwards, so references and pointers to them remain valid.
 */
#include "app/mainwindow/CommandTable.h"

#include "app/mainwindow/CommandIds.h"

#include <algorithm>

namespace {

using K = CommandKind;
using I = CommandIcon;

// Builds the rows once for CommandTable. Fields are given by position, so a value left out or
// swapped moves the later ones. Texts that do not apply are "" and not null, because the functions
// below read the first character of the shortcut and label without a null test.
std::vector<CommandInfo> MakeTable()
{
    // Each id may appear once, since FindCommand stops at the first match. The last field is the
    // mnemonic, matched with its case, and 0 means none. Mnemonics differ within each menu: "Save"
    // takes 'S', so "Save Session" uses 'v'. The same letter may return in another menu. Row order
    // does not set the menu order, but it does set the order of ids within a shared shortcut.
    return {
        // File
        {ID_Connect, "Connect", "Connect to a FSCV System", "Ctrl+K", K::Normal, I::Connect,
         "Connect", "Connect to a bluetooth module.", I::Connect, 'C'},
        {ID_Disconnect, "Disconnect", "Disconnect from the FSCV", "", K::Normal, I::None, "", "",
         I::None, 'D'},
        {ID_Save, "Save", "Save data to file", "Ctrl+S", K::Normal, I::Save, "Save",
         "Data data to file.", I::Save, 'S'},
        {ID_CheckSave, "Check Save", "Check whether data has been saved.", "", K::Check, I::None,
         "", "", I::None, 'k'},
        {ID_Open, "Open", "Open data in a file", "Ctrl+O", K::Normal, I::Open, "Open",
         "Open a file to view the saved data.", I::Open, 'O'},
        {ID_OpenTarheel, "Open Tarheel", "Open data in a tarheel file", "", K::Normal, I::None, "",
         "", I::None, 'T'},
        {ID_SaveSession, "Save Session", "Save the current settings for future review", "",
         K::Normal, I::None, "", "", I::None, 'v'},
        {ID_LoadSession, "Load Session", "Load a previously saved session", "", K::Normal, I::None,
         "", "", I::None, 'L'},
        {ID_ExportTarheel, "Export to Tarheel", "Save Data for View in Tarheel", "", K::Normal,
         I::None, "", "", I::None, 'E'},
        {ID_SaveImage, "Save Image", "Save data to jpg.", "", K::Normal, I::Image, "Image",
         "Save to JPEG", I::Image, 'I'},
        {ID_Print, "Print", "Print data in plot", "Ctrl+P", K::Normal, I::Print, "Print", "Print",
         I::Print, 'P'},
        {ID_SaveVideoFrame, "Save Video Frame", "Save the video frame shown as a JPEG picture", "",
         K::Normal, I::None, "", "", I::None, 'F'},
        {ID_SaveVideoAvi, "Save Video as AVI", "Save the whole video as an AVI file", "", K::Normal,
         I::None, "", "", I::None, 'A'},
        {ID_Exit, "Exit", "Exit/Quit the program", "Ctrl+Q", K::Normal, I::None, "", "", I::None,
         'x'},
        // FSCV
        {ID_SimpleRun, "Simple", "Performs a limited number of sweeps.", "", K::Normal, I::Sweep,
         "Sweep", "Start a fast scan sweep.", I::Sweep, 'S'},
        {ID_Continuous, "Continuous", "Sweeps until stopped.", "", K::Check, I::Continuous,
         "Continuous", "Continuous.", I::Continuous, 'C'},
        {ID_SweepStimSweep, "Stim", "Sweep, Stim, and then Sweep", "", K::Normal, I::SweepStim,
         "Sweep Stim", "Sweep, Stim, then Sweep again.", I::SweepStim, 't'},
        // Analyze
        {ID_ZeroBackground, "Zero Background", "Set background current to all zeros.", "",
         K::Normal, I::None, "", "", I::None, 'Z'},
        {ID_OpenBackground, "Open Background", "Open a file to use as background current.", "",
         K::Normal, I::None, "", "", I::None, 'O'},
        {ID_SetBackground, "Set Background", "Use selected sweeps as background.", "", K::Normal,
         I::Background, "Background", "Set Backround", I::Background, 'S'},
        {ID_RemoveBackground, "Remove Background",
         "Remove the background current in displayed data.", "", K::Check, I::None, "", "", I::None,
         'R'},
        {ID_MedianFilter, "Median Filter", "Median Filter", "", K::Check, I::Median,
         "Median Filter", "Enable/Disable Median Filter", I::Median, 'M'},
        {ID_NextAnnotation, "Next Annotation", "Find the next annotation", "", K::Normal, I::None,
         "Next Annotation", "Next Annotation", I::NextAnnotation, 'N'},
        {ID_PreviousAnnotation, "Previous Annotation", "Find the previous annotation", "",
         K::Normal, I::None, "Previous Annotation", "Previous Annotation", I::PreviousAnnotation,
         'P'},
        {ID_GenerateTimeVsCurrentPlot, "Generate Time vs. Current Plot", "", "", K::Normal, I::None,
         "", "", I::None, 'G'},
        {ID_SaveTvsIToTsv, "Save T vs I to TSV", "", "", K::Normal, I::None, "", "", I::None, 'T'},
        {ID_SaveVoltammogramToTsv, "Save Voltammogram to TSV", "", "", K::Normal, I::None, "", "",
         I::None, 'V'},
        {ID_SaveTimePlotToTsv, "Save Time Plot to TSV", "", "", K::Normal, I::None, "", "", I::None,
         'i'},
        // Settings
        {ID_ShowExperimentInfo, "Experiment Info", "", "", K::Normal, I::None, "", "", I::None,
         'E'},
        {ID_ShowSweepSettings, "CV Settings", "", "", K::Normal, I::None, "Settings",
         "Edit the CV settings", I::Settings, 'C'},
        {ID_ShowFilterSettings, "Filter Settings", "", "", K::Normal, I::None, "", "", I::None,
         'F'},
        {ID_ShowSweepStimSweep, "Sweep Stim Sweep", "", "", K::Normal, I::None, "", "", I::None,
         'w'},
        {ID_ShowInformation, "Information Panel", "", "", K::Normal, I::None, "", "", I::None, 'I'},
        {ID_ShowFileSettings, "File Settings", "", "", K::Normal, I::None, "", "", I::None, 'l'},
        {ID_ShowPumpControls, "Pump Controls", "", "", K::Normal, I::None, "", "", I::None, 'P'},
        {ID_ShowServoControls, "Servo Controls", "", "", K::Normal, I::None, "", "", I::None, 'S'},
        {ID_ShowColorControls, "Color Controls", "", "", K::Normal, I::None, "", "", I::None, 'o'},
        {ID_ShowPrintSettings, "Print Settings", "", "", K::Normal, I::None, "", "", I::None, 'r'},
        {ID_ShowAutoStim, "Periodic Stim Controls", "", "", K::Normal, I::None, "", "", I::None,
         'd'},
        {ID_ShowStimController, "Stim Controller (3914?)", "", "", K::Normal, I::None, "", "",
         I::None, 'm'},
        {ID_ToggleConnectionToolbar, "Connection Toolbar", "", "", K::Normal, I::None, "", "",
         I::None, 'n'},
        {ID_ToggleFileToolbar, "File Toolbar", "", "", K::Normal, I::None, "", "", I::None, 'b'},
        {ID_ToggleAnalyzeToolbar, "Analysis Toolbar", "", "", K::Normal, I::None, "", "", I::None,
         'A'},
        {ID_ToggleAnimateToolbar, "Animtation Toolbar", "", "", K::Normal, I::None, "", "", I::None,
         't'},
        {ID_ResetLayout, "Reset Layout", "", "", K::Normal, I::None, "", "", I::None, 'y'},
        // Help
        {ID_About, "About", "About", "", K::Normal, I::None, "", "", I::None, 'A'},
        {ID_Test, "Test", "Test", "", K::Normal, I::None, "", "", I::None, 'T'},
        // Tools without a menu twin
        {ID_AutoscaleCurrent, "", "", "", K::Normal, I::None, "Autoscale Current",
         "Autoscale current in the plots, along with the colors.", I::Autoscale, 0},
        {ID_Back, "", "", "", K::Normal, I::None, "Back", "Move to the previous CV", I::Back, 0},
        {ID_Play, "", "", "Ctrl+Space", K::Normal, I::None, "Play", "Animate the CV", I::Play, 0},
        {ID_Record, "", "", "Ctrl+R", K::Normal, I::None, "Record", "Start recording CVs to disk.",
         I::Record, 0},
        {ID_StopRecording, "", "", "Ctrl+Shift+R", K::Normal, I::None, "Stop",
         "Stop recording CVs to file disk.", I::Stop, 0},
        {ID_Pause, "", "", "Ctrl+Space", K::Normal, I::None, "Pause", "Pause playback of the CV",
         I::Pause, 0},
        {ID_Forward, "", "", "", K::Normal, I::None, "Forward", "Move to the next CV", I::Forward,
         0},
    };
}

} // namespace

// Gives access to the single copy of the table; callers share it and cannot change it.
const std::vector<CommandInfo>& CommandTable()
{
    // Being local, the table is built at the first call, so it is ready even for code that runs
    // during static initialisation. C++ guarantees that this happens once, even with several
    // threads.
    static const std::vector<CommandInfo> table = MakeTable();
    return table;
}

// Searches the rows from the top and returns a pointer into the shared table, which the caller
// must not delete. Ids without a row, such as ID_StatusTimer, give null, so test the result before
// using it.
const CommandInfo* FindCommand(int id)
{
    const auto& table = CommandTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [id](const CommandInfo& info) { return info.id == id; });
    // The iterator is turned into a plain pointer. It stays valid because the static vector is
    // never changed after it is built.
    return found != table.end() ? &*found : nullptr;
}

// Puts '&' before the first character equal to the mnemonic, the way wxWidgets marks the
// underlined letter of a menu label. "Save Session" with 'v' becomes "Sa&ve Session". If the
// letter does not occur in the label, the text comes back without a mark.
wxString WithMnemonic(const wxString& label, char mnemonic)
{
    wxString text;
    // Mnemonic 0 counts as already marked, so the loop never inserts a marker for it.
    bool marked = mnemonic == 0;
    for (const wxUniChar c : label) {
        // The comparison respects case: "Save Video as AVI" with 'A' skips the small letters in
        // "Save" and "as" and gives "Save Video as &AVI". Once marked is set, later matches are
        // copied as they are.
        if (!marked && c == wxUniChar(mnemonic)) {
            text += '&';
            marked = true;
        }
        text += c;
        // A real '&' in the label is doubled, because wxWidgets would take a single one as a
        // marker. "R&D" would come out as "R&&D".
        if (c == '&')
            text += '&';
    }
    return text;
}

// Joins the marked label and the shortcut in the form wxWidgets expects for a menu item, so Save
// gives "&Save", a tab and "Ctrl+S". It suits rows with a label; the tool-only rows have an empty
// one and are in none of the menu layouts.
wxString MenuItemText(const CommandInfo& info)
{
    wxString text = WithMnemonic(wxString::FromUTF8(info.label), info.mnemonic);
    // wxWidgets reads what follows the tab as the accelerator. Without a shortcut the tab is left
    // out too. The keys are added after WithMnemonic has run, so they are neither marked nor
    // escaped.
    if (*info.shortcut != '\0')
        text += "\t" + wxString::FromUTF8(info.shortcut);
    return text;
}

// Uses the tool's help text as it is, without mnemonic handling, and adds the keys in brackets.
// Play gives "Animate the CV (Ctrl+Space)", while Forward, which has no shortcut, gives just "Move
// to the next CV".
wxString ToolTipText(const CommandInfo& info)
{
    wxString tip = wxString::FromUTF8(info.toolHelp);
    if (*info.shortcut != '\0')
        tip += " (" + wxString::FromUTF8(info.shortcut) + ")";
    return tip;
}

// Collects the shortcuts that no menu item can carry, grouped by keys. With the present table the
// result is Ctrl+Space for Play and Pause, Ctrl+R for Record and Ctrl+Shift+R for StopRecording,
// in that order.
std::vector<ToolShortcut> ToolShortcuts()
{
    std::vector<ToolShortcut> shortcuts;
    for (const CommandInfo& info : CommandTable()) {
        // Skips rows without keys and rows with a menu label. The latter already pass their
        // shortcut through MenuItemText, so listing them here would bind the same keys twice.
        if (*info.shortcut == '\0' || *info.label != '\0')
            continue;
        const wxString keys = wxString::FromUTF8(info.shortcut);
        // Keys are compared as text, so two rows share an entry only if they are spelled alike,
        // including case and the order of the modifiers.
        auto same =
            std::find_if(shortcuts.begin(), shortcuts.end(),
                         [&](const ToolShortcut& shortcut) { return shortcut.keys == keys; });
        // The first row with these keys starts an entry and later ones join it. Play comes before
        // Pause in the table, so the entry for Ctrl+Space holds ID_Play first and ID_Pause second.
        if (same == shortcuts.end())
            shortcuts.push_back(ToolShortcut{keys, {info.id}});
        else
            same->commands.push_back(info.id);
    }
    return shortcuts;
}

// Order of the File menu from top to bottom. kSeparator stands for a dividing line and is not a
// command, so code that walks a layout must handle it before looking up a row.
const CommandLayout& FileMenuLayout()
{
    static const CommandLayout layout = {
        ID_Connect, ID_Disconnect,     kSeparator,      ID_Save,        ID_CheckSave,
        ID_Open,    ID_OpenTarheel,    kSeparator,      ID_SaveSession, ID_LoadSession,
        kSeparator, ID_ExportTarheel,  kSeparator,      ID_SaveImage,   ID_Print,
        kSeparator, ID_SaveVideoFrame, ID_SaveVideoAvi, kSeparator,     ID_Exit};
    return layout;
}

// The order here is for display only and differs from the numeric order of the ids. Continuous is
// a check item in the table, the other two are normal ones.
const CommandLayout& FscvMenuLayout()
{
    static const CommandLayout layout = {ID_SimpleRun, ID_Continuous, ID_SweepStimSweep};
    return layout;
}

// RemoveBackground and MedianFilter are check items, so they show a state, while their neighbours
// run an action.
const CommandLayout& AnalyzeMenuLayout()
{
    static const CommandLayout layout = {ID_ZeroBackground,
                                         ID_OpenBackground,
                                         kSeparator,
                                         ID_SetBackground,
                                         ID_RemoveBackground,
                                         ID_MedianFilter,
                                         kSeparator,
                                         ID_NextAnnotation,
                                         ID_PreviousAnnotation,
                                         kSeparator,
                                         ID_GenerateTimeVsCurrentPlot,
                                         ID_SaveTvsIToTsv,
                                         ID_SaveVoltammogramToTsv,
                                         ID_SaveTimePlotToTsv};
    return layout;
}

// A new entry here needs a mnemonic that the other rows of this menu do not use; many first
// letters are taken, which is why "File Settings" has 'l' and "Print Settings" 'r'.
const CommandLayout& SettingsMenuLayout()
{
    static const CommandLayout layout = {ID_ShowExperimentInfo,
                                         ID_ShowSweepSettings,
                                         ID_ShowFilterSettings,
                                         ID_ShowSweepStimSweep,
                                         ID_ShowInformation,
                                         ID_ShowFileSettings,
                                         ID_ShowPumpControls,
                                         ID_ShowServoControls,
                                         ID_ShowColorControls,
                                         ID_ShowPrintSettings,
                                         ID_ShowAutoStim,
                                         ID_ShowStimController,
                                         kSeparator,
                                         ID_ToggleConnectionToolbar,
                                         ID_ToggleFileToolbar,
                                         ID_ToggleAnalyzeToolbar,
                                         ID_ToggleAnimateToolbar,
                                         kSeparator,
                                         ID_ResetLayout};
    return layout;
}

const CommandLayout& HelpMenuLayout()
{
    static const CommandLayout layout = {ID_About, ID_Test};
    return layout;
}

// ID_ShowSweepSettings appears here and in the Settings menu under different texts: its row gives
// "Settings" for the tool and "CV Settings" for the menu. Only the tool has an icon.
const CommandLayout& ConnectionToolbarLayout()
{
    static const CommandLayout layout = {ID_Connect, ID_ShowSweepSettings, ID_Continuous,
                                         ID_SimpleRun, ID_SweepStimSweep};
    return layout;
}

// A short selection from the File menu, in its own order: Open comes before Save here but after it
// in the menu.
const CommandLayout& FileToolbarLayout()
{
    static const CommandLayout layout = {ID_Open, ID_Save, kSeparator, ID_SaveImage, ID_Print};
    return layout;
}

// ID_AutoscaleCurrent is the one command here without a menu label. The annotation tools run
// previous then next, so that their arrows point outwards, while the menu lists next first.
const CommandLayout& AnalyzeToolbarLayout()
{
    static const CommandLayout layout = {ID_SetBackground,      ID_MedianFilter,
                                         ID_AutoscaleCurrent,   kSeparator,
                                         ID_PreviousAnnotation, ID_NextAnnotation};
    return layout;
}

// None of these six has a menu label, so their shortcuts reach the window only through
// ToolShortcuts. Play and Pause are separate tools although they share their keys.
const CommandLayout& AnimateToolbarLayout()
{
    static const CommandLayout layout = {ID_Back,          ID_Play,  ID_Record,
                                         ID_StopRecording, ID_Pause, ID_Forward};
    return layout;
}

// Lists commands by id across two toolbars: the first four belong to the connection bar and the
// last three to the animation bar. ID_Connect is the only tool of the connection bar that is left
// out. A tool added here also needs code that enables it later.
const std::vector<int>& ToolsDisabledAtStart()
{
    static const std::vector<int> ids = {
        ID_ShowSweepSettings, ID_Continuous, ID_SimpleRun, ID_SweepStimSweep, ID_Pause,
        ID_StopRecording,     ID_Record};
    return ids;
}
