/*
 * Joins two lines into one strip of primitives held in a display list. Draw compares both lines'
 * revisions and visibility with those noted at the last build, marks the list stale when they
 * differ and hands over to the base; BuildList then reads the points in place under both locks.
 * Changes made to the strip itself also go to a shared change count, so an owner of many strips
 * can notice them without visiting each one.
 */
#include "plotting/gl/kglGradientQuads.h"

#include "plotting/gl/kglGradientLine.h"

#include <algorithm>

namespace {

bool IsShown(const kglGradientLine* line)
{
    return line != nullptr && line->IsVisible();
}

} // namespace

kglGradientQuads::kglGradientQuads(kglGradientLine* first, kglGradientLine* second)
    : kglDisplayListObject("kglDisplayListObject")
{
    useTransform = false;
    autoscale = true;
    firstLine = first;
    UpdateBounds();
    secondLine = second;
    UpdateBounds();
    Invalidate();
}

kglGradientQuads::~kglGradientQuads() = default;

bool kglGradientQuads::UpdateBounds()
{
    // A shown second line decides alone; the first line's box is not merged in. In a chain of
    // lines A, B, C the strips AB and BC thus report the boxes of B and C.
    if (IsShown(secondLine)) {
        bounds = secondLine->GetBoundsLocked();
        return true;
    }
    if (IsShown(firstLine))
        bounds = firstLine->GetBoundsLocked();
    else if (firstLine == nullptr && secondLine == nullptr)
        bounds = kglBox();
    return false;
}

uint32_t kglGradientQuads::QuadCount() const
{
    if (!IsShown(firstLine) || !IsShown(secondLine))
        return 0;
    const uint32_t n = std::min(firstLine->GetPointCount(), secondLine->GetPointCount());
    // The test also keeps the unsigned subtraction from wrapping at n = 0. Lines of 5 and 3 points
    // give n = 3, so 2 quads.
    return n < 2 ? 0 : n - 1;
}

void kglGradientQuads::BuildList(const kglBox& /*view*/)
{
    if (!IsShown(firstLine) || !IsShown(secondLine))
        return;
    kglGradientLine& a = *firstLine;
    kglGradientLine& b = *secondLine;
    // Both locks for the whole read: a worker appending to either line could
    // otherwise move the point array under us. Always first, then second.
    a.points.Lock();
    b.points.Lock();
    const kglLinePoints pa = a.ReadPointsUnlocked();
    const kglLinePoints pb = b.ReadPointsUnlocked();
    const uint32_t n = std::min(pa.count, pb.count);
    if (n >= 2) {
        auto emit = [](const kglGradientLine& line, const kgl_gradient_point_t p) {
            glColor4fv(line.ColorForValue(p.value).Data());
            // Passes x, y, z and w as four consecutive floats, so those members must stay adjacent
            // and in this order in kgl_gradient_point_t.
            glVertex4fv(&p.x);
        };
        // Width and size must be set before glBegin: OpenGL rejects both calls between glBegin and
        // glEnd.
        glLineWidth(lineWidth);
        glPointSize(pointSize);
        glBegin(primitive);
        // Each step goes round the quad's edge, out along a and back along b; swapping the last
        // two vertices would make the sides cross. With n = 3 it runs for i = 0 and 1 and emits 8
        // vertices.
        for (uint32_t i = 0; i + 1 < n; ++i) {
            emit(a, pa[i]);
            emit(a, pa[i + 1]);
            emit(b, pb[i + 1]);
            emit(b, pb[i]);
        }
        glEnd();
    }
    b.points.Unlock();
    a.points.Unlock();
}

void kglGradientQuads::Draw(const kglBox& view, int mode)
{
    // Read before the list is compiled, so a line that changes during the build no longer matches
    // the number kept here and the next Draw compiles again.
    const uint32_t first = firstLine != nullptr ? firstLine->GetRevision() : 0;
    const uint32_t second = secondLine != nullptr ? secondLine->GetRevision() : 0;
    // A line hidden or shown again changes what the list holds too.
    const bool shown = IsShown(firstLine) && IsShown(secondLine);
    if (first != builtFirstRevision || second != builtSecondRevision || shown != builtShown) {
        builtFirstRevision = first;
        builtSecondRevision = second;
        builtShown = shown;
        // The lines' change was counted when it happened.
        kglDisplayListObject::Invalidate();
    }
    kglDisplayListObject::Draw(view, mode);
}

void kglGradientQuads::Invalidate()
{
    kglDisplayListObject::Invalidate();
    CountChange();
}

void kglGradientQuads::SetColor(const kglColor& c)
{
    kglDisplayListObject::SetColor(c);
    CountChange();
}

void kglGradientQuads::SetVisible(bool show)
{
    kglDisplayListObject::SetVisible(show);
    CountChange();
}

void kglGradientQuads::Show()
{
    kglDisplayListObject::Show();
    CountChange();
}

void kglGradientQuads::Hide()
{
    kglDisplayListObject::Hide();
    CountChange();
}

void kglGradientQuads::SetPrimitive(GLenum newPrimitive)
{
    primitive = newPrimitive;
    Invalidate();
}

void kglGradientQuads::SetLineWidth(float width)
{
    lineWidth = width;
    Invalidate();
}

void kglGradientQuads::SetPointSize(float size)
{
    pointSize = size;
    Invalidate();
}
