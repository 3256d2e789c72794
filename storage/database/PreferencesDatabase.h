#pragma once
// The process-wide preference database "preferences.db3" in the home folder: one
// connection, the user-preference table of the login name, and a device-preference table.
//
// Start-up: OpenPreferencesDatabase; when it fails, CreatePreferencesDatabase and open
// again; then BindUserPreferences with the login name. A file that cannot be opened, is
// not a database or is damaged is never deleted: CreatePreferencesDatabase moves it aside
// (its name plus ".bad-<date>_<time>") so that nothing stored in it is lost.
//
// Thread safety: GUI thread only.

#include "storage/database/DatabaseSupport.h"
#include "storage/database/DevicePreferencesTable.h"
#include "storage/database/UserPreferencesTable.h"

#include <wx/string.h>

class wxSQLite3Database;

// The file's plain name, opened in the home folder (the current directory at start-up).
constexpr const char* kPreferencesFileName = "preferences.db3";
// The user preference that keeps the last working directory between runs.
constexpr const char* kLastWorkingDirectoryKey = "LastWorkingDiretory";

// The one connection to the preference file (closed until OpenPreferencesDatabase).
wxSQLite3Database& ThePreferencesDatabase();
// The user-preference table; unbound with an empty user name until BindUserPreferences.
UserPreferencesTable& TheUserPreferences();

// Makes a fresh preference file with both empty tables at the path. An existing file is
// renamed first, never deleted (the new name goes to *movedAsidePath). False for an empty
// path, when the old file cannot be moved, or when a table cannot be made.
bool CreatePreferencesDatabase(const wxString& path, wxString* movedAsidePath = nullptr);
// Opens ThePreferencesDatabase on an existing file and checks its structure (SQLite's
// quick check). False when the file is missing, cannot be opened, is not a database or is
// damaged (the connection is then closed). A file that another program holds locked
// opens: its statements wait up to the busy time-out.
bool OpenPreferencesDatabase(const wxString& path, int busyTimeoutMs = kDatabaseBusyTimeoutMs);
// Binds TheUserPreferences to ThePreferencesDatabase and the login name; false when its
// table is missing and cannot be made.
bool BindUserPreferences(const wxString& userName);
// Whether ThePreferencesDatabase can keep what is written to it: a write is tried in a
// transaction that is rolled back. False (with the reason in *problem) for a file or a
// folder that may not be written (read-only file, read-only medium, no room for its
// journal); a file another program holds locked counts as writable.
bool CanWritePreferencesDatabase(wxString* problem = nullptr);
// Closes ThePreferencesDatabase (true when it was not open).
bool ClosePreferencesDatabase();
// The last error of the functions above ("" when none).
wxString GetPreferencesDatabaseError();
