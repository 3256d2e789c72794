#pragma once
// The process-wide start-up and shut-down of the program, apart from its windows:
// the home folder, the log file, the preference database and the login name.
//
// Start-up (InitApplication): image handlers, clock frequency, SetupHomeFolder, the log,
// the preference database "preferences.db3" in the home folder (made when missing; one
// that is damaged or unreadable is kept aside, a new one made, and the user told once; one
// that cannot be written is used as it is, and the user told that nothing will be kept), the
// user preferences bound to the login name, the last working folder ("LastWorkingDiretory")
// entered, the watchdog's log hooked up, then the line "Started Logging".
// Shut-down (ShutdownApplication): the current folder stored under "LastWorkingDiretory",
// then the log closed with "Stopped Logging". The preference database stays open until the
// process ends.
//
// Thread safety: GUI thread only, before any worker thread starts and after they stop.

#include <wx/string.h>

#include <cstdint>
#include <functional>

// The home folder chosen at start-up ("" before SetupHomeFolder).
wxString& TheHomeFolder();

// The shutting-down message of a preference database that can be neither opened nor made.
extern const char* const kPreferencesFatalMessage; // "Error loading/creating ..."
extern const char* const kPreferencesFatalCaption; // "Message"

// Called when start-up cannot go on. The default shows the message box and ends the
// process with status 1; tests put in one that records the call and returns.
using StartupFatalHandler = std::function<void(const wxString& message, const wxString& caption)>;
// Null restores the default.
void SetStartupFatalHandler(StartupFatalHandler handler);

// The home folder: $VEXA_HOME_PATH when set, else "<documents>/VEXA"; made with its
// parents when missing and entered. When it cannot be made or entered the user's home
// folder is used instead (reported on stderr). Sets TheHomeFolder; false on that fallback.
bool SetupHomeFolder();

// The login name (the toolkit's user id; "" when unknown).
wxString GetLoginName();

// The start-up sequence. The name only feeds the log-file name (empty: the application
// name). False after the fatal handler ran and returned (preference database unusable).
bool InitApplication(const wxString& name);

// The shut-down sequence; the log is closed afterwards.
void ShutdownApplication();
