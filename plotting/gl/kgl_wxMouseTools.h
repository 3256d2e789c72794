#pragma once
// The mouse tools of the mouse toolbar: pan, click zooms, band and box zooms,
// the three scene rotations and the picker. Each acts on the viewport it was
// given (kgl_wxMouseHandler::SetViewport) and does nothing at all without one.
// Events a tool does not use are skipped, so the toolkit still sees them.
//
// GUI thread only.

#include "plotting/gl/kglViewport.h"
#include "plotting/gl/kgl_wxMouseHandler.h"

// Pan: the content follows the pointer while the left button drags.
class kgl_wxMouseSlideXY : public kgl_wxMouseHandler
{
public:
    kgl_wxMouseSlideXY();
    void OnMouse(wxMouseEvent& event) override;
};

// Shared part of the click zooms: every event records the pointer and the
// world position under it; the release sets the range about it.
class kgl_wxMouseClickZoom : public kgl_wxMouseHandler
{
public:
    // halfFactor: the new half-extent as a share of the view's extent;
    // onX/onY: the axes changed.
    kgl_wxMouseClickZoom(const char* name, double halfFactor, bool onX, bool onY);
    void OnMouse(wxMouseEvent& event) override;
    // Forgets the press: a release that follows zooms nothing.
    void CancelDrag() override
    {
        pressed = false;
        Hide();
    }

protected:
    void Record(const wxMouseEvent& event);
    double halfFactor;
    bool onX, onY;
    bool pressed = false; // a press was seen and its release is due
};

class kgl_wxMouseZoomIn : public kgl_wxMouseClickZoom
{
public:
    kgl_wxMouseZoomIn() : kgl_wxMouseClickZoom("kgl_wxMosueZoomIn", 0.25, true, true) {}
};

class kgl_wxMouseZoomOut : public kgl_wxMouseClickZoom
{
public:
    kgl_wxMouseZoomOut() : kgl_wxMouseClickZoom("kgl_wxMosueZoomOut", 1.0, true, true) {}
};

class kgl_wxMouseXZoomOut : public kgl_wxMouseClickZoom
{
public:
    kgl_wxMouseXZoomOut() : kgl_wxMouseClickZoom("kgl_wxMosueXZoomOut", 1.0, true, false) {}
};

class kgl_wxMouseYZoomOut : public kgl_wxMouseClickZoom
{
public:
    kgl_wxMouseYZoomOut() : kgl_wxMouseClickZoom("kgl_wxMosueYZoomOut", 1.0, false, true) {}
};

// Shared part of the band and box zooms: the press fixes one corner, the drag
// shows the rubber band, the release zooms to it when it moved and ended
// inside the view.
class kgl_wxMouseBandZoom : public kgl_wxMouseHandler
{
public:
    kgl_wxMouseBandZoom(const char* name, bool onX, bool onY);
    void OnMouse(wxMouseEvent& event) override;
    // The band or box in the tool colour with a black outline, in world
    // coordinates under an identity projection; nothing in selection passes.
    void Draw(const kglBox& view, int mode) override;
    // Hides the band; the view stays as it was.
    void CancelDrag() override;

    double startX = 0.0, startY = 0.0; // world position of the press

protected:
    bool onX, onY;
};

class kgl_wxMouseXZoomIn : public kgl_wxMouseBandZoom
{
public:
    kgl_wxMouseXZoomIn();
};

class kgl_wxMouseYZoomIn : public kgl_wxMouseBandZoom
{
public:
    kgl_wxMouseYZoomIn();
};

class kgl_wxMouseBoxZoom : public kgl_wxMouseBandZoom
{
public:
    kgl_wxMouseBoxZoom();
};

// Rotation of the viewport's scene transform by a left-button drag: one degree
// per pixel, about X (vertical drag), Y (horizontal drag) or Z (vertical drag).
class kgl_wxMouseRotate : public kgl_wxMouseHandler
{
public:
    // axis: 0 the first rotation, 1 the second, 2 the third.
    kgl_wxMouseRotate(const char* name, int axis);
    void OnMouse(wxMouseEvent& event) override;

protected:
    int axis;
};

class kgl_wxMouseRotateX : public kgl_wxMouseRotate
{
public:
    kgl_wxMouseRotateX() : kgl_wxMouseRotate("kgl_wxMouseRotateX", 0) {}
};

class kgl_wxMouseRotateY : public kgl_wxMouseRotate
{
public:
    kgl_wxMouseRotateY() : kgl_wxMouseRotate("kgl_wxMouseRotateY", 1) {}
};

class kgl_wxMouseRotateZ : public kgl_wxMouseRotate
{
public:
    kgl_wxMouseRotateZ() : kgl_wxMouseRotate("kgl_wxMouseRotateZ", 2) {}
};

// Picking: hovering finds the object under the pointer (and shows its cursor);
// a press on an object hands the press, and the drag and release after it, to
// the object's own tool (a movable line's sliding tool, for instance).
class kgl_wxMousePicker : public kgl_wxMouseHandler
{
public:
    kgl_wxMousePicker();
    void OnMouse(wxMouseEvent& event) override;
    void SetViewport(kglViewport* vp) override;
    // The object tool's feedback, when there is one.
    void Draw(const kglBox& view, int mode) override;
    // Passed on to the object tool, which holds the drag.
    void CancelDrag() override;

    kglRenderableObject* pickedObject = nullptr; // not owned
    kgl_wxMouseHandler* objectTool = nullptr;    // not owned
    GLuint selectBuffer[kglViewport::kSelectBufferSize] = {};
    int lastHits = 0;

private:
    // Selection pass at the pointer in the canvas's own context; the object of
    // the nearest hit, or null.
    kglRenderableObject* PickAt(int x, int y);
    // Drops a picked object that has left the scene since it was picked.
    void ForgetVanishedObject();
    void SetCanvasCursor(const wxCursor& cursor);
};
