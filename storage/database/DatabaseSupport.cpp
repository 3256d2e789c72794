/*
 * Gathers the SQLite chores the tables share: opening and closing, table checks, error reporting,
 * file removal and write scopes. Errors caught here become one line that goes through
 * ReportDatabaseError to a process-wide sink guarded by a mutex; opening, reading the schema, and
 * starting or committing a scope let the exception reach the caller. A write scope must be
 * committed explicitly, otherwise its destructor undoes the work.
 */
#include "storage/database/DatabaseSupport.h"

#include <sqlite3.h>
#include <wx/filefn.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One name serves every nesting level, since SQLite resolves a savepoint name to the most recent
// one that matches.
const char* const kSavepointName = "fscv_write";

// Function-local statics are built on first use, so an error reported while other static objects
// are being constructed still finds a valid mutex and sink.
std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

DatabaseErrorSink& Sink()
{
    static DatabaseErrorSink sink;
    return sink;
}

} // namespace

// Waits for a sink call in progress to finish before replacing it. An empty function brings back
// standard error.
void SetDatabaseErrorSink(DatabaseErrorSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}

wxString ReportDatabaseError(const wxString& where, const wxString& message)
{
    const wxString line = where + ": " + message;
    // The mutex is held during the sink call and is not recursive, so a sink must not report an
    // error or replace itself.
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink())
        Sink()(line);
    else
        std::fprintf(stderr, "%s\n", line.utf8_str().data());
    return line;
}

wxString ReportDatabaseError(const wxString& where, const wxSQLite3Exception& error)
{
    return ReportDatabaseError(where, error.GetMessage());
}

// SQLITE_BUSY comes from another connection's lock, SQLITE_LOCKED from a conflict within one
// connection or a shared cache.
bool IsBusyDatabaseError(const wxSQLite3Exception& error)
{
    const int code = error.GetErrorCode();
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void OpenDatabaseConnection(wxSQLite3Database& database, const wxString& path, int busyTimeoutMs)
{
    // SQLite would make a missing file 0644 whatever the umask; an empty file made here
    // takes 0666 less the umask, as every other file of the program, and SQLite gives its
    // journals the database's own permissions. A file that cannot be made here is left to
    // SQLite's open to report.
    const int made =
        ::open(path.utf8_string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Closed before SQLite opens the file, because closing a descriptor later would drop the POSIX
    // locks this process holds on it. O_EXCL makes the call fail on an existing file, which stays
    // as it is.
    if (made >= 0)
        ::close(made);
    database.Open(path);
    database.SetBusyTimeout(busyTimeoutMs);
}

void ReadDatabaseSchema(wxSQLite3Database& database)
{
    database.ExecuteScalar("SELECT count(*) FROM sqlite_master;");
}

// A null connection gives Failed without a report and leaves *error untouched.
TableCheck CheckTableExists(wxSQLite3Database* database, const wxString& table, wxString* error)
{
    if (database == nullptr)
        return TableCheck::Failed;
    try {
        return database->TableExists(table) ? TableCheck::Exists : TableCheck::Missing;
    } catch (const wxSQLite3Exception& exception) {
        const wxString line = ReportDatabaseError(table + " table check", exception);
        if (error != nullptr)
            *error = line;
        return TableCheck::Failed;
    }
}

bool CreateTableIfMissing(wxSQLite3Database* database, const wxString& table,
                          const wxString& createStatement, wxString* error)
{
    switch (CheckTableExists(database, table, error)) {
    case TableCheck::Exists:
        return true;
    // CheckTableExists has already reported the error and filled *error.
    case TableCheck::Failed:
        return false;
    case TableCheck::Missing:
        break;
    }
    try {
        database->ExecuteUpdate(createStatement);
        return true;
    } catch (const wxSQLite3Exception& exception) {
        const wxString line = ReportDatabaseError(table + " create", exception);
        if (error != nullptr)
            *error = line;
        return false;
    }
}

bool RemoveDatabaseFile(const wxString& path)
{
    // The file first: while it stays, its hot journal is what can still repair it.
    if (wxFileExists(path) && (!wxRemoveFile(path) || wxFileExists(path)))
        return false;
    bool removed = true;
    // Runs even when the database file was already missing, so leftover journals go too. One that
    // cannot be removed does not stop the others from being tried.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const wxString companion = path + suffix;
        if (wxFileExists(companion) && !wxRemoveFile(companion))
            removed = false;
    }
    return removed;
}

void CloseDatabaseQuietly(wxSQLite3Database& database, const wxString& where)
{
    try {
        if (database.IsOpen())
            database.Close();
    } catch (const wxSQLite3Exception& error) {
        ReportDatabaseError(where, error);
    }
}

rzHighTime ReadStoredTime(wxSQLite3ResultSet& row, int secondsColumn, int fractionColumn)
{
    rzHighTime time(row.GetInt64(secondsColumn).GetValue(), 0.0);
    const double fraction = row.GetDouble(fractionColumn);
    time.SetFraction(std::isfinite(fraction) ? fraction : 0.0);
    return time;
}

// Autocommit is on exactly when no transaction is running. The answer is kept because Begin turns
// it off. If Begin or Savepoint throws, the destructor does not run, and there is nothing to undo.
DatabaseWriteScope::DatabaseWriteScope(wxSQLite3Database& database)
    : m_Database(database),
      m_OwnsTransaction(database.GetAutoCommit())
{
    if (m_OwnsTransaction)
        m_Database.Begin(WXSQLITE_TRANSACTION_IMMEDIATE);
    else
        m_Database.Savepoint(kSavepointName);
}

void DatabaseWriteScope::Commit()
{
    if (m_OwnsTransaction)
        m_Database.Commit();
    else
        m_Database.ReleaseSavepoint(kSavepointName);
    // Reached only when the commit or release did not throw; after a failure the destructor still
    // rolls back. Releasing a savepoint makes nothing permanent until the outer transaction
    // commits.
    m_Done = true;
}

DatabaseWriteScope::~DatabaseWriteScope()
{
    if (m_Done)
        return;
    try {
        if (m_OwnsTransaction) {
            // SQLite may already have rolled back after a failed statement.
            if (!m_Database.GetAutoCommit())
                m_Database.Rollback();
        } else {
            // Rolling back to a savepoint undoes its changes but leaves it on SQLite's stack, so
            // it must be released as well.
            m_Database.Rollback(kSavepointName);
            m_Database.ReleaseSavepoint(kSavepointName);
        }
    } catch (const wxSQLite3Exception& error) {
        // The destructor may run while another exception unwinds the stack, where a second one
        // escaping would end the program.
        ReportDatabaseError("rolling back", error);
    }
}
