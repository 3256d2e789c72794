/*
 * Draws one axis of a plot as a strip of tick marks, tick values, two editable end values and a
 * title, and turns ends typed by the user into a new viewport for the owner. Draw notes a changed
 * view, picks the number format and asks for a repaint; OnPaint, or Render for an export, then
 * goes through RenderStrip to the horizontal or vertical routine. The placing methods are const
 * and work from m_current and m_labelFormat, so both must be up to date before they run. The
 * fields are moved before tick labels are placed, because the labels are tested against the
 * fields' current positions. In the other direction, text is filtered while typed, and Enter leads
 * to ApplyBounds, which hands the owner a changed viewport.
 */
#include "plotting/plot2d/PlotAxisLabel.h"

#include "plotting/gl/kglTextContrast.h"

#include "plotting/gl/kglTickLabelFormat.h"
#include "plotting/gl/kglTickLabelLayout.h"
#include "plotting/plot2d/PlotNumberText.h"
#include "plotting/plot2d/PlotScaling.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "widgets/UserMessages.h"

#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <utility>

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
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Without wxTE_PROCESS_ENTER the fields would send no EVT_TEXT_ENTER, and typed bounds could
    // not be applied.
    const long fieldStyle = wxTE_PROCESS_ENTER | wxBORDER_NONE;
    m_lower = new wxTextCtrl(this, ID_LOWER, wxEmptyString, wxDefaultPosition,
                             wxSize(kFieldWidth, 20), fieldStyle, wxDefaultValidator, "text");
    m_upper = new wxTextCtrl(this, ID_UPPER, wxEmptyString, wxDefaultPosition,
                             wxSize(kFieldWidth, 20), fieldStyle, wxDefaultValidator, "text");
    SetMinSize(wxSize(kStripWidth, kStripHeight));
    if (parent) {
        // Colours set with SetOwn... are not inherited by child windows, so RenderStrip hands them
        // to the two fields itself.
        SetOwnBackgroundColour(parent->GetBackgroundColour());
        SetOwnForegroundColour(parent->GetForegroundColour());
    }
    SetFont(m_font);
}

void PlotAxisLabel::ChooseFormat(const PlotViewport& v)
{
    // The ends go in as (top, bottom) or (right, left), the same order PlotTickValues gets them
    // in, so the format and the ticks are worked out from the same range.
    const std::string format = m_orientation == wxVERTICAL ? TickLabelFormat(v.top, v.bottom)
                                                           : TickLabelFormat(v.right, v.left);
    m_labelFormat = wxString::FromUTF8(format.c_str());
}

void PlotAxisLabel::Draw(wxDC&, const PlotViewport& v)
{
    // m_previous is left alone here: only RenderStrip advances it, so a change noted now still
    // counts as a change when the paint arrives. Until the first render each call goes on to
    // choose a format, even for an unchanged view.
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
    // ChangeValue sends no EVT_TEXT, so filling a field does not run OnBoundText. Equal text is
    // not written again, which leaves the caret and selection as they are.
    if (field->GetValue() != text)
        field->ChangeValue(text);
}

void PlotAxisLabel::Render(wxDC& dc, int x, int y)
{
    // An export goes through the same steps as a paint: with a changed view it also fills and
    // moves the fields and records the view as rendered.
    RenderStrip(dc, x, y, false);
}

void PlotAxisLabel::RenderStrip(wxDC& dc, int x, int y, bool onScreen)
{
    for (wxTextCtrl* field : {m_lower, m_upper}) {
        field->SetBackgroundColour(GetBackgroundColour());
        field->SetForegroundColour(GetForegroundColour());
    }
    // Without an owner there is no viewport to draw, so only the fields' colours are brought up to
    // date.
    if (!m_owner)
        return;
    // The viewport is read afresh, as Render may be called without a Draw before it. The number
    // format is not chosen again here.
    m_current = m_owner->GetViewport();
    dc.SetFont(m_font);
    // Must be worked out before m_previous is overwritten below; it decides whether the fields are
    // filled and placed anew.
    const bool changed = !m_rendered || !m_current.SameView(m_previous);
    if (m_orientation == wxVERTICAL)
        RenderVertical(dc, x, y, changed, onScreen);
    else
        RenderHorizontal(dc, x, y, changed, onScreen);
    m_previous = m_current;
    m_rendered = true;
}

namespace {

// The same format with one decimal less ("%0.3f" -> "%0.2f"); empty when it
// has none left to give.
wxString ShorterFormat(const wxString& format)
{
    // "%f" has no dot and "%0.0f" no decimal left, so both give an empty result. Each successful
    // call takes exactly one decimal away, which is what ends the loop in PlaceEndLabels.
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

// Tries the labels with the full format first, then at most once more with shorter texts. Widths
// are measured in whatever font the dc has selected; RenderStrip selects m_font, and any other
// caller has to do so itself to get the same placing.
std::vector<PlotAxisLabel::PlacedLabel> PlotAxisLabel::PlaceTickLabels(wxDC& dc, int x, int y) const
{
    const PlotViewport& v = m_current;
    const std::vector<double> values = m_orientation == wxVERTICAL
                                         ? PlotTickValues(v.top, v.bottom)
                                         : PlotTickValues(v.right, v.left);
    std::vector<std::string> texts;
    for (double t : values)
        texts.push_back(FormatPlotNumber(m_labelFormat, t).utf8_str().data());
    bool shortOfRoom = false;
    std::vector<PlacedLabel> placed = PlaceTickTexts(dc, x, y, values, texts, &shortOfRoom);
    // Short of room (labels too wide for the strip, or crowding each other),
    // they may go without the decimals they all show as zeros.
    if (shortOfRoom) {
        const std::vector<std::string> shorter = kglDropSharedZeroDecimals(texts);
        std::vector<PlacedLabel> more = PlaceTickTexts(dc, x, y, values, shorter, nullptr);
        // The shorter texts win only if they get more labels onto the strip; on a tie the labels
        // keep their decimals.
        if (more.size() > placed.size())
            placed = std::move(more);
    }
    return placed;
}

std::vector<PlotAxisLabel::PlacedLabel>
PlotAxisLabel::PlaceTickTexts(wxDC& dc, int x, int y, const std::vector<double>& values,
                              const std::vector<std::string>& texts, bool* shortOfRoom) const
{
    bool tooWide = false;
    const PlotViewport& v = m_current;
    const bool vertical = m_orientation == wxVERTICAL;
    // A single tick has no neighbour to measure a step from; 1.0 keeps the division below defined.
    const double step = values.size() > 1 ? values[1] - values[0] : 1.0;
    const int gap = LabelGap(dc);
    const EndLabels ends = PlaceEndLabels(dc, x, y);
    std::vector<PlacedLabel> all;
    std::vector<kglTickLabel> labels;
    for (size_t i = 0; i < values.size(); ++i) {
        const double t = values[i];
        const wxString text = wxString::FromUTF8(texts[i].c_str());
        const wxSize size = dc.GetTextExtent(text);
        // Centred on the tick; a vertical strip's labels end before the marks.
        const int tick = vertical ? v.YToPixel(t) : v.XToPixel(t);
        // A vertical label ends at column 50 - 3 = 47 of the strip: a text 30 px wide starts at
        // column 17, and one wider than 47 px would start left of the strip, which makes it too
        // wide.
        const wxRect box =
            vertical ? wxRect(
                wxPoint(x + kSideMarkStart - kMarkGap - size.x, kglTickLabelStart(tick, size.y)),
                size)
                     : wxRect(wxPoint(kglTickLabelStart(tick, size.x), y + kLabelTop), size);
        // The first tick is the lower end itself, whose value is drawn already.
        const bool atLowerEnd = vertical ? tick >= v.pixBottom : tick <= v.pixLeft;
        tooWide = tooWide || (vertical && box.x < x);
        // The box is copied because Inflate changes the rectangle it is called on, and the grown
        // copy keeps a blank's width between label and field. The title matters only in a vertical
        // strip; a horizontal one gives it a row below the labels.
        const bool blocked = atLowerEnd || box.x < x || MeetsAField(wxRect(box).Inflate(gap), x, y)
                          || (vertical && m_titleShown && box.Intersects(ends.title));
        all.push_back({text, box, tick});
        // The tick's number is its value in whole steps from zero: 0.2, 0.4 and 0.6 give 1, 2 and
        // 3. Rounding is needed because 0.6 / 0.2 comes out just below 3 in floating point.
        // Blocked labels are listed too, so indexes into labels and all stay the same.
        labels.push_back({std::llround(t / step), tick, vertical ? size.y : size.x, blocked});
    }
    long long spacing = 1;
    std::vector<PlacedLabel> placed;
    for (size_t i :
         kglChooseTickLabels(labels, ends.freeFrom + gap, ends.freeTo - gap, gap, &spacing))
        placed.push_back(all[i]);
    // Crowding counts only along a horizontal strip: dropping decimals makes a text narrower but
    // not lower, so it would win no room between labels stacked vertically.
    if (shortOfRoom != nullptr)
        *shortOfRoom = tooWide || (!vertical && (spacing > 1 || placed.empty()));
    return placed;
}

int PlotAxisLabel::LabelGap(wxDC& dc) const
{
    // Depends on the font selected in the dc, like the other text measurements here.
    return dc.GetTextExtent(" ").x;
}

// Works out positions without drawing or moving anything, so RenderHorizontal, RenderVertical and
// PlaceTickTexts can each call it and get the same answer for the same view, font and origin.
PlotAxisLabel::EndLabels PlotAxisLabel::PlaceEndLabels(wxDC& dc, int x, int y) const
{
    const PlotViewport& v = m_current;
    EndLabels ends;
    if (m_orientation == wxVERTICAL) {
        ends.lowerText = FormatPlotNumber(m_labelFormat, v.bottom);
        ends.upperText = FormatPlotNumber(m_labelFormat, v.top);
        const wxSize lower = dc.GetTextExtent(ends.lowerText);
        const wxSize upper = dc.GetTextExtent(ends.upperText);
        const int right = x + kSideMarkStart - kMarkGap;
        // A value wider than the 47 columns starts at the strip's left edge, so its leading digits
        // stay visible and its end runs on towards the marks.
        ends.upper = wxPoint(std::max(x, right - upper.x), v.pixTop);
        ends.lower = wxPoint(std::max(x, right - lower.x), v.pixBottom - lower.y - 3);
        ends.freeFrom = ends.upper.y + upper.y;
        ends.freeTo = ends.lower.y;
        if (m_titleShown) {
            const int titleWidth = dc.GetTextExtent(m_title).x;
            // Text turned by 90 degrees swaps its width and height. With pixHeight 200 and a title
            // 60 px long the box starts at (200 + 60) / 2 - 60 = 70 below y, leaving 70 px above
            // and below it.
            ends.title = wxRect(x, (v.pixHeight + titleWidth) / 2 + y - titleWidth,
                                dc.GetTextExtent(m_title).y, titleWidth);
        }
        return ends;
    }
    // In a narrow strip the end values lose decimals until they stand apart;
    // when even that is not enough the upper one is left out, field and all.
    const int gap = LabelGap(dc);
    // The value at pixRight, worked out from the pixel width and the scale.
    const double upperValue = (v.pixRight - v.pixLeft) * v.xPerPixel + v.left;
    wxString endFormat = m_labelFormat;
    int lowerEnd = 0, upperStart = 0;
    for (;;) {
        ends.lowerText = FormatPlotNumber(endFormat, v.left);
        lowerEnd = v.pixLeft + 3 + dc.GetTextExtent(ends.lowerText).x;
        ends.upperText = FormatPlotNumber(endFormat, upperValue);
        ends.upperWidth = dc.GetTextExtent(ends.upperText).x;
        upperStart = v.pixRight - ends.upperWidth - 3;
        const wxString shorter = ShorterFormat(endFormat);
        // Tested after measuring, so lowerEnd, upperStart and both texts belong to the same format
        // when the loop ends. With a gap of 3, ends at 43 and 57 fit, as 43 + 6 <= 57; ends at 53
        // and 47 do not, and a decimal is dropped. Only the end values use this shortened format.
        if (lowerEnd + 2 * gap <= upperStart || shorter.empty())
            break;
        endFormat = shorter;
    }
    // The loop can also stop because no decimals are left, so the test is repeated to tell the two
    // cases apart.
    ends.upperFits = lowerEnd + 2 * gap <= upperStart;
    ends.lower = wxPoint(v.pixLeft + 3, y + kLabelTop);
    ends.upper = wxPoint(upperStart, y + kLabelTop);
    ends.freeFrom = lowerEnd;
    // With the upper value left out, tick labels may use the room up to the right edge.
    ends.freeTo = ends.upperFits ? upperStart : v.pixRight;
    return ends;
}

// The order matters: the background is cleared first, then fields are placed, then tick labels
// that avoid them, and last the end values and the title.
void PlotAxisLabel::RenderHorizontal(wxDC& dc, int x, int y, bool changed, bool onScreen)
{
    const PlotViewport& v = m_current;
    dc.SetPen(*wxTRANSPARENT_PEN); // the strip has no frame
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, y, v.pixWidth, kStripHeight);
    const wxColour ink = ReadableTextColour(GetForegroundColour(), GetBackgroundColour());
    dc.SetPen(wxPen(ink, 3, wxPENSTYLE_SOLID));
    dc.SetTextForeground(ink);

    const EndLabels ends = PlaceEndLabels(dc, x, y);
    // The fields are placed first: tick labels must stay clear of them.
    if (changed) {
        ShowInField(m_upper, ends.upperText);
        // MeetsAField ignores hidden fields, so visibility must be settled before PlaceTickLabels
        // runs.
        m_upper->Show(ends.upperFits);
        const int upperFieldLeft = v.pixWidth - ends.upperWidth - 5;
        m_upper->Move(upperFieldLeft, 0);
        const int lowerRoom = ends.upperFits ? upperFieldLeft - LabelGap(dc) : v.pixWidth;
        // No wider than its value needs: the strip beside it shows tick labels.
        const int lowerNeeds =
            m_lower->GetSizeFromTextSize(m_lower->GetTextExtent(ends.lowerText).x).x;
        // At least 1 px wide: the room can shrink to nothing in a tiny view, and wxWidgets reads a
        // width of -1 as "default" rather than as a size.
        m_lower->SetSize(0, 0, std::max(1, std::min({kFieldWidth, lowerNeeds, lowerRoom})),
                         m_lower->GetSize().GetHeight());
    }

    // Every tick keeps its mark (centred on the grid line's column), above the labels.
    for (double t : PlotTickValues(v.right, v.left)) {
        const int px = v.XToPixel(t);
        dc.DrawLine(px, y, px, y + kMarkLength);
    }
    for (const PlacedLabel& label : PlaceTickLabels(dc, x, y))
        dc.DrawText(label.text, label.box.GetPosition());

    dc.DrawLine(x, y, x, y + kMarkLength);
    // Done on each render, not only after a view change: typed text that was abandoned by leaving
    // the field gives way to the real bound at the next repaint.
    ShowInField(m_lower, ends.lowerText);
    if (!onScreen || !m_lower->IsShown())
        dc.DrawText(ends.lowerText, ends.lower);
    if (ends.upperFits && (!onScreen || !m_upper->IsShown()))
        dc.DrawText(ends.upperText, ends.upper);

    if (m_titleShown)
        DrawHorizontalTitle(dc, x, y);
}

void PlotAxisLabel::DrawHorizontalTitle(wxDC& dc, int x, int y)
{
    const PlotViewport& v = m_current;
    const wxSize size = dc.GetTextExtent(m_title);
    // In a row of its own, below the labels and the end fields.
    int top = kLabelTop + dc.GetTextExtent("0").y + 1;
    for (const wxTextCtrl* field : {m_lower, m_upper})
        if (field->IsShown())
            top = std::max(top, field->GetRect().GetBottom() + 1);
    // Until here top counts from the strip's own edge. A title that would run past the bottom is
    // moved up: with text 15 px high, 7 + 15 + 1 = 23 becomes 35 - 15 = 20, so it may touch the
    // row above but is not cut.
    top = y + std::min(top, kStripHeight - size.y);
    dc.DrawText(m_title, std::max(x, v.pixLeft + (v.pixWidth - size.x) / 2), top);
}

void PlotAxisLabel::RenderVertical(wxDC& dc, int x, int y, bool changed, bool onScreen)
{
    const PlotViewport& v = m_current;
    dc.SetPen(*wxTRANSPARENT_PEN); // the strip has no frame
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, y, kStripWidth, v.pixHeight);
    const wxColour ink = ReadableTextColour(GetForegroundColour(), GetBackgroundColour());
    dc.SetPen(wxPen(ink, 3, wxPENSTYLE_SOLID));
    dc.SetTextForeground(ink);

    const EndLabels ends = PlaceEndLabels(dc, x, y);
    // The value at the bottom row of the area: pixHeight rows below the top.
    const wxString lowerFieldText =
        FormatPlotNumber(m_labelFormat, v.pixHeight * v.yPerPixel + v.top);
    // Filling and placing wait for a changed view, but must come before PlaceTickLabels, which
    // keeps labels off the fields.
    if (changed) {
        ShowInField(m_lower, lowerFieldText);
        PlaceVerticalFields(ends.upperText, lowerFieldText);
    }

    for (double t : PlotTickValues(v.top, v.bottom)) {
        const int py = v.YToPixel(t);
        dc.DrawLine(x + kSideMarkStart, py, x + kStripWidth, py);
    }
    for (const PlacedLabel& label : PlaceTickLabels(dc, x, y))
        dc.DrawText(label.text, label.box.GetPosition());

    ShowInField(m_upper, ends.upperText);
    if (!onScreen || !m_upper->IsShown())
        dc.DrawText(ends.upperText, ends.upper);
    if (!onScreen || !m_lower->IsShown())
        dc.DrawText(ends.lowerText, ends.lower);

    // Text turned by 90 degrees runs upwards from its starting point, so it is drawn from just
    // below the box PlaceEndLabels reserved: a box from 70, 60 px high, starts the text at 130.
    if (m_titleShown)
        dc.DrawRotatedText(m_title, ends.title.x, ends.title.GetBottom() + 1, 90);
}

void PlotAxisLabel::PlaceVerticalFields(const wxString& upperText, const wxString& lowerText)
{
    // Each as wide as its value needs, within the strip, at its top and bottom
    // edge: a field running past the strip shows its text cut.
    const int stripHeight = std::max(GetClientSize().y, m_current.pixHeight);
    // Each field is paired with the text it has to hold, so the width can be worked out even if
    // ShowInField left the user's typing in place.
    const std::pair<wxTextCtrl*, const wxString*> fields[] = {{m_upper, &upperText},
                                                              {m_lower, &lowerText}};
    for (const auto& [field, text] : fields) {
        const wxSize needs = field->GetSizeFromTextSize(field->GetTextExtent(*text).x);
        const int width = std::max(1, std::min(kStripWidth, needs.x));
        const int height = std::max(field->GetSize().y, needs.y);
        // The lower field is pushed against the bottom edge: 22 px high in a strip of 200 it
        // starts at 178. In a strip lower than the field it starts at 0.
        const int top = field == m_upper ? 0 : std::max(0, stripHeight - height);
        field->SetSize(0, top, width, height);
    }
}

bool PlotAxisLabel::MeetsAField(const wxRect& box, int x, int y) const
{
    // The fields sit in the strip's own coordinates; the box is drawn at (x, y).
    for (const wxTextCtrl* field : {m_lower, m_upper}) {
        // GetRect returns a copy relative to the strip, so shifting it does not move the field.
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
    RenderStrip(dc, 0, 0, true);
}

// Left empty so that the background is not erased separately before a paint, which would flicker;
// the render routines fill it themselves.
void PlotAxisLabel::OnEraseBackground(wxEraseEvent&) {}

void PlotAxisLabel::OnSize(wxSizeEvent& event)
{
    Refresh(true);
    // Skipping lets the scrolled window handle the size change as well.
    event.Skip();
}

void PlotAxisLabel::OnBoundText(wxCommandEvent& event)
{
    wxTextCtrl* field = event.GetId() == ID_UPPER ? m_upper : m_lower;
    // A field's pointer is null until its construction has finished; an event arriving earlier is
    // dropped.
    if (!field)
        return;
    const wxString text = field->GetValue();
    const wxString filtered = FilterNumberText(text);
    if (filtered != text) {
        // ChangeValue raises no new text event, so the filter does not call itself. The caret is
        // put at the end, since replacing the text loses its place.
        field->ChangeValue(filtered);
        field->SetInsertionPointEnd();
    }
}

void PlotAxisLabel::OnBoundEntered(wxCommandEvent&)
{
    // Entered text is no longer being typed: the fields follow the view again.
    m_lower->DiscardEdits();
    m_upper->DiscardEdits();
    // The edits are discarded first because ShowInField passes over a focused field with modified
    // text. This holds for refused bounds too: the next fill may replace them.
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
    // Written as !(upper > lower) so that equal bounds and NaN are refused as well. The last test
    // catches a range that overflows: 1e308 and -1e308 are each finite, but their difference is
    // not.
    if (!parsed || !(upper > lower) || !std::isfinite(upper - lower)) {
        ShowUserMessage("Error:  Upper bound is lower than the lower bound!", "Bound Check Error",
                        wxOK | wxICON_ERROR, this);
        return false;
    }
    // Starts from the current viewport so that the other axis keeps its range.
    PlotViewport v = m_owner->GetViewport();
    if (m_orientation == wxVERTICAL) {
        // Bounds 2 and 5 give top 5 and height 3 here, or left 2 and width 3 on a horizontal axis.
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
