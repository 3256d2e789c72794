#include "storage/database/PreferencesDatabase.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/wxsqlite3.h>

#include <sqlite3.h>

namespace {

wxString& LastError()
{
    static wxString error;
    return error;
}

void NoteError(const wxString& where, const wxSQLite3Exception& error)
{
    LastError() = ReportDatabaseError(where, error);
}

void NoteError(const wxString& where, const wxString& message)
{
    LastError() = ReportDatabaseError(where, message);
}

// A name beside the file that no other file has: "<path>.bad-<date>_<time>[-n]".
wxString UnusedAsideName(const wxString& path)
{
    const wxString base = path + ".bad-" + wxDateTime::Now().Format("%Y%m%d_%H%M%S");
    wxString candidate = base;
    for (int n = 2; wxFileExists(candidate) || wxFileExists(candidate + "-journal"); ++n)
        candidate = wxString::Format("%s-%d", base, n);
    return candidate;
}

// Moves the file (and a journal beside it, which belongs to it) out of the way.
bool MoveAside(const wxString& path, wxString* newPath)
{
    const wxString aside = UnusedAsideName(path);
    if (!wxRenameFile(path, aside, false)) {
        NoteError("preferences " + path, "the old file cannot be moved aside to " + aside);
        return false;
    }
    // The journal belongs to the old file; left behind it would be replayed into the new one.
    const wxString journal = path + "-journal";
    if (wxFileExists(journal) && !wxRenameFile(journal, aside + "-journal", false))
        wxRemoveFile(journal);
    NoteError("preferences " + path, "the old file was moved aside to " + aside);
    if (newPath != nullptr)
        *newPath = aside;
    return true;
}

// SQLite's quick structural check of every page. A file with a damaged table page opens
// and reads its schema like a sound one; only its statements fail later, every time.
bool PassesQuickCheck(wxSQLite3Database& database, wxString* problem)
{
    wxSQLite3ResultSet rows = database.ExecuteQuery("PRAGMA quick_check;");
    if (!rows.NextRow()) {
        *problem = "the check gave no answer";
        return false;
    }
    const wxString first = rows.GetAsString(0);
    if (first == "ok")
        return true;
    *problem = first;
    return false;
}

// Why a write failed, in the user's words (the database's own text goes to the log).
wxString WriteProblemText(const wxSQLite3Exception& error)
{
    switch (error.GetErrorCode() & 0xFF) {
    case SQLITE_READONLY:
        return "the file or the medium it is on is read-only";
    case SQLITE_CANTOPEN:
        return "its folder does not let it keep its journal";
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "writing to it is not permitted";
    default:
        return error.GetMessage();
    }
}

} // namespace

wxSQLite3Database& ThePreferencesDatabase()
{
    static wxSQLite3Database database;
    return database;
}

UserPreferencesTable& TheUserPreferences()
{
    static UserPreferencesTable table{wxString()};
    return table;
}

wxString GetPreferencesDatabaseError()
{
    return LastError();
}

bool CreatePreferencesDatabase(const wxString& path, wxString* movedAsidePath)
{
    if (path.empty())
        return false;
    if (wxFileExists(path) && !MoveAside(path, movedAsidePath))
        return false;
    wxSQLite3Database database;
    try {
        OpenDatabaseConnection(database, path);
        wxString error;
        const bool made = CreateTableIfMissing(&database, UserPreferencesTable::kTableName,
                                               UserPreferencesTable::CreateStatement(), &error)
                       && CreateTableIfMissing(&database, DevicePreferencesTable::kTableName,
                                               DevicePreferencesTable::CreateStatement(), &error);
        if (!made)
            LastError() = error;
        database.Close();
        return made;
    } catch (const wxSQLite3Exception& error) {
        NoteError("preferences create " + path, error);
        CloseDatabaseQuietly(database, "preferences close");
        return false;
    }
}

bool OpenPreferencesDatabase(const wxString& path, int busyTimeoutMs)
{
    if (path.empty() || !wxFileExists(path))
        return false;
    wxSQLite3Database& database = ThePreferencesDatabase();
    CloseDatabaseQuietly(database, "preferences close");
    try {
        OpenDatabaseConnection(database, path, busyTimeoutMs);
        ReadDatabaseSchema(database);
        wxString problem;
        if (!PassesQuickCheck(database, &problem)) {
            NoteError("preferences check " + path, "the file is damaged: " + problem);
            CloseDatabaseQuietly(database, "preferences close");
            return false;
        }
        return true;
    } catch (const wxSQLite3Exception& error) {
        NoteError("preferences open " + path, error);
        if (IsBusyDatabaseError(error) && database.IsOpen())
            return true; // a database another program holds: later statements wait again
        CloseDatabaseQuietly(database, "preferences close");
        return false;
    }
}

bool BindUserPreferences(const wxString& userName)
{
    UserPreferencesTable& table = TheUserPreferences();
    const bool bound = table.SetUser(userName, &ThePreferencesDatabase());
    if (!bound)
        LastError() = table.GetLastError();
    return bound;
}

bool CanWritePreferencesDatabase(wxString* problem)
{
    wxSQLite3Database& database = ThePreferencesDatabase();
    wxString why;
    if (!database.IsOpen()) {
        why = "it is not open";
        NoteError("preferences write check", why);
    } else {
        // Not waiting: a lock held elsewhere says nothing about the file's rights.
        database.SetBusyTimeout(0);
        try {
            database.ExecuteUpdate("BEGIN IMMEDIATE;");
            try {
                // Page 1 is changed (to the value it has), so the journal is made too.
                const int version = database.ExecuteScalar("PRAGMA user_version;");
                database.ExecuteUpdate(wxString::Format("PRAGMA user_version = %d;", version));
            } catch (const wxSQLite3Exception&) {
                database.ExecuteUpdate("ROLLBACK;");
                throw;
            }
            database.ExecuteUpdate("ROLLBACK;");
        } catch (const wxSQLite3Exception& error) {
            if (!IsBusyDatabaseError(error)) {
                NoteError("preferences write check", error);
                why = WriteProblemText(error);
            }
        }
        database.SetBusyTimeout(kDatabaseBusyTimeoutMs);
    }
    if (why.empty())
        return true;
    if (problem != nullptr)
        *problem = why;
    return false;
}

bool ClosePreferencesDatabase()
{
    wxSQLite3Database& database = ThePreferencesDatabase();
    try {
        if (database.IsOpen())
            database.Close();
        return true;
    } catch (const wxSQLite3Exception& error) {
        NoteError("preferences close", error);
        return false;
    }
}
