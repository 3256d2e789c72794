// The experiment tables on a real file: schema, row mapping, time queries, upgrade.
#include "storage/database/ExperimentAnnotationTable.h"
#include "storage/database/ExperimentChannelInformationTable.h"
#include "storage/database/ExperimentChannelParametersTable.h"
#include "storage/database/ExperimentExtraParametersTable.h"
#include "storage/database/ExperimentInformationTable.h"

#include "core/TextUtilities.h"
#include "tests/storage/database/DatabaseTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>

using fscv::test::CapturedDatabaseErrors;
using fscv::test::RawDatabase;
using fscv::test::TempDir;

namespace {

// Each test runs against its own SQLite file in a temporary directory. The table classes write
// through m_Database, and many tests then look at the same file through a separate RawDatabase, so
// a mistake shared by a table's write and read code still shows up. Most tests only bind a table
// with SetDatabase, which creates or widens the table it needs, and then compare rows or column
// lists.
class ExperimentTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = m_Dir.File("run.fscv.db3");
        OpenDatabaseConnection(m_Database, wxString::FromUTF8(m_Path), 2000);
    }
    // Closing here ends the connection before the members are destroyed, m_Dir among them.
    void TearDown() override { m_Database.Close(); }

    // Builds a record on channel -1 with a fresh unique id. The counter is raised before use, so
    // the first record of a test gets 101, the second 102.
    ExperimentAnnotationRecord Annotation(const wxString& comment, int64_t startSeconds,
                                          double startFraction, int64_t endSeconds,
                                          double endFraction)
    {
        return ExperimentAnnotationRecord(comment, -1, ++m_NextId,
                                          rzHighTime(startSeconds, startFraction),
                                          rzHighTime(endSeconds, endFraction));
    }
    // Keeps only the comment texts, in array order, so one comparison checks both which rows a
    // query picked and how it sorted them.
    static std::vector<std::string> Comments(const ExperimentAnnotationRecordArray& records)
    {
        std::vector<std::string> comments;
        for (size_t i = 0; i < records.GetCount(); ++i)
            comments.push_back(records[i].GetComment().utf8_string());
        return comments;
    }

    // Declared first, so it is constructed before the connection and destroyed after it.
    // UnboundTablesFailQuietly relies on it to show that nothing was reported.
    CapturedDatabaseErrors m_Errors;
    TempDir m_Dir;
    std::string m_Path;
    wxSQLite3Database m_Database;
    int32_t m_NextId = 100;
};

} // namespace

// The comparisons are exact, character for character. Respacing, reordering or retyping a column
// in a CREATE statement fails here even if the table classes would still work with it.
TEST_F(ExperimentTablesTest, CreateStatementsNameTheColumnsOfTheFileFormat)
{
    ASSERT_TRUE(ExperimentInformationTable::CreateTable(&m_Database));
    ASSERT_TRUE(ExperimentExtraParametersTable::CreateTable(&m_Database));
    ASSERT_TRUE(ExperimentChannelInformationTable::CreateTable(&m_Database));
    ASSERT_TRUE(ExperimentChannelParametersTable::CreateTable(&m_Database));
    ASSERT_TRUE(ExperimentAnnotationTable::CreateTable(&m_Database));
    EXPECT_TRUE(ExperimentAnnotationTable::CreateTable(&m_Database)); // an existing table is kept
    // A null connection is answered with false, which callers can test like any other failure.
    EXPECT_FALSE(ExperimentAnnotationTable::CreateTable(nullptr));

    RawDatabase raw(m_Path);
    // The two blanks between "comments" and "varChar" are part of the expected text, because
    // SQLite keeps the column part of a CREATE statement as it was written.
    EXPECT_EQ(
        raw.SchemaOf("experiment_information_table"),
        "CREATE TABLE experiment_information_table ( experiment_id varChar, animal_id varChar, "
        "researcher varChar, start_time_seconds integer, start_time_sub_seconds decimal, "
        "end_time_seconds integer, end_time_sub_seconds decimal, timezone integer, is_dst bool, "
        "comments  varChar, num_channels integer )");
    EXPECT_EQ(raw.SchemaOf("experiment_extra_parameters_table"),
              "CREATE TABLE experiment_extra_parameters_table ( name varChar, type varChar, value "
              "varChar )");
    EXPECT_EQ(
        raw.SchemaOf("experiment_channel_information_table"),
        "CREATE TABLE experiment_channel_information_table ( name varChar, id integer, type "
        "integer, "
        "filename varChar, comments varChar, unit varChar, data_rate integer, data_rate_float "
        "decimal, "
        "start_time_seconds integer, start_time_sub_seconds decimal, end_time_seconds integer, "
        "end_time_sub_seconds decimal )");
    // channel_id is varChar in this table but integer in the annotation table below, so a
    // comparison across the two has to allow for the different column types.
    EXPECT_EQ(
        raw.SchemaOf("experiment_channel_parameters_table"),
        "CREATE TABLE experiment_channel_parameters_table ( channel_id varChar, name varChar, "
        "type varChar, value varChar )");
    EXPECT_EQ(
        raw.SchemaOf("experiment_annotation_table"),
        "CREATE TABLE experiment_annotation_table ( unique_id integer, channel_id integer, "
        "start_time_seconds integer, start_time_sub_seconds decimal, end_time_seconds integer, "
        "end_time_sub_seconds decimal, comment varChar )");
}

TEST_F(ExperimentTablesTest, AnnotationsRoundTripWithTheirTimesAndExactComments)
{
    ExperimentAnnotationTable table;
    ASSERT_TRUE(table.SetDatabase(&m_Database));
    const std::vector<wxString> hostile = fscv::test::HostileTexts();
    // Row i gets channel i, unique id 7 + i and a span inside second 1400000000 + i. For i = 2
    // that is channel 2, id 9 and 1400000002.125 to 1400000002.875. The differing numbers reveal
    // swapped columns, and eighths are exact in binary, so the times can be compared with ==.
    for (size_t i = 0; i < hostile.size(); ++i)
        ASSERT_TRUE(table.Insert(ExperimentAnnotationRecord(
            hostile[i], static_cast<int32_t>(i), 7 + static_cast<int32_t>(i),
            rzHighTime(1400000000 + i, 0.125), rzHighTime(1400000000 + i, 0.875))));
    // The window covers the spans written above. Results come sorted by start time, and the starts
    // rise with i, so back[i] belongs to hostile[i].
    const ExperimentAnnotationRecordArray back =
        table.SelectByTime(rzHighTime(1400000000, 0.0), rzHighTime(1500000000, 0.0));
    // This has to be an ASSERT: the loop below indexes back by the size of hostile and would run
    // past the end of a shorter result.
    ASSERT_EQ(back.GetCount(), hostile.size());
    for (size_t i = 0; i < hostile.size(); ++i) {
        EXPECT_EQ(back[i].GetComment(), hostile[i]);
        EXPECT_EQ(back[i].m_UniqueId, 7 + static_cast<int32_t>(i));
        EXPECT_EQ(back[i].m_ChannelId, static_cast<int32_t>(i));
        EXPECT_EQ(back[i].GetStartTime(), rzHighTime(1400000000 + i, 0.125));
        EXPECT_EQ(back[i].GetEndTime(), rzHighTime(1400000000 + i, 0.875));
    }
    // Ids run upwards from 7 without gaps, so three texts would give 7, 8, 9 and a largest id of
    // 9.
    EXPECT_EQ(table.GetLargestUniqueId(), 7 + static_cast<int32_t>(hostile.size()) - 1);
    RawDatabase raw(m_Path);
    // A single table in the file shows that no comment text was run as a statement that adds,
    // drops or renames a table.
    EXPECT_EQ(raw.TableNames(), std::vector<std::string>{"experiment_annotation_table"});
}

// Rows go in out of time order, so a query that returned them in insertion order would fail. An
// annotation is selected only if it lies wholly inside the span, with seconds and fraction
// compared together.
TEST_F(ExperimentTablesTest, TimeQueriesCompareFractionsAndSortByStart)
{
    ExperimentAnnotationTable table;
    ASSERT_TRUE(table.SetDatabase(&m_Database));
    ASSERT_TRUE(table.Insert(Annotation("short", 100, 0.25, 100, 0.75)));
    ASSERT_TRUE(table.Insert(Annotation("thirty", 30, 0.0, 31, 0.0)));
    ASSERT_TRUE(table.Insert(Annotation("ten", 10, 0.5, 10, 0.5)));
    ASSERT_TRUE(table.Insert(Annotation("twenty", 20, 0.0, 20, 0.0)));
    ASSERT_TRUE(table.Insert(Annotation("overlong", 200, 0.5, 205, 0.5)));

    // A span inside the same whole second as the annotation, but after it.
    EXPECT_TRUE(table.SelectByTime(rzHighTime(100, 0.9), rzHighTime(100, 0.95)).IsEmpty());
    // Both ends are inclusive: a span of exactly 100.25 to 100.75 still finds the annotation with
    // those times.
    EXPECT_EQ(Comments(table.SelectByTime(rzHighTime(100, 0.25), rzHighTime(100, 0.75))),
              std::vector<std::string>{"short"});
    // "short" begins at 100.25, a quarter second past the end of this span, and is left out
    // although its whole second is 100. The other three were inserted as thirty, ten, twenty and
    // come back by start time.
    EXPECT_EQ(Comments(table.SelectByTime(rzHighTime(0, 0.0), rzHighTime(100, 0.0))),
              (std::vector<std::string>{"ten", "twenty", "thirty"}));
    // Starts inside the span, ends after it.
    EXPECT_TRUE(table.SelectByTime(rzHighTime(200, 0.0), rzHighTime(205, 0.25)).IsEmpty());
    // With a span wide enough for the five rows, "overlong" is found too, so its absence above was
    // due to its end at 205.5.
    EXPECT_EQ(table.SelectByTime(rzHighTime(0, 0.0), rzHighTime(1000, 0.0)).GetCount(), 5u);
}

TEST_F(ExperimentTablesTest, StoredFractionsAreBroughtIntoASecondAndNullsReadAsZero)
{
    ExperimentAnnotationTable table;
    // Binding must come before the raw inserts below, because it is what creates the table they
    // write to.
    ASSERT_TRUE(table.SetDatabase(&m_Database));
    // Two irregular fractions: 1.25 is more than a second and has to read as 0.25, while
    // '0.500000' is given as text and has to read as the number 0.5.
    m_Database.ExecuteUpdate("INSERT INTO experiment_annotation_table VALUES "
                             "(1, -1, 50, 1.25, 60, '0.500000', 'old');");
    // The columns not named here are stored as NULL. The reads below expect 0 for the two ids and
    // an empty comment.
    m_Database.ExecuteUpdate("INSERT INTO experiment_annotation_table (start_time_seconds, "
                             "end_time_seconds) VALUES (55, 56);");
    // A damaged row: fractions that are no finite number read as 0.
    m_Database.ExecuteUpdate("INSERT INTO experiment_annotation_table VALUES "
                             "(2, -1, 57, 1e999, 58, -1e999, 'infinite');");
    // Sorted by start seconds 50, 55 and 57, the rows land at indexes 0, 1 and 2 in the order they
    // were inserted.
    const ExperimentAnnotationRecordArray back =
        table.SelectByTime(rzHighTime(0, 0), rzHighTime(100, 0));
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(back[2].GetComment(), "infinite");
    // SQLite reads the literal 1e999 as infinity, since it is beyond the range of a double. Only
    // the fraction is dropped; the whole seconds 57 and 58 survive.
    EXPECT_EQ(back[2].GetStartTime(), rzHighTime(57, 0.0));
    EXPECT_EQ(back[2].GetEndTime(), rzHighTime(58, 0.0));
    EXPECT_EQ(back[0].GetStartTime().fraction, 0.25);
    EXPECT_EQ(back[0].GetEndTime().fraction, 0.5);
    EXPECT_EQ(back[0].GetComment(), "old");
    EXPECT_EQ(back[1].m_UniqueId, 0);
    EXPECT_EQ(back[1].m_ChannelId, 0);
    EXPECT_EQ(back[1].GetComment(), "");
}

TEST_F(ExperimentTablesTest, InformationRowsMapEveryColumnButTheFourthText)
{
    ExperimentInformationTable table;
    ASSERT_TRUE(table.SetDatabase(&m_Database));
    // The texts carry quotes, a semicolon, a comment mark and a line break, so they survive only
    // if they are passed as data. The numbers -5, 1 and 3 differ from each other, which exposes a
    // mix-up between time zone, daylight saving and channel count.
    const ExperimentInformationRecord record("exp 'A'", "rat \"7\"", "R; --", "not stored",
                                             "notes\nmore", -5, 1, 3, rzHighTime(1700000000, 0.25),
                                             rzHighTime(1700003600, 0.5));
    ASSERT_TRUE(table.Insert(record));
    const ExperimentInformationRecord back = table.Select("exp 'A'");
    EXPECT_EQ(back.GetExperimentId(), "exp 'A'");
    EXPECT_EQ(back.GetAnimalId(), "rat \"7\"");
    EXPECT_EQ(back.GetResearcher(), "R; --");
    // The table has no column for this text, so a record loses it on the way through the file.
    EXPECT_EQ(back.GetExtraText(), "");
    EXPECT_EQ(back.GetComments(), "notes\nmore");
    EXPECT_EQ(back.m_TimeZone, -5);
    EXPECT_EQ(back.m_IsDst, 1);
    EXPECT_EQ(back.m_NumChannels, 3);
    EXPECT_EQ(back.m_StartTime, rzHighTime(1700000000, 0.25));
    EXPECT_EQ(back.m_EndTime, rzHighTime(1700003600, 0.5));

    RawDatabase raw(m_Path);
    // Reading the raw columns by name catches two columns swapped in the same way on write and
    // read, which the round trip above would not notice.
    EXPECT_EQ(raw.Rows("SELECT timezone, is_dst, num_channels, start_time_seconds FROM "
                       "experiment_information_table;"),
              std::vector<std::string>{"-5|1|3|1700000000"});

    // No such id: the default record.
    const ExperimentInformationRecord missing = table.Select("other");
    EXPECT_EQ(missing.GetExperimentId(), "");
    EXPECT_EQ(missing.m_NumChannels, 0);
    // The default record takes its zone and daylight saving flag from the machine, so the expected
    // values are computed here. Fixed numbers would pass only in some places and seasons.
    EXPECT_EQ(missing.m_TimeZone, GetLocalStandardTimeOffsetHours());
    EXPECT_EQ(missing.m_IsDst, IsLocalDaylightSavingNow() ? 1 : 0);

    ASSERT_TRUE(table.Delete("exp 'A'"));
    // This connection was opened before the delete, so the zero count shows that the delete
    // reached the file and not only the connection that made it.
    EXPECT_EQ(raw.CountRows("experiment_information_table"), 0);
}

TEST_F(ExperimentTablesTest, ChannelParametersAreKeptPerChannel)
{
    // Both objects work on one shared table; the constructor argument is the channel id that keeps
    // their rows apart.
    ExperimentChannelParametersTable first(1), second(2);
    ASSERT_TRUE(first.SetDatabase(&m_Database));
    ASSERT_TRUE(second.SetDatabase(&m_Database));
    const double gainOne = 1.0, gainTwo = 2.0;
    ASSERT_TRUE(first.SetDouble("Gain", gainOne));
    ASSERT_TRUE(second.SetDouble("Gain", gainTwo));
    ASSERT_TRUE(first.SetString("Label", "it's \"one\""));
    double back = 0;
    // The same name holds 1.0 for channel 1. A lookup that ignored the channel could return that
    // value instead of 2.0.
    EXPECT_TRUE(second.GetValue("Gain", &back));
    EXPECT_EQ(back, 2.0);
    wxString label;
    // "Label" was written for channel 1 only, so channel 2 must not find it.
    EXPECT_FALSE(second.GetString("Label", label));
    RawDatabase raw(m_Path);
    // Numbers are stored as text with six decimals and a three-digit exponent. The C library's own
    // %e may print only two exponent digits, so the format has to be kept deliberately.
    EXPECT_EQ(
        raw.Rows("SELECT channel_id, name, type, value FROM experiment_channel_parameters_table "
                 "ORDER BY channel_id, name;"),
        (std::vector<std::string>{"1|Gain|double|1.000000e+000", "1|Label|string|it's \"one\"",
                                  "2|Gain|double|2.000000e+000"}));
}

TEST_F(ExperimentTablesTest, AShortChannelTableGainsTheMissingColumnsInOrder)
{
    m_Database.ExecuteUpdate("CREATE TABLE experiment_channel_information_table ( name varChar, id "
                             "integer, type integer );");
    m_Database.ExecuteUpdate(
        "INSERT INTO experiment_channel_information_table VALUES ('ch', 1, 2);");
    ExperimentChannelInformationTable table;
    // Binding is also the upgrade step: nine columns are appended to the three that exist, which
    // gives the twelve of the current format.
    ASSERT_TRUE(table.SetDatabase(&m_Database));
    RawDatabase raw(m_Path);
    // SQLite reports the type "integer" as INTEGER.
    EXPECT_EQ(
        raw.ColumnsOf("experiment_channel_information_table"),
        (std::vector<std::string>{"name varChar", "id INTEGER", "type INTEGER", "filename varChar",
                                  "comments varChar", "unit varChar", "data_rate INTEGER",
                                  "data_rate_float decimal", "start_time_seconds INTEGER",
                                  "start_time_sub_seconds decimal", "end_time_seconds INTEGER",
                                  "end_time_sub_seconds decimal"}));
    // The old row keeps its values, so the table was widened rather than dropped and created
    // again.
    EXPECT_EQ(raw.Rows("SELECT name, id, type FROM experiment_channel_information_table;"),
              std::vector<std::string>{"ch|1|2"});
    // Bound again: twelve columns, nothing changes.
    EXPECT_TRUE(table.SetDatabase(&m_Database));
    EXPECT_EQ(raw.ColumnsOf("experiment_channel_information_table").size(), 12u);
}

TEST_F(ExperimentTablesTest, ATwelveColumnChannelTableIsLeftAloneWhateverItsNames)
{
    // Twelve columns with foreign names and no types. Binding succeeds and leaves them as they
    // are, so the number of columns decides whether an upgrade is needed, not their names.
    m_Database.ExecuteUpdate("CREATE TABLE experiment_channel_information_table ( a, b, c, d, e, "
                             "f, g, h, i, j, k, l );");
    ExperimentChannelInformationTable table;
    ASSERT_TRUE(table.SetDatabase(&m_Database));
    RawDatabase raw(m_Path);
    // ColumnsOf joins name and type with a blank. These columns have no type, which leaves "a"
    // followed by the blank.
    EXPECT_EQ(raw.ColumnsOf("experiment_channel_information_table").front(), "a ");
    EXPECT_EQ(raw.ColumnsOf("experiment_channel_information_table").size(), 12u);
}

TEST_F(ExperimentTablesTest, AChannelRowIsReplacedByItsIdAndReadBackWhole)
{
    ExperimentChannelInformationTable table;
    ASSERT_TRUE(table.SetDatabase(&m_Database));
    // The id is not set here and stays at its default of 0, which the read at the end confirms.
    // Replace uses it to find the row to overwrite.
    ExperimentChannelInformation channel;
    channel.name = "FSCV";
    channel.type = 10;
    channel.filename = "/data/it's \"a\" run.fscv";
    channel.unit = "nA";
    channel.dataRate = 8;
    channel.dataRateFloat = 8.333;
    channel.startTime = rzHighTime(1700000000, 0.25);
    // End equals start in this first version of the row; the later Replace brings the real end
    // time.
    channel.endTime = channel.startTime;
    ASSERT_TRUE(table.Replace(channel));
    // A second channel with its own id shows that Replace touches only the row whose id matches.
    ExperimentChannelInformation other = channel;
    other.id = 1;
    other.name = "Other";
    ASSERT_TRUE(table.Replace(other));
    // The stop replaces the start's row of the same channel.
    channel.endTime = rzHighTime(1700000060, 0.5);
    ASSERT_TRUE(table.Replace(channel));

    const std::vector<ExperimentChannelInformation> rows = table.SelectAll();
    ASSERT_EQ(rows.size(), 2u);
    // "Other" was written second but comes back first, because the replaced row now follows it.
    // Callers should look a channel up by id, not by its position in the result.
    EXPECT_EQ(rows[0].name, "Other");
    const ExperimentChannelInformation& back = rows[1];
    EXPECT_EQ(back.name, "FSCV");
    EXPECT_EQ(back.id, 0);
    EXPECT_EQ(back.type, 10);
    EXPECT_EQ(back.filename, channel.filename);
    EXPECT_EQ(back.comments, "");
    EXPECT_EQ(back.unit, "nA");
    EXPECT_EQ(back.dataRate, 8);
    // 8.333 has no exact binary form, so this comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(back.dataRateFloat, 8.333);
    EXPECT_EQ(back.startTime.seconds, 1700000000);
    EXPECT_DOUBLE_EQ(back.startTime.fraction, 0.25);
    EXPECT_EQ(back.endTime.seconds, 1700000060);
    EXPECT_DOUBLE_EQ(back.endTime.fraction, 0.5);
}

// No table here is bound to a connection. Writes return false, reads give empty or default
// results, and no error is reported, unlike work on a connection that has been closed.
TEST_F(ExperimentTablesTest, UnboundTablesFailQuietly)
{
    ExperimentAnnotationTable annotations;
    ExperimentInformationTable information;
    ExperimentChannelInformationTable channels;
    EXPECT_FALSE(annotations.Insert(Annotation("x", 1, 0, 1, 0)));
    EXPECT_TRUE(annotations.SelectByTime(rzHighTime(0, 0), rzHighTime(10, 0)).IsEmpty());
    EXPECT_EQ(annotations.GetLargestUniqueId(), 0);
    EXPECT_FALSE(information.Insert(ExperimentInformationRecord()));
    EXPECT_FALSE(information.Delete("x"));
    EXPECT_EQ(information.Select("").m_NumChannels, 0);
    // UpgradeColumns takes the connection as an argument, so the null case is checked separately
    // from the unbound object.
    EXPECT_FALSE(channels.UpgradeColumns(nullptr));
    EXPECT_FALSE(channels.Replace(ExperimentChannelInformation()));
    EXPECT_TRUE(channels.SelectAll().empty());
    EXPECT_TRUE(m_Errors.Lines().empty());
}

TEST_F(ExperimentTablesTest, NumbersAreStoredTheSameUnderADecimalCommaLocale)
{
    // A null locale argument only asks for the current setting. The result is copied into a string
    // because a later setlocale call may overwrite the buffer it points to.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale unchanged, so the test can be skipped here without
    // restoring anything.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    ExperimentAnnotationTable annotations;
    ExperimentExtraParametersTable parameters;
    ASSERT_TRUE(annotations.SetDatabase(&m_Database));
    ASSERT_TRUE(parameters.SetDatabase(&m_Database));
    // From here to the restore, results are only stored in variables. They are checked once the
    // old locale is back, so a failed check cannot leave the comma locale to the tests that
    // follow.
    const bool inserted = annotations.Insert(Annotation("comma", 10, 0.25, 10, 0.75));
    const double rate = 2.5;
    const bool written = parameters.SetDouble("rate", rate);
    double back = 0;
    const bool read = parameters.GetValue("rate", &back);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(inserted);
    EXPECT_TRUE(written);
    EXPECT_TRUE(read);
    EXPECT_EQ(back, 2.5);
    RawDatabase raw(m_Path);
    // Formatting that followed the locale would have stored "2,500000e+000", which a program
    // running with a decimal point could not read as 2.5.
    EXPECT_EQ(raw.Rows("SELECT value FROM experiment_extra_parameters_table;"),
              std::vector<std::string>{"2.500000e+000"});
}
