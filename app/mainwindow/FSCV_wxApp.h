#pragma once
// The application object and the start-up and shut-down of the program around its main
// window. Tests call StartProgram/OpenMainWindow/StopProgram in their own process; the
// program's entry (wxIMPLEMENT_APP) goes through FSCV_wxApp.
//
// GUI thread only.

#include <wx/app.h>

class FSCV_wxFrame;

// Process-wide hooks: database errors go to the log; a start-up that cannot go on shows
// its message and lets the start-up fail (no exit from inside).
void InstallProcessHooks();
// The hooks, the process-wide services (home folder, log, preferences) and the plot
// font. False when the preference database can be neither opened nor made (the message
// was shown; the log is closed).
bool StartProgram();
// The main window and the working-message window; shown with its icon and maximised.
FSCV_wxFrame* OpenMainWindow();
// After the main window is gone: the last working folder stored, the log closed with
// "Stopped Logging", the plot font deleted.
void StopProgram();

class FSCV_wxApp : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;

private:
    // SIGTERM and SIGINT close the main window as its close box would.
    static void OnTerminateSignal(int signal);
    bool m_Started = false;
};
