#pragma once
// kglGradientLine: a polyline (and optionally points) whose vertices are
// coloured by value through a gradient: voltammograms, current-versus-time
// traces and the edges of the gradient bar. The geometry is compiled into a
// display list that is rebuilt only after the points change.
//
// Thread safety: AddPoint, AppendPoints, Clear, the locked getters and EmitVertices take the
// point store's (recursive) lock, so a line may be filled on a worker thread
// while the GUI thread draws it. Drawing and SetPoints are GUI-thread only.
// bounds, valueMin and valueMax are written under that lock; readers on another
// thread than the filling one use GetBoundsLocked / GetValueRange.

#include "core/DataStores.h"
#include "plotting/gl/kglDisplayListObject.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class ComplexArray;
class kglGradientColor;

// A stored point of a gradient line: colour value and four coordinates.
struct kgl_gradient_point_t
{
    float value, x, y, z, w;
};
static_assert(sizeof(kgl_gradient_point_t) == 20);

FSCV_DECLARE_STORE(kglGradientPointDataStore, kgl_gradient_point_t,
                   "kglGradientPointDataStore_base", "kgl_gradient_point_t")

// A count that lines and strips add one to at each change: a colour surface
// shares one with everything it draws, and a frame that finds the count where
// it left it knows that nothing changed and looks at no strip. Lines hold it
// weakly: it goes with its surface, and a worker still filling a line then
// counts into nothing rather than into freed memory.
using kglChangeCount = std::shared_ptr<std::atomic<uint64_t>>;

// A line's points read in place under its lock: the stored points, or a
// column's values (which are also its z, read as floats) at one x over shared
// potentials.
struct kglLinePoints
{
    uint32_t count = 0;
    const kgl_gradient_point_t* stored = nullptr; // null for a column
    const float* values = nullptr;                // a column's
    const float* ys = nullptr;                    // a column's
    float columnX = 0.0f;
    float Value(uint32_t i) const { return stored != nullptr ? stored[i].value : values[i]; }
    float X(uint32_t i) const { return stored != nullptr ? stored[i].x : columnX; }
    float Y(uint32_t i) const { return stored != nullptr ? stored[i].y : ys[i]; }
    float Z(uint32_t i) const { return stored != nullptr ? stored[i].z : values[i]; }
    kgl_gradient_point_t operator[](uint32_t i) const
    {
        if (stored != nullptr)
            return stored[i];
        const float value = values[i];
        return kgl_gradient_point_t{value, columnX, ys[i], value, 1.0f};
    }
};

// One point handed to kglGradientLine::AppendPoints.
struct kglGradientLinePoint
{
    double x, y, z, value;
};

class kglGradientLine : public kglDisplayListObject
{
public:
    static constexpr unsigned int kDefaultPointLimit = 5000;

    kglGradientLine();
    ~kglGradientLine() override;

    // Argument order: the three coordinates first, the colour value last
    // (the stored element still begins with the value).
    // Appends {value, x, y, z, 1} (as floats), widens the bounds and the value
    // range by it and, with the point limit on, drops the oldest point once the
    // count exceeds the limit. Bounds and value range are never narrowed.
    void AddPoint(double x, double y, double z, double value);
    // The same as AddPoint(p.x, p.y, p.z, p.value) for p = pointAt(0) ..
    // pointAt(count - 1) in turn, with the same bounds, value range and point
    // limit, but under one lock, with the room reserved once and the bounds
    // widened in one pass.
    template <typename PointAt>
    void AppendPoints(uint32_t count, PointAt&& pointAt);
    // AddPoint for count points (xs[i], ys[i], zs[i], values[i]) under one
    // lock, with one invalidation: a whole sweep in one pass.
    void AppendPoints(const double* xs, const double* ys, const double* zs, const double* values,
                      uint32_t count);
    // The same as AppendPoints with point k = (x, ys[k], values[k], values[k])
    // (ys holds at least count floats): a column at one x, such as a sweep's
    // colour strip. An empty line without a point limit becomes the column:
    // it reads the values in place (floats, as stored points hold them)
    // beside the shared ys, with its bounds and value range folded in one
    // pass. The caller keeps the values there, and changes them only while
    // it holds the points' lock, until the line is cleared, filled again or
    // a point is added or edited (the line then turns into stored points).
    void AppendColumn(double x, std::shared_ptr<const std::vector<float>> ys, const float* values,
                      uint32_t count);
    // Rebuilds the line from the real parts (the first double of each element)
    // of two parallel stores: min(count) points with z = 1 and value 1. A null
    // store or one whose elements are smaller than a double counts as empty.
    void SetPoints(const DataStore_base* xs, const DataStore_base* ys);
    void SetPoints(const ComplexArray& xs, const ComplexArray& ys);
    // Becomes what Clear() and then the AddPoint calls that filled `other`
    // since its last Clear() would make of it, provided neither line drops
    // points (point limit off): the same points, bounds, value range and
    // last point, copied under both lines' locks (this line's first).
    void CopyPointsFrom(kglGradientLine& other);
    // Edits of one point (index in stored order) for a line that keeps its
    // points in the order they were added (point limit off): each leaves the
    // line as Clear() and then AddPoint over the edited points would make it,
    // with the same points, bounds, value range and last point. Each gives
    // false and changes nothing when only that rebuild can tell the new bounds
    // or value range (an end might move back, a NaN or a signed zero takes
    // part, point 0 changes, the index is out of range): the caller rebuilds.
    // An insert at the end is an AddPoint and always succeeds.
    bool TryReplacePoint(uint32_t index, const kglGradientLinePoint& p);
    bool TryInsertPoint(uint32_t index, const kglGradientLinePoint& p);
    bool TryRemovePoint(uint32_t index);
    // Empties the line: no points, the zero box, the value range reset to
    // (DBL_MAX, lowest double), list marked for rebuild.
    void Clear();
    uint32_t GetPointCount();
    // Point i in stored order (oldest first); a zero point when out of range.
    kgl_gradient_point_t GetPoint(uint32_t index);
    // The points in place (the store made contiguous first); the caller holds
    // the points' lock while it reads them.
    kglLinePoints ReadPointsUnlocked();
    kglBox GetBoundsLocked() override;
    void GetValueRange(double* minimum, double* maximum);

    void BuildList(const kglBox& view) override;
    // Under the point store's lock: per point, its gradient colour (when the
    // line has a gradient) and the vertex. The caller brackets with glBegin/glEnd.
    void EmitVertices();

    // The colour of a value: the gradient's, or the line colour without one.
    kglColor ColorForValue(float value) const;

    // Every later change of the points, the colour or the visibility adds one
    // to `count` while it lives (held once, however often it is handed in).
    // Any thread.
    void AddChangeCount(const kglChangeCount& count);
    // The base's, and the change counted. Called through the line (not
    // through a kglDisplayListObject pointer) to be counted.
    void Invalidate();
    void SetColor(const kglColor& c) override;
    void SetVisible(bool show) override;
    void Show() override;
    void Hide() override;

    // The stored points and the lock of the line's points. Empty while the line
    // is a column: readers go through GetPoint, GetPointCount or ReadPointsUnlocked.
    kglGradientPointDataStore points;
    kglGradientColor* gradient = nullptr; // not owned; null: vertices take the line colour
    bool drawLine = true;
    double lineWidth = 1.0;
    bool drawPoints = false;
    double pointSize = 2.0;
    double valueMin;
    double valueMax;
    bool pointLimitOn = false;
    unsigned int pointLimit = kDefaultPointLimit;
    kglPoint lastPoint{0.0f, 0.0f, 0.0f, 0.0f};

private:
    void ResetUnlocked();
    // Lock held: `count` slots after the last point for AppendPoints to fill,
    // or null when the store cannot grow.
    kgl_gradient_point_t* BeginAppend(uint32_t count);
    // Lock held: takes the `count` filled slots as points (bounds, last
    // point, point limit) and the value range of their values.
    void EndAppend(uint32_t count, double runValueMin, double runValueMax);
    // Lock held: the bounds folded in order over the `count` filled slots
    // (after the points before them), as AddPoint folds them.
    void FoldRunBounds(uint32_t count);
    // Lock held: takes the `count` filled slots whose bounds are folded.
    void TakeRun(uint32_t count, double runValueMin, double runValueMax);
    // Lock held, the line empty: it becomes the column.
    void AppendColumnUnlocked(float column, std::shared_ptr<const std::vector<float>> ys,
                              const float* values, uint32_t count);
    // Lock held, before the points are written: a column becomes stored
    // points (bounds and value range kept), and a store holding the shared
    // empty slots takes slots of its own.
    void MakePointsWritableUnlocked();
    // Lock held: an empty store that owns its slots gives them back for the
    // shared empty ones (a column's points store stays empty).
    void ParkEmptyPointsUnlocked();
    void DropColumnUnlocked();
    void AppendUnlocked(double x, double y, double z, double value);
    // Lock held: point `index` is taken out (removeOld) and/or `added` put in
    // its place, when the bounds and value range can follow (see TryReplacePoint).
    bool EditPointUnlocked(uint32_t index, bool removeOld, const kglGradientLinePoint* added);
    void CountChange();

    // While the line is a column: its potentials (shared with other
    // columns), its x and its values, read in place.
    std::shared_ptr<const std::vector<float>> m_ColumnYs;
    float m_ColumnX = 0.0f;
    uint32_t m_ColumnCount = 0;
    const float* m_ColumnValues = nullptr;

    std::atomic<bool> m_Counted{false}; // m_ChangeCounts is not empty
    std::mutex m_ChangeMutex;
    std::vector<std::weak_ptr<std::atomic<uint64_t>>> m_ChangeCounts;
};

template <typename PointAt>
void kglGradientLine::AppendPoints(uint32_t count, PointAt&& pointAt)
{
    if (count == 0)
        return;
    points.Lock();
    kgl_gradient_point_t* out = BeginAppend(count);
    if (out == nullptr) {
        // No room in one piece: point by point, as AddPoint would fail.
        for (uint32_t i = 0; i < count; ++i) {
            const kglGradientLinePoint p = pointAt(i);
            AddPoint(p.x, p.y, p.z, p.value);
        }
        points.Unlock();
        return;
    }
    double runMin = valueMin;
    double runMax = valueMax;
    for (uint32_t i = 0; i < count; ++i) {
        const kglGradientLinePoint p = pointAt(i);
        out[i] = kgl_gradient_point_t{float(p.value), float(p.x), float(p.y), float(p.z), 1.0f};
        runMin = std::min(runMin, p.value);
        runMax = std::max(runMax, p.value);
    }
    EndAppend(count, runMin, runMax);
    points.Unlock();
    Invalidate();
}
