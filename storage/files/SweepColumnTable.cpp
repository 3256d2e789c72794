/*
 * Answers sweep queries from one x column and a list of sweep columns; a time lookup goes through
 * ColumnIndexForTime and then checks the result against the number of columns.
 */
#include "storage/files/SweepColumnTable.h"

#include <cmath>
#include <limits>

bool SweepColumnTable::ColumnIndexForTime(const rzHighTime& time, uint32_t* index)
{
    const double milliseconds = double(time.seconds) * 1000.0 + time.fraction * 1000.0;
    const double column = milliseconds * 0.125;
    // The negated test also catches NaN. Truncation lets a column just below 2^32 fit: 1 s and
    // 0.02 s give 1020 ms, 127.5, index 127.
    if (!(column >= 0.0) || column >= double(std::numeric_limits<uint32_t>::max()) + 1.0)
        return false;
    *index = uint32_t(column);
    return true;
}

void SweepColumnTable::Clear()
{
    m_xValues.Clear();
    m_columns.clear();
}

ComplexArray SweepColumnTable::GetColumn(int index) const
{
    if (index < 0 || size_t(index) >= m_columns.size())
        return ComplexArray();
    return m_columns[size_t(index)];
}

std::vector<ComplexArray> SweepColumnTable::GetAllColumns() const
{
    if (m_columns.empty() || m_xValues.GetCount() == 0)
        return {};
    return m_columns;
}

int SweepColumnTable::GetWaveform(ComplexArray& target) const
{
    target = m_xValues;
    return target.GetCount() > 0 ? 0 : -1;
}

int SweepColumnTable::GetRecordAtTime(const rzHighTime& time, ComplexArray& target) const
{
    uint32_t index = 0;
    if (!ColumnIndexForTime(time, &index) || index >= m_columns.size()) {
        // A miss empties the target, so no earlier sweep stays in it.
        target.Clear();
        return -1;
    }
    target = m_columns[index];
    return target.GetCount() > 0 ? 0 : -1;
}
