#pragma once
// SweepViews: the main window's views of the sweeps. It owns the sweep
// processor (the ring, the sweep-data lock and the values the processing
// fills), its display (SweepDisplayViews: the strips, surfaces, traces and
// per-sweep lines made from those values), the colour gradient of both colour
// surfaces and every drawing object of the plots notebook: the four-view page "Intensity" (colour plot, GL voltammogram,
// current versus time, voltammogram plotter), the page "Voltammograms"
// (second plotter), the page "3D" and the page "T vs I". It is the
// processor's SweepViewHost and routes the view and processing commands.
//
// Threads: everything here runs on the GUI thread, except the SweepViewHost
// calls the worker makes with the sweep-data lock held (RequestRepaint,
// OnCursorSweepTime), which only set flags or post. Repaints happen in
// RepaintViews (called by the status timer): it never waits for the worker
// (it tries the lock and leaves the flags for the next tick when the worker
// holds it); every view's paint takes the lock (SweepPaintGuard).
//
// The view windows are children of the pane built by CreatePlotsNotebookPane;
// the frame destroys its children before this object, otherwise the
// destructor destroys the pane itself first, so no window outlives the
// drawing objects it points at.

#include "app/mainwindow/CursorPair.h"
#include "app/mainwindow/SweepDisplayViews.h"
#include "app/mainwindow/SweepPaintGuard.h"
#include "plotting/gl/kglConstantLine.h"
#include "plotting/gl/kglExperimentAnnotationGroup.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/gl/kglMovableConstantLine.h"
#include "plotting/gl/kglRenderableGroup.h"
#include "plotting/gl/kglString.h"
#include "plotting/gl/kgl_wxMouseBallRotation.h"
#include "voltammetry/SweepProcessor.h"

#include <wx/weakref.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommandDispatcher;
class ComplexPlottableLine;
class DefaultPlotter;
class PaneLayout;
struct FrameSettingsValues;
class kgl_wxGLCanvas;
class kgl_wxPlotBase;
class kgl_wxTimePlot;
class kgl_wxXYPlot;
class kwxAuiPopoutNotebook;
class kwxBlankMenu;
class wxCheckBox;
class wxComboBox;
class wxPanel;
class wxQuadSplitter;
class wxToolBar;
class wxWindow;
class wx_rzHighTimeControlPanel;

// What the views tell (and ask) the rest of the window. Every operation has an empty
// default and runs on the GUI thread, except OnCursorSweepTime.
class SweepViewsListener
{
public:
    virtual ~SweepViewsListener() = default;
    // Worker or GUI thread, with the sweep-data lock held: the time of the sweep the
    // voltammogram at the cursor shows (the video follows it).
    virtual void OnCursorSweepTime(const rzHighTime& /*time*/) {}
    // After every resize of the ring, with its slot count (the sweep-index controls take
    // the range SweepViewMath::SweepIndexRange).
    virtual void OnRingResized(int /*slots*/) {}
    // After the ring-size spin resized the ring, before the reprocessing: whoever has a
    // file open reloads its sweeps into the ring. True when it did (the ring then has
    // been reprocessed, the views rescaled).
    virtual bool ReloadRing() { return false; }
    // After "Autoscale Current" or a return to live ranges replaced the gradient (the
    // colour pane shows it).
    virtual void OnGradientReplaced(const kglGradientColor& /*gradient*/) {}
};

class SweepViews : public SweepViewHost
{
public:
    static constexpr int kDefaultRingSize = 50;
    // Why the plots over time stay empty with `slots` slots filled from `sweeps` sweeps
    // and the inter-sweep average, and what to change; empty when they draw.
    static wxString EmptyTimePlotsNote(int slots, uint32_t sweeps, int average);
    static constexpr int kDefaultCurrentIndex = 25;
    static constexpr int kDefaultBackgroundStart = 1;
    static constexpr int kDefaultBackgroundEnd = 2;
    static constexpr int kDefaultInjectStart = 30;
    static constexpr int kDefaultInjectEnd = 40;
    // The red voltage line's potential at start, which the current traces are taken at.
    static constexpr double kDefaultVoltageLine = 0.6;

    SweepViews();
    ~SweepViews() override;
    SweepViews(const SweepViews&) = delete;
    SweepViews& operator=(const SweepViews&) = delete;

    SweepProcessor& GetProcessor() { return m_Processor; }
    SweepDisplayViews& GetDisplay() { return m_Display; }

    // --- Building --------------------------------------------------------------------
    // The content of the centre pane "PlotsNoteBook": the plots notebook with
    // its four pages over the (hidden) time control panel. Once only.
    wxWindow* CreatePlotsNotebookPane(wxWindow* parent);
    void RegisterPanes(PaneLayout& layout);
    void RegisterCommands(CommandDispatcher& dispatcher);
    // "FSCV_NumAverage" and "FSCV_MedianFilter" (read and written by the
    // frame's settings, which clamp them to the spin ranges).
    void LoadSettings(const FrameSettingsValues& settings);
    void SaveSettings(FrameSettingsValues& settings) const;

    // --- The ring (GUI thread; each holds the sweep-data lock throughout) ---------------
    // n slots (clamped as the ring clamps), each with its line on both
    // plotters and its strip in both surfaces. Returns the slot count. Every
    // resize of the processor's ring, also one asked of the processor alone,
    // reaches OnRingResized.
    int SetSweepCount(int n);
    int GetRingSize();
    // Every slot and its lines emptied; ring size and lines stay.
    void ClearSweeps();
    // Takes the per-sweep lines out of the plotters and releases them (done
    // again by the next SetSweepCount). Safe to call twice.
    void FreeSweepLines();
    int GetLineCount() const { return m_Display.GetLineCount(); }
    ComplexPlottableLine* GetVoltammogramLine(int i) const;
    ComplexPlottableLine* GetSecondaryLine(int i) const;

    // --- Repaint (GUI thread, from the status timer) ------------------------------------
    // Draws the views marked since the last call. False when nothing was drawn:
    // nothing marked, or the worker holds the lock (the marks stay).
    bool RepaintViews();
    unsigned GetPendingRepaints() const { return m_PendingRepaint.load(); }

    // --- SweepViewHost -------------------------------------------------------------------
    void RequestRepaint(unsigned targets) override;
    void OnCursorSweepTime(const rzHighTime& time) override;
    void SetTimeRanges(double lastSeconds) override;
    void AutoscaleViews() override;
    void HideWorkingMessage() override;
    // The indices kept here are clamped into the new ring and the ring-resized
    // listener told (the plotters fit their legends to the new names themselves).
    void OnRingResized(int slots) override;

    // Null goes back to the empty listener. Takes the sweep-data lock (the worker tells
    // the cursor's time under it).
    void SetListener(SweepViewsListener* listener);

    // --- The ranges of live work --------------------------------------------------------
    // A review fits the views to its file's currents. Live sweeps that replace the file's
    // come back to the ranges live work had before it: the GL voltammogram's view, the
    // currents of the current plot and of both plotters, the colour range and the 3-D
    // scale. The potentials and times follow the run itself.
    // Kept when a review takes the ring; while kept, again does nothing (a second file
    // keeps the ranges from before the first).
    void KeepLiveRanges();
    // Back to the kept ranges, the axes and the colour pane showing them at once; false
    // when none were kept. Nothing is fitted to the sweeps: autoscaling is the user's.
    bool RestoreLiveRanges();
    bool HasKeptLiveRanges() const { return m_LiveRanges.has_value(); }

    // --- Commands -----------------------------------------------------------------------
    // "Autoscale Current" (204). True when the sweeps shown had a spread of currents to
    // fit (flat or no sweeps get a range of 20 nA around their value, or nothing).
    bool RescaleColourPlot();
    // The 3-D surface's primitive from the mode combo's selection; redrawn at once.
    void SetSurfaceMode(int selection);
    // As SetSurfaceMode, and the mode combo shows the selection (a restored session).
    void ShowSurfaceMode(int selection);
    void ResetSurfaceView();
    // "Remove Background?" (205): the first plotter shows processed sweeps.
    void SetShowBackgroundView(bool on);
    bool GetShowBackgroundView() const { return m_ShowBackgroundView; }
    // The "T vs I" page shows this trace: point i = (times[i], currents[i])
    // for the length of the shorter array; its view and axes fit the trace at
    // once (SweepViewMath::TimeCurrentView; an empty trace shows 0 to 10 s).
    void ShowFileTrace(const ComplexArray& times, const ComplexArray& currents);
    // The "T vs I" axes show the page's view now (after its box was set).
    void ShowTimeCurrentView();
    // The stimulation band of the current trace and its two lines: placed at these
    // seconds from slot 0 and shown, or hidden (where they stand stays).
    void ShowStimMarkers(bool shown, double startSeconds, double endSeconds);
    kglGradientLine& GetFileTrace() { return m_FileTrace; }

    // Slot of the time line and of playback (clamped to the ring).
    int GetCurrentIndex() const { return m_CurrentIndex; }
    void SetCurrentIndex(int index);
    // Lock held: both plotters draw the slot's line and no other (playback).
    void ShowOnlySweepLine(int slot);
    int GetBackgroundStart() const { return m_BackgroundStart; }
    int GetBackgroundEnd() const { return m_BackgroundEnd; }
    // The slots the background markers were set to (spins, dragging, a session), within
    // the ring as it is now. The markers are times from slot 0, which a file's sweeps or a
    // new run change under them: they move to those slots' present times.
    struct BackgroundSlots
    {
        int start;
        int end;
    };
    BackgroundSlots GetBackgroundMarkerSlots();
    void SetBackgroundMarkerSlots(int start, int end) { m_BackgroundSlots = {start, end}; }

    // --- Views (null before CreatePlotsNotebookPane) ----------------------------------
    wxPanel* GetPlotsNotebookPanel() const { return m_PlotsNotebookPanel; }
    kwxAuiPopoutNotebook* GetNotebook() const { return m_Notebook; }
    wxQuadSplitter* GetQuadSplitter() const { return m_QuadSplitter; }
    wx_rzHighTimeControlPanel* GetTimeControlPanel() const { return m_TimeControlPanel; }
    DefaultPlotter* GetVoltammogramPlotter() const { return m_VoltammogramPlotter; }
    DefaultPlotter* GetSecondaryPlotter() const { return m_SecondaryPlotter; }
    wxToolBar* GetSecondaryToolBar() const { return m_SecondaryToolBar; }
    wxCheckBox* GetRemoveBackgroundCheck() const { return m_RemoveBackgroundCheck; }
    kgl_wxTimePlot* GetIntensityPlot() const { return m_IntensityPlot; }
    kgl_wxTimePlot* GetSurfacePlot() const { return m_SurfacePlot; }
    kgl_wxXYPlot* GetVoltammogramGLPlot() const { return m_VoltammogramGLPlot; }
    kgl_wxXYPlot* GetCurrentPlot() const { return m_CurrentPlot; }
    kgl_wxTimePlot* GetTimeCurrentPlot() const { return m_TimeCurrentPlot; }
    wxComboBox* GetSurfaceModeCombo() const { return m_SurfaceModeCombo; }
    kwxBlankMenu* GetIntensityMenu() const { return m_IntensityMenu.get(); }
    kwxBlankMenu* GetCurrentMenu() const { return m_CurrentMenu.get(); }
    kglGradientColor& GetColorGradient() { return m_ColorGradient; }
    kglGradientSurface& GetColorSurface() { return m_Display.GetColorSurface(); }
    kglGradientSurface& GetSurface3D() { return m_Display.GetSurface3D(); }
    kglRenderableGroup& GetSurfaceOffsetGroup() { return m_SurfaceOffsetGroup; }
    kglRenderableGroup& GetSurfaceRotationGroup() { return m_SurfaceRotationGroup; }
    kglExperimentAnnotationGroup& GetIntensityAnnotations() { return m_IntensityAnnotations; }
    kglExperimentAnnotationGroup& GetCurrentAnnotations() { return m_CurrentAnnotations; }
    ComplexPlottableLine* GetSweepLine() const { return m_SweepLine.get(); }
    ComplexPlottableLine* GetBackgroundLine() const { return m_Display.GetBackgroundLine(); }

    // --- Markers and cursors (moved by the Information pane's handlers) ------------------
    // Placing writes a line without its change event; moving writes it as a drag does
    // and posts the event.
    // The colour plot's time line (white; seconds from slot 0, id 167).
    void PlaceTimeLine(double seconds);
    void MoveTimeLine(double seconds);
    double GetTimeLineSeconds() const { return m_TimeLine.GetValue(); }
    // The colour plot's voltage line (red, id 168) and the GL voltammogram's voltage
    // cursor (id 174), both potentials.
    void PlaceVoltageLine(double potential);
    void MoveVoltageLine(double potential);
    double GetVoltageLinePotential() const { return m_VoltageLine.GetValue(); }
    void PlaceVoltageCursor(double potential);
    double GetVoltageCursorPotential() const { return m_VoltageCursorLine.GetValue(); }
    // The time line and the voltage line hidden or shown again.
    void SetColourPlotLinesShown(bool shown);
    // The background markers at these seconds from slot 0: lines, band and their label at
    // the later one.
    void PlaceBackgroundMarkers(double startSeconds, double endSeconds);
    // The colour plot's background markers (ids 169, 170).
    CursorPair& GetBackgroundMarkers() { return m_BackgroundMarkers; }
    // The GL voltammogram's cursor pairs: X (potentials, 175, 176), Y (currents, 177, 178).
    CursorPair& GetVoltammogramCursorsX() { return m_CursorsX; }
    CursorPair& GetVoltammogramCursorsY() { return m_CursorsY; }
    // The current plot's cursor pairs: I (currents, 183, 184), T (seconds, 185, 186).
    CursorPair& GetCurrentCursorsI() { return m_CursorsI; }
    CursorPair& GetCurrentCursorsT() { return m_CursorsT; }
    // The current plot's injection window (171, 172, hidden at first) and stimulation
    // band (fixed lines, hidden at first), in seconds from slot 0.
    CursorPair& GetInjectMarkers() { return m_InjectMarkers; }
    CursorPair& GetStimMarkers() { return m_StimMarkers; }

private:
    void CreatePlotNotebook(wxWindow* parent);
    void CreateVoltammogramPlotters();
    void CreateIntensityView();
    void CreateCurrentTimeView();
    void CreateVoltammogramGLView();
    void CreateSurface3DView();
    void CreateTimeCurrentPage();
    void SetUpPlotter(DefaultPlotter* plotter);
    void AddTraceTools(kgl_wxPlotBase* plot, int saveDataId, bool timePlot);
    void FitTimeCurrentPlot(const ComplexArray& times, const ComplexArray& currents);
    void GuardPaints(wxWindow* window, unsigned target, std::function<void()> beforePaint = {});
    void SetNotifyTarget(kglRenderableObject& object, int id);
    void SetUpPair(CursorPair& pair, const kglColor& lines, const kglColor& band, int firstId,
                   int secondId);
    static void SetUpLabel(kglScreenString& label, const kglColor& colour, const kglTranslation& at,
                           kgl_wxGLCanvas* canvas);

    // Lock held.
    void ClampIndices(int ringSize);
    void RenderMarked(unsigned targets);
    void RunPlotterTool(DefaultPlotter* plotter, int toolId);
    void ShowMedianFilterState();
    void ReprocessWithRescale();
    // The status bar says why the plots over time stay empty for the ring (or nothing).
    void ShowEmptyTimePlotsNote();

    struct ValueRanges
    {
        kglGradientColor gradient;
        kglBox voltammogramView;
        double currentLowest = 0.0;
        double currentHighest = 0.0;
        // The voltammogram plotter's, then the second plotter's.
        double plotterTop[2] = {0.0, 0.0};
        double plotterHeight[2] = {0.0, 0.0};
        double surfaceScale[3] = {1.0, 1.0, 1.0};
    };

    // Markers and cursors.
    CursorPair m_BackgroundMarkers;
    kglString m_BackgroundLabel;
    kglMovableConstantLine m_TimeLine;
    kglMovableConstantLine m_VoltageLine;
    kglMovableConstantLine m_VoltageCursorLine;
    CursorPair m_CursorsX;
    CursorPair m_CursorsY;
    kglGradientLine m_CurrentTraceB;
    CursorPair m_CursorsI;
    CursorPair m_CursorsT;
    CursorPair m_InjectMarkers;
    CursorPair m_StimMarkers;
    kglConstantLine m_TimeCurrentMarker;

    SweepProcessor m_Processor;
    std::unique_ptr<DataStore_base, void (*)(DataStore_base*)> m_SweepColours;
    kglGradientColor m_ColorGradient;
    bool m_ShowLines = true;
    bool m_ShowPoints = false;
    bool m_ShowBackgroundView = false;
    int m_CurrentIndex = kDefaultCurrentIndex;
    int m_BackgroundStart = kDefaultBackgroundStart;
    int m_BackgroundEnd = kDefaultBackgroundEnd;
    BackgroundSlots m_BackgroundSlots{kDefaultBackgroundStart, kDefaultBackgroundEnd};

    SweepDisplayViews m_Display{m_Processor, m_ColorGradient};
    std::unique_ptr<ComplexPlottableLine> m_SweepLine;

    kglExperimentAnnotationGroup m_IntensityAnnotations;
    kglRenderableGroup m_SurfaceRotationGroup{"kglRenderableGroup"};
    kglRenderableGroup m_SurfaceOffsetGroup{"kglRenderableGroup"};
    kgl_wxMouseBallRotation m_BallRotation;
    kglExperimentAnnotationGroup m_CurrentAnnotations;
    kglGradientLine m_FileTrace;
    std::unique_ptr<kwxBlankMenu> m_IntensityMenu;
    std::unique_ptr<kwxBlankMenu> m_CurrentMenu;

    wxWeakRef<wxPanel> m_PaneRef;
    wxPanel* m_PlotsNotebookPanel = nullptr;
    kwxAuiPopoutNotebook* m_Notebook = nullptr;
    wxQuadSplitter* m_QuadSplitter = nullptr;
    wx_rzHighTimeControlPanel* m_TimeControlPanel = nullptr;
    wxPanel* m_VoltammogramPanel = nullptr;
    wxToolBar* m_VoltammogramToolBar = nullptr;
    wxCheckBox* m_RemoveBackgroundCheck = nullptr;
    DefaultPlotter* m_VoltammogramPlotter = nullptr;
    wxPanel* m_VoltammogramsPage = nullptr;
    wxToolBar* m_SecondaryToolBar = nullptr;
    DefaultPlotter* m_SecondaryPlotter = nullptr;
    wxPanel* m_IntensityPanel = nullptr;
    kgl_wxTimePlot* m_IntensityPlot = nullptr;
    kgl_wxTimePlot* m_SurfacePlot = nullptr;
    wxComboBox* m_SurfaceModeCombo = nullptr;
    kgl_wxXYPlot* m_VoltammogramGLPlot = nullptr;
    wxPanel* m_CurrentPanel = nullptr;
    kgl_wxXYPlot* m_CurrentPlot = nullptr;
    kgl_wxTimePlot* m_TimeCurrentPlot = nullptr;
    double m_SurfaceScale[3] = {1.0, 1.0, 1.0};
    std::optional<ValueRanges> m_LiveRanges;

    std::vector<std::unique_ptr<SweepPaintGuard>> m_PaintGuards;
    std::atomic<unsigned> m_PendingRepaint{0};
    SweepViewsListener m_NoListener;
    SweepViewsListener* m_Listener = &m_NoListener;
};
