#include "app/mainwindow/MainMenuBar.h"

#include "app/mainwindow/CommandIds.h"

namespace {

wxMenuItem* MakeItem(wxMenu* menu, const CommandInfo& info)
{
    const wxString text = MenuItemText(info);
    const wxItemKind kind = info.kind == CommandKind::Check ? wxITEM_CHECK : wxITEM_NORMAL;
    auto* item = new wxMenuItem(menu, info.id, text, wxString::FromUTF8(info.help), kind);
    // GTK check items cannot carry an image; the "Median Filter" icon shows on its tool.
    if (info.menuIcon != CommandIcon::None && kind == wxITEM_NORMAL)
        item->SetBitmap(CommandIconBitmap(info.menuIcon));
    return item;
}

} // namespace

CommandMenu::CommandMenu(const CommandLayout& layout)
{
    for (int id : layout) {
        if (id == kSeparator) {
            AppendSeparator();
            continue;
        }
        if (const CommandInfo* info = FindCommand(id))
            Append(MakeItem(this, *info));
    }
}

AnalyzeMenu::AnalyzeMenu(bool medianFilter) : CommandMenu(AnalyzeMenuLayout())
{
    Check(ID_RemoveBackground, true);
    Check(ID_MedianFilter, medianFilter);
}

MainMenuBar::MainMenuBar(bool medianFilter)
{
    // Alt with the marked letter opens a menu.
    auto* fileMenu = new FileMenu;
    fileMenu->Check(ID_CheckSave, true);
    Append(fileMenu, WithMnemonic("File", 'F'));
    m_FscvMenu = new FscvMenu;
    Append(m_FscvMenu, WithMnemonic(kFscvTitle, 'C'));
    m_FscvIndex = static_cast<int>(GetMenuCount()) - 1;
    Append(new AnalyzeMenu(medianFilter), WithMnemonic("Analyze", 'A'));
    Append(new SettingsMenu, WithMnemonic("Settings", 'S'));
    Append(new HelpMenu, WithMnemonic("Help", 'H'));
}

void MainMenuBar::EnableFscvMenu(bool enable)
{
    // Before the bar is attached to a frame GTK cannot grey a title, so the items go too.
    for (int id : FscvMenuLayout())
        if (id != kSeparator)
            m_FscvMenu->Enable(id, enable);
    if (GetFrame() != nullptr)
        EnableTop(static_cast<size_t>(m_FscvIndex), enable);
}

bool MainMenuBar::IsFscvMenuEnabled() const
{
    return GetFrame() != nullptr ? IsEnabledTop(static_cast<size_t>(m_FscvIndex))
                                 : m_FscvMenu->IsEnabled(ID_SimpleRun);
}
