#pragma once
// The description of the experiment in "experiment_information_table" (three texts, start
// and end time as whole seconds and fraction, time zone, daylight-saving flag, comments,
// number of channels). The record's fourth text has no column.

#include "core/rzMutex.h"
#include "storage/files/ExperimentRecords.h"

#include <wx/string.h>

class wxSQLite3Database;

class ExperimentInformationTable
{
public:
    static const char* const kTableName; // "experiment_information_table"

    ExperimentInformationTable() = default;
    ~ExperimentInformationTable();
    ExperimentInformationTable(const ExperimentInformationTable&) = delete;
    ExperimentInformationTable& operator=(const ExperimentInformationTable&) = delete;

    // Stores the connection (null unbinds) and creates the table when it is missing.
    bool SetDatabase(wxSQLite3Database* database);
    wxSQLite3Database* GetDatabase() const { return m_Database; }
    void SetLock(rzMutex* lock) { m_Lock = lock; }

    // Adds one row; false when unbound or on a database error.
    bool Insert(const ExperimentInformationRecord& record);
    // The first row whose experiment_id is the id (the first row of the table for an
    // empty id), or DefaultRecord when there is none. After an error the record as far as
    // it was filled.
    ExperimentInformationRecord Select(const wxString& experimentId);
    // Removes the rows of that id (an empty id also matches rows whose id is NULL).
    bool Delete(const wxString& experimentId);

    // Empty texts, the local standard-time zone, the current daylight-saving state,
    // no channels, start and end at the current time.
    static ExperimentInformationRecord DefaultRecord();

    const wxString& GetLastError() const { return m_LastError; }
    void ClearLastError() { m_LastError.clear(); }

    static wxString CreateStatement();
    static bool TableExists(wxSQLite3Database* database);
    static bool CreateTable(wxSQLite3Database* database);

private:
    wxSQLite3Database* m_Database = nullptr;
    rzMutex* m_Lock = nullptr;
    wxString m_LastError;
};
