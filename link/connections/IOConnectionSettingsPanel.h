#pragma once
// IOConnectionSettingsPanel: the base of the panels in which the user describes a
// connection, one panel class per connection kind. A panel is shown inside the tabbed
// IOConnectionSettingsDialog or directly in a pane of the main window.
//
// GetSettings returns a settings object owned by the panel (or by its device list), or
// null; callers must not delete it: the connections clone what they are given.
//
// Thread safety: a window: GUI thread only.

#include "link/connections/IOConnectionSettings.h"

#include <wx/panel.h>

class IOConnectionSettingsPanel : public wxPanel
{
public:
    // A panel under `name` with a new id, default position and size and tab traversal.
    IOConnectionSettingsPanel(wxWindow* parent, const wxString& name);

    // Fills the panel's settings from its controls and returns them (or null).
    virtual IOConnectionSettings* GetSettings() = 0;
    // Shows the given settings; settings of another kind are ignored.
    virtual void SetSettings(const IOConnectionSettings* settings) = 0;
    // Shows the panel's settings in its controls.
    virtual void UpdateControls() = 0;
};
