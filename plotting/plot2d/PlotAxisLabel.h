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

#include <string>
#include <vector>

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
    // A horizontal label's tick marks run kMarkLength rows down from its top;
    // its values sit in the row from kLabelTop. A vertical label's marks run
    // from column kSideMarkStart to its right edge; its values end kMarkGap
    // columns before them.
    static constexpr int kMarkLength = 5;
    static constexpr int kLabelTop = 7;
    static constexpr int kSideMarkStart = 50;
    static constexpr int kMarkGap = 3;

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
    // Draws the whole strip into dc with its origin at (x, y), the end values
    // too (an exported picture has no fields to show them).
    void Render(wxDC& dc, int x, int y);

    wxTextCtrl* GetUpperField() const { return m_upper; }
    wxTextCtrl* GetLowerField() const { return m_lower; }

    // The tick labels a render with the strip at (x, y) draws: each centred
    // on its tick (the tick's pixel along the strip), none over an end value,
    // a field or the title, none touching its neighbours.
    struct PlacedLabel
    {
        wxString text;
        wxRect box;
        int tick;
    };
    std::vector<PlacedLabel> PlaceTickLabels(wxDC& dc, int x, int y) const;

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
    // onScreen: the shown fields show the end values, which are not drawn
    // beneath them (a value drawn beside its field reads as doubled digits).
    void RenderStrip(wxDC& dc, int x, int y, bool onScreen);
    void RenderHorizontal(wxDC& dc, int x, int y, bool changed, bool onScreen);
    void RenderVertical(wxDC& dc, int x, int y, bool changed, bool onScreen);
    // Places a vertical strip's fields whole inside it, over the end values.
    void PlaceVerticalFields(const wxString& upperText, const wxString& lowerText);
    void ShowInField(wxTextCtrl* field, const wxString& text);
    void DrawHorizontalTitle(wxDC& dc, int x, int y);
    // Whether a text box drawn with the strip at (x, y) meets a bound field.
    bool MeetsAField(const wxRect& box, int x, int y) const;
    // Pixels kept between neighbouring texts: a blank's width.
    int LabelGap(wxDC& dc) const;
    // Where the end values and the title go, and the room they leave the tick
    // labels along the strip.
    struct EndLabels
    {
        wxString lowerText, upperText;
        wxPoint lower, upper;
        int upperWidth = 0;
        bool upperFits = true; // a narrow strip leaves the upper end out
        int freeFrom = 0, freeTo = 0;
        wxRect title; // a vertical strip's, as drawn rotated
    };
    EndLabels PlaceEndLabels(wxDC& dc, int x, int y) const;
    // shortOfRoom, when given: whether a label was too wide for a vertical
    // strip, or labels along a horizontal one crowded each other or found no
    // room at all.
    std::vector<PlacedLabel> PlaceTickTexts(wxDC& dc, int x, int y,
                                            const std::vector<double>& values,
                                            const std::vector<std::string>& texts,
                                            bool* shortOfRoom) const;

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
