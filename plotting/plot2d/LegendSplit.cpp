/*
 * Divides the shared pixels between legend and plot; raising both the wish and the upper bound to
 * the least keeps std::clamp's bounds in order for any total.
 */
#include "plotting/plot2d/LegendSplit.h"

#include <algorithm>

LegendSplit::LegendSplit(int wanted, int least, int plotRoom)
    : m_wanted(std::max(wanted, std::max(least, 0))),
      m_least(std::max(least, 0)),
      m_plotRoom(std::max(plotRoom, 0))
{}

int LegendSplit::Most(int total) const
{
    return std::max(m_least, total - m_plotRoom);
}

int LegendSplit::Extent(int total) const
{
    return std::min(m_wanted, Most(total));
}

int LegendSplit::Clamp(int chosen, int total) const
{
    return std::clamp(chosen, m_least, Most(total));
}
