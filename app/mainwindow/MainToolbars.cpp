/*
 * Builds the four toolbars from the command table's layouts, with an LED at the head of the
 * connection bar and a spin box within the analysis bar. The constructor fills and realizes them;
 * AddToLayout must come after that, because the pane layout measures each bar to place the next.
 * Later calls reach the tools by command id.
 */
#include "app/mainwindow/MainToolbars.h"

#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/CommandTable.h"
#include "app/mainwindow/PaneLayout.h"
#include "widgets/awxLed.h"

#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace {

wxToolBar* MakeToolbar(wxFrame* frame)
{
    auto* toolbar = new wxToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTB_HORIZONTAL | wxNO_BORDER, "toolbar");
    toolbar->SetToolBitmapSize(wxSize(16, 16));
    return toolbar;
}

void AddTool(wxToolBar* toolbar, int id)
{
    if (id == kSeparator) {
        toolbar->AddSeparator();
        return;
    }
    const CommandInfo* info = FindCommand(id);
    // An id without a table entry adds no tool and raises no error.
    if (info == nullptr)
        return;
    const wxItemKind kind = info->kind == CommandKind::Check ? wxITEM_CHECK : wxITEM_NORMAL;
    toolbar->AddTool(id, wxString::FromUTF8(info->toolLabel), CommandIconBitmap(info->toolIcon),
                     wxString::FromUTF8(info->toolHelp), kind);
}

void AddTools(wxToolBar* toolbar, const CommandLayout& layout)
{
    for (int id : layout)
        AddTool(toolbar, id);
}

void DisableStartTools(wxToolBar* toolbar)
{
    // One list serves more than one toolbar, so ids this one does not carry are passed over.
    for (int id : ToolsDisabledAtStart())
        if (toolbar->FindById(id) != nullptr)
            toolbar->EnableTool(id, false);
}

} // namespace

MainToolbars::MainToolbars(wxFrame* frame, bool medianFilter)
{
    m_FileToolbar = MakeToolbar(frame);
    m_ConnectionToolbar = MakeToolbar(frame);
    m_AnimateToolbar = MakeToolbar(frame);
    m_AnalyzeToolbar = MakeToolbar(frame);

    // A control added to a wxToolBar must be its child. Added before the tools, the LED stands
    // first.
    m_ConnectionLed = new awxLed(m_ConnectionToolbar, wxSize(16, 16));
    m_ConnectionLed->SetColour(awxLed::COLOUR_GREEN);
    m_ConnectionLed->SetState(awxLed::STATE_OFF);
    m_ConnectionToolbar->AddControl(m_ConnectionLed);
    AddTools(m_ConnectionToolbar, ConnectionToolbarLayout());
    DisableStartTools(m_ConnectionToolbar);
    m_ConnectionToolbar->Realize();

    AddTools(m_FileToolbar, FileToolbarLayout());
    m_FileToolbar->Realize();

    for (int id : AnalyzeToolbarLayout()) {
        AddTool(m_AnalyzeToolbar, id);
        // The label and the spin follow this tool wherever the layout puts it; a layout without it
        // would leave m_SweepsSpin null.
        if (id != ID_AutoscaleCurrent)
            continue;
        m_AnalyzeToolbar->AddControl(new wxStaticText(m_AnalyzeToolbar, wxID_ANY, "Sweeps:"));
        m_SweepsSpin = new wxSpinCtrl(m_AnalyzeToolbar, ID_SweepCountSpin, "100", wxDefaultPosition,
                                      wxDefaultSize, wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, 1, 5000,
                                      100, "wxSpinCtrl");
        m_AnalyzeToolbar->AddControl(m_SweepsSpin);
        // A data file opened for review enables it.
        m_SweepsSpin->Disable();
    }
    m_AnalyzeToolbar->Realize();
    // ToggleTool sets the state without sending a command event, so no handler runs for the start
    // value.
    m_AnalyzeToolbar->ToggleTool(ID_MedianFilter, medianFilter);

    AddTools(m_AnimateToolbar, AnimateToolbarLayout());
    DisableStartTools(m_AnimateToolbar);
    m_AnimateToolbar->Realize();
}

void MainToolbars::AddToLayout(PaneLayout& layout)
{
    // The order of the calls is the order in the row: each bar's offset is the sum of the best
    // widths and gaps of those before it.
    layout.AddToolbar("ConnectionToolbar", m_ConnectionToolbar);
    layout.AddToolbar("FileToolbar", m_FileToolbar);
    layout.AddToolbar("AnalyzeToolbar", m_AnalyzeToolbar);
    layout.AddToolbar("AnimateToolbar", m_AnimateToolbar);
}

void MainToolbars::ShowConnected(bool connected)
{
    m_ConnectionToolbar->EnableTool(ID_ShowSweepSettings, connected);
}

wxToolBar* MainToolbars::FindToolbarOf(int id) const
{
    // The first match in this order wins, should two bars carry the same id.
    for (wxToolBar* toolbar :
         {m_ConnectionToolbar, m_FileToolbar, m_AnalyzeToolbar, m_AnimateToolbar})
        if (toolbar->FindById(id) != nullptr)
            return toolbar;
    return nullptr;
}
