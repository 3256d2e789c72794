#include "plotting/gl/kglGradientLine.h"

#include "core/ComplexArray.h"
#include "plotting/gl/kglGradientColor.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>

namespace {

// Holds a store's own lock for a scope.
class StoreLock {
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

void kglGradientLine::ResetUnlocked()
{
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
    return points.GetCount();
}

kgl_gradient_point_t kglGradientLine::GetPoint(uint32_t index)
{
    StoreLock lock(points);
    return points.Get(index);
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
    points.Linearize();
    const DataStore_base* record = points.Record();
    if (record == nullptr)
        return;
    const auto* data = reinterpret_cast<const kgl_gradient_point_t*>(record->data);
    for (uint32_t i = 0; i < record->count; ++i) {
        const kgl_gradient_point_t& p = data[i];
        if (gradient != nullptr)
            glColor4fv(gradient->GetColor(p.value).Data());
        glVertex4fv(&p.x);
    }
}
