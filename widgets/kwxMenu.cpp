#include "widgets/kwxMenu.h"

#include <algorithm>

wxIMPLEMENT_ABSTRACT_CLASS(kwxMenu, wxMenu);
wxIMPLEMENT_DYNAMIC_CLASS(kwxBlankMenu, kwxMenu);

kwxMenu::kwxMenu() : wxMenu(wxString(), 0) {}

kwxMenu::~kwxMenu()
{
    // A sub-menu deleted before its host takes itself out, so the host never walks a
    // freed menu.
    if (m_host != nullptr)
        m_host->RemoveSubMenu(this);
    Clear();
    while (m_subMenus.GetCount() > 0) {
        kwxSubMenuInfo* info = m_subMenus.PopBack();
        if (info != nullptr && info->subMenu != nullptr && info->subMenu->m_host == this)
            info->subMenu->m_host = nullptr;
        delete info;
    }
}

void kwxMenu::DeleteEntry(wxMenuItem* item)
{
    if (item == nullptr)
        return;
    wxMenuItem* removed = Remove(item);
    if (removed == nullptr)
        return;
    // A menu item deletes its sub-menu; the sub-menus here belong to their creators.
    if (wxMenu* sub = removed->GetSubMenu()) {
        removed->SetSubMenu(nullptr);
        sub->SetParent(nullptr);
    }
    delete removed;
}

void kwxMenu::ConnectBlock(int first, int end)
{
    // An empty block connects nothing: a range [0, -1] would read as wxID_ANY.
    if (end <= first)
        return;
    Bind(wxEVT_MENU, &kwxMenu::DispatchMenuCommand, this, first, end - 1);
    m_connectedBlocks.emplace_back(first, end);
}

void kwxMenu::DisconnectBlock(int first, int end)
{
    const auto found =
        std::find(m_connectedBlocks.begin(), m_connectedBlocks.end(), std::make_pair(first, end));
    if (found == m_connectedBlocks.end())
        return;
    Unbind(wxEVT_MENU, &kwxMenu::DispatchMenuCommand, this, first, end - 1);
    m_connectedBlocks.erase(found);
}

void kwxMenu::DisconnectAllBlocks()
{
    while (!m_connectedBlocks.empty()) {
        const std::pair<int, int> block = m_connectedBlocks.back();
        DisconnectBlock(block.first, block.second);
    }
}

void kwxMenu::DetachSubMenu(kwxSubMenuInfo* info)
{
    if (info->item != nullptr) {
        DeleteEntry(info->item);
        info->item = nullptr;
    }
    if (info->subMenu != nullptr)
        DisconnectBlock(info->subMenu->GetIdBase(), info->subMenu->GetNextId());
}

void kwxMenu::Clear()
{
    for (uint32_t i = 0; i < m_subMenus.GetCount(); ++i)
        if (kwxSubMenuInfo* info = m_subMenus.Get(i))
            DetachSubMenu(info);

    for (int id = m_idBase; id < m_nextId; ++id) {
        wxMenu* holder = nullptr;
        wxMenuItem* item = FindItem(id, &holder);
        if (item == nullptr)
            continue;
        if (holder == this) {
            DeleteEntry(item);
        } else if (kwxMenu* owner = OwnerOf(holder); owner != nullptr && owner != this) {
            DisconnectBlock(owner->GetIdBase(), owner->GetNextId());
        }
    }

    DisconnectAllBlocks();
    m_idBase = m_ownIdEnd = m_nextId = 0;
}

void kwxMenu::Rebase(int id)
{
    Clear();
    SetIdBase(id);
    m_nextId = m_ownIdEnd;
    ConnectBlock(m_idBase, m_ownIdEnd);
    AppendSubMenus();
}

void kwxMenu::PlaceSubMenu(kwxMenu* sub)
{
    sub->Rebase(m_nextId);
    // Connected on the host too, so a command the toolkit hands to the host still
    // reaches the sub-menu after a rebase.
    ConnectBlock(sub->GetIdBase(), sub->GetNextId());
    m_nextId = sub->GetNextId();
}

void kwxMenu::AppendSubMenus()
{
    m_nextId = m_ownIdEnd;
    for (uint32_t i = 0; i < m_subMenus.GetCount(); ++i) {
        kwxSubMenuInfo* info = m_subMenus.Get(i);
        if (info == nullptr || info->subMenu == nullptr)
            continue;
        if (info->item != nullptr) {
            DeleteEntry(info->item);
            info->item = nullptr;
        }
        PlaceSubMenu(info->subMenu);
        info->item = AppendSubMenu(info->subMenu, info->title, wxString());
    }
}

void kwxMenu::AddSubMenu(kwxMenu* sub, const wxString& title)
{
    if (sub == nullptr || sub->m_host == this)
        return;
    // A menu cannot sit inside itself.
    for (const kwxMenu* up = this; up != nullptr; up = up->m_host)
        if (up == sub)
            return;
    if (sub->m_host != nullptr)
        sub->m_host->RemoveSubMenu(sub);

    PlaceSubMenu(sub);
    auto* info = new kwxSubMenuInfo;
    info->subMenu = sub;
    info->title = title;
    info->item = AppendSubMenu(sub, title, wxString());
    m_subMenus.Append(info);
    sub->m_host = this;
}

void kwxMenu::RemoveSubMenu(kwxMenu* sub)
{
    if (sub == nullptr)
        return;
    // Backwards, so removing a record does not skip the one after it.
    for (uint32_t i = m_subMenus.GetCount(); i-- > 0;) {
        kwxSubMenuInfo* info = m_subMenus.Get(i);
        if (info == nullptr || info->subMenu != sub)
            continue;
        DetachSubMenu(info);
        m_subMenus.RemoveAt(i);
        delete info;
    }
    if (sub->m_host == this)
        sub->m_host = nullptr;
}

void kwxMenu::DispatchMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (m_idBase <= id && id < m_ownIdEnd) {
        OnMenuCommand(event);
        return;
    }
    if (ForwardToOwner(event))
        return;
    // Not ours: the window that shows the menu may handle it.
    event.Skip();
}

kwxMenu* kwxMenu::OwnerOf(wxMenu* holder)
{
    // dynamic_cast, not wxDynamicCast: the latter downcasts before it checks, which is
    // undefined for a plain wxMenu. A plain menu nested in a kwxMenu belongs to it.
    for (wxMenu* menu = holder; menu != nullptr; menu = menu->GetParent())
        if (auto* owner = dynamic_cast<kwxMenu*>(menu))
            return owner;
    return nullptr;
}

bool kwxMenu::ForwardToOwner(wxCommandEvent& event)
{
    wxMenu* holder = nullptr;
    if (FindItem(event.GetId(), &holder) == nullptr || holder == this)
        return false;
    kwxMenu* owner = OwnerOf(holder);
    if (owner == nullptr || owner == this)
        return false;
    owner->DispatchMenuCommand(event);
    return true;
}

kwxBlankMenu::kwxBlankMenu()
{
    Rebase(0);
}

void kwxBlankMenu::SetIdBase(int base)
{
    m_idBase = m_ownIdEnd = base;
}

void kwxBlankMenu::OnMenuCommand(wxCommandEvent& event)
{
    if (!ForwardToOwner(event))
        event.Skip();
}
