/*
 * Mirrors a mouse toolbar's tools as check items whose id offset is the tool index, so one index
 * finds the handler, the toolbar button and the menu item. SetIdBase has to run after mouseToolbar
 * is set, or the menu has no items.
 */
#include "plotting/gl/kgl_kwxMouseToolbarMenu.h"

#include "plotting/gl/kgl_wxGLCanvas.h"
#include "plotting/gl/kgl_wxMouseToolBar.h"

kgl_kwxMouseToolbarMenu::kgl_kwxMouseToolbarMenu()
{
    Rebase(0);
}

void kgl_kwxMouseToolbarMenu::SetIdBase(int base)
{
    m_idBase = base;
    // Without a toolbar the block is empty, so no stale range stays connected.
    m_ownIdEnd = base;
    if (mouseToolbar == nullptr)
        return;
    auto appendRange = [&](int first, int last) {
        for (int k = first; k <= last; ++k) {
            const wxString name = kgl_wxMouseToolBar::ToolName(k);
            if (!name.empty())
                AppendCheckItem(base + k, name, wxString());
        }
    };
    if (mouseToolbar->list2DTools)
        appendRange(0, 11);
    if (mouseToolbar->list3DTools)
        appendRange(13, 18);
    // One past the last index, 18, even when a list is left out.
    m_ownIdEnd = base + 19;
}

void kgl_kwxMouseToolbarMenu::OnMenuCommand(wxCommandEvent& event)
{
    if (canvas == nullptr || toolbar == nullptr || mouseToolbar == nullptr)
        return;
    const int k = event.GetId() - m_idBase;
    if (k < 0 || k > 19)
        return;
    canvas->SetMouseHandler(mouseToolbar->GetHandler(mouseToolbar->GetId() + k));
    toolbar->ToggleTool(k + toolIdOffset, true);
    // Clears the old check before setting the new one, so a single tool stays marked. Unnamed
    // indices leave gaps, hence the null test.
    for (int id = m_idBase; id < m_ownIdEnd; ++id)
        if (wxMenuItem* item = FindItem(id); item != nullptr && item->IsCheckable())
            item->Check(false);
    if (wxMenuItem* chosen = FindItem(event.GetId()); chosen != nullptr && chosen->IsCheckable())
        chosen->Check(true);
}
