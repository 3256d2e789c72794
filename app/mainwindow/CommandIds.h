#pragma once
// Fixed command ids of the main window.
//
// Menu items, tools, pane controls, plot menu entries and timers carry these
// numbers; the dispatcher routes by them and saved sessions never see them,
// but the numbers are fixed so that builders of panes and menus and the
// command handlers agree without knowing each other. The main window hands
// the command events of every id to the dispatcher.

enum CommandId : int
{
    // "File" menu (and its connection/file toolbar twins).
    ID_Connect = 56,
    ID_Disconnect = 57,
    ID_Save = 59,
    ID_CheckSave = 60,
    ID_Open = 61,
    ID_OpenTarheel = 63,
    ID_SaveSession = 64,
    ID_LoadSession = 65,
    ID_ExportTarheel = 66,
    ID_SaveVideoFrame = 67, // while a video is open on the playback page
    ID_SaveVideoAvi = 68,
    ID_Exit = 69,
    ID_SaveImage = 110,
    ID_Print = 111,

    // "FSCV" menu (and the connection toolbar).
    ID_SimpleRun = 71,
    ID_SweepStimSweep = 72,
    ID_Continuous = 108,

    // "Analyze" menu (and the analysis toolbar).
    ID_ZeroBackground = 74,
    ID_OpenBackground = 75,
    ID_RemoveBackground = 76,
    ID_SetBackground = 82,
    ID_MedianFilter = 83,
    ID_GenerateTimeVsCurrentPlot = 113,
    ID_SaveTvsIToTsv = 114,
    ID_SaveVoltammogramToTsv = 115,
    ID_SaveTimePlotToTsv = 116,
    // Issued by no menu item or control: a copy of the open file without its drift.
    ID_RewriteWithoutBaseline = 112,
    ID_NextAnnotation = 119,
    ID_PreviousAnnotation = 120,

    // Right-click menus of the colour plot and the current-vs-time plot.
    ID_AddAnnotationColorPlot = 117,
    ID_AddAnnotationTimePlot = 118,

    // "Settings" menu: show a hidden pane.
    ID_ShowSweepSettings = 87,
    ID_ShowSweepStimSweep = 89,
    ID_ShowFilterSettings = 90,
    ID_ShowInformation = 91,
    ID_ShowFileSettings = 92,
    ID_ShowPumpControls = 93,
    ID_ShowServoControls = 94,
    ID_ShowColorControls = 95,
    ID_ShowPrintSettings = 96,
    ID_ShowExperimentInfo = 97,
    ID_ShowAutoStim = 98,
    ID_ShowStimController = 99,

    // "Settings" menu: toggle a toolbar, reset the layout.
    ID_ToggleConnectionToolbar = 100,
    ID_ToggleFileToolbar = 101,
    ID_ToggleAnalyzeToolbar = 102,
    ID_ToggleAnimateToolbar = 103,
    ID_ResetLayout = 104,

    // "Help" menu ("Test" has no action).
    ID_About = 105,
    ID_Test = 121,

    // Timers (owner: the main window).
    ID_StatusTimer = 126,
    ID_PlaybackTimer = 127,
    ID_PeriodicStimTimer = 226,

    // Animation toolbar: playback and recording.
    ID_Play = 128,
    ID_Pause = 129,
    ID_Forward = 130,
    ID_Back = 131,
    ID_Record = 132,
    ID_StopRecording = 133,

    // Analysis toolbar controls without a menu twin.
    ID_AutoscaleCurrent = 204,
    ID_SweepCountSpin = 229,

    // Instrument, filter and sweep-stim-sweep panes.
    ID_InterSweepAverageSpin = 124,
    ID_UnusedFloatSpin = 125, // routed, no action
    ID_PerSweepMedianSpin = 134,
    ID_SweepStimSweepRun = 136,

    // Change notifications of the plot views and their movable lines.
    ID_ColorPlotView = 137,
    ID_IntensityPlot = 138,
    ID_TimeLine = 167,
    ID_VoltageLine = 168,
    ID_BackgroundStartLine = 169,
    ID_BackgroundEndLine = 170,
    ID_InjectStartLine = 171,
    ID_InjectEndLine = 172,
    ID_UnusedValueChange = 173, // routed, no action
    ID_VoltageCursorLine = 174,
    ID_CursorX1Line = 175,
    ID_CursorX2Line = 176,
    ID_CursorY1Line = 177,
    ID_CursorY2Line = 178,
    ID_CursorI1Line = 183,
    ID_CursorI2Line = 184,
    ID_CursorT1Line = 185,
    ID_CursorT2Line = 186,
    ID_VoltammogramGLPlot = 194,

    // Information (cursor) pane spins.
    ID_VoltammogramX1Spin = 179,
    ID_VoltammogramX2Spin = 180,
    ID_VoltammogramY1Spin = 181,
    ID_VoltammogramY2Spin = 182,
    ID_TimeI1Spin = 187,
    ID_TimeI2Spin = 188,
    ID_TimeT1Spin = 189,
    ID_TimeT2Spin = 190,
    ID_UnusedFloatSpinUpdate = 191, // routed, no action
    ID_VoltageLineSpin = 196,
    ID_TimeLineSpin = 197,
    ID_BackgroundStartSpin = 198,
    ID_BackgroundEndSpin = 199,

    // Color Controls pane: gradient edited.
    ID_GradientColorPanel = 193,

    // Plots notebook: 3-D page, time scroller, voltammogram view.
    ID_SurfaceModeCombo = 200,
    ID_SurfaceResetView = 201,
    ID_TimeControlPanel = 203,
    ID_RemoveBackgroundCheck = 205,

    // Video pages.
    ID_VideoDeviceCombo = 202,
    ID_CaptureVideoCheck = 225,

    // Pump Controls pane.
    ID_PumpConnect = 206,
    ID_PumpDisconnect = 207,
    ID_PumpRun = 208,
    ID_PumpStop = 209,
    ID_PumpWithdraw = 210,
    ID_PumpInfuse = 211,
    ID_PumpVolumeSpin = 212,
    ID_PumpRateSpin = 213,

    // Servo Controls pane.
    ID_ServoConnect = 214,
    ID_ServoDisconnect = 215,
    ID_ServoPositionSlider = 216,
    ID_ServoSetBuffer = 217,
    ID_ServoSetInjection = 218,
    ID_ServoToBuffer = 219,
    ID_ServoToInjection = 220,

    // Stim Controller pane.
    ID_StimControllerConnect = 221,
    ID_StimControllerDisconnect = 222,
    ID_StimControllerDoStim = 223,

    // Experiment Info pane notes (no handler takes it).
    ID_ExperimentNotesText = 224,

    // Auto Stim pane.
    ID_PeriodicStimEnableCheck = 227,
    ID_PeriodicStimPeriodSpin = 228,

    // Mouse tools of the voltammogram plotter's zoom toolbar.
    ID_VoltammogramNoZoom = 31485,
    ID_VoltammogramZoomBox = 31486,
    ID_VoltammogramZoomIn = 31487,
    ID_VoltammogramZoomOut = 31488,
    ID_VoltammogramZoomOutX = 31489,
    ID_VoltammogramZoomOutY = 31490,
    ID_VoltammogramZoomX = 31491,
    ID_VoltammogramZoomY = 31492,
    ID_VoltammogramAutoscaleX = 31493,
    ID_VoltammogramAutoscaleY = 31494,
    ID_VoltammogramAutoscale = 31495,
    ID_VoltammogramPan = 31496,

    // The same tools for the second plotter ("Voltammograms" page): each is
    // the first plotter's id plus ID_SecondaryToolOffset.
    ID_SecondaryToolOffset = 27,
    ID_SecondaryNoZoom = 31512,
    ID_SecondaryZoomBox = 31513,
    ID_SecondaryZoomIn = 31514,
    ID_SecondaryZoomOut = 31515,
    ID_SecondaryZoomOutX = 31516,
    ID_SecondaryZoomOutY = 31517,
    ID_SecondaryZoomX = 31518,
    ID_SecondaryZoomY = 31519,
    ID_SecondaryAutoscaleX = 31520,
    ID_SecondaryAutoscaleY = 31521,
    ID_SecondaryAutoscale = 31522,
    ID_SecondaryPan = 31523,
};
