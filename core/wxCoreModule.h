#pragma once
// wxCoreModule: creates the type registry when the toolkit starts and frees it
// when the toolkit shuts down. Registered with wxWidgets' module list by its
// dynamic class information; nothing needs to create it by hand.

#include <wx/module.h>

class wxCoreModule : public wxModule
{
public:
    bool OnInit() override;
    void OnExit() override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxCoreModule);
};
