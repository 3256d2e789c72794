/*
 * Builds the pane of spins and read-outs for the plots' marker lines and keeps both sides in step.
 * A typed value arrives through a spin's command and moves the lines; a dragged line arrives
 * through its own command and fills the spins. Either way the handler updates the views and, where
 * the sweep data is concerned, the processor under its lock, then asks for a repaint of the plots
 * it names. Background positions are ring slots that are turned into seconds for the lines, and
 * injection times are whole seconds. The controls exist only after CreatePane has run; settings
 * and sessions enter and leave through the methods at the end.
 */
#include "app/mainwindow/InformationPane.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/SessionFile.h"
#include "app/mainwindow/SweepViewMath.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLabelGap = 4; // pixels between a label and its control

// The new spin belongs to its parent window, which destroys it, so the pointer returned is not for
// the caller to delete.
wxFloatSpinCtrl* MakeFloatSpin(wxWindow* parent, int id, double min, double max, double step,
                               double value)
{
    auto* spin = new wxFloatSpinCtrl(parent, id, "%0.02f", wxDefaultPosition, wxDefaultSize, 0,
                                     "FloatSpinButton", min, max, step);
    spin->SetValue(value);
    return spin;
}

// The range set here is only a start: SetSweepCount replaces it when the ring's size is announced.
// The value is set again after the range, so that it is held against the final limits.
wxSpinCtrl* MakeSpin(wxWindow* parent, int id, int value)
{
    auto* spin = new wxSpinCtrl(parent, id, wxString::Format("%d", value), wxDefaultPosition,
                                wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, value, "wxSpinCtrl");
    // The default ring of 50 slots.
    spin->SetRange(0, SweepViews::kDefaultRingSize - 1);
    spin->SetValue(value);
    return spin;
}

} // namespace

// No control is created here. The slots and injection times are copied from the views so that they
// are valid before the pane exists; the marker seconds lose their fraction in the cast to int.
InformationPane::InformationPane(SweepViews& views)
    : m_Views(views),
      m_BackgroundStart(views.GetBackgroundStart()),
      m_BackgroundEnd(views.GetBackgroundEnd()),
      m_InjectStart(int(views.GetInjectMarkers().GetFirst())),
      m_InjectEnd(int(views.GetInjectMarkers().GetSecond()))
{}

// The order of the two values does not matter: -0.4 and 1.1 give "1.500" either way round.
wxString InformationPane::Distance(double a, double b)
{
    return wxString::Format("%0.3f", std::fabs(b - a));
}

// The colour plot's potential runs on past the turning point, while the voltammogram's axis goes
// back. With a turn at 1.1, an unfolded 1.3 gives 2.2 - 1.3 = 0.9, and 0.9 stays 0.9. At the turn
// itself both branches agree.
double InformationPane::Fold(double unfolded, double turnVoltage)
{
    return unfolded < turnVoltage ? unfolded : 2.0 * turnVoltage - unfolded;
}

void InformationPane::RegisterPanes(PaneLayout& layout)
{
    // Only a factory is registered, and it captures this object, which must therefore still exist
    // when the layout calls it.
    layout.RegisterContent("Information", [this](wxWindow* parent) { return CreatePane(parent); });
}

wxWindow* InformationPane::CreatePane(wxWindow* parent)
{
    // The panel is built once. A later call returns the same panel and does not use its parent
    // argument.
    if (m_InformationPanel == nullptr) {
        // GTK's spins need more room than the pane's best size: the rows scroll.
        auto* panel =
            new wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL | wxNO_BORDER | wxVSCROLL | wxHSCROLL, "panel");
        // The member must be set before CreateControls, which takes it as the parent of every
        // control.
        m_InformationPanel = panel;
        CreateControls();
        panel->SetScrollRate(10, 10);
    }
    return m_InformationPanel;
}

// The start values are where the views put their markers, so that the pane and
// the plots agree before the first edit.
void InformationPane::CreateControls()
{
    wxPanel* panel = m_InformationPanel;
    // Two columns, label and control, with no gap between rows.
    auto* grid = new wxFlexGridSizer(2, 0, kLabelGap);
    SweepViews& views = m_Views;
    const CursorPair& cursorsX = views.GetVoltammogramCursorsX();
    const CursorPair& cursorsY = views.GetVoltammogramCursorsY();
    const CursorPair& cursorsI = views.GetCurrentCursorsI();
    const CursorPair& cursorsT = views.GetCurrentCursorsT();
    // The potential itself (the line keeps a float of it).
    m_VoltageLinePos = m_Views.GetProcessor().GetTracePotential();
    // The spins are created in the order of the rows below, which is also the order in which the
    // Tab key visits them.
    m_VoltageLineSpin = MakeFloatSpin(panel, ID_VoltageLineSpin, -5, 5, 0.01, m_VoltageLinePos);
    m_TimeLineSpin = MakeSpin(panel, ID_TimeLineSpin, views.GetCurrentIndex());
    m_BackgroundStartSpin = MakeSpin(panel, ID_BackgroundStartSpin, m_BackgroundStart);
    m_BackgroundEndSpin = MakeSpin(panel, ID_BackgroundEndSpin, m_BackgroundEnd);
    m_VoltammogramX1Spin =
        MakeFloatSpin(panel, ID_VoltammogramX1Spin, -5, 5, 0.01, cursorsX.GetFirst());
    m_VoltammogramX2Spin =
        MakeFloatSpin(panel, ID_VoltammogramX2Spin, -5, 5, 0.01, cursorsX.GetSecond());
    m_VoltammogramY1Spin =
        MakeFloatSpin(panel, ID_VoltammogramY1Spin, -5000, 5000, 0.1, cursorsY.GetFirst());
    m_VoltammogramY2Spin =
        MakeFloatSpin(panel, ID_VoltammogramY2Spin, -5000, 5000, 0.1, cursorsY.GetSecond());
    const auto text = [panel](const wxString& label) {
        return new wxStaticText(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                "staticText");
    };
    // Until the first change a read-out has no trailing zeros.
    const auto startDistance = [](wxFloatSpinCtrl* a, wxFloatSpinCtrl* b) {
        return wxString::Format("%g", std::fabs(b->GetValue() - a->GetValue()));
    };
    // The read-outs come after their spins, because the start distance is computed from the values
    // the spins hold.
    m_VoltammogramDXText = text(startDistance(m_VoltammogramX1Spin, m_VoltammogramX2Spin));
    m_VoltammogramDYText = text(startDistance(m_VoltammogramY1Spin, m_VoltammogramY2Spin));
    m_TimeI1Spin = MakeFloatSpin(panel, ID_TimeI1Spin, -5000, 5000, 0.01, cursorsI.GetFirst());
    m_TimeI2Spin = MakeFloatSpin(panel, ID_TimeI2Spin, -5000, 5000, 0.01, cursorsI.GetSecond());
    m_TimeT1Spin = MakeFloatSpin(panel, ID_TimeT1Spin, 0, 250, 0.1, cursorsT.GetFirst());
    m_TimeT2Spin = MakeFloatSpin(panel, ID_TimeT2Spin, 0, 250, 0.1, cursorsT.GetSecond());
    m_TimeDIText = text(startDistance(m_TimeI1Spin, m_TimeI2Spin));
    m_TimeDTText = text(startDistance(m_TimeT1Spin, m_TimeT2Spin));

    // This table sets the order on screen. A control that is created but not listed here gets no
    // label and no place in the sizer.
    const std::pair<const char*, wxWindow*> rows[] = {
        {"Voltage Line (Red):", m_VoltageLineSpin},
        {"Time Line (White):", m_TimeLineSpin},
        {"Background Start:", m_BackgroundStartSpin},
        {"Background End:", m_BackgroundEndSpin},
        {"Voltammogram X1:", m_VoltammogramX1Spin},
        {"Voltammogram X2:", m_VoltammogramX2Spin},
        {"Voltammogram dX:", m_VoltammogramDXText},
        {"Voltammogram Y1:", m_VoltammogramY1Spin},
        {"Voltammogram Y2:", m_VoltammogramY2Spin},
        {"Voltammogram dY:", m_VoltammogramDYText},
        {"Time I1:", m_TimeI1Spin},
        {"Time I2:", m_TimeI2Spin},
        {"Time dI:", m_TimeDIText},
        {"Time T1:", m_TimeT1Spin},
        {"Time T2:", m_TimeT2Spin},
        {"Time dT:", m_TimeDTText},
    };
    // Each label in the middle of its row, beside a spin as beside a read-out.
    for (const auto& [label, control] : rows) {
        grid->Add(text(label), 0, wxALIGN_CENTER_VERTICAL, 0);
        grid->Add(control, 1, wxALIGN_CENTER_VERTICAL, 0);
    }
    panel->SetSizer(grid);
}

// Both lines of a pair, and both spins, lead to one handler, which reads the two values afresh, so
// it need not know which one changed. The handlers use the spins directly, so the pane must have
// been created before these commands arrive.
void InformationPane::RegisterCommands(CommandDispatcher& dispatcher)
{
    const auto route = [&dispatcher, this](int id, void (InformationPane::*handler)()) {
        // The event is dropped, as each handler reads the new value from the spin or the view. The
        // stored function holds this pointer, so the pane must outlive the dispatcher's use of it.
        dispatcher.Route(id, [this, handler](wxCommandEvent&) { (this->*handler)(); });
    };
    route(ID_TimeLineSpin, &InformationPane::OnTimeLineSpin);
    route(ID_BackgroundStartSpin, &InformationPane::OnBackgroundSpins);
    route(ID_BackgroundEndSpin, &InformationPane::OnBackgroundSpins);
    route(ID_VoltageLineSpin, &InformationPane::OnVoltageSpin);
    route(ID_VoltammogramX1Spin, &InformationPane::OnVoltammogramXSpins);
    route(ID_VoltammogramX2Spin, &InformationPane::OnVoltammogramXSpins);
    route(ID_VoltammogramY1Spin, &InformationPane::OnVoltammogramYSpins);
    route(ID_VoltammogramY2Spin, &InformationPane::OnVoltammogramYSpins);
    route(ID_TimeI1Spin, &InformationPane::OnTimeISpins);
    route(ID_TimeI2Spin, &InformationPane::OnTimeISpins);
    route(ID_TimeT1Spin, &InformationPane::OnTimeTSpins);
    route(ID_TimeT2Spin, &InformationPane::OnTimeTSpins);
    route(ID_TimeLine, &InformationPane::OnTimeLineMoved);
    route(ID_VoltageLine, &InformationPane::OnVoltageLineMoved);
    route(ID_VoltageCursorLine, &InformationPane::OnVoltageCursorMoved);
    route(ID_BackgroundStartLine, &InformationPane::OnBackgroundLinesMoved);
    route(ID_BackgroundEndLine, &InformationPane::OnBackgroundLinesMoved);
    route(ID_InjectStartLine, &InformationPane::OnInjectLinesMoved);
    route(ID_InjectEndLine, &InformationPane::OnInjectLinesMoved);
    route(ID_CursorX1Line, &InformationPane::OnCursorXMoved);
    route(ID_CursorX2Line, &InformationPane::OnCursorXMoved);
    route(ID_CursorY1Line, &InformationPane::OnCursorYMoved);
    route(ID_CursorY2Line, &InformationPane::OnCursorYMoved);
    route(ID_CursorI1Line, &InformationPane::OnCursorIMoved);
    route(ID_CursorI2Line, &InformationPane::OnCursorIMoved);
    route(ID_CursorT1Line, &InformationPane::OnCursorTMoved);
    route(ID_CursorT2Line, &InformationPane::OnCursorTMoved);
    // The other plots' own change events need nothing here.
    route(ID_ColorPlotView, &InformationPane::OnColourPlotViewChanged);
    for (int id : {int(ID_IntensityPlot), int(ID_UnusedValueChange), int(ID_VoltammogramGLPlot)})
        dispatcher.Route(id, [](wxCommandEvent&) {});
}

// Called when the ring has a new size. Without a pane there are no spins to limit, and nothing is
// changed. The seconds below come from the processor's ring and not from ringSize, so that ring
// should already have its new size.
void InformationPane::SetSweepCount(int ringSize)
{
    if (m_InformationPanel == nullptr)
        return;
    const SweepViewMath::IndexRange range = SweepViewMath::SweepIndexRange(ringSize);
    for (wxSpinCtrl* spin : {m_TimeLineSpin, m_BackgroundStartSpin, m_BackgroundEndSpin})
        spin->SetRange(range.first, range.last);
    // The slots stay within the ring, and the lines stand at their slots' new times.
    m_BackgroundStart = std::clamp(m_BackgroundStart, range.first, range.last);
    // Start and end are limited separately, so after a large cut both can end on the same last
    // slot.
    m_BackgroundEnd = std::clamp(m_BackgroundEnd, range.first, range.last);
    m_Views.SetBackgroundMarkerSlots(m_BackgroundStart, m_BackgroundEnd);
    const int current = m_Views.GetCurrentIndex();
    m_TimeLineSpin->SetValue(current);
    m_BackgroundStartSpin->SetValue(m_BackgroundStart);
    m_BackgroundEndSpin->SetValue(m_BackgroundEnd);
    // The spins show slots but the lines stand at seconds, so each slot is converted; a slot that
    // is not valid in the ring puts its line at 0.
    m_Views.PlaceTimeLine(SlotSeconds(current));
    m_Views.PlaceBackgroundMarkers(SlotSeconds(m_BackgroundStart), SlotSeconds(m_BackgroundEnd));
}

// --- Helpers ---------------------------------------------------------------------------

int InformationPane::ClampSlot(int slot) const
{
    // The range is taken from the ring at each call, so a slot stays in bounds after the ring has
    // been resized.
    const SweepViewMath::IndexRange range =
        SweepViewMath::SweepIndexRange(m_Views.GetProcessor().GetRing().GetSize());
    return std::clamp(slot, range.first, range.last);
}

double InformationPane::SlotSeconds(int slot) const
{
    const SweepRing& ring = m_Views.GetProcessor().GetRing();
    // Invalid slots are caught here, because SecondsFromStart is meant for a slot the ring
    // accepts.
    return ring.IsValidSlot(slot) ? ring.SecondsFromStart(slot) : 0.0;
}

int InformationPane::SlotAtSeconds(double seconds) const
{
    return SweepViewMath::SlotAtMarker(m_Views.GetProcessor().GetRing(), seconds);
}

void InformationPane::OnColourPlotViewChanged()
{
    // The view's transform and scale follow its box, then the plot is redrawn with them.
    if (kgl_wxTimePlot* plot = m_Views.GetIntensityPlot()) {
        kglViewport& viewport = plot->canvas->viewport;
        viewport.sceneTransform.Update();
        viewport.UpdateScale();
    }
    RefreshPlot(SweepViewHost::kColourCanvas);
}

// The target is a set of SweepViewHost flags joined with |, so one call can cover several plots. A
// handler moves its lines first and calls this last, so that the repaint shows the new positions.
void InformationPane::RefreshPlot(unsigned target)
{
    m_Views.RequestRepaint(target);
    m_Views.RepaintViews();
}

// --- Typed values ------------------------------------------------------------------------

int InformationPane::ShowSweep(int slot)
{
    SweepProcessor& processor = m_Views.GetProcessor();
    slot = ClampSlot(slot);
    m_Views.SetCurrentIndex(slot);
    const double seconds = SlotSeconds(slot);
    m_Views.PlaceTimeLine(seconds);
    // Playback may run before the pane has been created, so the spin is optional here.
    if (m_TimeLineSpin != nullptr)
        m_TimeLineSpin->SetValue(slot);
    // The cursor must be set first, since the voltammogram is then chosen by where the cursor
    // stands.
    processor.SetTimeCursor(seconds);
    processor.ShowVoltammogramAtCursor();
    return slot;
}

void InformationPane::OnTimeLineSpin()
{
    rzMutexLocker lock(m_Views.GetProcessor().GetLock());
    ShowSweep(m_TimeLineSpin->GetValue());
    RefreshPlot(SweepViewHost::kColourCanvas);
}

// ShowOnlySweepLine gets the slot that ShowSweep returns, so the line drawn and the current index
// agree even for a slot out of range. The inner block ends the lock before the repaint.
void InformationPane::ShowPlaybackSweep(int slot)
{
    {
        rzMutexLocker lock(m_Views.GetProcessor().GetLock());
        m_Views.ShowOnlySweepLine(ShowSweep(slot));
    }
    RefreshPlot(SweepViewHost::kColourCanvas | SweepViewHost::kVoltammogramCanvas
                | SweepViewHost::kPlotters);
}

void InformationPane::ShowSweepAtTimeLine(int slot)
{
    rzMutexLocker lock(m_Views.GetProcessor().GetLock());
    // A negative slot means the current one: the same sweep is shown again, limited to the ring as
    // it is now.
    ShowSweep(slot < 0 ? m_Views.GetCurrentIndex() : slot);
    RefreshPlot(SweepViewHost::kColourCanvas | SweepViewHost::kVoltammogramCanvas);
}

// Typed slots put the lines exactly at their slots' times. The two are not sorted, so the start
// may be the later one.
void InformationPane::OnBackgroundSpins()
{
    rzMutexLocker lock(m_Views.GetProcessor().GetLock());
    m_BackgroundStart = ClampSlot(m_BackgroundStartSpin->GetValue());
    m_BackgroundEnd = ClampSlot(m_BackgroundEndSpin->GetValue());
    m_Views.SetBackgroundMarkerSlots(m_BackgroundStart, m_BackgroundEnd);
    m_Views.PlaceBackgroundMarkers(SlotSeconds(m_BackgroundStart), SlotSeconds(m_BackgroundEnd));
    RefreshPlot(SweepViewHost::kColourCanvas);
}

// The typed value is the unfolded potential. The line on the colour plot takes it as it is and the
// voltammogram's cursor takes the folded one: with a high voltage of 1.1, typing 1.3 puts the line
// at 1.3 and the cursor at 0.9.
void InformationPane::OnVoltageSpin()
{
    SweepProcessor& processor = m_Views.GetProcessor();
    rzMutexLocker lock(processor.GetLock());
    m_VoltageLinePos = m_VoltageLineSpin->GetValue();
    m_Views.PlaceVoltageLine(m_VoltageLinePos);
    m_Views.PlaceVoltageCursor(Fold(m_VoltageLinePos, processor.GetHighVoltage()));
    // The potential is set before the refresh, so that the time plot is worked out for the new
    // value.
    processor.SetTracePotential(m_VoltageLinePos);
    processor.RefreshTimePlot();
    RefreshPlot(SweepViewHost::kColourCanvas | SweepViewHost::kVoltammogramCanvas
                | SweepViewHost::kTimePlot);
}

void InformationPane::OnVoltammogramXSpins()
{
    // Only the views and a label are touched here, not the sweep data, so the processor's lock is
    // not taken. The same holds for the other cursor pairs.
    const double x1 = m_VoltammogramX1Spin->GetValue();
    const double x2 = m_VoltammogramX2Spin->GetValue();
    m_Views.GetVoltammogramCursorsX().Place(x1, x2);
    m_VoltammogramDXText->SetLabel(Distance(x1, x2));
    RefreshPlot(SweepViewHost::kVoltammogramCanvas);
}

void InformationPane::OnVoltammogramYSpins()
{
    const double y1 = m_VoltammogramY1Spin->GetValue();
    const double y2 = m_VoltammogramY2Spin->GetValue();
    m_Views.GetVoltammogramCursorsY().Place(y1, y2);
    m_VoltammogramDYText->SetLabel(Distance(y1, y2));
    RefreshPlot(SweepViewHost::kVoltammogramCanvas);
}

// The spins are read as typed and not sorted; the read-out stays positive because Distance takes
// the absolute value.
void InformationPane::OnTimeISpins()
{
    const double i1 = m_TimeI1Spin->GetValue();
    const double i2 = m_TimeI2Spin->GetValue();
    // Typed values move the lines alone; the band follows drags only.
    m_Views.GetCurrentCursorsI().PlaceLines(i1, i2);
    m_TimeDIText->SetLabel(Distance(i1, i2));
    RefreshPlot(SweepViewHost::kTimePlot);
}

void InformationPane::OnTimeTSpins()
{
    const double t1 = m_TimeT1Spin->GetValue();
    const double t2 = m_TimeT2Spin->GetValue();
    m_Views.GetCurrentCursorsT().PlaceLines(t1, t2);
    m_TimeDTText->SetLabel(Distance(t1, t2));
    RefreshPlot(SweepViewHost::kTimePlot);
}

// --- Dragged lines -------------------------------------------------------------------------

void InformationPane::OnTimeLineMoved()
{
    SweepProcessor& processor = m_Views.GetProcessor();
    rzMutexLocker lock(processor.GetLock());
    // The line stays where the user left it. The slot found for that time goes to the spin and the
    // index, and the processor's cursor takes the slot's own time, not the line's.
    const int slot = SlotAtSeconds(m_Views.GetTimeLineSeconds());
    m_Views.SetCurrentIndex(slot);
    m_TimeLineSpin->SetValue(slot);
    processor.SetTimeCursor(SlotSeconds(slot));
    processor.ShowVoltammogramAtCursor();
    RefreshPlot(SweepViewHost::kColourCanvas);
}

void InformationPane::OnVoltageLineMoved()
{
    SweepProcessor& processor = m_Views.GetProcessor();
    rzMutexLocker lock(processor.GetLock());
    m_VoltageLinePos = m_Views.GetVoltageLinePotential();
    // Only the cursor is moved, as the line was just dragged into place. A line beyond the high
    // voltage, on the way back of the sweep, is folded to the cursor's axis.
    m_Views.PlaceVoltageCursor(Fold(m_VoltageLinePos, processor.GetHighVoltage()));
    processor.SetTracePotential(m_VoltageLinePos);
    processor.RefreshTimePlot();
    m_VoltageLineSpin->SetValue(m_VoltageLinePos);
    RefreshPlot(SweepViewHost::kVoltammogramCanvas | SweepViewHost::kTimePlot);
}

void InformationPane::OnVoltageCursorMoved()
{
    SweepProcessor& processor = m_Views.GetProcessor();
    rzMutexLocker lock(processor.GetLock());
    // The cursor's potential is used without unfolding. A cursor at 0.9 therefore puts the line at
    // 0.9, never at the matching point on the way back, such as 1.3 for a turn at 1.1.
    m_VoltageLinePos = m_Views.GetVoltageCursorPotential();
    m_Views.PlaceVoltageLine(m_VoltageLinePos);
    m_VoltageLineSpin->SetValue(m_VoltageLinePos);
    processor.SetTracePotential(m_VoltageLinePos);
    processor.RefreshTimePlot();
    RefreshPlot(SweepViewHost::kColourCanvas | SweepViewHost::kTimePlot);
}

void InformationPane::OnBackgroundLinesMoved()
{
    rzMutexLocker lock(m_Views.GetProcessor().GetLock());
    const CursorPair& markers = m_Views.GetBackgroundMarkers();
    // Both times are copied before any call below can move the markers, since the pair is held by
    // reference.
    const double start = markers.GetFirst();
    const double end = markers.GetSecond();
    m_BackgroundStart = SlotAtSeconds(start);
    m_BackgroundEnd = SlotAtSeconds(end);
    m_Views.SetBackgroundMarkerSlots(m_BackgroundStart, m_BackgroundEnd);
    // Dragged lines keep their exact times, while OnBackgroundSpins puts them on the time of a
    // slot. Only the slots and the spins are rounded to the ring.
    m_Views.PlaceBackgroundMarkers(start, end);
    m_BackgroundStartSpin->SetValue(m_BackgroundStart);
    m_BackgroundEndSpin->SetValue(m_BackgroundEnd);
    RefreshPlot(SweepViewHost::kColourCanvas);
}

void InformationPane::OnInjectLinesMoved()
{
    CursorPair& markers = m_Views.GetInjectMarkers();
    const double start = markers.GetFirst();
    const double end = markers.GetSecond();
    // The limit comes before the cast, because converting a double too large for an int is
    // undefined. The fraction is dropped, not rounded.
    const auto wholeSeconds = [](double s) { return int(std::clamp(s, -1e9, 1e9)); };
    // The lines may be dragged past each other, so the smaller time becomes the start: lines at
    // 42.7 and 30.2 give 30 and 42.
    m_InjectStart = wholeSeconds(std::min(start, end));
    m_InjectEnd = wholeSeconds(std::max(start, end));
    markers.FollowLines();
    RefreshPlot(SweepViewHost::kTimePlot);
}

// A dragged cursor pair shows its values in its spins, spans its band and shows
// the distance in the pane and beside the larger line.
void InformationPane::ShowDraggedPair(const DraggedPair& dragged)
{
    // Both positions are read before anything is written, so a spin or band update cannot change
    // the value still to be read. The pair is not sorted: the first spin may hold the larger
    // value, and only the distance drops the sign.
    CursorPair& pair = dragged.pair;
    const double first = pair.GetFirst();
    const double second = pair.GetSecond();
    dragged.firstSpin->SetValue(first);
    dragged.secondSpin->SetValue(second);
    pair.FollowLines();
    const wxString distance = Distance(first, second);
    dragged.distanceText->SetLabel(distance);
    pair.ShowDistance(distance);
    RefreshPlot(dragged.plot);
}

void InformationPane::OnCursorXMoved()
{
    // ApplySession calls this and its three siblings as well, to bring the pane in line with
    // restored cursor lines without a drag.
    ShowDraggedPair({m_Views.GetVoltammogramCursorsX(), m_VoltammogramX1Spin, m_VoltammogramX2Spin,
                     m_VoltammogramDXText, SweepViewHost::kVoltammogramCanvas});
}

void InformationPane::OnCursorYMoved()
{
    ShowDraggedPair({m_Views.GetVoltammogramCursorsY(), m_VoltammogramY1Spin, m_VoltammogramY2Spin,
                     m_VoltammogramDYText, SweepViewHost::kVoltammogramCanvas});
}

void InformationPane::OnCursorIMoved()
{
    ShowDraggedPair({m_Views.GetCurrentCursorsI(), m_TimeI1Spin, m_TimeI2Spin, m_TimeDIText,
                     SweepViewHost::kTimePlot});
}

void InformationPane::OnCursorTMoved()
{
    ShowDraggedPair({m_Views.GetCurrentCursorsT(), m_TimeT1Spin, m_TimeT2Spin, m_TimeDTText,
                     SweepViewHost::kTimePlot});
}

// Load checks each time alone, so the two may be stored in reverse. Sorting them here turns 40 and
// 30 into a start of 30 and an end of 40.
void InformationPane::LoadSettings(const FrameSettingsValues& values)
{
    ShowInjection(std::min(values.injectStart, values.injectEnd),
                  std::max(values.injectStart, values.injectEnd));
}

void InformationPane::SaveSettings(FrameSettingsValues& values) const
{
    // The two times are loaded one after the other and without the processor's lock, so they are
    // not read as a single unit.
    values.injectStart = m_InjectStart.load();
    values.injectEnd = m_InjectEnd.load();
}

// The numbers are stored first, then the markers and the repaint follow. Nothing is sorted here:
// the caller passes start and end in order.
void InformationPane::ShowInjection(int start, int end)
{
    m_InjectStart = start;
    m_InjectEnd = end;
    m_Views.GetInjectMarkers().Place(start, end);
    RefreshPlot(SweepViewHost::kTimePlot);
}

// The marker fields hold slot numbers as floats, not seconds; ApplySession turns them back into
// slots. Only the background fields are filled in here.
void InformationPane::CaptureSession(SessionState& state) const
{
    state.backgroundStart = m_BackgroundStart;
    state.backgroundEnd = m_BackgroundEnd;
    state.backgroundStartMarker = float(m_BackgroundStart);
    state.backgroundEndMarker = float(m_BackgroundEnd);
}

// itemsRead tells how far the session was read, and a group is applied only when its last item was
// reached. With 15 items the background slots and markers are applied, but the voltage line, the
// current index and the cursor pairs are left alone.
void InformationPane::ApplySession(const SessionState& state, int itemsRead)
{
    if (m_InformationPanel == nullptr)
        return;
    const auto has = [itemsRead](int item) { return itemsRead >= item; };
    const auto markerSlot = [this](float marker) {
        // A marker that is not finite becomes slot 0. Others are limited before the cast, which is
        // undefined for values beyond an int, then cut to whole slots and held to the ring: 37.9
        // gives slot 37 if the ring has it.
        return ClampSlot(std::isfinite(marker) ? int(std::clamp(marker, -1e9f, 1e9f)) : 0);
    };
    {
        // The lock covers the part that works with the ring and the background slots. It ends
        // before the cursor handlers below, which repaint.
        rzMutexLocker lock(m_Views.GetProcessor().GetLock());
        if (has(8)) {
            m_BackgroundStart = ClampSlot(state.backgroundStart);
            m_BackgroundEnd = ClampSlot(state.backgroundEnd);
            m_Views.SetBackgroundMarkerSlots(m_BackgroundStart, m_BackgroundEnd);
        }
        if (has(13)) {
            m_BackgroundStartSpin->SetValue(markerSlot(state.backgroundStartMarker));
            m_BackgroundEndSpin->SetValue(markerSlot(state.backgroundEndMarker));
            m_Views.SetBackgroundMarkerSlots(m_BackgroundStartSpin->GetValue(),
                                             m_BackgroundEndSpin->GetValue());
            const double start = state.backgroundStartLine;
            const double end = state.backgroundEndLine;
            // The line times are used only when both are finite, so one bad number cannot move
            // half of the pair.
            if (std::isfinite(start) && std::isfinite(end))
                m_Views.PlaceBackgroundMarkers(start, end);
        }
        if (has(20))
            m_TimeLineSpin->SetValue(ClampSlot(state.currentIndex));
    }
    // The finite check keeps a bad number out of both the kept potential and the spin, which then
    // hold their old value.
    if (has(18) && std::isfinite(state.voltageLine)) {
        m_VoltageLinePos = state.voltageLine;
        m_VoltageLineSpin->SetValue(m_VoltageLinePos);
    }
    // The pairs' lines are in place: spins, bands, read-outs and labels follow them.
    if (has(22))
        OnCursorYMoved();
    if (has(23))
        OnCursorXMoved();
    if (has(25))
        OnCursorTMoved();
    if (has(26))
        OnCursorIMoved();
}
