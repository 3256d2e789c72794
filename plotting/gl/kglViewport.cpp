/*
 * Maps a view box in world units onto a pixel rectangle, and draws or picks the root group through
 * it. Apply and Pick share LoadProjection, the scene transform and the root's traversal;
 * PickObject wraps a selection pass and hands its hit records to ResolveHits. The range, pan and
 * autoscale methods edit viewBox and then call UpdateScale, whose units-per-pixel factors
 * ScreenToWorld reads. Code that changes viewBox or the pixel size directly has to call
 * UpdateScale as well.
 */
#include "plotting/gl/kglViewport.h"

#include <GL/glu.h>
#include <wx/window.h>

#include <cmath>

namespace {

bool Finite(float v)
{
    return std::isfinite(v);
}

} // namespace

kglViewport::kglViewport() : kglType("kglViewport"), root("kglRenderableGroup")
{
    SetDefaults();
}

void kglViewport::SetDefaults()
{
    canvas = nullptr;
    sceneTransform.translation = kglTranslation(0.0f, 0.0f, 0.0f);
    sceneTransform.Update();
    viewBox = kglBox(-1.0f, -1.0f, -50000.0f, 1.0f, 1.0f, 50000.0f);
    viewBox.Normalize();
    pixelWidth = 1;
    pixelHeight = 1;
    pixelX = 0;
    pixelY = 0;
    perspective = false;
    margins = kglPoint(1.0f, 1.2f, 1.0f, 1.0f);
    // The values UpdateScale would compute for this box and one pixel: (1 - -1) / 1 = 2 and 100000
    // / 1.
    unitsPerPixelX = 2.0;
    unitsPerPixelY = 2.0;
    unitsPerPixelZ = 100000.0;
}

bool kglViewport::HasProjectableBox() const
{
    // Depth is left out because LoadProjection copes with a zero z extent itself.
    for (int axis = 0; axis < 2; ++axis)
        if (!Finite(viewBox.min[axis]) || !Finite(viewBox.max[axis])
            || viewBox.min[axis] == viewBox.max[axis])
            return false;
    return true;
}

// Multiplies the view volume onto the current matrix, so the caller selects and resets that matrix
// first. A flat box (min.z == max.z) gets the depth range -1..1, as glOrtho rejects equal planes.
void kglViewport::LoadProjection(bool allowPerspective)
{
    const kglBox& b = viewBox;
    // A frustum needs 0 < near < far; the default depth range (-50000..50000)
    // is not one, so such a box keeps the orthographic volume.
    if (allowPerspective && perspective && b.min.z > 0.0f && b.max.z > b.min.z)
        glFrustum(b.min.x, b.max.x, b.min.y, b.max.y, b.min.z, b.max.z);
    else if (b.min.z != b.max.z)
        glOrtho(b.min.x, b.max.x, b.min.y, b.max.y, b.min.z, b.max.z);
    else
        glOrtho(b.min.x, b.max.x, b.min.y, b.max.y, -1.0, 1.0);
}

void kglViewport::Apply()
{
    glViewport(pixelX, pixelY, pixelWidth, pixelHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glLoadIdentity();
    if (!HasProjectableBox())
        return;
    // The projection goes onto the model-view matrix; the projection matrix
    // stays identity.
    LoadProjection(true);
    sceneTransform.Apply();
    glInitNames();
    root.RenderIn(viewBox, 0);
}

void kglViewport::Pick(int px, int py, GLuint* buffer)
{
    if (buffer == nullptr)
        return;
    glSelectBuffer(kSelectBufferSize, buffer);
    glViewport(pixelX, pixelY, pixelWidth, pixelHeight);
    // GL needs the selection buffer set before it enters this mode.
    glRenderMode(GL_SELECT);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    // The pick matrix has to act after the view projection. It sits alone in the projection matrix
    // while the view volume goes onto the model-view matrix, which is applied to vertices first.
    glLoadIdentity();
    // GL window y runs upwards.
    gluPickMatrix(px, pixelHeight - py, kPickRegion, kPickRegion, viewport);
    glMatrixMode(GL_MODELVIEW);
    glInitNames();
    glLoadIdentity();
    // This leaves GL in selection mode with no hits recorded; the caller's switch back to
    // GL_RENDER still ends the pass.
    if (!HasProjectableBox())
        return;
    LoadProjection(false);
    sceneTransform.Apply();
    root.RenderIn(viewBox, 1);
}

kglRenderableObject* kglViewport::PickObject(int px, int py)
{
    // Zeroed so that, after an overflow, any unwritten tail reads as records without names, which
    // ResolveHits skips.
    GLuint buffer[kSelectBufferSize] = {};
    Pick(px, py, buffer);
    glFlush();
    const GLint hits = glRenderMode(GL_RENDER);
    // The selection pass changed the projection: restore the normal one.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    return ResolveHits(buffer, hits, kSelectBufferSize);
}

// Walks variable-length records. For example {2, 100, 200, 3, 0} has two names and minimum depth
// 100: it means child 0 of the group that is the root's child 3, and the next record starts at
// position 5.
kglRenderableObject* kglViewport::ResolveHits(const GLuint* buffer, int hits, int bufferSize)
{
    if (buffer == nullptr || hits == 0 || bufferSize <= 0)
        return nullptr;
    // A negative count does not tell how many records were written, so the buffer bounds end the
    // loop; position grows by at least 3 each time.
    const bool overflowed = hits < 0;
    kglRenderableObject* best = nullptr;
    GLuint bestDepth = 0;
    int position = 0;
    for (int record = 0; overflowed || record < hits; ++record) {
        // Header: name count, minimum depth, maximum depth.
        if (position + 3 > bufferSize)
            break;
        const GLuint names = buffer[position];
        const GLuint minDepth = buffer[position + 1];
        const int first = position + 3;
        // Compared unsigned, before the cast to int, so a huge name count cannot turn negative and
        // move position backwards.
        if (names > GLuint(bufferSize - first))
            break;
        position = first + int(names);
        if (names == 0 || (best != nullptr && minDepth >= bestDepth))
            continue;
        kglRenderableObject* object = nullptr;
        kglRenderableGroup* group = &root;
        for (GLuint n = 0; n < names; ++n) {
            // Names remain but the last object found is not a group, so the path leads nowhere. A
            // plain object as the final name is fine.
            if (group == nullptr) {
                object = nullptr;
                break;
            }
            object = group->GetChild(buffer[first + int(n)]);
            if (object == nullptr)
                break;
            group = dynamic_cast<kglRenderableGroup*>(object);
        }
        if (object != nullptr) {
            // Recorded only once the names resolve, so a nearer record that leads to nothing
            // cannot hide a valid one behind it.
            best = object;
            bestDepth = minDepth;
        }
    }
    return best;
}

void kglViewport::UpdateScale()
{
    // A collapsed window reports no pixels: count it as one so the scale stays finite.
    const double width = pixelWidth > 0 ? pixelWidth : 1;
    const double height = pixelHeight > 0 ? pixelHeight : 1;
    unitsPerPixelX = (double(viewBox.max.x) - viewBox.min.x) / width;
    unitsPerPixelY = (double(viewBox.max.y) - viewBox.min.y) / height;
    unitsPerPixelZ = (double(viewBox.max.z) - viewBox.min.z) / height;
}

void kglViewport::Pan(double dx, double dy)
{
    viewBox.min.x = float(viewBox.min.x + dx);
    viewBox.max.x = float(viewBox.max.x + dx);
    viewBox.min.y = float(viewBox.min.y + dy);
    viewBox.max.y = float(viewBox.max.y + dy);
    UpdateScale();
}

bool kglViewport::SetRange(int axis, double a, double b)
{
    // Checked after narrowing to float, since distinct doubles can meet there: 16777216 and
    // 16777217 both become 16777216.
    const float lo = float(a), hi = float(b);
    if (!Finite(lo) || !Finite(hi) || lo == hi)
        return false;
    viewBox.min[axis] = lo;
    viewBox.max[axis] = hi;
    return true;
}

void kglViewport::SetXRange(double a, double b)
{
    SetRange(0, a, b);
    // SetRange stores a reversed pair as given; this puts it in order.
    viewBox.Normalize();
    UpdateScale();
}

void kglViewport::SetYRange(double a, double b)
{
    SetRange(1, a, b);
    viewBox.Normalize();
    UpdateScale();
}

void kglViewport::SetXYRange(double x0, double x1, double y0, double y1)
{
    // The axes are independent: a rejected y pair does not stop the x range from being applied.
    SetRange(0, x0, x1);
    SetRange(1, y0, y1);
    viewBox.Normalize();
    UpdateScale();
}

void kglViewport::ResetDepthRange()
{
    viewBox.min.z = -10.0f;
    viewBox.max.z = 10.0f;
    viewBox.Normalize();
    UpdateScale();
}

void kglViewport::ScreenToWorld(int px, int py, double* x, double* y) const
{
    // Either output may be null. With pixelHeight 100 and y from 0 to 50 (0.5 units per pixel), py
    // = 0 gives 50 and py = 100 gives 0.
    if (x != nullptr)
        *x = px * unitsPerPixelX + viewBox.min.x;
    if (y != nullptr)
        *y = (pixelHeight - py) * unitsPerPixelY + viewBox.min.y;
}

bool kglViewport::Contains(int px, int py) const
{
    return px >= 0 && px <= pixelWidth && py >= 0 && py <= pixelHeight;
}

void kglViewport::AutoScaleAxis(int axis)
{
    if (root.autoscale) {
        root.UpdateBounds();
        const double lo = root.bounds.min[axis];
        const double hi = root.bounds.max[axis];
        const double extent = hi - lo;
        if (extent != 0.0 && std::isfinite(extent)) {
            // A margin is the fitted size relative to the bounds: 1.2 on bounds 0..10 pads each
            // end by about 1, giving -1..11, and 1.0 adds nothing.
            const double pad = (margins[axis] * extent - extent) * 0.5;
            viewBox.min[axis] = float(lo - pad);
            viewBox.max[axis] = float(hi + pad);
        }
    }
    UpdateScale();
    RefreshCanvas();
}

void kglViewport::AutoScale()
{
    if (root.autoscale) {
        root.UpdateBounds();
        const kglBox& b = root.bounds;
        const double ex = double(b.max.x) - b.min.x;
        const double ey = double(b.max.y) - b.min.y;
        // Both extents must be usable: one flat or non-finite axis leaves the whole view box
        // unchanged.
        if (ex == 0.0 || ey == 0.0 || !std::isfinite(ex) || !std::isfinite(ey))
            return;
        const double padX = (margins.x * ex - ex) * 0.5;
        const double padY = (margins.y * ey - ey) * 0.5;
        viewBox.min.x = float(b.min.x - padX);
        viewBox.max.x = float(b.max.x + padX);
        viewBox.min.y = float(b.min.y - padY);
        viewBox.max.y = float(b.max.y + padY);
        viewBox.min.z = -10000.0f;
        viewBox.max.z = 10000.0f;
    }
    UpdateScale();
    RefreshCanvas();
}

void kglViewport::RefreshCanvas()
{
    if (canvas != nullptr)
        canvas->Refresh(true);
}
