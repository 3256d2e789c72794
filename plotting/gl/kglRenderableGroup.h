#pragma once
// kglRenderableGroup: a renderable that draws its children, each under a GL
// selection name (its index), so that picking can find the object under the
// mouse. The group does not own its children.
//
// GUI thread only; the child store is not locked. Children's bounds are read
// through GetBoundsLocked, since a line may be filled on a worker meanwhile.

#include "core/DataStores.h"
#include "plotting/gl/kglRenderableObject.h"

FSCV_DECLARE_STORE(kglRenderableObjectDatastore, kglRenderableObject*,
                   "kglRenderableObjectDatastore_base", "kglRenderableObjectPtr")

class kglRenderableGroup : public kglRenderableObject
{
public:
    explicit kglRenderableGroup(const char* name = "kglRenderableGroup");
    ~kglRenderableGroup() override;

    // Appends the child; an autoscalable child makes the group autoscalable and
    // widens its bounds, a pickable child makes it pickable.
    void AddChild(kglRenderableObject* child);
    // Removes the first entry holding child; false when it is not a child.
    bool RemoveChild(kglRenderableObject* child);
    // Empties the list (children are not deleted), clears the pickable and
    // autoscale flags and sets the bounds to the zero box.
    void Clear();
    // Exact bounds of the visible autoscalable children, as they stand (child
    // groups are not recomputed); the zero box and autoscale off when there is none.
    void UpdateBounds();
    // Each child under glPushName(index), by draw layer (data first, then the
    // overlays without the depth test), in insertion order within a layer; in a
    // selection pass only pickable children are drawn, but every name is still
    // pushed and popped.
    void Draw(const kglBox& view, int mode) override;
    // The lowest layer of the children (the data layer without children).
    int GetDrawLayer() const override;

    uint32_t GetChildCount() const { return children.GetCount(); }
    // Child by index, or null when out of range.
    kglRenderableObject* GetChild(uint32_t index) const { return children.Get(index); }
    int32_t FindChild(kglRenderableObject* child) { return children.Find(child); }

    kglRenderableObjectDatastore children;
};
