#pragma once
// Element-wise sums and means of sweeps that may differ in length: a shorter
// sweep counts as zero beyond its end, so the result is as long as the longest.

#include "core/ComplexArray.h"
#include "voltammetry/SweepSamples.h"
#include "voltammetry/SweepValues.h"

#include <vector>

namespace SweepAveraging {

// sum[k] += x[k] for every element of x; sum grows to x's length.
void AddInto(ComplexArray& sum, const ComplexArray& x);

// The element-wise mean of the sweeps; false (out untouched) for no sweeps.
bool MeanOf(const std::vector<const ComplexArray*>& sweeps, ComplexArray& out);
bool MeanOf(const std::vector<ComplexArray>& sweeps, ComplexArray& out);

// The same for the samples a ring slot keeps (imaginary parts 0).
void AddInto(SweepValues& sum, const SweepSamples& x);
bool MeanOf(const std::vector<const SweepSamples*>& sweeps, ComplexArray& out);

} // namespace SweepAveraging
