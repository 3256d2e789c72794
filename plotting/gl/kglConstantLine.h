#pragma once
// kglConstantLine: a line marking one value (a time cursor, a chosen sweep, an
// annotation boundary) that spans the whole view box on another axis, so it
// stays full-length under any zoom or pan. Its label sits at the line's start.
//
// GUI thread only (SetValue's change event is queued and may be sent from any
// thread that owns the line).

#include "plotting/gl/kglRenderableObject.h"
#include "plotting/gl/kglScreenString.h"

#include <cstdint>

class kglConstantLine : public kglRenderableObject
{
public:
    enum Orientation : uint8_t
    {
        kHorizontal = 0,
        kVertical = 1,
        kAlongZ = 2
    };

    explicit kglConstantLine(const kglPoint& linePosition);

    // The line across the view box through the position, then the label at the
    // line's start (view min on the spanned axis). Also in selection passes.
    void Draw(const kglBox& view, int mode) override;
    // y of a horizontal line, x of a vertical one, 0 otherwise.
    double GetValue() const;
    // Stores y (horizontal) or x (vertical), nothing along z; then posts the
    // change event. No repaint.
    void SetValue(double x, double y);

    // The two ends of the line in the view, as Draw emits them.
    void GetEnds(const kglBox& view, double from[3], double to[3]) const;

    uint8_t orientation = kVertical;
    kglPoint position;
    kglScreenString label;
    double lineWidth = 1.0;
};
