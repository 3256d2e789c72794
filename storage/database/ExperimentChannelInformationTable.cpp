#include "storage/database/ExperimentChannelInformationTable.h"

#include "storage/database/DatabaseSupport.h"

#include <wx/wxsqlite3.h>

#include <set>

const char* const ExperimentChannelInformationTable::kTableName =
    "experiment_channel_information_table";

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
    rzMutexLocker lock(m_Lock);
    if (database == nullptr)
        return false;
    try {
        std::set<wxString> present;
        {
            wxSQLite3ResultSet columns =
                database->ExecuteQuery(wxString("SELECT * FROM ") + kTableName + " LIMIT 0;");
            const int count = columns.GetColumnCount();
            if (count == kColumnCount)
                return true;
            for (int i = 0; i < count; ++i)
                present.insert(columns.GetColumnName(i));
        }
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
