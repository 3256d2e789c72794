/*
 * Passes each message to the installed handler, or to wxMessageBox while that is empty; the
 * handler lives in a function-local static, built on first use.
 */
#include "video/VideoMessages.h"

#include <wx/msgdlg.h>

namespace {
VideoMessageHandler& Handler()
{
    static VideoMessageHandler handler;
    return handler;
}
} // namespace

int ShowVideoMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    if (Handler())
        return Handler()(text, caption, style);
    return wxMessageBox(text, caption, style, parent);
}

void SetVideoMessageHandler(VideoMessageHandler handler)
{
    Handler() = std::move(handler);
}
