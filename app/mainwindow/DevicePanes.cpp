/*
 * Builds the small controls that device panes have in common, shows failures and opens serial
 * links. Each control is created with new under its parent window, which destroys it, so callers
 * keep plain pointers and delete nothing. OpenSerialLink only fills in a message when it fails;
 * showing it through Report is left to the caller.
 */
#include "app/mainwindow/DevicePanes.h"

#include "app/LogFile.h"
#include "core/rzHighTime.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/IOConnection.h"
#include "link/connections/IOConnectionSettings.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"

#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

#include <algorithm>

namespace DevicePanes {

wxButton* MakeButton(wxWindow* parent, int id, const wxString& label)
{
    return new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        "button");
}

wxStaticText* MakeLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            "staticText");
}

wxScrolledWindow* MakePanePanel(wxWindow* parent)
{
    auto* panel =
        new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER | wxVSCROLL | wxHSCROLL, "panel");
    panel->SetScrollRate(8, 8);
    return panel;
}

wxStaticText* MakeMessageLine(wxWindow* parent)
{
    auto* line = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  0, "message");
    // Room for three wrapped lines: a docked pane does not grow with its text.
    line->SetMinSize(wxSize(-1, 3 * line->GetCharHeight() + 4));
    return line;
}

// An empty text clears the line without a log entry, and a null line still logs.
void Report(wxStaticText* line, const wxString& text)
{
    if (!text.empty())
        LogMessage(text, rzHighTime::Now());
    if (line) {
        line->SetLabel(text);
        const int width = std::max(line->GetParent()->GetClientSize().GetWidth(),
                                   line->GetParent()->GetBestSize().GetWidth());
        // A width of 300 wraps at 292; anything narrower than 128 wraps at 120, so a tiny or not
        // yet sized pane does not break the text into slivers.
        line->Wrap(std::max(width - 8, 120));
        line->GetParent()->Layout();
    }
}

bool OpenSerialLink(SerialIOConnectionSettingsPanel* page, std::unique_ptr<IOConnection>& serial,
                    std::unique_ptr<AsyncIOConnection>& async, wxString& message)
{
    const IOConnectionSettings* settings = page ? page->GetSettings() : nullptr;
    if (!settings) {
        message = "no port chosen";
        return false;
    }
    serial = CreateIOConnection(settings);
    if (!serial || !serial->IsOpen()) {
        message =
            serial ? wxString::FromUTF8(serial->GetErrorText().c_str()) : wxString("no connection");
        serial.reset();
        return false;
    }
    // The wrapper gets a plain pointer while serial keeps the ownership, so the caller must drop
    // async before serial.
    async = std::make_unique<AsyncIOConnection>(serial.get());
    return true;
}

} // namespace DevicePanes
