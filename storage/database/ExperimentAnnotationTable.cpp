/*
 * Stores time-stamped comments as SQLite rows and reads them back by time range. SetDatabase has
 * to bind a connection first; until then Insert returns false, SelectByTime an empty array and
 * GetLargestUniqueId 0. These calls hold the lock given to SetLock while they use the connection.
 * A SQLite exception in them becomes a text in m_LastError, so a caller who must tell an empty
 * result from a failed one clears that text before the call and checks it afterwards.
 */
#include "storage/database/ExperimentAnnotationTable.h"

#include "storage/database/DatabaseSupport.h"

#include <wx/wxsqlite3.h>

const char* const ExperimentAnnotationTable::kTableName = "experiment_annotation_table";

ExperimentAnnotationTable::~ExperimentAnnotationTable()
{
    // The connection belongs to whoever bound it, so it is let go here and not closed.
    m_Database = nullptr;
}

wxString ExperimentAnnotationTable::CreateStatement()
{
    return wxString::Format("CREATE TABLE %s ( %s integer, %s integer, %s integer, %s decimal, "
                            "%s integer, %s decimal, %s varChar );",
                            kTableName, "unique_id", "channel_id", "start_time_seconds",
                            "start_time_sub_seconds", "end_time_seconds", "end_time_sub_seconds",
                            "comment");
}

bool ExperimentAnnotationTable::TableExists(wxSQLite3Database* database)
{
    // A check that fails also gives false, so false does not prove that the table is missing.
    return CheckTableExists(database, kTableName) == TableCheck::Exists;
}

bool ExperimentAnnotationTable::CreateTable(wxSQLite3Database* database)
{
    return CreateTableIfMissing(database, kTableName, CreateStatement());
}

bool ExperimentAnnotationTable::SetDatabase(wxSQLite3Database* database)
{
    rzMutexLocker lock(m_Lock);
    // Stored before the table is made: when the creation below fails, SetDatabase returns false
    // but the connection stays bound.
    m_Database = database;
    if (database == nullptr)
        return true;
    return CreateTableIfMissing(database, kTableName, CreateStatement(), &m_LastError);
}

bool ExperimentAnnotationTable::Insert(const ExperimentAnnotationRecord& record)
{
    rzMutexLocker lock(m_Lock);
    if (m_Database == nullptr)
        return false;
    // SelectByTime compares seconds first and fractions second, which needs rows and bounds in the
    // same normal form. Unnormalized, 10 s + 1.5 would sort before 11 s + 0.2 although it is the
    // later time.
    const rzHighTime start = record.GetStartTime().Normalized();
    const rzHighTime end = record.GetEndTime().Normalized();
    try {
        wxSQLite3Statement insert = m_Database->PrepareStatement(
            wxString("INSERT INTO ") + kTableName
            + " (unique_id, channel_id, start_time_seconds, start_time_sub_seconds, "
              "end_time_seconds,"
              " end_time_sub_seconds, comment) VALUES (?, ?, ?, ?, ?, ?, ?);");
        insert.Bind(1, static_cast<int>(record.m_UniqueId));
        insert.Bind(2, static_cast<int>(record.m_ChannelId));
        // Bound as 64 bits, because an int would cut off second counts above 2147483647.
        insert.Bind(3, wxLongLong(start.seconds));
        insert.Bind(4, start.fraction);
        insert.Bind(5, wxLongLong(end.seconds));
        insert.Bind(6, end.fraction);
        insert.Bind(7, record.GetComment());
        insert.ExecuteUpdate();
        return true;
    } catch (const wxSQLite3Exception& error) {
        m_LastError = ReportDatabaseError(wxString(kTableName) + " insert", error);
        return false;
    }
}

ExperimentAnnotationRecordArray ExperimentAnnotationTable::SelectByTime(const rzHighTime& start,
                                                                        const rzHighTime& end)
{
    rzMutexLocker lock(m_Lock);
    ExperimentAnnotationRecordArray records;
    if (m_Database == nullptr)
        return records;
    const rzHighTime from = start.Normalized();
    const rzHighTime to = end.Normalized();
    try {
        // An annotation has to lie wholly inside the range; one that merely overlaps an end is
        // left out. For 100.25 to 200.5, a start of 100 s + 0.25 passes and an end of 200 s + 0.75
        // does not. COALESCE counts a NULL fraction as 0, and rowid settles the order of equal
        // start times.
        wxSQLite3Statement select = m_Database->PrepareStatement(
            wxString("SELECT unique_id, channel_id, start_time_seconds, start_time_sub_seconds,"
                     " end_time_seconds, end_time_sub_seconds, comment FROM ")
            + kTableName
            + " WHERE (start_time_seconds > ?1 OR (start_time_seconds = ?1 AND"
              " COALESCE(start_time_sub_seconds, 0) >= ?2))"
              " AND (end_time_seconds < ?3 OR (end_time_seconds = ?3 AND"
              " COALESCE(end_time_sub_seconds, 0) <= ?4))"
              " ORDER BY start_time_seconds, COALESCE(start_time_sub_seconds, 0), rowid;");
        select.Bind(1, wxLongLong(from.seconds));
        select.Bind(2, from.fraction);
        select.Bind(3, wxLongLong(to.seconds));
        select.Bind(4, to.fraction);
        wxSQLite3ResultSet rows = select.ExecuteQuery();
        while (rows.NextRow()) {
            ExperimentAnnotationRecord record(rows.GetString(6), rows.GetInt(1), 0,
                                              ReadStoredTime(rows, 2, 3),
                                              ReadStoredTime(rows, 4, 5));
            record.m_UniqueId = rows.GetInt(0); // any stored value, never a fresh id
            records.Add(record);
        }
    } catch (const wxSQLite3Exception& error) {
        m_LastError = ReportDatabaseError(wxString(kTableName) + " select", error);
    }
    return records;
}

int32_t ExperimentAnnotationTable::GetLargestUniqueId()
{
    rzMutexLocker lock(m_Lock);
    if (m_Database == nullptr)
        return 0;
    try {
        // MAX over no rows is NULL, which COALESCE turns into 0.
        return m_Database->ExecuteScalar(wxString("SELECT COALESCE(MAX(unique_id), 0) FROM ")
                                         + kTableName + ";");
    } catch (const wxSQLite3Exception& error) {
        m_LastError = ReportDatabaseError(wxString(kTableName) + " largest id", error);
        return 0;
    }
}
