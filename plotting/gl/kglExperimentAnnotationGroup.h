#pragma once
// kglExperimentAnnotationGroup: the annotations shown on one time plot. It keeps
// a pool of annotation objects, one per slot, created the first time a slot is
// used and reused after Clear (which only hides them), and lays each out
// against the plot's time origin.
//
// GUI thread only.

#include "core/DataStores.h"
#include "core/rzHighTime.h"
#include "plotting/gl/kglRenderableGroup.h"

class ExperimentAnnotationRecord;
class kglExperimentAnnotation;
class kglViewport;

FSCV_DECLARE_STORE(kglExperimentAnnotationDataStore, kglExperimentAnnotation*,
                   "kglExperimentAnnotationDataStore_base", "kglExperimentAnnotationPtr")

class kglExperimentAnnotationGroup : public kglRenderableGroup
{
public:
    kglExperimentAnnotationGroup();
    ~kglExperimentAnnotationGroup() override;

    // No viewport, origin zero, every slot empty (objects already created stay
    // in their slots).
    void Reset();
    // Shows the record in the next slot, creating its object when the slot is
    // empty; false (nothing shown) when the pool cannot grow.
    bool AddAnnotation(const ExperimentAnnotationRecord& annotation);
    // Hides every annotation in use; their objects are reused in slot order.
    void Clear();
    // Lays every annotation in use out again against the new origin.
    void SetTimeOrigin(const rzHighTime& origin);
    // The viewport (labels draw only with one) of every annotation object.
    void SetViewport(kglViewport* vp);
    // The group's colour and that of every annotation object.
    void SetColor(const kglColor& c) override;
    // Removes every child, then deletes every annotation object.
    void DeleteAll();

    uint32_t GetCount() const { return countInUse; }
    uint32_t GetSlotCapacity() const;
    // Object of a slot (in use or not), or null.
    kglExperimentAnnotation* GetAnnotation(uint32_t slot) const;

    kglExperimentAnnotationDataStore annotations; // slot i: object or null; owned
    uint32_t countInUse = 0;
    kglViewport* viewport = nullptr; // not owned
    rzHighTime timeOrigin;

private:
    kglExperimentAnnotation** Slots() const;
    kglExperimentAnnotation* CreateAnnotation();
};
