/*
 * Keeps a list of borrowed children and draws them in layer order, folding their bounds and flags
 * into its own. AddChild only widens the bounds and sets flags, so after a removal or a change of
 * visibility UpdateBounds has to be called to get the exact extent. Drawing goes through RenderIn
 * of each child, which may itself be a group.
 */
#include "plotting/gl/kglRenderableGroup.h"

#include <algorithm>

kglRenderableGroup::kglRenderableGroup(const char* name) : kglRenderableObject(name) {}

kglRenderableGroup::~kglRenderableGroup()
{
    Clear();
}

void kglRenderableGroup::AddChild(kglRenderableObject* child)
{
    // A null child is stored too and takes an index, so the loops below test for null.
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
        // Starting from the first child's box, not the zero box, keeps the origin out: x 5 to 6
        // and 8 to 9 give 5 to 9.
        if (!found) {
            extent = childBounds;
            found = true;
        }
        extent.Include(childBounds);
    }
    autoscale = found;
    bounds = found ? extent : kglBox();
}

int kglRenderableGroup::GetDrawLayer() const
{
    const uint32_t count = children.GetCount();
    if (count == 0)
        return kDataLayer;
    int lowest = kLayerCount;
    for (uint32_t i = 0; i < count; ++i)
        if (const kglRenderableObject* child = children.Get(i))
            lowest = std::min(lowest, child->GetDrawLayer());
    return lowest == kLayerCount ? kDataLayer : lowest;
}

void kglRenderableGroup::Draw(const kglBox& view, int mode)
{
    const uint32_t count = children.GetCount();
    children.Linearize();
    const bool selecting = (mode & 1) != 0;
    int layers[256];
    const bool cacheLayers = count <= 256;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        bool depthOff = false;
        for (uint32_t i = 0; i < count; ++i) {
            kglRenderableObject* child = children.Get(i);
            if (child == nullptr)
                continue;
            // The first pass fills the cache for the later ones. Asking again can be costly, since
            // a nested group walks its own children.
            int childLayer;
            if (!cacheLayers)
                childLayer = child->GetDrawLayer();
            else if (layer == 0)
                childLayer = layers[i] = child->GetDrawLayer();
            else
                childLayer = layers[i];
            // A layer outside the range still draws: 7 goes with layer 4, -1 with the data.
            if (std::clamp(childLayer, 0, kLayerCount - 1) != layer)
                continue;
            // Switched once per layer at its first child, and undone after the last by the
            // matching glPopAttrib.
            if (layer != kDataLayer && !depthOff) {
                glPushAttrib(GL_ENABLE_BIT);
                glDisable(GL_DEPTH_TEST);
                depthOff = true;
            }
            // The name is the child's index, so a pick hit leads back through GetChild; nested
            // groups add a name per level.
            glPushName(i);
            if (!selecting || child->pickable)
                child->RenderIn(view, mode);
            glPopName();
        }
        if (depthOff)
            glPopAttrib();
    }
}
