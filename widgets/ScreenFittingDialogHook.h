#pragma once
// Keeps every modal dialog of the program on the screen and repaints what it leaves.
//
// A dialog shown modally is brought inside the work area of its display once it is on
// the screen: the toolkit's own dialogs (the GTK file chooser) choose a size of their
// own, larger than a laptop screen, with their buttons out of reach. When the dialog
// closes, the window under it is repainted at once, so that a long task started by the
// answer (loading a session) does not leave the closed dialog's picture over a frozen
// window.
//
// Install() registers the one hook of the process; later calls do nothing.
//
// GUI thread only.

#include <wx/modalhook.h>

class ScreenFittingDialogHook : public wxModalDialogHook
{
public:
    static void Install();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
};
