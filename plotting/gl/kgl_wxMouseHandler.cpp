#include "plotting/gl/kgl_wxMouseHandler.h"

#include "plotting/gl/kgl_wxGLCanvas.h"
#include "plotting/gl/kglViewport.h"

wxBEGIN_EVENT_TABLE(kgl_wxMouseHandler, wxEvtHandler)
    EVT_MOUSE_EVENTS(kgl_wxMouseHandler::OnMouseEvent)
wxEND_EVENT_TABLE()

kgl_wxMouseHandler::kgl_wxMouseHandler(const char* name) : kglRenderableObject(name)
{
    drawLayer = kMarkerLayer;
}

kgl_wxMouseHandler::~kgl_wxMouseHandler()
{
    // A tool that goes before its canvas takes itself off it, so the canvas
    // never feeds or draws a dead tool.
    auto* canvas = dynamic_cast<kgl_wxGLCanvas*>(viewportCanvas.get());
    if (canvas != nullptr && canvas->GetMouseHandler() == this)
        canvas->SetMouseHandler(nullptr);
}

void kgl_wxMouseHandler::SetViewport(kglViewport* vp)
{
    viewport = vp;
    viewportCanvas = vp != nullptr ? vp->canvas : nullptr;
}
