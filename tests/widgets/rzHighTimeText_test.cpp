/*
 * Checks how a time becomes text, both in full displays and in short tick labels. Elapsed modes
 * print the time minus a reference, while the stamp and calendar modes are tested against a
 * default-constructed reference. Small helpers build the settings and the times around one fixed
 * reference, so a case needs only an offset and the expected text. The calendar test changes TZ
 * for the whole process and has to put it back.
 */
#include "widgets/rzHighTimeText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Only the mode and format are set; a test that needs a zone offset or daylight saving changes the
// returned copy.
rzHighTimeDisplaySettings Mode(int mode, const char* format = "%Y-%m-%d %H:%M:%S")
{
    rzHighTimeDisplaySettings settings;
    settings.mode = mode;
    settings.format = format;
    return settings;
}

std::string Text(const rzHighTime& time, const rzHighTime& reference, int mode)
{
    return FormatHighTimeDisplay(time, reference, Mode(mode)).ToStdString();
}

// The fraction is exact in binary and not zero, so offsets can borrow across a second: -1.5 gives
// 1399999998.75.
const rzHighTime kReference(1400000000, 0.25);

rzHighTime After(double seconds)
{
    return rzHighTime::AddSeconds(kReference, seconds);
}

struct ElapsedCase
{
    double offset; // time - reference in seconds
    const char* milliseconds;
    const char* seconds;
    const char* days;
};

class ElapsedTexts : public ::testing::TestWithParam<ElapsedCase>
{};

TEST_P(ElapsedTexts, ShowTheSignedDifferenceRoundedToTheMillisecond)
{
    const ElapsedCase c = GetParam();
    EXPECT_EQ(Text(After(c.offset), kReference, RZ_TIME_MILLISECONDS), c.milliseconds);
    EXPECT_EQ(Text(After(c.offset), kReference, RZ_TIME_SECONDS), c.seconds);
    EXPECT_EQ(Text(After(c.offset), kReference, RZ_TIME_DAYS), c.days);
}

// The first offset is 93784.5 s and fills every field of the days form: 1 day, 2 hours, 3 minutes,
// 4.500 seconds. The last is one millisecond more than three days before the reference, and its
// single minus covers all fields.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ElapsedTexts,
    ::testing::Values(
        ElapsedCase{86400 + 2 * 3600 + 3 * 60 + 4.5, "93784500", "93784.500", "01:02:03:04.500"},
        // Zero has no sign, also when it is rounded to zero from below.
        ElapsedCase{0, "0", "0.000", "00:00:00:00.000"},
        ElapsedCase{-0.0004, "0", "0.000", "00:00:00:00.000"},
        // Before the reference: the sign stays with the whole value.
        ElapsedCase{-1.5, "-1500", "-1.500", "-00:00:00:01.500"},
        // 4.9996 s rounds up into the next second instead of showing 4.000.
        ElapsedCase{4.9996, "5000", "5.000", "00:00:00:05.000"},
        ElapsedCase{-3 * 86400.0 - 0.001, "-259200001", "-259200.001", "-03:00:00:00.001"}));

TEST(HighTimeText, LargeDifferencesKeepEveryDigit)
{
    // This is 2^40 = 1099511627776 s, which is 12725829 whole days and 2176 s, or 36 minutes 16
    // seconds.
    const rzHighTime huge(int64_t(1) << 40, 0.0);
    EXPECT_EQ(Text(huge, rzHighTime(), RZ_TIME_MILLISECONDS), "1099511627776000");
    EXPECT_EQ(Text(huge, rzHighTime(), RZ_TIME_SECONDS), "1099511627776.000");
    EXPECT_EQ(Text(huge, rzHighTime(), RZ_TIME_DAYS), "12725829:00:36:16.000");
    // A damaged value far beyond the millisecond range does not overflow.
    const rzHighTime extreme(INT64_MAX, 0.0);
    // The two ends lie about 2^64 seconds apart, more than a signed 64-bit count can hold, so the
    // test asks for some text and not for a certain value.
    EXPECT_FALSE(Text(extreme, rzHighTime(INT64_MIN, 0.0), RZ_TIME_DAYS).empty());
}

TEST(HighTimeText, NewDisplayWithReferenceZeroShowsDaysSince1970)
{
    const rzHighTime time(20000 * 86400LL + 3 * 3600 + 25 * 60 + 7, 0.125);
    EXPECT_EQ(Text(time, rzHighTime(), RZ_TIME_DAYS), "20000:03:25:07.125");
}

TEST(HighTimeText, MinutesAndHoursWithTwoDecimals)
{
    // The decimals are fractions of the unit, not seconds or minutes: 90 / 60 = 1.50 and -45 / 60
    // = -0.75.
    EXPECT_EQ(Text(After(90), kReference, RZ_TIME_MINUTES), "1.50");
    EXPECT_EQ(Text(After(5400), kReference, RZ_TIME_HOURS), "1.50");
    EXPECT_EQ(Text(After(-45), kReference, RZ_TIME_MINUTES), "-0.75");
}

TEST(HighTimeText, TimeStampIsSecondsWithThreeDecimals)
{
    EXPECT_EQ(Text(kReference, rzHighTime(), RZ_TIME_STAMP), "1400000000.250");
}

TEST(HighTimeText, CalendarModesFormatUtcZoneAndLocal)
{
    const rzHighTime time(86400, 0.0);
    EXPECT_EQ(Text(time, rzHighTime(), RZ_TIME_GMT), "1970-01-02 00:00:00");

    rzHighTimeDisplaySettings zone = Mode(RZ_TIME_ZONE);
    // Midnight UTC on 2 January less five hours is 19:00 on the day before; daylight saving then
    // adds one hour.
    zone.zoneHours = -5;
    EXPECT_EQ(FormatHighTimeDisplay(time, rzHighTime(), zone), "1970-01-01 19:00:00");
    zone.daylightSaving = true;
    EXPECT_EQ(FormatHighTimeDisplay(time, rzHighTime(), zone), "1970-01-01 20:00:00");

    const char* savedZone = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = savedZone ? savedZone : "";
    // Local time depends on the machine, so the test fixes the zone; tzset makes the C library
    // read the changed variable.
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(Text(time, rzHighTime(), RZ_TIME_LOCAL), "1970-01-02 00:00:00");
    if (savedZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Without this, later tests in the same process would keep running in UTC.
    tzset();

    // The default format follows the C locale's date and time forms.
    EXPECT_EQ(FormatHighTimeDisplay(time, rzHighTime(), Mode(RZ_TIME_GMT, "%x %X")),
              "01/02/70 00:00:00");
}

TEST(HighTimeText, FailedCalendarConversionShowsDisplayError)
{
    const rzHighTime before1970(-10, 0.0);
    EXPECT_EQ(Text(before1970, rzHighTime(), RZ_TIME_GMT), "Display Error");
    EXPECT_EQ(Text(before1970, rzHighTime(), RZ_TIME_LOCAL), "Display Error");
    EXPECT_EQ(Text(before1970, rzHighTime(), RZ_TIME_ZONE), "Display Error");
    // A mode of 9 yields empty text, not the error text.
    EXPECT_EQ(Text(kReference, rzHighTime(), 9), "");
}

} // namespace

TEST(HighTimeTickText, ShortFormsOfAnElapsedClockFollowTheSpan)
{
    struct Case
    {
        double farthest;
        rzHighTimeTickForm form;
    };
    // The form follows the magnitude, so -75 s counts as more than a minute. The hour form begins
    // at 3600 s exactly, while 3599 s still shows minutes and seconds.
    const Case cases[] = {{0.0, RZ_TICK_SECONDS},
                          {59.9, RZ_TICK_SECONDS},
                          {-75.0, RZ_TICK_MINUTES_SECONDS},
                          {3599.0, RZ_TICK_MINUTES_SECONDS},
                          {3600.0, RZ_TICK_HOURS_MINUTES_SECONDS}};
    for (const Case& c : cases)
        EXPECT_EQ(ShortHighTimeTickForm(RZ_TIME_DAYS, c.farthest), c.form) << c.farthest;
    // The calendar clocks and the time stamp show the time of day.
    for (int mode : {RZ_TIME_STAMP, RZ_TIME_GMT, RZ_TIME_LOCAL, RZ_TIME_ZONE})
        EXPECT_EQ(ShortHighTimeTickForm(mode, 5.0), RZ_TICK_HOURS_MINUTES_SECONDS) << mode;
}

TEST(HighTimeTickText, TicksShowTheirOffsetInTheChosenForm)
{
    struct Case
    {
        double seconds;
        rzHighTimeTickForm form;
        double step;
        const char* text;
    };
    // In the seconds form the step sets the decimals: 5 gives none, 0.5 gives one and 0.05 gives
    // two. In the clock forms the leading field is not padded: 500 s is 8 x 60 + 20, shown as
    // "8:20". The full form keeps the padded days text.
    const Case cases[] = {
        {1500.0, RZ_TICK_MINUTES_SECONDS, 500.0, "25:00"},
        {500.0, RZ_TICK_MINUTES_SECONDS, 500.0, "8:20"},
        {3000.0, RZ_TICK_HOURS_MINUTES_SECONDS, 500.0, "0:50:00"},
        {3900.0, RZ_TICK_HOURS_MINUTES_SECONDS, 500.0, "1:05:00"},
        {45.0, RZ_TICK_SECONDS, 5.0, "45"},
        {2.5, RZ_TICK_SECONDS, 0.5, "2.5"},
        {-7.5, RZ_TICK_SECONDS, 2.5, "-7.5"},
        {0.0, RZ_TICK_SECONDS, 0.05, "0.00"},
        {0.9999, RZ_TICK_SECONDS, 1.0, "1"}, // rounded with the carry
        {1500.0, RZ_TICK_FULL, 500.0, "00:00:25:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            FormatHighTimeTick(After(c.seconds), kReference, Mode(RZ_TIME_DAYS), c.form, c.step)
                .ToStdString(),
            c.text)
            << c.seconds;
    // A calendar clock: the time of day in its zone.
    rzHighTimeDisplaySettings zone = Mode(RZ_TIME_ZONE);
    // One hour after midnight UTC is 03:00 in a zone two hours ahead.
    zone.zoneHours = 2;
    EXPECT_EQ(FormatHighTimeTick(rzHighTime(3600, 0.0), rzHighTime(), zone,
                                 RZ_TICK_HOURS_MINUTES_SECONDS, 1.0)
                  .ToStdString(),
              "03:00:00");
}
