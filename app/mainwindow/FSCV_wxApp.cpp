#include "app/mainwindow/FSCV_wxApp.h"

#include "app/ApplicationStartup.h"
#include "app/LogFile.h"
#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "core/rzHighTime.h"
#include "plotting/gl/kglPlotFont.h"
#include "storage/database/DatabaseSupport.h"
#include "storage/database/PreferencesDatabase.h"
#include "widgets/ScreenFittingDialogHook.h"
#include "widgets/UserMessages.h"
#include "widgets/wxWorkingMessage.h"

#include <wx/icon.h>
#include <wx/msgdlg.h>

#include <csignal>

void InstallProcessHooks()
{
    SetDatabaseErrorSink([](const wxString& line) { LogMessage(line, rzHighTime::Now()); });
    SetStartupFatalHandler([](const wxString& message, const wxString& caption) {
        ShowUserMessage(message, caption, wxOK | wxCENTRE);
    });
    // Every message box the user sees is also kept in the log.
    SetUserMessageObserver([](const wxString& text, const wxString& caption, long) {
        LogMessage(caption + wxT(": ") + text, rzHighTime::Now());
    });
    // No dialog opens larger than the screen; none leaves its picture behind.
    ScreenFittingDialogHook::Install();
}

bool StartProgram()
{
    InstallProcessHooks();
    if (!InitApplication(wxString())) {
        CloseLogFile();
        return false;
    }
    CreatePlotFont();
    return true;
}

FSCV_wxFrame* OpenMainWindow()
{
    auto* frame = new FSCV_wxFrame(TheUserPreferences());
    TheWorkingMessage = new wxWorkingMessage(wxString(), frame);
    frame->Show();
    wxIcon icon;
    icon.CopyFromBitmap(CommandIconBitmap(CommandIcon::App));
    frame->SetIcon(icon);
    frame->Maximize();
    return frame;
}

void StopProgram()
{
    ShutdownApplication();
    DeletePlotFont();
}

bool FSCV_wxApp::OnInit()
{
    if (!StartProgram())
        return false;
    m_Started = true;
    // Before the window: it is on the screen while its plots are still being
    // realised, and a signal then must close it as well (handled from the loop).
    SetSignalHandler(SIGTERM, &FSCV_wxApp::OnTerminateSignal);
    SetSignalHandler(SIGINT, &FSCV_wxApp::OnTerminateSignal);
    OpenMainWindow();
    return true;
}

int FSCV_wxApp::OnExit()
{
    if (m_Started)
        StopProgram();
    return wxApp::OnExit();
}

void FSCV_wxApp::OnTerminateSignal(int)
{
    // Runs from the event loop, not in the signal context.
    if (wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr)
        top->Close(false);
}
