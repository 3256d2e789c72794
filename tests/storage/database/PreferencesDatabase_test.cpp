/*
 * Exercises the preferences store against real SQLite files in a temporary folder: creating,
 * opening, binding a login name, and reading and writing typed values. The connection and the user
 * table are reached through global accessors, so they outlive a single test and the fixture has to
 * detach and close them. The usual order is to open, to create and open again if that failed, and
 * then to bind a user; writes to the user table fail before that. A second raw connection looks at
 * the stored rows or holds locks, so results do not rest on the tested code alone.
 */
#include "storage/database/PreferencesDatabase.h"

#include "tests/storage/database/DatabaseTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <chrono>
#include <thread>

using fscv::test::CapturedDatabaseErrors;
using fscv::test::RawDatabase;
using fscv::test::TempDir;

namespace {

// gtest builds a new fixture object for each test, so folder and path are fresh, while the global
// connection and user table carry over within the process. SetUp only works out the path: no file
// exists and nothing is open until a test asks for it.
class PreferencesDatabaseTest : public testing::Test
{
protected:
    void SetUp() override { m_Path = wxString::FromUTF8(m_Dir.File("preferences.db3")); }
    void TearDown() override
    {
        // Detaches the table before its connection goes away, so that it is not left pointing at a
        // closed database. TearDown runs before the fixture's members are destroyed, so the file
        // is closed while m_Dir still exists.
        TheUserPreferences().SetUser(wxString(), nullptr);
        ClosePreferencesDatabase();
    }
    // The start-up sequence of the application.
    void StartUp(const wxString& user, int busyTimeoutMs = 2000)
    {
        // The first call in a test finds no file and goes through creation; a later call in the
        // same test finds the file and keeps its rows.
        if (!OpenPreferencesDatabase(m_Path, busyTimeoutMs)) {
            // An ASSERT in a helper leaves only the helper. The calling test goes on, so a failure
            // here is usually followed by more failures in the test body.
            ASSERT_TRUE(CreatePreferencesDatabase(m_Path));
            ASSERT_TRUE(OpenPreferencesDatabase(m_Path, busyTimeoutMs));
        }
        ASSERT_TRUE(BindUserPreferences(user));
    }
    std::string PathUtf8() const { return m_Path.utf8_string(); }

    CapturedDatabaseErrors m_Errors;
    TempDir m_Dir;
    wxString m_Path;
};

} // namespace

TEST_F(PreferencesDatabaseTest, AMissingFileIsMadeWithBothEmptyTables)
{
    EXPECT_FALSE(OpenPreferencesDatabase(m_Path));
    EXPECT_FALSE(wxFileExists(m_Path)); // opening creates nothing
    ASSERT_TRUE(CreatePreferencesDatabase(m_Path));
    ASSERT_TRUE(OpenPreferencesDatabase(m_Path));

    RawDatabase raw(PathUtf8());
    EXPECT_EQ(raw.TableNames(),
              (std::vector<std::string>{"device_preferences_table", "user_preferences_table"}));
    // The whole SQL text is compared, blanks included, so even a reformatted CREATE statement
    // fails here.
    EXPECT_EQ(
        raw.SchemaOf("user_preferences_table"),
        "CREATE TABLE user_preferences_table ( user_name varChar, name varChar, type varChar, "
        "value varChar )");
    EXPECT_EQ(
        raw.SchemaOf("device_preferences_table"),
        "CREATE TABLE device_preferences_table ( ProductNumber integer, SerialNumber varChar, "
        "name varChar, type varChar, value varChar )");
    EXPECT_EQ(raw.CountRows("user_preferences_table"), 0);
    EXPECT_EQ(raw.CountRows("device_preferences_table"), 0);
    // An empty path is refused instead of being taken as a file name.
    EXPECT_FALSE(CreatePreferencesDatabase(""));
}

TEST_F(PreferencesDatabaseTest, EachLoginNameSeesOnlyItsOwnRows)
{
    StartUp("alice");
    ASSERT_TRUE(TheUserPreferences().SetString("LastWorkingDiretory", "/home/alice/runs"));
    ASSERT_TRUE(TheUserPreferences().SetString("FSCV_PUMP_COM", "/dev/ttyS0"));
    // Rebinding switches the user on the open connection; no reopening is needed.
    ASSERT_TRUE(BindUserPreferences("bob"));
    wxString seen = "none";
    EXPECT_FALSE(TheUserPreferences().GetString("LastWorkingDiretory", seen));
    // A failed read leaves the caller's variable alone, so a default put there beforehand
    // survives.
    EXPECT_EQ(seen, "none");
    ASSERT_TRUE(TheUserPreferences().SetString("LastWorkingDiretory", "/home/bob"));
    const int32_t delay = 250;
    // Stored for bob only, so that the read as alice further down has a row it must not find.
    ASSERT_TRUE(TheUserPreferences().SetSint32("FSCV_6230_PUMP_DELAY", delay));

    // A new run of the program, as alice.
    ClosePreferencesDatabase();
    StartUp("alice");
    EXPECT_TRUE(TheUserPreferences().GetString("LastWorkingDiretory", seen));
    EXPECT_EQ(seen, "/home/alice/runs");
    int32_t delayBack = 0;
    EXPECT_FALSE(TheUserPreferences().GetValue("FSCV_6230_PUMP_DELAY", &delayBack));

    RawDatabase raw(PathUtf8());
    // The table holds four rows by now, two for each user; the filter on the name leaves one from
    // each.
    EXPECT_EQ(raw.Rows("SELECT user_name, value FROM user_preferences_table "
                       "WHERE name = 'LastWorkingDiretory' ORDER BY user_name;"),
              (std::vector<std::string>{"alice|/home/alice/runs", "bob|/home/bob"}));
}

TEST_F(PreferencesDatabaseTest, WritingAKeyTwiceKeepsOneRowWithTheSecondValue)
{
    StartUp("carol");
    const uint32_t first = 5, second = 6;
    ASSERT_TRUE(TheUserPreferences().SetUint32("FSCV_NumAverage", first));
    // The second write has to find the row by user and key and update it. A plain insert would
    // leave two rows, with values 5 and 6.
    ASSERT_TRUE(TheUserPreferences().SetUint32("FSCV_NumAverage", second));
    RawDatabase raw(PathUtf8());
    EXPECT_EQ(raw.Rows("SELECT user_name, name, type, value FROM user_preferences_table;"),
              std::vector<std::string>{"carol|FSCV_NumAverage|uint32|6"});
}

TEST_F(PreferencesDatabaseTest, BeforeBindingReadsAreVoidAndWritesFail)
{
    ASSERT_TRUE(CreatePreferencesDatabase(m_Path));
    ASSERT_TRUE(OpenPreferencesDatabase(m_Path));
    UserPreferencesTable& table = TheUserPreferences();
    // Without a database the read does not fail loudly; it gives the same "missing" result as an
    // unknown key.
    EXPECT_TRUE(ParametersTable::IsMissing(table.Read("LastWorkingDiretory")));
    EXPECT_FALSE(table.SetString("LastWorkingDiretory", "/tmp"));
    // Bound, but without a user name: still nothing.
    ASSERT_TRUE(BindUserPreferences(""));
    // Binding succeeds with an empty name because the table itself is sound, but a row without an
    // owner is refused.
    EXPECT_FALSE(table.SetString("LastWorkingDiretory", "/tmp"));
    RawDatabase raw(PathUtf8());
    EXPECT_EQ(raw.CountRows("user_preferences_table"), 0);
}

TEST_F(PreferencesDatabaseTest, DeviceRowsNeedAProductNumberAndASerialNumber)
{
    StartUp("dave");
    DevicePreferencesTable device("SN-001");
    ASSERT_TRUE(device.SetDatabase(&ThePreferencesDatabase()));
    const double offset = 0.5;
    const uint8_t on = 1;
    // The constructor was given only a serial number, so the product number is still unset.
    // Attaching the database worked all the same; the key is checked at each read and write.
    EXPECT_FALSE(device.SetDouble("Offset", offset)); // product number -1
    EXPECT_TRUE(ParametersTable::IsMissing(device.Read("Offset")));

    device.SetProductNumber(6230);
    ASSERT_TRUE(device.SetDouble("Offset", offset));
    ASSERT_TRUE(device.SetBool("Enabled", on));
    ASSERT_TRUE(device.SetBool("Enabled", on)); // the update path stores the text as well
    ASSERT_TRUE(device.SetString("Label", "it's \"mine\""));
    // Same product, other serial number: both parts must match for a row to be found.
    DevicePreferencesTable other("SN-002", 6230);
    ASSERT_TRUE(other.SetDatabase(&ThePreferencesDatabase()));
    EXPECT_TRUE(ParametersTable::IsMissing(other.Read("Offset")));

    double offsetBack = 0;
    EXPECT_TRUE(device.GetValue("Offset", &offsetBack));
    EXPECT_EQ(offsetBack, 0.5);
    RawDatabase raw(PathUtf8());
    // Values are stored as text beside their type name. A double is written with a three-digit
    // exponent, so 0.5 becomes 5.000000e-001, and the quotes in the label come back unchanged.
    EXPECT_EQ(raw.Rows("SELECT ProductNumber, SerialNumber, name, type, value FROM "
                       "device_preferences_table ORDER BY name;"),
              (std::vector<std::string>{"6230|SN-001|Enabled|bool|true",
                                        "6230|SN-001|Label|string|it's \"mine\"",
                                        "6230|SN-001|Offset|double|5.000000e-001"}));
    // Clearing the serial number makes the table unusable for writing again, although it worked a
    // moment ago.
    device.SetSerialNumber("");
    EXPECT_FALSE(device.SetDouble("Offset", offset));
}

TEST_F(PreferencesDatabaseTest, HostileUserNamesAndKeysStayInTheirRows)
{
    const std::vector<wxString> hostile = fscv::test::HostileTexts();
    StartUp("plain");
    ASSERT_TRUE(TheUserPreferences().SetString("key", "plain value"));
    // Each text serves as user name, key and value at once. All are written before any is read
    // back, so a write that spilled into another user's row shows up in the second loop.
    for (const wxString& text : hostile) {
        ASSERT_TRUE(BindUserPreferences(text));
        ASSERT_TRUE(TheUserPreferences().SetString(text, text));
        ASSERT_TRUE(TheUserPreferences().SetString("key", text));
    }
    for (const wxString& text : hostile) {
        ASSERT_TRUE(BindUserPreferences(text));
        wxString byName, byKey;
        ASSERT_TRUE(TheUserPreferences().GetString(text, byName));
        ASSERT_TRUE(TheUserPreferences().GetString("key", byKey));
        EXPECT_EQ(byName, text);
        EXPECT_EQ(byKey, text);
    }
    ASSERT_TRUE(BindUserPreferences("plain"));
    wxString plain;
    ASSERT_TRUE(TheUserPreferences().GetString("key", plain));
    EXPECT_EQ(plain, "plain value");
    RawDatabase raw(PathUtf8());
    // One row for "plain" and two for each text, so 10 texts would give 21 rows. This holds only
    // while the texts are distinct, not empty and none of them is "key"; otherwise two writes
    // would share a row or a write would be refused.
    EXPECT_EQ(raw.CountRows("user_preferences_table"), 1 + 2 * static_cast<int>(hostile.size()));
    EXPECT_EQ(raw.TableNames().size(), 2u);
}

TEST_F(PreferencesDatabaseTest, ADamagedFileIsMovedAsideAndNeverLost)
{
    const std::string garbage(4096, 'x');
    // 4096 bytes of 'x' lack the signature that starts an SQLite file, so this is no database at
    // all, unlike the damaged page in the next test.
    fscv::test::WriteFileBytes(PathUtf8(), garbage);

    EXPECT_FALSE(OpenPreferencesDatabase(m_Path));
    EXPECT_FALSE(GetPreferencesDatabaseError().empty());
    EXPECT_EQ(fscv::test::ReadFileBytes(PathUtf8()), garbage); // opening changed nothing

    // A journal beside it belongs to the old file: it goes along, never into the new one.
    fscv::test::WriteFileBytes(PathUtf8() + "-journal", "old journal");
    wxString aside;
    ASSERT_TRUE(CreatePreferencesDatabase(m_Path, &aside));
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(fscv::test::ReadFileBytes(aside.utf8_string()), garbage);
    EXPECT_EQ(fscv::test::ReadFileBytes(aside.utf8_string() + "-journal"), "old journal");
    EXPECT_FALSE(wxFileExists(m_Path + "-journal"));
    // The new name is also reported as an error message, so the user can learn where the old file
    // went.
    EXPECT_TRUE(m_Errors.Contains(aside.utf8_string()));

    ASSERT_TRUE(OpenPreferencesDatabase(m_Path));
    ASSERT_TRUE(BindUserPreferences("erin"));
    ASSERT_TRUE(TheUserPreferences().SetString("LastWorkingDiretory", "/data"));
    wxString back;
    EXPECT_TRUE(TheUserPreferences().GetString("LastWorkingDiretory", back));
    EXPECT_EQ(back, "/data");
}

// A sound file whose user table page was lost opens and reads its schema; without a
// check every preference read and write would then fail, start after start.
TEST_F(PreferencesDatabaseTest, AFileWithADamagedTablePageIsRefusedAtOpen)
{
    StartUp("erin");
    ASSERT_TRUE(TheUserPreferences().SetString("LastWorkingDiretory", "/data"));
    // Same order as in TearDown: detach first, then close. The file must be closed before its
    // bytes are altered.
    TheUserPreferences().SetUser(wxString(), nullptr);
    ClosePreferencesDatabase();
    fscv::test::ZeroTablePage(PathUtf8(), "user_preferences_table");
    const std::string damaged = fscv::test::ReadFileBytes(PathUtf8());

    EXPECT_FALSE(OpenPreferencesDatabase(m_Path));
    EXPECT_NE(GetPreferencesDatabaseError().Find("damaged"), wxNOT_FOUND)
        << GetPreferencesDatabaseError();
    // A file refused for damage leaves no open connection, whereas the locked file in the next
    // test stays open.
    EXPECT_FALSE(ThePreferencesDatabase().IsOpen());
    EXPECT_EQ(fscv::test::ReadFileBytes(PathUtf8()), damaged); // the check changed nothing
}

TEST_F(PreferencesDatabaseTest, ALockedFileOpensAndWaitsThenGoesOnWithNothingLost)
{
    // The short time-out of 100 ms keeps each blocked call in this test brief.
    StartUp("frank", 100);
    ASSERT_TRUE(TheUserPreferences().SetString("kept", "before the lock"));

    RawDatabase other(PathUtf8(), 100);
    // An exclusive transaction keeps readers out too, which the failing read below depends on; an
    // immediate one would stop only writers.
    other.Db().Begin(WXSQLITE_TRANSACTION_EXCLUSIVE);
    // Locked past the (short) busy time-out: the write fails cleanly, the read is empty.
    EXPECT_FALSE(TheUserPreferences().SetString("late", "during the lock"));
    // A read that fails on the lock looks the same to the caller as a key that was never stored;
    // only the error output tells them apart.
    EXPECT_TRUE(ParametersTable::IsMissing(TheUserPreferences().Read("kept")));
    EXPECT_TRUE(m_Errors.Contains("locked"))
        << (m_Errors.Lines().empty() ? "" : m_Errors.Lines().back());
    ClosePreferencesDatabase();
    EXPECT_TRUE(OpenPreferencesDatabase(m_Path, 100)); // a held file is still a database
    // The table check cannot be made under the lock; the table stays bound all the same
    // and the connection stays open.
    EXPECT_FALSE(BindUserPreferences("frank"));
    other.Db().Commit();

    wxString back;
    // No second bind after the lock is gone: the failed one above has already attached the table.
    EXPECT_TRUE(TheUserPreferences().GetString("kept", back));
    EXPECT_EQ(back, "before the lock");
    EXPECT_TRUE(TheUserPreferences().SetString("late", "after the lock"));
}

TEST_F(PreferencesDatabaseTest, AWriterWaitsForAnotherConnectionWithinTheBusyTimeOut)
{
    StartUp("gina", 5000);
    RawDatabase other(PathUtf8(), 5000);
    // Takes the write lock at once, before the first statement, so the lock is surely held when
    // the thread starts.
    other.Db().Begin(WXSQLITE_TRANSACTION_IMMEDIATE);
    other.Db().ExecuteUpdate(
        "INSERT INTO user_preferences_table VALUES ('other', 'k', 'string', 'v');");
    std::thread release([&other] {
        // Held a while, well inside the busy time-out: the writer must wait on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        other.Db().Commit();
    });
    // Blocks for roughly the 150 ms the other thread sleeps. Without a busy time-out it would fail
    // immediately.
    const bool written = TheUserPreferences().SetString("mine", "waited");
    // Joined before anything else, because the thread uses "other" by reference and destroying a
    // thread that is still joinable ends the program.
    release.join();
    EXPECT_TRUE(written);
    RawDatabase raw(PathUtf8());
    // The other connection's row and gina's own: neither write displaced the other.
    EXPECT_EQ(raw.CountRows("user_preferences_table"), 2);
}

TEST_F(PreferencesDatabaseTest, AReadOnlyConnectionReadsAndRefusesWritesWithAnError)
{
    StartUp("hank");
    ASSERT_TRUE(TheUserPreferences().SetString("kept", "value"));
    ClosePreferencesDatabase();

    wxSQLite3Database readOnly;
    readOnly.Open(m_Path, wxEmptyString, WXSQLITE_OPEN_READONLY);
    // A table object of its own on a connection of its own, independent of the global pair.
    UserPreferencesTable table("hank");
    ASSERT_TRUE(table.SetDatabase(&readOnly));
    wxString back;
    EXPECT_TRUE(table.GetString("kept", back));
    EXPECT_EQ(back, "value");
    EXPECT_FALSE(table.SetString("kept", "changed"));
    EXPECT_NE(table.GetLastError().Find("readonly"), wxNOT_FOUND)
        << table.GetLastError().utf8_string();
    // Reads once more to show that the refused write neither changed the value nor spoiled the
    // connection for reading.
    EXPECT_TRUE(table.GetString("kept", back));
    EXPECT_EQ(back, "value");
    readOnly.Close();
}
