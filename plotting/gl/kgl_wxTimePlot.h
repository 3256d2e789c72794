#pragma once
// kgl_wxTimePlot: a GL canvas with a value axis on the left and a time axis
// below whose ends show absolute times. x is seconds since m_ReferenceTime,
// y the plotted value. The axes follow the canvas's view; editing the value
// axis moves the view. Every view, tool or autoscale change is announced to
// the parent one event-loop turn later (a posted wxEVT_COMMAND_VALUE_UPDATED
// with the plot's id); the canvas and axis events stop at the plot.
//
// GUI thread only.

#include "core/rzHighTime.h"
#include "plotting/gl/kgl_wxPlotBase.h"
#include "widgets/wx_rzHighTimeAxis.h"

class kgl_wxTimePlot : public kgl_wxPlotBase
{
public:
    kgl_wxTimePlot(wxWindow* parent, wxWindowID id, const wxString& name);

    // The time axis shows the view's ends, and the times of the grid lines
    // between them that it has room for.
    void UpdateTimeAxis();
    void UpdateTimeTicks();
    // Upper end first, as kgl_wxAxis::SetRange does them; no axis event.
    void UpdateValueAxis();
    wxImage GetScreenshot() override;
    // The canvas's change notification (id 25) brings the axes up to date; an
    // axis event (its id) moves the view. Both stop here.
    void OnPlotEvent(wxCommandEvent& event);
    wxString GetStartText() const;
    wxString GetEndText() const;
    // Posts a copy of the change event (id = the plot's id).
    void SendChange();

    wx_rzHighTimeAxis* timeAxis = nullptr;
    rzHighTime m_ReferenceTime;
    wxCommandEvent changeEvent;

private:
    void CreateAxes();
    void AfterChange() override { SendChange(); }
    void OnCanvasChanged(wxCommandEvent& event);
    void OnAxisUpdated(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
