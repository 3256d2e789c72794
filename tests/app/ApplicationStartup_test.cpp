#include "app/ApplicationStartup.h"

#include "app/LogFile.h"
#include "storage/database/PreferencesDatabase.h"
#include "tests/storage/database/DatabaseTestSupport.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/TempDir.h"
#include "widgets/UserMessages.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using fscv::test::Lines;
using fscv::test::ReadFileBytes;
using fscv::test::TempDir;
using fscv::test::WriteFileBytes;

namespace {

// The same folder whatever symbolic links lie on the way to it.
std::string Canonical(const wxString& path)
{
    wxFileName name = wxFileName::DirName(path);
    name.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS | wxPATH_NORM_SHORTCUT);
    char resolved[PATH_MAX];
    const std::string text = name.GetPath().ToStdString();
    return realpath(text.c_str(), resolved) != nullptr ? std::string(resolved) : text;
}

// Each test starts from the process's own folder and environment and gives them back.
class ApplicationStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedCwd = wxGetCwd();
        m_hadHome = wxGetEnv("VEXA_HOME_PATH", &m_savedHome);
        SetStartupFatalHandler([this](const wxString& message, const wxString& caption) {
            m_fatalMessages.push_back((caption + "|" + message).ToStdString());
        });
        SetUserMessageHandler([this](const wxString& text, const wxString& caption, long) {
            m_messages.push_back((caption + "|" + text).ToStdString());
            return wxOK;
        });
    }

    void TearDown() override
    {
        CloseLogFile();
        ClosePreferencesDatabase();
        SetStartupFatalHandler(nullptr);
        SetUserMessageHandler(nullptr);
        if (m_hadHome)
            wxSetEnv("VEXA_HOME_PATH", m_savedHome);
        else
            wxUnsetEnv("VEXA_HOME_PATH");
        wxSetWorkingDirectory(m_savedCwd);
        TheHomeFolder().clear();
    }

    void UseHome(const std::string& path) { wxSetEnv("VEXA_HOME_PATH", path); }

    // A run at home that ends in the folder `work`, which it stores as the last one.
    void RunOnceEndingIn(const std::string& home, const std::string& work)
    {
        ASSERT_TRUE(wxFileName::Mkdir(work, 0777, wxPATH_MKDIR_FULL));
        UseHome(home);
        ASSERT_TRUE(InitApplication("fscv"));
        ASSERT_TRUE(wxSetWorkingDirectory(work));
        EndRun();
    }

    void EndRun()
    {
        ShutdownApplication();
        ClosePreferencesDatabase();
    }

    TempDir m_dir;
    std::vector<std::string> m_fatalMessages;
    std::vector<std::string> m_messages; // every other message box

private:
    wxString m_savedCwd;
    wxString m_savedHome;
    bool m_hadHome = false;
};

TEST_F(ApplicationStartupTest, AMissingHomeFolderIsMadeEnteredAndHoldsTheLogAndPreferences)
{
    const std::string home = m_dir.File("lab/VEXA");
    UseHome(home);
    ASSERT_TRUE(InitApplication("fscv"));

    EXPECT_TRUE(m_fatalMessages.empty());
    EXPECT_TRUE(wxDirExists(home));
    EXPECT_EQ(TheHomeFolder(), home);
    EXPECT_EQ(Canonical(wxGetCwd()), Canonical(home));
    EXPECT_TRUE(wxFileExists(home + "/preferences.db3"));
    const wxString logPath = TheLogFile().GetPath();
    EXPECT_EQ(wxFileName(logPath).GetPath(), home);
    EXPECT_EQ(TheUserPreferences().GetUserName(), wxGetUserId());

    LogMessage("an event", rzHighTime::Now());
    EndRun();

    const auto lines = Lines(ReadFileBytes(logPath.ToStdString()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines.front().find(": Started Logging"), std::string::npos);
    EXPECT_NE(lines[1].find(": an event"), std::string::npos);
    EXPECT_NE(lines.back().find(": Stopped Logging"), std::string::npos);
    EXPECT_FALSE(LogMessage("after the end", rzHighTime::Now()));
}

// The next run starts where the last one left off, while the log and the preferences stay
// at home; a stored folder that has gone away leaves the run at home.
TEST_F(ApplicationStartupTest, TheNextRunStartsInTheLastWorkingFolderWhenItStillExists)
{
    const std::string home = m_dir.File("home");
    const std::string work = m_dir.File("experiments");
    ASSERT_TRUE(wxFileName::Mkdir(work));
    UseHome(home);

    ASSERT_TRUE(InitApplication("fscv"));
    ASSERT_TRUE(wxSetWorkingDirectory(work)); // a file dialog changed folders
    EndRun();

    ASSERT_TRUE(InitApplication("fscv"));
    EXPECT_EQ(Canonical(wxGetCwd()), Canonical(work));
    EXPECT_EQ(TheHomeFolder(), home);
    EXPECT_EQ(wxFileName(TheLogFile().GetPath()).GetPath(), home);
    EXPECT_FALSE(wxFileExists(work + "/preferences.db3"));
    EndRun();

    ASSERT_TRUE(wxRmdir(work));
    ASSERT_TRUE(InitApplication("fscv"));
    EXPECT_EQ(Canonical(wxGetCwd()), Canonical(home));
    EndRun();
    EXPECT_TRUE(m_fatalMessages.empty());
}

// A preference file with a damaged table page opens, and every preference would fail
// start after start: it is kept aside like an unreadable one, a new one is used, and the
// user hears of it once.
TEST_F(ApplicationStartupTest, ADamagedPreferenceDatabaseIsKeptAsideReplacedAndToldOnce)
{
    const std::string home = m_dir.File("home");
    const std::string work = m_dir.File("experiments");
    ASSERT_NO_FATAL_FAILURE(RunOnceEndingIn(home, work));
    const std::string preferences = home + "/preferences.db3";
    fscv::test::ZeroTablePage(preferences, "user_preferences_table");
    const std::string damaged = ReadFileBytes(preferences);

    // The program keeps every message box in its log.
    SetUserMessageObserver([](const wxString& text, const wxString& caption, long) {
        LogMessage(caption + ": " + text, rzHighTime::Now());
    });
    ASSERT_TRUE(InitApplication("fscv"));
    SetUserMessageObserver(nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("Message|The preference database " + preferences, 0), 0u)
        << m_messages[0];
    // Told once the run's log has begun, so that it still starts with "Started Logging"
    // (a log of the same second may hold the run before).
    const auto lines = Lines(ReadFileBytes(TheLogFile().GetPath().ToStdString()));
    size_t started = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(": Started Logging") != std::string::npos)
            started = i;
    ASSERT_LT(started + 1, lines.size());
    EXPECT_NE(lines[started + 1].find(": Message: The preference database"), std::string::npos)
        << lines[started + 1];
    wxArrayString aside;
    wxDir::GetAllFiles(home, &aside, "preferences.db3.bad-*", wxDIR_FILES);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(aside[0].ToStdString()), damaged);
    EXPECT_NE(m_messages[0].find(aside[0].ToStdString()), std::string::npos);
    EXPECT_EQ(Canonical(wxGetCwd()), Canonical(home)); // the folder was in the lost page
    ASSERT_TRUE(wxSetWorkingDirectory(work));
    EndRun();

    // The new file keeps what this run saved, and nothing more is said.
    ASSERT_TRUE(InitApplication("fscv"));
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(Canonical(wxGetCwd()), Canonical(work));
    EndRun();
    EXPECT_TRUE(m_fatalMessages.empty());
}

// A preference file that cannot be written (read-only media) is read as it is: the run
// starts with its settings, and the user is told once, at start-up, that nothing of this
// run will be kept; the file stays as it was.
TEST_F(ApplicationStartupTest, AReadOnlyPreferenceDatabaseIsUsedAndToldOnceAtStartUp)
{
    const std::string home = m_dir.File("home");
    const std::string work = m_dir.File("experiments");
    ASSERT_NO_FATAL_FAILURE(RunOnceEndingIn(home, work));
    const std::string preferences = home + "/preferences.db3";
    const std::string before = ReadFileBytes(preferences);

    {
        fscv::test::ReadOnlyFile readOnly(preferences);
        if (!readOnly.IsReadOnly())
            GTEST_SKIP() << "a read-only bind mount needs the right to mount";
        ASSERT_TRUE(InitApplication("fscv"));
        EXPECT_TRUE(m_fatalMessages.empty());
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].rfind("Message|The preference database " + preferences, 0), 0u)
            << m_messages[0];
        EXPECT_NE(m_messages[0].find("cannot be written (the file or the medium it is on is "
                                     "read-only)"),
                  std::string::npos)
            << m_messages[0];
        EXPECT_NE(m_messages[0].find("will not be kept"), std::string::npos) << m_messages[0];
        EXPECT_EQ(Canonical(wxGetCwd()), Canonical(work)); // its settings are read
        // Writing a setting fails as before, without another message.
        EXPECT_FALSE(TheUserPreferences().SetString("SomeKey", "value"));
        ASSERT_TRUE(wxSetWorkingDirectory(home));
        EndRun();
        EXPECT_EQ(m_messages.size(), 1u);
    }
    EXPECT_TRUE(ReadFileBytes(preferences) == before);
    wxArrayString aside;
    wxDir::GetAllFiles(home, &aside, "preferences.db3.bad-*", wxDIR_FILES);
    EXPECT_TRUE(aside.empty()) << "a readable file is not replaced";

    // Writable again: nothing is said, and the settings are kept again.
    ASSERT_TRUE(InitApplication("fscv"));
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(Canonical(wxGetCwd()), Canonical(work));
    EndRun();
}

TEST_F(ApplicationStartupTest, APreferenceDatabaseThatCannotBeMadeTakesTheFatalPath)
{
    const std::string home = m_dir.File("home");
    // A folder where the file should be: it can be neither opened nor moved aside.
    ASSERT_TRUE(wxFileName::Mkdir(home + "/preferences.db3", 0777, wxPATH_MKDIR_FULL));
    UseHome(home);

    EXPECT_FALSE(InitApplication("fscv"));
    ASSERT_EQ(m_fatalMessages.size(), 1u);
    EXPECT_EQ(m_fatalMessages[0],
              "Message|Error loading/creating preferences database.\n Shutting down.");
    EXPECT_TRUE(wxDirExists(home + "/preferences.db3"));
}

TEST_F(ApplicationStartupTest, AHomeFolderThatCannotBeMadeFallsBackToTheUsersHome)
{
    WriteFileBytes(m_dir.File("plain-file"), "not a folder");
    UseHome(m_dir.File("plain-file/VEXA"));

    EXPECT_FALSE(SetupHomeFolder());
    EXPECT_EQ(TheHomeFolder(), wxGetHomeDir());
    EXPECT_EQ(Canonical(wxGetCwd()), Canonical(wxGetHomeDir()));
}

} // namespace
