// For the surface drawers that walk thousands of lines per frame, reading
// their points in place (kglGradientLine::ReadPointsUnlocked).
#pragma once

#include "plotting/gl/kglGradientLine.h"

// A line that exists and is visible.
inline bool kglLineShown(const kglGradientLine* line)
{
    return line != nullptr && line->IsVisible();
}
