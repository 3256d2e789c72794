#pragma once
// One row per recorded channel in "experiment_channel_information_table". The program
// writes no rows; it keeps the table and its twelve columns, and an older file with fewer
// columns gains the missing ones when it is bound.

#include "core/rzMutex.h"

#include <wx/string.h>

class wxSQLite3Database;

class ExperimentChannelInformationTable
{
public:
    static const char* const kTableName; // "experiment_channel_information_table"
    static constexpr int kColumnCount = 12;
    // Column names in table order, and the type each gets when it has to be added.
    static const char* const kColumnNames[kColumnCount];
    static const char* const kUpgradeTypes[kColumnCount];

    ExperimentChannelInformationTable() = default;
    ~ExperimentChannelInformationTable();
    ExperimentChannelInformationTable(const ExperimentChannelInformationTable&) = delete;
    ExperimentChannelInformationTable& operator=(const ExperimentChannelInformationTable&) = delete;

    // Stores the connection (null unbinds → true); upgrades an existing table, creates a
    // missing one.
    bool SetDatabase(wxSQLite3Database* database);
    wxSQLite3Database* GetDatabase() const { return m_Database; }
    void SetLock(rzMutex* lock) { m_Lock = lock; }

    // Adds, in table order, every column of kColumnNames the table lacks (names compared
    // case-sensitively); a table with exactly twelve columns is left alone.
    bool UpgradeColumns(wxSQLite3Database* database);

    const wxString& GetLastError() const { return m_LastError; }

    static wxString CreateStatement();
    static bool TableExists(wxSQLite3Database* database);
    static bool CreateTable(wxSQLite3Database* database);

private:
    wxSQLite3Database* m_Database = nullptr;
    rzMutex* m_Lock = nullptr;
    wxString m_LastError;
};
