#pragma once
// Keeps every modal dialog of the program on the screen.
//
// A dialog shown modally is brought inside the work area of its display once it is on
// the screen: the toolkit's own dialogs (the GTK file chooser) choose a size of their
// own, larger than a laptop screen, with their buttons out of reach.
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
};
