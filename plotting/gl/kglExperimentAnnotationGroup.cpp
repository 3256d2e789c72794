#include "plotting/gl/kglExperimentAnnotationGroup.h"

#include "plotting/gl/kglExperimentAnnotation.h"
#include "storage/files/ExperimentRecords.h"

#include <cstring>

// The slots are the store's raw array, addressed by position up to its
// capacity; the store's element count is not used.

kglExperimentAnnotationGroup::kglExperimentAnnotationGroup()
    : kglRenderableGroup("kglExperimentAnnotationGroup")
{
    Reset();
}

kglExperimentAnnotationGroup::~kglExperimentAnnotationGroup()
{
    DeleteAll();
}

kglExperimentAnnotation** kglExperimentAnnotationGroup::Slots() const
{
    const DataStore_base* record = annotations.Record();
    return record ? reinterpret_cast<kglExperimentAnnotation**>(record->data) : nullptr;
}

uint32_t kglExperimentAnnotationGroup::GetSlotCapacity() const
{
    const DataStore_base* record = annotations.Record();
    return record ? record->capacity : 0;
}

kglExperimentAnnotation* kglExperimentAnnotationGroup::GetAnnotation(uint32_t slot) const
{
    return slot < GetSlotCapacity() ? Slots()[slot] : nullptr;
}

void kglExperimentAnnotationGroup::Reset()
{
    viewport = nullptr;
    timeOrigin = rzHighTime();
    annotations.Reserve(10);
    // Objects already in slots are kept (they are children and are deleted by
    // DeleteAll); a fresh group has only empty slots.
    if (countInUse == 0 && GetChildCount() == 0 && Slots() != nullptr)
        std::memset(Slots(), 0, sizeof(kglExperimentAnnotation*) * GetSlotCapacity());
    countInUse = 0;
}

kglExperimentAnnotation* kglExperimentAnnotationGroup::CreateAnnotation()
{
    auto* annotation = new kglExperimentAnnotation();
    annotation->Hide();
    annotation->SetViewport(viewport);
    annotation->Layout();
    annotation->timeOrigin = timeOrigin;
    annotation->Layout();
    annotation->SetColor(color);
    AddChild(annotation);
    return annotation;
}

bool kglExperimentAnnotationGroup::AddAnnotation(const ExperimentAnnotationRecord& annotation)
{
    const uint32_t index = countInUse;
    const uint32_t capacity = GetSlotCapacity();
    if (capacity == 0)
        return false;
    if (uint64_t(countInUse) + 1 >= capacity) {
        // A slot beyond the array would be written if the pool could not grow.
        if (DataStoreOps::Grow(annotations.Record(), countInUse + 10) != DS_OK)
            return false;
        std::memset(Slots() + capacity, 0,
                    sizeof(kglExperimentAnnotation*) * (GetSlotCapacity() - capacity));
    }
    ++countInUse;
    kglExperimentAnnotation*& slot = Slots()[index];
    if (slot == nullptr)
        slot = CreateAnnotation();
    slot->record = annotation;
    slot->Layout();
    slot->Show();
    slot->timeOrigin = timeOrigin;
    slot->Layout();
    return true;
}

void kglExperimentAnnotationGroup::Clear()
{
    for (uint32_t i = 0; i < countInUse; ++i)
        if (kglExperimentAnnotation* annotation = GetAnnotation(i))
            annotation->Hide();
    countInUse = 0;
}

void kglExperimentAnnotationGroup::SetTimeOrigin(const rzHighTime& origin)
{
    timeOrigin = origin;
    for (uint32_t i = 0; i < countInUse; ++i) {
        if (kglExperimentAnnotation* annotation = GetAnnotation(i)) {
            annotation->timeOrigin = origin;
            annotation->Layout();
        }
    }
}

void kglExperimentAnnotationGroup::SetViewport(kglViewport* vp)
{
    viewport = vp;
    // Hidden pool objects get it too: a reused object must not keep a viewport
    // that may be gone by then.
    const uint32_t capacity = GetSlotCapacity();
    for (uint32_t i = 0; i < capacity; ++i) {
        if (kglExperimentAnnotation* annotation = GetAnnotation(i)) {
            annotation->SetViewport(vp);
            annotation->Layout();
        }
    }
}

void kglExperimentAnnotationGroup::SetColor(const kglColor& c)
{
    kglRenderableGroup::SetColor(c);
    // Hidden pool objects too, so that a reused one shows the current colour.
    const uint32_t capacity = GetSlotCapacity();
    for (uint32_t i = 0; i < capacity; ++i)
        if (kglExperimentAnnotation* annotation = GetAnnotation(i))
            annotation->SetColor(c);
}

void kglExperimentAnnotationGroup::DeleteAll()
{
    kglRenderableGroup::Clear();
    const uint32_t capacity = GetSlotCapacity();
    for (uint32_t i = 0; i < capacity; ++i) {
        kglExperimentAnnotation*& slot = Slots()[i];
        if (slot == nullptr)
            continue;
        slot->Hide();
        delete slot;
        slot = nullptr;
    }
    countInUse = 0;
}
