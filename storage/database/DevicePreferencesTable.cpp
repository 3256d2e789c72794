/*
 * Stores the preferences of one device as rows of name, type and value, told apart by product
 * number and serial number. SetDatabase comes first, as Read and Write need a bound connection;
 * both then pass the same key columns to the base class's row functions.
 */
#include "storage/database/DevicePreferencesTable.h"

#include "storage/database/DatabaseSupport.h"

const char* const DevicePreferencesTable::kTableName = "device_preferences_table";

DevicePreferencesTable::DevicePreferencesTable(const wxString& serialNumber, int32_t productNumber)
    : ParametersTable(kTableName),
      m_ProductNumber(productNumber),
      m_SerialNumber(serialNumber)
{}

DevicePreferencesTable::~DevicePreferencesTable() = default;

// Has no IF NOT EXISTS, so running it on an existing table is an error, and declares no unique
// key, so the schema itself does not prevent duplicate rows.
wxString DevicePreferencesTable::CreateStatement()
{
    return wxString::Format(
        "CREATE TABLE %s ( %s integer, %s varChar, %s varChar, %s varChar, %s varChar );",
        kTableName, "ProductNumber", "SerialNumber", "name", "type", "value");
}

// False also covers a failed check, so it does not prove that the table is missing.
bool DevicePreferencesTable::TableExists(wxSQLite3Database* database)
{
    return CheckTableExists(database, kTableName) == TableCheck::Exists;
}

bool DevicePreferencesTable::CreateTable(wxSQLite3Database* database)
{
    return CreateTableIfMissing(database, kTableName, CreateStatement());
}

bool DevicePreferencesTable::SetDatabase(wxSQLite3Database* database)
{
    return BindAndCreate(database, CreateStatement());
}

// The column names must match those in CreateStatement.
ParametersTable::KeyColumns DevicePreferencesTable::Keys() const
{
    return {IntegerKey("ProductNumber", m_ProductNumber), TextKey("SerialNumber", m_SerialNumber)};
}

// Without a connection or a device the result is a default-constructed variable, not an error.
CoreVariable DevicePreferencesTable::Read(const wxString& name)
{
    if (m_Database == nullptr || !HasDevice())
        return CoreVariable();
    return ReadRow(Keys(), name);
}

bool DevicePreferencesTable::Write(const CoreVariable& variable)
{
    // Every value, "bool" and "string" alike, is stored as its bound text.
    if (m_Database == nullptr || !HasDevice() || !variable.HasRecord()
        || variable.GetName().empty())
        return false;
    return WriteRow(Keys(), variable);
}
