#pragma once
// kgl_kwxAutoScaleMenu: the "AutoScale" sub-menu of the plots' right-click
// menu: autoscale both axes, x only or y only on the bound canvas.
//
// GUI thread only.

#include "widgets/kwxMenu.h"

class kgl_wxGLCanvas;

class kgl_kwxAutoScaleMenu : public kwxMenu
{
public:
    kgl_kwxAutoScaleMenu();

    // Items at base + 1 ("AutoScale"), + 2 ("AutoScale X"), + 3 ("AutoScale Y");
    // own end base + 4.
    void SetIdBase(int base) override;
    // Nothing without a canvas; after a command the canvas's change event is posted.
    void OnMenuCommand(wxCommandEvent& event) override;

    kgl_wxGLCanvas* canvas = nullptr; // not owned
};
