/*
 * Checks wildcard matching through a table of texts, patterns and expected answers, where a
 * pattern has to cover the whole text.
 */
#include "storage/files/DataFileInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardTest, MatchesWholeNamesWithStarsAndQuestionMarks)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // The last two rows make a matcher try many ways to divide the letters among the stars, and
    // without a final b each must fail.
    const Case cases[] = {
        {"Channel_00", "Channel_00", true},
        {"Channel_00", "Cha*", true},
        {"Channel_00", "*00", true},
        {"Channel_00", "Channel_0?", true},
        {"Channel_00", "Channel_?", false},
        {"Channel_00", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"Current", "Cur", false},
        {"Current", "*rr*t", true},
        {"Current", "*rr*x", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*b", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
}

} // namespace
