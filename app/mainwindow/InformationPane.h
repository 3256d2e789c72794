#pragma once
// InformationPane: the "Information" pane (positions of the plots' marker and
// cursor lines, and the distances of the cursor pairs) and the handlers that
// keep the spins, the markers on the plots and the stored values in step,
// whether a value was typed or a line was dragged.
//
// GUI thread only, but for the injection window's getters, which the servo
// reads on the worker thread. The sweep-index spins address the ring's slots
// 0 .. n - 1.

#include <wx/string.h>

#include <atomic>

class CommandDispatcher;
class PaneLayout;
struct FrameSettingsValues;
struct SessionState;
class CursorPair;
class SweepViews;
class wxCommandEvent;
class wxFloatSpinCtrl;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;
class wxWindow;

class InformationPane
{
public:
    explicit InformationPane(SweepViews& views);
    InformationPane(const InformationPane&) = delete;
    InformationPane& operator=(const InformationPane&) = delete;

    // The pane's content (once).
    wxWindow* CreatePane(wxWindow* parent);
    // As "Information".
    void RegisterPanes(PaneLayout& layout);
    void RegisterCommands(CommandDispatcher& dispatcher);
    // Sweep-data lock held, after every resize of the ring: the sweep-index spins
    // take the ring's slots (0 .. n - 1) and show the indices clamped into them; the
    // time line and the background markers stand at their slots' times.
    void SetSweepCount(int ringSize);

    // The pair read-out: |b - a| as "%0.3f".
    static wxString Distance(double a, double b);
    // The potential of an unfolded sweep position: the falling half mirrored.
    static double Fold(double unfolded, double turnVoltage);

    wxPanel* GetPanel() const { return m_InformationPanel; }
    wxFloatSpinCtrl* GetVoltageLineSpin() const { return m_VoltageLineSpin; }
    wxSpinCtrl* GetTimeLineSpin() const { return m_TimeLineSpin; }
    wxSpinCtrl* GetBackgroundStartSpin() const { return m_BackgroundStartSpin; }
    wxSpinCtrl* GetBackgroundEndSpin() const { return m_BackgroundEndSpin; }
    wxFloatSpinCtrl* GetVoltammogramX1Spin() const { return m_VoltammogramX1Spin; }
    wxFloatSpinCtrl* GetVoltammogramX2Spin() const { return m_VoltammogramX2Spin; }
    wxFloatSpinCtrl* GetVoltammogramY1Spin() const { return m_VoltammogramY1Spin; }
    wxFloatSpinCtrl* GetVoltammogramY2Spin() const { return m_VoltammogramY2Spin; }
    wxFloatSpinCtrl* GetTimeI1Spin() const { return m_TimeI1Spin; }
    wxFloatSpinCtrl* GetTimeI2Spin() const { return m_TimeI2Spin; }
    wxFloatSpinCtrl* GetTimeT1Spin() const { return m_TimeT1Spin; }
    wxFloatSpinCtrl* GetTimeT2Spin() const { return m_TimeT2Spin; }
    wxStaticText* GetVoltammogramDXText() const { return m_VoltammogramDXText; }
    wxStaticText* GetVoltammogramDYText() const { return m_VoltammogramDYText; }
    wxStaticText* GetTimeDIText() const { return m_TimeDIText; }
    wxStaticText* GetTimeDTText() const { return m_TimeDTText; }
    int GetBackgroundStart() const { return m_BackgroundStart; }
    int GetBackgroundEnd() const { return m_BackgroundEnd; }
    double GetVoltageLinePos() const { return m_VoltageLinePos; }
    int GetInjectStart() const { return m_InjectStart.load(); }
    int GetInjectEnd() const { return m_InjectEnd.load(); }

    // The injection window of a reviewed experiment (whole seconds).
    void ShowInjection(int start, int end);
    // The saved injection window (the preferences' start and end times).
    void LoadSettings(const FrameSettingsValues& values);
    void SaveSettings(FrameSettingsValues& values) const;

    // A session's background selection (items 7, 8, 10, 12), into the state.
    void CaptureSession(SessionState& state) const;
    // A session's items as far as they were read, once its lines are placed: the
    // background selection, the voltage, the time line's slot and the four cursor
    // pairs with their read-outs. Slots are clamped to the ring.
    void ApplySession(const SessionState& state, int itemsRead);

    // Playback's step to a slot (clamped to the ring): the time line, its spin and the
    // voltammogram at the cursor move there, and both plotters draw that slot's line alone.
    void ShowPlaybackSweep(int slot);
    // A file's sweeps are in the ring: the time line, its spin and the voltammogram at the
    // cursor stand on the slot (the time line's own when negative), drawn at once.
    void ShowSweepAtTimeLine(int slot);

    // Typed into a spin (ids 196-199, 179-182, 187-190).
    void OnTimeLineSpin();
    void OnBackgroundSpins();
    void OnVoltageSpin();
    void OnVoltammogramXSpins();
    void OnVoltammogramYSpins();
    void OnTimeISpins();
    void OnTimeTSpins();
    // A line was dragged (ids 167-186).
    void OnTimeLineMoved();
    void OnVoltageLineMoved();
    void OnVoltageCursorMoved();
    void OnBackgroundLinesMoved();
    void OnInjectLinesMoved();
    // The colour plot's view changed (137).
    void OnColourPlotViewChanged();
    struct DraggedPair
    {
        CursorPair& pair;
        wxFloatSpinCtrl* firstSpin;
        wxFloatSpinCtrl* secondSpin;
        wxStaticText* distanceText;
        unsigned plot;
    };
    void ShowDraggedPair(const DraggedPair& pair);
    void OnCursorXMoved();
    void OnCursorYMoved();
    void OnCursorIMoved();
    void OnCursorTMoved();

private:
    void CreateControls();
    void AddRow(const wxString& label, wxWindow* control);
    int ClampSlot(int slot) const;
    // Lock held: the slot (clamped) becomes the current sweep, with the time line at its
    // time, the spin showing it and the voltammogram at the cursor drawn from it.
    int ShowSweep(int slot);
    double SlotSeconds(int slot) const;
    int SlotAtSeconds(double seconds) const;
    void RefreshPlot(unsigned target);

    SweepViews& m_Views;
    int m_BackgroundStart;
    int m_BackgroundEnd;
    double m_VoltageLinePos = 0.6;
    std::atomic<int> m_InjectStart;
    std::atomic<int> m_InjectEnd;

    wxPanel* m_InformationPanel = nullptr;
    wxFloatSpinCtrl* m_VoltageLineSpin = nullptr;
    wxSpinCtrl* m_TimeLineSpin = nullptr;
    wxSpinCtrl* m_BackgroundStartSpin = nullptr;
    wxSpinCtrl* m_BackgroundEndSpin = nullptr;
    wxFloatSpinCtrl* m_VoltammogramX1Spin = nullptr;
    wxFloatSpinCtrl* m_VoltammogramX2Spin = nullptr;
    wxFloatSpinCtrl* m_VoltammogramY1Spin = nullptr;
    wxFloatSpinCtrl* m_VoltammogramY2Spin = nullptr;
    wxStaticText* m_VoltammogramDXText = nullptr;
    wxStaticText* m_VoltammogramDYText = nullptr;
    wxFloatSpinCtrl* m_TimeI1Spin = nullptr;
    wxFloatSpinCtrl* m_TimeI2Spin = nullptr;
    wxFloatSpinCtrl* m_TimeT1Spin = nullptr;
    wxFloatSpinCtrl* m_TimeT2Spin = nullptr;
    wxStaticText* m_TimeDIText = nullptr;
    wxStaticText* m_TimeDTText = nullptr;
};
