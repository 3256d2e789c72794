#include "plotting/gl/kglRenderableGroup.h"

kglRenderableGroup::kglRenderableGroup(const char* name) : kglRenderableObject(name) {}

kglRenderableGroup::~kglRenderableGroup()
{
    Clear();
}

void kglRenderableGroup::AddChild(kglRenderableObject* child)
{
    children.Append(child);
    if (child == nullptr)
        return;
    if (child->autoscale) {
        autoscale = true;
        bounds.Include(child->GetBoundsLocked());
    }
    if (child->pickable)
        pickable = true;
}

bool kglRenderableGroup::RemoveChild(kglRenderableObject* child)
{
    const int32_t index = children.Find(child);
    if (index < 0)
        return false;
    children.RemoveAt(uint32_t(index));
    return true;
}

void kglRenderableGroup::Clear()
{
    children.Clear();
    pickable = false;
    autoscale = false;
    bounds = kglBox();
}

void kglRenderableGroup::UpdateBounds()
{
    const uint32_t count = children.GetCount();
    bool found = false;
    kglBox extent;
    for (uint32_t i = 0; i < count; ++i) {
        kglRenderableObject* child = children.Get(i);
        // Hidden children (cleared annotations, switched-off lines) do not pull
        // the autoscaled view towards themselves.
        if (child == nullptr || !child->autoscale || !child->visible)
            continue;
        // A line may be growing on the worker thread: read its bounds under its lock.
        const kglBox childBounds = child->GetBoundsLocked();
        if (!found) {
            extent = childBounds;
            found = true;
        }
        extent.Include(childBounds);
    }
    autoscale = found;
    bounds = found ? extent : kglBox();
}

void kglRenderableGroup::Draw(const kglBox& view, int mode)
{
    const uint32_t count = children.GetCount();
    children.Linearize();
    const bool selecting = (mode & 1) != 0;
    for (uint32_t i = 0; i < count; ++i) {
        kglRenderableObject* child = children.Get(i);
        if (child == nullptr)
            continue;
        glPushName(i);
        if (!selecting || child->pickable)
            child->RenderIn(view, mode);
        glPopName();
    }
}
