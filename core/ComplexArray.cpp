/*
 * Implements an array of complex samples on top of one owned DataStore_base record, which may be a
 * ring whose first element is not in slot 0. Bulk operations go through Data or Resize, which
 * straighten the ring so that plain indexing works; single const reads translate the index
 * instead. Most transforms build a new array and leave the source's values alone, while the Into
 * forms write into an array the caller can reuse. A moved-from array has a null record, which
 * reads as empty until copy assignment gives it a new one.
 */
#include "core/ComplexArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The const operator[] returns references to this object, so it has to outlive the call and stay
// unchanged.
const Complex kZero{0.0, 0.0};

// Element i of a linear record.
Complex* Elements(DataStore_base* record)
{
    return reinterpret_cast<Complex*>(record->data);
}

} // namespace

ComplexArray::ComplexArray() : record_(DataStoreKinds::NewComplexDataStore()) {}

// Takes ownership of the record: the destructor frees it, so the caller must not.
ComplexArray::ComplexArray(DataStore_base* record) : record_(record) {}

ComplexArray::ComplexArray(const ComplexArray& other) : ComplexArray()
{
    DataStoreOps::Copy(record_, other.record_);
}

ComplexArray::ComplexArray(ComplexArray&& other) noexcept : record_(other.record_)
{
    other.record_ = nullptr;
}

ComplexArray& ComplexArray::operator=(const ComplexArray& other)
{
    if (this == &other)
        return *this;
    // A moved-from target has no record, so it gets a new one before the copy.
    if (record_ == nullptr)
        record_ = DataStoreKinds::NewComplexDataStore();
    if (other.record_ == nullptr)
        Clear();
    else
        DataStoreOps::Copy(record_, other.record_);
    return *this;
}

ComplexArray& ComplexArray::operator=(ComplexArray&& other) noexcept
{
    // Nothing is freed here: the old content passes to other and lives until that array is
    // destroyed or reassigned.
    std::swap(record_, other.record_);
    return *this;
}

ComplexArray::~ComplexArray()
{
    DataStoreOps::Free(record_);
}

Complex& ComplexArray::Fallback()
{
    // Reset on every use, so a value written through an earlier failed access is not read back
    // later.
    fallback_ = kZero;
    return fallback_;
}

// Sets the count, keeping the leading elements and zeroing new ones. With count 3, capacity 8 and
// n 10, the fill covers slots 3 to 7, and slots 8 and 9 come zeroed from Grow. Shrinking only
// moves the count, so the old values stay behind it, which is why a later growth must clear them.
// On failure the count is unchanged.
bool ComplexArray::Resize(uint32_t n)
{
    if (record_ == nullptr)
        return false;
    DataStoreOps::Linearize(record_);
    const uint32_t count = record_->count;
    if (n > count) {
        const uint32_t capacity = record_->capacity;
        if (DataStoreOps::Grow(record_, n) != DS_OK)
            return false;
        // Slots past the count may hold what an earlier, longer content left;
        // those the growth just opened are zero already.
        std::fill(Elements(record_) + count,
                  Elements(record_) + std::max(count, std::min(n, capacity)), kZero);
    }
    record_->count = n;
    record_->head = 0;
    record_->tail = n;
    return true;
}

// Indexing a non-const array past its end grows it, even when the caller only reads. Index 9 on an
// array of 4 makes the count 10, with zeros in between. When growth fails, the caller gets the
// fallback element and the write is lost.
Complex& ComplexArray::operator[](uint32_t index)
{
    if (record_ == nullptr)
        return Fallback();
    DataStoreOps::Linearize(record_);
    if (index >= record_->count) {
        // The largest index is refused because index + 1 would wrap to 0 and empty the array.
        if (index == std::numeric_limits<uint32_t>::max() || !Resize(index + 1))
            return Fallback();
    }
    return Elements(record_)[index];
}

const Complex& ComplexArray::operator[](uint32_t index) const
{
    // A shared constant, not the fallback: readers on several threads write nothing.
    if (record_ == nullptr || index >= record_->count)
        return kZero;
    return *static_cast<const Complex*>(DataStore_ElementAddress(record_, index));
}

Complex ComplexArray::Get(uint32_t index) const
{
    return (*this)[index];
}

uint32_t ComplexArray::GetCount() const
{
    return record_ ? record_->count : 0;
}

void ComplexArray::Clear()
{
    DataStoreOps::Clear(record_);
}

void ComplexArray::Reserve(uint32_t count)
{
    DataStoreOps::Grow(record_, count);
}

void ComplexArray::Append(const Complex& value)
{
    DataStoreOps::Append(record_, &value);
}

void ComplexArray::AppendReal(double value)
{
    Append(Complex{value, 0.0});
}

void ComplexArray::AppendArray(const ComplexArray& other)
{
    if (record_ == nullptr || other.record_ == nullptr)
        return;
    const uint32_t added = other.GetCount();
    const uint32_t start = GetCount();
    // The sum is taken in 64 bits because two 32-bit counts can wrap. Too long a result leaves the
    // array as it was.
    if (added == 0 || uint64_t(start) + added >= std::numeric_limits<uint32_t>::max())
        return;
    // Copy first: other may be this array.
    if (&other == this) {
        if (!Resize(start + added))
            return;
        // Only the first added elements are read, so an array of 3 becomes 6 with slots 3 to 5
        // repeating slots 0 to 2.
        std::copy(Elements(record_), Elements(record_) + added, Elements(record_) + start);
        return;
    }
    const Complex* source = other.Data();
    if (!Resize(start + added))
        return;
    std::copy(source, source + added, Elements(record_) + start);
}

ComplexArray ComplexArray::Slice(uint32_t from, uint32_t to) const
{
    DataStore_base* slice = DataStoreOps::Slice(record_, from, to);
    if (slice == nullptr)
        return ComplexArray();
    // The private-record constructor adopts the slice, so no second copy is made.
    return ComplexArray(slice);
}

// Writes first + k * step into count slots from start, growing the array if needed and leaving
// other elements alone. On an empty array, start 2, count 3, first 1 and step 0.5 give 0, 0, 1,
// 1.5, 2. Multiplying by k avoids the rounding error a running sum would gather.
void ComplexArray::FillRamp(uint32_t start, uint32_t count, const Complex& first,
                            const Complex& step)
{
    if (record_ == nullptr || count == 0)
        return;
    const uint64_t end = uint64_t(start) + count;
    if (end >= std::numeric_limits<uint32_t>::max())
        return;
    if (end > GetCount() && !Resize(uint32_t(end)))
        return;
    Complex* elements = Data();
    for (uint32_t k = 0; k < count; ++k)
        elements[start + k] = Complex{first.re + k * step.re, first.im + k * step.im};
}

void ComplexArray::FillLinear(uint32_t start, uint32_t count, double step, double first)
{
    FillRamp(start, count, Complex{first, 0.0}, Complex{step, 0.0});
}

ComplexArray ComplexArray::Map(ComplexMapFunction function) const
{
    ComplexArray out;
    if (function == nullptr)
        return out;
    DataStoreOps::MapInto(record_, out.record_, [function](const void* in, void* result) {
        function(static_cast<const Complex*>(in), static_cast<Complex*>(result));
    });
    return out;
}

// Changes its inputs: the shorter of a and b is lengthened with zeros and stays so. With 3 and 5
// elements, writing a[4] grows a to 5 before the pairs are combined. Use operator- where the
// operands must keep their length.
void CombineComplexArrays(ComplexArray& a, ComplexArray& b, ComplexArray& out,
                          ComplexCombineFunction function)
{
    if (function == nullptr)
        return;
    const uint32_t n = std::max(a.GetCount(), b.GetCount());
    // Extending with zeros: element access of the last index grows and zeroes.
    if (n > 0) {
        if (a.GetCount() < n)
            a[n - 1] = kZero;
        if (b.GetCount() < n)
            b[n - 1] = kZero;
    }
    DataStoreOps::Combine(a.Record(), b.Record(), out.Record(),
                          [function](const void* x, const void* y, void* result) {
                              function(static_cast<const Complex*>(x),
                                       static_cast<const Complex*>(y),
                                       static_cast<Complex*>(result));
                          });
}

// Treats the missing tail of the shorter operand as zero without growing it: {5, 7} - {1} gives
// {4, 7}.
ComplexArray ComplexArray::operator-(const ComplexArray& b) const
{
    const uint32_t na = GetCount();
    const uint32_t nb = b.GetCount();
    ComplexArray out;
    if (!out.Resize(std::max(na, nb)))
        return out;
    const Complex* x = Data();
    const Complex* y = b.Data();
    Complex* result = out.Data();
    for (uint32_t i = 0; i < out.GetCount(); ++i) {
        const Complex& left = i < na ? x[i] : kZero;
        const Complex& right = i < nb ? y[i] : kZero;
        ComplexSubtract(&left, &right, &result[i]);
    }
    return out;
}

ComplexArray ComplexArray::operator*(double factor) const
{
    ComplexArray out(*this);
    Complex* elements = out.Data();
    // The bound is the copy's own count, so the loop never runs past what was actually copied.
    for (uint32_t i = 0; i < out.GetCount(); ++i) {
        elements[i].re *= factor;
        elements[i].im *= factor;
    }
    return out;
}

ComplexArray ComplexArray::operator/(double divisor) const
{
    ComplexArray out(*this);
    out /= divisor;
    return out;
}

ComplexArray& ComplexArray::operator/=(double divisor)
{
    Complex* elements = Data();
    for (uint32_t i = 0; i < GetCount(); ++i) {
        elements[i].re /= divisor;
        elements[i].im /= divisor;
    }
    return *this;
}

ComplexArray ComplexArray::AddConstant(const Complex& constant) const
{
    ComplexArray out(*this);
    Complex* elements = out.Data();
    for (uint32_t i = 0; i < out.GetCount(); ++i)
        elements[i] += constant;
    return out;
}

ComplexArray ComplexArray::SubtractRealOffset() const
{
    return AddConstant(Complex{-1.314, 0.0});
}

ComplexArray ComplexArray::Magnitude() const
{
    return Map(ComplexMagnitude);
}

ComplexArray ComplexArray::PowerDb() const
{
    return Map(ComplexPowerDb);
}

Complex ComplexArray::Sum() const
{
    Complex sum = kZero;
    const Complex* elements = Data();
    for (uint32_t i = 0; i < GetCount(); ++i)
        sum += elements[i];
    return sum;
}

Complex ComplexArray::Mean() const
{
    const uint32_t n = GetCount();
    // Avoids 0/0, so an empty array has mean zero rather than NaN.
    if (n == 0)
        return kZero;
    const Complex sum = Sum();
    return Complex{sum.re / n, sum.im / n};
}

// Compares real parts only and returns the whole sample, imaginary part included. NaN real parts
// are skipped and the first of equal minima wins. An empty or all-NaN array returns the largest
// double in both parts.
Complex ComplexArray::Min() const
{
    const double largest = std::numeric_limits<double>::max();
    Complex best{largest, largest};
    bool found = false;
    const Complex* elements = Data();
    for (uint32_t i = 0; i < GetCount(); ++i) {
        if (std::isnan(elements[i].re))
            continue;
        // The found flag lets the first usable sample replace the start value even when it is not
        // smaller, as with an array holding only +infinity.
        if (!found || elements[i].re < best.re) {
            best = elements[i];
            found = true;
        }
    }
    return best;
}

// Mirrors Min: the first of equal maxima wins, and with no usable sample both parts are the lowest
// double.
Complex ComplexArray::Max() const
{
    const double lowest = std::numeric_limits<double>::lowest();
    Complex best{lowest, lowest};
    bool found = false;
    const Complex* elements = Data();
    for (uint32_t i = 0; i < GetCount(); ++i) {
        if (std::isnan(elements[i].re))
            continue;
        if (!found || elements[i].re > best.re) {
            best = elements[i];
            found = true;
        }
    }
    return best;
}

ComplexArray ComplexArray::Reversed() const
{
    ComplexArray out(*this);
    Complex* elements = out.Data();
    if (elements != nullptr)
        std::reverse(elements, elements + out.GetCount());
    return out;
}

// Linear interpolation onto n evenly spaced points that keep both end samples. For {0, 10, 20} and
// n = 5 the step is 2/4 = 0.5, so positions 0, 0.5, 1 and 1.5 give 0, 5, 10, 15, and the last
// sample 20 is added at the end. An empty source gives n zeros.
ComplexArray ComplexArray::Resample(uint32_t n) const
{
    const uint32_t q = GetCount();
    ComplexArray out;
    if (n == 0 || q == 0) {
        out.Resize(n);
        return out;
    }
    if (n == q)
        return *this;
    const Complex* x = Data();
    if (q == 1 || n == 1) {
        // One source point is repeated; one output point is the last one.
        const Complex value = x[q - 1];
        for (uint32_t k = 0; k < n; ++k)
            out.Append(value);
        return out;
    }
    out.Reserve(n);
    const double step = double(q - 1) / double(n - 1);
    // p = k * step rather than a running sum, so rounding cannot add a point.
    for (uint32_t k = 0; k + 1 < n; ++k) {
        const double p = k * step;
        // Keeps i at q - 2 or below, so that x[i + 1] exists.
        if (!(p < double(q - 1)))
            break;
        const uint32_t i = uint32_t(std::floor(p));
        const double f = p - i;
        out.Append(
            Complex{(1.0 - f) * x[i].re + f * x[i + 1].re, (1.0 - f) * x[i].im + f * x[i + 1].im});
    }
    // The loop above makes at most n - 1 points; the last sample is copied here without
    // interpolation, so it is exact.
    while (out.GetCount() < n)
        out.Append(x[q - 1]);
    return out;
}

void ComplexArray::MovingAverageInto(ComplexArray& out, int width) const
{
    // The average needs neighbours that writing in place would already have replaced, so the
    // result is built in a temporary. MovingAverage calls back with a different array, which ends
    // the recursion.
    if (&out == this) {
        out = MovingAverage(width);
        return;
    }
    const uint32_t n = GetCount();
    if (!out.Resize(n) || n == 0)
        return;
    CentredMovingAverage(Data(), n, width, out.Data());
}

ComplexArray ComplexArray::MovingAverage(int width) const
{
    ComplexArray out;
    MovingAverageInto(out, width);
    return out;
}

// The caller supplies the scratch object, so one RunningMedian can serve many sweeps; MedianFilter
// creates a new one per call.
void ComplexArray::MedianFilterInto(ComplexArray& out, int width, RunningMedian& scratch) const
{
    const uint32_t n = GetCount();
    if (!out.Resize(n) || n == 0)
        return;
    scratch.Filter(Data(), n, width, out.Data());
}

ComplexArray ComplexArray::MedianFilter(int width) const
{
    ComplexArray out;
    RunningMedian scratch;
    MedianFilterInto(out, width, scratch);
    return out;
}

// Returns the elements as one run starting at slot 0, or null without a record or storage; callers
// loop by count, so null is not read for an empty array. Fetch the pointer again after anything
// that can grow the array.
Complex* ComplexArray::Data()
{
    if (record_ == nullptr || record_->data == nullptr)
        return nullptr;
    // Only a wrapped ring is moved, so readers of a linear array write nothing.
    if (record_->head != 0)
        DataStoreOps::Linearize(record_);
    return Elements(record_);
}

// A const array whose head is not 0 is therefore still rearranged here, so threads may share it as
// read-only only once it is linear.
const Complex* ComplexArray::Data() const
{
    // Linearising moves elements but leaves the array's value unchanged.
    return const_cast<ComplexArray*>(this)->Data();
}
