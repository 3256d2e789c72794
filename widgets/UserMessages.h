#pragma once
// UserMessages: the one route every message box of the program takes. By default a
// message is shown with wxMessageBox; a handler may answer instead (tests, a program
// without a display), and an observer sees every message shown (the main window logs
// them). GUI thread only.

#include <wx/string.h>

#include <functional>

class wxWindow;

// (text, caption, style) -> the answer (wxOK, wxYES, wxNO, wxCANCEL), as wxMessageBox.
using UserMessageHandler =
    std::function<int(const wxString& text, const wxString& caption, long style)>;
// Called with every message before it is shown or handled.
using UserMessageObserver =
    std::function<void(const wxString& text, const wxString& caption, long style)>;

// Shows the message (observer first, then the handler or wxMessageBox) and returns the answer.
int ShowUserMessage(const wxString& text, const wxString& caption, long style,
                    wxWindow* parent = nullptr);
// The status bar field that tells what a command did (what it wrote and where).
constexpr int kStatusNoteField = 1;
// Puts the text in the status note field of the frame that holds `window` (its only
// field when it has one) and hands it to the observer with the caption "Status": a
// command that worked says so without a box to close. Nothing without a status bar.
void ShowStatusNote(wxWindow* window, const wxString& text);
// Replaces the handler; an empty one restores wxMessageBox.
void SetUserMessageHandler(UserMessageHandler handler);
// Tells the observer of a message shown another way (a notice that does not wait).
void NotifyUserMessageObserver(const wxString& text, const wxString& caption, long style);
// Replaces the observer; an empty one removes it.
void SetUserMessageObserver(UserMessageObserver observer);
