/*
 * Keeps settings as rows that are found by name alone, with no further key columns. The code here
 * holds just the table's layout and the entry checks, while the lookup, the update-or-insert and
 * the binding come from ParametersTable. SetDatabase has to bind a connection first; until then
 * Read gives the void variable and Write gives false.
 */
#include "storage/database/ExperimentExtraParametersTable.h"

#include "storage/database/DatabaseSupport.h"

const char* const ExperimentExtraParametersTable::kTableName = "experiment_extra_parameters_table";

ExperimentExtraParametersTable::ExperimentExtraParametersTable() : ParametersTable(kTableName) {}

ExperimentExtraParametersTable::~ExperimentExtraParametersTable() = default;

wxString ExperimentExtraParametersTable::CreateStatement()
{
    return wxString::Format("CREATE TABLE %s ( %s varChar, %s varChar, %s varChar );", kTableName,
                            "name", "type", "value");
}

bool ExperimentExtraParametersTable::TableExists(wxSQLite3Database* database)
{
    return CheckTableExists(database, kTableName) == TableCheck::Exists;
}

bool ExperimentExtraParametersTable::CreateTable(wxSQLite3Database* database)
{
    return CreateTableIfMissing(database, kTableName, CreateStatement());
}

bool ExperimentExtraParametersTable::SetDatabase(wxSQLite3Database* database)
{
    return BindAndCreate(database, CreateStatement());
}

CoreVariable ExperimentExtraParametersTable::Read(const wxString& name)
{
    if (m_Database == nullptr || name.empty())
        return CoreVariable();
    return ReadRow({}, name);
}

bool ExperimentExtraParametersTable::Write(const CoreVariable& variable)
{
    if (m_Database == nullptr || !variable.HasRecord() || variable.GetName().empty())
        return false;
    // The empty key list leaves the name as the sole condition, so a second write of a name
    // updates its row.
    return WriteRow({}, variable);
}
