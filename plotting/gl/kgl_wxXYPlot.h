#pragma once
// kgl_wxXYPlot: a GL canvas with a Y axis on the left and an X axis below.
// Both axes follow the canvas's view; editing either moves the view. The plot
// tells its parent nothing: the owner reads its state when it needs it.
//
// GUI thread only.

#include "plotting/gl/kgl_wxPlotBase.h"

class kgl_wxXYPlot : public kgl_wxPlotBase
{
public:
    static constexpr wxWindowID kXAxisId = 27;

    kgl_wxXYPlot(wxWindow* parent, wxWindowID id, const wxString& name);

    // Each axis from the view, as kgl_wxAxis::SetRange does it; no axis event.
    void UpdateAxes();
    wxImage GetScreenshot() override;
    // The canvas's change notification (id 25) brings the axes up to date; an
    // axis event (its id) moves the view. Both stop here.
    void OnPlotEvent(wxCommandEvent& event);
    void SetPlotAxisTitle(const wxString& text);
    void SetPlotAxisUnits(const wxString& text);
    // Also fits the value strip to the new layout (after the layout's events).
    bool Layout() override;

    kgl_wxAxis* xAxis = nullptr;

private:
    // When the canvas beside a value strip with its controls side by side is
    // too narrow for the X strip's two (stacked) controls, the value strip
    // stacks its controls, which gives the canvas the room; unless the plot
    // is too short for the taller stacked controls.
    void FitValueStripToWidth();
    void FitValueStripLater();
    bool m_FitPending = false;
    void CreateAxes();
    void OnCanvasChanged(wxCommandEvent& event);
    void OnAxisUpdated(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    wxDECLARE_EVENT_TABLE();
};
