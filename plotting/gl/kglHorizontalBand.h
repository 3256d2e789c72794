#pragma once
// kglHorizontalBand: a shaded y interval (from <= y <= to) spanning the view box
// horizontally at z = depth, without outline. Never drawn in selection passes.
//
// GUI thread only.

#include "plotting/gl/kglRenderableObject.h"

class kglHorizontalBand : public kglRenderableObject
{
public:
    kglHorizontalBand(double bandFrom = 0.0, double bandTo = 1.0, double bandDepth = 0.0);

    void Draw(const kglBox& view, int mode) override;

    double from;
    double to;
    double depth;
};
