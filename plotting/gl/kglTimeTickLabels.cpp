/*
 * Lays out the labels of a time axis by trying the full text form first and a shorter one if too
 * few labels survive. Each attempt formats all the ticks, measures them with the caller's width
 * function and lets the shared tick label chooser thin them out. Unusable steps or an empty tick
 * list give a layout without labels.
 */
#include "plotting/gl/kglTimeTickLabels.h"

#include "plotting/gl/kglTickLabelLayout.h"

#include <algorithm>
#include <cmath>

namespace {

struct FormChoice
{
    std::vector<kglPlacedTimeTick> labels;
    long long spacing = 1;
};

FormChoice Place(const std::vector<kglTimeTick>& ticks, double step, const rzHighTime& reference,
                 const rzHighTimeDisplaySettings& settings, rzHighTimeTickForm form,
                 const std::function<int(const wxString&)>& width, int from, int to, int gap)
{
    std::vector<wxString> texts;
    std::vector<kglTickLabel> labels;
    for (const kglTimeTick& tick : ticks) {
        const rzHighTime time = rzHighTime::AddSeconds(reference, tick.seconds);
        texts.push_back(FormatHighTimeTick(time, reference, settings, form, step));
        // Rounding matters because the chooser tests divisibility: a quotient of 2.9999999 has to
        // become 3, not 2. The text is pushed first so that back() is the one being measured.
        labels.push_back(
            {std::llround(tick.seconds / step), tick.centre, width(texts.back()), false});
    }
    FormChoice choice;
    // labels, texts and ticks run in parallel, so an index returned for one is valid in the
    // others.
    for (size_t i : kglChooseTickLabels(labels, from, to, gap, &choice.spacing))
        choice.labels.push_back({ticks[i].centre, texts[i]});
    return choice;
}

} // namespace

kglTimeTickLayout kglLayOutTimeTicks(const std::vector<kglTimeTick>& ticks, double step,
                                     const rzHighTime& reference,
                                     const rzHighTimeDisplaySettings& settings,
                                     const std::function<int(const wxString&)>& width, int from,
                                     int to, int gap)
{
    kglTimeTickLayout layout;
    if (ticks.empty() || !(step > 0.0) || !std::isfinite(step))
        return layout;
    int inRoom = 0;
    for (const kglTimeTick& tick : ticks)
        inRoom += tick.centre >= from && tick.centre < to;
    FormChoice full = Place(ticks, step, reference, settings, RZ_TICK_FULL, width, from, to, gap);
    // With 7 grid lines in the room, 3 labels are enough (2 * 3 + 1 = 7) but 2 are not (5). The
    // test for empty is needed because 0 labels would otherwise pass when only one line is in the
    // room.
    if (!full.labels.empty() && 2 * int(full.labels.size()) + 1 >= inRoom) {
        layout.labels = std::move(full.labels);
        return layout;
    }
    // The largest distance on either side of the reference decides the short form, so that one
    // form serves all the ticks.
    double farthest = 0.0;
    for (const kglTimeTick& tick : ticks)
        farthest = std::max(farthest, std::fabs(tick.seconds));
    layout.form = ShortHighTimeTickForm(settings.mode, farthest);
    layout.labels =
        Place(ticks, step, reference, settings, layout.form, width, from, to, gap).labels;
    return layout;
}
