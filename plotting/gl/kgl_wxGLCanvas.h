#pragma once
// kgl_wxGLCanvas: the window in which one scene is drawn. It embeds one viewport
// whose root group holds the scene, sets the GL state once, paints the scene,
// keeps the viewport's pixel rectangle and aspect in step with the window size,
// feeds mouse events to the current mouse tool, shows the world coordinates
// under the pointer as a tooltip, announces every change to its parent (a queued
// wxEVT_COMMAND_VALUE_UPDATED with the window id) and takes screenshots.
//
// The canvas never deletes renderables, tools or its context menu. All canvases
// draw with the one shared context of kglContext. GUI thread only.

#include "plotting/gl/kglType.h"
#include "plotting/gl/kglViewport.h"

#include <wx/event.h>
#include <wx/glcanvas.h>
#include <wx/image.h>

class kgl_wxMouseHandler;
class kglRenderableObject;
class wxMenu;

class kgl_wxGLCanvas : public wxGLCanvas
{
public:
    // The window id by which the plots recognise their canvas's change event.
    static constexpr wxWindowID kPlotCanvasId = 25;

    // Any id, default position, the given size, sunken border.
    kgl_wxGLCanvas(wxWindow* parent, const wxSize& size, const wxString& name);
    // Id 25, default position and size, sunken border.
    kgl_wxGLCanvas(wxWindow* parent, const wxString& name);
    ~kgl_wxGLCanvas() override;

    // Queues a copy of the change event (id = window id) on the canvas's own
    // handler; from there it climbs to the parent window.
    void PostChanged();
    // Makes the context current and sets the fixed GL state; false when the
    // canvas is not on screen yet.
    bool InitGL();
    // Redraws at once outside a paint event; nothing when not shown on screen.
    void Render();
    void ApplyAspectRatio();
    // Detaches the current tool (its feedback leaves the scene), then attaches
    // the new one (null allowed): it gets the viewport, its renderable part joins
    // the scene and its cursor becomes the window's cursor.
    void SetMouseHandler(kgl_wxMouseHandler* tool);
    kgl_wxMouseHandler* GetMouseHandler() const { return mouseTool; }
    // Appends to the root group (an autoscalable object widens the root's bounds,
    // a pickable one makes the root pickable), then posts the change event.
    void AddRenderable(kglRenderableObject* object);
    // Removes an object from the root group and updates the root's bounds; the
    // object is not deleted. False when it is not in the scene.
    bool RemoveRenderable(kglRenderableObject* object);
    // Copies both corners (no normalising), updates the scale and posts the
    // change event; a box with no finite extent on x or y is refused.
    void SetViewBox(const kglBox& box);
    void AutoScale();
    void AutoScaleX();
    void AutoScaleY();
    // The scene as an image of the viewport's size, top row first; an invalid
    // image when the canvas has no pixels or is not on screen.
    wxImage GetScreenshot();
    // The GL clear colour, applied at once when the canvas is initialised.
    void SetClearColor(const kglColor& color);

    void SetContextMenu(wxMenu* menu) { contextMenu = menu; }
    void SetReadouts(bool showX, bool showY)
    {
        showXReadout = showX;
        showYReadout = showY;
    }
    void SetAspectRatio(double x, double y)
    {
        aspectX = x;
        aspectY = y;
    }
    kglViewport& GetViewport() { return viewport; }

    bool glInitPending = true;
    kgl_wxMouseHandler* mouseTool = nullptr; // not owned
    wxMenu* contextMenu = nullptr;           // not owned
    int contextMenuX = 0, contextMenuY = 0;
    kglColor background;               // white
    int sizeWidth = 0, sizeHeight = 0; // drawable size of the last resize
    int borderWidth = 0, borderHeight = 0;
    kglViewport viewport;
    wxCommandEvent changeEvent;
    bool showXReadout = false, showYReadout = false;
    bool redrawOnIdle = false;
    double aspectX = 0.0, aspectY = 0.0; // 0 = free aspect

protected:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnEraseBackground(wxEraseEvent& event) {}
    // Another window took the mouse mid-drag: the tool's release will never
    // arrive, so its drag ends here.
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

private:
    void Init();
    // Clears and draws the scene into the back buffer of the current context.
    void DrawScene();
    void UpdateReadout(const wxMouseEvent& event);
    void DetachTool();

    wxDECLARE_EVENT_TABLE();
};
