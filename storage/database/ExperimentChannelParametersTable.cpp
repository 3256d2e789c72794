/*
 * Narrows the name, type and value rows of ParametersTable to one channel by handing a channel_id
 * key to the inherited ReadRow and WriteRow. The key is built anew for each call, so SetChannelId
 * redirects the next Read or Write without binding again. Calls without a connection or a name are
 * turned away before they reach the base class.
 */
#include "storage/database/ExperimentChannelParametersTable.h"

#include "storage/database/DatabaseSupport.h"

const char* const ExperimentChannelParametersTable::kTableName =
    "experiment_channel_parameters_table";

ExperimentChannelParametersTable::ExperimentChannelParametersTable(int32_t channelId)
    : ParametersTable(kTableName),
      m_ChannelId(channelId)
{}

ExperimentChannelParametersTable::~ExperimentChannelParametersTable() = default;

wxString ExperimentChannelParametersTable::CreateStatement()
{
    return wxString::Format("CREATE TABLE %s ( %s varChar, %s varChar, %s varChar, %s varChar );",
                            kTableName, "channel_id", "name", "type", "value");
}

bool ExperimentChannelParametersTable::TableExists(wxSQLite3Database* database)
{
    return CheckTableExists(database, kTableName) == TableCheck::Exists;
}

bool ExperimentChannelParametersTable::CreateTable(wxSQLite3Database* database)
{
    return CreateTableIfMissing(database, kTableName, CreateStatement());
}

ParametersTable::KeyColumns ExperimentChannelParametersTable::Keys() const
{
    // Channel 3 is looked up as the text "3". The default -1 is not refused here and would address
    // rows keyed "-1".
    return {TextKey("channel_id", wxString::Format("%d", static_cast<int>(m_ChannelId)))};
}

bool ExperimentChannelParametersTable::SetDatabase(wxSQLite3Database* database)
{
    return BindAndCreate(database, CreateStatement());
}

CoreVariable ExperimentChannelParametersTable::Read(const wxString& name)
{
    if (m_Database == nullptr || name.empty())
        return CoreVariable();
    return ReadRow(Keys(), name);
}

bool ExperimentChannelParametersTable::Write(const CoreVariable& variable)
{
    if (m_Database == nullptr || !variable.HasRecord() || variable.GetName().empty())
        return false;
    return WriteRow(Keys(), variable);
}
