#pragma once
// Per-login preference rows (user_name, name, type, value) in "user_preferences_table" of
// "preferences.db3". A table reads and writes only the rows of its own user name.
//
// Thread safety: GUI thread only.

#include "storage/database/ParametersTable.h"

class UserPreferencesTable : public ParametersTable
{
public:
    static const char* const kTableName; // "user_preferences_table"

    explicit UserPreferencesTable(const wxString& userName = wxString());
    ~UserPreferencesTable() override;

    // Stores the connection; null → true; creates the table when it is missing.
    bool SetDatabase(wxSQLite3Database* database) override;
    // Unbound, no user name or no name: the void variable.
    CoreVariable Read(const wxString& name) override;
    // Unbound, no user name or no name: false.
    bool Write(const CoreVariable& variable) override;

    // Binds the table to the connection and to the login name; false when the table is
    // missing and cannot be made (the user name is set in every case).
    bool SetUser(const wxString& userName, wxSQLite3Database* database);
    const wxString& GetUserName() const { return m_UserName; }

    static wxString CreateStatement();
    static bool TableExists(wxSQLite3Database* database);
    // Creates the table unless it exists; false without a connection or after an error.
    static bool CreateTable(wxSQLite3Database* database);

private:
    wxString m_UserName;
};
