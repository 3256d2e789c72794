#pragma once
// One row per recorded channel in "experiment_channel_information_table": a recording
// writes the row of its one channel at its start and replaces it with the end time at
// its stop. An older file with fewer columns gains the missing ones when it is bound.

#include "core/rzHighTime.h"
#include "core/rzMutex.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

// A row of the channel-information table, its columns in table order.
struct ExperimentChannelInformation
{
    wxString name;
    int32_t id = 0;
    int32_t type = 0;
    wxString filename;
    wxString comments;
    wxString unit;
    int32_t dataRate = 0; // whole samples (sweeps) per second
    double dataRateFloat = 0.0;
    rzHighTime startTime;
    rzHighTime endTime;
};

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

    // Replaces the rows of the channel's id with this one; false when unbound or on a
    // database error.
    bool Replace(const ExperimentChannelInformation& channel);
    // Every row in table order (NULL columns read as 0 or empty texts).
    std::vector<ExperimentChannelInformation> SelectAll();

    const wxString& GetLastError() const { return m_LastError; }

    static wxString CreateStatement();
    static bool TableExists(wxSQLite3Database* database);
    static bool CreateTable(wxSQLite3Database* database);

private:
    wxSQLite3Database* m_Database = nullptr;
    rzMutex* m_Lock = nullptr;
    wxString m_LastError;
};
