/*
 * Checks a time value held as whole seconds since 1970 plus a fraction from 0 up to but not
 * including 1, so times before 1970 have negative seconds and still a fraction of zero or more.
 * Many cases compute a value and hand it to one helper, which compares both parts and checks the
 * fraction's range. The rest compare operators, converted numbers or formatted text directly. The
 * wall clock source is shared by the whole process, so the case that replaces it also puts the
 * system clock back.
 */
#include "core/rzHighTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct TimeCase
{
    const char* what;
    rzHighTime result;
    int64_t seconds;
    double fraction;
};

void ExpectTime(const TimeCase& c)
{
    // Names the case in each failure below, as the failing line in this helper would be the same
    // for every caller.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.seconds, c.seconds);
    EXPECT_NEAR(c.result.fraction, c.fraction, 1e-9);
    // The range is checked without tolerance: a fraction of -1e-12 would pass the comparison with
    // 0.0 above but still break the rule.
    EXPECT_GE(c.result.fraction, 0.0);
    EXPECT_LT(c.result.fraction, 1.0);
}

TEST(rzHighTimeArithmetic, KeepsFractionInUnitIntervalAcrossCarriesAndBorrows)
{
    // Negative results round down, not toward zero: 2.7 - 5.2 is -2.5, held as -3 and 0.5.
    // Likewise -10 and 0.9 mean -9.1, and adding -4.8 gives -13.9, held as -14 and 0.1.
    const TimeCase cases[] = {
        {"sum carries", rzHighTime(5, 0.7) + rzHighTime(2, 0.6), 8, 0.3},
        {"sum exact second", rzHighTime(5, 0.5) + rzHighTime(2, 0.5), 8, 0.0},
        {"subtract borrows", rzHighTime::Subtract(rzHighTime(5, 0.2), rzHighTime(2, 0.7)), 2, 0.5},
        {"negative difference", rzHighTime(2, 0.7) - rzHighTime(5, 0.2), -3, 0.5},
        // The borrow loops of old would leave a fraction of exactly 1 here.
        {"difference of a whole second", rzHighTime(5, 1.0) - rzHighTime(2, 0.0), 4, 0.0},
        {"add negative seconds", rzHighTime::AddSeconds(rzHighTime(5, 0.5), -0.75), 4, 0.75},
        {"add across 1970", rzHighTime::AddSeconds(rzHighTime(0, 0.25), -2.5), -3, 0.75},
        {"add whole negative", rzHighTime::AddSeconds(rzHighTime(10, 0.0), -3.0), 7, 0.0},
        {"multiply half", rzHighTime::Multiply(rzHighTime(3, 0.0), 0.5), 1, 0.5},
        {"multiply carries fraction", rzHighTime::Multiply(rzHighTime(1, 0.75), 2.0), 3, 0.5},
        {"multiply negative", rzHighTime::Multiply(rzHighTime(1, 0.5), -1.0), -2, 0.5},
        {"before 1970 sum", rzHighTime(-10, 0.9) + rzHighTime(-5, 0.2), -14, 0.1},
        {"from seconds negative", rzHighTime::FromSeconds(-1.5), -2, 0.5},
        {"from seconds positive", rzHighTime::FromSeconds(12.25), 12, 0.25},
        {"normalised negative fraction", rzHighTime(-1, -0.5).Normalized(), -2, 0.5},
    };
    for (const TimeCase& c : cases)
        ExpectTime(c);
}

TEST(rzHighTimeArithmetic, CompoundOperatorsMatchTheFreeForms)
{
    // One value runs through all three steps, so a wrong step also upsets those after it: 100.9,
    // 101.1, 100.8, then -0.2, which is held as -1 and 0.8.
    rzHighTime t(100, 0.9);
    t += rzHighTime(0, 0.2);
    ExpectTime({"+= time", t, 101, 0.1});
    t += -0.3;
    ExpectTime({"+= seconds", t, 100, 0.8});
    t -= rzHighTime(101, 0.0);
    ExpectTime({"-= time", t, -1, 0.8});
}

TEST(rzHighTimeArithmetic, SubtractWithMissingOperandIsZero)
{
    const rzHighTime a(5, 0.5);
    // A null on either side gives zero, not the other operand or its negative.
    EXPECT_EQ(rzHighTime::Subtract(&a, nullptr), rzHighTime(0, 0.0));
    EXPECT_EQ(rzHighTime::Subtract(nullptr, &a), rzHighTime(0, 0.0));
    // Null gives 0.0, which differs from the 25569.0 that a time of zero seconds gives.
    EXPECT_DOUBLE_EQ(rzHighTime::ToOleDate(nullptr), 0.0);
}

TEST(rzHighTimeCompare, OrdersBySecondsThenFractionAlsoBefore1970)
{
    EXPECT_LT(rzHighTime(5, 0.9), rzHighTime(6, 0.1));
    EXPECT_GT(rzHighTime(6, 0.1), rzHighTime(5, 0.9));
    EXPECT_EQ(rzHighTime(5, 0.2), rzHighTime(5, 0.2));
    EXPECT_LE(rzHighTime(5, 0.2), rzHighTime(5, 0.2));
    EXPECT_GE(rzHighTime(5, 0.2), rzHighTime(5, 0.2));
    EXPECT_LT(rzHighTime(5, 0.2), rzHighTime(5, 0.3));
    // -1.5 s is earlier than -1.4 s, however the parts were given.
    EXPECT_LT(rzHighTime(-1, -0.5), rzHighTime(-1, -0.4));
    // These become -2 with 0.5 and -2 with about 0.6, so the seconds tie and the fraction decides.
    EXPECT_LT(rzHighTime::FromSeconds(-1.5), rzHighTime::FromSeconds(-1.4));
    // Equality goes by the moment meant, not by the stored parts: both are -1.5 s.
    EXPECT_EQ(rzHighTime(-1, -0.5), rzHighTime(-2, 0.5));
    EXPECT_NE(rzHighTime(-1, 0.5), rzHighTime(-2, 0.5));
}

TEST(rzHighTimeConvert, MillisecondsSecondsAndFraction)
{
    EXPECT_EQ(rzHighTime(10, 0.0004).ToMilliseconds(), 10001); // partial ms rounds up
    EXPECT_EQ(rzHighTime(10, 0.007).ToMilliseconds(), 10007);  // 0.007 * 1000 is not 8
    EXPECT_EQ(rzHighTime(10, 0.0).ToMilliseconds(), 10000);
    EXPECT_EQ(rzHighTime(-2, 0.5).ToMilliseconds(), -1500);

    rzHighTime t;
    // The split must round down: cutting toward zero would give -1 s and a fraction of -0.5.
    t.FromMilliseconds(-1500);
    ExpectTime({"from -1500 ms", t, -2, 0.5});
    EXPECT_DOUBLE_EQ(t.ToSeconds(), -1.5);
    t.FromMilliseconds(1234567);
    ExpectTime({"from 1234567 ms", t, 1234, 0.567});
    // An exact multiple must not borrow a second, which would give -2 and a fraction of 1.
    t.FromMilliseconds(-1000);
    ExpectTime({"from -1000 ms", t, -1, 0.0});

    t = rzHighTime(7, 0.0);
    // Only the fraction is replaced. The whole part of 2.25 is dropped, not carried, and -0.25
    // wraps to 0.75 without a borrow, so the seconds stay 7.
    t.SetFraction(2.25);
    ExpectTime({"set fraction", t, 7, 0.25});
    t.SetFraction(-0.25);
    ExpectTime({"set negative fraction", t, 7, 0.75});
    EXPECT_DOUBLE_EQ(rzHighTime(3, 0.25).GetFraction(), 0.25);
}

TEST(rzHighTimeConvert, OleDateRoundTrip)
{
    // OLE dates count days from 30 December 1899, which puts 1 January 1970 at day 25569.
    EXPECT_DOUBLE_EQ(rzHighTime(0, 0.0).ToOleDate(), 25569.0);
    EXPECT_DOUBLE_EQ(rzHighTime(86400, 0.5).ToOleDate(), 25570.0 + 0.5 / 86400.0);
    // The offset of -5 hours and the one hour of daylight saving add up to -4 hours.
    EXPECT_DOUBLE_EQ(rzHighTime(0, 0.0).ToOleDateWithOffset(-5, 1), 25569.0 - 4.0 / 24.0);

    const rzHighTime samples[] = {rzHighTime(1400000000, 0.25), rzHighTime(86399, 0.999),
                                  rzHighTime(-90000, 0.5), rzHighTime(0, 0.0)};
    for (const rzHighTime& sample : samples) {
        rzHighTime back;
        back.FromOleDate(sample.ToOleDate());
        SCOPED_TRACE(sample.ToText());
        // A double holding about 41772 days resolves steps of roughly 0.6 microseconds, so the way
        // back cannot be exact.
        EXPECT_NEAR((back - sample).ToSeconds(), 0.0, 1e-4);
        EXPECT_GE(back.fraction, 0.0);
        EXPECT_LT(back.fraction, 1.0);
    }
}

TEST(rzHighTimeText, DecimalSecondsAndRoundedMilliseconds)
{
    // The text shows the signed value, not the stored parts: -2 and 0.5 print as -1.500, and -1
    // and 0.5 keep their minus sign although the whole part printed is 0.
    struct Case
    {
        rzHighTime time;
        const char* text;
    } const cases[] = {
        {rzHighTime(1400000000, 0.25), "1400000000.250"},
        {rzHighTime(0, 0.0), "0.000"},
        {rzHighTime(4, 0.9996), "5.000"}, // rounds up into the next second
        {rzHighTime(-2, 0.5), "-1.500"},
        {rzHighTime(-1, -0.5), "-1.500"},
        {rzHighTime(-1, 0.5), "-0.500"},
        {rzHighTime(-5, 0.0), "-5.000"},
        {rzHighTime(int64_t(1) << 40, 0.125), "1099511627776.125"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.time.ToText(), c.text);

    char small[6];
    // The result is the full length of the text, 14, even though only five characters and the
    // terminator fit.
    EXPECT_EQ(rzHighTime(1400000000, 0.25).ToText(small, sizeof small), 14);
    EXPECT_STREQ(small, "14000");
}

TEST(rzHighTimeFormat, CalendarTextAndErrors)
{
    char buffer[64];
    // 1400000000 is 60800 s into its UTC day; taking these off gives midnight, and 43200 s more
    // give noon.
    const rzHighTime noon(1400000000 - 1400000000 % 86400 + 43200, 0.25);
    ASSERT_GT(noon.FormatUTC(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S"), 0);
    EXPECT_STREQ(buffer, "2014-05-13 12:00:00");
    ASSERT_GT(noon.FormatWithOffset(buffer, sizeof buffer, -5, true, "%H:%M"), 0);
    EXPECT_STREQ(buffer, "08:00");
    // The hour depends on the machine's time zone, so only success is checked.
    EXPECT_GT(noon.FormatLocal(buffer, sizeof buffer, "%Y"), 0);

    const rzHighTime before1970(-10, 0.0);
    EXPECT_EQ(before1970.FormatUTC(buffer, sizeof buffer, "%Y"), 0);
    EXPECT_STREQ(buffer, "Error");
    EXPECT_EQ(before1970.FormatLocal(buffer, sizeof buffer, "%Y"), 0);
    EXPECT_STREQ(buffer, "Error");

    // Filled beforehand, so the empty string below proves that the call cleared it.
    char tiny[4] = "abc";
    EXPECT_EQ(before1970.FormatUTC(tiny, sizeof tiny, "%Y"), 0);
    EXPECT_STREQ(tiny, "");                                      // no room for "Error"
    EXPECT_EQ(noon.FormatUTC(tiny, sizeof tiny, "%Y-%m-%d"), 0); // does not fit
    EXPECT_STREQ(tiny, "");
    // The year would be far beyond what the calendar structure's int can hold.
    EXPECT_EQ(rzHighTime(INT64_MAX / 2, 0.0).FormatUTC(buffer, sizeof buffer, "%Y"), 0);
    EXPECT_STREQ(buffer, "Error");
}

rzWallClockReading FixedNoon()
{
    rzWallClockReading reading;
    reading.seconds = 1400000000 - 1400000000 % 86400 + 43200;
    // 250.999999 ms must be cut to 250, not rounded to 251.
    reading.nanoseconds = 250999999; // below the millisecond is dropped
    return reading;
}

TEST(rzHighTimeNow, UsesTheWallClockWithMilliseconds)
{
    rzHighTime::SetWallClock(&FixedNoon);
    const rzHighTime now = rzHighTime::Now();
    // Restored before the checks; the later reading of the real time relies on it.
    rzHighTime::SetWallClock(nullptr);
    EXPECT_EQ(now.seconds, FixedNoon().seconds);
    EXPECT_DOUBLE_EQ(now.fraction, 0.25);

    const rzHighTime real = rzHighTime::Now();
    EXPECT_GT(real.seconds, 1700000000); // the system clock is back
    EXPECT_DOUBLE_EQ(real.fraction * 1000.0, std::round(real.fraction * 1000.0));
}

} // namespace

// Times read from a damaged file can hold any 64-bit seconds: the arithmetic
// must saturate instead of overflowing (UBSan aborts on signed overflow).
TEST(rzHighTimeRange, ExtremeSecondsSaturateInsteadOfOverflowing)
{
    const int64_t top = INT64_MAX;
    const int64_t bottom = INT64_MIN;
    EXPECT_EQ(top, (rzHighTime(top, 0.5) + rzHighTime(1, 0.6)).seconds);
    EXPECT_EQ(bottom, rzHighTime::Subtract(rzHighTime(bottom, 0.0), rzHighTime(1, 0.0)).seconds);
    // The true difference is near 2^64, and even negating the lowest value alone would overflow.
    EXPECT_EQ(top, rzHighTime::Subtract(rzHighTime(top, 0.0), rzHighTime(bottom, 0.0)).seconds);
    EXPECT_EQ(top, rzHighTime::AddSeconds(rzHighTime(top, 0.5), 10.0).seconds);
    // -1e30 does not fit 64 bits, and converting such a double to an integer is undefined in C++,
    // so the limit must apply first.
    EXPECT_EQ(bottom, rzHighTime::AddSeconds(rzHighTime(bottom, 0.5), -1e30).seconds);
    EXPECT_EQ(top, rzHighTime::Multiply(rzHighTime(top, 0.0), 4.0).seconds);
    EXPECT_EQ(top, rzHighTime(top, 0.9).ToMilliseconds());
    EXPECT_EQ(bottom, rzHighTime(bottom, 0.0).ToMilliseconds());
    EXPECT_LT(rzHighTime(bottom, 0.5), rzHighTime(top, 0.5));
    // A fraction that is not a number counts as zero.
    EXPECT_EQ(5000, rzHighTime(5, std::nan("")).ToMilliseconds());
    EXPECT_EQ(top, rzHighTime(5, 1e300).ToMilliseconds());

    char text[64];
    EXPECT_EQ(0, rzHighTime(top, 0.0).FormatWithOffset(text, sizeof text, 12, true, "%Y"));
    EXPECT_STREQ("Error", text);
    // Rounding to 1.000 would need a next second, which does not exist here, so the text stops at
    // .999, whereas 4.9996 becomes 5.000.
    EXPECT_EQ("9223372036854775807.999", rzHighTime(top, 0.9999).ToText());
    // The magnitude, 2^63, has no positive signed 64-bit form, so the sign cannot be split off by
    // plain negation.
    EXPECT_EQ("-9223372036854775808.000", rzHighTime(bottom, 0.0).ToText());

    rzHighTime fromOle;
    fromOle.FromOleDate(1e300);
    EXPECT_EQ(top, fromOle.seconds);
    fromOle.FromOleDate(-1e300);
    EXPECT_EQ(bottom, fromOle.seconds);
}
