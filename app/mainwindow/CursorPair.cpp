/*
 * Keeps two constant lines and a shaded band on one axis, with an optional label. Two routes
 * change a line: the Place methods write its position directly, while the Move methods go through
 * the line's SetValue. The band keeps its own two ends, so it follows a moved line only once
 * FollowLines copies the line values into it, and ShowDistance has to come after the move because
 * it reads the lines.
 */
#include "app/mainwindow/CursorPair.h"

#include <algorithm>

namespace {

// A line's value is written without its change event (that is for drags).
void PlaceLine(kglConstantLine& line, double value)
{
    if (line.orientation == kglConstantLine::kHorizontal)
        line.position.y = float(value);
    else
        line.position.x = float(value);
}

} // namespace

CursorPair::CursorPair(Axis axis, double first, double second, const kglPoint& at, double bandDepth,
                       Lines lines)
    : m_Axis(axis),
      m_First(MakeLine(axis, first, at, lines)),
      m_Second(MakeLine(axis, second, at, lines))
{
    // The variant starts as a vertical band and gets its lasting alternative here; nothing
    // switches it later, so references from Band() hold for the life of the pair.
    if (axis == kAlongY)
        m_Band.emplace<kglHorizontalBand>(first, second, bandDepth);
    else
        m_Band.emplace<kglVerticalBand>(first, second, bandDepth);
}

// The point is taken by value, so writing the axis coordinate leaves the caller's point alone and
// both lines share its other coordinates.
std::unique_ptr<kglConstantLine> CursorPair::MakeLine(Axis axis, double value, kglPoint at,
                                                      Lines lines)
{
    (axis == kAlongY ? at.y : at.x) = float(value);
    std::unique_ptr<kglConstantLine> line;
    if (lines == Lines::kMovable)
        line = std::make_unique<kglMovableConstantLine>(at);
    else
        line = std::make_unique<kglConstantLine>(at);
    if (axis == kAlongY)
        line->orientation = kglConstantLine::kHorizontal;
    return line;
}

void CursorPair::AddDistanceLabel(const wxString& text, int anchor)
{
    m_Label = std::make_unique<kglScreenString>(text, kglScreenString::kHorizontal, 1.0f, anchor);
}

void CursorPair::Place(double first, double second)
{
    PlaceLines(first, second);
    SpanBand(first, second);
}

// The far end comes from the band, not from the second line: with the band at 0 to 3 and the lines
// put at 1 and 4 by PlaceLines, PlaceFirst(2) gives a band of 2 to 3.
void CursorPair::PlaceFirst(double value)
{
    PlaceLine(*m_First, value);
    SpanBand(value, GetBandTo());
}

void CursorPair::PlaceSecond(double value)
{
    PlaceLine(*m_Second, value);
    SpanBand(GetBandFrom(), value);
}

void CursorPair::PlaceLines(double first, double second)
{
    PlaceLine(*m_First, first);
    PlaceLine(*m_Second, second);
}

void CursorPair::MoveFirst(double value)
{
    m_First->SetValue(value, value);
}

void CursorPair::MoveSecond(double value)
{
    m_Second->SetValue(value, value);
}

void CursorPair::Move(double first, double second)
{
    MoveFirst(first);
    MoveSecond(second);
}

void CursorPair::FollowLines()
{
    SpanBand(GetFirst(), GetSecond());
}

void CursorPair::ShowDistance(const wxString& text)
{
    if (!m_Label)
        return;
    m_Label->SetText(text);
    const float larger = float(std::max(GetFirst(), GetSecond()));
    m_Label->Transform().translation =
        m_Axis == kAlongX ? kglTranslation(larger, 0.0f, 0.0f) : kglTranslation(0.0f, larger, 0.0f);
    m_Label->Transform().Update();
}

double CursorPair::GetBandFrom() const
{
    return std::visit([](const auto& band) { return band.from; }, m_Band);
}

double CursorPair::GetBandTo() const
{
    return std::visit([](const auto& band) { return band.to; }, m_Band);
}

// IsShown asks the band alone, so after SetBandShown(false) it answers false although the lines
// stay visible.
void CursorPair::SetShown(bool shown)
{
    m_First->SetVisible(shown);
    m_Second->SetVisible(shown);
    Band().SetVisible(shown);
    if (m_Label)
        m_Label->SetVisible(shown);
}

wxString CursorPair::GetLabelText() const
{
    return m_Label ? m_Label->GetText() : wxString();
}

kglRenderableObject& CursorPair::Band()
{
    return std::visit([](auto& band) -> kglRenderableObject& { return band; }, m_Band);
}

const kglRenderableObject& CursorPair::Band() const
{
    return std::visit([](const auto& band) -> const kglRenderableObject& { return band; }, m_Band);
}

void CursorPair::SpanBand(double from, double to)
{
    std::visit(
        [from, to](auto& band) {
            band.from = from;
            band.to = to;
        },
        m_Band);
}
