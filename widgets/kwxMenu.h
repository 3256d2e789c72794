#pragma once
// Menus that own one contiguous block of command ids and handle their own commands.
//
// A kwxMenu places its own items at [id base, own id end) and may host other kwxMenus
// as sub-menus; each hosted sub-menu's block follows the previous one, so menus can be
// combined at run time without a global table of command ids. A command reaches the
// OnMenuCommand of the menu that owns its id, whether the toolkit delivers it to the menu
// that holds the item (wxGTK does) or to the host. Ids that no kwxMenu owns are skipped,
// so entries an owner appends itself (separators, fixed-id items) reach the window.
//
// Sub-menus are not owned: their creator deletes them. A sub-menu deleted while hosted
// takes itself out of its host first; a host deleted first lets its sub-menus go.
//
// GUI thread only.

#include "core/DataStores.h"

#include <wx/menu.h>
#include <wx/string.h>

#include <utility>
#include <vector>

class kwxMenu;

// One hosted sub-menu, owned by its host.
struct kwxSubMenuInfo
{
    kwxMenu* subMenu = nullptr; // not owned
    wxString title;             // label of the entry that opens the sub-menu
    wxMenuItem* item = nullptr; // the host's entry, null while it is not present
};

FSCV_DECLARE_STORE(kwxSubMenuInfoDataStore, kwxSubMenuInfo*, "kwxSubMenuInfoDataStore_base",
                   "kwxSubMenuInfoPtr")

class kwxMenu : public wxMenu
{
public:
    kwxMenu();
    ~kwxMenu() override;
    kwxMenu(const kwxMenu&) = delete;
    kwxMenu& operator=(const kwxMenu&) = delete;

    // Stores base as the id base, appends the menu's own items at base + index and sets
    // the own id end to base + the number of entries.
    virtual void SetIdBase(int base) = 0;
    // Handles a command whose id lies in [id base, own id end); the offset is
    // event.GetId() - GetIdBase().
    virtual void OnMenuCommand(wxCommandEvent& event) = 0;

    virtual int GetIdBase() const { return m_idBase; }
    virtual int GetOwnIdEnd() const { return m_ownIdEnd; }
    virtual int GetNextId() const { return m_nextId; }

    // Takes away the sub-menu entries (the records stay, so AppendSubMenus restores them)
    // and the menu's own items, drops every dispatcher connection and sets all ids to 0.
    virtual void Clear();

    // Rebuilds the menu at the id base: Clear, SetIdBase, then the sub-menus after it.
    void Rebase(int id);
    // Places every hosted sub-menu, in store order, after the menu's own items.
    void AppendSubMenus();
    // Hosts sub at this menu's next id under an entry titled title. Null is ignored; a
    // sub-menu already hosted here is left as it is; one hosted elsewhere moves here.
    void AddSubMenu(kwxMenu* sub, const wxString& title);
    // Takes sub's entry and record out of this menu; sub itself is not deleted. The
    // next id is not reduced, so the other sub-menus keep their ids.
    void RemoveSubMenu(kwxMenu* sub);

    // The handler connected for the block: runs OnMenuCommand for the own range,
    // forwards ids held by another kwxMenu to it, and skips every other id.
    void DispatchMenuCommand(wxCommandEvent& event);

    uint32_t GetSubMenuCount() const { return m_subMenus.GetCount(); }
    const kwxSubMenuInfo* GetSubMenuInfo(uint32_t index) const { return m_subMenus.Get(index); }
    // The menu that hosts this one, or null.
    kwxMenu* GetHost() const { return m_host; }

protected:
    // Passes the event to the kwxMenu that holds the item of its id (the nearest kwxMenu
    // above a plain menu that holds it) when that is another menu; false otherwise.
    bool ForwardToOwner(wxCommandEvent& event);
    // The nearest kwxMenu from holder up through its parent menus, or null.
    static kwxMenu* OwnerOf(wxMenu* holder);

    // Removes the entry from this menu and frees it, without freeing a sub-menu attached
    // to it (the toolkit's own item deletion would).
    void DeleteEntry(wxMenuItem* item);

    int m_idBase = 0;
    int m_ownIdEnd = 0;
    int m_nextId = 0;

private:
    // The dispatcher is connected for half-open id ranges [first, end); each connection
    // is recorded so Clear can drop exactly what was made.
    void ConnectBlock(int first, int end);
    void DisconnectBlock(int first, int end);
    void DisconnectAllBlocks();
    // Places sub at this menu's next id and connects this menu's dispatcher for its block.
    void PlaceSubMenu(kwxMenu* sub);
    void DetachSubMenu(kwxSubMenuInfo* info);

    kwxSubMenuInfoDataStore m_subMenus;
    std::vector<std::pair<int, int>> m_connectedBlocks;
    kwxMenu* m_host = nullptr;

    wxDECLARE_ABSTRACT_CLASS(kwxMenu);
};

// A menu without items of its own that only hosts sub-menus.
class kwxBlankMenu : public kwxMenu
{
public:
    kwxBlankMenu();

    void SetIdBase(int base) override;
    // Never called through the dispatcher (the own range is empty); forwards a command
    // to the kwxMenu that holds its item, or skips it.
    void OnMenuCommand(wxCommandEvent& event) override;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(kwxBlankMenu);
};
