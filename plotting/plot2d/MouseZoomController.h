#pragma once
// MouseZoomController: turns left-button gestures on a plotter window into
// viewport changes (box zoom, click zoom in and out, band zoom on one axis,
// panning) and triggers the window's autoscaling. It receives the plot's
// left-button and motion events from the DefaultPlotter, and as an object in
// the window's list it draws the rubber band while the button is held (it is
// enabled only then).
//
// GUI thread only.

#include "plotting/plot2d/PlotZoomMath.h"
#include "plotting/plot2d/PlottableObject.h"

#include <wx/event.h>

class wxToolBar;

class MouseZoomController : public wxEvtHandler, public PlottableObject
{
public:
    explicit MouseZoomController(int tool = PlotZoomTool::None);

    // The autoscale ids act on the owner at once and leave the tool as it
    // was; any other id becomes the tool.
    virtual void SetTool(int tool);
    virtual int GetTool() const { return m_tool; }
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnLeftUp(wxMouseEvent& event);
    virtual void OnMotion(wxMouseEvent& event);

    void Draw(wxDC& dc, const PlotViewport& viewport) override;

    // Adds the zoom tools to a toolbar; toolbar id - kToolBarIdOffset is the tool id.
    static void PopulateToolBar(wxToolBar* toolbar);
    static constexpr int kToolBarIdOffset = 27;

    PlotPixel GetPressPosition() const { return m_press; }
    PlotPixel GetCurrentPosition() const { return m_current; }

private:
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void ReleaseOwnerCapture();

    int m_tool;
    PlotPixel m_press{-1, -1};
    PlotPixel m_current{-1, -1};

    wxDECLARE_EVENT_TABLE();
};
