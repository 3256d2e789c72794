#include "widgets/ScreenFittingDialogHook.h"

#include "widgets/WindowUtilities.h"

#include <wx/dialog.h>

void ScreenFittingDialogHook::Install()
{
    static ScreenFittingDialogHook hook;
    static bool registered = false;
    if (!registered)
        hook.Register();
    registered = true;
}

int ScreenFittingDialogHook::Enter(wxDialog* dialog)
{
    // The size is known once the dialog is shown: its modal loop runs this first.
    if (dialog != nullptr)
        dialog->CallAfter([dialog] { FitTopLevelOnScreen(dialog); });
    return wxID_NONE;
}
