#pragma once
// kgl_wxMouseSlideConstantLine: the tool of a movable constant line. The
// picker hands it the press on the line; the line then follows the pointer
// until the release, but never onto the edge pixels of the view where it
// could not be grabbed again.
//
// GUI thread only.

#include "plotting/gl/kgl_wxMouseHandler.h"

class kglConstantLine;

class kgl_wxMouseSlideConstantLine : public kgl_wxMouseHandler
{
public:
    explicit kgl_wxMouseSlideConstantLine(kglConstantLine* line = nullptr);
    void OnMouse(wxMouseEvent& event) override;
    // The line stays where the last drag step put it.
    void CancelDrag() override { dragging = false; }

    kglConstantLine* line = nullptr; // not owned
    bool dragging = false;
};
