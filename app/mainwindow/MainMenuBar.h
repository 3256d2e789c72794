#pragma once
// The main window's menu bar: "File", "FSCV", "Analyze", "Settings" and "Help", one
// small class per menu, each filled from its layout over the one command table. The
// "FSCV" menu title starts disabled (its commands need a connected instrument).
//
// GUI thread only.

#include "app/mainwindow/CommandTable.h"

#include <wx/menu.h>

// A menu built from a layout of command ids.
class CommandMenu : public wxMenu
{
public:
    explicit CommandMenu(const CommandLayout& layout);
};

class FileMenu : public CommandMenu
{
public:
    FileMenu() : CommandMenu(FileMenuLayout()) {}
};

class FscvMenu : public CommandMenu
{
public:
    FscvMenu() : CommandMenu(FscvMenuLayout()) {}
};

class AnalyzeMenu : public CommandMenu
{
public:
    explicit AnalyzeMenu(bool medianFilter);
};

class SettingsMenu : public CommandMenu
{
public:
    SettingsMenu() : CommandMenu(SettingsMenuLayout()) {}
};

class HelpMenu : public CommandMenu
{
public:
    HelpMenu() : CommandMenu(HelpMenuLayout()) {}
};

class MainMenuBar : public wxMenuBar
{
public:
    static constexpr const char* kFscvTitle = "FSCV";

    explicit MainMenuBar(bool medianFilter);

    // Enables or disables the "FSCV" menu as a whole (connection commands).
    void EnableFscvMenu(bool enable);
    bool IsFscvMenuEnabled() const;
    FscvMenu* GetFscvMenu() const { return m_FscvMenu; }

private:
    FscvMenu* m_FscvMenu;
    int m_FscvIndex;
};
