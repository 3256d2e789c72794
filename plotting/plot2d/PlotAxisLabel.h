#pragma once
// PlotAxisLabel: the strip beside a plotter window that shows one axis: tick
// marks with their values at NiceTicks positions, both ends of the visible
// range in two small editable fields, and a title. Entering new ends sets the
// owner's viewport on that axis. As an object in the owner's list it learns
// of viewport changes through Draw.
//
// GUI thread only.

#include "plotting/plot2d/PlottableObject.h"

#include <wx/font.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

class PlotAxisLabel : public wxScrolledWindow, public PlottableObject
{
public:
    enum
    {
        ID_UPPER = 0,
        ID_LOWER = 1
    };
    static constexpr int kStripWidth = 65;  // of a vertical label
    static constexpr int kFieldWidth = 65;  // of an end field, at most
    static constexpr int kStripHeight = 35; // of a horizontal label

    PlotAxisLabel(wxWindow* parent, const wxString& name = wxT("PlotAxisLabel"));

    void SetOrientation(int orientation) { m_orientation = orientation; }
    int GetOrientation() const { return m_orientation; }
    void SetTitle(const wxString& title) { m_title = title; }
    const wxString& GetTitle() const { return m_title; }
    void ShowTitle(bool show) { m_titleShown = show; }
    const wxString& GetLabelFormat() const { return m_labelFormat; }

    // Takes note of the owner's viewport; a changed view chooses the label
    // format again and repaints the strip. The dc is not used.
    void Draw(wxDC& dc, const PlotViewport& viewport) override;
    bool DrawsIntoPlot() const override { return false; }
    // Draws the whole strip into dc with its origin at (x, y).
    void Render(wxDC& dc, int x, int y);

    wxTextCtrl* GetUpperField() const { return m_upper; }
    wxTextCtrl* GetLowerField() const { return m_lower; }

    // Applies the two fields to the owner's viewport (what Enter does); false,
    // after the "Bound Check Error" box, when they do not give lower < upper.
    bool ApplyBounds();

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnBoundEntered(wxCommandEvent& event);
    void OnBoundText(wxCommandEvent& event);
    void ChooseFormat(const PlotViewport& v);
    void RenderHorizontal(wxDC& dc, int x, int y, bool changed);
    void RenderVertical(wxDC& dc, int x, int y, bool changed);
    void ShowInField(wxTextCtrl* field, const wxString& text);
    // Whether a text box drawn with the strip at (x, y) meets a bound field.
    void DrawHorizontalTitle(wxDC& dc, int x, int y, int gap);
    bool MeetsAField(const wxRect& box, int x, int y) const;

    int m_orientation = wxHORIZONTAL;
    PlotViewport m_current;
    PlotViewport m_previous;
    bool m_rendered = false; // the first render counts as a change of view
    wxString m_labelFormat = wxT("%f");
    wxString m_title;
    bool m_titleShown = true;
    wxFont m_font;
    wxTextCtrl* m_upper = nullptr;
    wxTextCtrl* m_lower = nullptr;

    wxDECLARE_EVENT_TABLE();
};
