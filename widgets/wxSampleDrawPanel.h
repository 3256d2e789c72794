#pragma once
// A preview of a pen, brush and font: a line, an optional text, a square and a circle.
// Its owner sets the members directly and refreshes it.
//
// GUI thread only.

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/pen.h>

class wxDC;

class wxSampleDrawPanel : public wxPanel
{
public:
    // Only the parent and the name are used.
    explicit wxSampleDrawPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                               const wxPoint& pos = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                               const wxString& name = wxT("sample_draw_panel"));

    // Draws the preview for a panel width onto dc (the paint handler's buffered dc).
    void Draw(wxDC& dc, int width);

    wxPen m_Pen;
    wxBrush m_Brush;
    wxFont m_Font;
    wxString m_Text = wxT("Hello World");
    bool m_ShowRectangle = true;
    bool m_ShowLine = true;
    bool m_ShowText = false;
    bool m_ShowEllipse = true;

    static constexpr int kShapeSize = 30;

private:
    void OnPaint(wxPaintEvent& event);

    wxDECLARE_EVENT_TABLE();
};
