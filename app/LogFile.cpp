/*
 * Appends time-stamped lines to a text file and flushes after each message. The free functions at
 * the end forward to one process-wide object: opening builds the path, a write splits its text at
 * line breaks and stamps each piece, and closing adds a last line. One mutex guards the stream and
 * the path, while time text is formatted before the lock is taken. A write without an open file
 * returns false.
 */
#include "app/LogFile.h"

#include "app/ApplicationStartup.h"

#include <wx/app.h>
#include <wx/filename.h>

#include <clocale>
#include <ctime>
#include <functional>
#include <locale.h>

namespace {

// %x and %X follow LC_TIME, which the toolkit sets from the user's environment; the log
// keeps one fixed form whatever the user's locale.
locale_t CLocale()
{
    // Built on the first call and kept for the life of the process, so it is not freed. C++ makes
    // the initialisation of a local static thread-safe, which matters as any thread may log first.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

wxString FormatLocal(const rzHighTime& time, const char* format)
{
    const time_t seconds = static_cast<time_t>(time.GetSeconds());
    struct tm local
    {};
    if (localtime_r(&seconds, &local) == nullptr)
        return "Error";
    char text[1024];
    // Zero means that the text did not fit the buffer, whose contents are then undefined, so they
    // must not be used.
    const size_t length = strftime_l(text, sizeof text, format, &local, CLocale());
    if (length == 0)
        return "Error";
    return wxString::FromUTF8(text, length);
}

wxString ApplicationName()
{
    wxString name;
    if (wxTheApp != nullptr) {
        name = wxTheApp->GetAppName();
        if (name.empty())
            name = wxTheApp->GetClassName();
    }
    return name.empty() ? wxString("fscv") : name;
}

// The name becomes part of a file name: no folder separators.
wxString FileNamePart(wxString name)
{
    name.Replace("/", "_");
    return name;
}

} // namespace

LogFile::~LogFile()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

wxString LogFile::FormatLineTime(const rzHighTime& time)
{
    return FormatLocal(time, "%x %X");
}

wxString LogFile::FormatFileTime(const rzHighTime& time)
{
    return FormatLocal(time, "%Y_%m_%d__%H_%M_%S");
}

bool LogFile::Open(const wxString& folder, const wxString& name)
{
    const wxString stem = FileNamePart(name.empty() ? ApplicationName() : name);
    const wxString path =
        wxString::Format("%s/%s_%s.log", folder, stem, FormatFileTime(rzHighTime::Now()));
    // Opened before the lock is taken, so a slow disk does not hold up writers. A failed open
    // still replaces the old stream: the object ends up closed, with the failed path.
    FILE* file = std::fopen(path.utf8_str(), "a");

    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    m_file = file;
    m_path = path;
    return m_file != nullptr;
}

bool LogFile::WriteLine(const char* text, const rzHighTime& time)
{
    const wxString timeText = FormatLineTime(time);
    const wxScopedCharBuffer stamp = timeText.utf8_str();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file == nullptr)
        return false;
    // One entry per line: every line of a message gets the stamp, and the lines of one
    // message stay together.
    ForEachLogLine(text != nullptr ? text : "", [&](const char* line, size_t length) {
        // The piece is not null-terminated, so the precision limits how much is printed; it has to
        // be an int.
        std::fprintf(m_file, "%s: %.*s\n", stamp.data(), static_cast<int>(length), line);
    });
    std::fflush(m_file);
    return true;
}

// "a\r\nb\n" gives "a" and then "b": the pair counts as one break, and the last break ends the
// loop.
void ForEachLogLine(const char* text, const std::function<void(const char*, size_t)>& line)
{
    const char* start = text;
    for (const char* at = text;; ++at) {
        if (*at != '\n' && *at != '\r' && *at != '\0')
            continue;
        line(start, static_cast<size_t>(at - start));
        if (*at == '\0')
            return;
        if (at[0] == '\r' && at[1] == '\n')
            ++at;
        start = at + 1;
        if (*start == '\0')
            return; // a break at the very end opens no empty line
    }
}

void LogFile::Close()
{
    const rzHighTime now = rzHighTime::Now();
    const wxString timeText = FormatLineTime(now);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file == nullptr)
        return;
    std::fprintf(m_file, "%s: Stopped Logging\n", static_cast<const char*>(timeText.utf8_str()));
    CloseLocked();
}

bool LogFile::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

wxString LogFile::GetPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

// The caller holds m_mutex, which is not recursive, so locking here would deadlock. The path is
// kept.
void LogFile::CloseLocked()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

LogFile& TheLogFile()
{
    static LogFile log;
    return log;
}

bool OpenLogFile(const wxString& name)
{
    return TheLogFile().Open(TheHomeFolder(), name);
}

bool WriteLogLine(const char* text, const rzHighTime& time)
{
    return TheLogFile().WriteLine(text, time);
}

bool LogMessage(const wxString& text, const rzHighTime& time)
{
    return TheLogFile().WriteLine(text.utf8_str(), time);
}

void CloseLogFile()
{
    TheLogFile().Close();
}
