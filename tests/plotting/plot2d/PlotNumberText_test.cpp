/*
 * Checks a filter for typed number text, a strict parser and a printf-style formatter. Text that
 * passes the filter can still fail the parser: 1e5e3 is kept by the one and refused by the other.
 */
#include "plotting/plot2d/PlotNumberText.h"

#include <gtest/gtest.h>

TEST(PlotNumberText, FilterKeepsWhatCanFormANumber)
{
    // In the first case the minus after a digit and the second point are dropped, but the minus
    // right after e stays.
    const struct
    {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"1-2.5.0e-3-x", "12.50e-3"},
        {"-", "-"},
        {"--5", "-5"},
        {"abc", ""},
        {"1e5e3", "1e5e3"},
        {"-1.5E-2", "-1.5E-2"},
        {" 3,5", "35"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterNumberText(c.typed), c.kept) << c.typed;
}

TEST(PlotNumberText, ParseAcceptsOnlyWholeFiniteNumbers)
{
    double v = 0;
    EXPECT_TRUE(ParsePlotNumber("12.50e-3", &v));
    EXPECT_DOUBLE_EQ(v, 0.0125);
    EXPECT_TRUE(ParsePlotNumber(" -4 ", &v));
    EXPECT_EQ(v, -4);
    // A value no parse here would give, so the last check shows that a failed parse leaves the
    // output alone.
    v = 7;
    for (const char* bad : {"", "-", "1e5e3", "1e999", "nan", "inf", "3,5", "e"})
        EXPECT_FALSE(ParsePlotNumber(bad, &v)) << bad;
    EXPECT_EQ(v, 7);
}

TEST(PlotNumberText, FormatUsesThePrintfFormat)
{
    EXPECT_EQ(FormatPlotNumber("%0.3f", 1.23456), "1.235");
    // 12345 lies exactly halfway between the two candidates, and the tie goes to the even digit,
    // 1.234.
    EXPECT_EQ(FormatPlotNumber("%0.3e", 12345.0), "1.234e+04");
    EXPECT_EQ(FormatPlotNumber("%-2f", 0.5), "0.500000");
}
