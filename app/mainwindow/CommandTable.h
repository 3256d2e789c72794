#pragma once
// The one table of the main window's commands: for each fixed id its menu label, help
// text, shortcut, kind and icon, and, for commands on a toolbar, the tool's label and
// short help. The menu bar, the toolbars and the frame's command binding all read it, so
// an id's texts live in one place.
//
// The menu and toolbar layouts (which ids, in which order, with separators) are lists of
// ids over the same table.

#include "app/mainwindow/CommandIcons.h"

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
    const char* shortcut; // accelerator text, e.g. "Ctrl+O" ("" for none)
    CommandKind kind;
    CommandIcon menuIcon;  // icon of the menu item (None for none)
    const char* toolLabel; // tool label ("" when no toolbar carries the command)
    const char* toolHelp;  // tool tip
    CommandIcon toolIcon;
};

// Every command with a menu item or a tool, in no particular order.
const std::vector<CommandInfo>& CommandTable();
// The entry of the id; null when the table has none.
const CommandInfo* FindCommand(int id);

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
