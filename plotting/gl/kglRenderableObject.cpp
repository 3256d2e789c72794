#include "plotting/gl/kglRenderableObject.h"

#include "widgets/WidgetEvents.h"

#include <atomic>

namespace {

// Renderable ids count down from far below the toolkit's automatic window ids,
// so a change event can never be taken for a window's or a fixed command id.
std::atomic<int> nextRenderableId{-100000};

} // namespace

kglRenderableObject::kglRenderableObject(const char* name)
    : kglType(name),
      id(nextRenderableId.fetch_sub(1))
{}

kglRenderableObject::~kglRenderableObject() = default;

kglTransform& kglRenderableObject::Transform()
{
    if (!ownTransform)
        ownTransform = std::make_unique<kglTransform>();
    return *ownTransform;
}

const kglTransform& kglRenderableObject::Transform() const
{
    static const kglTransform identity;
    return ownTransform ? *ownTransform : identity;
}

void kglRenderableObject::SetColor(const kglColor& c)
{
    color.red = c.red;
    color.green = c.green;
    color.blue = c.blue;
    color.alpha = c.alpha;
}

void kglRenderableObject::RenderIn(const kglBox& view, int mode)
{
    viewBox.min = view.min;
    viewBox.max = view.max;
    if (!visible)
        return;
    glPushMatrix();
    if (useTransform && ownTransform)
        ownTransform->Apply();
    color.Apply();
    Draw(viewBox, mode);
    glPopMatrix();
}

void kglRenderableObject::NotifyChanged()
{
    if (notifyHandler == nullptr)
        return;
    // A fresh event each time, so callers on different threads share nothing
    // (and no object keeps one: there are thousands of strips).
    auto* event = new wxCommandEvent(wxEVT_COMMAND_VALUE_UPDATED, id);
    event->SetClientData(this);
    notifyHandler->QueueEvent(event);
}

kglRenderableObject* kglRenderableObject::FromChangeEvent(const wxCommandEvent& event)
{
    if (event.GetEventType() != wxEVT_COMMAND_VALUE_UPDATED)
        return nullptr;
    return static_cast<kglRenderableObject*>(event.GetClientData());
}
