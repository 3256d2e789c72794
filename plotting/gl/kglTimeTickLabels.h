#pragma once
// Which labels a time axis draws at the grid lines of a time plot, and in
// which form. The display's own form is kept while it labels at least every
// other grid line between the ends; otherwise every label takes the shortest form of the same
// clock that the span needs (seconds, m:ss or h:mm:ss), so the lines between
// the ends keep their times. Labels are chosen as kglChooseTickLabels does.
// Pure; callable from any thread.

#include "core/rzHighTime.h"
#include "widgets/rzHighTimeText.h"

#include <functional>
#include <vector>

struct kglTimeTick
{
    double seconds = 0.0; // since the reference time
    int centre = 0;       // the grid line's column along the strip
};

struct kglPlacedTimeTick
{
    int centre = 0;
    wxString text;
};

struct kglTimeTickLayout
{
    rzHighTimeTickForm form = RZ_TICK_FULL;
    std::vector<kglPlacedTimeTick> labels;
};

// ticks: in order, step apart; width measures a text; labels lie in [from, to)
// with gap pixels between neighbours.
kglTimeTickLayout kglLayOutTimeTicks(const std::vector<kglTimeTick>& ticks, double step,
                                     const rzHighTime& reference,
                                     const rzHighTimeDisplaySettings& settings,
                                     const std::function<int(const wxString&)>& width, int from,
                                     int to, int gap);
