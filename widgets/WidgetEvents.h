#pragma once
// The program's generic "a value I show has changed" notification. File controls,
// renderables, canvases, gradient panels, time plots and video panels send it to their
// parents: a wxCommandEvent whose id is the sender's window id and whose event object is
// the sender, processed synchronously by the sender's own event handler.

#include <wx/event.h>

wxDECLARE_EVENT(wxEVT_COMMAND_VALUE_UPDATED, wxCommandEvent);

#define EVT_VALUE_UPDATED(id, fn) EVT_COMMAND(id, wxEVT_COMMAND_VALUE_UPDATED, fn)

class wxWindow;

// Sends wxEVT_COMMAND_VALUE_UPDATED from the window: its id, the window as event object,
// through its own event handler so it travels up the parent chain. GUI thread only.
void SendValueUpdated(wxWindow* sender);
