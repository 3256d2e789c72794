// Reading a gradient line's points in place, for the surface drawers that walk
// thousands of lines per frame without copying them.
#pragma once

#include "plotting/gl/kglGradientLine.h"

// A line that exists and is visible.
inline bool kglLineShown(const kglGradientLine* line)
{
    return line != nullptr && line->IsVisible();
}

// The line's points in stored order as one array (the store is made contiguous
// first); null with a count of 0 when it holds none. The caller holds the line's lock.
inline const kgl_gradient_point_t* kglLinearPoints(kglGradientLine& line, uint32_t* count)
{
    line.points.Linearize();
    const DataStore_base* record = line.points.Record();
    *count = record != nullptr ? record->count : 0;
    return record != nullptr ? reinterpret_cast<const kgl_gradient_point_t*>(record->data)
                             : nullptr;
}
