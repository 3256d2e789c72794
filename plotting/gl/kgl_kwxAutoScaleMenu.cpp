/*
 * Offers three autoscale commands and turns the chosen id back into an offset from the base to
 * pick the viewport call.
 */
#include "plotting/gl/kgl_kwxAutoScaleMenu.h"

#include "plotting/gl/kgl_wxGLCanvas.h"

namespace {
// The index is the id offset OnMenuCommand switches on, so this order must match its cases. Empty
// names get no item.
const char* const kNames[5] = {"", "AutoScale", "AutoScale X", "AutoScale Y", ""};
}

kgl_kwxAutoScaleMenu::kgl_kwxAutoScaleMenu()
{
    Rebase(0);
}

void kgl_kwxAutoScaleMenu::SetIdBase(int base)
{
    m_idBase = base;
    for (int k = 0; k < 5; ++k)
        if (kNames[k][0] != '\0')
            Append(base + k, kNames[k], wxString());
    m_ownIdEnd = base + 4;
}

void kgl_kwxAutoScaleMenu::OnMenuCommand(wxCommandEvent& event)
{
    if (canvas == nullptr)
        return;
    kglViewport& viewport = canvas->GetViewport();
    switch (event.GetId() - m_idBase) {
    case 1:
        viewport.AutoScale();
        break;
    case 2:
        viewport.AutoScaleAxis(0);
        break;
    case 3:
        viewport.AutoScaleAxis(1);
        break;
    default:
        return;
    }
    canvas->PostChanged();
}
