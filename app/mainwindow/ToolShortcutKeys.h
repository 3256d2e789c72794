#pragma once
// The keys of the commands that only a tool carries (Record, Stop, Play/Pause): the
// frame's accelerator table, each key running the first of its commands that is
// available now. Commands with a menu item take their keys from the item's label.
//
// The keys are chosen clear of what text fields and spin controls use (letters, digits,
// space, arrows, Ctrl+A/C/V/X/Z, Ctrl+. for emoji): the table is consulted before the
// focused control sees the key.
//
// GUI thread only.

#include "app/mainwindow/CommandTable.h"

#include <functional>
#include <vector>

class CommandDispatcher;
class wxCommandEvent;
class wxFrame;

class ToolShortcutKeys
{
public:
    // Whether the command can run now (its tool enabled, its check passed).
    using Availability = std::function<bool(int commandId)>;

    ToolShortcutKeys(wxFrame* frame, const CommandDispatcher& dispatcher, Availability available);
    ToolShortcutKeys(const ToolShortcutKeys&) = delete;
    ToolShortcutKeys& operator=(const ToolShortcutKeys&) = delete;

private:
    struct Key
    {
        int eventId; // of the accelerator, one per key
        ToolShortcut shortcut;
    };
    int CommandOf(const Key& key) const;
    void OnKey(wxCommandEvent& event);

    const CommandDispatcher& m_Dispatcher;
    Availability m_Available;
    std::vector<Key> m_Keys;
};
