#pragma once
// Which tick labels an axis strip draws. Each label is centred on its tick
// along the strip. A label is left out when it would run past either end of
// the room the strip has for labels (its end fields, its end values) or when
// the caller found it blocked (by a range control or the title); the tick
// mark stays in both cases. What is left is thinned to the labels of every
// k-th multiple of the step, k the smallest that keeps neighbours apart, so
// the labels that remain fall on round values and zero keeps its label.
// Pure functions, callable from any thread.

#include <cstddef>
#include <string>
#include <vector>

struct kglTickLabel
{
    long long multiple = 0; // the tick's value divided by the step
    int centre = 0;         // the tick's pixel along the strip
    int length = 0;         // the label's extent along the strip
    bool blocked = false;
};

// Where a label of that length starts when centred on centre.
inline int kglTickLabelStart(int centre, int length)
{
    return centre - length / 2;
}

// The indexes of the labels to draw, in the order of their centres. Each
// kept label lies in [from, to) and keeps gap pixels from its neighbours.
// spacing, when given, receives the k used (1: every label that fits is kept).
std::vector<size_t> kglChooseTickLabels(const std::vector<kglTickLabel>& labels, int from, int to,
                                        int gap, long long* spacing = nullptr);

// The texts without the decimals that every one of them shows as zeros
// ("-10000.0", "0.0", "5000.0" become "-10000", "0", "5000"): shorter labels
// for a strip that has no room for the longer ones. Texts in exponent form,
// or any without a decimal point, leave all of them as they are.
std::vector<std::string> kglDropSharedZeroDecimals(const std::vector<std::string>& texts);
