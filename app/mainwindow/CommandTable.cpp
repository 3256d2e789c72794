#include "app/mainwindow/CommandTable.h"

#include "app/mainwindow/CommandIds.h"

#include <algorithm>

namespace {

using K = CommandKind;
using I = CommandIcon;

std::vector<CommandInfo> MakeTable()
{
    return {
        // File
        {ID_Connect, "Connect", "Connect to a FSCV System", "", K::Normal, I::Connect, "Connect",
         "Connect to a bluetooth module.", I::Connect},
        {ID_Disconnect, "Disconnect", "Disconnect from the FSCV", "", K::Normal, I::None, "", "",
         I::None},
        {ID_Save, "Save", "Save data to file", "", K::Normal, I::Save, "Save", "Data data to file.",
         I::Save},
        {ID_CheckSave, "Check Save", "Check whether data has been saved.", "", K::Check, I::None,
         "", "", I::None},
        {ID_Open, "Open", "Open data in a file", "", K::Normal, I::Open, "Open",
         "Open a file to view the saved data.", I::Open},
        {ID_OpenTarheel, "Open Tarheel", "Open data in a tarheel file", "", K::Normal, I::None, "",
         "", I::None},
        {ID_SaveSession, "Save Session", "Save the current settings for future review", "",
         K::Normal, I::None, "", "", I::None},
        {ID_LoadSession, "Load Session", "Load a previously saved session", "", K::Normal, I::None,
         "", "", I::None},
        {ID_ExportTarheel, "Export to Tarheel", "Save Data for View in Tarheel", "", K::Normal,
         I::None, "", "", I::None},
        {ID_SaveImage, "Save Image", "Save data to jpg.", "", K::Normal, I::Image, "Image",
         "Save to JPEG", I::Image},
        {ID_Print, "Print", "Print data in plot", "", K::Normal, I::Print, "Print", "Print",
         I::Print},
        {ID_Exit, "Exit", "Exit/Quit the program", "", K::Normal, I::None, "", "", I::None},
        // FSCV
        {ID_SimpleRun, "Simple", "Performs a limited number of sweeps.", "", K::Normal, I::Sweep,
         "Sweep", "Start a fast scan sweep.", I::Sweep},
        {ID_Continuous, "Continuous", "Sweeps until stopped.", "", K::Check, I::Continuous,
         "Continuous", "Continuous.", I::Continuous},
        {ID_SweepStimSweep, "Stim", "Sweep, Stim, and then Sweep", "", K::Normal, I::SweepStim,
         "Sweep Stim", "Sweep, Stim, then Sweep again.", I::SweepStim},
        // Analyze
        {ID_ZeroBackground, "Zero Background", "Set background current to all zeros.", "",
         K::Normal, I::None, "", "", I::None},
        {ID_OpenBackground, "Open Background", "Open a file to use as background current.", "",
         K::Normal, I::None, "", "", I::None},
        {ID_SetBackground, "Set Background", "Use selected sweeps as background.", "", K::Normal,
         I::Background, "Background", "Set Backround", I::Background},
        {ID_RemoveBackground, "Remove Background",
         "Remove the background current in displayed data.", "", K::Check, I::None, "", "",
         I::None},
        {ID_MedianFilter, "Median Filter", "Median Filter", "", K::Check, I::Median,
         "Median Filter", "Enable/Disable Median Filter", I::Median},
        {ID_NextAnnotation, "Next Annotation", "Find the next annotation", "", K::Normal, I::None,
         "Next Annotation", "Next Annotation", I::NextAnnotation},
        {ID_PreviousAnnotation, "Previous Annotation", "Find the previous annotation", "",
         K::Normal, I::None, "Previous Annotation", "Previous Annotation", I::PreviousAnnotation},
        {ID_GenerateTimeVsCurrentPlot, "Generate Time vs. Current Plot", "", "", K::Normal, I::None,
         "", "", I::None},
        {ID_SaveTvsIToTsv, "Save T vs I to TSV", "", "", K::Normal, I::None, "", "", I::None},
        {ID_SaveVoltammogramToTsv, "Save Voltammogram to TSV", "", "", K::Normal, I::None, "", "",
         I::None},
        {ID_SaveTimePlotToTsv, "Save Time Plot to TSV", "", "", K::Normal, I::None, "", "",
         I::None},
        // Settings
        {ID_ShowExperimentInfo, "Experiment Info", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowSweepSettings, "CV Settings", "", "", K::Normal, I::None, "Settings",
         "Edit the CV settings", I::Settings},
        {ID_ShowFilterSettings, "Filter Settings", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowSweepStimSweep, "Sweep Stim Sweep", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowInformation, "Information Panel", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowFileSettings, "File Settings", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowPumpControls, "Pump Controls", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowServoControls, "Servo Controls", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowColorControls, "Color Controls", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowPrintSettings, "Print Settings", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowAutoStim, "Periodic Stim Controls", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ShowStimController, "Stim Controller (3914?)", "", "", K::Normal, I::None, "", "",
         I::None},
        {ID_ToggleConnectionToolbar, "Connection Toolbar", "", "", K::Normal, I::None, "", "",
         I::None},
        {ID_ToggleFileToolbar, "File Toolbar", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ToggleAnalyzeToolbar, "Analysis Toolbar", "", "", K::Normal, I::None, "", "", I::None},
        {ID_ToggleAnimateToolbar, "Animtation Toolbar", "", "", K::Normal, I::None, "", "",
         I::None},
        {ID_ResetLayout, "Reset Layout", "", "", K::Normal, I::None, "", "", I::None},
        // Help
        {ID_About, "About", "About", "", K::Normal, I::None, "", "", I::None},
        {ID_Test, "Test", "Test", "", K::Normal, I::None, "", "", I::None},
        // Tools without a menu twin
        {ID_AutoscaleCurrent, "", "", "", K::Normal, I::None, "Autoscale Current",
         "Autoscale current in the plots, along with the colors.", I::Autoscale},
        {ID_Back, "", "", "", K::Normal, I::None, "Back", "Move to the previous CV", I::Back},
        {ID_Play, "", "", "", K::Normal, I::None, "Play", "Animate the CV", I::Play},
        {ID_Record, "", "", "", K::Normal, I::None, "Record", "Start recording CVs to disk.",
         I::Record},
        {ID_StopRecording, "", "", "", K::Normal, I::None, "Stop",
         "Stop recording CVs to file disk.", I::Stop},
        {ID_Pause, "", "", "", K::Normal, I::None, "Pause", "Pause playback of the CV", I::Pause},
        {ID_Forward, "", "", "", K::Normal, I::None, "Forward", "Move to the next CV", I::Forward},
    };
}

} // namespace

const std::vector<CommandInfo>& CommandTable()
{
    static const std::vector<CommandInfo> table = MakeTable();
    return table;
}

const CommandInfo* FindCommand(int id)
{
    const auto& table = CommandTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [id](const CommandInfo& info) { return info.id == id; });
    return found != table.end() ? &*found : nullptr;
}

const CommandLayout& FileMenuLayout()
{
    static const CommandLayout layout = {
        ID_Connect, ID_Disconnect,    kSeparator, ID_Save,        ID_CheckSave,
        ID_Open,    ID_OpenTarheel,   kSeparator, ID_SaveSession, ID_LoadSession,
        kSeparator, ID_ExportTarheel, kSeparator, ID_SaveImage,   ID_Print,
        kSeparator, ID_Exit};
    return layout;
}

const CommandLayout& FscvMenuLayout()
{
    static const CommandLayout layout = {ID_SimpleRun, ID_Continuous, ID_SweepStimSweep};
    return layout;
}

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

const CommandLayout& ConnectionToolbarLayout()
{
    static const CommandLayout layout = {ID_Connect, ID_ShowSweepSettings, ID_Continuous,
                                         ID_SimpleRun, ID_SweepStimSweep};
    return layout;
}

const CommandLayout& FileToolbarLayout()
{
    static const CommandLayout layout = {ID_Open, ID_Save, kSeparator, ID_SaveImage, ID_Print};
    return layout;
}

const CommandLayout& AnalyzeToolbarLayout()
{
    static const CommandLayout layout = {ID_SetBackground,      ID_MedianFilter,
                                         ID_AutoscaleCurrent,   kSeparator,
                                         ID_PreviousAnnotation, ID_NextAnnotation};
    return layout;
}

const CommandLayout& AnimateToolbarLayout()
{
    static const CommandLayout layout = {ID_Back,          ID_Play,  ID_Record,
                                         ID_StopRecording, ID_Pause, ID_Forward};
    return layout;
}

const std::vector<int>& ToolsDisabledAtStart()
{
    static const std::vector<int> ids = {
        ID_ShowSweepSettings, ID_Continuous, ID_SimpleRun, ID_SweepStimSweep, ID_Pause,
        ID_StopRecording,     ID_Record};
    return ids;
}
