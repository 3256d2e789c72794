// Reading a gradient line's points in place, for the surface drawers that walk
// thousands of lines per frame without copying them.
#pragma once

#include "plotting/gl/kglGradientLine.h"

// A line that exists and is visible.
inline bool kglLineShown(const kglGradientLine* line)
{
    return line != nullptr && line->IsVisible();
}

// The line's points in stored order (the store is made contiguous first); a
// count of 0 when it holds none. The caller holds the line's lock.
inline kglLinePoints kglLinearPoints(kglGradientLine& line)
{
    return line.ReadPointsUnlocked();
}
