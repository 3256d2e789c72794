#include "core/ComplexFilters.h"

#include <algorithm>
#include <cmath>

namespace {

// A strict weak order on doubles that puts NaN above every number, so a NaN
// sample can be found again and removed from the sorted window.
bool SortsBefore(double a, double b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

Complex MeanOf(const Complex& sum, std::size_t count)
{
    const double n = static_cast<double>(count);
    return Complex{sum.re / n, sum.im / n};
}

void CopySamples(const Complex* x, std::size_t count, Complex* y)
{
    if (x != y)
        std::copy(x, x + count, y);
}

} // namespace

bool MovingAverageWidthSupported(std::size_t count, int width)
{
    return width >= 1 && static_cast<std::size_t>(width) + 2 <= count;
}

bool MedianWidthSupported(std::size_t count, int width)
{
    return width >= 1 && static_cast<std::size_t>(width) <= count;
}

void CentredMovingAverage(const Complex* x, std::size_t count, int width, Complex* y)
{
    if (!MovingAverageWidthSupported(count, width)) {
        CopySamples(x, count, y);
        return;
    }
    const std::size_t a = static_cast<std::size_t>(width);
    const std::size_t n = count;

    // Leading edge: windows of 2, 4, 6, ... samples from the start.
    Complex sum{0.0, 0.0};
    std::size_t summed = 0;
    for (std::size_t k = 0; k <= (a - 1) / 2; ++k) {
        while (summed < 2 * k + 2)
            sum += x[summed++];
        y[k] = MeanOf(sum, summed);
    }

    // Middle: one running sum of the last a samples.
    sum = Complex{0.0, 0.0};
    for (std::size_t i = 0; i < a; ++i)
        sum += x[i];
    for (std::size_t i = a; i < n; ++i) {
        sum -= x[i - a];
        sum += x[i];
        y[i - (a + 1) / 2] = MeanOf(sum, a);
    }

    // Trailing edge: windows of 2, 4, 6, ... samples up to the end.
    sum = Complex{0.0, 0.0};
    summed = 0;
    for (std::size_t k = 0; k < (a + 2) / 2; ++k) {
        while (summed < 2 * k + 2) {
            sum += x[n - 1 - summed];
            ++summed;
        }
        y[n - 2 - k] = MeanOf(sum, summed);
    }

    y[n - 1] = x[n - 1];
}

void RunningMedian::Filter(const Complex* x, std::size_t count, int width, Complex* y)
{
    if (!MedianWidthSupported(count, width)) {
        CopySamples(x, count, y);
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t n = count;

    for (std::size_t i = 0; i < (w + 1) / 2; ++i)
        y[i] = x[i];

    Start(x, w);
    for (std::size_t i = w; i < n; ++i) {
        // Read the new sample before writing: x and y may be one array.
        const double newest = x[i].re;
        y[i - w / 2] = Complex{Median(), 0.0};
        Replace(ring_[oldest_], newest);
    }

    for (std::size_t i = n - w / 2; i < n; ++i)
        y[i] = x[i];
}

void RunningMedian::Start(const Complex* x, std::size_t width)
{
    ring_.resize(width);
    sorted_.resize(width);
    for (std::size_t i = 0; i < width; ++i)
        ring_[i] = x[i].re;
    std::copy(ring_.begin(), ring_.end(), sorted_.begin());
    std::sort(sorted_.begin(), sorted_.end(), SortsBefore);
    oldest_ = 0;
}

// Removes the oldest sample from the sorted table and inserts the newest in
// one move of the entries between their two places. An equal value is
// inserted before the existing ones.
void RunningMedian::Replace(double oldest, double newest)
{
    ring_[oldest_] = newest;
    oldest_ = (oldest_ + 1 == ring_.size()) ? 0 : oldest_ + 1;

    const auto begin = sorted_.begin();
    const auto end = sorted_.end();
    const auto removed = std::lower_bound(begin, end, oldest, SortsBefore);
    const auto place = std::lower_bound(begin, end, newest, SortsBefore);
    if (place > removed) {
        // Entries after the removed one, up to the new place, move down one.
        std::copy(removed + 1, place, removed);
        *(place - 1) = newest;
    } else {
        // Entries from the new place up to the removed one move up one.
        std::copy_backward(place, removed, removed + 1);
        *place = newest;
    }
}

double RunningMedian::Median() const
{
    const std::size_t w = sorted_.size();
    if (w % 2 == 1)
        return sorted_[w / 2];
    return (sorted_[w / 2 - 1] + sorted_[w / 2]) / 2.0;
}
