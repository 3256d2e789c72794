#include "plotting/gl/kglGradientLine.h"

#include "core/ComplexArray.h"
#include "core/VectorClones.h"
#include "plotting/gl/kglGradientColor.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Holds a store's own lock for a scope.
class StoreLock
{
public:
    explicit StoreLock(kglGradientPointDataStore& store) : store_(store) { store_.Lock(); }
    ~StoreLock() { store_.Unlock(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    kglGradientPointDataStore& store_;
};

uint32_t RealCount(const DataStore_base* store)
{
    if (store == nullptr || store->elementSize < sizeof(double))
        return 0;
    return store->count;
}

double RealAt(const DataStore_base* store, uint32_t index)
{
    double value = 0.0;
    const void* element = DataStore_ElementAddress(store, index);
    if (element != nullptr)
        std::memcpy(&value, element, sizeof(double));
    return value;
}

// The ends lo, hi of a fold over values (v < lo ? v : lo, v > hi ? v : hi),
// which skips NaN and keeps the first of +0 and -0, seeded with the first
// value (the bounds, from point 0). Taking out one value that is not the
// first: the ends stay when it lies strictly inside them, when every value is
// the one value lo == hi (the seed's, which stays), or when it is NaN.
template <typename T>
bool RemovalKeepsEnds(T c, T lo, T hi)
{
    // A fold seeded with NaN stays NaN while its seed stays.
    if (std::isnan(c) || std::isnan(lo) || std::isnan(hi))
        return true;
    return (lo < c && c < hi) || (c == lo && c == hi);
}

// Adding a value: the ends widen to it, or the fold's order decides (a zero
// equal to an end: +0 and -0 compare equal).
template <typename T>
bool WidenEnds(T c, T& lo, T& hi)
{
    if (std::isnan(c))
        return true;
    const bool zeroTie = (c == lo || c == hi) && c == T(0);
    if (c < lo)
        lo = c;
    if (c > hi)
        hi = c;
    return !zeroTie;
}

// The ends of a column's y, z (min, max each) and values (AddPoint's folds) while
// its points are written.
struct ColumnEnds
{
    std::array<float, 4> ends; // min y, max y, min z, max z
    double valueMin;
    double valueMax;

    // One point folded in, as a fold in order does it.
    void Fold(float y, float z, double v)
    {
        ends[0] = y < ends[0] ? y : ends[0];
        ends[1] = y > ends[1] ? y : ends[1];
        ends[2] = z < ends[2] ? z : ends[2];
        ends[3] = z > ends[3] ? z : ends[3];
        valueMin = v < valueMin ? v : valueMin;
        valueMax = v > valueMax ? v : valueMax;
    }
};

// Folds in lanes end where the fold in order ends unless a value is NaN or a
// zero (+0 and -0 compare equal: the order decides which one stays), or an
// end starts as NaN: false then, and the caller folds in order.
template <VectorPath Path>
FSCV_VECTOR_BODY bool FoldColumnOn(const float* ys, const float* values, uint32_t count,
                                   ColumnEnds* ends)
{
    uint32_t k = 0;
    bool plain = true;
    if constexpr (Path != VectorPath::Baseline) {
        typedef double Doubles __attribute__((vector_size(32)));
        typedef float Floats __attribute__((vector_size(16)));
        typedef int Mask __attribute__((vector_size(16)));
        const std::array<float, 4>& e = ends->ends;
        Floats minY = {}, maxY = {}, minZ = {}, maxZ = {};
        minY += e[0], maxY += e[1], minZ += e[2], maxZ += e[3];
        Doubles minV = {}, maxV = {};
        minV += ends->valueMin, maxV += ends->valueMax;
        Mask odd = {};
        for (; k + 4 <= count; k += 4) {
            Floats f;
            Floats y;
            std::memcpy(&f, values + k, sizeof f);
            std::memcpy(&y, ys + k, sizeof y);
            const Doubles v = __builtin_convertvector(f, Doubles);
            minV = v < minV ? v : minV;
            maxV = v > maxV ? v : maxV;
            minY = y < minY ? y : minY;
            maxY = y > maxY ? y : maxY;
            minZ = f < minZ ? f : minZ;
            maxZ = f > maxZ ? f : maxZ;
            odd |= (f == Floats{}) | (f != f) | (y == Floats{}) | (y != y);
        }
        std::array<float, 4>& r = ends->ends;
        for (int j = 0; j < 4; ++j) {
            plain &= odd[j] == 0;
            r[0] = minY[j] < r[0] ? minY[j] : r[0];
            r[1] = maxY[j] > r[1] ? maxY[j] : r[1];
            r[2] = minZ[j] < r[2] ? minZ[j] : r[2];
            r[3] = maxZ[j] > r[3] ? maxZ[j] : r[3];
            ends->valueMin = minV[j] < ends->valueMin ? minV[j] : ends->valueMin;
            ends->valueMax = maxV[j] > ends->valueMax ? maxV[j] : ends->valueMax;
        }
    }
    // The rest (all of it on the baseline) folded in order.
    for (; k < count; ++k)
        ends->Fold(ys[k], values[k], double(values[k]));
    return plain;
}

FSCV_VECTOR_PATHS(bool, FoldColumn,
                  (const float* ys, const float* values, uint32_t count, ColumnEnds* ends),
                  (ys, values, count, ends))

// The folds of the column (its z being its values as floats), in order from
// the seeds in `ends`.
void FoldColumnInOrder(const float* ys, const float* values, uint32_t count, ColumnEnds* ends)
{
    for (uint32_t k = 0; k < count; ++k)
        ends->Fold(ys[k], values[k], double(values[k]));
}

// Zeroed slots that every empty point store of a column may hold instead of
// its own (a store never has fewer): read, never written, so any number of
// lines on any threads share them.
constexpr uint32_t kSharedEmptySlots = kDataStoreGrowthSlots;

kgl_gradient_point_t* SharedEmptySlots()
{
    static kgl_gradient_point_t slots[kSharedEmptySlots] = {};
    return slots;
}

} // namespace

kglGradientLine::kglGradientLine()
    : kglDisplayListObject("kglGradientLine"),
      valueMin(DBL_MAX),
      valueMax(std::numeric_limits<double>::lowest())
{
    useTransform = false;
    autoscale = true;
    pickable = true;
    color = kglColor(0.0f, 0.0f, 0.0f, 1.0f);
    bounds = kglBox();
}

kglGradientLine::~kglGradientLine() = default;

void kglGradientLine::AppendUnlocked(double x, double y, double z, double value)
{
    MakePointsWritableUnlocked();
    const kgl_gradient_point_t element{float(value), float(x), float(y), float(z), 1.0f};
    lastPoint = kglPoint(element.x, element.y, element.z, 1.0f);
    valueMin = std::min(valueMin, value);
    valueMax = std::max(valueMax, value);
    if (points.GetCount() == 0) {
        bounds.min = lastPoint;
        bounds.max = lastPoint;
    } else {
        bounds.IncludePoint(lastPoint);
    }
    points.Append(element);
    if (pointLimitOn && points.GetCount() > pointLimit)
        points.PopFront();
}

void kglGradientLine::AddPoint(double x, double y, double z, double value)
{
    {
        StoreLock lock(points);
        AppendUnlocked(x, y, z, value);
    }
    Invalidate();
}

void kglGradientLine::AppendPoints(const double* xs, const double* ys, const double* zs,
                                   const double* values, uint32_t count)
{
    if (xs == nullptr || ys == nullptr || zs == nullptr || values == nullptr || count == 0)
        return;
    {
        StoreLock lock(points);
        for (uint32_t i = 0; i < count; ++i)
            AppendUnlocked(xs[i], ys[i], zs[i], values[i]);
    }
    Invalidate();
}

kgl_gradient_point_t* kglGradientLine::BeginAppend(uint32_t count)
{
    MakePointsWritableUnlocked();
    DataStore_base* record = points.Record();
    if (record == nullptr || count > std::numeric_limits<uint32_t>::max() - 2 - record->count)
        return nullptr;
    points.Reserve(record->count + count);
    points.Linearize();
    if (record->data == nullptr || uint64_t(record->count) + count + 1 >= record->capacity)
        return nullptr;
    return reinterpret_cast<kgl_gradient_point_t*>(record->data) + record->count;
}

void kglGradientLine::EndAppend(uint32_t count, double runValueMin, double runValueMax)
{
    FoldRunBounds(count);
    TakeRun(count, runValueMin, runValueMax);
}

void kglGradientLine::FoldRunBounds(uint32_t count)
{
    DataStore_base* record = points.Record();
    const kgl_gradient_point_t* run =
        reinterpret_cast<const kgl_gradient_point_t*>(record->data) + record->count;
    // AddPoint restarts the bounds at a point added to an empty line. Its
    // single pop per point empties a line again only under a limit of 0, and
    // then every point finds it empty: only the last one counts.
    uint32_t first = 0;
    if (record->count == 0) {
        if (pointLimitOn && pointLimit == 0)
            first = count - 1;
        bounds.min = kglPoint(run[first].x, run[first].y, run[first].z, 1.0f);
        bounds.max = bounds.min;
        ++first;
    } else {
        bounds.Normalize();
    }
    // Folded in order with AddPoint's comparisons, so NaN and signed zeros
    // end up exactly as there.
    float minX = bounds.min.x, minY = bounds.min.y, minZ = bounds.min.z;
    float maxX = bounds.max.x, maxY = bounds.max.y, maxZ = bounds.max.z;
    for (uint32_t i = first; i < count; ++i) {
        const kgl_gradient_point_t& p = run[i];
        minX = p.x < minX ? p.x : minX;
        maxX = p.x > maxX ? p.x : maxX;
        minY = p.y < minY ? p.y : minY;
        maxY = p.y > maxY ? p.y : maxY;
        minZ = p.z < minZ ? p.z : minZ;
        maxZ = p.z > maxZ ? p.z : maxZ;
    }
    bounds.min.x = minX, bounds.min.y = minY, bounds.min.z = minZ;
    bounds.max.x = maxX, bounds.max.y = maxY, bounds.max.z = maxZ;
}

void kglGradientLine::TakeRun(uint32_t count, double runValueMin, double runValueMax)
{
    DataStore_base* record = points.Record();
    const kgl_gradient_point_t& last =
        reinterpret_cast<const kgl_gradient_point_t*>(record->data)[record->count + count - 1];
    const uint32_t before = record->count;
    lastPoint = kglPoint(last.x, last.y, last.z, 1.0f);
    valueMin = runValueMin;
    valueMax = runValueMax;
    record->count += count;
    record->tail = record->count;
    if (pointLimitOn) {
        // One pop per point added to a line over its limit.
        const uint64_t limit = pointLimit;
        const uint64_t kept =
            before >= limit ? before : std::min<uint64_t>(uint64_t(before) + count, limit);
        for (uint64_t pops = uint64_t(before) + count - kept; pops > 0; --pops)
            points.PopFront();
    }
}

void kglGradientLine::AppendColumn(double x, std::shared_ptr<const std::vector<float>> ys,
                                   const float* values, uint32_t count)
{
    if (ys == nullptr || values == nullptr || count == 0 || ys->size() < count)
        return;
    {
        StoreLock lock(points);
        if (pointLimitOn || m_ColumnYs != nullptr || points.GetCount() != 0) {
            // Onto points, or a limit to keep: as AppendPoints does.
            const float* y = ys->data();
            AppendPoints(count, [x, y, values](uint32_t k) {
                return kglGradientLinePoint{x, double(y[k]), double(values[k]), double(values[k])};
            });
            return;
        }
        ParkEmptyPointsUnlocked();
        AppendColumnUnlocked(float(x), std::move(ys), values, count);
    }
    Invalidate();
}

void kglGradientLine::AppendColumnUnlocked(float column,
                                           std::shared_ptr<const std::vector<float>> ys,
                                           const float* values, uint32_t count)
{
    const float* y = ys->data();
    ColumnEnds ends;
    const float z = values[0];
    ends.ends = {y[0], y[0], z, z};
    bounds.min = kglPoint(column, y[0], z, 1.0f);
    bounds.max = bounds.min;
    ends.valueMin = valueMin;
    ends.valueMax = valueMax;
    const ColumnEnds seeds = ends;
    const bool seedsPlain = std::none_of(seeds.ends.begin(), seeds.ends.end(),
                                         [](float end) { return std::isnan(end); });
    if (!FoldColumn(y, values, count, &ends) || !seedsPlain) {
        // NaN or zeros, whose sign a fold in order keeps: folded again in order.
        ends = seeds;
        FoldColumnInOrder(y, values, count, &ends);
    }
    bounds.min.y = ends.ends[0];
    bounds.max.y = ends.ends[1];
    bounds.min.z = ends.ends[2];
    bounds.max.z = ends.ends[3];
    valueMin = ends.valueMin;
    valueMax = ends.valueMax;
    lastPoint = kglPoint(column, y[count - 1], values[count - 1], 1.0f);
    m_ColumnYs = std::move(ys);
    m_ColumnX = column;
    m_ColumnCount = count;
    m_ColumnValues = values;
}

void kglGradientLine::MakePointsWritableUnlocked()
{
    // The shared empty slots are never written: the store takes its own first.
    if (points.Record() != nullptr
        && points.Record()->data == reinterpret_cast<uint8_t*>(SharedEmptySlots()))
        DataStore_OwnSlots(points.Record());
    if (m_ColumnYs == nullptr)
        return;
    const kglLinePoints column = ReadPointsUnlocked();
    const std::shared_ptr<const std::vector<float>> ys = m_ColumnYs; // read below
    DropColumnUnlocked();
    points.Reserve(column.count);
    for (uint32_t i = 0; i < column.count; ++i)
        points.Append(column[i]);
}

void kglGradientLine::ParkEmptyPointsUnlocked()
{
    DataStore_base* record = points.Record();
    if (record != nullptr && record->count == 0 && !record->slotsLent
        && record->capacity <= kSharedEmptySlots)
        DataStore_LendSlots(record, SharedEmptySlots(), record->capacity, true);
}

void kglGradientLine::DropColumnUnlocked()
{
    m_ColumnYs.reset();
    m_ColumnCount = 0;
    m_ColumnValues = nullptr;
}

void kglGradientLine::CopyPointsFrom(kglGradientLine& other)
{
    if (&other == this)
        return;
    StoreLock lock(points);
    StoreLock otherLock(other.points);
    ResetUnlocked();
    const kglLinePoints from = other.ReadPointsUnlocked();
    const uint32_t count = from.count;
    // No point added: what Clear() left (the last point stays).
    if (count == 0)
        return;
    kgl_gradient_point_t* out = BeginAppend(count);
    if (out == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = from[i];
    DataStore_base* record = points.Record();
    record->count = count;
    record->tail = count;
    bounds.min = other.bounds.min;
    bounds.max = other.bounds.max;
    valueMin = other.valueMin;
    valueMax = other.valueMax;
    lastPoint = other.lastPoint;
}

bool kglGradientLine::EditPointUnlocked(uint32_t index, bool removeOld,
                                        const kglGradientLinePoint* added)
{
    MakePointsWritableUnlocked();
    const uint32_t count = points.GetCount();
    if (added != nullptr && !removeOld && index == count) {
        AppendUnlocked(added->x, added->y, added->z, added->value);
        return true;
    }
    // Point 0 starts the fold of the bounds: changing it changes every end.
    if (index == 0 || index >= count || (added == nullptr && !removeOld))
        return false;
    points.Linearize();
    auto* data = reinterpret_cast<kgl_gradient_point_t*>(points.Record()->data);
    const kgl_gradient_point_t element =
        added != nullptr ? kgl_gradient_point_t{float(added->value), float(added->x),
                                                float(added->y), float(added->z), 1.0f}
                         : kgl_gradient_point_t{};
    kglBox edited = bounds;
    double newValueMin = valueMin;
    double newValueMax = valueMax;
    if (removeOld) {
        const kgl_gradient_point_t& old = data[index];
        const float coordinates[3] = {old.x, old.y, old.z};
        for (int axis = 0; axis < 3; ++axis)
            if (!RemovalKeepsEnds(coordinates[axis], bounds.min[axis], bounds.max[axis]))
                return false;
        // The value range folds the doubles given, of which only floats are
        // kept: a float strictly inside by more than its rounding, or a range
        // of one value that point 0 still holds.
        const float value = old.value;
        const bool inside = double(std::nextafter(value, -HUGE_VALF)) > valueMin
                         && double(std::nextafter(value, HUGE_VALF)) < valueMax;
        const bool single = valueMin == valueMax && valueMin != 0.0 && !std::isnan(data[0].value);
        if (!std::isnan(value) && !inside && !single)
            return false;
    }
    if (added != nullptr) {
        const float coordinates[3] = {element.x, element.y, element.z};
        for (int axis = 0; axis < 3; ++axis)
            if (!WidenEnds(coordinates[axis], edited.min[axis], edited.max[axis]))
                return false;
        if (!WidenEnds(added->value, newValueMin, newValueMax))
            return false;
    }
    if (removeOld && added != nullptr)
        data[index] = element;
    else if (added != nullptr)
        points.Insert(element, index);
    else
        points.RemoveAt(index);
    bounds = edited;
    valueMin = newValueMin;
    valueMax = newValueMax;
    const kgl_gradient_point_t last = points.Get(points.GetCount() - 1);
    lastPoint = kglPoint(last.x, last.y, last.z, 1.0f);
    return true;
}

bool kglGradientLine::TryReplacePoint(uint32_t index, const kglGradientLinePoint& p)
{
    {
        StoreLock lock(points);
        if (!EditPointUnlocked(index, true, &p))
            return false;
    }
    Invalidate();
    return true;
}

bool kglGradientLine::TryInsertPoint(uint32_t index, const kglGradientLinePoint& p)
{
    {
        StoreLock lock(points);
        if (!EditPointUnlocked(index, false, &p))
            return false;
    }
    Invalidate();
    return true;
}

bool kglGradientLine::TryRemovePoint(uint32_t index)
{
    {
        StoreLock lock(points);
        if (!EditPointUnlocked(index, true, nullptr))
            return false;
    }
    Invalidate();
    return true;
}

void kglGradientLine::ResetUnlocked()
{
    DropColumnUnlocked();
    points.Clear();
    bounds = kglBox();
    valueMin = DBL_MAX;
    valueMax = std::numeric_limits<double>::lowest();
    Invalidate();
}

void kglGradientLine::Clear()
{
    StoreLock lock(points);
    ResetUnlocked();
}

void kglGradientLine::SetPoints(const DataStore_base* xs, const DataStore_base* ys)
{
    const uint32_t n = std::min(RealCount(xs), RealCount(ys));
    StoreLock lock(points);
    ResetUnlocked();
    for (uint32_t i = 0; i < n; ++i)
        AddPoint(RealAt(xs, i), RealAt(ys, i), 1.0, 1.0);
}

void kglGradientLine::SetPoints(const ComplexArray& xs, const ComplexArray& ys)
{
    SetPoints(xs.Record(), ys.Record());
}

uint32_t kglGradientLine::GetPointCount()
{
    StoreLock lock(points);
    return m_ColumnYs != nullptr ? m_ColumnCount : points.GetCount();
}

kgl_gradient_point_t kglGradientLine::GetPoint(uint32_t index)
{
    StoreLock lock(points);
    if (m_ColumnYs == nullptr)
        return points.Get(index);
    return index < m_ColumnCount ? ReadPointsUnlocked()[index] : kgl_gradient_point_t{};
}

kglLinePoints kglGradientLine::ReadPointsUnlocked()
{
    kglLinePoints read;
    if (m_ColumnYs != nullptr) {
        read.count = m_ColumnCount;
        read.values = m_ColumnValues;
        read.ys = m_ColumnYs->data();
        read.columnX = m_ColumnX;
        return read;
    }
    points.Linearize();
    const DataStore_base* record = points.Record();
    if (record != nullptr && record->count > 0) {
        read.count = record->count;
        read.stored = reinterpret_cast<const kgl_gradient_point_t*>(record->data);
    }
    return read;
}

kglBox kglGradientLine::GetBoundsLocked()
{
    StoreLock lock(points);
    return bounds;
}

void kglGradientLine::GetValueRange(double* minimum, double* maximum)
{
    StoreLock lock(points);
    if (minimum != nullptr)
        *minimum = valueMin;
    if (maximum != nullptr)
        *maximum = valueMax;
}

void kglGradientLine::AddChangeCount(const kglChangeCount& count)
{
    if (!count)
        return;
    std::lock_guard<std::mutex> lock(m_ChangeMutex);
    // Counts of surfaces that are gone make room.
    m_ChangeCounts.erase(std::remove_if(m_ChangeCounts.begin(), m_ChangeCounts.end(),
                                        [](const std::weak_ptr<std::atomic<uint64_t>>& held) {
                                            return held.expired();
                                        }),
                         m_ChangeCounts.end());
    for (const auto& held : m_ChangeCounts)
        if (held.lock() == count)
            return;
    m_ChangeCounts.push_back(count);
    m_Counted.store(true, std::memory_order_release);
}

void kglGradientLine::CountChange()
{
    if (!m_Counted.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_ChangeMutex);
    for (const auto& held : m_ChangeCounts)
        if (const kglChangeCount count = held.lock())
            count->fetch_add(1, std::memory_order_acq_rel);
}

void kglGradientLine::Invalidate()
{
    kglDisplayListObject::Invalidate();
    CountChange();
}

void kglGradientLine::SetColor(const kglColor& c)
{
    kglDisplayListObject::SetColor(c);
    CountChange();
}

void kglGradientLine::SetVisible(bool show)
{
    kglDisplayListObject::SetVisible(show);
    CountChange();
}

void kglGradientLine::Show()
{
    kglDisplayListObject::Show();
    CountChange();
}

void kglGradientLine::Hide()
{
    kglDisplayListObject::Hide();
    CountChange();
}

kglColor kglGradientLine::ColorForValue(float value) const
{
    return gradient != nullptr ? gradient->GetColor(value) : color;
}

void kglGradientLine::BuildList(const kglBox& /*view*/)
{
    color.Apply();
    glLineWidth(GLfloat(lineWidth));
    glPointSize(GLfloat(pointSize));
    if (drawLine) {
        glBegin(GL_LINE_STRIP);
        EmitVertices();
        glEnd();
    }
    if (drawPoints) {
        glBegin(GL_POINTS);
        EmitVertices();
        glEnd();
    }
}

void kglGradientLine::EmitVertices()
{
    StoreLock lock(points);
    const kglLinePoints read = ReadPointsUnlocked();
    for (uint32_t i = 0; i < read.count; ++i) {
        const kgl_gradient_point_t p = read[i];
        if (gradient != nullptr)
            glColor4fv(gradient->GetColor(p.value).Data());
        glVertex4fv(&p.x);
    }
}
