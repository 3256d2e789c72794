/*
 * Creates, opens and closes experiment files and passes reads and writes on to table objects that
 * share one connection. Open and Create first close the current file, then connect and bind the
 * tables; Close unbinds them before it closes the connection. One mutex guards the connection and
 * the tables, and methods holding it call others that lock it again, so it must be recursive.
 * SQLite exceptions caught here become a text in m_LastError and, where the method returns bool,
 * usually a false result.
 */
#include "storage/database/ExperimentDatabase.h"

#include "storage/database/DatabaseSupport.h"
#include "storage/files/PosixFile.h"

#include <wx/filefn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Pairs a table's name with the function that builds its CREATE statement, so one loop can make
// the tables of separate classes.
struct TableSchema
{
    const char* name;
    wxString (*createStatement)();
};

// The five tables of every experiment file, in the order they are made.
const TableSchema kExperimentTables[] = {
    {ExperimentInformationTable::kTableName, &ExperimentInformationTable::CreateStatement},
    {ExperimentExtraParametersTable::kTableName, &ExperimentExtraParametersTable::CreateStatement},
    {ExperimentChannelInformationTable::kTableName,
     &ExperimentChannelInformationTable::CreateStatement},
    {ExperimentChannelParametersTable::kTableName,
     &ExperimentChannelParametersTable::CreateStatement},
    {ExperimentAnnotationTable::kTableName, &ExperimentAnnotationTable::CreateStatement},
};

// Stops at the first table that fails and leaves the earlier ones made. Undoing those is up to the
// caller's DatabaseWriteScope, so call this inside one.
bool CreateExperimentTables(wxSQLite3Database& database, wxString* error)
{
    for (const TableSchema& table : kExperimentTables)
        if (!CreateTableIfMissing(&database, table.name, table.createStatement(), error))
            return false;
    return true;
}

} // namespace

// More than a test: it removes the database file at the path, so call it only when the old file
// may be lost.
bool CanCreateDatabaseFile(const wxString& path)
{
    if (path.empty())
        return false;
    return RemoveDatabaseFile(path);
}

// The old file goes first, so a later failure leaves nothing under the path rather than the
// previous experiment. The tables are made in a temporary file, whose connection is closed before
// the rename. The error pointer may be null.
bool CreateExperimentDatabaseFile(const wxString& path, int busyTimeoutMs, wxString* error)
{
    const auto fail = [&](const wxString& line) {
        if (error != nullptr)
            *error = line;
        return false;
    };
    const wxString where = "experiment database create " + path;
    if (!CanCreateDatabaseFile(path))
        return fail(ReportDatabaseError(where, "the old file cannot be removed"));
    // Made whole beside the path and renamed onto it: a failure (a full disk) or a
    // kill never leaves a file under the path that lacks the tables.
    const std::string temporary =
        fscv::files::MakeFileBeside(path.utf8_string(), fscv::files::DefaultFileMode());
    if (temporary.empty())
        return fail(ReportDatabaseError(where, wxString::FromUTF8(std::strerror(errno))));
    const wxString made = wxString::FromUTF8(temporary);
    wxSQLite3Database database;
    // Stands when table creation fails without giving a text of its own.
    wxString reason = "a table cannot be made";
    bool whole = false;
    try {
        OpenDatabaseConnection(database, made, busyTimeoutMs);
        {
            // The inner block ends this scope, and with it the transaction, before the connection
            // is closed.
            DatabaseWriteScope scope(database);
            whole = CreateExperimentTables(database, &reason);
            if (whole)
                scope.Commit();
        } // a table that cannot be made rolls the others back
        database.Close();
    } catch (const wxSQLite3Exception& exception) {
        reason = ReportDatabaseError(where, exception);
        // The exception may have left the connection open, and the temporary file is to be removed
        // below.
        CloseDatabaseQuietly(database, "experiment database close");
        whole = false;
    }
    // Skipped unless the tables were committed and the connection closed. A failed rename clears
    // the flag, so the cleanup below also covers this case.
    if (whole && std::rename(temporary.c_str(), path.utf8_string().c_str()) != 0) {
        reason = ReportDatabaseError(where, wxString::FromUTF8(std::strerror(errno)));
        whole = false;
    }
    if (!whole) {
        RemoveDatabaseFile(made);
        return fail(reason);
    }
    // On POSIX systems a rename is sure to outlast a power failure only once the folder holding
    // the name is synced.
    fscv::files::SyncParentFolder(path.utf8_string());
    return true;
}

ExperimentDatabase::ExperimentDatabase(const wxString& path, int busyTimeoutMs)
    : ParametersTable(ExperimentExtraParametersTable::kTableName),
      m_BusyTimeoutMs(busyTimeoutMs)
{
    // The base class and the tables get the same mutex before Open binds them, so no table is used
    // under a different lock. A constructor cannot return Open's result; callers learn it from
    // IsOpen.
    SetLock(&m_DatabaseLock);
    m_AnnotationTable.SetLock(&m_DatabaseLock);
    m_ChannelInformationTable.SetLock(&m_DatabaseLock);
    m_ChannelParametersTable.SetLock(&m_DatabaseLock);
    m_InformationTable.SetLock(&m_DatabaseLock);
    m_ExtraParametersTable.SetLock(&m_DatabaseLock);
    m_DevicePreferencesTable.SetLock(&m_DatabaseLock);
    if (!path.empty())
        Open(path);
}

ExperimentDatabase::~ExperimentDatabase()
{
    Close();
}

void ExperimentDatabase::NoteError(const wxString& where, const wxSQLite3Exception& error)
{
    m_LastError = ReportDatabaseError(where, error);
}

void ExperimentDatabase::NoteError(const wxString& where, const wxString& message)
{
    m_LastError = ReportDatabaseError(where, message);
}

// This object uses its own connection, set up by Open or Create, so one from outside is refused.
bool ExperimentDatabase::SetDatabase(wxSQLite3Database*)
{
    return false;
}

// The current channel picks the table: -1 means the parameters of the whole experiment, another
// value those of a channel. Unlike Write, this notes no error when no file is open.
CoreVariable ExperimentDatabase::Read(const wxString& name)
{
    rzMutexLocker lock(m_DatabaseLock);
    if (m_CurrentChannel == -1)
        return m_ExtraParametersTable.Read(name);
    return m_ChannelParametersTable.Read(name);
}

bool ExperimentDatabase::Write(const CoreVariable& variable)
{
    rzMutexLocker lock(m_DatabaseLock);
    // The casts give both branches the common base type; the two table classes are siblings, and
    // the conditional would not compile without them.
    ParametersTable& table = m_CurrentChannel == -1
                               ? static_cast<ParametersTable&>(m_ExtraParametersTable)
                               : static_cast<ParametersTable&>(m_ChannelParametersTable);
    if (!CheckOpen("experiment parameters"))
        return false;
    if (table.Write(variable))
        return true;
    NoteTableError("experiment parameters", table.GetLastError());
    return false;
}

bool ExperimentDatabase::CheckOpen(const wxString& where)
{
    if (m_Database.IsOpen())
        return true;
    NoteError(where, "no experiment database is open");
    return false;
}

void ExperimentDatabase::NoteTableError(const wxString& where, const wxString& tableError)
{
    // The table has reported its own failure already; one without a text
    // (no connection bound) is reported here.
    if (tableError.empty())
        NoteError(where, "the table is not available");
    else
        m_LastError = tableError;
}

bool ExperimentDatabase::IsOpen() const
{
    rzMutexLocker lock(m_DatabaseLock);
    return m_Database.IsOpen();
}

void ExperimentDatabase::BindTables()
{
    rzMutexLocker lock(m_DatabaseLock);
    // Each table made when the file lacks it; a file that cannot be written still binds
    // the tables it has, so that reviewing it works.
    struct Binding
    {
        bool bound;
        const wxString* error;
    };
    wxSQLite3Database* database = &m_Database;
    // Elements of a braced list are evaluated in order, so each SetDatabase runs before the loop
    // reads its error text. A failure does not keep the later tables from being bound. If several
    // fail, the last text wins: with annotations and information both failing, m_LastError holds
    // the one for information.
    const Binding bindings[] = {
        {m_AnnotationTable.SetDatabase(database), &m_AnnotationTable.GetLastError()},
        {m_ChannelInformationTable.SetDatabase(database),
         &m_ChannelInformationTable.GetLastError()},
        {m_ChannelParametersTable.SetDatabase(database), &m_ChannelParametersTable.GetLastError()},
        {m_InformationTable.SetDatabase(database), &m_InformationTable.GetLastError()},
        {m_ExtraParametersTable.SetDatabase(database), &m_ExtraParametersTable.GetLastError()},
        {m_DevicePreferencesTable.SetDatabase(database), &m_DevicePreferencesTable.GetLastError()},
    };
    for (const Binding& binding : bindings)
        if (!binding.bound)
            m_LastError = *binding.error;
}

void ExperimentDatabase::UnbindTables()
{
    // Null makes a table forget the connection, so later calls on it do not reach a closed
    // database.
    m_AnnotationTable.SetDatabase(nullptr);
    m_ChannelInformationTable.SetDatabase(nullptr);
    m_ChannelParametersTable.SetDatabase(nullptr);
    m_InformationTable.SetDatabase(nullptr);
    m_ExtraParametersTable.SetDatabase(nullptr);
    m_DevicePreferencesTable.SetDatabase(nullptr);
}

// Adds the device preferences to the five tables that CreateExperimentDatabaseFile makes; a file
// made there gets them when Open binds the tables. Needs an open transaction around it, so that a
// partial set can be rolled back.
bool ExperimentDatabase::CreateAllTables()
{
    return CreateExperimentTables(m_Database, &m_LastError)
        && CreateTableIfMissing(&m_Database, DevicePreferencesTable::kTableName,
                                DevicePreferencesTable::CreateStatement(), &m_LastError);
}

bool ExperimentDatabase::Open(const wxString& path)
{
    rzMutexLocker lock(m_DatabaseLock);
    // Done before the new path is looked at, so a failed Open also ends the experiment that was
    // open.
    Close();
    if (path.empty()) {
        NoteError("experiment database open", "no file name");
        return false;
    }
    wxString made;
    if (!wxFileExists(path) && !CreateExperimentDatabaseFile(path, m_BusyTimeoutMs, &made)) {
        NoteError("experiment database open " + path, "the file cannot be made: " + made);
        return false;
    }
    try {
        OpenDatabaseConnection(m_Database, path, m_BusyTimeoutMs);
        // SQLite does not read a file's content on opening it. Reading the schema brings out a
        // file that is no database, or is locked, here rather than at some later statement.
        ReadDatabaseSchema(m_Database);
    } catch (const wxSQLite3Exception& error) {
        NoteError("experiment database open " + path, error);
        // Only a busy error on a connection that did open goes on. Open then returns true while
        // m_LastError still holds the busy text, unless a failed binding replaces it.
        if (!IsBusyDatabaseError(error) || !m_Database.IsOpen()) {
            CloseDatabaseQuietly(m_Database, "experiment database close");
            return false;
        }
        // Held by another program: open anyway, later statements wait for it again.
    }
    m_Path = path;
    // Has to come before the id query, since an unbound annotation table answers 0 and would
    // reserve nothing. With 41 as the largest stored id, new annotations are numbered above 41.
    BindTables();
    // Ids already stored in the file are not handed out again in this run.
    ExperimentAnnotationRecord::ReserveUniqueIdsThrough(m_AnnotationTable.GetLargestUniqueId());
    return true;
}

// Unlike CreateExperimentDatabaseFile, this builds the tables directly under the final path and
// keeps the connection open. An existing file is removed first and is not restored when a later
// step fails.
bool ExperimentDatabase::Create(const wxString& path)
{
    rzMutexLocker lock(m_DatabaseLock);
    Close();
    if (!CanCreateDatabaseFile(path)) {
        NoteError("experiment database create " + path,
                  path.empty() ? wxString("no file name")
                               : wxString("the old file cannot be removed"));
        return false;
    }
    try {
        OpenDatabaseConnection(m_Database, path, m_BusyTimeoutMs);
        // Declared outside the block so that it outlives the scope: the rollback has to finish
        // before the connection is closed and the file removed.
        bool made = false;
        {
            DatabaseWriteScope scope(m_Database);
            made = CreateAllTables();
            if (made)
                scope.Commit();
        } // a table that cannot be made rolls the others back
        // CreateAllTables has already put its reason into m_LastError, so none is noted here.
        if (!made) {
            CloseDatabaseQuietly(m_Database, "experiment database close");
            RemoveDatabaseFile(path);
            return false;
        }
    } catch (const wxSQLite3Exception& error) {
        NoteError("experiment database create " + path, error);
        CloseDatabaseQuietly(m_Database, "experiment database close");
        // What SQLite made before the error (a full disk) holds nothing.
        RemoveDatabaseFile(path);
        return false;
    }
    m_Path = path;
    // The annotation table is new and empty, so there are no stored ids to reserve as in Open.
    BindTables();
    return true;
}

bool ExperimentDatabase::SetJournalSpaceKept(bool kept)
{
    rzMutexLocker lock(m_DatabaseLock);
    if (!CheckOpen("experiment database journal mode"))
        return false;
    try {
        // "persist" leaves the journal file allocated between transactions; "delete"
        // removes it again.
        wxSQLite3ResultSet row = m_Database.ExecuteQuery(kept ? "PRAGMA journal_mode=PERSIST;"
                                                              : "PRAGMA journal_mode=DELETE;");
        const bool set =
            row.NextRow() && row.GetAsString(0).IsSameAs(kept ? "persist" : "delete", false);
        if (!set) {
            NoteError("experiment database journal mode", "the journal mode was not changed");
            return false;
        }
        // Remembered so that Close knows it has to switch back.
        m_JournalSpaceKept = kept;
        return true;
    } catch (const wxSQLite3Exception& error) {
        NoteError("experiment database journal mode", error);
        return false;
    }
}

// Succeeds when nothing is open, so Open and Create can call it without checking first.
bool ExperimentDatabase::Close()
{
    rzMutexLocker lock(m_DatabaseLock);
    if (m_JournalSpaceKept && m_Database.IsOpen())
        SetJournalSpaceKept(false); // the journal file goes with the connection
    // Cleared even if the switch back failed, so the setting does not carry over to the next file.
    m_JournalSpaceKept = false;
    UnbindTables();
    try {
        if (m_Database.IsOpen())
            m_Database.Close();
        return true;
    } catch (const wxSQLite3Exception& error) {
        NoteError("experiment database close", error);
        return false;
    }
}

bool ExperimentDatabase::SetExperimentInformation(const ExperimentInformationRecord& record)
{
    rzMutexLocker lock(m_DatabaseLock);
    if (!CheckOpen("experiment information"))
        return false;
    if (m_InformationTable.GetDatabase() == nullptr) {
        NoteTableError("experiment information", m_InformationTable.GetLastError());
        return false;
    }
    try {
        // One unit: the old row is never gone without the new one in its place.
        DatabaseWriteScope scope(m_Database);
        // Select reports a failure only through this text, so one left from an earlier call would
        // make the check below give up for no reason.
        m_InformationTable.ClearLastError();
        const ExperimentInformationRecord current = m_InformationTable.Select(wxString());
        // The order matters: the stored id must be read without error before its row is deleted,
        // and the new row goes in last. Returning at the first failure leaves the scope
        // uncommitted, which undoes a delete already done.
        if (!m_InformationTable.GetLastError().empty()
            || !m_InformationTable.Delete(current.GetExperimentId())
            || !m_InformationTable.Insert(record)) {
            NoteTableError("experiment information", m_InformationTable.GetLastError());
            return false;
        }
        scope.Commit();
        return true;
    } catch (const wxSQLite3Exception& error) {
        NoteError("experiment information", error);
        return false;
    }
}

ExperimentInformationRecord ExperimentDatabase::GetExperimentInformation()
{
    rzMutexLocker lock(m_DatabaseLock);
    // Cleared so that the check below sees errors of this read alone.
    m_InformationTable.ClearLastError();
    ExperimentInformationRecord record = m_InformationTable.Select(wxString());
    if (!m_InformationTable.GetLastError().empty())
        m_LastError = m_InformationTable.GetLastError();
    return record;
}

bool ExperimentDatabase::AddAnnotation(const wxString& comment)
{
    // The time is taken before the other overload waits for the lock, so a busy database does not
    // shift the stamp.
    return AddAnnotation(comment, rzHighTime::Now());
}

bool ExperimentDatabase::AddAnnotation(const wxString& comment, const rzHighTime& time)
{
    rzMutexLocker lock(m_DatabaseLock);
    if (!CheckOpen("experiment annotation"))
        return false;
    // Start and end are the same instant, and -1 stands for no particular channel. Both bounds of
    // GetAnnotations are inclusive, so a comment at 12.5 s is found by a range that starts or ends
    // exactly there.
    const ExperimentAnnotationRecord record(comment, -1, ExperimentAnnotationRecord::kAssignNextId,
                                            time, time);
    m_AnnotationTable.ClearLastError();
    if (m_AnnotationTable.Insert(record))
        return true;
    NoteTableError("experiment annotation", m_AnnotationTable.GetLastError());
    return false;
}

// After an error the array may hold just the first part of the matches, with the reason in
// m_LastError. With no file open it is empty and no error is noted.
ExperimentAnnotationRecordArray ExperimentDatabase::GetAnnotations(const rzHighTime& start,
                                                                   const rzHighTime& end)
{
    rzMutexLocker lock(m_DatabaseLock);
    m_AnnotationTable.ClearLastError();
    ExperimentAnnotationRecordArray records = m_AnnotationTable.SelectByTime(start, end);
    if (!m_AnnotationTable.GetLastError().empty())
        m_LastError = m_AnnotationTable.GetLastError();
    return records;
}
