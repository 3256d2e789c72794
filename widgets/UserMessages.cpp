#include "widgets/UserMessages.h"

#include <wx/msgdlg.h>

namespace {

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
