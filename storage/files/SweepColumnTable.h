#pragma once
// The sweeps of the tab-separated and Tarheel files once read: one column of x
// values (the potential of each sample) and one column per sweep. Both files
// answer the sweep operations of a data file from it by the same rules.

#include "core/ComplexArray.h"
#include "core/rzHighTime.h"

#include <cstdint>
#include <vector>

class SweepColumnTable
{
public:
    // One column per 8 ms of the given time (whole seconds x 1000 + fraction x
    // 1000, times 0.125, truncated). False for a negative, non-finite or too
    // large time.
    static bool ColumnIndexForTime(const rzHighTime& time, uint32_t* index);

    void Clear();
    int GetColumnCount() const { return int(m_columns.size()); }
    const ComplexArray& XValues() const { return m_xValues; }
    ComplexArray& XValues() { return m_xValues; }
    std::vector<ComplexArray>& Columns() { return m_columns; }

    ComplexArray GetXValues() const { return m_xValues; }
    // A copy of the column; an empty array for an index out of range.
    ComplexArray GetColumn(int index) const;
    // A copy of every column; empty when the table has no rows or no columns.
    std::vector<ComplexArray> GetAllColumns() const;

    // 0 when the target then holds at least one element, else -1.
    int GetWaveform(ComplexArray& target) const;
    int GetRecordAtTime(const rzHighTime& time, ComplexArray& target) const;

private:
    ComplexArray m_xValues;
    std::vector<ComplexArray> m_columns;
};
