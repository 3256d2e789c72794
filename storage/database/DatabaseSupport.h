#pragma once
// Shared helpers of the SQLite tables: opening a connection with the program's busy
// time-out, one place where database errors are reported, and a write scope that makes a
// group of statements one transaction (or one savepoint inside a running transaction).
//
// Thread safety: ReportDatabaseError and SetDatabaseErrorSink may be called from any
// thread. A DatabaseWriteScope belongs to the thread that made it; the caller holds the
// lock of the connection (if it has one) for the scope's whole life.

#include "core/rzHighTime.h"

#include <wx/string.h>
#include <wx/wxsqlite3.h>

#include <functional>

// How long a statement waits for a locked file before it fails.
constexpr int kDatabaseBusyTimeoutMs = 60000;

// Receives one line per database error ("where: message"). Without a sink the lines go
// to standard error. The application points it at its log file. The sink runs under a
// lock and on the thread that met the error: it must not call back into the databases.
using DatabaseErrorSink = std::function<void(const wxString& line)>;
void SetDatabaseErrorSink(DatabaseErrorSink sink);

// "where: SQLITE_xxx[n]: message"; passed to the sink and returned.
wxString ReportDatabaseError(const wxString& where, const wxSQLite3Exception& error);
wxString ReportDatabaseError(const wxString& where, const wxString& message);

// Another connection holds the file (after the busy time-out).
bool IsBusyDatabaseError(const wxSQLite3Exception& error);

// Opens (creating when missing) and applies the busy time-out; throws wxSQLite3Exception.
void OpenDatabaseConnection(wxSQLite3Database& database, const wxString& path,
                            int busyTimeoutMs = kDatabaseBusyTimeoutMs);
// Reads the schema, which SQLite defers until the first statement: a file that is not a
// database throws here (SQLITE_NOTADB), a locked one after the busy time-out.
void ReadDatabaseSchema(wxSQLite3Database& database);

// Whether a table of that name exists; Failed after an error (reported, and its text put
// into *error when given). The connection stays open in every case.
enum class TableCheck
{
    Exists,
    Missing,
    Failed
};
TableCheck CheckTableExists(wxSQLite3Database* database, const wxString& table,
                            wxString* error = nullptr);
// Runs the create statement when the table is missing; true when the table is there
// afterwards. False without a connection or after an error (reported as above).
bool CreateTableIfMissing(wxSQLite3Database* database, const wxString& table,
                          const wxString& createStatement, wxString* error = nullptr);

// Removes a database file together with its journal files, so that a stale journal can
// never be replayed into a new file of the same name. False when the file or one of its
// journals stays (a file that cannot be removed keeps its journals).
bool RemoveDatabaseFile(const wxString& path);

// Closes the connection when it is open; an error is reported under where, not thrown.
void CloseDatabaseQuietly(wxSQLite3Database& database, const wxString& where);

// A time kept as a whole-seconds column and a fraction column of the row: the fraction is
// brought into [0, 1) by the time value's own rule; NULL, or a value that is no finite
// number (a damaged file), reads as 0.
rzHighTime ReadStoredTime(wxSQLite3ResultSet& row, int secondsColumn, int fractionColumn);

// Statements between construction and Commit run as one unit: a transaction that takes
// the write lock at once when the connection has none running, else a savepoint inside
// the caller's transaction. Without Commit the destructor rolls the unit back.
class DatabaseWriteScope
{
public:
    explicit DatabaseWriteScope(wxSQLite3Database& database);
    ~DatabaseWriteScope();
    DatabaseWriteScope(const DatabaseWriteScope&) = delete;
    DatabaseWriteScope& operator=(const DatabaseWriteScope&) = delete;

    void Commit();

private:
    wxSQLite3Database& m_Database;
    bool m_OwnsTransaction;
    bool m_Done = false;
};
