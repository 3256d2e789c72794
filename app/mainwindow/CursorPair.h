#pragma once
// CursorPair: two lines marking an interval on one axis of a plot (a pair of
// cursors, or the start and end of a selection), the band shaded between them
// and, for a pair of cursors, the label beside the larger line that shows their
// distance. The user drags the lines unless they are fixed: a drag moves the
// line and posts its change event, and the handler makes the band and the label
// follow (FollowLines, ShowDistance).
//
// The plot draws the parts (First, Second, Band, Label) in the order its owner
// adds them. GUI thread only.

#include "plotting/gl/kglHorizontalBand.h"
#include "plotting/gl/kglMovableConstantLine.h"
#include "plotting/gl/kglScreenString.h"
#include "plotting/gl/kglVerticalBand.h"

#include <wx/string.h>

#include <memory>
#include <variant>

class CursorPair
{
public:
    // kAlongX: vertical lines at x values over a vertical band; kAlongY:
    // horizontal lines at y values over a horizontal band.
    enum Axis
    {
        kAlongX,
        kAlongY
    };
    enum class Lines
    {
        kMovable,
        kFixed
    };

    // The lines stand at the two values on the axis, with the other coordinates of
    // `at`; the band spans the values at bandDepth.
    CursorPair(Axis axis, double first, double second, const kglPoint& at, double bandDepth,
               Lines lines = Lines::kMovable);
    CursorPair(const CursorPair&) = delete;
    CursorPair& operator=(const CursorPair&) = delete;

    // A distance label with this first text, kept at that edge of the view
    // (kglScreenString::Anchor); it draws once given the plot's viewport.
    void AddDistanceLabel(const wxString& text, int anchor);

    // --- Placed by the program (no change events) --------------------------------------
    // Both lines and the band.
    void Place(double first, double second);
    // One line and its end of the band.
    void PlaceFirst(double value);
    void PlaceSecond(double value);
    // The lines alone; the band stays where it was.
    void PlaceLines(double first, double second);

    // --- Moved as the user drags (the change events are posted) ------------------------
    void MoveFirst(double value);
    void MoveSecond(double value);
    void Move(double first, double second);

    // --- After a line moved --------------------------------------------------------------
    // The band spans the lines.
    void FollowLines();
    // The label shows the text, at the larger line's value on the axis (0 on the other).
    void ShowDistance(const wxString& text);

    double GetFirst() const { return m_First->GetValue(); }
    double GetSecond() const { return m_Second->GetValue(); }
    double GetBandFrom() const;
    double GetBandTo() const;
    bool IsShown() const { return Band().IsVisible(); }
    // Lines, band and label.
    void SetShown(bool shown);
    void SetBandShown(bool shown) { Band().SetVisible(shown); }
    wxString GetLabelText() const;

    // The parts, for the plot that draws them.
    kglConstantLine& First() { return *m_First; }
    kglConstantLine& Second() { return *m_Second; }
    kglRenderableObject& Band();
    const kglRenderableObject& Band() const;
    // Null without a distance label.
    kglScreenString* Label() { return m_Label.get(); }

private:
    static std::unique_ptr<kglConstantLine> MakeLine(Axis axis, double value, kglPoint at,
                                                     Lines lines);
    void SpanBand(double from, double to);

    const Axis m_Axis;
    std::unique_ptr<kglConstantLine> m_First;
    std::unique_ptr<kglConstantLine> m_Second;
    std::variant<kglVerticalBand, kglHorizontalBand> m_Band;
    std::unique_ptr<kglScreenString> m_Label;
};
