#pragma once
// The run's log file in the home folder: "<home>/<name>_<YYYY_MM_DD__HH_MM_SS>.log", one
// line per event, "<date> <time>: text", flushed at once so the file is complete up to the
// last event even when the process is killed.
//
// Thread safety: every member may be called from any thread. Lines come from the GUI
// thread, the instrument connection's worker and the device watchdog; one mutex covers
// opening, each write with its flush, and closing, so lines never interleave and no write
// meets a closed stream.

#include "core/rzHighTime.h"

#include <wx/string.h>

#include <cstdio>
#include <functional>
#include <mutex>

class LogFile
{
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens "<folder>/<name>_<now>.log" for appending (a second run within the same second
    // adds to that file instead of wiping it); a file already open is closed first. An
    // empty name becomes the application name. False when the file cannot be opened;
    // later writes then return false.
    bool Open(const wxString& folder, const wxString& name);
    // One line with the time's whole seconds as local date and time; false when closed.
    // A text of several lines (LF, CR LF or CR) is written as that many lines, each with
    // the time, so that every line of the file is one stamped entry.
    bool WriteLine(const char* text, const rzHighTime& time);
    // Writes "Stopped Logging" and closes; nothing when not open.
    void Close();

    bool IsOpen() const;
    // The path of the last Open ("" before any).
    wxString GetPath() const;

    // The date and time part of a line: "%x %X" in the C locale, "Error" when the
    // seconds have no local time.
    static wxString FormatLineTime(const rzHighTime& time);
    // The time part of the file name, "%Y_%m_%d__%H_%M_%S" local, or "Error".
    static wxString FormatFileTime(const rzHighTime& time);

private:
    void CloseLocked();

    mutable std::mutex m_mutex;
    FILE* m_file = nullptr;
    wxString m_path;
};

// Calls `line` for each line of the text, without its break (LF, CR LF or CR); a break
// at the end of the text starts no further line, and an empty text is one empty line.
void ForEachLogLine(const char* text, const std::function<void(const char*, size_t)>& line);

// The process-wide log of the run (closed until OpenLogFile).
LogFile& TheLogFile();

// Opens TheLogFile in TheHomeFolder with the name (empty: the application name).
bool OpenLogFile(const wxString& name);
// One line to TheLogFile; false and nothing written when no log is open.
bool WriteLogLine(const char* text, const rzHighTime& time);
// The same for toolkit text; the form the other subsystems use.
bool LogMessage(const wxString& text, const rzHighTime& time);
// Writes "Stopped Logging" with the current time and closes TheLogFile.
void CloseLogFile();
