#include "plotting/gl/kgl_wxAxis.h"

#include "plotting/gl/kglTextContrast.h"

#include "plotting/gl/kglAxisTicks.h"
#include "plotting/gl/kglTickLabelFormat.h"
#include "plotting/gl/kglTickLabelLayout.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cfloat>

wxDEFINE_EVENT(wxEVT_COMMAND_AXIS_UPDATED, wxCommandEvent);

namespace {

// Pixels between the two range controls of a narrow horizontal strip.
constexpr int kRangeControlGap = 4;
// A horizontal strip's tick marks run from its top edge down kMarkLength rows.
constexpr int kMarkLength = 5;
// Pixels kept free between a tick label and an end label, the title or another tick label.
constexpr int kLabelGap = 2;
// A vertical strip's tick marks run kSideMarkLength columns in from its
// right edge; the labels end kMarkGap columns before them.
constexpr int kSideMarkLength = 15;
constexpr int kMarkGap = 3;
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
        if (wxSizerItem* item = sizer->GetItem(spin)) {
            item->SetFlag(wxTOP);
            item->SetBorder(HorizontalControlsTop());
        }
    }
    Layout();
    // The title has a row of its own, below the controls and the labels.
    int height = HorizontalTitleTop();
    if (showTitle)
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
                + spin->GetSpinButton()->GetEffectiveMinSize().GetHeight();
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

void kgl_wxAxis::SetControlsBelowLabels(bool below)
{
    if (orientation != wxHORIZONTAL || below == m_controlsBelowLabels)
        return;
    m_controlsBelowLabels = below;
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

int kgl_wxAxis::LabelHeight() const
{
    int w = 0, h = 0;
    GetTextExtent("0", &w, &h, nullptr, nullptr, &axisFont);
    return h;
}

int kgl_wxAxis::HorizontalControlsTop() const
{
    return m_controlsBelowLabels ? kLabelTop + LabelHeight() + kLabelGap : 0;
}

int kgl_wxAxis::HorizontalTitleTop() const
{
    int top = kLabelTop + LabelHeight() + kLabelGap;
    for (wxFloatSpinCtrl* spin : {lowerSpin, upperSpin})
        top = std::max(top, HorizontalControlsTop() + spin->GetBestSize().GetHeight());
    return top;
}

wxRect kgl_wxAxis::TitleRect() const
{
    if (!showTitle)
        return wxRect();
    const wxSize size = TitleSize();
    const wxSize client = GetClientSize();
    if (orientation == wxHORIZONTAL) {
        int top = kLabelTop + LabelHeight() + kLabelGap;
        for (wxFloatSpinCtrl* spin : {lowerSpin, upperSpin})
            if (spin->IsShown())
                top = std::max(top, spin->GetRect().GetBottom() + 1);
        return wxRect(wxPoint(std::max(0, (client.x - size.x) / 2), top), size);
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
        DrawHorizontal(dc, tickStart, tickLength);
    else
        DrawVertical(dc, client.GetWidth(), tickStart, tickLength);
}

namespace {

bool MeetsAny(const std::vector<wxRect>& boxes, const wxRect& label)
{
    for (const wxRect& box : boxes)
        if (!box.IsEmpty() && box.Intersects(label))
            return true;
    return false;
}

} // namespace

kgl_wxAxis::EndLabels kgl_wxAxis::PlaceEndLabels(wxDC& dc) const
{
    EndLabels ends;
    ends.lowerText = wxFloatSpinCtrl::FormatNumber(labelFormat, lowerSpin->GetValue());
    ends.upperText = wxFloatSpinCtrl::FormatNumber(labelFormat, upperSpin->GetValue());
    const wxSize lowerSize = dc.GetTextExtent(ends.lowerText);
    const wxSize upperSize = dc.GetTextExtent(ends.upperText);
    const wxSize client = GetClientSize();
    if (orientation == wxHORIZONTAL && m_controlsBelowLabels) {
        // The controls below show the ends; the labels have the whole strip.
        ends.lowerText.clear();
        ends.upperText.clear();
        ends.freeFrom = 0;
        ends.freeTo = client.GetWidth();
        return ends;
    }
    if (orientation == wxHORIZONTAL) {
        ends.lower = wxRect(wxPoint(3, kLabelTop), lowerSize);
        ends.upper =
            wxRect(wxPoint(client.GetWidth() - upperSize.GetWidth() - 3, kLabelTop), upperSize);
        // Tick labels stay clear of the end labels and of the range controls over them.
        ends.freeFrom = ends.lower.GetRight() + 1 + kLabelGap;
        ends.freeTo = ends.upper.GetLeft() - kLabelGap;
        if (lowerSpin->IsShown())
            ends.freeFrom =
                std::max(ends.freeFrom, lowerSpin->GetRect().GetRight() + 1 + kLabelGap);
        if (upperSpin->IsShown())
            ends.freeTo = std::min(ends.freeTo, upperSpin->GetRect().GetLeft() - kLabelGap);
        return ends;
    }
    // Right-aligned as the tick labels are, each under its control's field
    // when the control is shown, so that the screen shows the control alone
    // (stacked arrows leave the room beside them open).
    const int right = client.GetWidth() - kSideMarkLength - kMarkGap;
    auto topOf = [](wxFloatSpinCtrl* spin, int fallback, int textHeight) {
        if (!spin->IsShown())
            return fallback;
        const wxRect field = spin->GetTextCtrl()->GetRect();
        return spin->GetPosition().y + field.y + (field.height - textHeight) / 2;
    };
    ends.upper = wxRect(wxPoint(std::max(0, right - upperSize.GetWidth()),
                                topOf(upperSpin, 0, upperSize.GetHeight())),
                        upperSize);
    ends.lower = wxRect(wxPoint(std::max(0, right - lowerSize.GetWidth()),
                                topOf(lowerSpin, client.GetHeight() - lowerSize.GetHeight(),
                                      lowerSize.GetHeight())),
                        lowerSize);
    ends.freeFrom = ends.upper.GetBottom() + 1 + kLabelGap;
    ends.freeTo = ends.lower.GetTop() - kLabelGap;
    if (upperSpin->IsShown())
        ends.freeFrom = std::max(ends.freeFrom, upperSpin->GetRect().GetBottom() + 1 + kLabelGap);
    if (lowerSpin->IsShown())
        ends.freeTo = std::min(ends.freeTo, lowerSpin->GetRect().GetTop() - kLabelGap);
    return ends;
}

std::vector<kgl_wxAxis::PlacedLabel> kgl_wxAxis::PlaceTickLabels(wxDC& dc, int tickStart,
                                                                 int tickLength) const
{
    const bool horizontal = orientation == wxHORIZONTAL;
    const std::vector<kglAxisTick> ticks = kglAxisTickMarks(lower, upper, tickLength, horizontal);
    std::vector<std::string> texts;
    for (const kglAxisTick& tick : ticks)
        texts.push_back(wxFloatSpinCtrl::FormatNumber(labelFormat, tick.value).utf8_str().data());
    bool shortOfRoom = false;
    std::vector<PlacedLabel> placed = PlaceTickTexts(dc, ticks, texts, tickStart, &shortOfRoom);
    // Short of room (labels too wide for the strip, or crowding each other),
    // they may go without the decimals they all show as zeros.
    if (shortOfRoom) {
        const std::vector<std::string> shorter = kglDropSharedZeroDecimals(texts);
        std::vector<PlacedLabel> more = PlaceTickTexts(dc, ticks, shorter, tickStart, nullptr);
        if (more.size() > placed.size())
            placed = std::move(more);
    }
    if (m_controlsBelowLabels)
        DropDecimalsNoLabelShows(dc, placed);
    return placed;
}

void kgl_wxAxis::DropDecimalsNoLabelShows(wxDC& dc, std::vector<PlacedLabel>& placed) const
{
    std::vector<std::string> texts;
    for (const PlacedLabel& label : placed)
        texts.push_back(label.text.utf8_string());
    const std::vector<std::string> shorter = kglDropSharedZeroDecimals(texts);
    // Narrower texts on the same centres: still whole in the room and apart.
    for (size_t i = 0; i < placed.size(); ++i) {
        PlacedLabel& label = placed[i];
        label.text = wxString::FromUTF8(shorter[i].c_str());
        const wxSize size = dc.GetTextExtent(label.text);
        label.box =
            wxRect(wxPoint(kglTickLabelStart(label.tick, size.GetWidth()), label.box.y), size);
    }
}

std::vector<kgl_wxAxis::PlacedLabel>
kgl_wxAxis::PlaceTickTexts(wxDC& dc, const std::vector<kglAxisTick>& ticks,
                           const std::vector<std::string>& texts, int tickStart,
                           bool* shortOfRoom) const
{
    bool tooWide = false;
    const bool horizontal = orientation == wxHORIZONTAL;
    const EndLabels ends = PlaceEndLabels(dc);
    std::vector<wxRect> blocking;
    if (showTitle)
        blocking.push_back(TitleRect().Inflate(kLabelGap));
    // A vertical strip's labels end kMarkGap columns before its marks.
    const int labelRight = GetClientSize().GetWidth() - kSideMarkLength - kMarkGap;
    std::vector<PlacedLabel> all;
    std::vector<kglTickLabel> labels;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const int at = tickStart + ticks[i].pixel;
        const wxString text = wxString::FromUTF8(texts[i].c_str());
        const wxSize size = dc.GetTextExtent(text);
        // Centred on its mark: below it across the strip, beside it along one.
        const wxRect box =
            horizontal ? wxRect(wxPoint(kglTickLabelStart(at, size.GetWidth()), kLabelTop), size)
                       : wxRect(wxPoint(labelRight - size.GetWidth(),
                                        kglTickLabelStart(at, size.GetHeight())),
                                size);
        // A label too wide for a vertical strip is left out too.
        tooWide = tooWide || (!horizontal && box.x < 0);
        const bool blocked = box.x < 0 || MeetsAny(blocking, box);
        all.push_back({text, box, at});
        labels.push_back(
            {ticks[i].multiple, at, horizontal ? size.GetWidth() : size.GetHeight(), blocked});
    }
    long long spacing = 1;
    std::vector<PlacedLabel> placed;
    for (size_t i : kglChooseTickLabels(labels, ends.freeFrom, ends.freeTo, kLabelGap, &spacing))
        placed.push_back(all[i]);
    if (shortOfRoom != nullptr)
        *shortOfRoom = tooWide || (horizontal && (spacing > 1 || placed.empty()));
    return placed;
}

void kgl_wxAxis::DrawHorizontal(wxDC& dc, int tickStart, int tickLength)
{
    // Every tick keeps its mark (centred on the grid line's column), above the labels.
    for (const kglAxisTick& tick : kglAxisTickMarks(lower, upper, tickLength, true))
        dc.DrawLine(tickStart + tick.pixel, 0, tickStart + tick.pixel, kMarkLength);
    for (const PlacedLabel& label : PlaceTickLabels(dc, tickStart, tickLength))
        dc.DrawText(label.text, label.box.GetPosition());
    const EndLabels ends = PlaceEndLabels(dc);
    dc.DrawLine(0, 0, 0, m_controlsBelowLabels ? kMarkLength : endMarkLength);
    dc.DrawText(ends.lowerText, ends.lower.GetPosition());
    dc.DrawText(ends.upperText, ends.upper.GetPosition());
    if (showTitle)
        dc.DrawText(TitleText(), TitleRect().GetPosition());
}

void kgl_wxAxis::DrawVertical(wxDC& dc, int w, int tickStart, int tickLength)
{
    for (const kglAxisTick& tick : kglAxisTickMarks(lower, upper, tickLength, false))
        dc.DrawLine(w, tickStart + tick.pixel, w - kSideMarkLength, tickStart + tick.pixel);
    for (const PlacedLabel& label : PlaceTickLabels(dc, tickStart, tickLength))
        dc.DrawText(label.text, label.box.GetPosition());
    const EndLabels ends = PlaceEndLabels(dc);
    dc.DrawText(ends.lowerText, ends.lower.GetPosition());
    dc.DrawText(ends.upperText, ends.upper.GetPosition());
    if (showTitle) {
        const wxRect rect = TitleRect();
        dc.DrawRotatedText(TitleText(), rect.x, rect.GetBottom() + 1, 90.0);
    }
}
