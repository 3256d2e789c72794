#pragma once
// The time-stamped comments of an experiment in "experiment_annotation_table"
// (unique_id, channel_id, start and end time as whole seconds and fraction, comment).
//
// Thread safety: with the experiment database's lock set (SetLock), Insert and
// SelectByTime may be called from the GUI thread and the instrument's worker thread.

#include "core/rzMutex.h"
#include "storage/files/ExperimentRecords.h"

#include <wx/string.h>

#include <cstdint>

class wxSQLite3Database;

class ExperimentAnnotationTable
{
public:
    static const char* const kTableName; // "experiment_annotation_table"

    ExperimentAnnotationTable() = default;
    ~ExperimentAnnotationTable();
    ExperimentAnnotationTable(const ExperimentAnnotationTable&) = delete;
    ExperimentAnnotationTable& operator=(const ExperimentAnnotationTable&) = delete;

    // Stores the connection (null unbinds) and creates the table when it is missing.
    bool SetDatabase(wxSQLite3Database* database);
    wxSQLite3Database* GetDatabase() const { return m_Database; }
    void SetLock(rzMutex* lock) { m_Lock = lock; }

    // Adds one row; false when unbound or on a database error.
    bool Insert(const ExperimentAnnotationRecord& record);
    // The annotations that lie inside [start, end] (start and end compared with their
    // fractions), ordered by start time. Empty when unbound; after an error the rows
    // read so far.
    ExperimentAnnotationRecordArray SelectByTime(const rzHighTime& start, const rzHighTime& end);
    // The largest stored id, 0 for an empty or unbound table.
    int32_t GetLargestUniqueId();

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
