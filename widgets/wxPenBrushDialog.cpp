/*
 * Combines a pen editor, a brush editor and a sample area in one modal dialog. The two panels hold
 * the chosen pen and brush, while the sample holds copies that are taken from the panels again
 * after a change and then repainted. A change comes in through the setters or through the panels'
 * change events. The getters read the panels directly, so the dialog has no pen or brush of its
 * own to keep in step.
 */
#include "widgets/wxPenBrushDialog.h"

#include "widgets/wxBrushSettingsPanel.h"
#include "widgets/wxPenSettingsPanel.h"
#include "widgets/wxSampleDrawPanel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

// The pen event is a command event, so it climbs from the panel to this dialog without being
// forwarded.
wxBEGIN_EVENT_TABLE(wxPenBrushDialog, wxDialog)
    EVT_BUTTON(wxID_OK, wxPenBrushDialog::OnOk)
    EVT_BUTTON(wxID_CANCEL, wxPenBrushDialog::OnCancel)
    EVT_PEN_CHANGED(wxPenSettingsPanel::ID_PANEL, wxPenBrushDialog::OnPenChanged)
    EVT_BRUSH_CHANGED(wxBrushSettingsPanel::ID_PANEL, wxPenBrushDialog::OnBrushChanged)
wxEND_EVENT_TABLE()

wxPenBrushDialog::wxPenBrushDialog(wxWindow* parent, wxWindowID)
    : wxDialog(parent, wxID_ANY, wxT("Pen/Brush Settings"), wxDefaultPosition, wxSize(420, 350),
               wxDEFAULT_DIALOG_STYLE, wxT("dialogBox"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_penLabel = new wxStaticText(this, wxID_ANY, wxT("Pen Settings"));
    m_penPanel = new wxPenSettingsPanel(this);
    m_brushLabel = new wxStaticText(this, wxID_ANY, wxT("Brush Settings"));
    m_brushPanel =
        new wxBrushSettingsPanel(this, wxBrushSettingsPanel::ID_PANEL, wxDefaultPosition,
                                 wxDefaultSize, wxTAB_TRAVERSAL, wxT("brush_settings_panel"));
    m_sampleLabel = new wxStaticText(this, wxID_ANY, wxT("Sample"));
    m_samplePanel = new wxSampleDrawPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL, wxT("sample_draw_panel"));

    sizer->Add(m_penLabel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_penPanel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_brushLabel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_brushPanel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_sampleLabel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_samplePanel, 1, wxEXPAND | wxALL, 5);
    if (wxSizer* buttons = CreateButtonSizer(wxOK | wxCANCEL))
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    // Sized to the content: the pen row's five lists need more than the box's
    // nominal 420 pixels, and a squeezed list shows only its first letter.
    SetSizer(sizer);
    // Taken before SetSizeHints, which fits the window to its content and so loses the size given
    // to the constructor. The larger value then wins in each direction: a nominal 420 x 350 and a
    // fitted 500 x 300 give 500 x 350.
    const wxSize nominal = GetSize();
    sizer->SetSizeHints(this);
    SetSize(wxSize(std::max(nominal.x, GetSize().x), std::max(nominal.y, GetSize().y)));
}

void wxPenBrushDialog::SetPen(const wxPen& pen)
{
    m_penPanel->SetPen(pen);
    // The pen is read back from the panel because the panel ignores a null pen; the sample then
    // still shows what GetPen returns. The panel sends no event for SetPen, so the sample has to
    // be renewed here.
    m_samplePanel->m_Pen = m_penPanel->GetPen();
    m_samplePanel->Refresh();
}

void wxPenBrushDialog::SetBrush(const wxBrush& brush)
{
    m_brushPanel->SetBrush(brush);
    m_samplePanel->m_Brush = m_brushPanel->GetBrush();
    m_samplePanel->Refresh();
}

wxPen wxPenBrushDialog::GetPen() const
{
    return m_penPanel->GetPen();
}

wxBrush wxPenBrushDialog::GetBrush() const
{
    return m_brushPanel->GetBrush();
}

void wxPenBrushDialog::ShowBrushSettings(bool show)
{
    m_brushLabel->Show(show);
    m_brushPanel->Show(show);
    m_samplePanel->m_ShowRectangle = show;
    m_samplePanel->m_ShowEllipse = show;
    // Showing or hiding does not move the other controls. Layout gives the freed space to the
    // sample, the one item with a stretch factor, or takes it back.
    Layout();
    m_samplePanel->Refresh();
}

void wxPenBrushDialog::OnOk(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void wxPenBrushDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void wxPenBrushDialog::OnPenChanged(wxCommandEvent&)
{
    UpdateSample();
}

void wxPenBrushDialog::OnBrushChanged(wxCommandEvent&)
{
    UpdateSample();
}

void wxPenBrushDialog::UpdateSample()
{
    m_samplePanel->m_Pen = m_penPanel->GetPen();
    m_samplePanel->m_Brush = m_brushPanel->GetBrush();
    m_samplePanel->Refresh();
}
