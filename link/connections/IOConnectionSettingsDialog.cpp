#include "link/connections/IOConnectionSettingsDialog.h"

#include "link/connections/SerialIOConnectionSettingsPanel.h"

#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(IOConnectionSettingsDialog, wxDialog)
    EVT_BUTTON(IOConnectionSettingsDialog::kOkId, IOConnectionSettingsDialog::OnButton)
    EVT_BUTTON(IOConnectionSettingsDialog::kCancelId, IOConnectionSettingsDialog::OnButton)
    EVT_SHOW(IOConnectionSettingsDialog::OnShow)
wxEND_EVENT_TABLE()

IOConnectionSettingsDialog::IOConnectionSettingsDialog(wxWindow* parent, wxWindowID,
                                                       const wxString& title, const wxPoint&,
                                                       const wxSize& size, long,
                                                       const wxString& name)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, name)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    column->Add(m_notebook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // The toolkit's own order: CANCEL then OK at the right, OK the default.
    // CANCEL is made first so Tab meets the buttons as they stand.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_cancelButton = new wxButton(this, kCancelId, "CANCEL");
    m_okButton = new wxButton(this, kOkId, "OK");
    buttons->AddStretchSpacer(1);
    buttons->Add(m_cancelButton, 0);
    buttons->Add(m_okButton, 0, wxLEFT, 8);
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizer(column);
    m_okButton->SetDefault();
    SetDefaultItem(m_okButton);
    // Escape and the close box press CANCEL, so callers only ever see 5100 or 5101.
    SetAffirmativeId(kOkId);
    SetEscapeId(kCancelId);
}

void IOConnectionSettingsDialog::OnButton(wxCommandEvent& event)
{
    if (IsModal()) {
        EndModal(event.GetId());
    } else {
        SetReturnCode(event.GetId());
        Hide();
    }
}

void IOConnectionSettingsDialog::OnShow(wxShowEvent& event)
{
    // The user types into the first field as soon as the dialog shows. Left to itself,
    // GTK gives a dialog shown again the focus of the notebook's tabs.
    if (event.IsShown())
        FocusFirstField();
    event.Skip();
}

void IOConnectionSettingsDialog::FocusFirstField()
{
    wxWindow* page = SelectedPage();
    if (page == nullptr)
        return;
    for (wxWindow* child : page->GetChildren()) {
        if (child->IsShown() && child->IsEnabled() && child->AcceptsFocus()) {
            child->SetFocus();
            return;
        }
    }
}

wxWindow* IOConnectionSettingsDialog::SelectedPage() const
{
    int selected = m_notebook->GetSelection();
    // A notebook shows its first page before any is chosen (GTK reports none until the
    // dialog has been shown): that page is the one the user sees.
    if (selected == wxNOT_FOUND && m_notebook->GetPageCount() > 0)
        selected = 0;
    return selected == wxNOT_FOUND ? nullptr : m_notebook->GetPage(static_cast<size_t>(selected));
}

void IOConnectionSettingsDialog::AddPanel(IOConnectionSettingsPanel* panel, const wxString& caption)
{
    if (!panel)
        return;
    if (panel->GetParent() != m_notebook) {
        // GTK hides a window moved into a visible parent and shows it again only at the
        // next idle time, which a busy program may not reach for minutes: the page would
        // stay blank. Shown here at once, as the idle time would show it.
        panel->Reparent(m_notebook);
        panel->Show();
#ifdef __WXGTK__
        panel->GTKShowFromOnIdle();
#endif
    }
    m_notebook->AddPage(panel, caption, false);
}

IOConnectionSettings* IOConnectionSettingsDialog::GetSelectedSettings()
{
    auto* panel = dynamic_cast<IOConnectionSettingsPanel*>(SelectedPage());
    return panel ? panel->GetSettings() : nullptr;
}

IOConnectionSettingsDialog* CreateInstrumentConnectionDialog(wxWindow* parent,
                                                             SerialIOConnectionSettingsPanel** page)
{
    auto* dialog = new IOConnectionSettingsDialog(
        parent, wxID_ANY, "New IO Connection", wxDefaultPosition, wxSize(280, 350),
        wxDEFAULT_DIALOG_STYLE, "IOConnectionSettingsDialog");
    auto* serial = new SerialIOConnectionSettingsPanel(dialog->GetNotebook(),
                                                       "SerialIOConnectionSettingsPanel");
    dialog->AddPanel(serial, "Blue Tooth");
    if (page)
        *page = serial;
    return dialog;
}
