/*
 * Routes messages through two process-wide callbacks, either of which may be empty: the observer
 * only listens, while the handler's return value replaces the message box.
 */
#include "widgets/UserMessages.h"

#include <algorithm>

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

namespace {

// A function-local static is made on the first call, so a handler can be set even during static
// initialization.
UserMessageHandler& Handler()
{
    static UserMessageHandler handler;
    return handler;
}

UserMessageObserver& Observer()
{
    static UserMessageObserver observer;
    return observer;
}

} // namespace

int ShowUserMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    if (Observer())
        Observer()(text, caption, style);
    if (Handler())
        return Handler()(text, caption, style);
    return wxMessageBox(text, caption, style, parent);
}

void ShowStatusNote(wxWindow* window, const wxString& text)
{
    // Told first, so the observer gets the note even when no status bar is found below.
    if (Observer())
        Observer()(text, "Status", 0);
    auto* frame = window != nullptr ? dynamic_cast<wxFrame*>(wxGetTopLevelParent(window)) : nullptr;
    wxStatusBar* bar = frame != nullptr ? frame->GetStatusBar() : nullptr;
    if (bar == nullptr || bar->GetFieldsCount() < 1)
        return;
    // With two fields this picks min(1, 1) = 1, with a single one min(1, 0) = 0.
    bar->SetStatusText(text, std::min(kStatusNoteField, bar->GetFieldsCount() - 1));
}

void SetUserMessageHandler(UserMessageHandler handler)
{
    Handler() = std::move(handler);
}

void NotifyUserMessageObserver(const wxString& text, const wxString& caption, long style)
{
    if (Observer())
        Observer()(text, caption, style);
}

void SetUserMessageObserver(UserMessageObserver observer)
{
    Observer() = std::move(observer);
}
