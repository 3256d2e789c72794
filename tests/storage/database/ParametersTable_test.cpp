// The typed parameter rows, exercised through the extra-parameter table of an experiment
// file and the keyed user-preference table, on real SQLite files.
#include "storage/database/ExperimentExtraParametersTable.h"
#include "storage/database/UserPreferencesTable.h"

#include "tests/storage/database/DatabaseTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using fscv::test::CapturedDatabaseErrors;
using fscv::test::RawDatabase;
using fscv::test::TempDir;

namespace {

// Each test gets a fresh file with the extra-parameter table already bound. Values go in through
// the typed setters of m_Table and are checked in two ways: as stored text through StoredRow, and
// as typed values through GetValue and GetString. The two tests at the end of the file need an
// unbound table or a closed connection, so they do without this fixture.
class ParametersTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = m_Dir.File("experiment.db3");
        OpenDatabaseConnection(m_Database, wxString::FromUTF8(m_Path), 2000);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // bound table.
        ASSERT_TRUE(m_Table.SetDatabase(&m_Database));
    }
    // The table is unbound first, so it does not keep the address of a connection that is already
    // closed.
    void TearDown() override
    {
        m_Table.SetDatabase(nullptr);
        m_Database.Close();
    }

    // "type|value" of the stored row, read on an independent connection.
    std::string StoredRow(const wxString& name)
    {
        // The name is bound as a parameter, so names with quotes work too. No row gives an empty
        // string, and several rows are joined with " / ", so a duplicate makes an exact comparison
        // fail instead of going unseen.
        RawDatabase raw(m_Path);
        wxSQLite3Statement s = raw.Db().PrepareStatement(
            "SELECT type, value FROM experiment_extra_parameters_table WHERE name = ?;");
        s.Bind(1, name);
        wxSQLite3ResultSet r = s.ExecuteQuery();
        std::string row;
        while (r.NextRow())
            row +=
                (row.empty() ? "" : " / ") + (r.GetString(0) + "|" + r.GetString(1)).utf8_string();
        return row;
    }

    // Members are destroyed in reverse order: the table goes before the connection it points to,
    // and the connection before the directory holding its file.
    TempDir m_Dir;
    std::string m_Path;
    wxSQLite3Database m_Database;
    ExperimentExtraParametersTable m_Table;
};

} // namespace

TEST_F(ParametersTableTest, EveryTypeIsStoredAsItsTextAndReadBack)
{
    // Most of the integers sit at or near the edge of their type, where a wrong width or sign
    // would show.
    const uint8_t yes = 1, no = 0, byte = 200;
    const uint16_t word = 65535;
    const uint32_t all = 4294967295u;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the minus sign
    // would be applied to a wider type.
    const int32_t negative = -2147483647 - 1;
    const float tenth = 0.1f;
    const double fine = 0.123456789;
    ASSERT_TRUE(m_Table.SetBool("yes", yes));
    ASSERT_TRUE(m_Table.SetBool("no", no));
    ASSERT_TRUE(m_Table.SetUint8("byte", byte));
    ASSERT_TRUE(m_Table.SetUint16("word", word));
    ASSERT_TRUE(m_Table.SetUint32("all", all));
    ASSERT_TRUE(m_Table.SetSint32("negative", negative));
    ASSERT_TRUE(m_Table.SetFloat("tenth", tenth));
    ASSERT_TRUE(m_Table.SetDouble("fine", fine));
    ASSERT_TRUE(m_Table.SetString("text", "hello world"));

    EXPECT_EQ(StoredRow("yes"), "bool|true");
    EXPECT_EQ(StoredRow("no"), "bool|false");
    EXPECT_EQ(StoredRow("byte"), "uint8|200");
    EXPECT_EQ(StoredRow("word"), "uint16|65535");
    // The text of a uint32 is its signed 32-bit reading, so 4294967295 is stored as -1. Reading it
    // back as uint32 restores the value, but other programs reading the file must do the same
    // conversion.
    EXPECT_EQ(StoredRow("all"), "uint32|-1");
    EXPECT_EQ(StoredRow("negative"), "sint32|-2147483648");
    EXPECT_EQ(StoredRow("tenth"), "float|1.000000e-001");
    // Six decimals are kept, so 0.123456789 becomes 1.234568e-001. The digits beyond that are
    // lost, and the read below therefore expects 0.1234568.
    EXPECT_EQ(StoredRow("fine"), "double|1.234568e-001");
    EXPECT_EQ(StoredRow("text"), "string|hello world");

    // Starting at 7, a value that is neither true nor false, the flag shows that the first read
    // really wrote 1.
    uint8_t flag = 7, smallValue = 0;
    uint16_t wordBack = 0;
    uint32_t allBack = 0;
    int32_t negativeBack = 0;
    float tenthBack = 0;
    double fineBack = 0;
    bool flagAsBool = false;
    EXPECT_TRUE(m_Table.GetValue("yes", &flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(m_Table.GetValue("yes", &flagAsBool));
    EXPECT_TRUE(flagAsBool);
    EXPECT_TRUE(m_Table.GetValue("no", &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(m_Table.GetValue("byte", &smallValue));
    EXPECT_EQ(smallValue, 200);
    EXPECT_TRUE(m_Table.GetValue("word", &wordBack));
    EXPECT_EQ(wordBack, 65535);
    EXPECT_TRUE(m_Table.GetValue("all", &allBack));
    EXPECT_EQ(allBack, 4294967295u);
    EXPECT_TRUE(m_Table.GetValue("negative", &negativeBack));
    EXPECT_EQ(negativeBack, negative);
    EXPECT_TRUE(m_Table.GetValue("tenth", &tenthBack));
    EXPECT_EQ(tenthBack, 0.1f);
    EXPECT_TRUE(m_Table.GetValue("fine", &fineBack));
    EXPECT_DOUBLE_EQ(fineBack, 0.1234568);
    // With a null destination the call still returns true for an existing row, so it can serve as
    // a test for presence.
    EXPECT_TRUE(m_Table.GetValue("fine", nullptr));

    wxString text;
    EXPECT_TRUE(m_Table.GetString("text", text));
    EXPECT_EQ(text, "hello world");
    // GetString works on rows of other types too and gives their stored text, here "true" for a
    // bool.
    EXPECT_TRUE(m_Table.GetString("yes", text));
    EXPECT_EQ(text, "true");
}

TEST_F(ParametersTableTest, MissingNamesLeaveTheDestinationAlone)
{
    double value = 42.0;
    wxString text = "untouched";
    // A caller can put its default in the variable first and ignore the result, because a failed
    // read leaves it as it was.
    EXPECT_FALSE(m_Table.GetValue("absent", &value));
    EXPECT_FALSE(m_Table.GetValue("absent", nullptr));
    EXPECT_FALSE(m_Table.GetString("absent", text));
    EXPECT_EQ(value, 42.0);
    EXPECT_EQ(text, "untouched");
    // A missing row is represented by a variable of type "void" named "NULL", not by the name that
    // was asked for.
    EXPECT_EQ(m_Table.Read("absent").GetTypeName(), "void");
    EXPECT_EQ(m_Table.Read("absent").GetName(), "NULL");
    EXPECT_EQ(m_Table.Read("").GetTypeName(), "void");
}

TEST_F(ParametersTableTest, SetStringParsesAsTheStoredType)
{
    const double start = 1.0;
    ASSERT_TRUE(m_Table.SetDouble("rate", start));
    // SetString on an existing row keeps the row's type: "2.5" is parsed as a double and stored
    // again in the format of a double.
    ASSERT_TRUE(m_Table.SetString("rate", "2.5"));
    EXPECT_EQ(StoredRow("rate"), "double|2.500000e+000");
    // Text that is no number keeps the stored value.
    ASSERT_TRUE(m_Table.SetString("rate", "abc"));
    // The call above returned true although the value did not change, so its result does not tell
    // a caller whether the text was accepted.
    EXPECT_EQ(StoredRow("rate"), "double|2.500000e+000");
    // A new name becomes a string row with the text as given.
    ASSERT_TRUE(m_Table.SetString("fresh", "2.5"));
    EXPECT_EQ(StoredRow("fresh"), "string|2.5");
}

TEST_F(ParametersTableTest, ANewTypeReplacesTheTypeOfTheRowAndKeepsOneRow)
{
    const uint8_t small = 3;
    const double real = 2.5;
    ASSERT_TRUE(m_Table.SetUint8("mixed", small));
    // A typed setter changes the type of an existing row, whereas SetString keeps it. If a second
    // row had been added, StoredRow would give two entries joined with " / ".
    ASSERT_TRUE(m_Table.SetDouble("mixed", real));
    // One row, and the value written is the value read: the type moves with it.
    EXPECT_EQ(StoredRow("mixed"), "double|2.500000e+000");
    double back = 0;
    EXPECT_TRUE(m_Table.GetValue("mixed", &back));
    EXPECT_EQ(back, 2.5);
}

TEST_F(ParametersTableTest, ReadingIntoAnotherTypeConvertsOrRefusesWithoutOverrunning)
{
    const double real = 2.5;
    const uint8_t small = 5;
    const uint32_t big = 70000;
    ASSERT_TRUE(m_Table.SetDouble("real", real));
    ASSERT_TRUE(m_Table.SetUint8("small", small));
    ASSERT_TRUE(m_Table.SetUint32("big", big));

    // A one-byte destination between guard bytes: a "double" row must not spill over.
    struct
    {
        // The members are single bytes without padding, so eight bytes written at value would
        // cover it and the seven guards after it. A changed guard therefore reveals a write of the
        // wrong size.
        uint8_t before = 0xAA;
        uint8_t value = 9;
        uint8_t after[7] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    } guarded;
    // A refused read returns false and keeps the old 9; 2.5 is not cut down to 2.
    EXPECT_FALSE(m_Table.GetValue("real", &guarded.value));
    EXPECT_EQ(guarded.value, 9);
    EXPECT_EQ(guarded.before, 0xAA);
    for (uint8_t b : guarded.after)
        EXPECT_EQ(b, 0xAA);
    uint16_t narrow = 1;
    // Cutting 70000 to 16 bits would give 70000 - 65536 = 4464, a believable but wrong number, so
    // the read is refused.
    EXPECT_FALSE(m_Table.GetValue("big", &narrow)); // 70000 does not fit 16 bits
    EXPECT_EQ(narrow, 1);

    // A bool row holding "2" (a byte that prints "false") gives a valid false.
    m_Database.ExecuteUpdate(
        "INSERT INTO experiment_extra_parameters_table VALUES ('two', 'bool', '2');");
    // Set to true beforehand, so the false expected below must have been written by the call.
    bool flag = true;
    EXPECT_TRUE(m_Table.GetValue("two", &flag));
    EXPECT_FALSE(flag);
    // So does a "uint8" row of 2 read into a bool (the undefined-behaviour check sees
    // any other byte when the flag is read).
    const uint8_t two = 2;
    ASSERT_TRUE(m_Table.SetUint8("byteTwo", two));
    flag = true;
    EXPECT_TRUE(m_Table.GetValue("byteTwo", &flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(m_Table.GetValue("small", &flag)); // 5 is not the byte of "true" either
    EXPECT_FALSE(flag);

    double widened = 0;
    // Conversions that keep the value are allowed: 5 becomes 5.0 here, and 70000 fits the signed
    // 32-bit integer below.
    EXPECT_TRUE(m_Table.GetValue("small", &widened));
    EXPECT_EQ(widened, 5.0);
    int32_t asInteger = 0;
    EXPECT_TRUE(m_Table.GetValue("big", &asInteger));
    EXPECT_EQ(asInteger, 70000);
}

TEST_F(ParametersTableTest, RowsOfUnknownTypesReadAsMissingAndAreReplacedByAWrite)
{
    // The type name 'int' is not one the table writes; signed integers are stored as "sint32". The
    // read fails even though the text '5' would parse.
    m_Database.ExecuteUpdate("INSERT INTO experiment_extra_parameters_table (name, type, value) "
                             "VALUES ('odd', 'int', '5');");
    int32_t value = -1;
    EXPECT_FALSE(m_Table.GetValue("odd", &value));
    EXPECT_EQ(value, -1);
    const int32_t five = 5;
    ASSERT_TRUE(m_Table.SetSint32("odd", five));
    // One entry means the write took over the odd row instead of adding a second one with the same
    // name.
    EXPECT_EQ(StoredRow("odd"), "sint32|5");
}

TEST_F(ParametersTableTest, PrefixedOperationsStoreUnderThePrefixAndGiveTheBareName)
{
    CoreVariable gain("Gain", "double");
    const double g = 20.0;
    ASSERT_TRUE(gain.SetData(&g));
    // The prefix is joined to the name for the stored row only. The caller's variable is still
    // called "Gain" afterwards and can be written again under another prefix.
    ASSERT_TRUE(m_Table.WriteVariable("6230::", gain));
    EXPECT_EQ(gain.GetName(), "Gain");
    EXPECT_EQ(StoredRow("6230::Gain"), "double|2.000000e+001");
    const CoreVariable back = m_Table.ReadVariable("6230::", "Gain");
    // Reading strips the prefix again, so a variable that was read can be written back with the
    // same prefix without doubling it.
    EXPECT_EQ(back.GetName(), "Gain");
    EXPECT_EQ(back.ToString(), "2.000000e+001");
    // Names are matched whole: the row "6230::Gain" is not found as plain "Gain".
    EXPECT_TRUE(ParametersTable::IsMissing(m_Table.ReadVariable("", "Gain")));
}

TEST_F(ParametersTableTest, HostileNamesAndValuesAreStoredExactlyAndChangeNoStatement)
{
    const std::vector<wxString> hostile = fscv::test::HostileTexts();
    const double marker = 7.0;
    ASSERT_TRUE(m_Table.SetDouble("marker", marker));
    // Each text is used once as a name and once as a value, because both reach the database and
    // either could break a statement.
    for (size_t i = 0; i < hostile.size(); ++i) {
        ASSERT_TRUE(m_Table.SetString(hostile[i], hostile[i])) << i;
        ASSERT_TRUE(m_Table.SetString("value " + std::to_string(i), hostile[i])) << i;
    }
    // Reading starts only after the last write, so a write that damaged an earlier row would be
    // noticed.
    for (size_t i = 0; i < hostile.size(); ++i) {
        wxString byName, byValue;
        ASSERT_TRUE(m_Table.GetString(hostile[i], byName)) << i;
        ASSERT_TRUE(m_Table.GetString("value " + std::to_string(i), byValue)) << i;
        EXPECT_EQ(byName, hostile[i]);
        EXPECT_EQ(byValue, hostile[i]);
    }
    RawDatabase raw(m_Path);
    // One marker row plus two rows for each text: ten texts would give 21. This holds only while
    // the texts differ from one another and from the other names used here.
    EXPECT_EQ(raw.CountRows("experiment_extra_parameters_table"),
              1 + 2 * static_cast<int>(hostile.size()));
    // The marker was written before the texts, so its unchanged value shows that none of them
    // altered a row outside its own.
    EXPECT_EQ(StoredRow("marker"), "double|7.000000e+000");
}

// Without a connection, a read hands back the same missing variable as for an absent name, so
// callers need only one check for both cases.
TEST(ParametersTableUnbound, ReadsGiveTheVoidVariableAndWritesFail)
{
    ExperimentExtraParametersTable table;
    const double value = 1.0;
    EXPECT_FALSE(table.SetDouble("x", value));
    EXPECT_FALSE(table.SetString("x", "1"));
    EXPECT_TRUE(ParametersTable::IsMissing(table.Read("x")));
    double back = 3.0;
    EXPECT_FALSE(table.GetValue("x", &back));
    EXPECT_EQ(back, 3.0);
}

TEST(ParametersTableErrors, AClosedConnectionFailsQuietlyWithAReportedError)
{
    // Created before the connection, so it is already collecting when the calls on the closed
    // connection fail.
    CapturedDatabaseErrors errors;
    TempDir dir;
    wxSQLite3Database database;
    OpenDatabaseConnection(database, wxString::FromUTF8(dir.File("p.db3")), 500);
    // The user name given here is stored in the user_name column of the rows this object writes.
    UserPreferencesTable table("someone");
    ASSERT_TRUE(table.SetDatabase(&database));
    const double value = 1.5;
    ASSERT_TRUE(table.SetDouble("kept", value));
    // The table is not told about the close and still points to this connection object, so the
    // calls below meet a closed database rather than an unbound table.
    database.Close();

    EXPECT_FALSE(table.SetDouble("lost", value));
    EXPECT_TRUE(ParametersTable::IsMissing(table.Read("kept")));
    // The failure is reported in two places: the table keeps its last error, and the captured
    // messages name the table concerned.
    EXPECT_FALSE(table.GetLastError().empty());
    EXPECT_TRUE(errors.Contains("user_preferences_table"));

    // What was stored before is still there.
    RawDatabase raw(dir.File("p.db3"));
    // Only "kept" is in the file. The write that returned false left no row behind.
    EXPECT_EQ(raw.Rows("SELECT user_name, name, type, value FROM user_preferences_table;"),
              std::vector<std::string>{"someone|kept|double|1.500000e+000"});
}
