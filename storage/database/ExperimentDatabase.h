#pragma once
// ExperimentDatabase: the companion SQLite file of one recording (the data file's full
// name plus ".db3") with its experiment information, recording settings (extra
// parameters), channel records, annotations and a device-preference table.
//
// The main window embeds one for its whole life and points it at the file of the
// recording being written or reviewed: Close, then Create (a new recording) or Open
// (review; a missing file is made). Errors never throw: operations give false, empty
// results or a default record, and every failure sets GetLastError to what went wrong
// (a success leaves it as it was).
//
// Thread safety: one lock guards the connection and every table, so AddAnnotation may run
// on the instrument connection's worker thread while the GUI thread uses the rest, and a
// file being created or closed is never written half-way. Direct use of the member tables
// takes the same lock.

#include "core/rzMutex.h"
#include "storage/database/DatabaseSupport.h"
#include "storage/database/DevicePreferencesTable.h"
#include "storage/database/ExperimentAnnotationTable.h"
#include "storage/database/ExperimentChannelInformationTable.h"
#include "storage/database/ExperimentChannelParametersTable.h"
#include "storage/database/ExperimentExtraParametersTable.h"
#include "storage/database/ExperimentInformationTable.h"
#include "storage/database/ParametersTable.h"
#include "storage/files/ExperimentRecords.h"

#include <wx/string.h>
#include <wx/wxsqlite3.h>

#include <cstdint>

class ExperimentDatabase : public ParametersTable
{
public:
    // Builds the tables, then Open (path); an empty path opens nothing.
    explicit ExperimentDatabase(const wxString& path = wxString(),
                                int busyTimeoutMs = kDatabaseBusyTimeoutMs);
    ~ExperimentDatabase() override;

    // The object binds its own tables: nothing to do, false.
    bool SetDatabase(wxSQLite3Database* database) override;
    // The extra-parameter table, or the channel-parameter table once a channel is chosen.
    CoreVariable Read(const wxString& name) override;
    bool Write(const CoreVariable& variable) override;

    // Opens an existing file (making it with the experiment tables when it is missing) and
    // binds the tables, adding any that the file lacks. False for a file that is not a
    // database (it is left as it was) or that cannot be opened.
    bool Open(const wxString& path);
    // Closes the current file and makes a new one at the path with every table, in one
    // transaction. An old file there is replaced. False when the old file cannot be
    // removed or a table cannot be made (nothing half-made stays open or on disk).
    bool Create(const wxString& path);
    // Closes the connection and unbinds the tables; true when nothing was open.
    bool Close();
    bool IsOpen() const;
    // While kept (a recording runs), SQLite's rollback journal stays allocated between
    // transactions instead of being made and removed for each one, so that the writes
    // ending a recording still find room on a disk that filled up meanwhile. Not kept,
    // and at Close, the journal file is removed again. False when no file is open or
    // the mode cannot be changed.
    bool SetJournalSpaceKept(bool kept);

    // Replaces the experiment-information row with the record, in one transaction.
    bool SetExperimentInformation(const ExperimentInformationRecord& record);
    // The stored experiment information, or the table's default record.
    ExperimentInformationRecord GetExperimentInformation();
    // Stores a new annotation of the whole experiment (channel -1) at the current time.
    bool AddAnnotation(const wxString& comment);
    // The same at the given time.
    bool AddAnnotation(const wxString& comment, const rzHighTime& time);
    // The annotations inside [start, end].
    ExperimentAnnotationRecordArray GetAnnotations(const rzHighTime& start, const rzHighTime& end);

    ExperimentAnnotationTable& GetAnnotationTable() { return m_AnnotationTable; }
    ExperimentChannelInformationTable& GetChannelInformationTable()
    {
        return m_ChannelInformationTable;
    }
    ExperimentChannelParametersTable& GetChannelParametersTable()
    {
        return m_ChannelParametersTable;
    }
    ExperimentInformationTable& GetInformationTable() { return m_InformationTable; }
    ExperimentExtraParametersTable& GetExtraParametersTable() { return m_ExtraParametersTable; }
    DevicePreferencesTable& GetDevicePreferencesTable() { return m_DevicePreferencesTable; }

    // The file of the last successful Open or Create.
    const wxString& GetPath() const { return m_Path; }
    int32_t GetCurrentChannel() const { return m_CurrentChannel; }
    // The lock every operation holds (for callers that group several table calls).
    rzMutex& GetLock() { return m_DatabaseLock; }

    // Binds every member table to the connection, making the tables the file lacks and
    // adding missing channel-information columns (Open and Create do it themselves).
    void BindTables();

private:
    void UnbindTables();
    bool CreateAllTables();
    void NoteError(const wxString& where, const wxSQLite3Exception& error);
    void NoteError(const wxString& where, const wxString& message);
    void NoteTableError(const wxString& where, const wxString& tableError);
    bool CheckOpen(const wxString& where);

    mutable rzMutex m_DatabaseLock;
    wxSQLite3Database m_Database;
    int m_BusyTimeoutMs;
    wxString m_Path;
    ExperimentAnnotationTable m_AnnotationTable;
    ExperimentChannelInformationTable m_ChannelInformationTable;
    ExperimentChannelParametersTable m_ChannelParametersTable;
    ExperimentInformationTable m_InformationTable;
    ExperimentExtraParametersTable m_ExtraParametersTable;
    DevicePreferencesTable m_DevicePreferencesTable;
    int32_t m_CurrentChannel = -1;
    bool m_JournalSpaceKept = false;
};

// Makes a new file at the path with the five experiment tables in one transaction (an old
// file there is removed first). The file is made beside the path and takes it only when
// whole. False (the reason in *error when given) when that fails; nothing is left at the
// path nor beside it.
bool CreateExperimentDatabaseFile(const wxString& path, int busyTimeoutMs = kDatabaseBusyTimeoutMs,
                                  wxString* error = nullptr);
// Prepares the path for a new file: false for an empty path or a file that cannot be
// removed (with its journal files).
bool CanCreateDatabaseFile(const wxString& path);
