/*
 * Gives each shortcut whose text parses an accelerator id of its own, and turns the resulting menu
 * event into the first command in its list that can run. The constructor fills m_Keys, and OnKey
 * later searches it by event id.
 */
#include "app/mainwindow/ToolShortcutKeys.h"

#include "app/mainwindow/CommandDispatcher.h"

#include <wx/accel.h>
#include <wx/frame.h>

ToolShortcutKeys::ToolShortcutKeys(wxFrame* frame, const CommandDispatcher& dispatcher,
                                   Availability available)
    : m_Dispatcher(dispatcher),
      m_Available(std::move(available))
{
    std::vector<wxAcceleratorEntry> entries;
    for (ToolShortcut& shortcut : ToolShortcuts()) {
        wxAcceleratorEntry entry;
        if (!entry.FromString(shortcut.keys))
            continue;
        // Ids of their own: the command ids are the menu's and the tools', and a key
        // must not run a command whose tool is greyed.
        const int eventId = wxWindow::NewControlId();
        entry.Set(entry.GetFlags(), entry.GetKeyCode(), eventId);
        entries.push_back(entry);
        m_Keys.push_back(Key{eventId, std::move(shortcut)});
        // The binding holds a plain pointer to this object, so it has to live as long as the frame
        // can deliver these events.
        frame->Bind(wxEVT_MENU, &ToolShortcutKeys::OnKey, this, eventId);
    }
    frame->SetAcceleratorTable(wxAcceleratorTable(int(entries.size()), entries.data()));
}

int ToolShortcutKeys::CommandOf(const Key& key) const
{
    for (int id : key.shortcut.commands)
        if (m_Dispatcher.IsEnabled(id) && (!m_Available || m_Available(id)))
            return id;
    // Zero stands for no command, so OnKey swallows the key without dispatching.
    return 0;
}

void ToolShortcutKeys::OnKey(wxCommandEvent& event)
{
    for (const Key& key : m_Keys) {
        if (key.eventId != event.GetId())
            continue;
        if (const int id = CommandOf(key))
            m_Dispatcher.Dispatch(id);
        return;
    }
}
