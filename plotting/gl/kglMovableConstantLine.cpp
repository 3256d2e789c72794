/*
 * Sets up the base flags and pointers that make a constant line respond to dragging.
 */
#include "plotting/gl/kglMovableConstantLine.h"

kglMovableConstantLine::kglMovableConstantLine(const kglPoint& linePosition)
    : kglConstantLine(linePosition),
      slideTool(this)
{
    mouseTool = &slideTool;
    cursor = wxCursor(wxCURSOR_HAND);
    customCursor = true;
    pickable = true;
}
