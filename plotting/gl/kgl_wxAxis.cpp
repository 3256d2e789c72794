#include "plotting/gl/kgl_wxAxis.h"

#include "plotting/gl/kglTextContrast.h"

#include "plotting/gl/kglAxisTicks.h"
#include "plotting/gl/kglTickLabelFormat.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cfloat>

wxDEFINE_EVENT(wxEVT_COMMAND_AXIS_UPDATED, wxCommandEvent);

namespace {

// Pixels between the two range controls of a narrow horizontal strip.
constexpr int kRangeControlGap = 4;
// Pixels kept free on each side of a title between the range controls.
constexpr int kTitleMargin = 4;
// Where the title of a horizontal strip sits when it fits between the controls.
constexpr int kTitleTop = 15;
// The text a value strip's fields are sized for at least, with the spare
// digit a field keeps for the caret.
constexpr const char* kUsualWidestEnd = "-000.000";
// A horizontal strip asks for no width: its range controls adapt to the
// canvas's width instead of widening the plot beyond its pane.
constexpr int kNarrowestStrip = 1;

} // namespace

wxBEGIN_EVENT_TABLE(kgl_wxAxis, wxScrolledWindow)
    EVT_FLOAT_SPIN_UPDATED(kgl_wxAxis::kUpperSpinId, kgl_wxAxis::OnSpinUpdated)
    EVT_FLOAT_SPIN_UPDATED(kgl_wxAxis::kLowerSpinId, kgl_wxAxis::OnSpinUpdated)
    EVT_SIZE(kgl_wxAxis::OnSize)
    EVT_ERASE_BACKGROUND(kgl_wxAxis::OnEraseBackground)
wxEND_EVENT_TABLE()

kgl_wxAxis::kgl_wxAxis(wxWindow* parent, wxWindowID id, const wxString& name)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, name)
{
    InitDefaults();
    CreateControls();
    NoteControlWidths();
    UpdateLabelFormat();
}

void kgl_wxAxis::InitDefaults()
{
    if (wxWindow* parent = GetParent()) {
        SetBackgroundColour(parent->GetBackgroundColour());
        SetForegroundColour(parent->GetForegroundColour());
    }
    // Normal weight: a light 8-point face renders as grey strokes.
    axisFont = wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
    orientation = wxVERTICAL;
    upper = 100.0;
    lower = 0.0;
    showTitle = true;
    title = "Label";
    showUnits = true;
    units = " pixels";
    labelFormat = "%0.3f";
    autoFormat = true;
    endMarkLength = 15;
}

void kgl_wxAxis::CreateControls()
{
    auto makeSpin = [this](wxWindowID id, double value) {
        auto* spin =
            new wxFloatSpinCtrl(this, id, "%0.3f", wxDefaultPosition, wxDefaultSize,
                                wxSUNKEN_BORDER, "FloatSpinButton", -DBL_MAX, DBL_MAX, 1.0);
        spin->SetValue(value);
        spin->GetTextCtrl()->SetBackgroundColour(GetBackgroundColour());
        // Open ranges: sized for their values, the strips leave the canvas room.
        spin->SetFitToText(true);
        return spin;
    };
    upperSpin = makeSpin(kUpperSpinId, 1.0);
    lowerSpin = makeSpin(kLowerSpinId, -1.0);
    // The stretch spacer pushes the lower end to the bottom.
    sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(upperSpin, 0, wxALIGN_RIGHT);
    sizer->AddStretchSpacer(1);
    sizer->Add(lowerSpin, 0, wxALIGN_RIGHT);
    SetSizer(sizer, true);
}

void kgl_wxAxis::SetHorizontal()
{
    if (orientation == wxHORIZONTAL)
        return;
    orientation = wxHORIZONTAL;
    sizer->Detach(upperSpin);
    sizer->Detach(lowerSpin);
    sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(lowerSpin, 0);
    sizer->AddStretchSpacer(1);
    sizer->Add(upperSpin, 0);
    SetSizer(sizer, true);
    SetMinSize(wxSize(kNarrowestStrip, -1));
    Layout();
    m_steadyWidth[0] = m_steadyWidth[1] = 0;
    NoteControlWidths();
    ArrangeRangeControls();
}

void kgl_wxAxis::SetRange(double lowerEnd, double upperEnd)
{
    lower = lowerEnd;
    lowerSpin->SetValue(lower);
    UpdateLabelFormat();
    upper = upperEnd;
    upperSpin->SetValue(upper);
    UpdateLabelFormat();
}

void kgl_wxAxis::UpdateLabelFormat()
{
    // The shown ends may have changed width.
    ArrangeRangeControls();
    if (!autoFormat)
        return;
    const wxString format = TickLabelFormat(upper, lower);
    Refresh(true);
    if (format != labelFormat)
        SetLabelFormat(format);
}

void kgl_wxAxis::SetLabelFormat(const wxString& format)
{
    labelFormat = format;
    for (wxFloatSpinCtrl* spin : {upperSpin, lowerSpin}) {
        spin->SetFormat(format);
        spin->UpdateText();
    }
    ArrangeRangeControls();
    Refresh(true);
}

void kgl_wxAxis::OnSpinUpdated(wxCommandEvent& event)
{
    if (event.GetId() == kUpperSpinId) {
        upper = upperSpin->GetValue();
        upperSpin->SetValue(upper);
    } else if (event.GetId() == kLowerSpinId) {
        lower = lowerSpin->GetValue();
        lowerSpin->SetValue(lower);
    } else {
        return;
    }
    UpdateLabelFormat();
    SendAxisUpdated();
}

void kgl_wxAxis::SendAxisUpdated()
{
    wxCommandEvent event(wxEVT_COMMAND_AXIS_UPDATED, GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void kgl_wxAxis::OnSize(wxSizeEvent& event)
{
    // Not from inside the size event: GTK drops a layout of the plot made
    // while it is still placing the plot's children.
    CallAfter(&kgl_wxAxis::ArrangeRangeControls);
    Refresh(true);
    // The sizer still places the spin controls.
    event.Skip();
}

void kgl_wxAxis::ArrangeRangeControls()
{
    if (m_arranging)
        return;
    // The widths are noted once the current change is complete: the ends are
    // set one at a time, and an upper end above a stale lower one passes
    // through a wide exponent format.
    if (!m_notePending) {
        m_notePending = true;
        CallAfter([this] {
            m_notePending = false;
            if (NoteControlWidths())
                ArrangeRangeControls();
        });
    }
    if (orientation != wxHORIZONTAL) {
        ArrangeVertically();
        return;
    }
    m_arranging = true;
    const int width = GetClientSize().GetWidth();
    // Field above arrows when the two controls do not fit side by side; each
    // gets at most half the strip, so the upper one keeps its arrows. Decided
    // on the widest the controls have been, so that new ends do not make the
    // strip change height back and forth.
    const bool stacked = 2 * SteadyControlWidth(false) + kRangeControlGap > width;
    const int half = (width - kRangeControlGap) / 2;
    for (wxFloatSpinCtrl* spin : {lowerSpin, upperSpin}) {
        spin->SetStacked(stacked);
        spin->LimitWidth(half);
    }
    Layout();
    // A title that does not fit between the controls goes below them.
    const int controlsHeight =
        std::max(lowerSpin->GetBestSize().GetHeight(), upperSpin->GetBestSize().GetHeight());
    int height = controlsHeight;
    if (showTitle && TitleBelowControls())
        height += TitleSize().GetHeight() + 1;
    if (GetMinSize().GetHeight() != height) {
        SetMinSize(wxSize(kNarrowestStrip, height));
        InvalidateBestSize();
        if (GetParent() != nullptr)
            GetParent()->Layout();
    }
    m_arranging = false;
}

bool kgl_wxAxis::NoteControlWidths()
{
    const int before[2] = {m_steadyWidth[0], m_steadyWidth[1]};
    for (int stacked : {0, 1})
        for (wxFloatSpinCtrl* spin : {lowerSpin, upperSpin})
            m_steadyWidth[stacked] =
                std::max(m_steadyWidth[stacked], spin->NaturalWidth(stacked != 0));
    if (orientation != wxHORIZONTAL) {
        // A value strip starts wide enough for the usual ends ("-1500.0",
        // "-10.000"), so most views never widen it.
        wxTextCtrl* field = upperSpin->GetTextCtrl();
        const int fieldWidth =
            field->GetSizeFromTextSize(field->GetTextExtent(kUsualWidestEnd).x).x;
        const int arrowsWidth = upperSpin->GetSpinButton()->GetBestSize().x;
        m_steadyWidth[0] = std::max(m_steadyWidth[0], fieldWidth + arrowsWidth);
        m_steadyWidth[1] = std::max(m_steadyWidth[1], std::max(fieldWidth, arrowsWidth));
    }
    return m_steadyWidth[0] != before[0] || m_steadyWidth[1] != before[1];
}

int kgl_wxAxis::SteadyControlWidth(bool stacked) const
{
    return m_steadyWidth[stacked ? 1 : 0];
}

int kgl_wxAxis::TitleColumnWidth() const
{
    return showTitle ? TitleSize().GetHeight() + 2 : 0;
}

int kgl_wxAxis::VerticalStripWidth(bool stacked) const
{
    // Side by side the title runs between the controls; stacked, beside them.
    return stacked ? TitleColumnWidth() + SteadyControlWidth(true) : SteadyControlWidth(false);
}

int kgl_wxAxis::StackedControlsHeight() const
{
    int height = 0;
    for (wxFloatSpinCtrl* spin : {lowerSpin, upperSpin})
        height += spin->GetTextCtrl()->GetBestSize().GetHeight()
                + spin->GetSpinButton()->GetBestSize().GetHeight();
    return height;
}

void kgl_wxAxis::SetStackedControls(bool stacked)
{
    if (orientation == wxHORIZONTAL || stacked == m_stackedControls)
        return;
    m_stackedControls = stacked;
    ArrangeRangeControls();
    Refresh(true);
}

void kgl_wxAxis::ArrangeVertically()
{
    m_arranging = true;
    // Both controls fill the strip's steady width (less a stacked strip's
    // title column), so neither they nor the canvas beside them move when an
    // end's text gets shorter or longer.
    const int column = m_stackedControls ? TitleColumnWidth() : 0;
    for (wxFloatSpinCtrl* spin : {upperSpin, lowerSpin}) {
        spin->SetStacked(m_stackedControls);
        if (wxSizerItem* item = sizer->GetItem(spin)) {
            item->SetFlag(wxEXPAND | wxLEFT);
            item->SetBorder(column);
        }
    }
    const int width = VerticalStripWidth(m_stackedControls);
    if (width != m_arrangedWidth) {
        m_arrangedWidth = width;
        SetMinSize(wxSize(width, -1));
        InvalidateBestSize();
        if (GetParent() != nullptr && GetParent()->GetSizer() != nullptr)
            GetParent()->Layout();
    }
    Layout();
    m_arranging = false;
}

wxSize kgl_wxAxis::TitleSize() const
{
    int w = 0, h = 0;
    GetTextExtent(TitleText(), &w, &h, nullptr, nullptr, &axisFont);
    return wxSize(w, h);
}

bool kgl_wxAxis::TitleBelowControls() const
{
    const wxRect gap = GapBetweenControls();
    return TitleSize().GetWidth() + 2 * kTitleMargin > gap.GetWidth()
        || kTitleTop + TitleSize().GetHeight() > gap.GetHeight();
}

wxRect kgl_wxAxis::GapBetweenControls() const
{
    const wxSize client = GetClientSize();
    const int from = lowerSpin->IsShown() ? lowerSpin->GetRect().GetRight() + 1 : 0;
    const int to = upperSpin->IsShown() ? upperSpin->GetRect().GetLeft() : client.GetWidth();
    int height = client.GetHeight();
    for (wxFloatSpinCtrl* spin : {lowerSpin, upperSpin})
        if (spin->IsShown())
            height = std::min(height, spin->GetRect().GetBottom() + 1);
    return wxRect(from, 0, std::max(0, to - from), height);
}

wxRect kgl_wxAxis::TitleRect() const
{
    if (!showTitle)
        return wxRect();
    const wxSize size = TitleSize();
    const wxSize client = GetClientSize();
    if (orientation == wxHORIZONTAL) {
        if (!TitleBelowControls()) {
            const wxRect gap = GapBetweenControls();
            return wxRect(wxPoint(gap.x + (gap.width - size.x) / 2, kTitleTop), size);
        }
        int bottom = 0;
        for (wxFloatSpinCtrl* spin : {lowerSpin, upperSpin})
            if (spin->IsShown())
                bottom = std::max(bottom, spin->GetRect().GetBottom() + 1);
        return wxRect(wxPoint(std::max(0, (client.x - size.x) / 2), bottom), size);
    }
    // Drawn rotated, reading upwards, centred on the room between the range
    // controls (centring on the strip by its height ran it under the upper
    // one); stacked controls leave it a column of its own.
    int top = 0, bottom = client.y;
    if (upperSpin->IsShown() && !m_stackedControls)
        top = upperSpin->GetRect().GetBottom() + 1;
    if (lowerSpin->IsShown() && !m_stackedControls)
        bottom = std::max(top, lowerSpin->GetRect().GetTop());
    const int end = top + (bottom - top + size.x) / 2;
    return wxRect(0, end - size.x, size.y, size.x);
}

int kgl_wxAxis::StripLength() const
{
    const wxSize client = GetClientSize();
    return orientation == wxHORIZONTAL ? client.GetWidth() : client.GetHeight();
}

std::vector<double> kgl_wxAxis::TickValues() const
{
    std::vector<double> values;
    if (orientation != wxHORIZONTAL && orientation != wxVERTICAL)
        return values;
    for (const kglAxisTick& tick :
         kglAxisTickMarks(lower, upper, StripLength(), orientation == wxHORIZONTAL))
        values.push_back(tick.value);
    return values;
}

std::vector<wxString> kgl_wxAxis::TickLabels() const
{
    std::vector<wxString> labels;
    for (double value : TickValues())
        labels.push_back(wxFloatSpinCtrl::FormatNumber(labelFormat, value));
    return labels;
}

wxString kgl_wxAxis::TitleText() const
{
    if (!showTitle)
        return wxString();
    return showUnits ? title + " " + units : title;
}

void kgl_wxAxis::OnDraw(wxDC& dc)
{
    // Drawn off screen first: the strip is cleared and redrawn whole.
    wxBufferedDC buffered(&dc, GetClientSize());
    Draw(buffered);
}

void kgl_wxAxis::Draw(wxDC& dc)
{
    const bool horizontal = orientation == wxHORIZONTAL;
    if (tickReference == nullptr || !tickReference->IsShown()) {
        DrawWithTickArea(dc, 0, StripLength());
        return;
    }
    const wxPoint offset =
        tickReference->ClientToScreen(wxPoint(0, 0)) - ClientToScreen(wxPoint(0, 0));
    const wxSize area = tickReference->GetClientSize();
    DrawWithTickArea(dc, horizontal ? offset.x : offset.y,
                     horizontal ? area.GetWidth() : area.GetHeight());
}

void kgl_wxAxis::DrawWithTickArea(wxDC& dc, int tickStart, int tickLength)
{
    const wxSize client = GetClientSize();
    const wxColour background = GetBackgroundColour();
    dc.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.SetBackground(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.DrawRectangle(0, 0, client.GetWidth(), client.GetHeight());
    dc.SetFont(axisFont);
    if (orientation != wxHORIZONTAL && orientation != wxVERTICAL)
        return;
    const wxColour ink = ReadableTextColour(GetForegroundColour(), background);
    dc.SetPen(wxPen(ink, 3, wxPENSTYLE_SOLID));
    dc.SetTextForeground(ink);
    if (orientation == wxHORIZONTAL)
        DrawHorizontal(dc, client.GetWidth(), tickStart, tickLength);
    else
        DrawVertical(dc, client.GetWidth(), client.GetHeight(), tickStart, tickLength);
}

namespace {

// Pixels kept free between a tick label and an end label, the title or another tick label.
constexpr int kLabelGap = 2;

// True when the label's box meets none of the boxes already taken (the
// title's, and each label's widened by the gap); a label that fits is added.
bool TakeLabelRoom(std::vector<wxRect>& taken, const wxRect& label)
{
    for (const wxRect& box : taken)
        if (!box.IsEmpty() && box.Intersects(label))
            return false;
    taken.push_back(wxRect(label).Inflate(kLabelGap));
    return true;
}

} // namespace

void kgl_wxAxis::DrawHorizontal(wxDC& dc, int w, int tickStart, int tickLength)
{
    const wxString lowerText = wxFloatSpinCtrl::FormatNumber(labelFormat, lowerSpin->GetValue());
    const wxString upperText = wxFloatSpinCtrl::FormatNumber(labelFormat, upperSpin->GetValue());
    // Tick labels stay clear of the end labels and of the range controls over them.
    const int upperStart = w - dc.GetTextExtent(upperText).GetWidth() - 3;
    int freeFrom = 3 + dc.GetTextExtent(lowerText).GetWidth();
    int freeTo = upperStart;
    if (lowerSpin->IsShown())
        freeFrom = std::max(freeFrom, lowerSpin->GetRect().GetRight() + 1);
    if (upperSpin->IsShown())
        freeTo = std::min(freeTo, upperSpin->GetRect().GetLeft());
    const int lowerEnd = 3 + dc.GetTextExtent(lowerText).GetWidth();
    // Long labels (wide ranges) could otherwise run into the title or into each other.
    std::vector<wxRect> taken;
    if (showTitle)
        taken.push_back(TitleRect());
    for (const kglAxisTick& tick : kglAxisTickMarks(lower, upper, tickLength, true)) {
        // Centred on the grid line's column; none through an end label (on
        // screen its field covers the mark anyway).
        const int x = tickStart + tick.pixel;
        if (x + 1 >= 3 && x - 1 < lowerEnd)
            continue;
        if (x + 1 >= upperStart && x - 1 < w - 3)
            continue;
        dc.DrawLine(x, 0, x, 5);
        // A tick label that would run into an end label is left out.
        const wxString text = wxFloatSpinCtrl::FormatNumber(labelFormat, tick.value);
        const wxSize size = dc.GetTextExtent(text);
        const int left = x + 3, right = left + size.GetWidth();
        if (left < freeFrom + kLabelGap || right > freeTo - kLabelGap)
            continue;
        if (!TakeLabelRoom(taken, wxRect(wxPoint(left, 0), size)))
            continue;
        dc.DrawText(text, left, 0);
    }
    dc.DrawLine(0, 0, 0, endMarkLength);
    dc.DrawText(lowerText, 3, 0);
    dc.DrawText(upperText, upperStart, 0);
    if (showTitle)
        dc.DrawText(TitleText(), TitleRect().GetPosition());
}

void kgl_wxAxis::DrawVertical(wxDC& dc, int w, int h, int tickStart, int tickLength)
{
    const int zeroHeight = dc.GetTextExtent("0").GetHeight();
    const wxString lowerText = wxFloatSpinCtrl::FormatNumber(labelFormat, lowerSpin->GetValue());
    // At the strip's foot, under the lower control, so the screen shows the
    // control alone: beside a field under the field, under stacked arrows.
    const int lowerTop = h - dc.GetTextExtent(lowerText).GetHeight();
    int lowerLeft = 15;
    if (m_stackedControls && lowerSpin->IsShown())
        lowerLeft = std::max(lowerLeft, lowerSpin->GetPosition().x
                                            + lowerSpin->GetSpinButton()->GetPosition().x + 2);
    // Tick labels stay clear of the end labels and of the range controls over them.
    int freeFrom = zeroHeight;
    int freeTo = lowerTop;
    if (upperSpin->IsShown())
        freeFrom = std::max(freeFrom, upperSpin->GetRect().GetBottom() + 1);
    if (lowerSpin->IsShown())
        freeTo = std::min(freeTo, lowerSpin->GetRect().GetTop());
    std::vector<wxRect> taken;
    if (showTitle)
        taken.push_back(TitleRect());
    for (const kglAxisTick& tick : kglAxisTickMarks(lower, upper, tickLength, false)) {
        const int y = tickStart + tick.pixel;
        dc.DrawLine(w, y, w - 15, y);
        // A tick label that would run into an end label is left out.
        const int top = y - zeroHeight;
        if (top < freeFrom + kLabelGap || y > freeTo - kLabelGap)
            continue;
        const wxString text = wxFloatSpinCtrl::FormatNumber(labelFormat, tick.value);
        if (!TakeLabelRoom(taken, wxRect(wxPoint(15, top), dc.GetTextExtent(text))))
            continue;
        dc.DrawText(text, 15, top);
    }
    dc.DrawText(lowerText, lowerLeft, lowerTop);
    dc.DrawText(wxFloatSpinCtrl::FormatNumber(labelFormat, upperSpin->GetValue()), 15, 0);
    if (showTitle) {
        const wxRect rect = TitleRect();
        dc.DrawRotatedText(TitleText(), rect.x, rect.GetBottom() + 1, 90.0);
    }
}
