/*
 * Turns a press, drag and release of the left button into a new viewport for the owning plotter
 * window. The press stores the start point, captures the mouse and enables drawing; motion moves
 * the end point and applies a pan step by step. The release hands both points to ApplyZoomGesture
 * and sets the result unless the gesture was cancelled. Meanwhile Draw shows the band between the
 * two points. The owner may be null, so it is checked before use.
 */
#include "plotting/plot2d/MouseZoomController.h"

#include "plotting/plot2d/PlotterWindow.h"

#include "plotting/gl/kglToolIcons.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/toolbar.h>

#include <cstdlib>

wxBEGIN_EVENT_TABLE(MouseZoomController, wxEvtHandler)
    EVT_LEFT_DOWN(MouseZoomController::OnLeftDown)
    EVT_LEFT_UP(MouseZoomController::OnLeftUp)
    EVT_MOTION(MouseZoomController::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(MouseZoomController::OnCaptureLost)
wxEND_EVENT_TABLE()

MouseZoomController::MouseZoomController(int tool) : m_tool(tool)
{
    Disable(); // drawn only while the left button is held
}

void MouseZoomController::SetTool(int tool)
{
    switch (tool) {
    case PlotZoomTool::AutoScaleX:
        if (m_owner)
            m_owner->AutoScaleX();
        return;
    case PlotZoomTool::AutoScaleY:
        if (m_owner)
            m_owner->AutoScaleY();
        return;
    case PlotZoomTool::AutoScale:
        if (m_owner)
            m_owner->AutoScale();
        return;
    default:
        m_tool = tool;
    }
}

void MouseZoomController::OnLeftDown(wxMouseEvent& event)
{
    SetEnabled(true);
    m_press = {event.GetX(), event.GetY()};
    m_current = m_press;
    // A double click delivers a second down without an up in between: one capture only.
    if (m_owner && !m_owner->HasCapture())
        m_owner->CaptureMouse();
    // The view or a band follows the mouse until the release.
    if (m_owner && PlotZoomTool::Drags(m_tool))
        m_owner->SetDragging(true);
}

void MouseZoomController::OnMotion(wxMouseEvent& event)
{
    m_current = {event.GetX(), event.GetY()};
    if (!m_owner)
        return;
    // Motion also arrives with no button held; the capture taken in OnLeftDown tells a real drag
    // from a passing mouse.
    if (m_tool == PlotZoomTool::Pan && m_owner->HasCapture()) {
        m_owner->SetViewport(PanViewport(m_owner->GetViewport(), m_press, m_current));
        // The start point moves along, so each event pans by the newest step alone: going from 100
        // to 110 to 115 pans by 10 and then 5, not by 10 and then 15.
        m_press = m_current;
        m_owner->Refresh();
        m_owner->Update();
    }
    m_owner->Refresh();
}

void MouseZoomController::ReleaseOwnerCapture()
{
    // wx does not allow releasing a capture the window no longer holds, and it may have been lost
    // before the button came up.
    if (m_owner && m_owner->HasCapture())
        m_owner->ReleaseMouse();
}

void MouseZoomController::OnLeftUp(wxMouseEvent& event)
{
    if (!m_owner)
        return;
    m_current = {event.GetX(), event.GetY()};
    bool cancelled = false;
    const PlotViewport v =
        ApplyZoomGesture(m_tool, m_owner->GetViewport(), m_press, m_current, &cancelled);
    if (cancelled) {
        ReleaseOwnerCapture();
        SetEnabled(false);
        m_owner->SetDragging(false);
        return;
    }
    // Disabled before the repaint below, so the finished band is not drawn again.
    SetEnabled(false);
    m_owner->SetViewport(v);
    ReleaseOwnerCapture();
    m_owner->SetDragging(false);
    m_owner->Refresh();
    m_owner->Update();
}

// The capture is already gone at this point, so unlike OnLeftUp this must not release it.
void MouseZoomController::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The gesture ends without being applied.
    SetEnabled(false);
    if (m_owner)
        m_owner->SetDragging(false);
}

void MouseZoomController::Draw(wxDC& dc, const PlotViewport& v)
{
    dc.SetPen(wxPen(wxColour(255, 0, 0), 1, wxPENSTYLE_DOT));
    dc.SetBrush(wxBrush(wxColour(255, 0, 0, 155), wxBRUSHSTYLE_SOLID));
    wxRect band;
    switch (m_tool) {
    case PlotZoomTool::Box:
        band = wxRect(m_press.x, m_press.y, m_current.x - m_press.x, m_current.y - m_press.y);
        break;
    case PlotZoomTool::BandX:
        band = wxRect(m_press.x, v.pixTop, m_current.x - m_press.x, v.pixHeight);
        break;
    case PlotZoomTool::BandY:
        band = wxRect(v.pixLeft, m_press.y, v.pixWidth, m_current.y - m_press.y);
        break;
    default:
        return;
    }
    // The same rectangle with a positive size, whichever way it was dragged.
    if (band.width < 0) {
        // A press at x 300 dragged back to 200 gives a width of -100, which becomes x 200 and
        // width 100.
        band.x += band.width;
        band.width = -band.width;
    }
    if (band.height < 0) {
        band.y += band.height;
        band.height = -band.height;
    }
    dc.DrawRectangle(band);
    if (m_owner)
        m_owner->InvalidateAll();
}

// The ids are shifted by kToolBarIdOffset: 31513 less 27 is 31486, the Box item of the plot's
// menu. A new tool has to keep that distance.
void MouseZoomController::PopulateToolBar(wxToolBar* toolbar)
{
    if (!toolbar)
        return;
    struct Entry
    {
        int id;
        const char* label;
        const char* help;
        wxBitmap icon;
        wxItemKind kind;
    };
    const Entry radios[] = {
        {31518, "Zoom In X", "Zoom in on the X-Axis", kglZoomIcon('X', true), wxITEM_RADIO},
        {31519, "Zoom In Y", "Zoom in on the Y-Axis", kglZoomIcon('Y', true), wxITEM_RADIO},
        {31513, "Zoom Box", "Zoom in on a zoom box", kglZoomBoxIcon(), wxITEM_RADIO},
        {31516, "Zoom Out X", "Zoom out on the X-Axis", kglZoomIcon('X', false), wxITEM_RADIO},
        {31517, "Zoom Out Y", "Zoom out on the Y-Axis", kglZoomIcon('Y', false), wxITEM_RADIO},
        {31523, "Pan Tool", "Grab and move.", kglPanIcon(), wxITEM_RADIO},
    };
    const Entry normals[] = {
        {31522, "Autoscale", "Autoscale the plot", kglAutoScaleIcon(), wxITEM_NORMAL},
        {31520, "Autoscale Width", "Autoscale on the X-Axis", kglAutoScaleWidthIcon(),
         wxITEM_NORMAL},
        {31521, "AUtoscale Height", "Autoscale on the Y-Axis", kglAutoScaleHeightIcon(),
         wxITEM_NORMAL},
    };
    // Neighbouring radio tools form one group in which a single tool is down. The separator ends
    // the group, and the autoscale buttons after it act once and stay up.
    for (const Entry& e : radios)
        toolbar->AddTool(e.id, e.label, e.icon, e.help, e.kind);
    toolbar->AddSeparator();
    for (const Entry& e : normals)
        toolbar->AddTool(e.id, e.label, e.icon, e.help, e.kind);
}
