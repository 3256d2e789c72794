#pragma once
// ComplexArray: one array of complex samples (a sweep, a background, a
// potential axis, any intermediate result of the processing) over one owned
// "ComplexDataStore" record, with element access that grows the array,
// element-wise arithmetic, statistics and the two smoothing filters.
//
// Memory: arrays grow to the needed size plus 128 elements and never shrink,
// so working arrays reused across sweeps stop allocating once they have
// reached the sweep length (see the *Into operations).
//
// Thread safety: NOT thread safe. An array is used by one thread at a time;
// owners that share one lock around it (the record's own mutex is not taken).
// Const operations write nothing to an array whose elements lie in order
// (every array that was never popped from the front).

#include "core/Complex.h"
#include "core/ComplexFilters.h"
#include "core/DataStores.h"

#include <cstdint>

class ComplexArray
{
public:
    ComplexArray();
    ComplexArray(const ComplexArray& other);
    // The moved-from array has no record: it behaves as an empty array whose
    // element access returns the fallback element.
    ComplexArray(ComplexArray&& other) noexcept;
    ComplexArray& operator=(const ComplexArray& other);
    ComplexArray& operator=(ComplexArray&& other) noexcept;
    ~ComplexArray();

    // Element access with growth: an index at or past the count makes the
    // count index + 1, the new elements zero. Without a record (or when the
    // array cannot grow) a zeroed fallback element is returned.
    Complex& operator[](uint32_t index);
    // Reading never grows: past the end it gives a zero element.
    const Complex& operator[](uint32_t index) const;
    Complex Get(uint32_t index) const;

    uint32_t GetCount() const;
    void Clear();
    void Reserve(uint32_t count);
    // Makes the count exactly n: new elements are zero, surplus ones dropped
    // (the capacity is kept). False when the array cannot grow.
    bool Resize(uint32_t n);
    void Append(const Complex& value);
    void AppendReal(double value);
    void AppendArray(const ComplexArray& other);

    // Elements from index `from` up to, not including, `to` (cut at the count);
    // an empty array when that range is empty.
    ComplexArray Slice(uint32_t from, uint32_t to) const;
    ComplexArray GetSlice(uint32_t from, uint32_t to) const { return Slice(from, to); }

    // Writes elements start .. start + count - 1 with first, first + step, ...
    // (both parts), growing the array as element access does.
    void FillRamp(uint32_t start, uint32_t count, const Complex& first, const Complex& step);
    // FillRamp with real values (imaginary parts 0). Note the argument order.
    void FillLinear(uint32_t start, uint32_t count, double step, double first);

    ComplexArray Map(ComplexMapFunction function) const;

    // a - b element-wise; the shorter operand counts as zero-extended to the
    // longer one (the operands themselves are not changed).
    ComplexArray operator-(const ComplexArray& b) const;
    ComplexArray operator*(double factor) const;
    ComplexArray operator/(double divisor) const;
    ComplexArray& operator/=(double divisor);
    ComplexArray AddConstant(const Complex& constant) const;
    // Every real part minus 1.314.
    ComplexArray SubtractRealOffset() const;
    ComplexArray Magnitude() const;
    ComplexArray PowerDb() const;

    // Sum of all elements; zero for an empty array.
    Complex Sum() const;
    // Sum divided by the count; zero for an empty array.
    Complex Mean() const;
    // The element with the smallest (largest) real part, the first one on ties;
    // NaN real parts never win. Without a number: (largest double, largest
    // double) for Min, (lowest double, lowest double) for Max.
    Complex Min() const;
    Complex Max() const;

    ComplexArray Reversed() const;
    // n points by linear interpolation over the whole array.
    ComplexArray Resample(uint32_t n) const;

    // The filters of ComplexFilters.h (alignment and width limits explained
    // there); a width outside the limits gives a copy of the array.
    ComplexArray MovingAverage(int width) const;
    ComplexArray MedianFilter(int width) const;
    // The same into an existing array (reused without allocation). `out`
    // must not be this array for MovingAverageInto; MedianFilterInto allows it.
    void MovingAverageInto(ComplexArray& out, int width) const;
    void MedianFilterInto(ComplexArray& out, int width, RunningMedian& scratch) const;

    // Element 0 of the array made linear (elements are then contiguous), or
    // null without a record. Valid until the array next grows.
    Complex* Data();
    const Complex* Data() const;
    DataStore_base* Record() const { return record_; }

private:
    explicit ComplexArray(DataStore_base* record);
    Complex& Fallback();

    DataStore_base* record_;
    Complex fallback_{0.0, 0.0};
};

// Element-wise function(a[i], b[i]) into out. When the counts differ, the
// shorter operand itself is first extended with zero elements to the length
// of the longer one (the caller's array changes), so a sweep minus an empty
// background is the sweep. out may be a or b.
void CombineComplexArrays(ComplexArray& a, ComplexArray& b, ComplexArray& out,
                          ComplexCombineFunction function);
