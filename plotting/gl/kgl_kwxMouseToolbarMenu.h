#pragma once
// kgl_kwxMouseToolbarMenu: the "Zoom" sub-menu of the plots' right-click menu.
// It lists the tools of a mouse toolbar as check items (the 2-D tools, the 3-D
// tools or both, as the toolbar says) and makes the chosen one the canvas's
// current tool, toggling the matching toolbar button on.
//
// GUI thread only.

#include "widgets/kwxMenu.h"

class kgl_wxGLCanvas;
class kgl_wxMouseToolBar;
class wxToolBar;

class kgl_kwxMouseToolbarMenu : public kwxMenu
{
public:
    kgl_kwxMouseToolbarMenu();

    // With a mouse toolbar: a check item at base + k for every named index k
    // the toolbar lists; own end base + 19. Without one: no items, own end base.
    void SetIdBase(int base) override;
    void OnMenuCommand(wxCommandEvent& event) override;

    kgl_wxGLCanvas* canvas = nullptr; // not owned
    wxToolBar* toolbar = nullptr;     // whose button is toggled; not owned
    int toolIdOffset = 0;
    kgl_wxMouseToolBar* mouseToolbar = nullptr; // not owned
};
