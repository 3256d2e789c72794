/*
 * Paints a preview from public members that the owner sets before calling Refresh. OnPaint
 * supplies a buffered device context, and Draw fills it from top to bottom with the parts that are
 * switched on.
 */
#include "widgets/wxSampleDrawPanel.h"

#include <wx/dcbuffer.h>

wxBEGIN_EVENT_TABLE(wxSampleDrawPanel, wxPanel)
    EVT_PAINT(wxSampleDrawPanel::OnPaint)
wxEND_EVENT_TABLE()

wxSampleDrawPanel::wxSampleDrawPanel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&,
                                     long, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxSUNKEN_BORDER,
              name)
{
    SetMinSize(wxSize(90, 60));
    // The whole area is painted through the buffer.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void wxSampleDrawPanel::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    Draw(dc, GetClientSize().GetWidth());
}

void wxSampleDrawPanel::Draw(wxDC& dc, int width)
{
    // With the paint background style nothing is erased beforehand, so Draw must clear the area
    // itself.
    dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    if (m_Pen.IsOk())
        dc.SetPen(m_Pen);
    if (m_Brush.IsOk())
        dc.SetBrush(m_Brush);
    if (m_Font.IsOk())
        dc.SetFont(m_Font);

    // y is the top of the next part. With the line on and text 16 pixels high, the shapes start at
    // 15 + 16 + 5 = 36.
    int y = 5;
    if (m_ShowLine) {
        dc.DrawLine(5, 5, width - 5, 5);
        y = 15;
    }
    if (m_ShowText) {
        dc.DrawText(m_Text, 5, y);
        y += dc.GetTextExtent(m_Text).GetHeight() + 5;
    }
    if (m_ShowRectangle)
        dc.DrawRectangle(5, y, kShapeSize, kShapeSize);
    if (m_ShowEllipse)
        dc.DrawEllipse(m_ShowRectangle ? 45 : 5, y, kShapeSize, kShapeSize);
}
