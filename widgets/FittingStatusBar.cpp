/*
 * Refits the field widths whenever the first field's text or the bar's size changes.
 */
#include "widgets/FittingStatusBar.h"

#include <wx/dcclient.h>

#include <algorithm>

namespace {

// Room for the field's borders and the text's margins.
constexpr int kFieldPadding = 24;

} // namespace

FittingStatusBar::FittingStatusBar(wxWindow* parent, wxWindowID id, long style,
                                   const wxString& name)
    : wxStatusBar(parent, id, style, name)
{
    SetFieldsCount(2);
    Bind(wxEVT_SIZE, &FittingStatusBar::OnSize, this);
    FitFields();
}

void FittingStatusBar::DoUpdateStatusText(int field)
{
    // Fitted before the base class shows the text, so that it appears at its new width.
    if (field == 0)
        FitFields();
    wxStatusBar::DoUpdateStatusText(field);
}

int FittingStatusBar::StateFieldWidth() const
{
    wxClientDC dc(const_cast<FittingStatusBar*>(this));
    dc.SetFont(GetFont());
    const int textWidth = dc.GetTextExtent(GetStatusText(0)).x + kFieldPadding;
    const int barWidth = GetClientSize().x;
    // With a 900 pixel bar, a 100 pixel text gives max(124, 300) = 300, a 500 pixel text gives
    // 524, and a 1000 pixel text is held to 876 so that the second field keeps 24.
    return std::min(std::max(textWidth, barWidth / 3), std::max(barWidth - kFieldPadding, 1));
}

void FittingStatusBar::FitFields()
{
    if (GetFieldsCount() != 2)
        return;
    const int widths[] = {StateFieldWidth(), -1};
    SetStatusWidths(2, widths);
}

void FittingStatusBar::OnSize(wxSizeEvent& event)
{
    FitFields();
    event.Skip();
}
