#pragma once
// kglGradientColor: a value-to-colour map of floating-point RGBA stops, sorted
// by ascending position, with linear blending between neighbouring stops. The
// colour plot and the voltammogram lines colour their vertices through one.
//
// Not thread safe: the stop store is not locked. Gradients are owned by their
// users; lines and strips only point at one, and a change of the stops does not
// invalidate the display lists that used it (the owner does that).

#include "core/DataStores.h"
#include "plotting/gl/kglType.h"

// A stop of a colour gradient: position and red, green, blue, alpha.
struct kgl_gradient_color_t
{
    float position, red, green, blue, alpha;
};
static_assert(sizeof(kgl_gradient_color_t) == 20);

FSCV_DECLARE_STORE(kglGradientColorDataStore, kgl_gradient_color_t,
                   "kglGradientColorDataStore_base", "kgl_gradient_color_t")

class kglGradientColor : public kglType
{
public:
    kglGradientColor();
    // Copies are deep: each gradient owns its stop store.
    kglGradientColor(const kglGradientColor& other);
    kglGradientColor& operator=(const kglGradientColor& other);
    ~kglGradientColor() = default;

    // A gradient is not GL state of its own.
    void Apply() override {}

    // Opaque black without stops; the first stop's colour below the first
    // position (or with one stop); the last stop's colour at or above the last
    // position (NaN included); otherwise the blend of the two stops around the
    // value. A value on a stop's position gets exactly that stop's colour.
    kglColor GetColor(float value) const;

    // Appends a stop; call SortStops once all are added.
    void AddStop(float position, const kglColor& colour);
    // Sorts by ascending position and makes the store linear.
    void SortStops();
    uint32_t GetStopCount() const { return stops.GetCount(); }

    kglGradientColorDataStore stops;
};

// Replaces the stops of target by those of source (count and order). False,
// with target unchanged, when target cannot hold them.
bool CopyFrom(kglGradientColorDataStore& target, const kglGradientColorDataStore& source);

// The colour plot's default gradient for the range a (top) .. b (bottom):
// white just outside both ends, green at a, cyan at the upper third, magenta
// at the middle with brown just below it, yellow at the lower third with white
// just below it, blue at b.
kglGradientColor MakeDefaultGradient(float a, float b);

// qsort comparator of two stops (kgl_gradient_color_t) by ascending position.
int CompareGradientStops(const void* a, const void* b);
