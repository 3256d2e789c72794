/*
 * Lets the user edit the colour and style of one brush and tells listeners about it. The panel's
 * own brush is the state that counts: SetBrush copies a brush into it and into the controls, while
 * the control handlers write the user's choice into it and then send the change event. The event
 * does not carry the brush, so a listener reads it back with GetBrush.
 */
#include "widgets/wxBrushSettingsPanel.h"

#include "widgets/wxPenSettingsPanel.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxDEFINE_EVENT(wxEVT_COMMAND_BRUSH_CHANGED, wxCommandEvent);

using namespace PenBrushControls;

// The style list and the panel itself both have id 1; entries match on event type as well as id,
// so the two do not collide.
wxBEGIN_EVENT_TABLE(wxBrushSettingsPanel, wxPanel)
    EVT_BUTTON(wxBrushSettingsPanel::ID_COLOUR, wxBrushSettingsPanel::OnColour)
    EVT_COMBOBOX(wxBrushSettingsPanel::ID_STYLE, wxBrushSettingsPanel::OnStyle)
wxEND_EVENT_TABLE()

wxBrushSettingsPanel::wxBrushSettingsPanel(wxWindow* parent, wxWindowID, const wxPoint&,
                                           const wxSize&, long, const wxString& name)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxRAISED_BORDER,
              name),
      m_brush(*wxWHITE, wxBRUSHSTYLE_SOLID),
      m_stylePositions(BuildStyleCodePositions(kBrushStyleTable))
{
    // Created once and shown again for each colour choice, so it keeps its colour data between
    // openings.
    m_colourDialog = new wxColourDialog(this);

    // The three arguments are columns, vertical gap and horizontal gap. Cells fill row by row, so
    // the order below puts both labels above their controls.
    auto* grid = new wxFlexGridSizer(2, 2, 0);
    m_colourLabel = NewLabel(this, wxT("Color"));
    m_styleLabel = NewLabel(this, wxT("Style"));
    m_colourButton = NewColourButton(this, ID_COLOUR);
    m_styleList = NewStyleList(this, ID_STYLE, kBrushStyleTable);
    for (wxWindow* cell :
         std::initializer_list<wxWindow*>{m_colourLabel, m_styleLabel, m_colourButton, m_styleList})
        grid->Add(cell, 0, wxEXPAND | wxALL, 3);
    SetSizer(grid);
    grid->SetSizeHints(this);
}

wxBrushSettingsPanel::~wxBrushSettingsPanel()
{
    // Deleting a child window removes it from its parent's list, so the base class does not
    // destroy the dialog a second time.
    delete m_colourDialog;
    m_colourDialog = nullptr;
}

void wxBrushSettingsPanel::SetBrush(const wxBrush& brush)
{
    if (!brush.IsOk())
        return;
    m_brush = brush;
    SelectCode(m_styleList, m_stylePositions, brush.GetStyle());
    m_colourButton->SetBackgroundColour(brush.GetColour());
}

void wxBrushSettingsPanel::OnStyle(wxCommandEvent&)
{
    const int code = StyleCodeAt(kBrushStyleTable, m_styleList->GetSelection());
    // A negative code means no usable style is selected; the brush then keeps its style.
    if (code >= 0)
        m_brush.SetStyle(static_cast<wxBrushStyle>(code));
    SendChanged();
}

void wxBrushSettingsPanel::OnColour(wxCommandEvent&)
{
    if (m_colourDialog->ShowModal() == wxID_OK) {
        const wxColour colour = m_colourDialog->GetColourData().GetColour();
        m_brush.SetColour(colour);
        m_colourButton->SetBackgroundColour(colour);
    }
    SendChanged();
}

void wxBrushSettingsPanel::SendChanged()
{
    // ProcessEvent runs the handlers before it returns, so the brush must be updated before this
    // call. As a command event it also travels up to parent windows.
    wxCommandEvent event(wxEVT_COMMAND_BRUSH_CHANGED, GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}
