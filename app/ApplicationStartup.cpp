/*
 * Brings the process into a usable state before its windows appear and stores what the next start
 * needs. The steps of InitApplication depend on their order: the home folder decides where the
 * preference file lies, the database must be open before the user's settings are bound, and those
 * settings name the folder to enter. Findings about the database are kept and told at the end. The
 * home folder and the fatal handler are process-wide statics reached through functions; a replaced
 * handler may return, so a caller must heed a false result.
 */
#include "app/ApplicationStartup.h"

#include "app/LogFile.h"
#include "core/rzHighTime.h"
#include "link/protocol/VornWatchDogThread.h"
#include "storage/database/PreferencesDatabase.h"
#include "widgets/UserMessages.h"
#include "widgets/wxWorkingMessage.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

const char* const kPreferencesFatalMessage =
    "Error loading/creating preferences database.\n Shutting down.";
const char* const kPreferencesFatalCaption = "Message";

namespace {

// A static inside the function is built on first use, so a handler can be set at any time without
// depending on the order in which globals are initialized.
StartupFatalHandler& FatalHandler()
{
    static StartupFatalHandler handler;
    return handler;
}

// A start-up that cannot go on is a failure of the process: status 1, not 0.
void ShowMessageAndExit(const wxString& message, const wxString& caption)
{
    ShowUserMessage(message, caption, wxOK | wxCENTRE);
    // std::exit does not return, so with this default handler InitApplication never gets to its
    // "return false".
    std::exit(1);
}

void ReportFatal(const wxString& message, const wxString& caption)
{
    if (FatalHandler())
        FatalHandler()(message, caption);
    else
        ShowMessageAndExit(message, caption);
}

wxString DefaultHomeFolder()
{
    return wxStandardPaths::Get().GetDocumentsDir() + "/VEXA";
}

bool MakeAndEnter(const wxString& folder)
{
    // An environment variable that is set but empty ends up here, and SetupHomeFolder then takes
    // its fallback, not the default folder.
    if (folder.empty())
        return false;
    if (!wxDirExists(folder) && !wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL))
        return false;
    return wxSetWorkingDirectory(folder);
}

void RegisterImageHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The PNG handler stands for the whole set: when it is already registered, the handlers
        // are not added again.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
    });
}

void TellAboutPreferences(const wxString& text)
{
    ShowUserMessage(text, kPreferencesFatalCaption, wxOK | wxICON_WARNING | wxCENTRE);
}

// Said once, at the start that found the file unusable: the next start finds the new one.
void TellPreferencesReplaced(const wxString& path, const wxString& aside)
{
    TellAboutPreferences(wxString::Format(
        "The preference database %s could not be read (it is damaged or not a database).\nIt "
        "was kept as %s, and a new one was made: the window layout and the settings start from "
        "their defaults.",
        path, aside));
}

// Said once a start: every setting is read, none is kept.
void TellPreferencesReadOnly(const wxString& path, const wxString& problem)
{
    TellAboutPreferences(wxString::Format(
        "The preference database %s cannot be written (%s).\nThe program runs on with the "
        "settings it holds, but the window layout and the settings of this run will not be kept.",
        path, problem));
}

wxString PreferencesPath()
{
    return wxFileName(TheHomeFolder(), kPreferencesFileName).GetFullPath();
}

// *movedAside: where an unusable old file was kept ("" when there was none).
bool OpenOrCreatePreferences(wxString* movedAside)
{
    const wxString path = PreferencesPath();
    // An existing usable file is opened as it is; a new one is made only after this fails. On
    // success *movedAside is not written, so the caller has to pass in an empty string.
    if (OpenPreferencesDatabase(path))
        return true;
    return CreatePreferencesDatabase(path, movedAside) && OpenPreferencesDatabase(path);
}

void EnterLastWorkingFolder()
{
    wxString folder;
    // A stored folder that has since been removed is passed over, and the home folder stays the
    // current one.
    if (TheUserPreferences().GetString(kLastWorkingDirectoryKey, folder) && !folder.empty()
        && wxDirExists(folder))
        wxSetWorkingDirectory(folder);
}

} // namespace

wxString& TheHomeFolder()
{
    static wxString folder;
    return folder;
}

void SetStartupFatalHandler(StartupFatalHandler handler)
{
    // An empty function tests false in ReportFatal, which is how null leads back to the message
    // box.
    FatalHandler() = std::move(handler);
}

bool SetupHomeFolder()
{
    wxString folder;
    if (!wxGetEnv("VEXA_HOME_PATH", &folder))
        folder = DefaultHomeFolder();
    if (MakeAndEnter(folder)) {
        TheHomeFolder() = folder;
        return true;
    }
    // Without this the preferences and the log would land in whatever folder was current.
    const wxString fallback = wxGetHomeDir();
    // This goes to stderr because InitApplication opens the log only after this step.
    std::fprintf(stderr, "fscv: the home folder %s cannot be made or entered; using %s\n",
                 static_cast<const char*>(folder.utf8_str()),
                 static_cast<const char*>(fallback.utf8_str()));
    wxSetWorkingDirectory(fallback);
    TheHomeFolder() = fallback;
    return false;
}

wxString GetLoginName()
{
    return wxGetUserId();
}

bool InitApplication(const wxString& name)
{
    RegisterImageHandlers();
    SetupHomeFolder();
    OpenLogFile(name);

    wxString movedAside;
    if (!OpenOrCreatePreferences(&movedAside)) {
        ReportFatal(kPreferencesFatalMessage, kPreferencesFatalCaption);
        return false;
    }
    // Has to come before EnterLastWorkingFolder, which reads its folder through the bound
    // preferences.
    BindUserPreferences(GetLoginName());
    wxString writeProblem;
    const bool writable = CanWritePreferencesDatabase(&writeProblem);
    // This changes the current folder, but the paths in the messages below are built from
    // TheHomeFolder and not from the current folder.
    EnterLastWorkingFolder();

    TheWorkingMessage = nullptr;
    VornWatchDogThread::SetLogFunction(&LogMessage);
    WriteLogLine("Started Logging", rzHighTime::Now());
    // At most one of the two messages appears; after a replacement the read-only notice is left
    // out, even if the new file cannot be written.
    if (!movedAside.empty())
        TellPreferencesReplaced(PreferencesPath(), movedAside);
    else if (!writable)
        TellPreferencesReadOnly(PreferencesPath(), writeProblem);
    return true;
}

void ShutdownApplication()
{
    // Whatever folder is current at this moment is the one that EnterLastWorkingFolder tries at
    // the next start.
    TheUserPreferences().SetString(kLastWorkingDirectoryKey, wxGetCwd());
    CloseLogFile();
}
