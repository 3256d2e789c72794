#include "widgets/GenericDialog.h"

#include "widgets/WindowUtilities.h"

#include <wx/button.h>
#include <wx/sizer.h>

GenericDialog::GenericDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name)
    // The id is honoured, so a parent can tell its dialogs apart by id.
    : wxDialog(parent, id, title, pos, size, style, name)
{
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    m_contentSizer = new wxBoxSizer(wxHORIZONTAL);
    m_buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    // Margins as the toolkit's own dialogs have them: content and buttons keep
    // clear of the frame, the buttons of each other.
    m_mainSizer->Add(m_contentSizer, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);
    m_mainSizer->Add(m_buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kMargin);
    SetSizer(m_mainSizer);
}

GenericDialog::~GenericDialog()
{
    for (const ButtonRecord& record : m_buttons)
        Unbind(wxEVT_BUTTON, &GenericDialog::OnButton, this, record.id);
    m_buttons.clear();
}

void GenericDialog::SetContent(wxWindow* window)
{
    if (m_content != nullptr && m_content != window) {
        m_contentSizer->Detach(m_content);
        // Still a child: hidden so it does not cover the new content.
        m_content->Hide();
    }
    if (window != nullptr && window != m_content) {
        MoveIntoParentShown(window, this);
        m_contentSizer->Add(window, 1, wxEXPAND | wxALL, 0);
    }
    m_content = window;
    Resize();
}

wxButton* GenericDialog::AddButton(int id, const wxString& label)
{
    auto* button = new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("button"));
    m_buttonSizer->Add(button, 0, m_buttons.empty() ? 0 : wxLEFT, kButtonGap);
    if (m_buttons.empty()) {
        // The first button (the program's "OK") answers Enter.
        button->SetDefault();
        SetDefaultItem(button);
    }
    m_buttons.push_back({id, button});
    Bind(wxEVT_BUTTON, &GenericDialog::OnButton, this, id);
    Resize();
    return button;
}

void GenericDialog::OnButton(wxCommandEvent& event)
{
    if (IsModal())
        EndModal(event.GetId());
    else
        Hide();
}

void GenericDialog::Resize()
{
    Layout();
    SetSize(FittedSize(m_mainSizer->GetMinSize()));
}
