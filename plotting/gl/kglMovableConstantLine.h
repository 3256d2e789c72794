#pragma once
// kglMovableConstantLine: a constant line the user can drag. It is pickable and
// carries its own slide tool, so the picker shows a hand over it and hands a
// press on it to that tool, which then moves the line with the pointer.
//
// GUI thread only.

#include "plotting/gl/kglConstantLine.h"
#include "plotting/gl/kgl_wxMouseSlideConstantLine.h"

class kglMovableConstantLine : public kglConstantLine
{
public:
    explicit kglMovableConstantLine(const kglPoint& linePosition);
    // The tool (a member) goes before the line it points at.
    ~kglMovableConstantLine() override = default;

    kgl_wxMouseSlideConstantLine slideTool;
};
