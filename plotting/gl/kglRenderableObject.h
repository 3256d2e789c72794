#pragma once
// kglRenderableObject: the base of everything drawn in a GL canvas. It carries
// its own transform, colour, bounds and flags, and can announce a change of its
// value with a queued wxEVT_COMMAND_VALUE_UPDATED event.
//
// Renderables are owned by their creators; groups, canvases and tools only point
// at them. GUI thread only (NotifyChanged may be called from any thread), and
// drawing needs the canvas's GL context to be current.

#include "plotting/gl/kglTransform.h"
#include "plotting/gl/kglType.h"

#include <wx/cursor.h>
#include <wx/event.h>

#include <memory>

class kgl_wxMouseHandler;

class kglRenderableObject : public kglType
{
public:
    explicit kglRenderableObject(const char* name);
    virtual ~kglRenderableObject();
    kglRenderableObject(const kglRenderableObject&) = delete;
    kglRenderableObject& operator=(const kglRenderableObject&) = delete;

    // Renders the object in its own view box as a normal pass.
    void Apply() override { Draw(viewBox, 0); }
    // Issues the object's geometry. Bit 0 of mode set means a selection (pick) pass.
    virtual void Draw(const kglBox& view, int mode) = 0;
    virtual bool IsVisible() const { return visible; }
    virtual void SetVisible(bool show) { visible = show; }
    virtual void Show() { visible = true; }
    virtual void Hide() { visible = false; }
    virtual void SetColor(const kglColor& c);
    virtual kglColor GetColor() const { return color; }

    // Stacking of a 2-D plot. Groups draw their data children first, depth
    // tested, then the overlays by rising layer without the depth test, so that
    // grids, bands, markers and text lie over the data in this order whatever
    // its depth (the colour plot's depth is the current).
    enum DrawLayer
    {
        kDataLayer = 0,
        kGridLayer = 1,
        kBandLayer = 2,
        kMarkerLayer = 3,
        kTextLayer = 4
    };
    static constexpr int kLayerCount = 5;
    virtual int GetDrawLayer() const { return drawLayer; }

    // Stores the view as the view box; when visible, draws under its own matrix:
    // own transform (if used), colour, Draw.
    void RenderIn(const kglBox& view, int mode);
    wxCursor GetCursor() const { return cursor; }
    // The bounds as a reader may take them while another thread fills the
    // object; objects filled off the GUI thread read them under their lock.
    virtual kglBox GetBoundsLocked() { return bounds; }
    // Queues the change event (id = this object's id, client data = this object)
    // to the notify handler, when one is set. Safe from any thread.
    void NotifyChanged();
    // The renderable that sent a change event, or null for other events. The
    // pointer may be stale if the object was deleted before the event arrived:
    // receivers that can outlive their objects should match the id instead.
    static kglRenderableObject* FromChangeEvent(const wxCommandEvent& event);

    // The object's own transform, made at the first call: most objects (the
    // thousands of a review's lines and strips) never move, and draw as under
    // the identity.
    kglTransform& Transform();
    // The own transform, or the identity while none was made.
    const kglTransform& Transform() const;

    bool useTransform = true;
    bool autoscale = false; // bounds count when the view is autoscaled
    kglBox bounds;          // extent of the geometry in world units
    kglBox viewBox;         // box of the last RenderIn
    bool visible = true;
    bool pickable = false;     // drawn in selection passes
    bool customCursor = false; // the picker shows cursor over this object
    wxCursor cursor;
    kgl_wxMouseHandler* mouseTool = nullptr; // receives clicks on this object; not owned
    int id;                                  // id of the change event
    int drawLayer = kDataLayer;
    wxEvtHandler* notifyHandler = nullptr; // receiver of the change event; not owned

protected:
    kglColor color; // applied before Draw

private:
    std::unique_ptr<kglTransform> ownTransform; // null: the identity
};
