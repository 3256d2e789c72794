#include "plotting/plot2d/PlotAxisLabel.h"

#include "plotting/gl/kglTextContrast.h"

#include "plotting/gl/kglTickLabelFormat.h"
#include "plotting/plot2d/PlotNumberText.h"
#include "plotting/plot2d/PlotScaling.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "widgets/UserMessages.h"

#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>

#include <cmath>

wxBEGIN_EVENT_TABLE(PlotAxisLabel, wxScrolledWindow)
    EVT_TEXT_ENTER(PlotAxisLabel::ID_LOWER, PlotAxisLabel::OnBoundEntered)
    EVT_TEXT_ENTER(PlotAxisLabel::ID_UPPER, PlotAxisLabel::OnBoundEntered)
    EVT_TEXT(PlotAxisLabel::ID_LOWER, PlotAxisLabel::OnBoundText)
    EVT_TEXT(PlotAxisLabel::ID_UPPER, PlotAxisLabel::OnBoundText)
    EVT_ERASE_BACKGROUND(PlotAxisLabel::OnEraseBackground)
    EVT_SIZE(PlotAxisLabel::OnSize)
    EVT_PAINT(PlotAxisLabel::OnPaint)
wxEND_EVENT_TABLE()

PlotAxisLabel::PlotAxisLabel(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL,
                       name),
      m_font(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const long fieldStyle = wxTE_PROCESS_ENTER | wxBORDER_NONE;
    m_lower = new wxTextCtrl(this, ID_LOWER, wxEmptyString, wxDefaultPosition,
                             wxSize(kFieldWidth, 20), fieldStyle, wxDefaultValidator, "text");
    m_upper = new wxTextCtrl(this, ID_UPPER, wxEmptyString, wxDefaultPosition,
                             wxSize(kFieldWidth, 20), fieldStyle, wxDefaultValidator, "text");
    SetMinSize(wxSize(kStripWidth, kStripHeight));
    if (parent) {
        SetOwnBackgroundColour(parent->GetBackgroundColour());
        SetOwnForegroundColour(parent->GetForegroundColour());
    }
    SetFont(m_font);
}

void PlotAxisLabel::ChooseFormat(const PlotViewport& v)
{
    const std::string format = m_orientation == wxVERTICAL ? TickLabelFormat(v.top, v.bottom)
                                                           : TickLabelFormat(v.right, v.left);
    m_labelFormat = wxString::FromUTF8(format.c_str());
}

void PlotAxisLabel::Draw(wxDC&, const PlotViewport& v)
{
    m_current = v;
    if (m_rendered && v.SameView(m_previous))
        return;
    ChooseFormat(v);
    Refresh(true);
}

void PlotAxisLabel::ShowInField(wxTextCtrl* field, const wxString& text)
{
    // What the user is typing is left alone; a field that merely has the
    // focus (the first field of the window does at start) is filled.
    if (field->HasFocus() && field->IsModified())
        return;
    if (field->GetValue() != text)
        field->ChangeValue(text);
}

void PlotAxisLabel::Render(wxDC& dc, int x, int y)
{
    for (wxTextCtrl* field : {m_lower, m_upper}) {
        field->SetBackgroundColour(GetBackgroundColour());
        field->SetForegroundColour(GetForegroundColour());
    }
    if (!m_owner)
        return;
    m_current = m_owner->GetViewport();
    dc.SetFont(m_font);
    const bool changed = !m_rendered || !m_current.SameView(m_previous);
    if (m_orientation == wxVERTICAL)
        RenderVertical(dc, x, y, changed);
    else
        RenderHorizontal(dc, x, y, changed);
    m_previous = m_current;
    m_rendered = true;
}

namespace {

// The same format with one decimal less ("%0.3f" -> "%0.2f"); empty when it
// has none left to give.
wxString ShorterFormat(const wxString& format)
{
    const size_t dot = format.rfind('.');
    if (dot == wxString::npos)
        return wxString();
    size_t end = dot + 1;
    while (end < format.size() && wxIsdigit(format[end]))
        ++end;
    long digits = 0;
    if (end == dot + 1 || !format.Mid(dot + 1, end - dot - 1).ToLong(&digits) || digits <= 0)
        return wxString();
    return format.Left(dot + 1) + wxString::Format("%ld", digits - 1) + format.Mid(end);
}

} // namespace

void PlotAxisLabel::RenderHorizontal(wxDC& dc, int x, int y, bool changed)
{
    const PlotViewport& v = m_current;
    dc.SetPen(*wxTRANSPARENT_PEN); // the strip has no frame
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, y, v.pixWidth, kStripHeight);
    const wxColour ink = ReadableTextColour(GetForegroundColour(), GetBackgroundColour());
    dc.SetPen(wxPen(ink, 3, wxPENSTYLE_SOLID));
    dc.SetTextForeground(ink);

    // In a narrow strip the end values lose decimals until they stand apart;
    // when even that is not enough the upper one is left out, field and all.
    const int gap = dc.GetTextExtent(" ").x;
    const double upperValue = (v.pixRight - v.pixLeft) * v.xPerPixel + v.left;
    wxString endFormat = m_labelFormat;
    wxString lowerText, upperText;
    int lowerEnd = 0, upperWidth = 0, upperStart = 0;
    for (;;) {
        lowerText = FormatPlotNumber(endFormat, v.left);
        lowerEnd = v.pixLeft + 3 + dc.GetTextExtent(lowerText).x;
        upperText = FormatPlotNumber(endFormat, upperValue);
        upperWidth = dc.GetTextExtent(upperText).x;
        upperStart = v.pixRight - upperWidth - 3;
        const wxString shorter = ShorterFormat(endFormat);
        if (lowerEnd + 2 * gap <= upperStart || shorter.empty())
            break;
        endFormat = shorter;
    }
    const bool upperFits = lowerEnd + 2 * gap <= upperStart;

    // The fields are placed first: tick labels must stay clear of them.
    if (changed) {
        ShowInField(m_upper, upperText);
        m_upper->Show(upperFits);
        const int upperFieldLeft = v.pixWidth - upperWidth - 5;
        m_upper->Move(upperFieldLeft, 0);
        const int lowerRoom = upperFits ? upperFieldLeft - gap : v.pixWidth;
        m_lower->SetSize(0, 0, std::max(1, std::min(kFieldWidth, lowerRoom)),
                         m_lower->GetSize().GetHeight());
    }

    // A tick label that would run into an end label or under a field is left
    // out (the first tick is the lower end itself); its mark stays.
    for (double t : PlotTickValues(v.right, v.left)) {
        const int px = v.XToPixel(t);
        // Centred on the grid line's column.
        dc.DrawLine(px, y, px, y + 5);
        const wxString text = FormatPlotNumber(m_labelFormat, t);
        const int start = px + 3;
        const wxSize size = dc.GetTextExtent(text);
        const int end = start + size.x;
        if (px <= v.pixLeft || start < lowerEnd + gap || end + gap > upperStart
            || MeetsAField(wxRect(start - gap, y, size.x + 2 * gap, size.y), x, y))
            continue;
        dc.DrawText(text, start, y);
    }

    dc.DrawLine(x, y, x, y + 5);
    ShowInField(m_lower, lowerText);
    dc.DrawText(lowerText, v.pixLeft + 3, y);
    if (upperFits)
        dc.DrawText(upperText, upperStart, y);

    if (m_titleShown)
        DrawHorizontalTitle(dc, x, y, gap);
}

void PlotAxisLabel::DrawHorizontalTitle(wxDC& dc, int x, int y, int gap)
{
    const PlotViewport& v = m_current;
    const wxSize size = dc.GetTextExtent(m_title);
    int start = v.pixLeft + (v.pixWidth - size.x) / 2;
    int top = y + 15;
    // In a narrow strip the centred title would run under an end field:
    // centre it in the room between the fields instead, or, when that room is
    // too small, put it below the fields (the strip is tall enough for both).
    if (MeetsAField(wxRect(start, top, size.x, size.y), x, y)) {
        const int roomStart = x + m_lower->GetRect().GetRight() + 1 + gap;
        const int roomEnd = x + m_upper->GetRect().GetLeft() - gap;
        start = std::max(roomStart, (roomStart + roomEnd - size.x) / 2);
        if (start + size.x > roomEnd) {
            int fieldsBottom = 0;
            for (const wxTextCtrl* field : {m_lower, m_upper})
                if (field->IsShown())
                    fieldsBottom = std::max(fieldsBottom, field->GetRect().GetBottom() + 1);
            top = std::max(top, y + std::min(fieldsBottom, kStripHeight - size.y));
            start = std::max(x, v.pixLeft + (v.pixWidth - size.x) / 2);
        }
    }
    dc.DrawText(m_title, start, top);
}

void PlotAxisLabel::RenderVertical(wxDC& dc, int x, int y, bool changed)
{
    const PlotViewport& v = m_current;
    dc.SetPen(*wxTRANSPARENT_PEN); // the strip has no frame
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, y, kStripWidth, v.pixHeight);
    const wxColour ink = ReadableTextColour(GetForegroundColour(), GetBackgroundColour());
    dc.SetPen(wxPen(ink, 3, wxPENSTYLE_SOLID));
    dc.SetTextForeground(ink);

    const wxString upperText = FormatPlotNumber(m_labelFormat, v.top);
    const wxString lowerText = FormatPlotNumber(m_labelFormat, v.bottom);
    const int lowerHeight = dc.GetTextExtent(lowerText).y;
    const int upperEnd = v.pixTop + dc.GetTextExtent(upperText).y;
    const int lowerStart = v.pixBottom - lowerHeight - 3;

    // The value at the bottom row of the area: pixHeight rows below the top.
    const wxString lowerFieldText =
        FormatPlotNumber(m_labelFormat, v.pixHeight * v.yPerPixel + v.top);
    if (changed) {
        ShowInField(m_lower, lowerFieldText);
        const int h = dc.GetTextExtent(lowerFieldText).y;
        m_upper->Move(15, 0);
        m_lower->Move(15, v.pixHeight - h - 5);
    }

    // As on the x axis: no tick label over an end label or under a field (the
    // lowest tick is the bottom end itself).
    const int digitHeight = dc.GetTextExtent("0").y;
    for (double t : PlotTickValues(v.top, v.bottom)) {
        const int py = v.YToPixel(t);
        dc.DrawLine(50, py, 65, py);
        const int start = py - digitHeight;
        if (py >= v.pixBottom || start < upperEnd || py > lowerStart)
            continue;
        const wxString text = FormatPlotNumber(m_labelFormat, t);
        if (MeetsAField(wxRect(wxPoint(15, start), dc.GetTextExtent(text)), x, y))
            continue;
        dc.DrawText(text, 15, start);
    }

    ShowInField(m_upper, upperText);
    dc.DrawText(upperText, 15, v.pixTop);
    dc.DrawText(lowerText, 15, lowerStart);

    if (m_titleShown) {
        const int titleWidth = dc.GetTextExtent(m_title).x;
        dc.DrawRotatedText(m_title, x, (v.pixHeight + titleWidth) / 2 + y, 90);
    }
}

bool PlotAxisLabel::MeetsAField(const wxRect& box, int x, int y) const
{
    // The fields sit in the strip's own coordinates; the box is drawn at (x, y).
    for (const wxTextCtrl* field : {m_lower, m_upper}) {
        wxRect place = field->GetRect();
        place.Offset(x, y);
        if (field->IsShown() && place.Intersects(box))
            return true;
    }
    return false;
}

void PlotAxisLabel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc, 0, 0);
}

void PlotAxisLabel::OnEraseBackground(wxEraseEvent&) {}

void PlotAxisLabel::OnSize(wxSizeEvent& event)
{
    Refresh(true);
    event.Skip();
}

void PlotAxisLabel::OnBoundText(wxCommandEvent& event)
{
    wxTextCtrl* field = event.GetId() == ID_UPPER ? m_upper : m_lower;
    if (!field)
        return;
    const wxString text = field->GetValue();
    const wxString filtered = FilterNumberText(text);
    if (filtered != text) {
        field->ChangeValue(filtered);
        field->SetInsertionPointEnd();
    }
}

void PlotAxisLabel::OnBoundEntered(wxCommandEvent&)
{
    // Entered text is no longer being typed: the fields follow the view again.
    m_lower->DiscardEdits();
    m_upper->DiscardEdits();
    ApplyBounds();
}

bool PlotAxisLabel::ApplyBounds()
{
    if (!m_owner)
        return false;
    double lower = 0.0, upper = 0.0;
    // A text that is no number (the filter lets "1e5e3" or "-" through) is
    // refused like reversed bounds instead of counting as 0.
    const bool parsed = ParsePlotNumber(m_lower->GetValue(), &lower)
                     && ParsePlotNumber(m_upper->GetValue(), &upper);
    if (!parsed || !(upper > lower) || !std::isfinite(upper - lower)) {
        ShowUserMessage("Error:  Upper bound is lower than the lower bound!", "Bound Check Error",
                        wxOK | wxICON_ERROR, this);
        return false;
    }
    PlotViewport v = m_owner->GetViewport();
    if (m_orientation == wxVERTICAL) {
        v.SetTop(upper);
        v.SetHeight(upper - lower);
    } else {
        v.SetLeft(lower);
        v.SetWidth(upper - lower);
    }
    m_owner->SetFocus();
    m_owner->SetViewport(v);
    Refresh(true);
    return true;
}
