/*
 * Decides which tick labels of an axis strip are drawn and shortens their texts. Selection
 * discards labels that are blocked or overrun the strip, sorts the rest by pixel, then tries wider
 * and wider spacings of the tick multiple until neighbours no longer crowd each other. Trimming
 * the texts is a separate pass over strings alone, and neither function keeps state between calls.
 */
#include "plotting/gl/kglTickLabelLayout.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Fits(const kglTickLabel& label, int from, int to)
{
    const int start = kglTickLabelStart(label.centre, label.length);
    return !label.blocked && start >= from && start + label.length <= to;
}

bool IsMultipleOf(long long multiple, long long k)
{
    return multiple % k == 0; // also for negative multiples
}

} // namespace

std::vector<size_t> kglChooseTickLabels(const std::vector<kglTickLabel>& labels, int from, int to,
                                        int gap, long long* spacing)
{
    if (spacing != nullptr)
        *spacing = 1;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < labels.size(); ++i)
        if (Fits(labels[i], from, to))
            candidates.push_back(i);
    std::vector<size_t> kept;
    if (candidates.empty())
        return kept;
    // Neighbours along the strip (a vertical strip lists its ticks bottom up).
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](size_t a, size_t b) { return labels[a].centre < labels[b].centre; });
    // Take five labels 30 long at centres 20, 40, 60, 80 and 100, with multiples -2 to 2 and gap
    // 4. k = 1 fails because the second starts at 25, before 35 + 4; k = 2 keeps -2, 0 and 2,
    // which start at 5, 45 and 85.
    for (long long k = 1; k <= static_cast<long long>(labels.size()); ++k) {
        kept.clear();
        bool apart = true;
        int previousEnd = 0;
        for (size_t i : candidates) {
            if (!IsMultipleOf(labels[i].multiple, k))
                continue;
            const int start = kglTickLabelStart(labels[i].centre, labels[i].length);
            if (!kept.empty() && start < previousEnd + gap) {
                apart = false;
                break;
            }
            kept.push_back(i);
            previousEnd = start + labels[i].length;
        }
        // An empty selection also counts as apart, so it must not end the search.
        if (apart && !kept.empty()) {
            if (spacing != nullptr)
                *spacing = k;
            return kept;
        }
    }
    if (spacing != nullptr)
        *spacing = static_cast<long long>(labels.size()) + 1;
    // No spacing keeps two apart: the one label nearest zero.
    kept.clear();
    // The strict comparison lets the lower centre win a tie such as -3 and 3.
    for (size_t i : candidates)
        if (kept.empty() || std::llabs(labels[i].multiple) < std::llabs(labels[kept[0]].multiple))
            kept = {i};
    return kept;
}

std::vector<std::string> kglDropSharedZeroDecimals(const std::vector<std::string>& texts)
{
    size_t shared = std::string::npos; // zeros every text ends with
    bool allDecimals = true;           // every text's decimals are all zeros
    for (const std::string& text : texts) {
        const size_t point = text.find('.');
        if (point == std::string::npos || text.find_first_of("eE") != std::string::npos)
            return texts;
        const size_t decimals = text.size() - point - 1;
        const size_t lastNonZero = text.find_last_not_of('0');
        // The point stops the run of zeros, so "100.00" counts 2 and zeros cannot exceed decimals.
        const size_t zeros = text.size() - 1 - lastNonZero;
        shared = std::min(shared, zeros);
        allDecimals = allDecimals && zeros == decimals;
    }
    // npos is left over when texts is empty.
    if (shared == 0 || shared == std::string::npos)
        return texts;
    std::vector<std::string> shorter;
    // For "1.50" and "2.00" shared is 1, which gives "1.5" and "2.0".
    for (const std::string& text : texts) {
        // The point goes with the last decimal.
        const size_t cut =
            allDecimals && text.size() - text.find('.') - 1 == shared ? shared + 1 : shared;
        shorter.push_back(text.substr(0, text.size() - cut));
    }
    return shorter;
}
