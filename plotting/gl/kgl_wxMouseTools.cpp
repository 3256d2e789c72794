/*
 * Implements the pan, zoom, rotation and picking tools of a canvas. The pan and zoom tools turn
 * pointer positions into a new view range, the rotations change the angles of the scene transform,
 * and both then ask for a repaint. The picker finds the object under the pointer and passes events
 * on to that object's own tool. Drag state stays in the tool between events, so a press has to
 * come before the drag or release that relies on it. Without a viewport, events are ignored.
 */
#include "plotting/gl/kgl_wxMouseTools.h"

#include "plotting/gl/kglContext.h"
#include "plotting/gl/kglMouseArithmetic.h"
#include "plotting/gl/kglRenderableGroup.h"

#include <wx/glcanvas.h>

#include <algorithm>

// ---- pan ----

kgl_wxMouseSlideXY::kgl_wxMouseSlideXY() : kgl_wxMouseHandler("kgl_wxMouseSlideXY")
{
    toolCursor = wxCursor(wxCURSOR_HAND);
}

void kgl_wxMouseSlideXY::OnMouse(wxMouseEvent& event)
{
    if (viewport == nullptr)
        return;
    if (event.Dragging() && event.LeftIsDown()) {
        currentX = event.GetX();
        currentY = event.GetY();
        // The offset covers only the way since the last event: 10 pixels at 0.5 units per pixel
        // make a step of 5 units.
        kglMouse::PanOffset(lastX, lastY, currentX, currentY, viewport->unitsPerPixelX,
                            viewport->unitsPerPixelY, &worldDeltaX, &worldDeltaY);
        viewport->Pan(worldDeltaX, worldDeltaY);
        viewport->RefreshCanvas();
        lastX = currentX;
        lastY = currentY;
        return;
    }
    if (event.LeftDown()) {
        // Without this the first drag step would jump from where the previous drag ended. The
        // press is skipped as well, so other handlers still see it.
        lastX = event.GetX();
        lastY = event.GetY();
    }
    event.Skip();
}

// ---- click zooms ----

kgl_wxMouseClickZoom::kgl_wxMouseClickZoom(const char* name, double factor, bool x, bool y)
    : kgl_wxMouseHandler(name),
      halfFactor(factor),
      onX(x),
      onY(y)
{}

void kgl_wxMouseClickZoom::Record(const wxMouseEvent& event)
{
    currentX = event.GetX();
    currentY = event.GetY();
    // Runs for each event, so the zoom is placed at the release point and not at the press. The
    // caller has checked the viewport.
    viewport->ScreenToWorld(currentX, currentY, &worldX, &worldY);
}

void kgl_wxMouseClickZoom::OnMouse(wxMouseEvent& event)
{
    if (viewport == nullptr)
        return;
    Record(event);
    if (event.LeftDown()) {
        pressed = true;
        // Only the two-axis zooms have feedback to show (none is drawn yet).
        if (onX && onY)
            Show();
        return;
    }
    // A release counts only after a press seen by this tool, for instance not when the button went
    // down in another window.
    if (!event.LeftUp() || !pressed) {
        event.Skip();
        return;
    }
    pressed = false;
    const kglBox& box = viewport->viewBox;
    double x0, x1, y0, y1;
    // Both ranges are computed before either is set, because box refers to the viewport's live
    // view box. The extents are taken in double to avoid float rounding in the difference.
    kglMouse::ZoomAbout(worldX, double(box.max.x) - box.min.x, halfFactor, &x0, &x1);
    kglMouse::ZoomAbout(worldY, double(box.max.y) - box.min.y, halfFactor, &y0, &y1);
    if (onX && onY)
        viewport->SetXYRange(x0, x1, y0, y1);
    else if (onX)
        viewport->SetXRange(x0, x1);
    else
        viewport->SetYRange(y0, y1);
    viewport->RefreshCanvas();
    if (onX && onY)
        Hide();
}

// ---- band and box zooms ----

kgl_wxMouseBandZoom::kgl_wxMouseBandZoom(const char* name, bool x, bool y)
    : kgl_wxMouseHandler(name),
      onX(x),
      onY(y)
{
    // Visibility doubles as the mark of a running drag: the press sets it, and the release and
    // CancelDrag test it.
    visible = false;
    SetColor(kglColor(0.0f, 0.0f, 0.0f, 0.5f));
}

kgl_wxMouseXZoomIn::kgl_wxMouseXZoomIn() : kgl_wxMouseBandZoom("kgl_wxMosueXZoomIn", true, false)
{
    toolCursor = wxCursor(wxCURSOR_SIZEWE);
}

kgl_wxMouseYZoomIn::kgl_wxMouseYZoomIn() : kgl_wxMouseBandZoom("kgl_wxMosueYZoomIn", false, true)
{
    toolCursor = wxCursor(wxCURSOR_SIZENS);
}

kgl_wxMouseBoxZoom::kgl_wxMouseBoxZoom() : kgl_wxMouseBandZoom("kgl_wxMouseBoxZoom", true, true)
{
    toolCursor = wxCursor(wxCURSOR_CROSS);
}

void kgl_wxMouseBandZoom::OnMouse(wxMouseEvent& event)
{
    if (viewport == nullptr)
        return;
    currentX = event.GetX();
    currentY = event.GetY();
    // Draw uses this point as the corner opposite the start, so it is updated before the event is
    // sorted out.
    viewport->ScreenToWorld(currentX, currentY, &worldX, &worldY);
    if (event.LeftDown()) {
        startX = worldX;
        startY = worldY;
        Show();
        return;
    }
    if (event.Dragging()) {
        if (event.LeftIsDown())
            viewport->RefreshCanvas();
        return;
    }
    // A release without its press (the drag was cancelled) zooms nothing.
    if (!event.LeftUp() || !visible) {
        event.Skip();
        return;
    }
    const bool inside = viewport->Contains(currentX, currentY);
    // An axis the tool does not zoom counts as passed. For an X band only applyX decides, while a
    // box needs both axes to pass or the view stays unchanged.
    const bool applyX = !onX || kglMouse::BandApplies(startX, worldX, inside);
    const bool applyY = !onY || kglMouse::BandApplies(startY, worldY, inside);
    if (applyX && applyY) {
        if (onX && onY)
            viewport->SetXYRange(startX, worldX, startY, worldY);
        else if (onX)
            viewport->SetXRange(startX, worldX);
        else
            viewport->SetYRange(startY, worldY);
    }
    // The band goes away even when the zoom was refused, which also ends the drag.
    Hide();
    viewport->RefreshCanvas();
}

void kgl_wxMouseBandZoom::CancelDrag()
{
    if (!visible)
        return;
    // Left visible, the band would stay in the scene and a later release would still zoom.
    Hide();
    if (viewport != nullptr)
        viewport->RefreshCanvas();
}

void kgl_wxMouseBandZoom::Draw(const kglBox& view, int mode)
{
    // Modes with the lowest bit set draw nothing: 1 and 3 return here, 0 and 2 go on.
    if ((mode & 1) != 0)
        return;
    float corners[4][2];
    const float sx = float(startX), sy = float(startY);
    const float cx = float(worldX), cy = float(worldY);
    bool stippled = true;
    if (onX && onY) {
        // The corners run around the edge, as both the quad and the line loop need; in crossed
        // order the shape would fold over itself.
        const float box[4][2] = {{sx, sy}, {sx, cy}, {cx, cy}, {cx, sy}};
        std::copy(&box[0][0], &box[0][0] + 8, &corners[0][0]);
    } else if (onX) {
        // An X band takes its height from the view, so it reaches from bottom to top wherever the
        // pointer is.
        const float band[4][2] = {
            {sx, view.min.y}, {sx, view.max.y}, {cx, view.max.y}, {cx, view.min.y}};
        std::copy(&band[0][0], &band[0][0] + 8, &corners[0][0]);
    } else {
        const float band[4][2] = {
            {view.min.x, sy}, {view.min.x, cy}, {view.max.x, cy}, {view.max.x, sy}};
        std::copy(&band[0][0], &band[0][0] + 8, &corners[0][0]);
        stippled = false;
    }
    glMatrixMode(GL_PROJECTION);
    // The projection is replaced for this drawing only and restored at the end; the modelview
    // matrix is used as it was set by the caller.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLineWidth(1.0f);
    color.Apply();
    // The half-transparent fill comes first so that the outline lies on top of it.
    glBegin(GL_QUADS);
    for (const auto& corner : corners)
        glVertex2f(corner[0], corner[1]);
    glEnd();
    // The outline's stipple stays within this object.
    glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT);
    if (stippled) {
        glEnable(GL_LINE_STIPPLE);
        // The pattern gives four pixels on and four off, at a repeat factor of 1.
        glLineStipple(1, 0x0F0F);
    }
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_LINE_LOOP);
    for (const auto& corner : corners)
        glVertex2f(corner[0], corner[1]);
    glEnd();
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Leaves the modelview matrix selected, so matrix calls made after this do not change the
    // projection.
    glMatrixMode(GL_MODELVIEW);
}

// ---- rotations ----

kgl_wxMouseRotate::kgl_wxMouseRotate(const char* name, int rotationAxis)
    : kgl_wxMouseHandler(name),
      axis(rotationAxis)
{}

void kgl_wxMouseRotate::OnMouse(wxMouseEvent& event)
{
    if (viewport == nullptr)
        return;
    // X and Z follow vertical drags, Y horizontal ones.
    const bool horizontal = axis == 1;
    const int position = horizontal ? event.GetX() : event.GetY();
    // A reference, so the assignments below store into lastX or lastY, whichever belongs to this
    // axis.
    int& last = horizontal ? lastX : lastY;
    if (event.LeftDown()) {
        last = position;
        return;
    }
    if (event.Dragging()) {
        if (!event.LeftIsDown())
            return;
        kglTransform& scene = viewport->sceneTransform;
        kglRotation& rotation = axis == 0 ? scene.firstRotation
                              : axis == 1 ? scene.secondRotation
                                          : scene.thirdRotation;
        // Angles add up over drags. The matrix takes in the new angle only through Update, so that
        // call has to come before the repaint.
        rotation.angle = float(rotation.angle + kglMouse::RotationStep(last, position));
        scene.Update();
        viewport->RefreshCanvas();
        last = position;
        return;
    }
    event.Skip();
}

// ---- picker ----

namespace {

// Compares addresses and never reads through object, so it can be asked about an object that has
// already been deleted. The depth limit ends the search if groups contain each other in a circle;
// anything nested deeper counts as absent.
bool InScene(const kglRenderableGroup& group, const kglRenderableObject* object, int depth = 0)
{
    if (depth > 64)
        return false;
    for (uint32_t i = 0; i < group.GetChildCount(); ++i) {
        const kglRenderableObject* child = group.GetChild(i);
        if (child == object)
            return true;
        if (const auto* inner = dynamic_cast<const kglRenderableGroup*>(child))
            if (InScene(*inner, object, depth + 1))
                return true;
    }
    return false;
}

} // namespace

kgl_wxMousePicker::kgl_wxMousePicker() : kgl_wxMouseHandler("kgl_MousePicker") {}

void kgl_wxMousePicker::SetViewport(kglViewport* vp)
{
    // Objects of another scene are not ours to drive.
    if (vp != viewport) {
        pickedObject = nullptr;
        objectTool = nullptr;
    }
    kgl_wxMouseHandler::SetViewport(vp);
}

kglRenderableObject* kgl_wxMousePicker::PickAt(int x, int y)
{
    lastHits = 0;
    // The pick must run in the canvas's own drawable, whatever canvas drew last.
    auto* canvas = dynamic_cast<wxGLCanvas*>(viewport->canvas);
    if (canvas == nullptr || !kglContext::MakeCurrent(canvas))
        return nullptr;
    viewport->Pick(x, y, selectBuffer);
    glFlush();
    // Leaving selection mode is what returns the hit count, and it also switches GL back to normal
    // drawing. A negative count means the buffer overflowed; it is not zero, so it goes on to
    // ResolveHits together with the buffer size.
    lastHits = glRenderMode(GL_RENDER);
    if (lastHits == 0)
        return nullptr;
    return viewport->ResolveHits(selectBuffer, lastHits, kglViewport::kSelectBufferSize);
}

void kgl_wxMousePicker::ForgetVanishedObject()
{
    if (pickedObject != nullptr
        && (viewport == nullptr || !InScene(viewport->root, pickedObject))) {
        // The tool was taken from the object, so both are dropped together and no events go to a
        // tool whose object has left the scene.
        pickedObject = nullptr;
        objectTool = nullptr;
    }
    if (pickedObject == nullptr)
        objectTool = nullptr;
}

void kgl_wxMousePicker::SetCanvasCursor(const wxCursor& cursor)
{
    if (viewport->canvas != nullptr)
        viewport->canvas->SetCursor(cursor);
}

void kgl_wxMousePicker::OnMouse(wxMouseEvent& event)
{
    if (viewport == nullptr)
        return;
    if (event.Moving()) {
        kglRenderableObject* hit = PickAt(event.GetX(), event.GetY());
        if (hit == nullptr) {
            pickedObject = nullptr;
            objectTool = nullptr;
            // The null cursor brings back the window's default cursor over empty space.
            SetCanvasCursor(wxNullCursor);
            return;
        }
        pickedObject = hit;
        objectTool = hit->mouseTool;
        // The object's tool is not the canvas's current tool, so the picker has to give it the
        // viewport before feeding it.
        if (objectTool != nullptr)
            objectTool->SetViewport(viewport);
        if (hit->customCursor)
            SetCanvasCursor(hit->cursor);
        return;
    }
    if (event.RightDown() || event.RightUp()) {
        // Right clicks are passed on and never reach the object's tool.
        event.Skip();
        return;
    }
    if (event.LeftDown()) {
        // Picks afresh, since the scene may have changed since the last move.
        kglRenderableObject* hit = PickAt(event.GetX(), event.GetY());
        if (hit == nullptr)
            return;
        pickedObject = hit;
        objectTool = hit->mouseTool;
        if (objectTool != nullptr) {
            objectTool->SetViewport(viewport);
            // The tool sees the press itself and can start its drag from it, as the constant
            // line's tool does.
            objectTool->OnMouse(event);
        }
        return;
    }
    // Drags and releases go to the tool already chosen, without a new pick, so the pointer may
    // leave the object during a drag. The object may have been removed meanwhile, hence the check
    // first.
    ForgetVanishedObject();
    if (objectTool == nullptr) {
        event.Skip();
        return;
    }
    objectTool->OnMouse(event);
}

void kgl_wxMousePicker::CancelDrag()
{
    // The check comes first so that the cancel does not reach the tool of a removed object.
    ForgetVanishedObject();
    if (objectTool != nullptr)
        objectTool->CancelDrag();
}

void kgl_wxMousePicker::Draw(const kglBox& view, int mode)
{
    ForgetVanishedObject();
    // Only the canvas's current tool joins the scene, so the feedback of an object's tool gets
    // drawn through the picker.
    if (viewport != nullptr && objectTool != nullptr)
        objectTool->Draw(view, mode);
}
