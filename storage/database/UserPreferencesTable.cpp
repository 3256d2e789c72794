#include "storage/database/UserPreferencesTable.h"

#include "storage/database/DatabaseSupport.h"

const char* const UserPreferencesTable::kTableName = "user_preferences_table";

UserPreferencesTable::UserPreferencesTable(const wxString& userName)
    : ParametersTable(kTableName),
      m_UserName(userName)
{}

UserPreferencesTable::~UserPreferencesTable() = default;

wxString UserPreferencesTable::CreateStatement()
{
    return wxString::Format("CREATE TABLE %s ( %s varChar, %s varChar, %s varChar, %s varChar );",
                            kTableName, "user_name", "name", "type", "value");
}

bool UserPreferencesTable::TableExists(wxSQLite3Database* database)
{
    return CheckTableExists(database, kTableName) == TableCheck::Exists;
}

bool UserPreferencesTable::CreateTable(wxSQLite3Database* database)
{
    return CreateTableIfMissing(database, kTableName, CreateStatement());
}

bool UserPreferencesTable::SetDatabase(wxSQLite3Database* database)
{
    return BindAndCreate(database, CreateStatement());
}

bool UserPreferencesTable::SetUser(const wxString& userName, wxSQLite3Database* database)
{
    const bool bound = SetDatabase(database);
    m_UserName = userName;
    return bound;
}

CoreVariable UserPreferencesTable::Read(const wxString& name)
{
    if (m_Database == nullptr || m_UserName.empty() || name.empty())
        return CoreVariable();
    return ReadRow({TextKey("user_name", m_UserName)}, name);
}

bool UserPreferencesTable::Write(const CoreVariable& variable)
{
    if (m_Database == nullptr || m_UserName.empty() || !variable.HasRecord()
        || variable.GetName().empty())
        return false;
    return WriteRow({TextKey("user_name", m_UserName)}, variable);
}
