#pragma once
// kglVerticalBand: a shaded x interval (from <= x <= to) spanning the view box
// vertically at z = depth, with a dotted black outline; annotations use it.
// Never drawn in selection passes, so it cannot be picked.
//
// GUI thread only.

#include "plotting/gl/kglRenderableObject.h"

class kglVerticalBand : public kglRenderableObject
{
public:
    kglVerticalBand(double bandFrom = 0.0, double bandTo = 1.0, double bandDepth = 0.0);

    void Draw(const kglBox& view, int mode) override;

    double from;
    double to;
    double depth;
};
