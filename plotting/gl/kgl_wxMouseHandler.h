#pragma once
// kgl_wxMouseHandler: the base of the mouse tools. A tool is an event handler
// that its canvas feeds with mouse events and, at the same time, a renderable
// that can draw feedback (a rubber band) in the scene. kglRenderableObject has
// no toolkit base, so a tool holds exactly one wxObject (its event handler).
//
// GUI thread only.

#include "plotting/gl/kglRenderableObject.h"

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

class kglViewport;

class kgl_wxMouseHandler : public wxEvtHandler, public kglRenderableObject
{
public:
    explicit kgl_wxMouseHandler(const char* name);
    ~kgl_wxMouseHandler() override;

    virtual void SetViewport(kglViewport* vp);
    // Every mouse event the canvas passes on arrives here.
    virtual void OnMouse(wxMouseEvent& event) = 0;
    // Ends a drag without applying it: the canvas lost the mouse capture, so
    // the release will never come. Tools that keep drag state override it.
    virtual void CancelDrag() {}
    // No feedback unless a tool draws some.
    void Draw(const kglBox& view, int mode) override {}

    // The cursor the canvas shows while this tool is active.
    const wxCursor& GetToolCursor() const { return toolCursor; }

    kglViewport* viewport = nullptr; // not owned
    // Scratch values shared by the tools.
    int lastX = 0, lastY = 0;
    int currentX = 0, currentY = 0;
    double worldX = 0.0, worldY = 0.0;
    double pixelDeltaX = 0.0, pixelDeltaY = 0.0;
    double worldDeltaX = 0.0, worldDeltaY = 0.0;
    wxCursor toolCursor;

private:
    // The canvas of the viewport, tracked so that a tool destroyed before its
    // canvas can take itself off it, and one destroyed after it does not touch it.
    wxWeakRef<wxWindow> viewportCanvas;

    void OnMouseEvent(wxMouseEvent& event) { OnMouse(event); }

    wxDECLARE_EVENT_TABLE();
};
