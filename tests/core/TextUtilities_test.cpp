/*
 * Checks the quoting of text for SQL and the functions that report the local time zone. Quoted
 * text is run through a real SQLite database and must come back unchanged as a single value. The
 * zone tests set the TZ variable through ScopedTimeZone, which alters the whole process until it
 * is destroyed, so no other thread should use local time meanwhile.
 */
#include "core/TextUtilities.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs "SELECT <literal>;" on an in-memory database and returns the text SQLite stored.
std::string SelectLiteral(const wxString& literal, int* rowsSeen)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::string sql = std::string("SELECT ") + literal.utf8_string() + ";";
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    std::string value;
    *rowsSeen = 0;
    // SQLite compiles only the first statement and points `tail` at what follows it. If the text
    // does not compile, the row count stays 0 and the caller's check for one row fails.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, &tail) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++*rowsSeen;
            // Copied into the string at once, because SQLite's pointer is valid only until the
            // next step or finalize.
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        // Anything after the literal would be a second statement smuggled in.
        EXPECT_STREQ(tail, "") << sql;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            // Kept apart from the text so that a TZ that was set but empty is restored as empty,
            // and one that was not set is removed again.
            m_had = true;
            // A copy is needed, since the setenv below may invalidate the pointer from getenv.
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(EscapeSqlQuotes, DoublesApostrophesAndKeepsEverythingElse)
{
    EXPECT_EQ(EscapeSqlQuotes(""), "");
    EXPECT_EQ(EscapeSqlQuotes("plain text 1.5"), "plain text 1.5");
    EXPECT_EQ(EscapeSqlQuotes("it's"), "it''s");
    EXPECT_EQ(EscapeSqlQuotes("''"), "''''");
    // Double quotes are ordinary characters inside an apostrophe literal.
    EXPECT_EQ(EscapeSqlQuotes("a \"b\" c"), "a \"b\" c");
    EXPECT_EQ(QuoteSqlLiteral("o'k"), "'o''k'");
}

TEST(EscapeSqlQuotes, HostileTextsBecomeOneLiteralHoldingExactlyThatText)
{
    // The UTF-8 literal is split before "curly" because c is a hex digit and would be read as part
    // of the \x99 escape.
    const wxString hostile[] = {
        "'",
        "''",
        "'; DROP TABLE t; --",
        "x' OR '1'='1",
        "\"quoted\" and 'single'",
        "-- comment",
        "/* open comment",
        "semi;colon;",
        "line\nbreak\ttab",
        wxString::FromUTF8("\xc3\xa9"
                           "t\xc3\xa9 \xe2\x80\x99"
                           "curly\xe2\x80\x99"),
        "back\\slash\\'",
    };
    for (const wxString& text : hostile) {
        int rows = 0;
        const std::string stored = SelectLiteral(QuoteSqlLiteral(text), &rows);
        EXPECT_EQ(rows, 1) << text.utf8_string();
        EXPECT_EQ(stored, text.utf8_string());
    }
}

TEST(LocalStandardTimeOffset, StandardHoursWhateverTheSeason)
{
    struct Case
    {
        const char* zone;
        // POSIX zone strings count hours west of Greenwich as positive, so EST5 means -5 here.
        // Half hours are cut toward zero: 5:30 east gives 5, and 3:30 west gives -3, not -4.
        int hours;
    };
    // POSIX zone strings need no time-zone database; the DST rules make summer and
    // winter both reachable depending on today's date, and the result must not move.
    const Case cases[] = {
        {"UTC0", 0},     {"EST5EDT,M3.2.0,M11.1.0", -5},    {"CET-1CEST,M3.5.0,M10.5.0/3", 1},
        {"IST-5:30", 5}, {"NST3:30NDT,M3.2.0,M11.1.0", -3}, {"AEST-10AEDT,M10.1.0,M4.1.0/3", 10},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(GetLocalStandardTimeOffsetHours(), c.hours) << c.zone;
    }
}

TEST(LocalStandardTimeOffset, DaylightSavingStateFollowsTheZone)
{
    {
        ScopedTimeZone zone("UTC0");
        EXPECT_FALSE(IsLocalDaylightSavingNow());
    }
    {
        // A rule whose daylight-saving span is a few days around today.
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        // tm_yday starts at 0 but the J form of a zone rule at 1. Day 200 gives J197 to J203; the
        // margin absorbs the gap between UTC and the zone's own date, and the bounds keep the
        // numbers within 1 to 365.
        const int today = utc.tm_yday + 1;
        const int first = today > 4 ? today - 3 : 1;
        const int last = today < 361 ? today + 3 : 365;
        const std::string rule = "XST5XDT,J" + std::to_string(first) + ",J" + std::to_string(last);
        ScopedTimeZone zone(rule.c_str());
        EXPECT_TRUE(IsLocalDaylightSavingNow());
        // Daylight saving is in force here, yet the offset must remain the standard -5 and not
        // become -4.
        EXPECT_EQ(GetLocalStandardTimeOffsetHours(), -5);
    }
}
