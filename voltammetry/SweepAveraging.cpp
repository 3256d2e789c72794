/*
 * Adds sweeps element by element into a local sum that grows to the longest one, then divides by
 * the number of sweeps. Ring samples, held as floats or doubles, are summed as plain doubles and
 * become complex only in the final mean.
 */
#include "voltammetry/SweepAveraging.h"

namespace SweepAveraging {

void AddInto(ComplexArray& sum, const ComplexArray& x)
{
    const uint32_t n = x.GetCount();
    if (n == 0)
        return;
    // The sum grows but never shrinks; the additions below need the new elements to start at zero.
    if (sum.GetCount() < n && !sum.Resize(n))
        return;
    Complex* out = sum.Data();
    const Complex* in = x.Data();
    for (uint32_t k = 0; k < n; ++k)
        out[k] += in[k];
}

bool MeanOf(const std::vector<const ComplexArray*>& sweeps, ComplexArray& out)
{
    if (sweeps.empty())
        return false;
    ComplexArray sum;
    for (const ComplexArray* sweep : sweeps)
        AddInto(sum, *sweep);
    // Short sweeps still count in the divisor: {2, 4} and {6} give {4, 2}. Since the sum is local,
    // `out` may be one of the inputs.
    sum /= double(sweeps.size());
    out = std::move(sum);
    return true;
}

bool MeanOf(const std::vector<ComplexArray>& sweeps, ComplexArray& out)
{
    std::vector<const ComplexArray*> pointers;
    pointers.reserve(sweeps.size());
    for (const ComplexArray& sweep : sweeps)
        pointers.push_back(&sweep);
    return MeanOf(pointers, out);
}

namespace {

template <typename T>
void AddValuesInto(SweepValues& sum, const T* in, uint32_t n)
{
    if (n == 0)
        return;
    if (sum.GetCount() < n)
        sum.Resize(n);
    double* out = sum.Data();
    for (uint32_t k = 0; k < n; ++k)
        out[k] += double(in[k]);
}

} // namespace

void AddInto(SweepValues& sum, const SweepSamples& x)
{
    if (x.IsWide())
        AddValuesInto(sum, x.Doubles(), x.GetCount());
    else
        AddValuesInto(sum, x.Floats(), x.GetCount());
}

bool MeanOf(const std::vector<const SweepSamples*>& sweeps, ComplexArray& out)
{
    if (sweeps.empty())
        return false;
    SweepValues sum;
    for (const SweepSamples* sweep : sweeps)
        AddInto(sum, *sweep);
    ComplexArray mean;
    const uint32_t n = sum.GetCount();
    // If all sweeps are empty, `out` becomes empty and the result is still true.
    if (n > 0 && mean.Resize(n)) {
        const double count = double(sweeps.size());
        Complex* to = mean.Data();
        for (uint32_t k = 0; k < n; ++k)
            to[k] = Complex{sum.Data()[k] / count, 0.0};
    }
    out = std::move(mean);
    return true;
}

} // namespace SweepAveraging
