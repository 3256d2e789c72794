#pragma once
// kgl_wxAxis: the numeric axis strip beside a GL canvas. It draws tick marks
// and labels for a range, shows the two ends in editable spin controls and
// draws a title with units. When the user edits an end it picks a new label
// format and sends wxEVT_COMMAND_AXIS_UPDATED (processed at once, climbing to
// the parent); owners setting the ends in code send nothing.
//
// The ends are not kept ordered. GUI thread only.

#include "plotting/gl/kglAxisTicks.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/font.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

// An axis end was edited: id = the axis's window id, event object = the axis.
wxDECLARE_EVENT(wxEVT_COMMAND_AXIS_UPDATED, wxCommandEvent);

#define EVT_AXIS_UPDATED(id, fn) EVT_COMMAND(id, wxEVT_COMMAND_AXIS_UPDATED, fn)

class kgl_wxAxis : public wxScrolledWindow, public wxRightClickMenuHandler
{
public:
    static constexpr wxWindowID kUpperSpinId = 12;
    static constexpr wxWindowID kLowerSpinId = 13;
    // The row of a horizontal strip's labels (tick values and end values),
    // below its tick marks.
    static constexpr int kLabelTop = 7;

    kgl_wxAxis(wxWindow* parent, wxWindowID id, const wxString& name);

    void InitDefaults();
    void CreateControls();
    // Lays the strip out horizontally (lower end on the left); once only.
    void SetHorizontal();
    // Each end in turn: stored, shown in its spin control, label format updated.
    // No event.
    void SetRange(double lowerEnd, double upperEnd);
    // With auto-format on: the tick-label format rule for the range, then a
    // refresh; SetLabelFormat when the format changes. Otherwise nothing.
    void UpdateLabelFormat();
    // The format of the tick labels and of both spin controls (texts rewritten).
    void SetLabelFormat(const wxString& format);
    // Draws the whole strip (background, ticks, end values, title); the paint
    // handler uses it. The ticks map onto tickReference's client area beside
    // the strip, so they meet the canvas's grid lines; without a shown
    // reference onto the whole strip.
    void Draw(wxDC& dc);
    // The same with the ticks mapped onto [start, start + length) of the strip:
    // the plots' screenshots put the canvas picture right at the strip's start.
    void DrawWithTickArea(wxDC& dc, int start, int length);
    void OnDraw(wxDC& dc) override;
    void SendAxisUpdated();

    // The tick labels Draw puts beside ticks mapped onto [tickStart,
    // tickStart + tickLength) of the strip: each centred on its tick (the
    // tick's pixel along the strip), none over an end value, a range control
    // or the title, none touching its neighbours.
    struct PlacedLabel
    {
        wxString text;
        wxRect box;
        int tick;
    };
    std::vector<PlacedLabel> PlaceTickLabels(wxDC& dc, int tickStart, int tickLength) const;

    // The ticks as Draw places them for the current client size, and their labels.
    std::vector<double> TickValues() const;
    std::vector<wxString> TickLabels() const;
    // The title text as drawn ("" when the title is hidden).
    wxString TitleText() const;
    // Where the title is drawn; empty when it is hidden. A horizontal strip
    // puts it in a row below its range controls and its labels.
    wxRect TitleRect() const;
    // A horizontal strip's range controls side by side, or stacked (field
    // above arrows) when the strip is too narrow for that; the strip's height
    // makes room for a title below them.
    void ArrangeRangeControls();
    // A vertical strip's range controls stacked (field above arrows) with the
    // title in a column of its own beside them: the narrow strip a narrow plot
    // gives its canvas room with.
    void SetStackedControls(bool stacked);
    bool HasStackedControls() const { return m_stackedControls; }
    // A horizontal strip's range controls in a row of their own below the tick labels,
    // which then have the strip's whole length (the end values are in the controls):
    // a narrow time axis labels its grid lines instead of hiding them under its fields.
    void SetControlsBelowLabels(bool below);
    bool HasControlsBelowLabels() const { return m_controlsBelowLabels; }
    // The widest either range control has needed since the strip was made,
    // side by side or stacked. The strip keeps to it, so it does not jump in
    // width while the view (and the format of its ends) changes.
    int SteadyControlWidth(bool stacked) const;
    // A vertical strip's width for its controls, side by side or stacked.
    int VerticalStripWidth(bool stacked) const;
    // The height the two range controls take, one over the other, when each
    // is stacked.
    int StackedControlsHeight() const;

    wxFloatSpinCtrl* GetUpperSpin() const { return upperSpin; }
    wxFloatSpinCtrl* GetLowerSpin() const { return lowerSpin; }

    int orientation = wxVERTICAL;
    double upper = 100.0;
    double lower = 0.0;
    wxFloatSpinCtrl* upperSpin = nullptr;
    wxFloatSpinCtrl* lowerSpin = nullptr;
    bool showTitle = true;
    wxString title = "Label";
    bool showUnits = true;
    wxString units = " pixels";
    wxString labelFormat = "%0.3f";
    wxFont axisFont;
    wxBoxSizer* sizer = nullptr; // owned by the window
    bool autoFormat = true;
    int endMarkLength = 15;
    wxWindow* tickReference = nullptr; // the canvas beside the strip, not owned

private:
    bool m_arranging = false;
    int m_arrangedWidth = -1;
    bool m_stackedControls = false;
    bool m_controlsBelowLabels = false;
    bool m_notePending = false;
    int m_steadyWidth[2] = {0, 0}; // side by side, stacked

    void OnSpinUpdated(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    int StripLength() const;
    wxSize TitleSize() const;
    int TitleColumnWidth() const;
    // True when a control needed more width than the strip kept for it so far.
    bool NoteControlWidths();
    void ArrangeVertically();
    // The height of a line of labels in the axis font.
    int LabelHeight() const;
    // Where a horizontal strip's range controls start: at its top, or below the labels.
    int HorizontalControlsTop() const;
    // Where a horizontal strip's title row starts: below the controls and the labels.
    int HorizontalTitleTop() const;
    // Where the end values are drawn, and the room along the strip they and
    // the range controls leave the tick labels.
    struct EndLabels
    {
        wxString lowerText, upperText;
        wxRect lower, upper;
        int freeFrom = 0, freeTo = 0;
    };
    EndLabels PlaceEndLabels(wxDC& dc) const;
    // shortOfRoom, when given: whether a label was too wide for a vertical
    // strip, or labels along a horizontal one crowded each other or found no
    // room at all.
    std::vector<PlacedLabel> PlaceTickTexts(wxDC& dc, const std::vector<kglAxisTick>& ticks,
                                            const std::vector<std::string>& texts, int tickStart,
                                            bool* shortOfRoom) const;
    // The labels drawn without the decimals all of them show as zeros (every other
    // line labelled at "5.00" and "10.00" reads "5" and "10").
    void DropDecimalsNoLabelShows(wxDC& dc, std::vector<PlacedLabel>& placed) const;
    void DrawHorizontal(wxDC& dc, int tickStart, int tickLength);
    void DrawVertical(wxDC& dc, int w, int tickStart, int tickLength);

    wxDECLARE_EVENT_TABLE();
};
