#pragma once
// The one table of the main window's commands: for each fixed id its menu label, help
// text, shortcut, kind and icon, and, for commands on a toolbar, the tool's label and
// short help. The menu bar, the toolbars and the frame's command binding all read it, so
// an id's texts live in one place.
//
// The menu and toolbar layouts (which ids, in which order, with separators) are lists of
// ids over the same table.

#include "app/mainwindow/CommandIcons.h"

#include <wx/string.h>

#include <vector>

enum class CommandKind
{
    Normal,
    Check,
};

struct CommandInfo
{
    int id;
    const char* label;    // menu label ("" for a command without a menu item)
    const char* help;     // menu help text shown in the status bar ("" for none)
    const char* shortcut; // accelerator text, e.g. "Ctrl+O" ("" for none); commands without
                          // a menu item take theirs from the window's keyboard table
    CommandKind kind;
    CommandIcon menuIcon;  // icon of the menu item (None for none)
    const char* toolLabel; // tool label ("" when no toolbar carries the command)
    const char* toolHelp;  // tool tip
    CommandIcon toolIcon;
    char mnemonic; // the label's letter that Alt (or the open menu) chooses; 0 for none
};

// A menu item's text for the toolkit: the label with its mnemonic marked and the
// shortcut after a tab ("&Open\tCtrl+O"). The words stay the label's.
wxString MenuItemText(const CommandInfo& info);
// A tool's tip: its short help, with the shortcut that runs it when it has one.
wxString ToolTipText(const CommandInfo& info);
// The label with "&" before the first occurrence of the mnemonic (an "&" of the label
// itself doubled); the label as it is when the mnemonic is not in it.
wxString WithMnemonic(const wxString& label, char mnemonic);

// Every command with a menu item or a tool, in no particular order.
const std::vector<CommandInfo>& CommandTable();
// The entry of the id; null when the table has none.
const CommandInfo* FindCommand(int id);

// The shortcuts of commands that only a tool carries (no menu shows them): one key for
// each, or one key shared by commands of which one is available at a time (Play and
// Pause), in table order.
struct ToolShortcut
{
    wxString keys; // as in a menu label, e.g. "Ctrl+R"
    std::vector<int> commands;
};
std::vector<ToolShortcut> ToolShortcuts();

// A menu or toolbar layout: command ids in order, kSeparator for a separator.
constexpr int kSeparator = -1;
using CommandLayout = std::vector<int>;

const CommandLayout& FileMenuLayout();
const CommandLayout& FscvMenuLayout();
const CommandLayout& AnalyzeMenuLayout();
const CommandLayout& SettingsMenuLayout();
const CommandLayout& HelpMenuLayout();

const CommandLayout& ConnectionToolbarLayout(); // after the connection LED
const CommandLayout& FileToolbarLayout();
const CommandLayout& AnalyzeToolbarLayout(); // the "Sweeps:" spin follows ID_AutoscaleCurrent
const CommandLayout& AnimateToolbarLayout();

// Tools disabled at start (a connection or a recording enables them).
const std::vector<int>& ToolsDisabledAtStart();
