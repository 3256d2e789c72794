/*
 * Runs ExperimentDatabase against real files in a temporary folder and checks both what its calls
 * return and, in many tests, what a separate RawDatabase connection then finds on disk. Most tests
 * work on the fixture's m_Path. An inner scope ends wherever a database has to be closed before
 * its file is reopened, measured or deleted. Failures are provoked with a missing folder, garbage
 * bytes, locks held by a second connection, a full small disk and a file size limit. The counter
 * behind the annotation ids is shared by the whole process, so the fixture resets it around each
 * test.
 */
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/PreferencesDatabase.h"

#include "tests/storage/database/DatabaseTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>

#include <algorithm>
#include <thread>

#include <sys/stat.h>

using fscv::test::CapturedDatabaseErrors;
using fscv::test::RawDatabase;
using fscv::test::TempDir;

namespace {

// Kept in alphabetical order because RawDatabase::TableNames sorts by name and the vectors are
// compared element by element. A new table must be added at its sorted place.
const std::vector<std::string> kAllTables = {"device_preferences_table",
                                             "experiment_annotation_table",
                                             "experiment_channel_information_table",
                                             "experiment_channel_parameters_table",
                                             "experiment_extra_parameters_table",
                                             "experiment_information_table"};

class ExperimentDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tests expect exact ids such as 1 and 2, so the count must not depend on which tests ran
        // earlier in the process.
        ExperimentAnnotationRecord::ResetUniqueIdCounter();
        m_Path = wxString::FromUTF8(m_Dir.File("run.fscv.db3"));
    }
    void TearDown() override { ExperimentAnnotationRecord::ResetUniqueIdCounter(); }
    std::string PathUtf8() const { return m_Path.utf8_string(); }

    // Only the id, the comments and the whole seconds of the end time vary. The end always gets a
    // fraction of 0.25, so an endSeconds of 4000 is read back as rzHighTime(4000, 0.25).
    static ExperimentInformationRecord Information(const wxString& id, const wxString& comments,
                                                   int64_t endSeconds)
    {
        return ExperimentInformationRecord(id, "animal", "researcher", "fourth", comments, 1, 0, 1,
                                           rzHighTime(1000, 0.5), rzHighTime(endSeconds, 0.25));
    }

    // Declared first, so it is built first and destroyed last. Databases local to a test body are
    // gone before the fixture is, so errors reported while they close are still captured.
    CapturedDatabaseErrors m_Errors;
    TempDir m_Dir;
    wxString m_Path;
};

} // namespace

TEST_F(ExperimentDatabaseTest, CreateReplacesAnOldFileWithSixEmptyTables)
{
    fscv::test::WriteFileBytes(PathUtf8(), "an old file that is no database");
    // SQLite looks for a rollback journal under the database's name plus "-journal". One left over
    // from the old file has to go along with it, or it would lie beside a new database it does not
    // belong to.
    fscv::test::WriteFileBytes(PathUtf8() + "-journal", "a stale journal");
    ExperimentDatabase database;
    ASSERT_TRUE(database.Create(m_Path));
    EXPECT_TRUE(database.IsOpen());
    EXPECT_FALSE(wxFileExists(m_Path + "-journal"));

    RawDatabase raw(PathUtf8());
    EXPECT_EQ(raw.TableNames(), kAllTables);
    for (const std::string& table : kAllTables)
        EXPECT_EQ(raw.CountRows(table.c_str()), 0) << table;
    // SQLite keeps the text of the create statement, so this comparison is sensitive to spacing,
    // letter case and column order, not only to the columns themselves.
    EXPECT_EQ(
        raw.SchemaOf("device_preferences_table"),
        "CREATE TABLE device_preferences_table ( ProductNumber integer, SerialNumber varChar, "
        "name varChar, type varChar, value varChar )");
}

TEST_F(ExperimentDatabaseTest, CreateWithoutAUsablePathFailsAndStaysClosed)
{
    ExperimentDatabase database;
    EXPECT_FALSE(database.Create(""));
    EXPECT_FALSE(database.IsOpen());
    // SQLite can make a missing file but not the folders above it, so this path fails in the open
    // itself, unlike the empty path before it.
    EXPECT_FALSE(database.Create(wxString::FromUTF8(m_Dir.File("no/such/folder/x.db3"))));
    EXPECT_FALSE(database.IsOpen());
    EXPECT_FALSE(database.GetLastError().empty());
    EXPECT_FALSE(database.AddAnnotation("nowhere"));
}

TEST_F(ExperimentDatabaseTest, OpenMakesAMissingFileAndAddsMissingTablesToAnOldOne)
{
    {
        // The scope closes the database before the raw connection looks at the file.
        ExperimentDatabase database;
        ASSERT_TRUE(database.Open(m_Path));
        EXPECT_EQ(database.GetPath(), m_Path);
    }
    EXPECT_EQ(RawDatabase(PathUtf8()).TableNames(), kAllTables);

    const std::string older = m_Dir.File("older.db3");
    {
        RawDatabase raw(older);
        raw.Db().ExecuteUpdate("CREATE TABLE unrelated ( x integer );");
        raw.Db().ExecuteUpdate("INSERT INTO unrelated VALUES (42);");
    }
    // This constructor opens the path it is given, so IsOpen is the only sign of whether that
    // worked.
    ExperimentDatabase database(wxString::FromUTF8(older));
    ASSERT_TRUE(database.IsOpen());
    RawDatabase raw(older);
    std::vector<std::string> expected = kAllTables;
    expected.push_back("unrelated");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(raw.TableNames(), expected);
    // The foreign table must keep its row as well as its name: adding the missing tables may not
    // rebuild the file.
    EXPECT_EQ(raw.Rows("SELECT x FROM unrelated;"), std::vector<std::string>{"42"});
}

// Every database file the program makes (a recording's, one made for a reviewed file,
// the preferences) takes 0666 less the umask, as the data files do: under umask 002 the
// lab's group may annotate a recording too.
TEST_F(ExperimentDatabaseTest, NewDatabaseFilesTakeThePermissionsTheUmaskLeaves)
{
    // A failed stat yields 0, which matches none of the expected modes, the smallest being 0600
    // for umask 077. A missing file therefore fails the check.
    const auto modeOf = [](const wxString& path) {
        struct stat info;
        return ::stat(path.utf8_string().c_str(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    const wxString created = m_Path;
    const wxString opened = wxString::FromUTF8(m_Dir.File("reviewed.fscv.db3"));
    const wxString preferences = wxString::FromUTF8(m_Dir.File("preferences.db3"));
    // umask can only be read by setting it: the call returns the previous mask, which is put back
    // after the loop.
    const mode_t saved = ::umask(022);
    // The mask clears bits from 0666: 002 leaves 0664, 027 leaves 0640 and 0 leaves 0666.
    for (mode_t mask : {mode_t(002), mode_t(022), mode_t(027), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        ::umask(mask);
        {
            ExperimentDatabase recording;
            ASSERT_TRUE(recording.Create(created)) << recording.GetLastError();
            ASSERT_TRUE(recording.AddAnnotation("journal written"));
            ExperimentDatabase review;
            ASSERT_TRUE(review.Open(opened)) << review.GetLastError();
        }
        ASSERT_TRUE(CreatePreferencesDatabase(preferences));
        for (const wxString& made : {created, opened, preferences}) {
            EXPECT_EQ(modeOf(made), 0666u & ~mask) << made;
            // The mode is fixed when a file is made, so each file has to go before the next mask
            // is tried. One left in place would show the previous round's mode.
            ASSERT_TRUE(wxRemoveFile(made));
        }
    }
    ::umask(saved);
}

TEST_F(ExperimentDatabaseTest, AnnotationsGetRisingIdsAndTheCurrentTime)
{
    ExperimentDatabase database;
    ASSERT_TRUE(database.Create(m_Path));
    // The two readings of the clock enclose both calls, so the search over this range finds the
    // annotations only if they carry the time at which they were added.
    const rzHighTime before = rzHighTime::Now();
    ASSERT_TRUE(database.AddAnnotation("Gap In Sweep from #1-3, Cycle Id = 1-3"));
    ASSERT_TRUE(database.AddAnnotation("Periodic Stim"));
    const rzHighTime after = rzHighTime::Now();

    const ExperimentAnnotationRecordArray all = database.GetAnnotations(before, after);
    ASSERT_EQ(all.GetCount(), 2u);
    EXPECT_EQ(all[0].m_UniqueId, 1);
    EXPECT_EQ(all[1].m_UniqueId, 2);
    for (size_t i = 0; i < 2; ++i) {
        // An annotation added by its text alone has channel -1, and its start and end are the same
        // moment.
        EXPECT_EQ(all[i].m_ChannelId, -1);
        EXPECT_EQ(all[i].GetStartTime(), all[i].GetEndTime());
    }
    EXPECT_EQ(all[1].GetComment(), "Periodic Stim");

    // After closing nothing is stored and nothing is found.
    ASSERT_TRUE(database.Close());
    EXPECT_FALSE(database.AddAnnotation("lost"));
    EXPECT_TRUE(database.GetAnnotations(before, after).IsEmpty());
    // Closing a database that is already closed counts as success.
    EXPECT_TRUE(database.Close());
}

TEST_F(ExperimentDatabaseTest, AReopenedFileNeverGetsAnIdAgain)
{
    {
        ExperimentDatabase database;
        ASSERT_TRUE(database.Create(m_Path));
        // Inserted through the table with an explicit id of 41, standing for a row that another
        // run left behind.
        ASSERT_TRUE(database.GetAnnotationTable().Insert(ExperimentAnnotationRecord(
            "from an earlier run", -1, 41, rzHighTime(5, 0), rzHighTime(5, 0))));
    }
    ExperimentAnnotationRecord::ResetUniqueIdCounter(); // a new run of the program
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(m_Path));
    ASSERT_TRUE(database.AddAnnotation("this run"));
    RawDatabase raw(PathUtf8());
    // With the counter reset, numbering from 1 would show here as id 1. The expected 42 is one
    // above the highest id in the file, so the ids already stored must be taken into account.
    EXPECT_EQ(
        raw.Rows("SELECT unique_id, comment FROM experiment_annotation_table ORDER BY unique_id;"),
        (std::vector<std::string>{"41|from an earlier run", "42|this run"}));
}

TEST_F(ExperimentDatabaseTest, ExperimentInformationIsOneRowReplacedEachTime)
{
    ExperimentDatabase database;
    ASSERT_TRUE(database.Create(m_Path));
    // An empty table is read as a record with no channels and an empty id, not reported as a
    // failure.
    const ExperimentInformationRecord empty = database.GetExperimentInformation();
    EXPECT_EQ(empty.m_NumChannels, 0);
    EXPECT_EQ(empty.GetExperimentId(), "");

    ASSERT_TRUE(database.SetExperimentInformation(Information("A", "start", 1000)));
    ASSERT_TRUE(database.SetExperimentInformation(Information("A", "stop", 2000)));
    RawDatabase raw(PathUtf8());
    EXPECT_EQ(raw.CountRows("experiment_information_table"), 1);

    // The main window's experiment ids are often empty: the end time written when a
    // recording stops must still be the one read back.
    ASSERT_TRUE(database.SetExperimentInformation(Information("", "start", 3000)));
    // The row must be replaced whether the new id equals the old one, differs from it ("A" to "")
    // or is empty both times. A replacement that skipped empty ids would leave two rows, and the
    // older end time could be read back.
    ASSERT_TRUE(database.SetExperimentInformation(Information("", "stop", 4000)));
    EXPECT_EQ(raw.CountRows("experiment_information_table"), 1);
    const ExperimentInformationRecord back = database.GetExperimentInformation();
    EXPECT_EQ(back.GetComments(), "stop");
    EXPECT_EQ(back.m_EndTime, rzHighTime(4000, 0.25));
    EXPECT_EQ(back.GetExtraText(), "");
    EXPECT_EQ(back.GetAnimalId(), "animal");
}

// A recording's database on a disk that fills while it runs: with its journal kept
// the end time still goes in; the usual journal, made for each write, finds no
// room. A database that cannot be made on a full disk leaves no file behind.
TEST_F(ExperimentDatabaseTest, AKeptJournalLetsTheEndOfARecordingInOnAFullDisk)
{
    // Both databases share 512 KiB, so filling the disk affects them alike and the kept journal is
    // the only difference between them.
    fscv::test::SmallDisk disk(512 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no small disk can be mounted here";
    ExperimentDatabase kept;
    ExperimentDatabase usual;
    ASSERT_TRUE(kept.Create(wxString::FromUTF8(disk.File("kept.db3"))));
    ASSERT_TRUE(usual.Create(wxString::FromUTF8(disk.File("usual.db3"))));
    // Must come before the disk is filled, since the journal needs its space while there still is
    // some. The write that follows runs on both databases so that each has a row to replace.
    ASSERT_TRUE(kept.SetJournalSpaceKept(true));
    for (ExperimentDatabase* database : {&kept, &usual})
        ASSERT_TRUE(database->SetExperimentInformation(Information("", "started", 1000)));

    disk.Fill();
    EXPECT_TRUE(kept.SetExperimentInformation(Information("", "stopped", 2000)))
        << kept.GetLastError();
    EXPECT_EQ(kept.GetExperimentInformation().m_EndTime, rzHighTime(2000, 0.25));
    EXPECT_FALSE(usual.SetExperimentInformation(Information("", "stopped", 2000)));
    // The failed write must leave the earlier row whole: the end time is still 1000, neither 2000
    // nor missing.
    EXPECT_EQ(usual.GetExperimentInformation().m_EndTime, rzHighTime(1000, 0.25));

    ASSERT_TRUE(kept.SetJournalSpaceKept(false));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(disk.File("kept.db3-journal"))));
    ExperimentDatabase none;
    EXPECT_FALSE(none.Create(wxString::FromUTF8(disk.File("none.db3"))));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(disk.File("none.db3"))));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(disk.File("none.db3-journal"))));
    // Nor does one that Open would make for a file that has none (a review's
    // annotations): no empty file is left to be refused as damaged later.
    EXPECT_FALSE(none.Open(wxString::FromUTF8(disk.File("reviewed.db3"))));
    EXPECT_NE(none.GetLastError().find("cannot be made"), wxString::npos) << none.GetLastError();
    wxArrayString left;
    // The trailing star also catches a journal or any other side file with the same beginning.
    wxDir::GetAllFiles(wxString::FromUTF8(disk.Path()), &left, "reviewed.db3*");
    // The message reads left[0] only when the check fails, and then the array has at least one
    // entry.
    EXPECT_EQ(left.GetCount(), 0u) << left[0];

    // Closing gives the journal's room back as well.
    ASSERT_TRUE(kept.SetJournalSpaceKept(true));
    ASSERT_TRUE(kept.SetExperimentInformation(Information("", "again", 3000)));
    // Shows that the journal does exist between writes, without which the check after Close would
    // prove nothing.
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(disk.File("kept.db3-journal"))));
    kept.Close();
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(disk.File("kept.db3-journal"))));
}

TEST_F(ExperimentDatabaseTest, RecordingSettingsSurviveReopening)
{
    {
        ExperimentDatabase database;
        ASSERT_TRUE(database.Create(m_Path));
        ExperimentExtraParametersTable& settings = database.GetExtraParametersTable();
        const double low = -0.4, period = 99.5;
        const uint8_t cycles = 3, used = 1;
        const int32_t injectStart = -12;
        ASSERT_TRUE(settings.SetDouble("6230::Voltage_Low", low));
        ASSERT_TRUE(settings.SetDouble("6230::SweepPeriod", period));
        ASSERT_TRUE(settings.SetUint8("6230::Cycles", cycles));
        ASSERT_TRUE(settings.SetBool("FSCV::Pump::Used", used));
        ASSERT_TRUE(settings.SetSint32("FSCV::Injection::Start", injectStart));
        // The database's own slots go to the same table while no channel is chosen.
        ASSERT_TRUE(database.SetString("FSCV::Note", "it's a \"note\""));
    }
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(m_Path));
    ExperimentExtraParametersTable& settings = database.GetExtraParametersTable();
    // Every start value differs from the stored one, so a getter that returns true without writing
    // its result is caught.
    double low = 0, period = 0;
    uint8_t cycles = 0, used = 0;
    int32_t injectStart = 0;
    EXPECT_TRUE(settings.GetValue("6230::Voltage_Low", &low));
    EXPECT_TRUE(settings.GetValue("6230::SweepPeriod", &period));
    EXPECT_TRUE(settings.GetValue("6230::Cycles", &cycles));
    EXPECT_TRUE(settings.GetValue("FSCV::Pump::Used", &used));
    EXPECT_TRUE(settings.GetValue("FSCV::Injection::Start", &injectStart));
    // Compared without a tolerance: the very same double must come back from the file.
    EXPECT_EQ(low, -0.4);
    EXPECT_EQ(period, 99.5);
    EXPECT_EQ(cycles, 3);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(injectStart, -12);
    wxString note;
    EXPECT_TRUE(settings.GetString("FSCV::Note", note));
    EXPECT_EQ(note, "it's a \"note\"");
    EXPECT_FALSE(database.SetDatabase(nullptr));
}

TEST_F(ExperimentDatabaseTest, ADamagedFileIsRefusedAndLeftAsItWas)
{
    // Two 4096-byte blocks of one repeated byte. A SQLite file starts with a fixed header text, so
    // this cannot pass for a database.
    const std::string garbage(8192, '\x5a');
    fscv::test::WriteFileBytes(PathUtf8(), garbage);
    ExperimentDatabase database;
    EXPECT_FALSE(database.Open(m_Path));
    EXPECT_FALSE(database.IsOpen());
    EXPECT_NE(database.GetLastError().Find("run.fscv.db3"), wxNOT_FOUND);
    // Open must not touch a file it refuses, whereas Create replaces whatever is at the path.
    EXPECT_EQ(fscv::test::ReadFileBytes(PathUtf8()), garbage);
    EXPECT_FALSE(database.AddAnnotation("nothing"));
    EXPECT_EQ(database.GetExperimentInformation().m_NumChannels, 0);
}

TEST_F(ExperimentDatabaseTest, ALockedFileFailsCleanlyAndGoesOnAfterTheLockIsGone)
{
    // The empty path leaves the object closed until Create. The short busy time-out of 100 makes
    // the calls under the lock give up quickly.
    ExperimentDatabase database(wxString(), 100);
    ASSERT_TRUE(database.Create(m_Path));
    ASSERT_TRUE(database.AddAnnotation("before"));
    ASSERT_TRUE(database.SetExperimentInformation(Information("A", "kept", 1000)));

    RawDatabase other(PathUtf8(), 100);
    // An exclusive transaction keeps other connections from writing for as long as it lasts, so
    // both calls below run out of time.
    other.Db().Begin(WXSQLITE_TRANSACTION_EXCLUSIVE);
    EXPECT_FALSE(database.AddAnnotation("during"));
    EXPECT_FALSE(database.SetExperimentInformation(Information("B", "replacing", 2000)));
    EXPECT_NE(database.GetLastError().Find("locked"), wxNOT_FOUND)
        << database.GetLastError().utf8_string();
    other.Db().Commit();

    // Replacing a row means losing the old one, so a replacement that fails halfway must be
    // undone: "kept" has to survive the attempt with "B".
    EXPECT_EQ(database.GetExperimentInformation().GetComments(), "kept");
    ASSERT_TRUE(database.AddAnnotation("after"));
    RawDatabase raw(PathUtf8());
    EXPECT_EQ(raw.Rows("SELECT comment FROM experiment_annotation_table ORDER BY unique_id;"),
              (std::vector<std::string>{"before", "after"}));
}

TEST_F(ExperimentDatabaseTest, TwoConnectionsWriteInTurnWithinTheBusyTimeOut)
{
    ExperimentDatabase first(wxString(), 5000);
    ASSERT_TRUE(first.Create(m_Path));
    ExperimentDatabase second(m_Path, 5000);
    ASSERT_TRUE(second.IsOpen());

    RawDatabase holder(PathUtf8(), 5000);
    // An immediate transaction takes the write lock at once, not at its first write, so the lock
    // is surely held before the thread starts.
    holder.Db().Begin(WXSQLITE_TRANSACTION_IMMEDIATE);
    holder.Db().ExecuteUpdate(
        "INSERT INTO experiment_annotation_table (unique_id, comment) VALUES (100, 'held');");
    std::thread release([&holder] {
        // Held a while, well inside the busy time-out: the writers must wait on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder.Db().Commit();
    });
    // The results are kept and checked after the join. Leaving the test while the thread is still
    // joinable would end the whole program, because the std::thread destructor then calls
    // std::terminate.
    const bool firstAdded = first.AddAnnotation("first");
    const bool secondAdded = second.AddAnnotation("second");
    release.join();
    EXPECT_TRUE(firstAdded);
    EXPECT_TRUE(secondAdded);
    RawDatabase raw(PathUtf8());
    // The held row plus one from each writer.
    EXPECT_EQ(raw.CountRows("experiment_annotation_table"), 3);
}

TEST_F(ExperimentDatabaseTest, AWorkerThreadAddsAnnotationsWhileTheGuiThreadWorks)
{
    ExperimentDatabase database;
    ASSERT_TRUE(database.Create(m_Path));
    // Being constexpr, it can be used inside the lambda without being captured.
    constexpr int kGaps = 40;
    // Both threads use the same database object, not a connection each, so its calls must bear
    // being interleaved.
    std::thread worker([&database] {
        for (int i = 0; i < kGaps; ++i)
            EXPECT_TRUE(database.AddAnnotation(wxString::Format("Gap %d", i)));
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(database.AddAnnotation("from the window"));
        EXPECT_TRUE(database.SetExperimentInformation(Information("", "n", 1000 + i)));
        const double value = i;
        EXPECT_TRUE(database.GetExtraParametersTable().SetDouble("count", value));
    }
    worker.join();
    RawDatabase raw(PathUtf8());
    EXPECT_EQ(raw.CountRows("experiment_annotation_table"), kGaps + 20);
    // Ids handed out twice by racing threads would make the distinct count fall below the 60 rows
    // (40 from the worker, 20 from this thread).
    EXPECT_EQ(
        raw.ExecuteScalarInt("SELECT count(DISTINCT unique_id) FROM experiment_annotation_table;"),
        kGaps + 20);
    EXPECT_EQ(raw.CountRows("experiment_information_table"), 1);
}

// Every failed annotation says why in GetLastError: a file locked by another
// connection, a full disk (here a file size limit), no file open.
TEST_F(ExperimentDatabaseTest, AFailedAnnotationAlwaysSetsTheLastError)
{
    {
        ExperimentDatabase database(wxString(), 100);
        ASSERT_TRUE(database.Create(m_Path));
        ASSERT_TRUE(database.AddAnnotation("before"));
        // The error must be empty after successful calls, or the checks after the failure could be
        // met by an older message.
        ASSERT_TRUE(database.GetLastError().empty()) << database.GetLastError().utf8_string();
        RawDatabase other(PathUtf8(), 100);
        other.Db().Begin(WXSQLITE_TRANSACTION_EXCLUSIVE);
        EXPECT_FALSE(database.AddAnnotation("during the lock"));
        EXPECT_NE(database.GetLastError().Find("locked"), wxNOT_FOUND)
            << database.GetLastError().utf8_string();
        other.Db().Commit();
    }
    {
        ExperimentDatabase database(m_Path);
        ASSERT_TRUE(database.IsOpen());
        // Starts as true so that the check below passes only if AddAnnotation really returned
        // false.
        bool added = true;
        {
            fscv::test::FileSizeLimit full(0); // no file may grow: the journal cannot be written
            ASSERT_TRUE(full.IsSet());
            // The text is far longer than SQLite's default page of 4096 bytes, so storing it would
            // need several more pages. The limit is lifted at the end of this scope, before the
            // checks run.
            added = database.AddAnnotation(wxString('x', 20000));
        }
        EXPECT_FALSE(added);
        EXPECT_FALSE(database.GetLastError().empty());
        EXPECT_NE(database.GetLastError().Find("experiment_annotation_table"), wxNOT_FOUND)
            << database.GetLastError().utf8_string();
    }
    {
        ExperimentDatabase database;
        EXPECT_FALSE(database.AddAnnotation("no file"));
        EXPECT_NE(database.GetLastError().Find("no experiment database is open"), wxNOT_FOUND)
            << database.GetLastError().utf8_string();
        EXPECT_FALSE(database.SetExperimentInformation(Information("A", "none", 1000)));
        EXPECT_NE(database.GetLastError().Find("no experiment database is open"), wxNOT_FOUND);
    }
    RawDatabase raw(PathUtf8());
    // Only the one successful call left a row: neither the locked nor the size-limited attempt
    // stored anything, not even in part.
    EXPECT_EQ(raw.Rows("SELECT comment FROM experiment_annotation_table ORDER BY unique_id;"),
              (std::vector<std::string>{"before"}));
}
