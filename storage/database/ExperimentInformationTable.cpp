/*
 * Moves experiment descriptions between records and rows of an SQLite table. SetDatabase binds the
 * connection and makes the table when needed; before that Insert and Delete give false and Select
 * gives the default record. CreateStatement, Insert and Select spell out the same eleven columns,
 * so a column that is added or renamed must change in all three. Nothing makes experiment_id
 * unique: repeated inserts add rows, and replacing a description takes a Delete before the Insert.
 */
#include "storage/database/ExperimentInformationTable.h"

#include "core/TextUtilities.h"
#include "storage/database/DatabaseSupport.h"

#include <wx/wxsqlite3.h>

const char* const ExperimentInformationTable::kTableName = "experiment_information_table";

ExperimentInformationTable::~ExperimentInformationTable()
{
    m_Database = nullptr;
}

wxString ExperimentInformationTable::CreateStatement()
{
    // Two blanks before the last varChar, as every existing file has it.
    return wxString::Format("CREATE TABLE %s ( %s varChar, %s varChar, %s varChar, %s integer, "
                            "%s decimal, %s integer, %s decimal, %s integer, %s bool, %s  varChar, "
                            "%s integer );",
                            kTableName, "experiment_id", "animal_id", "researcher",
                            "start_time_seconds", "start_time_sub_seconds", "end_time_seconds",
                            "end_time_sub_seconds", "timezone", "is_dst", "comments",
                            "num_channels");
}

bool ExperimentInformationTable::TableExists(wxSQLite3Database* database)
{
    return CheckTableExists(database, kTableName) == TableCheck::Exists;
}

bool ExperimentInformationTable::CreateTable(wxSQLite3Database* database)
{
    return CreateTableIfMissing(database, kTableName, CreateStatement());
}

bool ExperimentInformationTable::SetDatabase(wxSQLite3Database* database)
{
    // The pointer changes under the lock that Insert, Select and Delete hold, so with a lock set
    // each of them works with one connection from start to end.
    rzMutexLocker lock(m_Lock);
    m_Database = database;
    if (database == nullptr)
        return true;
    return CreateTableIfMissing(database, kTableName, CreateStatement(), &m_LastError);
}

ExperimentInformationRecord ExperimentInformationTable::DefaultRecord()
{
    // The clock is read once, so start and end are equal and the default record spans no time.
    const rzHighTime now = rzHighTime::Now();
    return ExperimentInformationRecord(wxString(), wxString(), wxString(), wxString(), wxString(),
                                       static_cast<int8_t>(GetLocalStandardTimeOffsetHours()),
                                       IsLocalDaylightSavingNow() ? 1 : 0, 0, now, now);
}

bool ExperimentInformationTable::Insert(const ExperimentInformationRecord& record)
{
    rzMutexLocker lock(m_Lock);
    if (m_Database == nullptr)
        return false;
    // Seconds and fraction go into separate columns, so both must come from the same normalized
    // copy; the caller's record stays as it was.
    const rzHighTime start = record.m_StartTime.Normalized();
    const rzHighTime end = record.m_EndTime.Normalized();
    try {
        wxSQLite3Statement insert = m_Database->PrepareStatement(
            wxString("INSERT INTO ") + kTableName
            + " (experiment_id, animal_id, researcher, start_time_seconds, start_time_sub_seconds,"
              " end_time_seconds, end_time_sub_seconds, timezone, is_dst, comments, num_channels)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
        // Parameter numbers begin at 1 but result columns begin at 0: animal_id is parameter 2
        // here and column 1 in Select.
        insert.Bind(1, record.GetExperimentId());
        insert.Bind(2, record.GetAnimalId());
        insert.Bind(3, record.GetResearcher());
        // wxLongLong picks the 64-bit Bind, so the seconds are not narrowed to an int.
        insert.Bind(4, wxLongLong(start.seconds));
        insert.Bind(5, start.fraction);
        insert.Bind(6, wxLongLong(end.seconds));
        insert.Bind(7, end.fraction);
        insert.Bind(8, static_cast<int>(record.m_TimeZone));
        // Any nonzero flag is stored as 1, so 5 goes in as 1; Select folds the column the same
        // way.
        insert.Bind(9, record.m_IsDst != 0 ? 1 : 0);
        insert.Bind(10, record.GetComments());
        insert.Bind(11, static_cast<int>(record.m_NumChannels));
        insert.ExecuteUpdate();
        return true;
    } catch (const wxSQLite3Exception& error) {
        // The text stays until ClearLastError or a later failure, since a success does not clear
        // it.
        m_LastError = ReportDatabaseError(wxString(kTableName) + " insert", error);
        return false;
    }
}

ExperimentInformationRecord ExperimentInformationTable::Select(const wxString& experimentId)
{
    rzMutexLocker lock(m_Lock);
    // Starting from the defaults gives the early returns below a complete record, whether the
    // table is unbound or has no matching row.
    ExperimentInformationRecord record = DefaultRecord();
    if (m_Database == nullptr)
        return record;
    try {
        wxString sql = wxString("SELECT experiment_id, animal_id, researcher, start_time_seconds,"
                                " start_time_sub_seconds, end_time_seconds, end_time_sub_seconds,"
                                " timezone, is_dst, comments, num_channels FROM ")
                     + kTableName;
        // In SQL, NULL = ? is never true, so a row whose id is NULL can be reached only by leaving
        // the condition out.
        if (!experimentId.empty())
            sql += " WHERE experiment_id = ?";
        // With several matching rows the one with the lowest rowid is taken, which keeps the
        // choice the same from call to call.
        sql += " ORDER BY rowid LIMIT 1;";
        wxSQLite3Statement select = m_Database->PrepareStatement(sql);
        if (!experimentId.empty())
            select.Bind(1, experimentId);
        wxSQLite3ResultSet row = select.ExecuteQuery();
        if (!row.NextRow())
            return record;
        record.SetExperimentId(row.GetString(0));
        record.SetAnimalId(row.GetString(1));
        record.SetResearcher(row.GetString(2));
        record.m_StartTime = ReadStoredTime(row, 3, 4);
        record.m_EndTime = ReadStoredTime(row, 5, 6);
        record.m_TimeZone = static_cast<int8_t>(row.GetInt(7));
        record.m_IsDst = row.GetInt(8) != 0 ? 1 : 0;
        record.SetComments(row.GetString(9));
        record.m_NumChannels = row.GetInt(10);
    } catch (const wxSQLite3Exception& error) {
        m_LastError = ReportDatabaseError(wxString(kTableName) + " select", error);
    }
    return record;
}

bool ExperimentInformationTable::Delete(const wxString& experimentId)
{
    rzMutexLocker lock(m_Lock);
    if (m_Database == nullptr)
        return false;
    try {
        // An empty id does not mean the first row here, as it does in Select. With rows whose ids
        // are NULL, '' and 'A7', an empty id removes the first two and leaves 'A7'.
        wxSQLite3Statement remove = m_Database->PrepareStatement(
            wxString("DELETE FROM ") + kTableName + " WHERE COALESCE(experiment_id, '') = ?;");
        remove.Bind(1, experimentId);
        // The count of removed rows is not looked at, so an id without rows also gives true.
        remove.ExecuteUpdate();
        return true;
    } catch (const wxSQLite3Exception& error) {
        m_LastError = ReportDatabaseError(wxString(kTableName) + " delete", error);
        return false;
    }
}
