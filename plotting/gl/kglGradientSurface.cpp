#include "plotting/gl/kglGradientSurface.h"

#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientQuads.h"

#include <algorithm>
#include <cfloat>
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
    Clear();
}

void kglGradientSurface::AppendLine(kglGradientLine* line)
{
    if (lastLine != nullptr && line != nullptr) {
        auto* strip = new kglGradientQuads(lastLine, line);
        strip->SetPrimitive(GLenum(stripPrimitive));
        strip->SetLineWidth(stripLineWidth);
        strip->SetPointSize(stripPointSize);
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
        valueMin = std::min(valueMin, lineMin);
        valueMax = std::max(valueMax, lineMax);
    }
    lastLine = line;
}

void kglGradientSurface::Draw(const kglBox& view, int mode)
{
    group.RenderIn(view, mode);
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
    const uint32_t count = strips.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        if (kglGradientQuads* strip = strips.Get(i))
            strip->Invalidate();
}

void kglGradientSurface::SetPrimitive(int newPrimitive)
{
    stripPrimitive = newPrimitive;
    const uint32_t count = strips.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        if (kglGradientQuads* strip = strips.Get(i))
            strip->SetPrimitive(GLenum(newPrimitive));
}

void kglGradientSurface::Clear()
{
    while (strips.GetCount() > 0) {
        kglGradientQuads* strip = strips.PopBack();
        group.RemoveChild(strip);
        group.UpdateBounds();
        delete strip;
    }
    group.Clear();
    bounds = kglBox();
    lastLine = nullptr;
}
