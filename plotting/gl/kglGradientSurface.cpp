/*
 * Builds a colour surface from successive lines, owning one strip between each neighbouring pair.
 * Draw chooses among three paths: a texture for flat views of quads, vertex arrays for other views
 * whose primitive they handle, and otherwise the strips' own display lists through the group. The
 * strips and lines share one change count with the surface, and the texture and the arrays each
 * remember the count they last caught up with, so switching between views cannot hide a change
 * from either.
 */
#include "plotting/gl/kglGradientSurface.h"

#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglSurfaceArrays.h"
#include "plotting/gl/kglSurfaceTexture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

kglGradientSurface::kglGradientSurface()
    : kglRenderableObject("kglGradientSurface"),
      valueMin(DBL_MAX),
      valueMax(std::numeric_limits<double>::lowest())
{
    useTransform = false;
    autoscale = true;
}

kglGradientSurface::~kglGradientSurface()
{
    // The store holds plain pointers, so the strips have to be deleted here, while the store and
    // the group still exist.
    Clear();
}

void kglGradientSurface::AppendLine(kglGradientLine* line)
{
    // The first line is only remembered, and null breaks the chain: appending A, B, null, C, D
    // makes the strips AB and CD, with nothing between B and C.
    if (lastLine != nullptr && line != nullptr) {
        auto* strip = new kglGradientQuads(lastLine, line);
        strip->SetChangeCount(changes);
        lastLine->AddChangeCount(changes);
        line->AddChangeCount(changes);
        strip->SetPrimitive(GLenum(stripPrimitive));
        strip->SetLineWidth(stripLineWidth);
        strip->SetPointSize(stripPointSize);
        // Has to be read before the append below, after which the count is at least 1.
        const bool firstStrip = strips.GetCount() == 0;
        strips.Append(strip);
        group.AddChild(strip);
        // The first strip's extent replaces the zero box, which would otherwise
        // pull every autoscale towards the origin.
        const kglBox lineBounds = line->GetBoundsLocked();
        if (firstStrip)
            bounds = lineBounds;
        else
            bounds.Include(lineBounds);
        double lineMin = 0.0, lineMax = 0.0;
        line->GetValueRange(&lineMin, &lineMax);
        // A line with no points reports (DBL_MAX, lowest double), which leaves both ends as they
        // are.
        valueMin = std::min(valueMin, lineMin);
        valueMax = std::max(valueMax, lineMax);
        CountChange();
    }
    lastLine = line;
}

bool kglGradientSurface::ChangedSince(uint64_t* seen)
{
    // Taken before the strips are read: a change during the read shows on
    // the next frame.
    const uint64_t now = changes->load(std::memory_order_acquire);
    // Only equality matters, not how far the count moved. It starts at 1 and the seen values at 0,
    // so the first call reports a change even for an untouched surface.
    if (now == *seen)
        return false;
    *seen = now;
    ++stripWalks;
    return true;
}

bool kglGradientSurface::DrawTextured(int mode) const
{
    if (drawStripGeometry || (mode & 1) != 0 || stripPrimitive != GL_QUADS)
        return false;
    // Textures lie in a plane: only a view where depth does not move a point
    // across the screen shows them as the quads would look.
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // The matrix is stored by columns: m[8] and m[9] are what depth adds to the eye's x and y, and
    // m[3], m[7] and m[11] would bring in perspective. The tolerance follows the scale, so
    // rounding left by a rotation passes at any zoom. A tilt of one degree about x gives m[9] of
    // about -0.017 against a limit near 2e-9 and is refused.
    const double scale = std::fabs(m[0]) + std::fabs(m[1]) + std::fabs(m[4]) + std::fabs(m[5]);
    return m[3] == 0.0 && m[7] == 0.0 && m[11] == 0.0 && m[15] != 0.0
        && std::fabs(m[8]) <= 1e-9 * scale && std::fabs(m[9]) <= 1e-9 * scale;
}

bool kglGradientSurface::DrawArrays(int mode) const
{
    return !drawStripGeometry && (mode & 1) == 0 && kglSurfaceArrays::Handles(stripPrimitive);
}

void kglGradientSurface::Draw(const kglBox& view, int mode)
{
    strips.Linearize();
    const DataStore_base* record = strips.Record();
    const uint32_t count = record != nullptr ? record->count : 0;
    kglGradientQuads* const* stripArray =
        count > 0 ? reinterpret_cast<kglGradientQuads* const*>(record->data) : nullptr;
    if (!DrawTextured(mode)) {
        if (!DrawArrays(mode)) {
            // Needs no change count, since each strip compares its own lines' revisions when
            // drawn.
            group.RenderIn(view, mode);
            return;
        }
        if (!arrays) {
            arrays = std::make_unique<kglSurfaceArrays>();
            // A new object holds no data yet; 0 lies below any value the count takes, so the
            // Update below is sure to run.
            arraysSeen = 0;
        }
        if (ChangedSince(&arraysSeen))
            arrays->Update(stripArray, count);
        arrays->Draw(stripPrimitive, stripLineWidth, stripPointSize, drawFullDetail);
        return;
    }
    if (!texture) {
        texture = std::make_unique<kglSurfaceTexture>();
        textureSeen = 0;
    }
    if (ChangedSince(&textureSeen))
        texture->Update(stripArray, count);
    // The depth half way through the view volume, whatever the transforms.
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // Solves m[10] * z + m[14] = 0, the plane at eye depth 0: m[10] = 2 and m[14] = -6 give z = 3.
    // The test avoids dividing by zero.
    const float z = m[10] != 0.0 ? float(-m[14] / m[10]) : 0.0f;
    texture->Draw(z);
    for (uint32_t index : texture->IrregularStrips())
        if (kglGradientQuads* strip = strips.Get(index))
            strip->RenderIn(view, mode);
}

size_t kglGradientSurface::TextureBytes() const
{
    return texture ? texture->TextureBytes() : 0;
}

int kglGradientSurface::TextureLevels() const
{
    return texture ? texture->ReducedLevels() : 0;
}

int kglGradientSurface::GetRowShift() const
{
    return arrays ? arrays->RowShift() : 0;
}

int kglGradientSurface::GetPointShift() const
{
    return arrays ? arrays->PointShift() : 0;
}

size_t kglGradientSurface::ColourCacheBytes() const
{
    return arrays ? arrays->ColourBytes() : 0;
}

void kglGradientSurface::UpdateBounds()
{
    bool found = false;
    kglBox extent;
    const uint32_t count = strips.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        kglGradientQuads* strip = strips.Get(i);
        if (strip == nullptr || !strip->UpdateBounds())
            continue;
        // Starting from the first box found, not from the zero box, keeps the origin out: x ranges
        // 5..8 and 9..12 give 5..12, not 0..12.
        if (!found) {
            extent = strip->bounds;
            found = true;
        } else {
            extent.Include(strip->bounds);
        }
    }
    bounds = found ? extent : kglBox();
}

void kglGradientSurface::InvalidateStrips()
{
    // Each strip's Invalidate also adds to the shared count, so the texture and the arrays are
    // refreshed at their next draw as well as the display lists.
    const uint32_t count = strips.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        if (kglGradientQuads* strip = strips.Get(i))
            strip->Invalidate();
}

void kglGradientSurface::SetPrimitive(int newPrimitive)
{
    // Kept for strips appended later, and counted here so that the change registers even while
    // there are no strips.
    stripPrimitive = newPrimitive;
    CountChange();
    const uint32_t count = strips.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        if (kglGradientQuads* strip = strips.Get(i))
            strip->SetPrimitive(GLenum(newPrimitive));
}

void kglGradientSurface::Clear()
{
    // The group forgets its children at once: removing them one by one costs
    // a search and a bounds pass per strip.
    group.Clear();
    // Runs after the group is emptied, because the group lists these same strips and would
    // otherwise be left pointing at deleted ones.
    while (strips.GetCount() > 0)
        delete strips.PopBack();
    bounds = kglBox();
    // Without this the next AppendLine would join its line to one the caller may have discarded
    // since.
    lastLine = nullptr;
    // Deleting a strip does not add to the count, so the removal is counted here.
    CountChange();
    if (texture)
        texture->Reset();
    if (arrays)
        arrays->Reset();
}
