/*
 * Checks a fixed-layout text log of measured channels byte by byte: a 512-byte header, a
 * column-title line, then rows of equal length. Many tests write through the class, let the object
 * close at the end of a block and then read the raw bytes or reopen the file, because the header's
 * row count is brought up to date on closing. A row takes 180 bytes with one channel and 16 more
 * for each further one, and the offsets used in the tests follow from that. Time zone and locale
 * belong to the whole process, so scope objects set them and put them back.
 */
#include "storage/files/CharSeparatedValueDataFile.h"

#include "tests/storage/files/FileTestHelpers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <vector>

using namespace fscv::test;

namespace {

// Sets the process zone for one test. POSIX rules need no zone database.
class ZoneScope
{
public:
    // Scopes may be nested: each one remembers the zone it found, so an inner scope in a test
    // gives way to the fixture's UTC when it ends. The environment is shared by all threads, so no
    // other thread should be converting times meanwhile.
    explicit ZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadZone = old != nullptr;
        // Copied into a string, since the pointer from getenv may no longer be valid once setenv
        // has changed the variable.
        if (m_hadZone)
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new value now; localtime_r, for one, need not look at TZ
        // by itself.
        tzset();
    }
    ~ZoneScope()
    {
        // An unset TZ is not the same as an empty one, so the variable is removed again if it was
        // not there before.
        if (m_hadZone)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_old;
};

// Takes calendar values as people write them and shifts them to what struct tm wants: 2024, 1, 15
// becomes year 124, month 0, day 15. timegm reads them as UTC whatever TZ says, where mktime would
// apply the zone a test has set.
rzHighTime Utc(int year, int month, int day, int hour, int minute, int second,
               double fraction = 0.0)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return rzHighTime(int64_t(timegm(&t)), fraction);
}

// Cuts one field with its padding out of a row. The date is at 0, the time at 16, the time stamp
// at 32, the time from start at 48, and channel n at 64 + 16 * n.
std::string Slot(const std::string& row, size_t at, size_t width = 16)
{
    return row.substr(at, width);
}

class CsvFileTest : public ::testing::Test
{
protected:
    std::string Row(const std::string& image, size_t rowsOffset, size_t rowLength, size_t index)
    {
        return image.substr(rowsOffset + index * rowLength, rowLength);
    }

    // Members are built in this order and destroyed in reverse: the zone is set before the folder
    // exists and restored last, and path needs dir to be ready.
    ZoneScope utc{"UTC0"};
    TempDir dir;
    std::string path = dir.File("trace.tsv");
};

TEST_F(CsvFileTest, NewFileHasTheHeaderTitleLineAndFixedRows)
{
    const rzHighTime t0 = Utc(2024, 1, 15, 12, 0, 0, 0.25);
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 2, '\t'));
        // 64 bytes of time columns, 2 * 16 for the channels, 99 for the comment and 1 for the line
        // break make 196.
        EXPECT_EQ(file.GetRowLength(), 196u);
        // The result is 96, which is where the comment begins: 64 + 2 * 16. With one channel it is
        // 80.
        EXPECT_EQ(file.WriteRow(t0, std::vector<double>{1.5, std::nan("")}, std::string(150, 'c')),
                  96);
        EXPECT_EQ(file.WriteRow(rzHighTime::AddSeconds(t0, 2.5), std::vector<double>{-2e-12, 3.0}),
                  96);
    }
    const std::string image = ReadFileBytes(path);
    const std::string title = "\nDate\tTime\tTime Stamp\tTime from Start\tChannel_00\tChannel_01\n";
    // The title text is 60 bytes long with its leading line break, so the rows begin at byte 572.
    const size_t rowsAt = 512 + title.size();
    ASSERT_EQ(image.size(), rowsAt + 2 * 196);

    const std::string header = image.substr(0, 512);
    // "Channels:" is nine characters long, so the byte at index 9 is the separator itself.
    EXPECT_EQ(header[9], '\t');
    EXPECT_EQ(header[511], '\n');
    EXPECT_EQ(header.substr(0, 21), "Channels:\t2\nCount:\t2\n")
        << "the count is brought up to date on closing";
    // Only the first nine characters are compared, "45306.500", which leaves the last decimals out
    // of this check.
    const double startDay = t0.ToOleDate();
    EXPECT_NE(header.find("Start:\t" + std::to_string(startDay).substr(0, 9)), std::string::npos)
        << header;
    EXPECT_NE(header.find("\t01/15/24 12:00:00\n"), std::string::npos);
    EXPECT_NE(header.find("End:\t"), std::string::npos);
    // The last row is at 2.75 s past noon and shows as 12:00:02: the fraction is dropped, not
    // rounded.
    EXPECT_NE(header.find("\t01/15/24 12:00:02\t"), std::string::npos);
    EXPECT_EQ(image.substr(512, title.size()), title);

    const std::string first = Row(image, rowsAt, 196, 0);
    EXPECT_EQ(Slot(first, 0), "01/15/24\t       ");
    EXPECT_EQ(Slot(first, 16), "12:00:00\t       ");
    // Days since 30 December 1899. Noon gives .5, and the quarter second adds 0.25 / 86400, about
    // 0.000003. The number and its tab take 13 characters; the rest of the slot is padding.
    EXPECT_EQ(Slot(first, 32, 13), "45306.500003\t");
    EXPECT_EQ(Slot(first, 48), "0.000000\t       ") << "the first row defines the start";
    EXPECT_EQ(Slot(first, 64), "1.500000e+00\t   ");
    // The separator is still written, so the columns behind an empty value stay where they belong.
    EXPECT_EQ(Slot(first, 80), " \t              ") << "not a number: a blank slot";
    EXPECT_EQ(first.substr(96, 99), std::string(99, 'c')) << "comment cut to 99 characters";
    EXPECT_EQ(first[195], '\n');

    const std::string second = Row(image, rowsAt, 196, 1);
    EXPECT_EQ(Slot(second, 48), "2.500000\t       ");
    EXPECT_EQ(Slot(second, 64), "-2.000000e-12\t  ");
    // A row without a comment is filled up with blanks, which keeps all rows equally long.
    EXPECT_EQ(second.substr(96, 99), std::string(99, ' '));
}

TEST_F(CsvFileTest, ReopenedFileKnowsItsChannelsRowsAndSpan)
{
    const rzHighTime t0 = Utc(2024, 3, 1, 8, 30, 0);
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 2, ',', {"Voltage", "Current with a very long name"}));
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(file.WriteRow(rzHighTime::AddSeconds(t0, i),
                                    std::vector<double>{double(i), 2.0 * i}),
                      96);
        // The span is divided by the number of rows: 3 s over 4 rows gives 0.75.
        EXPECT_FLOAT_EQ(file.GetMeanInterval(), 3.0f / 4.0f);
    }
    // Only the path is given; separator and channel count must come from the file.
    CharSeparatedValueDataFile file(path);
    ASSERT_TRUE(file.IsOpen()) << file.GetLastError();
    EXPECT_FALSE(file.GetOpenReport().Repaired());
    EXPECT_EQ(file.GetSeparator(), ',');
    EXPECT_EQ(file.GetChannelCount(), 2);
    EXPECT_EQ(file.GetRowCount(), 4);
    EXPECT_EQ(file.GetChannelName(0), "Voltage");
    // The cut falls just after a blank, and that trailing blank must survive being read back.
    EXPECT_EQ(file.GetChannelName(1), "Current with a very long ")
        << "names are cut to 25 characters";
    // Times are stored with six decimals of a day. One step is 0.0864 s, so rounding alone can
    // shift a time by about 0.04 s.
    EXPECT_NEAR(file.GetStartTime().ToSeconds(), t0.ToSeconds(), 0.1);
    EXPECT_NEAR(file.GetEndTime().ToSeconds(), t0.ToSeconds() + 3, 0.1);

    // A reopened file grows at its end, and the count in the header goes from 4 to 5 on closing.
    ASSERT_EQ(file.WriteValue(rzHighTime::AddSeconds(t0, 4), 9.0, 1), 0);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFileBytes(path).substr(0, 20), "Channels:,2\nCount:,5");
}

TEST_F(CsvFileTest, RowsShowTheirOwnLocalTimeInEveryZone)
{
    struct Case
    {
        const char* zone;
        rzHighTime time;
        const char* localTime;
        double offsetHours;
    };
    // POSIX zone texts count westward, so "CET-1" lies one hour east of UTC and "EST5" five hours
    // west. The two CET cases differ only in the date, which shows that summer time is judged by
    // the row's time and not by the day the test runs.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 1, 15, 12, 0, 0), "13:00:00", 1.0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2024, 7, 15, 12, 0, 0), "14:00:00", 2.0},
        {"IST-5:30", Utc(2024, 1, 15, 12, 0, 0), "17:30:00", 5.5},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2024, 1, 15, 3, 0, 0), "22:00:00", -5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Lives until the end of the loop body, so the file is also reopened in the zone it was
        // written in; the local stamp can be turned back into the right moment only there.
        ZoneScope zone(c.zone);
        {
            CharSeparatedValueDataFile file;
            ASSERT_TRUE(file.Create(path, 1, '\t'));
            ASSERT_EQ(file.WriteRow(c.time, std::vector<double>{1.0}), 80);
        }
        const std::string image = ReadFileBytes(path);
        // With one channel the last 180 bytes are the last row, whatever the header and title line
        // measure.
        const std::string row = image.substr(image.size() - 180);
        EXPECT_EQ(row.substr(16, 8), c.localTime);
        // The slice still holds the separator and some padding; stod stops at the first character
        // that is not part of the number.
        const double stamp = std::stod(row.substr(32, 15));
        // The stamp is local time too: for an offset of 5.5 hours it lies 5.5 / 24 = 0.229167 days
        // above the UTC value. The tolerance is about 0.17 s.
        EXPECT_NEAR(stamp, c.time.ToOleDate() + c.offsetHours / 24.0, 2e-6);
        if (c.offsetHours < 0) {
            EXPECT_EQ(row.substr(0, 8), "01/14/24") << "the local date, the day before";
        }

        CharSeparatedValueDataFile reopened(path);
        EXPECT_NEAR(reopened.GetStartTime().ToSeconds(), c.time.ToSeconds(), 0.1);
    }
}

TEST_F(CsvFileTest, DatesAndNumbersIgnoreTheUserLocale)
{
    // A German user locale would give "15.01.2024" and "1,500000e+00".
    ScopedUserLocale german(LC_ALL, kDecimalCommaLocale);
    // A locale that is not installed fails the test instead of letting it pass without having
    // checked anything.
    ASSERT_TRUE(german.Active()) << kDecimalCommaLocale
                                 << " is not installed (package locales-all)";
    ASSERT_EQ(ScopedUserLocale::PrintedHalf(), "0,5")
        << "the locale must really use a decimal comma";
    const rzHighTime t0 = Utc(2024, 1, 15, 12, 0, 0, 0.5);
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 1, '\t'));
        ASSERT_EQ(file.WriteRow(t0, std::vector<double>{1.5}), 80);
        ASSERT_EQ(file.WriteRow(rzHighTime::AddSeconds(t0, 0.25), std::vector<double>{-0.125}), 80);
    }
    const std::string image = ReadFileBytes(path);
    // The fields are separated by tabs, so a comma anywhere in the file could only come from a
    // number or date formatted by the locale.
    EXPECT_EQ(image.find(','), std::string::npos) << image;
    EXPECT_NE(image.find("Start:\t45306.500006\t01/15/24 12:00:00\n"), std::string::npos)
        << image.substr(0, 120);
    const std::string last = image.substr(image.size() - 180);
    EXPECT_EQ(Slot(last, 0), "01/15/24\t       ");
    EXPECT_EQ(Slot(last, 48), "0.250000\t       ");
    EXPECT_EQ(Slot(last, 64), "-1.250000e-01\t  ");

    // Reading has to ignore the locale as well. A parser expecting a decimal comma would stop at
    // the point, read 45306 and put the start 12 hours too early.
    CharSeparatedValueDataFile reopened(path);
    ASSERT_TRUE(reopened.IsOpen()) << reopened.GetLastError();
    EXPECT_EQ(reopened.GetRowCount(), 2);
    EXPECT_NEAR(reopened.GetStartTime().ToSeconds(), t0.ToSeconds(), 0.1)
        << "six decimals of a day";
}

TEST_F(CsvFileTest, WriteValueRepeatsTheOtherChannels)
{
    const rzHighTime t0 = Utc(2024, 2, 2, 0, 0, 0);
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 2, '\t'));
        EXPECT_EQ(file.WriteValue(t0, 4.0, 0), 0);
        EXPECT_EQ(file.WriteValue(rzHighTime::AddSeconds(t0, 1), 5.0, 1), 0);
        // With two channels the valid indexes are 0 and 1. The refused calls add no row, so the
        // count below stays at 2.
        EXPECT_EQ(file.WriteValue(t0, 1.0, 2), -1);
        EXPECT_EQ(file.WriteValue(t0, 1.0, -1), -1);
        EXPECT_EQ(file.WriteValues(), -1);
        EXPECT_EQ(file.GetRowCount(), 2);
    }
    const std::string image = ReadFileBytes(path);
    const std::string last = image.substr(image.size() - 196);
    // The second call set only channel 1; the 4.0 here is carried over from the row before.
    EXPECT_EQ(Slot(last, 64), "4.000000e+00\t   ");
    EXPECT_EQ(Slot(last, 80), "5.000000e+00\t   ");
}

TEST_F(CsvFileTest, ChannelNamesAndPatterns)
{
    // An object without a file answers with neutral values: an empty name, -1 or 0.
    CharSeparatedValueDataFile closed;
    EXPECT_EQ(closed.GetChannelName(0), "");
    EXPECT_EQ(closed.FindChannel("*"), -1);
    EXPECT_EQ(closed.WriteRow(rzHighTime(), std::vector<double>{}), -1);
    EXPECT_EQ(closed.GetMeanInterval(), 0.0f) << "no rows: no division by zero";

    CharSeparatedValueDataFile file;
    // One name for three channels: the other two get default names made from their index.
    ASSERT_TRUE(file.Create(path, 3, '\t', {"Volt\tage"}));
    EXPECT_EQ(file.GetChannelName(0), "Volt age") << "a separator inside a name would add a column";
    EXPECT_EQ(file.GetChannelName(2), "Channel_02");
    EXPECT_EQ(file.GetChannelName(3), "");
    // The lowest matching index is returned; channels 1 and 2 both fit this pattern.
    EXPECT_EQ(file.FindChannel("Cha*"), 1);
    EXPECT_EQ(file.FindChannel("Channel_0?"), 1);
    EXPECT_EQ(file.FindChannel("*02"), 2);
    EXPECT_EQ(file.FindChannel("Current"), -1);
    EXPECT_EQ(file.GetInterfaceType(), 1);
    EXPECT_EQ(file.GetFileType(), 13);
    EXPECT_EQ(file.GetDataFile(), &file);
    EXPECT_FALSE(file.ReservedFlag());
    EXPECT_EQ(file.ReservedRequest(0, 0, 0, 0), -1);
    EXPECT_FALSE(file.ReservedCheck(0));
    EXPECT_FALSE(file.Create(path, 2, '\n')) << "a line break cannot separate fields";
}

TEST_F(CsvFileTest, FileCutOffBeforeClosingReopensWithItsRows)
{
    const rzHighTime t0 = Utc(2024, 5, 5, 10, 0, 0);
    std::string snapshot;
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 1, '\t'));
        ASSERT_GE(file.WriteRow(t0, std::vector<double>{0.0}), 0);
        // A newly created file reaches its path only on closing, so it is closed and opened again;
        // rows written after that can be read at the path at once.
        ASSERT_TRUE(file.Close());
        // A reopened log is appended to in place.
        ASSERT_TRUE(file.Open(path)) << file.GetLastError();
        for (int i = 1; i < 5; ++i)
            ASSERT_GE(
                file.WriteRow(rzHighTime::AddSeconds(t0, 0.5 * i), std::vector<double>{double(i)}),
                0);
        snapshot = ReadFileBytes(path); // the header still says 1 row
    }
    // Five rows of 180 bytes less 50 leave four whole rows and 130 bytes of the fifth.
    snapshot.resize(snapshot.size() - 50); // the last row half written
    // The block's end has closed the file properly and updated its header, so the earlier bytes
    // are put back to stand for an interrupted run.
    WriteFileBytes(path, snapshot);

    CharSeparatedValueDataFile file(path);
    ASSERT_TRUE(file.IsOpen()) << file.GetLastError();
    EXPECT_EQ(file.GetOpenReport().headerRowCount, 1);
    // Rows are counted from the file's size and not taken from the header, which still says 1.
    EXPECT_EQ(file.GetOpenReport().rowCount, 4);
    EXPECT_EQ(file.GetOpenReport().trailingBytes, 130u);
    EXPECT_EQ(file.GetRowCount(), 4);
    EXPECT_NEAR(file.GetStartTime().ToSeconds(), t0.ToSeconds(), 0.1);
    // The last whole row is the one for i = 3, at 1.5 s; the half-written one does not count.
    EXPECT_NEAR(file.GetEndTime().ToSeconds(), t0.ToSeconds() + 1.5, 0.1);
    // The new row has to take the place of the 130 leftover bytes. Written behind them, it and all
    // later rows would be out of step.
    ASSERT_GE(file.WriteRow(rzHighTime::AddSeconds(t0, 2.0), std::vector<double>{4.0}), 0);
    ASSERT_TRUE(file.Close());

    CharSeparatedValueDataFile reopened(path);
    EXPECT_FALSE(reopened.GetOpenReport().Repaired());
    EXPECT_EQ(reopened.GetRowCount(), 5);
    EXPECT_EQ((FileSize(path) - reopened.GetRowsOffset()) % 180, 0u) << "rows stay aligned";
}

TEST_F(CsvFileTest, DamagedHeadersFailAndTheFileIsLeftAlone)
{
    std::string valid;
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 2, '\t'));
        ASSERT_GE(file.WriteRow(Utc(2024, 1, 1, 0, 0, 0), std::vector<double>{1, 2}), 0);
    }
    valid = ReadFileBytes(path);
    // Replaces a text, keeping the 512-byte header the same size (a longer
    // field eats into the padding).
    const auto replace = [](const std::string& from, const std::string& to) {
        // Captures copies, because the parameters are gone by the time the returned function runs.
        // If the text is not found, string::replace throws, so a case that damages nothing cannot
        // pass unnoticed.
        return [=](std::string& image) {
            const size_t at = image.find(from);
            image.replace(at, from.size(), to);
            // For example "99999999" in place of "2" is seven characters longer, so seven bytes of
            // padding go and the title line still begins at 512. Changes behind the header need no
            // such balance.
            if (at < 512 && to.size() > from.size())
                image.erase(400, to.size() - from.size());
        };
    };
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* errorPart;
    };
    const std::vector<Case> cases = {
        {"empty", [](std::string& image) { image.clear(); }, "too short for a header"},
        {"cut header", [](std::string& image) { image.resize(300); }, "too short for a header"},
        {"foreign text", [](std::string& image) { image.replace(0, 9, "Chanels: "); },
         "not a character-separated"},
        {"newline separator", [](std::string& image) { image[9] = '\n'; }, "no field separator"},
        {"text channel count", replace("Channels:\t2", "Channels:\tx"), "invalid channel count"},
        {"negative channel count", replace("Channels:\t2", "Channels:\t-2"),
         "invalid channel count"},
        {"huge channel count", replace("Channels:\t2", "Channels:\t99999999"),
         "invalid channel count"},
        {"text row count", replace("Count:\t1", "Count:\tq"), "invalid row count"},
        {"garbled start", replace("Start:\t", "Start:\tzz"), "invalid start or end"},
        {"missing end line", replace("End:", "Fin:"), "does not begin with \"End:\""},
        {"no title line", [](std::string& image) { image.resize(512); },
         "column-title line is missing"},
        {"unfinished title line", [](std::string& image) { image.resize(530); }, "incomplete"},
        {"wrong title", replace("Time Stamp", "Time Stomp"), "unexpected column title"},
        {"too few names", replace("\tChannel_01\n", "\n"), "names fewer than 2 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = valid;
        c.damage(image);
        WriteFileBytes(path, image);
        CharSeparatedValueDataFile file;
        EXPECT_FALSE(file.Open(path));
        EXPECT_NE(file.GetLastError().find(c.errorPart), std::string::npos) << file.GetLastError();
        EXPECT_FALSE(file.IsOpen());
        {
            // This constructor creates a file where there is none, so it must tell an unreadable
            // file from an absent one.
            CharSeparatedValueDataFile constructed(path, '\t', 2);
            EXPECT_FALSE(constructed.IsOpen());
        }
        EXPECT_EQ(ReadFileBytes(path), image) << "an unreadable file is not overwritten";
    }
}

TEST_F(CsvFileTest, ConstructorCreatesAMissingFile)
{
    {
        CharSeparatedValueDataFile file(path, ';', 3);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetChannelCount(), 3);
        EXPECT_EQ(file.GetSeparator(), ';');
    }
    // Readable at the path only because the block above has closed the file.
    EXPECT_EQ(ReadFileBytes(path).substr(0, 11), "Channels:;3");
    CharSeparatedValueDataFile none("");
    EXPECT_FALSE(none.IsOpen());
    // Open by itself never creates; it fails on an absent file.
    EXPECT_FALSE(none.Open(dir.File("missing.tsv")));
}

} // namespace

namespace {

// True only if the folder has exactly this one entry, so a leftover temporary file and an absent
// target both give false. A folder that cannot be listed gives an empty list and also false.
bool FolderHoldsOnly(const std::string& folder, const std::string& name)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string found = entry->d_name;
            if (found != "." && found != "..")
                names.push_back(found);
        }
        closedir(listing);
    }
    return names == std::vector<std::string>{name};
}

} // namespace

// An export replaces the file of its name only once it is whole: until Close
// the previous file stays, and a failed export (here the disk refuses the
// rows) leaves it and nothing else.
TEST_F(CsvFileTest, ANewFileReplacesTheOldOneOnlyWhenComplete)
{
    WriteFileBytes(path, "previous export");
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 1, '\t', {"Current"})) << file.GetLastError();
        for (int i = 0; i < 3; ++i)
            ASSERT_GE(file.WriteRow(Utc(2024, 1, 1, 0, 0, i), std::vector<double>{1.0 * i}), 0);
        // Three rows are written by now, yet the path still shows the old content.
        EXPECT_EQ(ReadFileBytes(path), "previous export");
        ASSERT_TRUE(file.Close()) << file.GetLastError();
    }
    {
        CharSeparatedValueDataFile written;
        ASSERT_TRUE(written.Open(path)) << written.GetLastError();
        EXPECT_EQ(written.GetRowCount(), 3);
    }
    EXPECT_TRUE(FolderHoldsOnly(dir.Path(), "trace.tsv"));

    const std::string complete = ReadFileBytes(path);
    {
        CharSeparatedValueDataFile file;
        ASSERT_TRUE(file.Create(path, 1, '\t', {"Current"}));
        // Header and title line take 558 bytes here, so 142 are left, less than one row of 180.
        // The limit is set after Create, which must still succeed, and ends before the file object
        // does.
        FileSizeLimit limit(700); // the header and title line, not the rows
        for (int i = 0; i < 100; ++i)
            file.WriteRow(Utc(2024, 1, 2, 0, 0, i), std::vector<double>{2.0 * i});
        // The results of the single rows are not looked at; whenever the failure happened, Close
        // must report it and must not put the incomplete file in place.
        EXPECT_FALSE(file.Close());
        EXPECT_FALSE(file.GetLastError().empty());
    }
    EXPECT_EQ(ReadFileBytes(path), complete);
    EXPECT_TRUE(FolderHoldsOnly(dir.Path(), "trace.tsv")) << "the unfinished file is removed";
}
