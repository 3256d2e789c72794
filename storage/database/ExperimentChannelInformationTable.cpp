/*
 * Keeps the descriptive row of each recorded channel and brings older tables up to the current
 * column layout when a connection is bound. The create statement, the upgrade, the insert and the
 * select all take their column names from kColumnNames, so its order also fixes the bind positions
 * and result indexes. SetDatabase comes first; while unbound, Replace returns false and SelectAll
 * an empty vector. The methods that use the bound connection hold the lock given to SetLock and
 * leave the text of a SQLite failure in m_LastError.
 */
#include "storage/database/ExperimentChannelInformationTable.h"

#include "storage/database/DatabaseSupport.h"

#include <wx/wxsqlite3.h>

#include <set>

const char* const ExperimentChannelInformationTable::kTableName =
    "experiment_channel_information_table";

// Replace binds entry i at position i + 1 and SelectAll reads it at index i: "unit" is entry 5,
// bound at 6 and read at 5. Adding or moving an entry means changing kUpgradeTypes,
// CreateStatement, Replace and SelectAll with it.
const char* const ExperimentChannelInformationTable::kColumnNames[kColumnCount] = {
    "name",
    "id",
    "type",
    "filename",
    "comments",
    "unit",
    "data_rate",
    "data_rate_float",
    "start_time_seconds",
    "start_time_sub_seconds",
    "end_time_seconds",
    "end_time_sub_seconds"};

// The first entry differs from the create statement; the first column always exists.
const char* const ExperimentChannelInformationTable::kUpgradeTypes[kColumnCount] = {
    "string",  "integer", "integer", "varChar", "varChar", "varChar",
    "integer", "decimal", "integer", "decimal", "integer", "decimal"};

ExperimentChannelInformationTable::~ExperimentChannelInformationTable()
{
    m_Database = nullptr;
}

wxString ExperimentChannelInformationTable::CreateStatement()
{
    const char* const* n = kColumnNames;
    return wxString::Format("CREATE TABLE %s ( %s varChar, %s integer, %s integer, %s varChar, "
                            "%s varChar, %s varChar, %s integer, %s decimal, %s integer, "
                            "%s decimal, %s integer, %s decimal );",
                            kTableName, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9],
                            n[10], n[11]);
}

bool ExperimentChannelInformationTable::TableExists(wxSQLite3Database* database)
{
    return CheckTableExists(database, kTableName) == TableCheck::Exists;
}

bool ExperimentChannelInformationTable::CreateTable(wxSQLite3Database* database)
{
    return CreateTableIfMissing(database, kTableName, CreateStatement());
}

bool ExperimentChannelInformationTable::SetDatabase(wxSQLite3Database* database)
{
    rzMutexLocker lock(m_Lock);
    m_Database = database;
    if (database == nullptr)
        return true;
    // After a failed check it is unknown whether the table is there, so it is neither altered nor
    // created. The connection stays bound even when false is returned.
    switch (CheckTableExists(database, kTableName, &m_LastError)) {
    case TableCheck::Exists:
        return UpgradeColumns(database);
    case TableCheck::Missing:
        return CreateTableIfMissing(database, kTableName, CreateStatement(), &m_LastError);
    case TableCheck::Failed:
        break;
    }
    return false;
}

bool ExperimentChannelInformationTable::UpgradeColumns(wxSQLite3Database* database)
{
    // SetDatabase already holds this lock when it calls here, so the mutex must let the same
    // thread lock it again.
    rzMutexLocker lock(m_Lock);
    if (database == nullptr)
        return false;
    try {
        std::set<wxString> present;
        {
            // LIMIT 0 delivers the column names without reading a row. The inner block ends the
            // query before the table is altered below.
            wxSQLite3ResultSet columns =
                database->ExecuteQuery(wxString("SELECT * FROM ") + kTableName + " LIMIT 0;");
            const int count = columns.GetColumnCount();
            if (count == kColumnCount)
                return true;
            for (int i = 0; i < count; ++i)
                present.insert(columns.GetColumnName(i));
        }
        // A table with just the first eight columns gains the four time columns, and its old rows
        // hold NULL in them. SQLite appends a new column at the end, whatever its place in
        // kColumnNames. No transaction is opened here, so columns added before an error can
        // remain; the next bind then adds the rest.
        for (int i = 0; i < kColumnCount; ++i) {
            if (present.count(kColumnNames[i]) != 0)
                continue;
            database->ExecuteUpdate(wxString::Format("ALTER TABLE %s ADD %s %s;", kTableName,
                                                     kColumnNames[i], kUpgradeTypes[i]));
        }
        return true;
    } catch (const wxSQLite3Exception& error) {
        m_LastError = ReportDatabaseError(wxString(kTableName) + " column upgrade", error);
        return false;
    }
}

bool ExperimentChannelInformationTable::Replace(const ExperimentChannelInformation& channel)
{
    rzMutexLocker lock(m_Lock);
    if (m_Database == nullptr)
        return false;
    const rzHighTime start = channel.startTime.Normalized();
    const rzHighTime end = channel.endTime.Normalized();
    try {
        // If a statement throws before Commit, the transaction's destructor rolls back and the old
        // row is still there.
        wxSQLite3Transaction transaction(m_Database);
        wxSQLite3Statement remove =
            m_Database->PrepareStatement(wxString("DELETE FROM ") + kTableName + " WHERE id = ?;");
        remove.Bind(1, int(channel.id));
        // Deleting by id also clears duplicates: two rows with id 3 become one. When no row
        // matches, the insert simply adds the channel.
        remove.ExecuteUpdate();
        wxString columns;
        for (int c = 0; c < kColumnCount; ++c)
            columns += wxString(c == 0 ? "" : ", ") + kColumnNames[c];
        wxSQLite3Statement insert =
            m_Database->PrepareStatement(wxString("INSERT INTO ") + kTableName + " (" + columns
                                         + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
        insert.Bind(1, channel.name);
        insert.Bind(2, int(channel.id));
        insert.Bind(3, int(channel.type));
        insert.Bind(4, channel.filename);
        insert.Bind(5, channel.comments);
        insert.Bind(6, channel.unit);
        insert.Bind(7, int(channel.dataRate));
        insert.Bind(8, channel.dataRateFloat);
        insert.Bind(9, wxLongLong(start.seconds));
        insert.Bind(10, start.fraction);
        insert.Bind(11, wxLongLong(end.seconds));
        insert.Bind(12, end.fraction);
        insert.ExecuteUpdate();
        transaction.Commit();
        return true;
    } catch (const wxSQLite3Exception& error) {
        m_LastError = ReportDatabaseError(wxString(kTableName) + " replace", error);
        return false;
    }
}

std::vector<ExperimentChannelInformation> ExperimentChannelInformationTable::SelectAll()
{
    rzMutexLocker lock(m_Lock);
    std::vector<ExperimentChannelInformation> rows;
    if (m_Database == nullptr)
        return rows;
    try {
        wxString columns;
        for (int c = 0; c < kColumnCount; ++c)
            columns += wxString(c == 0 ? "" : ", ") + kColumnNames[c];
        // Columns are named rather than selected with *, because in an upgraded table their stored
        // order can differ from kColumnNames. A replaced row gets a new rowid: with channels 1 and
        // 2 stored in that order, replacing 1 makes the result 2, 1.
        wxSQLite3ResultSet row = m_Database->ExecuteQuery(wxString("SELECT ") + columns + " FROM "
                                                          + kTableName + " ORDER BY rowid;");
        while (row.NextRow()) {
            ExperimentChannelInformation channel;
            channel.name = row.GetString(0);
            channel.id = row.GetInt(1);
            channel.type = row.GetInt(2);
            channel.filename = row.GetString(3);
            channel.comments = row.GetString(4);
            channel.unit = row.GetString(5);
            channel.dataRate = row.GetInt(6);
            channel.dataRateFloat = row.GetDouble(7);
            channel.startTime = ReadStoredTime(row, 8, 9);
            channel.endTime = ReadStoredTime(row, 10, 11);
            rows.push_back(channel);
        }
    } catch (const wxSQLite3Exception& error) {
        // Rows read before the error are still returned, so the result alone does not show that it
        // is cut short.
        m_LastError = ReportDatabaseError(wxString(kTableName) + " select", error);
    }
    return rows;
}
