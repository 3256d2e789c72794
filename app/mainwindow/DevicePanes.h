#pragma once
// DevicePanes: the controls and messages the device panes share (pump, servo,
// periodic stimulation, stimulus controller).
//
// A device that cannot be opened, never answers or answers garbage leaves a message
// in its pane's message line and in the log; nothing else of the window is touched.
//
// Thread safety: GUI thread.

#include <wx/string.h>

#include <memory>

class AsyncIOConnection;
class IOConnection;
class SerialIOConnectionSettingsPanel;
class wxButton;
class wxScrolledWindow;
class wxStaticText;
class wxWindow;

namespace DevicePanes {

wxButton* MakeButton(wxWindow* parent, int id, const wxString& label);
wxStaticText* MakeLabel(wxWindow* parent, const wxString& text);
// A pane scrolls: the toolkit's controls need more room than a pane's best size
// gives, and every control must stay reachable.
wxScrolledWindow* MakePanePanel(wxWindow* parent);
// The message line under a pane's controls: empty until a device fails.
wxStaticText* MakeMessageLine(wxWindow* parent);
// Shows `text` on the message line (wrapped to the pane) and logs it when not empty.
void Report(wxStaticText* line, const wxString& text);
// Opens a serial link with the settings of `page`; on success the wrapper and the
// inner connection are handed back, otherwise the message says why.
bool OpenSerialLink(SerialIOConnectionSettingsPanel* page, std::unique_ptr<IOConnection>& serial,
                    std::unique_ptr<AsyncIOConnection>& async, wxString& message);

} // namespace DevicePanes
