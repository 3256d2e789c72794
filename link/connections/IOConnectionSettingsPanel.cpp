/*
 * Passes parent and name to wxPanel; tab traversal lets Tab move between child controls.
 */
#include "link/connections/IOConnectionSettingsPanel.h"

IOConnectionSettingsPanel::IOConnectionSettingsPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{}
